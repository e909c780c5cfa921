#pragma once
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tavrel::office::embedded {

class SheetDom;
class ZipArchive;

enum class CellKind : std::uint8_t { Empty, Number, SharedString, Text, Boolean, Error };

// One stored cell of a worksheet: its value as the file holds it.
struct CellEntry {
    int column = 0;
    CellKind kind = CellKind::Empty;
    bool formula = false;
    bool uncalculated = false; // a formula saved without its result (openpyxl, R's openxlsx)
    int style = 0;
    int sharedString = -1;
    double number = 0;
    QString text; // inline or formula string, or the error code
};

// The cells of one worksheet part. The part is read as it is inflated, a batch of rows at a
// time, and only the cells' values are kept: a sheet costs its cells, not its XML. Cells
// without value, style or formula are counted but not stored. Writes change the stored cells at
// once; the part's XML is parsed only when the sheet is written back, and then kept, so that
// writing changes only the edited cells.
class SheetData {
  public:
    // Reads the part; throws a message naming the file on malformed XML, or naming the file and
    // the sheet (`sheetName`, its tab) when the sheet holds more than `maxCells` cell elements.
    SheetData(ZipArchive& zip, const QString& partName, const QString& path, const QString& sheetName,
              std::int64_t maxCells);
    ~SheetData();

    const CellEntry* cell(int row, int column) const;
    // Cells of a column, in row order: (row, cell).
    void forEachInColumn(int column, const std::function<void(int, const CellEntry&)>& visit) const;
    void forEachCell(const std::function<void(int, const CellEntry&)>& visit) const;
    // The merged area holding the cell, as "A1:B2", when the cell is part of one but not its
    // top-left cell (the only one that holds the area's value).
    QString mergedAreaCovering(int row, int column) const;
    int lastRow() const { return lastRow_; }
    int lastColumn() const { return lastColumn_; }

    // Stores a number or an inline string in the cell, keeping its style. An empty text empties
    // the cell.
    void setNumber(int row, int column, double value);
    void setText(int row, int column, const QString& text);
    // The part with every write made so far. The formulas over the columns written since the
    // last time lose their saved results in the part (they would be stale there); the cells
    // read here keep them.
    QByteArray serialize() const;

  private:
    friend class SheetReader;
    struct Write {
        int row = 0;
        int column = 0;
        bool number = false;
        double value = 0;
        QString text;
    };
    struct Area {
        int top, left, bottom, right;
    };
    CellEntry& ensureCell(int row, int column);
    void finishRows();

    std::unordered_map<int, std::vector<CellEntry>> rows_; // cells ordered by column
    std::vector<int> rowOrder_;                            // row numbers present, ascending
    std::vector<Area> merged_;
    int lastRow_ = 0;
    int lastColumn_ = 0;
    // Writing back: the original part is re-read from the archive and the writes replayed on
    // its XML; after the first time the XML stays.
    std::function<QByteArray()> readPart_;
    QString path_;
    QString partName_;
    mutable std::vector<Write> pending_;
    mutable std::unique_ptr<SheetDom> dom_;
};

} // namespace tavrel::office::embedded
