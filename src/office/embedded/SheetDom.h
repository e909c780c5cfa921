#pragma once
#include "office/embedded/XmlPart.h"
#include <QString>
#include <set>
#include <unordered_map>
#include <vector>

namespace tavrel::office::embedded {

// The XML of one worksheet part with its rows and cells indexed and edited in place, so that
// writing the part back changes only the edited cells. Only a sheet that is written back is held
// so: reading goes through SheetData, which keeps no XML.
class SheetDom {
  public:
    // Parses the part; throws a message naming the file on malformed XML.
    SheetDom(const QByteArray& bytes, const QString& path, const QString& partName);

    // Stores a number or an inline string in the cell, creating its row and cell elements in
    // order where needed and keeping its style. An empty text empties the cell.
    void setNumber(int row, int column, double value);
    void setText(int row, int column, const QString& text);
    // Removes the saved results of the formulas over the written columns, and of the formulas
    // over theirs, so that whoever opens the file computes them (LibreOffice shows a saved
    // result as it is). Every other formula keeps its result.
    void dropFormulaResults(const std::set<int>& writtenColumns);
    QByteArray serialize() const;

  private:
    struct CellNode {
        int column = 0;
        pugi::xml_node node;
    };
    struct RowEntry {
        pugi::xml_node node;
        std::vector<CellNode> cells; // ordered by column
    };
    void parse(const QString& path, const QString& partName);
    void readRow(const pugi::xml_node& rowNode, int rowNumber);
    CellNode& ensureCell(int row, int column);
    // Widens <dimension> and the row's spans to take in a cell written outside them.
    void coverCell(pugi::xml_node rowNode, int row, int column);
    pugi::xml_node ensureRowNode(int row);

    XmlPart xml_;
    pugi::xml_node sheetData_;
    pugi::xml_node dimension_;
    std::unordered_map<int, RowEntry> rows_;
    std::vector<int> rowOrder_; // row numbers present, ascending
};

} // namespace tavrel::office::embedded
