#pragma once
#include <QAbstractTableModel>

namespace tavrel::office::embedded {
class XlsxWorkbook;
}

namespace tavrel::office::embedded::ui {

// The displayed texts of one worksheet for a grid; it grows as writes reach beyond it.
class SheetTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    SheetTableModel(XlsxWorkbook& book, int position, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    void cellChanged(int sheetPosition, int row, int column);
    XlsxWorkbook& book_;
    int position_;
    int rows_ = 0;
    int columns_ = 0;
};

} // namespace tavrel::office::embedded::ui
