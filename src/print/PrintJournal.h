#pragma once
#include <QDateTime>
#include <QHash>
#include <QString>

struct sqlite3;

namespace tavrel::print {

// Which marking codes have come out of the printer: an SQLite database beside the table file.
// Every print is committed before the operator is told about it, so neither a crash nor a
// restart lets a code be printed for a second item unnoticed.
class PrintJournal {
  public:
    explicit PrintJournal(QString path);
    ~PrintJournal();
    PrintJournal(const PrintJournal&) = delete;
    PrintJournal& operator=(const PrintJournal&) = delete;

    const QString& path() const { return path_; }

    // Records one print of `code` (a reprint records another one). Throws AppError when the
    // record cannot be committed.
    void recordPrint(const QString& code, const QString& label, int row, const QDateTime& when);

    // Each printed code with the time of its first print.
    QHash<QString, QDateTime> firstPrints();
    int printCount(const QString& code);

  private:
    void open();
    [[noreturn]] void fail(const QString& what);

    QString path_;
    sqlite3* db_ = nullptr;
};

} // namespace tavrel::print
