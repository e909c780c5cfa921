#include "office/embedded/SheetDom.h"
#include "office/embedded/CellAddress.h"
#include "office/embedded/Messages.h"
#include "office/embedded/OoxmlText.h"
#include <algorithm>
#include <charconv>
#include <cstring>
#include <sstream>

namespace tavrel::office::embedded {
namespace {

void removeChildren(pugi::xml_node& node, const char* local) {
    for (pugi::xml_node child = node.first_child(); child;) {
        pugi::xml_node next = child.next_sibling();
        if (isElement(child, local))
            node.remove_child(child);
        child = next;
    }
}

// The element name with the same prefix as its parent's (x:c inside x:row).
std::string prefixed(const pugi::xml_node& sibling, const char* local) {
    const char* name = sibling.name();
    const char* colon = std::strrchr(name, ':');
    return colon ? std::string(name, size_t(colon - name + 1)) + local : std::string(local);
}

struct StringWriter : pugi::xml_writer {
    QByteArray out;
    void write(const void* data, size_t size) override {
        out.append(static_cast<const char*>(data), qsizetype(size));
    }
};

} // namespace

SheetDom::SheetDom(const QByteArray& bytes, const QString& path, const QString& partName) {
    parseXml(xml_, bytes, path, partName);
    parse(path, partName);
}

void SheetDom::parse(const QString& path, const QString& partName) {
    const pugi::xml_node root = xml_.doc.document_element();
    sheetData_ = childElement(root, "sheetData");
    if (!sheetData_)
        throw messages::badXml(path, partName, QStringLiteral("нет элемента sheetData"), 0);
    int rowNumber = 0;
    for (pugi::xml_node row = sheetData_.first_child(); row; row = row.next_sibling()) {
        if (!isElement(row, "row"))
            continue;
        const pugi::xml_attribute r = row.attribute("r");
        rowNumber = r ? r.as_int(0) : rowNumber + 1;
        if (rowNumber < 1 || rowNumber > kMaxRows)
            throw messages::badXml(path, partName, QStringLiteral("номер строки вне листа"), 0);
        readRow(row, rowNumber);
    }
    for (auto& [number, entry] : rows_) {
        rowOrder_.push_back(number);
        std::stable_sort(entry.cells.begin(), entry.cells.end(),
                         [](const CellNode& a, const CellNode& b) { return a.column < b.column; });
        // A column given twice: the later element wins, as it would on a second read.
        auto last = std::unique(entry.cells.rbegin(), entry.cells.rend(),
                                [](const CellNode& a, const CellNode& b) { return a.column == b.column; });
        entry.cells.erase(entry.cells.begin(), last.base());
    }
    std::sort(rowOrder_.begin(), rowOrder_.end());
}

void SheetDom::readRow(const pugi::xml_node& rowNode, int rowNumber) {
    RowEntry& entry = rows_[rowNumber];
    if (!entry.node)
        entry.node = rowNode;
    int column = 0;
    for (pugi::xml_node c = rowNode.first_child(); c; c = c.next_sibling()) {
        if (!isElement(c, "c"))
            continue;
        const char* ref = c.attribute("r").value();
        int r = 0, col = 0;
        if (*ref && parseCellReference(ref, r, col) && col > 0)
            column = col;
        else
            ++column;
        if (column > kMaxColumns)
            break;
        entry.cells.push_back({column, c});
    }
}

pugi::xml_node SheetDom::ensureRowNode(int row) {
    RowEntry& entry = rows_[row];
    if (entry.node)
        return entry.node;
    const auto next = std::upper_bound(rowOrder_.begin(), rowOrder_.end(), row);
    pugi::xml_node before = next != rowOrder_.end() ? rows_[*next].node : pugi::xml_node();
    const std::string name = prefixed(sheetData_, "row");
    entry.node =
        before ? sheetData_.insert_child_before(name.c_str(), before) : sheetData_.append_child(name.c_str());
    entry.node.append_attribute("r").set_value(row);
    rowOrder_.insert(next, row);
    return entry.node;
}

SheetDom::CellNode& SheetDom::ensureCell(int row, int column) {
    pugi::xml_node rowNode = ensureRowNode(row);
    auto& cells = rows_[row].cells;
    auto it = std::lower_bound(cells.begin(), cells.end(), column,
                               [](const CellNode& e, int c) { return e.column < c; });
    if (it != cells.end() && it->column == column)
        return *it;
    const std::string name = prefixed(rowNode, "c");
    // A row given twice in the file keeps its cells under two elements: insert beside the neighbour.
    pugi::xml_node node = it != cells.end() ? it->node.parent().insert_child_before(name.c_str(), it->node)
                                            : rowNode.append_child(name.c_str());
    node.append_attribute("r").set_value(cellReference(row, column).constData());
    // Cells written without a reference keep their place only while every earlier one has one.
    for (auto& other : cells)
        if (!other.node.attribute("r"))
            other.node.insert_attribute_before("r", other.node.first_attribute())
                .set_value(cellReference(row, other.column).constData());
    return *cells.insert(it, CellNode{column, node});
}

void SheetDom::setNumber(int row, int column, double value) {
    CellNode& e = ensureCell(row, column);
    removeChildren(e.node, "is");
    removeChildren(e.node, "v");
    e.node.remove_attribute("t");
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
    *end = '\0';
    (void)ec;
    e.node.append_child(prefixed(e.node, "v").c_str()).text().set(buffer);
}

void SheetDom::setText(int row, int column, const QString& text) {
    CellNode& e = ensureCell(row, column);
    removeChildren(e.node, "is");
    removeChildren(e.node, "v");
    if (text.isEmpty()) {
        e.node.remove_attribute("t");
        return;
    }
    pugi::xml_attribute t = e.node.attribute("t");
    (t ? t : e.node.append_attribute("t")).set_value("inlineStr");
    pugi::xml_node is = e.node.append_child(prefixed(e.node, "is").c_str());
    pugi::xml_node tNode = is.append_child(prefixed(e.node, "t").c_str());
    tNode.append_attribute("xml:space").set_value("preserve");
    tNode.text().set(encodeXstring(text).toUtf8().constData());
}

QByteArray SheetDom::serialize() const {
    StringWriter writer;
    xml_.doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return writer.out;
}

} // namespace tavrel::office::embedded
