#pragma once
#include <QString>
#include <memory>
#include <optional>

namespace tavrel::office {

// The cell a search found (Excel's Range of one cell); `row` and `column` are 1-based.
struct FoundCell {
    int row = 0;
    int column = 0;
};

// One worksheet, addressed as Sheets(n). Rows and columns are 1-based; a call outside the
// sheet's limits, or on a sheet of an instance that has quit, throws office::Error.
class Worksheet {
  public:
    virtual ~Worksheet() = default;
    // Cells(r, c).Text: the displayed text, "" for an empty cell.
    virtual QString text(int row, int column) const = 0;
    // Cells(r, c) read as a value and converted to text (numbers without grouping, "" when empty).
    virtual QString valueText(int row, int column) const = 0;
    // Cells(r, c) := text, taken as if typed into the cell: a whole number becomes a number.
    virtual void setValue(int row, int column, const QString& text) = 0;
    // Cells(r, c) := number.
    virtual void setNumber(int row, int column, double number) = 0;
    // Cells(r, c) := number, the write the counting makes before every search to see that the
    // workbook takes writes. A cell covered by a merged area (a wide title over the row) takes
    // nothing and raises nothing there, where setNumber refuses it.
    virtual void setProbe(int row, int column, double number) { setNumber(row, column, number); }
    // Columns(c).Find(What, LookIn values, by rows, next): whole displayed text, case-sensitive;
    // the search starts after the column's first cell and wraps round to it last.
    virtual std::optional<FoundCell> findInColumn(int column, const QString& what) = 0;

    // Where the desk reads or searches a barcode or a code: the displayed text, except that a
    // whole number the General format shows in scientific notation ("4,60123E+12", a 13-digit
    // barcode stored as a number) gives all its digits ("4601234567890"), as the operator sees
    // them in LibreOffice. Every other cell gives its displayed text.
    virtual QString codeText(int row, int column) const { return text(row, column); }
    // findInColumn matching these code texts instead of the displayed texts.
    virtual std::optional<FoundCell> findCodeInColumn(int column, const QString& what) {
        return findInColumn(column, what);
    }
};

// One open workbook, WorkBooks(i).
class Workbook {
  public:
    virtual ~Workbook() = default;
    virtual QString path() const = 0;
    virtual int sheetCount() const = 0;
    // Sheets(n), n counted by tab position from 1.
    virtual Worksheet& sheet(int position) = 0;
    // Saved: true while the workbook holds no change since it was opened or saved.
    virtual bool saved() const = 0;
    // Saved := value. True makes a later Quit drop the changes without a question.
    virtual void setSaved(bool value) = 0;
    virtual void save() = 0;
};

// An Excel application instance ("Excel.Application"). A new object is a new instance. quit()
// closes its workbooks: calls on them, WorkBooks(i) and Sheets(n) then throw office::Error, and
// a later openWorkbook() starts over as WorkBooks(1). Workbooks and sheets it hands out stay
// valid objects as long as the application object lives.
class ExcelApplication {
  public:
    virtual ~ExcelApplication() = default;
    virtual void setVisible(bool visible) = 0;
    virtual bool visible() const = 0;
    // WorkBooks.Open(path, ReadOnly): opening a workbook the instance already holds activates it.
    virtual Workbook& openWorkbook(const QString& path, bool readOnly = false) = 0;
    virtual int workbookCount() const = 0;
    // WorkBooks(i), from 1.
    virtual Workbook& workbook(int index) = 0;
    // Sheets(n) on the application: sheet n of the active (last opened) workbook.
    virtual Worksheet& sheet(int position) = 0;
    // Quit: unsaved workbooks not marked Saved are offered for saving first, then all close.
    // False when the operator answered Отмена: nothing is closed and the instance goes on.
    virtual bool quit() = 0;
    virtual bool hasQuit() const = 0;
};

} // namespace tavrel::office
