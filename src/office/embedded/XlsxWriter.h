#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <vector>

namespace tavrel::office::embedded {

// A new workbook of one sheet, made row by row: texts as inline strings (every character kept,
// control characters escaped as Office does), numbers as numbers, times as dates with a format.
// The first row holds the column captions.
class XlsxWriter {
  public:
    enum class Kind { Text, Number, Time };
    struct Column {
        QString caption;
        Kind kind = Kind::Text;
        double width = 12; // in characters
    };

    XlsxWriter(QString sheetName, std::vector<Column> columns);

    // One cell per column, in order: a Text column takes `texts`, a Number `numbers`, a Time
    // `times` (each in the order of its columns); an invalid time or empty text leaves the cell empty.
    void addRow(const std::vector<QString>& texts, const std::vector<double>& numbers,
                const std::vector<QDateTime>& times);
    int rows() const { return rows_; }

    // The .xlsx file; throws office::Error naming `path` when the archive cannot be made.
    QByteArray bytes(const QString& path) const;

  private:
    QString sheetName_;
    std::vector<Column> columns_;
    QByteArray sheetData_;
    int rows_ = 0;
};

} // namespace tavrel::office::embedded
