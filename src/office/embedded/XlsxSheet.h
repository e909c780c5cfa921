#pragma once
#include "office/Excel.h"
#include "office/embedded/SheetData.h"
#include <QHash>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tavrel::office::embedded {

class XlsxWorkbook;

// Sheets(n) of an open workbook: displayed texts, values, writes and the column search.
class XlsxSheet : public office::Worksheet {
  public:
    XlsxSheet(XlsxWorkbook& book, int position, std::unique_ptr<SheetData> data);
    ~XlsxSheet() override;

    QString text(int row, int column) const override;
    // The displayed text as the workbook's window shows it: what the operator looks at is not
    // a desk's read, so it tells no notice.
    QString shownText(int row, int column) const;
    QString valueText(int row, int column) const override;
    void setValue(int row, int column, const QString& text) override;
    void setNumber(int row, int column, double number) override;
    void setProbe(int row, int column, double number) override;
    std::optional<FoundCell> findInColumn(int column, const QString& what) override;
    QString codeText(int row, int column) const override;
    std::optional<FoundCell> findCodeInColumn(int column, const QString& what) override;

    int lastRow() const { return data_->lastRow(); }
    int lastColumn() const { return data_->lastColumn(); }
    bool changed() const { return changed_; }
    void markUnchanged() { changed_ = false; }
    const SheetData& data() const { return *data_; }
    QString displayText(const CellEntry& cell) const;
    QString codeText(const CellEntry& cell) const;

  private:
    // Rows of a column by displayed text, ascending, so that a search does not scan the column.
    using ColumnIndex = QHash<QString, std::vector<int>>;
    void checkCell(int row, int column) const;
    void checkWritable(int row, int column, const CellEntry* cell) const;
    // Tells the workbook's notice sink, once per cell, of a formula read without its result.
    void noteRead(int row, const CellEntry* cell) const;
    void afterWrite(int row, int column, const QString& oldText);
    ColumnIndex& columnIndex(int column);
    ColumnIndex& codeIndex(int column);
    std::optional<FoundCell> findIn(const ColumnIndex& index, int column, const QString& what) const;

    XlsxWorkbook& book_;
    int position_;
    std::unique_ptr<SheetData> data_;
    std::unordered_map<int, ColumnIndex> indexes_;
    std::unordered_map<int, ColumnIndex> codeIndexes_; // dropped by a write to their column
    bool changed_ = false;
};

} // namespace tavrel::office::embedded
