#include "office/embedded/SheetData.h"
#include "office/embedded/CellAddress.h"
#include "office/embedded/Messages.h"
#include "office/embedded/OoxmlText.h"
#include "office/embedded/SheetDom.h"
#include "office/embedded/XmlPart.h"
#include "office/embedded/ZipArchive.h"
#include <algorithm>
#include <charconv>
#include <cstring>
#include <set>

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

// The local name of the tag starting at `p` (after '<' or '</').
bool localNameIs(const char* p, const char* end, const char* local) {
    const char* stop = p;
    const char* colon = nullptr;
    while (stop < end && *stop != '>' && *stop != '/' && *stop != ' ' && *stop != '\t' && *stop != '\n' &&
           *stop != '\r') {
        if (*stop == ':')
            colon = stop;
        ++stop;
    }
    const char* name = colon ? colon + 1 : p;
    const size_t n = std::strlen(local);
    return size_t(stop - name) == n && std::memcmp(name, local, n) == 0;
}

const char* findText(const char* from, const char* end, const char* what) {
    const size_t n = std::strlen(what);
    for (const char* p = from; p + n <= end; ++p) {
        p = static_cast<const char*>(std::memchr(p, what[0], size_t(end - p)));
        if (!p || p + n > end)
            return nullptr;
        if (std::memcmp(p, what, n) == 0)
            return p;
    }
    return nullptr;
}

// A row longer than this, or a sheet head before its cells as long, or a row of more elements
// (a cell of the last column with rich text still fits), is no worksheet a desk meets; parsed,
// it would cost many times its size.
constexpr qsizetype kMaxPendingBytes = qsizetype(16) << 20;
constexpr int kMaxRowElements = 16 * kMaxColumns;
// Rows are parsed in batches of about this many bytes of XML.
constexpr qsizetype kBatchBytes = qsizetype(1) << 20;

// The encoding the part's XML declaration names ("" when it names none).
QByteArray declaredEncoding(QByteArray head) {
    if (head.startsWith("\xEF\xBB\xBF"))
        head.remove(0, 3);
    if (!head.startsWith("<?xml"))
        return {};
    const qsizetype end = head.indexOf("?>");
    const QByteArray declaration = head.left(end < 0 ? head.size() : end);
    const qsizetype at = declaration.indexOf("encoding");
    if (at < 0)
        return {};
    qsizetype i = at + 8;
    while (i < declaration.size() &&
           (declaration[i] == ' ' || declaration[i] == '=' || declaration[i] == '\t'))
        ++i;
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\''))
        return {};
    const char quote = declaration[i];
    const qsizetype close = declaration.indexOf(quote, i + 1);
    return close < 0 ? QByteArray() : declaration.mid(i + 1, close - i - 1);
}

} // namespace

// Splits the inflated part into batches of whole children of sheetData (and, after it, of
// mergeCells) and parses each batch as an XML fragment. Only the markup is scanned here
// (comments, CDATA, processing instructions, quoted attribute values); the XML itself is checked
// by the parser. Merged areas count against the cell limit as cells do.
class SheetReader {
  public:
    SheetReader(SheetData& sheet, QString path, QString part, QString sheetName, std::int64_t maxCells)
        : sheet_(sheet), path_(std::move(path)), part_(std::move(part)), sheetName_(std::move(sheetName)),
          maxCells_(maxCells) {}

    void feed(const char* data, qsizetype size) {
        if (state_ == State::Done)
            return;
        if (state_ == State::Start) {
            // UTF-16 parts are rare: read whole and parsed as one document. So are parts in
            // ISO-8859-1, which the parser of a whole document reads by their declaration.
            const QByteArray head = buffer_ + QByteArray(data, qMin<qsizetype>(size, 512));
            if (head.size() >= 2 && (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF") ||
                                     (head.size() >= 2 && (head[0] == 0 || head[1] == 0))))
                state_ = State::Whole;
            else
                state_ = readsWhole(declaredEncoding(head)) ? State::Whole : State::Head;
        }
        buffer_.append(data, size);
        if (state_ == State::Whole)
            return;
        if (buffer_.size() - segment_ > kMaxPendingBytes)
            malformed(QStringLiteral("строка листа длиннее %1 МиБ").arg(kMaxPendingBytes >> 20));
        // A tag left incomplete is scanned again only once the bytes after it have doubled.
        if (buffer_.size() >= rescanAt_)
            scan(false);
    }

    // Whether a part in this encoding is to be read whole; throws for an encoding the parser
    // does not know, which it would take for UTF-8.
    bool readsWhole(const QByteArray& declared) const {
        const QByteArray encoding = declared.toLower();
        if (encoding.isEmpty() || encoding == "utf-8" || encoding == "utf8" || encoding == "us-ascii")
            return false;
        if (encoding == "iso-8859-1" || encoding == "latin1" || encoding.startsWith("utf-16"))
            return true;
        throw messages::badXml(
            path_, part_,
            QStringLiteral("кодировка «%1» не поддерживается").arg(QString::fromLatin1(declared)), 0);
    }

    void finish() {
        if (state_ == State::Whole) {
            XmlPart xml;
            parseXml(xml, buffer_, path_, part_);
            buffer_.clear();
            const pugi::xml_node sheetData = childElement(xml.doc.document_element(), "sheetData");
            if (!sheetData)
                throw messages::badXml(path_, part_, QStringLiteral("нет элемента sheetData"), 0);
            readRows(sheetData);
            readMergedAreas(childElement(xml.doc.document_element(), "mergeCells"));
            return;
        }
        scan(true);
        if (state_ != State::Tail && state_ != State::Done)
            throw messages::badXml(path_, part_, QStringLiteral("нет элемента sheetData"), consumed_);
    }

  private:
    // Head: before sheetData; Body: its rows; Tail: after it; Merges: the merged areas; Done: the
    // rest is not read.
    enum class State { Start, Whole, Head, Body, Tail, Merges, Done };

    bool inContainer() const { return state_ == State::Body || state_ == State::Merges; }

    [[noreturn]] void malformed(const QString& reason) {
        throw messages::badXml(path_, part_, reason, consumed_ + pos_);
    }

    // Walks the tags from pos_; stops where a tag is not yet complete.
    void scan(bool atEnd) {
        const char* base = buffer_.constData();
        const char* end = base + buffer_.size();
        while (state_ == State::Head || state_ == State::Tail || inContainer()) {
            const char* lt =
                static_cast<const char*>(std::memchr(base + pos_, '<', size_t(end - base - pos_)));
            if (!lt) {
                pos_ = buffer_.size();
                break;
            }
            pos_ = lt - base;
            const char* tagEnd = nullptr;
            bool closing = false, selfClosing = false, element = false;
            if (end - lt >= 4 && std::memcmp(lt, "<!--", 4) == 0) {
                const char* e = findText(lt + 4, end, "-->");
                tagEnd = e ? e + 3 : nullptr;
            } else if (end - lt >= 9 && std::memcmp(lt, "<![CDATA[", 9) == 0) {
                const char* e = findText(lt + 9, end, "]]>");
                tagEnd = e ? e + 3 : nullptr;
            } else if (end - lt >= 2 && lt[1] == '?') {
                const char* e = findText(lt + 2, end, "?>");
                tagEnd = e ? e + 2 : nullptr;
            } else if (end - lt >= 2 && lt[1] == '!') {
                int brackets = 0; // a document type with an internal subset
                for (const char* p = lt + 2; p < end && !tagEnd; ++p) {
                    if (*p == '[')
                        ++brackets;
                    else if (*p == ']')
                        --brackets;
                    else if (*p == '>' && brackets <= 0)
                        tagEnd = p + 1;
                }
            } else if (end - lt >= 2) {
                element = true;
                closing = lt[1] == '/';
                char quote = 0;
                for (const char* p = lt + 1; p < end; ++p) {
                    if (quote) {
                        if (*p == quote)
                            quote = 0;
                    } else if (*p == '"' || *p == '\'') {
                        quote = *p;
                    } else if (*p == '>') {
                        tagEnd = p + 1;
                        selfClosing = !closing && p[-1] == '/';
                        break;
                    }
                }
            }
            if (!tagEnd) {
                if (atEnd && state_ == State::Tail) { // what follows the cells is not checked
                    state_ = State::Done;
                    break;
                }
                if (atEnd)
                    malformed(QStringLiteral("часть оборвана"));
                rescanAt_ = buffer_.size() + (buffer_.size() - pos_);
                break; // wait for more bytes
            }
            const qsizetype after = tagEnd - base;
            if (element)
                onTag(lt + (closing ? 2 : 1), end, closing, selfClosing, after);
            pos_ = after;
        }
        if (inContainer() && atEnd)
            malformed(QStringLiteral("часть оборвана"));
        if (inContainer() && pos_ - segment_ >= kBatchBytes && depth_ == 0)
            flush(pos_);
        if ((state_ == State::Head || state_ == State::Tail) && segment_ < pos_)
            segment_ = pos_; // nothing outside the cells and merged areas is kept
        if (buffer_.size() - segment_ > kMaxPendingBytes)
            malformed(QStringLiteral("строка листа длиннее %1 МиБ").arg(kMaxPendingBytes >> 20));
        drop();
    }

    void onTag(const char* name, const char* end, bool closing, bool selfClosing, qsizetype after) {
        if (state_ == State::Head) {
            if (!closing && localNameIs(name, end, "sheetData")) {
                state_ = selfClosing ? State::Tail : State::Body;
                segment_ = after;
                depth_ = 0;
            }
            return;
        }
        if (state_ == State::Tail) {
            if (!closing && !selfClosing && localNameIs(name, end, "mergeCells")) {
                state_ = State::Merges;
                segment_ = after;
                depth_ = 0;
            }
            return;
        }
        if (closing) {
            if (depth_ == 0) { // the end of sheetData or mergeCells
                flush(pos_);
                state_ = state_ == State::Body ? State::Tail : State::Done;
                return;
            }
            --depth_;
        } else {
            rowElements_ = depth_ == 0 ? 1 : rowElements_ + 1;
            if (rowElements_ > kMaxRowElements)
                malformed(QStringLiteral("в строке листа больше %1 элементов").arg(kMaxRowElements));
            if (!selfClosing)
                ++depth_;
        }
        if (depth_ == 0 && after - segment_ >= kBatchBytes)
            flush(after);
    }

    // Parses the children of sheetData or mergeCells between segment_ and `to`.
    void flush(qsizetype to) {
        if (to <= segment_)
            return;
        pugi::xml_document doc;
        const pugi::xml_parse_result r =
            doc.load_buffer_inplace(buffer_.data() + segment_, size_t(to - segment_),
                                    kXmlParseOptions | pugi::parse_fragment, pugi::encoding_utf8);
        if (!r)
            throw messages::badXml(path_, part_, QString::fromUtf8(r.description()),
                                   consumed_ + segment_ + static_cast<long long>(r.offset));
        if (state_ == State::Body)
            readRows(doc);
        else
            readMergedAreas(doc);
        segment_ = to;
    }

    // Forgets the bytes before the current batch once they are a good part of the buffer.
    void drop() {
        const qsizetype keep = qMin(segment_, pos_);
        if (keep < kBatchBytes && keep < buffer_.size() / 2)
            return;
        buffer_.remove(0, keep);
        rescanAt_ -= keep;
        consumed_ += keep;
        segment_ -= keep;
        pos_ -= keep;
    }

    void readRows(const pugi::xml_node& parent) {
        for (pugi::xml_node row = parent.first_child(); row; row = row.next_sibling()) {
            if (!isElement(row, "row"))
                continue;
            const pugi::xml_attribute r = row.attribute("r");
            rowNumber_ = r ? r.as_int(0) : rowNumber_ + 1;
            if (rowNumber_ < 1 || rowNumber_ > kMaxRows)
                throw messages::badXml(path_, part_, QStringLiteral("номер строки вне листа"), 0);
            readRow(row);
        }
    }

    // <mergeCell ref="A1:B2"/>: a reference that is not an area is skipped.
    void readMergedAreas(const pugi::xml_node& parent) {
        for (pugi::xml_node m = parent.first_child(); m; m = m.next_sibling()) {
            if (!isElement(m, "mergeCell"))
                continue;
            if (++cellCount_ > maxCells_)
                throw messages::tooManyCells(path_, sheetName_, maxCells_);
            const QByteArray ref(m.attribute("ref").value());
            const qsizetype colon = ref.indexOf(':');
            SheetData::Area a{};
            if (colon < 0 || !parseCellReference(ref.left(colon).constData(), a.top, a.left) ||
                !parseCellReference(ref.mid(colon + 1).constData(), a.bottom, a.right))
                continue;
            if (a.top > a.bottom)
                std::swap(a.top, a.bottom);
            if (a.left > a.right)
                std::swap(a.left, a.right);
            sheet_.merged_.push_back(a);
        }
    }

    void readRow(const pugi::xml_node& rowNode) {
        std::vector<CellEntry> cells;
        int column = 0, lastColumn = 0;
        for (pugi::xml_node c = rowNode.first_child(); c; c = c.next_sibling()) {
            if (!isElement(c, "c"))
                continue;
            if (++cellCount_ > maxCells_)
                throw messages::tooManyCells(path_, sheetName_, maxCells_);
            column = nextCellColumn(c.attribute("r").value(), column);
            if (column > kMaxColumns)
                break;
            lastColumn = std::max(lastColumn, column);
            CellEntry e;
            e.column = column;
            e.style = c.attribute("s").as_int(0);
            readValue(c, e);
            if (e.kind != CellKind::Empty || e.style != 0 || e.formula)
                cells.push_back(std::move(e));
        }
        sheet_.lastRow_ = std::max(sheet_.lastRow_, rowNumber_);
        sheet_.lastColumn_ = std::max(sheet_.lastColumn_, lastColumn);
        if (cells.empty())
            return;
        std::vector<CellEntry>& stored = sheet_.rows_[rowNumber_];
        if (stored.empty())
            stored = std::move(cells);
        else // a row given twice: its cells join the earlier ones
            std::move(cells.begin(), cells.end(), std::back_inserter(stored));
    }

    SheetData& sheet_;
    QString path_;
    QString part_;
    QString sheetName_;
    std::int64_t maxCells_;
    std::int64_t cellCount_ = 0;
    State state_ = State::Start;
    QByteArray buffer_;
    qsizetype consumed_ = 0; // bytes dropped from the buffer's front
    qsizetype pos_ = 0;      // where the scan goes on
    qsizetype segment_ = 0;  // the first byte not yet parsed
    qsizetype rescanAt_ = 0; // the buffer size at which to scan again
    int depth_ = 0;          // elements open below sheetData
    int rowElements_ = 0;    // elements of the current row so far
    int rowNumber_ = 0;
};

SheetData::SheetData(ZipArchive& zip, const QString& partName, const QString& path, const QString& sheetName,
                     std::int64_t maxCells)
    : path_(path), partName_(partName) {
    SheetReader reader(*this, path, partName, sheetName, maxCells);
    zip.readStream(partName, [&](const char* data, qsizetype size) { reader.feed(data, size); });
    reader.finish();
    finishRows();
    readPart_ = [&zip, partName] { return zip.read(partName); };
}

SheetData::~SheetData() = default;

void SheetData::finishRows() {
    rowOrder_.reserve(rows_.size());
    for (auto& [number, cells] : rows_) {
        rowOrder_.push_back(number);
        std::stable_sort(cells.begin(), cells.end(),
                         [](const CellEntry& a, const CellEntry& b) { return a.column < b.column; });
        // A column given twice: the later element wins, as it would on a second read.
        auto last = std::unique(cells.rbegin(), cells.rend(),
                                [](const CellEntry& a, const CellEntry& b) { return a.column == b.column; });
        cells.erase(cells.begin(), last.base());
        cells.shrink_to_fit();
    }
    std::sort(rowOrder_.begin(), rowOrder_.end());
}

QString SheetData::mergedAreaCovering(int row, int column) const {
    for (const Area& a : merged_)
        if (row >= a.top && row <= a.bottom && column >= a.left && column <= a.right &&
            (row != a.top || column != a.left))
            return QString::fromLatin1(cellReference(a.top, a.left) + ':' + cellReference(a.bottom, a.right));
    return {};
}

const CellEntry* SheetData::cell(int row, int column) const {
    const auto found = rows_.find(row);
    if (found == rows_.end())
        return nullptr;
    const auto& cells = found->second;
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
        for (const CellEntry& e : rows_.at(row))
            visit(row, e);
}

CellEntry& SheetData::ensureCell(int row, int column) {
    auto found = rows_.find(row);
    if (found == rows_.end()) {
        found = rows_.emplace(row, std::vector<CellEntry>()).first;
        rowOrder_.insert(std::upper_bound(rowOrder_.begin(), rowOrder_.end(), row), row);
    }
    auto& cells = found->second;
    auto it = std::lower_bound(cells.begin(), cells.end(), column,
                               [](const CellEntry& e, int c) { return e.column < c; });
    lastRow_ = std::max(lastRow_, row);
    lastColumn_ = std::max(lastColumn_, column);
    if (it != cells.end() && it->column == column)
        return *it;
    CellEntry e;
    e.column = column;
    return *cells.insert(it, std::move(e));
}

void SheetData::setNumber(int row, int column, double value) {
    CellEntry& e = ensureCell(row, column);
    e.kind = CellKind::Number;
    e.number = value;
    e.text.clear();
    e.sharedString = -1;
    pending_.push_back({row, column, true, value, QString()});
}

void SheetData::setText(int row, int column, const QString& text) {
    CellEntry& e = ensureCell(row, column);
    e.sharedString = -1;
    e.number = 0;
    e.text = text;
    e.kind = text.isEmpty() ? CellKind::Empty : CellKind::Text;
    pending_.push_back({row, column, false, 0, text});
}

QByteArray SheetData::serialize() const {
    if (!dom_)
        dom_ = std::make_unique<SheetDom>(readPart_(), path_, partName_);
    std::set<int> written;
    for (const Write& w : pending_) {
        written.insert(w.column);
        if (w.number)
            dom_->setNumber(w.row, w.column, w.value);
        else
            dom_->setText(w.row, w.column, w.text);
    }
    pending_.clear();
    if (!written.empty())
        dom_->dropFormulaResults(written);
    return dom_->serialize();
}

} // namespace tavrel::office::embedded
