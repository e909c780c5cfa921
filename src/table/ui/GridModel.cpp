#include "table/ui/GridModel.h"
#include "table/WorkingTable.h"

namespace tavrel::table {

GridModel::GridModel(WorkingTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table), shownRows_(table.rowCount()),
      shownColumns_(table.columnCount()) {
    connect(&table_, &QAbstractItemModel::rowsInserted, this, &GridModel::schedule);
    connect(&table_, &QAbstractItemModel::dataChanged, this, &GridModel::cellsChanged);
    connect(&table_, &QAbstractItemModel::rowsRemoved, this, &GridModel::rowsRemoved);
    connect(&table_, &QAbstractItemModel::columnsInserted, this, &GridModel::columnsInserted);
    connect(&table_, &QAbstractItemModel::modelReset, this, &GridModel::reset);
    connect(&table_, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
}

void GridModel::schedule() {
    if (scheduled_)
        return;
    scheduled_ = true;
    QMetaObject::invokeMethod(this, &GridModel::flush, Qt::QueuedConnection);
}

void GridModel::cellsChanged(const QModelIndex& from, const QModelIndex& to) {
    // Rows not shown yet are shown with their cells when they are inserted.
    const int last = qMin(to.row(), shownRows_ - 1);
    if (from.row() > last)
        return;
    if (firstRow_ > lastRow_) {
        firstRow_ = from.row();
        lastRow_ = last;
        firstColumn_ = from.column();
        lastColumn_ = to.column();
    } else {
        firstRow_ = qMin(firstRow_, from.row());
        lastRow_ = qMax(lastRow_, last);
        firstColumn_ = qMin(firstColumn_, from.column());
        lastColumn_ = qMax(lastColumn_, to.column());
    }
    schedule();
}

void GridModel::flush() {
    scheduled_ = false;
    lastRow_ = qMin(lastRow_, shownRows_ - 1);
    lastColumn_ = qMin(lastColumn_, shownColumns_ - 1);
    if (firstRow_ <= lastRow_ && firstColumn_ <= lastColumn_)
        emit dataChanged(index(firstRow_, firstColumn_), index(lastRow_, lastColumn_));
    firstRow_ = 1;
    lastRow_ = 0;
    const int rows = table_.rowCount();
    if (rows > shownRows_) {
        beginInsertRows(QModelIndex(), shownRows_, rows - 1);
        shownRows_ = rows;
        endInsertRows();
    }
}

void GridModel::rowsRemoved() {
    const int rows = table_.rowCount();
    if (rows >= shownRows_)
        return; // only rows not shown yet went
    beginRemoveRows(QModelIndex(), rows, shownRows_ - 1);
    shownRows_ = rows;
    endRemoveRows();
}

void GridModel::columnsInserted() {
    flush(); // the new columns come to rows the views know
    const int columns = table_.columnCount();
    if (columns <= shownColumns_)
        return;
    beginInsertColumns(QModelIndex(), shownColumns_, columns - 1);
    shownColumns_ = columns;
    endInsertColumns();
}

void GridModel::reset() {
    beginResetModel();
    shownRows_ = table_.rowCount();
    shownColumns_ = table_.columnCount();
    firstRow_ = 1;
    lastRow_ = 0;
    endResetModel();
}

int GridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shownRows_;
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shownColumns_;
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    return index.isValid() ? table_.data(table_.index(index.row(), index.column()), role) : QVariant();
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || !table_.setData(table_.index(index.row(), index.column()), value, role))
        return false;
    flush(); // the edited cell is drawn anew at once
    return true;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    return index.isValid() ? table_.flags(table_.index(index.row(), index.column())) : Qt::NoItemFlags;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return table_.headerData(section, orientation, role);
}

} // namespace tavrel::table
