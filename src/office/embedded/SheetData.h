#pragma once
#include "office/embedded/XmlPart.h"
#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tavrel::office::embedded {

enum class CellKind : std::uint8_t { Empty, Number, SharedString, Text, Boolean, Error };

// One stored cell of a worksheet: its value as the file holds it and its element in the XML.
struct CellEntry {
    int column = 0;
    CellKind kind = CellKind::Empty;
    bool formula = false;
    bool uncalculated = false; // a formula saved without its result (openpyxl, R's openxlsx)
    int style = 0;
    int sharedString = -1;
    double number = 0;
    QString text; // inline or formula string, or the error code
    pugi::xml_node node;
};

// The cells of one worksheet part, parsed once and edited in place in its XML, so that writing
// the part back changes only the edited cells.
class SheetData {
  public:
    // Parses the part; throws a message naming the file on malformed XML.
    SheetData(const QByteArray& bytes, const QString& path, const QString& partName);

    const CellEntry* cell(int row, int column) const;
    // Cells of a column, in row order: (row, cell).
    void forEachInColumn(int column, const std::function<void(int, const CellEntry&)>& visit) const;
    void forEachCell(const std::function<void(int, const CellEntry&)>& visit) const;
    // The merged area holding the cell, as "A1:B2", when the cell is part of one but not its
    // top-left cell (the only one that holds the area's value).
    QString mergedAreaCovering(int row, int column) const;
    int lastRow() const { return lastRow_; }
    int lastColumn() const { return lastColumn_; }

    // Stores a number or an inline string in the cell, creating its row and cell elements in
    // order where needed and keeping its style. An empty text empties the cell.
    void setNumber(int row, int column, double value);
    void setText(int row, int column, const QString& text);
    // Drops the saved results of the sheet's formulas, which a change may have made stale: a
    // reader that keeps saved results (LibreOffice with its default settings) then computes them.
    void dropFormulaResults();
    QByteArray serialize() const;

  private:
    struct RowEntry {
        pugi::xml_node node;
        std::vector<CellEntry> cells; // ordered by column
    };
    struct Area {
        int top, left, bottom, right;
    };
    void parse(const QString& path, const QString& partName);
    void readMergedAreas(const pugi::xml_node& root);
    // Widens <dimension> and the row's spans to take in a cell written outside them.
    void coverCell(pugi::xml_node rowNode, int row, int column);
    void readRow(const pugi::xml_node& rowNode, int rowNumber);
    CellEntry& ensureCell(int row, int column);
    pugi::xml_node ensureRowNode(int row);

    XmlPart xml_;
    pugi::xml_node sheetData_;
    pugi::xml_node dimension_;
    std::vector<Area> merged_;
    std::unordered_map<int, RowEntry> rows_;
    std::vector<int> rowOrder_; // row numbers present, ascending
    int lastRow_ = 0;
    int lastColumn_ = 0;
};

} // namespace tavrel::office::embedded
