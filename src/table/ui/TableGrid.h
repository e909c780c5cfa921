#pragma once
#include <QTableView>

namespace tavrel::table {

class GridModel;
class WorkingTable;

// The grid that shows the working table: header row fixed on top, every data cell editable,
// fixed row heights, columns the operator can widen. The table's changes reach it batched, once
// per turn of the event loop (GridModel).
class TableGrid : public QTableView {
    Q_OBJECT
  public:
    explicit TableGrid(QWidget* parent = nullptr);
    void setTable(WorkingTable* table);
    // Shows what the table has now, without waiting for the event loop.
    void catchUp();

    // The table row of the current cell (data rows count from 1); 1 when the grid has no rows.
    int currentRow() const;
    // Makes `row` current, keeps the current column, shrinks the selection to that cell and
    // scrolls it into view.
    void selectRow(int row);

  private:
    GridModel* model_ = nullptr;
};

} // namespace tavrel::table
