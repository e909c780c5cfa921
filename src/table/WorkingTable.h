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
// row, the rows below it are data rows. Each row keeps its cells as one text with cell end
// offsets in one allocation, so a table of a million rows stays close to its file's size. The
// text is in the table file's code page (one byte a Cyrillic letter) whenever every cell of the
// row converts to it and back unchanged, else in UTF-8; readers always get UTF-8 or QString.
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
    bool isCellEmpty(int column, int row) const { return stored(column, row).bytes.empty(); }
    std::string cellUtf8(int column, int row) const;
    // The cell's UTF-8 without a copy where the row keeps it so; else decoded into `scratch`.
    // The view lives until the row or `scratch` changes.
    std::string_view cellUtf8(int column, int row, std::string& scratch) const;
    // The cell's bytes as the row keeps them, for the table file: in the code page or in UTF-8.
    struct Stored {
        std::string_view bytes;
        bool codepage = false;
    };
    Stored stored(int column, int row) const;
    void setCell(int column, int row, const QString& text);
    void setCellUtf8(int column, int row, std::string_view text);

    // Empties the table to its starting shape: 11 columns, header row and one data row.
    void reset();

    // Replaces the first cells.size() cells of an existing row with code page texts (a table
    // file's bytes); the row's further cells stay.
    // For bulk loads: emits nothing, wrap the load in beginBulkChange()/endBulkChange().
    void replaceRowPrefixCodepage(int row, const std::vector<std::string_view>& cells);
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
    // A row's cells in one allocation: the cell count (with flags for 32-bit offsets and for
    // code page text), the end offset of each cell in 16 bits while the row's text is shorter
    // than 64 KiB, else in 32, then the cells' texts one after another. An empty row allocates
    // nothing.
    class Row {
      public:
        int count() const;
        bool codepage() const;
        // The cell's bytes as kept: code page or UTF-8, as codepage() says.
        std::string_view stored(int c) const;
        void appendUtf8(int c, std::string& out) const;
        void set(int c, std::string_view utf8);
        // A row of these UTF-8 cells, in order: kept in the code page when all convert exactly.
        static Row ofUtf8(const std::vector<std::string_view>& cells);
        // A row of these code page cells, in order.
        static Row ofCodepage(const std::vector<std::string_view>& cells);
        size_t heapBytes() const;

      private:
        static Row build(const std::vector<std::string_view>& cells, size_t total, bool codepage);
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
