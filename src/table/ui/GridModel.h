#pragma once
#include <QAbstractTableModel>

namespace tavrel::table {

class WorkingTable;

// What the grid shows of the working table. The table tells of every appended row and changed
// cell as it happens; an import writes thousands of them in one step, and a view (and, with
// assistive technology on, its accessible table, which walks every cell it has handed out at
// each inserted row) handled each one. Here they are gathered and passed on once per turn of
// the event loop: the rows appended since as one inserted block, the changed cells of the rows
// already shown as one changed range. Removed rows, new columns and reloads are passed on at
// once, so the grid never shows a row the table no longer has.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit GridModel(WorkingTable& table, QObject* parent = nullptr);

    WorkingTable& table() const { return table_; }
    // Passes on what has gathered now (before the grid is asked about a row just appended).
    void flush();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  private:
    void cellsChanged(const QModelIndex& from, const QModelIndex& to);
    void rowsRemoved();
    void columnsInserted();
    void reset();
    void schedule();

    WorkingTable& table_;
    int shownRows_ = 0;    // data rows the views were told of; never more than the table has
    int shownColumns_ = 0; // columns the views were told of
    // Changed cells of shown rows not yet passed on; firstRow_ > lastRow_ when none.
    int firstRow_ = 1, lastRow_ = 0, firstColumn_ = 0, lastColumn_ = 0;
    bool scheduled_ = false;
};

} // namespace tavrel::table
