#include "table/ui/TableGrid.h"
#include "table/WorkingTable.h"
#include <QHeaderView>

namespace tavrel::table {

TableGrid::TableGrid(QWidget* parent) : QTableView(parent) {
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(24);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setDefaultSectionSize(70);
    horizontalHeader()->setMinimumSectionSize(5);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setStretchLastSection(false);
    // The header row is drawn with grid lines like the data rows.
    horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: palette(button); border: none;"
                       " border-right: 1px solid palette(mid); border-bottom: 1px solid palette(mid); "
                       "padding-left: 2px; }"));
    QFont headerFont(QStringLiteral("Tahoma"));
    headerFont.setPixelSize(11);
    horizontalHeader()->setFont(headerFont);
}

void TableGrid::setTable(WorkingTable* table) {
    setModel(table);
    if (table->rowCount() > 0)
        setCurrentIndex(table->index(0, 0));
    // A load or import replaces the whole model: keep a current cell as the old grid did.
    connect(table, &QAbstractItemModel::modelReset, this, [this, table] {
        if (!currentIndex().isValid() && table->rowCount() > 0)
            setCurrentIndex(table->index(0, 0));
    });
}

int TableGrid::currentRow() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() + 1 : 1;
}

void TableGrid::selectRow(int row) {
    if (!model() || row < 1 || row > model()->rowCount())
        return;
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    const QModelIndex i = model()->index(row - 1, column);
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    scrollTo(i);
}

} // namespace tavrel::table
