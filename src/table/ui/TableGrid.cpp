#include "table/ui/TableGrid.h"
#include "table/WorkingTable.h"
#include "table/ui/GridModel.h"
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
    GridModel* old = model_;
    model_ = new GridModel(*table, this);
    setModel(model_);
    delete old;
    if (model_->rowCount() > 0)
        setCurrentIndex(model_->index(0, 0));
    // A load or import replaces the whole model: keep a current cell as the old grid did.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        if (!currentIndex().isValid() && model_->rowCount() > 0)
            setCurrentIndex(model_->index(0, 0));
    });
}

void TableGrid::catchUp() {
    if (model_)
        model_->flush();
}

int TableGrid::currentRow() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() + 1 : 1;
}

void TableGrid::selectRow(int row) {
    catchUp(); // the row may have been appended in this very turn
    if (!model() || row < 1 || row > model()->rowCount())
        return;
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    const QModelIndex i = model()->index(row - 1, column);
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    scrollTo(i);
}

} // namespace tavrel::table
