#include "table/WorkingTable.h"
#include "platform/Codepage.h"
#include <algorithm>
#include <cstring>

namespace tavrel::table {

namespace {

constexpr uint32_t kWideFlag = 0x80000000u;
constexpr uint32_t kCodepageFlag = 0x40000000u;
constexpr uint32_t kFlags = kWideFlag | kCodepageFlag;

uint32_t header(const char* block) {
    uint32_t h = 0;
    std::memcpy(&h, block, sizeof h);
    return h;
}

std::string_view view(const std::string& s) {
    return std::string_view(s.data(), s.size());
}

} // namespace

bool WorkingTable::Row::wide() const {
    return block_ && (header(block_.get()) & kWideFlag);
}

bool WorkingTable::Row::codepage() const {
    return block_ && (header(block_.get()) & kCodepageFlag);
}

int WorkingTable::Row::count() const {
    return block_ ? int(header(block_.get()) & ~kFlags) : 0;
}

uint32_t WorkingTable::Row::end(int c) const {
    const char* at = block_.get() + sizeof(uint32_t);
    if (wide()) {
        uint32_t v = 0;
        std::memcpy(&v, at + size_t(c) * 4, 4);
        return v;
    }
    uint16_t v = 0;
    std::memcpy(&v, at + size_t(c) * 2, 2);
    return v;
}

const char* WorkingTable::Row::text() const {
    return block_.get() + sizeof(uint32_t) + size_t(count()) * (wide() ? 4 : 2);
}

std::string_view WorkingTable::Row::stored(int c) const {
    if (c < 0 || c >= count())
        return {};
    const uint32_t begin = c == 0 ? 0 : end(c - 1);
    return std::string_view(text() + begin, end(c) - begin);
}

void WorkingTable::Row::appendUtf8(int c, std::string& out) const {
    const std::string_view bytes = stored(c);
    if (codepage())
        platform::ansi::appendDecodedUtf8(out, bytes.data(), bytes.size());
    else
        out.append(bytes);
}

size_t WorkingTable::Row::heapBytes() const {
    const int n = count();
    return n == 0 ? 0 : sizeof(uint32_t) + size_t(n) * (wide() ? 4 : 2) + end(n - 1);
}

WorkingTable::Row WorkingTable::Row::build(const std::vector<std::string_view>& cells, size_t total,
                                           bool codepage) {
    Row row;
    if (cells.empty())
        return row;
    const bool wide = total > 0xFFFF;
    const size_t offsets = cells.size() * (wide ? 4 : 2);
    row.block_.reset(new char[sizeof(uint32_t) + offsets + total]);
    char* block = row.block_.get();
    const uint32_t h = uint32_t(cells.size()) | (wide ? kWideFlag : 0) | (codepage ? kCodepageFlag : 0);
    std::memcpy(block, &h, sizeof h);
    char* offset = block + sizeof(uint32_t);
    char* text = offset + offsets;
    uint32_t at = 0;
    for (const std::string_view c : cells) {
        if (!c.empty())
            std::memcpy(text + at, c.data(), c.size());
        at += uint32_t(c.size());
        if (wide) {
            std::memcpy(offset, &at, 4);
            offset += 4;
        } else {
            const uint16_t v = uint16_t(at);
            std::memcpy(offset, &v, 2);
            offset += 2;
        }
    }
    return row;
}

WorkingTable::Row WorkingTable::Row::ofCodepage(const std::vector<std::string_view>& cells) {
    size_t total = 0;
    for (const std::string_view c : cells)
        total += c.size();
    return build(cells, total, true);
}

WorkingTable::Row WorkingTable::Row::ofUtf8(const std::vector<std::string_view>& cells) {
    size_t total = 0;
    for (const std::string_view c : cells)
        total += c.size();
    // A code page text is never longer than its UTF-8.
    std::string encoded(total, '\0');
    std::vector<std::string_view> inCodepage;
    inCodepage.reserve(cells.size());
    size_t at = 0;
    for (const std::string_view c : cells) {
        size_t written = 0;
        if (!platform::ansi::encodeExactlyFromUtf8(encoded.data() + at, c, written))
            return build(cells, total, false);
        inCodepage.emplace_back(encoded.data() + at, written);
        at += written;
    }
    return build(inCodepage, at, true);
}

void WorkingTable::Row::set(int c, std::string_view utf8) {
    const int n = count();
    if (c >= n && utf8.empty())
        return; // cells beyond the stored ones are empty already
    std::vector<std::string_view> cells(size_t(std::max(n, c + 1)));
    // The value may point into this row: every new row is built before the old block goes.
    if (codepage()) {
        std::string value(utf8.size(), '\0');
        size_t written = 0;
        if (platform::ansi::encodeExactlyFromUtf8(value.data(), utf8, written)) {
            for (int i = 0; i < n; ++i)
                cells[size_t(i)] = stored(i);
            cells[size_t(c)] = std::string_view(value.data(), written);
            *this = ofCodepage(cells);
            return;
        }
        // The row turns to UTF-8 for a character the code page lacks.
        std::vector<std::string> decoded(static_cast<size_t>(n));
        size_t total = utf8.size();
        for (int i = 0; i < n; ++i) {
            appendUtf8(i, decoded[size_t(i)]);
            cells[size_t(i)] = view(decoded[size_t(i)]);
            total += i == c ? 0 : cells[size_t(i)].size();
        }
        cells[size_t(c)] = utf8;
        *this = build(cells, total, false);
        return;
    }
    for (int i = 0; i < n; ++i)
        cells[size_t(i)] = stored(i);
    cells[size_t(c)] = utf8;
    *this = ofUtf8(cells); // back to the code page once the last such character has gone
}

WorkingTable::WorkingTable(QObject* parent) : QAbstractTableModel(parent) {
    rows_.resize(2);
}

void WorkingTable::reset() {
    if (!bulk_)
        beginResetModel();
    rows_.clear();
    rows_.resize(2);
    columns_ = kColumnCount;
    if (!bulk_)
        endResetModel();
}

void WorkingTable::setRows(int count) {
    count = qMax(0, count);
    const int old = rows();
    if (count == old)
        return;
    // View rows are table rows minus the header row.
    const int oldView = qMax(0, old - 1), newView = qMax(0, count - 1);
    const bool headerChanges = (old == 0) != (count == 0);
    if (!bulk_) {
        if (newView > oldView)
            beginInsertRows(QModelIndex(), oldView, newView - 1);
        else if (newView < oldView)
            beginRemoveRows(QModelIndex(), newView, oldView - 1);
    }
    if (count < old) {
        rows_.resize(size_t(count));
        rows_.shrink_to_fit();
    } else {
        rows_.resize(size_t(count));
    }
    if (!bulk_) {
        if (newView > oldView)
            endInsertRows();
        else if (newView < oldView)
            endRemoveRows();
        if (headerChanges)
            emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
    }
}

void WorkingTable::raiseColumns(int count) {
    if (count <= columns_)
        return;
    if (!bulk_)
        beginInsertColumns(QModelIndex(), columns_, count - 1);
    columns_ = count;
    if (!bulk_)
        endInsertColumns();
}

QString WorkingTable::cell(int column, int row) const {
    const Stored s = stored(column, row);
    if (s.codepage)
        return platform::ansi::decode(QByteArrayView(s.bytes.data(), qsizetype(s.bytes.size())));
    return QString::fromUtf8(s.bytes.data(), qsizetype(s.bytes.size()));
}

WorkingTable::Stored WorkingTable::stored(int column, int row) const {
    if (row < 0 || row >= rows() || column < 0 || column >= columns_)
        return {};
    const Row& r = rows_[size_t(row)];
    return {r.stored(column), r.codepage()};
}

std::string WorkingTable::cellUtf8(int column, int row) const {
    std::string out;
    if (row >= 0 && row < rows() && column >= 0 && column < columns_)
        rows_[size_t(row)].appendUtf8(column, out);
    return out;
}

std::string_view WorkingTable::cellUtf8(int column, int row, std::string& scratch) const {
    const Stored s = stored(column, row);
    if (!s.codepage || platform::ansi::isAscii(s.bytes))
        return s.bytes;
    scratch.clear();
    platform::ansi::appendDecodedUtf8(scratch, s.bytes.data(), s.bytes.size());
    return view(scratch);
}

void WorkingTable::setCell(int column, int row, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    setCellUtf8(column, row, std::string_view(utf8.constData(), size_t(utf8.size())));
}

void WorkingTable::setCellUtf8(int column, int row, std::string_view text) {
    if (row < 0 || row >= rows() || column < 0 || column >= columns_)
        return;
    rows_[size_t(row)].set(column, text);
    notifyCell(column, row);
}

void WorkingTable::notifyCell(int column, int row) {
    if (bulk_)
        return;
    if (row == 0) {
        emit headerDataChanged(Qt::Horizontal, column, column);
    } else {
        const QModelIndex i = index(row - 1, column);
        emit dataChanged(i, i);
    }
}

void WorkingTable::replaceRowPrefixCodepage(int row, const std::vector<std::string_view>& cells) {
    if (row < 0 || row >= rows())
        return;
    Row& r = rows_[size_t(row)];
    if (size_t(r.count()) <= cells.size()) {
        r = Row::ofCodepage(cells);
        return;
    }
    // The row's further cells stay, whatever they hold.
    std::vector<std::string> utf8(size_t(r.count()));
    std::vector<std::string_view> all(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (i < cells.size())
            platform::ansi::appendDecodedUtf8(utf8[i], cells[i].data(), cells[i].size());
        else
            r.appendUtf8(int(i), utf8[i]);
        all[i] = view(utf8[i]);
    }
    r = Row::ofUtf8(all);
}

void WorkingTable::beginBulkChange() {
    if (bulk_++ == 0)
        beginResetModel();
}

void WorkingTable::endBulkChange() {
    if (--bulk_ == 0)
        endResetModel();
}

size_t WorkingTable::memoryUse() const {
    size_t bytes = rows_.capacity() * sizeof(Row);
    for (const Row& r : rows_)
        bytes += r.heapBytes();
    return bytes;
}

QString WorkingTable::displayedCell(int column, int row) const {
    const Stored s = stored(column, row);
    std::string_view v = s.bytes;
    std::string decoded;
    if (s.codepage) {
        // A code page byte is one to three bytes of UTF-8: its first kDisplayedCellBytes + 1
        // bytes hold more than the grid shows.
        const size_t take = std::min(v.size(), kDisplayedCellBytes + 1);
        if (take == v.size() && take * 3 <= kDisplayedCellBytes)
            return platform::ansi::decode(QByteArrayView(v.data(), qsizetype(take)));
        platform::ansi::appendDecodedUtf8(decoded, v.data(), take);
        if (take == v.size() && decoded.size() <= kDisplayedCellBytes)
            return QString::fromUtf8(decoded.data(), qsizetype(decoded.size()));
        v = view(decoded); // longer than the grid shows, whole or not
    } else if (v.size() <= kDisplayedCellBytes) {
        return QString::fromUtf8(v.data(), qsizetype(v.size()));
    }
    size_t cut = kDisplayedCellBytes;
    while (cut > 0 && (static_cast<unsigned char>(v[cut]) & 0xC0) == 0x80)
        --cut; // not inside a character
    return QString::fromUtf8(v.data(), qsizetype(cut)) + u'…';
}

int WorkingTable::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : qMax(0, rows() - 1);
}

int WorkingTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_;
}

QVariant WorkingTable::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    if (role == Qt::DisplayRole)
        return displayedCell(index.column(), index.row() + 1);
    return cell(index.column(), index.row() + 1);
}

bool WorkingTable::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    setCell(index.column(), index.row() + 1, value.toString());
    return true;
}

Qt::ItemFlags WorkingTable::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant WorkingTable::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return displayedCell(section, 0);
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace tavrel::table
