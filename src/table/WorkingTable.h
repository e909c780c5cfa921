#pragma once
#include "table/Columns.h"
#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::table {

// The working table: text cells addressed by column and row, both from 0. Row 0 is the header
// row, the rows below it are data rows. Each row keeps its cells as one UTF-8 text with cell
// end offsets in one allocation, so a table of a million rows stays close to its file's size.
//
// As a Qt model it shows the data rows; the header row is the model's horizontal header, which
// is how the grid keeps it fixed at the top, unselectable and not editable.
class WorkingTable : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit WorkingTable(QObject* parent = nullptr);

    int rows() const { return int(rows_.size()); }
    int columns() const { return columns_; }
    // Lowering removes the rows beyond the count with their texts; raising appends empty rows.
    void setRows(int count);
    // Raising adds empty columns; the table never loses columns.
    void raiseColumns(int count);

    // A cell outside the table reads as empty; writing it has no effect.
    QString cell(int column, int row) const;
    std::string_view cellUtf8(int column, int row) const;
    void setCell(int column, int row, const QString& text);
    void setCellUtf8(int column, int row, std::string_view text);

    // Empties the table to its starting shape: 11 columns, header row and one data row.
    void reset();

    // Replaces the first cells.size() cells of an existing row; the row's further cells stay.
    // For bulk loads: emits nothing, wrap the load in beginBulkChange()/endBulkChange().
    void replaceRowPrefix(int row, const std::vector<std::string>& cells);
    void beginBulkChange();
    void endBulkChange();

    // Approximate heap use of the cells in bytes, for the benchmarks.
    size_t memoryUse() const;

    // The grid shows at most this many bytes of a cell, then "…": painting a cell of megabytes
    // would stall the window. The cell itself, its edit text and the file keep the whole text.
    static constexpr size_t kDisplayedCellBytes = 4096;
    QString displayedCell(int column, int row) const;

    // Qt model: data rows only, header row as the horizontal header.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  private:
    // A row's cells in one allocation: the cell count (with a flag for 32-bit offsets), the end
    // offset of each cell in 16 bits while the row's text is shorter than 64 KiB, else in 32,
    // then the cells' UTF-8 texts one after another. An empty row allocates nothing.
    class Row {
      public:
        int count() const;
        std::string_view cell(int c) const;
        void set(int c, std::string_view value);
        // A row of these cells, in order.
        static Row of(const std::vector<std::string_view>& cells);
        size_t heapBytes() const;

      private:
        bool wide() const;
        uint32_t end(int c) const;
        const char* text() const;
        std::unique_ptr<char[]> block_;
    };

    void notifyCell(int column, int row);

    std::vector<Row> rows_;
    int columns_ = kColumnCount;
    int bulk_ = 0;
};

} // namespace tavrel::table
