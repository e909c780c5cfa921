#include "office/embedded/ui/SheetTableModel.h"
#include "office/OfficeError.h"
#include "office/embedded/CellAddress.h"
#include "office/embedded/XlsxSheet.h"
#include "office/embedded/XlsxWorkbook.h"
#include <algorithm>

namespace tavrel::office::embedded::ui {
namespace {
// An empty margin below and right of the data, as a spreadsheet shows.
constexpr int kMarginRows = 50;
constexpr int kMarginColumns = 10;
} // namespace

SheetTableModel::SheetTableModel(XlsxWorkbook& book, int position, QObject* parent)
    : QAbstractTableModel(parent), book_(book), position_(position) {
    try {
        XlsxSheet& sheet = book_.worksheet(position_);
        rows_ = std::min(sheet.lastRow() + kMarginRows, kMaxRows);
        columns_ = std::min(sheet.lastColumn() + kMarginColumns, kMaxColumns);
    } catch (const Error&) {
        // a chart sheet or a broken part: the tab stays empty
    }
    connect(&book_, &XlsxWorkbook::cellChanged, this, &SheetTableModel::cellChanged);
}

int SheetTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int SheetTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_;
}

QVariant SheetTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    try {
        return book_.worksheet(position_).shownText(index.row() + 1, index.column() + 1);
    } catch (const Error&) {
        return {}; // the instance has quit
    }
}

QVariant SheetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    return orientation == Qt::Horizontal ? QString::fromLatin1(columnLetters(section + 1))
                                         : QString::number(section + 1);
}

void SheetTableModel::cellChanged(int sheetPosition, int row, int column) {
    if (sheetPosition != position_)
        return;
    if (row + kMarginRows > rows_) {
        const int newRows = std::min(row + kMarginRows, kMaxRows);
        beginInsertRows({}, rows_, newRows - 1);
        rows_ = newRows;
        endInsertRows();
    }
    if (column + kMarginColumns > columns_) {
        const int newColumns = std::min(column + kMarginColumns, kMaxColumns);
        beginInsertColumns({}, columns_, newColumns - 1);
        columns_ = newColumns;
        endInsertColumns();
    }
    const QModelIndex cell = index(row - 1, column - 1);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
}

} // namespace tavrel::office::embedded::ui
