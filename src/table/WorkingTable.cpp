#include "table/WorkingTable.h"

namespace tavrel::table {

std::string_view WorkingTable::Row::cell(int c) const {
    if (c < 0 || size_t(c) >= ends.size())
        return {};
    const uint32_t begin = c == 0 ? 0 : ends[size_t(c) - 1];
    return std::string_view(text).substr(begin, ends[size_t(c)] - begin);
}

void WorkingTable::Row::set(int c, std::string_view value) {
    if (size_t(c) >= ends.size()) {
        if (value.empty())
            return; // cells beyond the stored ones are empty already
        const uint32_t last = ends.empty() ? 0 : ends.back();
        ends.resize(size_t(c) + 1, last);
    }
    const uint32_t begin = c == 0 ? 0 : ends[size_t(c) - 1];
    const uint32_t oldLen = ends[size_t(c)] - begin;
    text.replace(begin, oldLen, value);
    const int64_t delta = int64_t(value.size()) - int64_t(oldLen);
    for (size_t i = size_t(c); i < ends.size(); ++i)
        ends[i] = uint32_t(int64_t(ends[i]) + delta);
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
    const std::string_view v = cellUtf8(column, row);
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}

std::string_view WorkingTable::cellUtf8(int column, int row) const {
    if (row < 0 || row >= rows() || column < 0 || column >= columns_)
        return {};
    return rows_[size_t(row)].cell(column);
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

void WorkingTable::replaceRowPrefix(int row, const std::vector<std::string>& cells) {
    if (row < 0 || row >= rows())
        return;
    Row& r = rows_[size_t(row)];
    Row fresh;
    size_t total = 0;
    for (const std::string& c : cells)
        total += c.size();
    const size_t keepFrom = cells.size();
    const uint32_t tailBegin = keepFrom == 0 ? 0 : (keepFrom <= r.ends.size() ? r.ends[keepFrom - 1] : 0);
    const bool keepsTail = keepFrom < r.ends.size();
    if (keepsTail)
        total += r.text.size() - tailBegin;
    fresh.text.reserve(total);
    fresh.ends.reserve(qMax(cells.size(), r.ends.size()));
    for (const std::string& c : cells) {
        fresh.text += c;
        fresh.ends.push_back(uint32_t(fresh.text.size()));
    }
    if (keepsTail) {
        const uint32_t base = uint32_t(fresh.text.size());
        fresh.text.append(r.text, tailBegin, std::string::npos);
        for (size_t i = keepFrom; i < r.ends.size(); ++i)
            fresh.ends.push_back(base + (r.ends[i] - tailBegin));
    }
    r = std::move(fresh);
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
    for (const Row& r : rows_) {
        if (r.text.capacity() > 15)
            bytes += r.text.capacity() + 1;
        bytes += r.ends.capacity() * sizeof(uint32_t);
    }
    return bytes;
}

QString WorkingTable::displayedCell(int column, int row) const {
    std::string_view v = cellUtf8(column, row);
    if (v.size() <= kDisplayedCellBytes)
        return QString::fromUtf8(v.data(), qsizetype(v.size()));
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
