#include "office/embedded/SheetDom.h"
#include "office/embedded/CellAddress.h"
#include "office/embedded/FormulaReferences.h"
#include "office/embedded/Messages.h"
#include "office/embedded/OoxmlText.h"
#include <algorithm>
#include <charconv>
#include <cstring>
#include <sstream>
#include <string>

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

// "A1:E10" (or a single "C3") as its corners; false when it is neither.
bool parseRange(const char* text, int& top, int& left, int& bottom, int& right) {
    const QByteArray ref(text);
    const qsizetype colon = ref.indexOf(':');
    if (!parseCellReference(ref.left(colon < 0 ? ref.size() : colon).constData(), top, left))
        return false;
    if (colon < 0) {
        bottom = top;
        right = left;
        return true;
    }
    return parseCellReference(ref.mid(colon + 1).constData(), bottom, right);
}

// A formula cell that holds a saved result (an inline string counts as one); a numeric cell's
// empty <v> is none.
bool holdsFormulaResult(const pugi::xml_node& c) {
    bool formula = false;
    pugi::xml_node v;
    for (pugi::xml_node child = c.first_child(); child; child = child.next_sibling()) {
        if (isElement(child, "f"))
            formula = true;
        else if (isElement(child, "v"))
            v = child;
    }
    if (!formula)
        return false;
    const char* type = c.attribute("t").value();
    if (std::strcmp(type, "inlineStr") == 0)
        return true;
    if (!v)
        return false;
    const bool numeric = *type == '\0' || std::strcmp(type, "n") == 0;
    const char* text = v.child_value();
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
        ++text;
    return !numeric || *text != '\0';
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
    dimension_ = childElement(root, "dimension");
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
        column = nextCellColumn(c.attribute("r").value(), column);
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
    coverCell(rowNode, row, column);
    return *cells.insert(it, CellNode{column, node});
}

void SheetDom::coverCell(pugi::xml_node rowNode, int row, int column) {
    int top = 0, left = 0, bottom = 0, right = 0;
    pugi::xml_attribute ref = dimension_.attribute("ref");
    if (ref && parseRange(ref.value(), top, left, bottom, right) &&
        (row < top || row > bottom || column < left || column > right)) {
        const QByteArray wider = cellReference(std::min(top, row), std::min(left, column)) + ':' +
                                 cellReference(std::max(bottom, row), std::max(right, column));
        ref.set_value(wider.constData());
    }
    // spans="first:last" columns of the row; a row may list several ranges, the hint is kept whole.
    pugi::xml_attribute spans = rowNode.attribute("spans");
    if (!spans)
        return;
    const QByteArray text(spans.value());
    const qsizetype colon = text.indexOf(':');
    const qsizetype space = text.indexOf(' ');
    if (colon < 0 || space >= 0)
        return;
    bool okFirst = false, okLast = false;
    const int first = text.left(colon).toInt(&okFirst);
    const int last = text.mid(colon + 1).toInt(&okLast);
    if (okFirst && okLast && (column < first || column > last))
        spans.set_value(
            (QByteArray::number(std::min(first, column)) + ':' + QByteArray::number(std::max(last, column)))
                .constData());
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

void SheetDom::dropFormulaResults(const std::set<int>& writtenColumns) {
    struct Formula {
        int column;
        pugi::xml_node node;
        FormulaReferences references;
    };
    // Shared formulas keep their text in the group's first cell only.
    struct Shared {
        int column;
        FormulaReferences references;
    };
    std::unordered_map<std::string, Shared> shared;
    auto formulaOf = [](const pugi::xml_node& c) {
        for (pugi::xml_node child = c.first_child(); child; child = child.next_sibling())
            if (isElement(child, "f"))
                return child;
        return pugi::xml_node();
    };
    for (int number : rowOrder_) {
        for (const CellNode& e : rows_.at(number).cells) {
            const pugi::xml_node f = formulaOf(e.node);
            if (f && std::strcmp(f.attribute("t").value(), "shared") == 0 && *f.child_value())
                shared.try_emplace(f.attribute("si").value(),
                                   Shared{e.column, formulaReferences(f.child_value())});
        }
    }
    std::vector<Formula> formulas;
    for (int number : rowOrder_) {
        for (const CellNode& e : rows_.at(number).cells) {
            if (!holdsFormulaResult(e.node))
                continue;
            const pugi::xml_node f = formulaOf(e.node);
            FormulaReferences references;
            if (std::strcmp(f.attribute("t").value(), "shared") == 0 && !*f.child_value()) {
                const auto first = shared.find(f.attribute("si").value());
                if (first != shared.end())
                    references = first->second.references.shifted(e.column - first->second.column);
                else
                    references.anyColumn = true;
            } else {
                references = formulaReferences(f.child_value());
            }
            formulas.push_back({e.column, e.node, std::move(references)});
        }
    }
    // A formula over a written column changes, and so does every formula over its column.
    std::set<int> changed = writtenColumns;
    std::vector<bool> dropped(formulas.size(), false);
    for (bool more = true; more;) {
        more = false;
        for (size_t i = 0; i < formulas.size(); ++i) {
            if (dropped[i])
                continue;
            if (!formulas[i].references.touches(changed))
                continue;
            dropped[i] = true;
            removeChildren(formulas[i].node, "v");
            formulas[i].node.remove_attribute("t");
            more = changed.insert(formulas[i].column).second || more;
        }
    }
}

QByteArray SheetDom::serialize() const {
    StringWriter writer;
    xml_.doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return writer.out;
}

} // namespace tavrel::office::embedded
