#include "office/embedded/SheetData.h"
#include "office/embedded/CellAddress.h"
#include "office/embedded/Messages.h"
#include "office/embedded/OoxmlText.h"
#include <algorithm>
#include <charconv>
#include <cstring>
#include <sstream>

namespace tavrel::office::embedded {
namespace {

const char* skipBlanks(const char* text) {
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
        ++text;
    return text;
}

double parseNumber(const char* text) {
    text = skipBlanks(text);
    double value = 0;
    const char* end = text + std::strlen(text);
    std::from_chars(text, end, value);
    return value;
}

void readValue(const pugi::xml_node& c, CellEntry& e) {
    const char* type = c.attribute("t").value();
    pugi::xml_node v, is;
    for (pugi::xml_node child = c.first_child(); child; child = child.next_sibling()) {
        if (isElement(child, "v"))
            v = child;
        else if (isElement(child, "is"))
            is = child;
        else if (isElement(child, "f"))
            e.formula = true;
    }
    if (std::strcmp(type, "inlineStr") == 0) {
        e.kind = CellKind::Text;
        e.text = is ? stringItemText(is) : QString();
        return;
    }
    const bool numeric = *type == '\0' || std::strcmp(type, "n") == 0;
    if (!v || (e.formula && numeric && *skipBlanks(v.child_value()) == '\0')) {
        e.uncalculated = e.formula; // else a styled empty cell
        return;
    }
    // Numbers and shared-string indexes are read straight from the text: most cells are these.
    if (std::strcmp(type, "s") == 0) {
        const char* text = skipBlanks(v.child_value());
        int index = -1;
        const auto [end, ec] = std::from_chars(text, text + std::strlen(text), index);
        (void)end;
        e.sharedString = ec == std::errc() ? index : -1;
        e.kind = ec == std::errc() ? CellKind::SharedString : CellKind::Empty;
    } else if (std::strcmp(type, "str") == 0 || std::strcmp(type, "d") == 0) {
        e.kind = CellKind::Text;
        e.text = decodeXstring(elementText(v));
    } else if (std::strcmp(type, "b") == 0) {
        e.kind = CellKind::Boolean;
        e.number = *skipBlanks(v.child_value()) == '1' ? 1 : 0;
    } else if (std::strcmp(type, "e") == 0) {
        e.kind = CellKind::Error;
        e.text = elementText(v);
    } else {
        e.kind = CellKind::Number;
        e.number = parseNumber(v.child_value());
    }
}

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

SheetData::SheetData(const QByteArray& bytes, const QString& path, const QString& partName) {
    parseXml(xml_, bytes, path, partName);
    parse(path, partName);
}

void SheetData::parse(const QString& path, const QString& partName) {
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
    readMergedAreas(root);
    for (auto& [number, entry] : rows_) {
        rowOrder_.push_back(number);
        std::stable_sort(entry.cells.begin(), entry.cells.end(),
                         [](const CellEntry& a, const CellEntry& b) { return a.column < b.column; });
        // A column given twice: the later element wins, as it would on a second read.
        auto last = std::unique(entry.cells.rbegin(), entry.cells.rend(),
                                [](const CellEntry& a, const CellEntry& b) { return a.column == b.column; });
        entry.cells.erase(entry.cells.begin(), last.base());
    }
    std::sort(rowOrder_.begin(), rowOrder_.end());
}

void SheetData::readRow(const pugi::xml_node& rowNode, int rowNumber) {
    RowEntry& entry = rows_[rowNumber];
    if (!entry.node)
        entry.node = rowNode;
    lastRow_ = std::max(lastRow_, rowNumber);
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
        CellEntry e;
        e.column = column;
        e.style = c.attribute("s").as_int(0);
        e.node = c;
        readValue(c, e);
        lastColumn_ = std::max(lastColumn_, column);
        entry.cells.push_back(std::move(e));
    }
}

void SheetData::readMergedAreas(const pugi::xml_node& root) {
    for (pugi::xml_node m = childElement(root, "mergeCells").first_child(); m; m = m.next_sibling()) {
        if (!isElement(m, "mergeCell"))
            continue;
        const QByteArray ref(m.attribute("ref").value());
        const qsizetype colon = ref.indexOf(':');
        Area a{};
        if (colon < 0 || !parseCellReference(ref.left(colon).constData(), a.top, a.left) ||
            !parseCellReference(ref.mid(colon + 1).constData(), a.bottom, a.right))
            continue;
        if (a.top > a.bottom)
            std::swap(a.top, a.bottom);
        if (a.left > a.right)
            std::swap(a.left, a.right);
        merged_.push_back(a);
    }
}

QString SheetData::mergedAreaCovering(int row, int column) const {
    for (const Area& a : merged_)
        if (row >= a.top && row <= a.bottom && column >= a.left && column <= a.right &&
            (row != a.top || column != a.left))
            return QString::fromLatin1(cellReference(a.top, a.left) + ':' + cellReference(a.bottom, a.right));
    return {};
}

namespace {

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

} // namespace

void SheetData::coverCell(pugi::xml_node rowNode, int row, int column) {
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

const CellEntry* SheetData::cell(int row, int column) const {
    const auto found = rows_.find(row);
    if (found == rows_.end())
        return nullptr;
    const auto& cells = found->second.cells;
    const auto it = std::lower_bound(cells.begin(), cells.end(), column,
                                     [](const CellEntry& e, int c) { return e.column < c; });
    return it != cells.end() && it->column == column ? &*it : nullptr;
}

void SheetData::forEachInColumn(int column, const std::function<void(int, const CellEntry&)>& visit) const {
    for (int row : rowOrder_)
        if (const CellEntry* e = cell(row, column))
            visit(row, *e);
}

void SheetData::forEachCell(const std::function<void(int, const CellEntry&)>& visit) const {
    for (int row : rowOrder_)
        for (const CellEntry& e : rows_.at(row).cells)
            visit(row, e);
}

pugi::xml_node SheetData::ensureRowNode(int row) {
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
    lastRow_ = std::max(lastRow_, row);
    return entry.node;
}

CellEntry& SheetData::ensureCell(int row, int column) {
    pugi::xml_node rowNode = ensureRowNode(row);
    auto& cells = rows_[row].cells;
    auto it = std::lower_bound(cells.begin(), cells.end(), column,
                               [](const CellEntry& e, int c) { return e.column < c; });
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
    CellEntry e;
    e.column = column;
    e.node = node;
    lastColumn_ = std::max(lastColumn_, column);
    return *cells.insert(it, std::move(e));
}

void SheetData::setNumber(int row, int column, double value) {
    CellEntry& e = ensureCell(row, column);
    removeChildren(e.node, "is");
    removeChildren(e.node, "v");
    e.node.remove_attribute("t");
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
    *end = '\0';
    (void)ec;
    e.node.append_child(prefixed(e.node, "v").c_str()).text().set(buffer);
    e.kind = CellKind::Number;
    e.number = value;
    e.text.clear();
    e.sharedString = -1;
}

void SheetData::setText(int row, int column, const QString& text) {
    CellEntry& e = ensureCell(row, column);
    removeChildren(e.node, "is");
    removeChildren(e.node, "v");
    e.sharedString = -1;
    e.number = 0;
    e.text = text;
    if (text.isEmpty()) {
        e.node.remove_attribute("t");
        e.kind = CellKind::Empty;
        return;
    }
    pugi::xml_attribute t = e.node.attribute("t");
    (t ? t : e.node.append_attribute("t")).set_value("inlineStr");
    pugi::xml_node is = e.node.append_child(prefixed(e.node, "is").c_str());
    pugi::xml_node tNode = is.append_child(prefixed(e.node, "t").c_str());
    tNode.append_attribute("xml:space").set_value("preserve");
    tNode.text().set(encodeXstring(text).toUtf8().constData());
    e.kind = CellKind::Text;
}

void SheetData::dropFormulaResults() {
    for (auto& [number, row] : rows_) {
        (void)number;
        for (CellEntry& e : row.cells) {
            if (!e.formula || e.uncalculated)
                continue;
            removeChildren(e.node, "v");
            e.node.remove_attribute("t");
            e.kind = CellKind::Empty;
            e.uncalculated = true;
            e.number = 0;
            e.text.clear();
            e.sharedString = -1;
        }
    }
}

QByteArray SheetData::serialize() const {
    StringWriter writer;
    xml_.doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return writer.out;
}

} // namespace tavrel::office::embedded
