#pragma once
#include "print/JournalBrowser.h"
#include <QAbstractTableModel>
#include <QHash>
#include <vector>

namespace tavrel::table {
class WorkingTable;
}

namespace tavrel::journal {

// The journal's entries as the tab's table shows them: read a page at a time as the view scrolls
// (canFetchMore/fetchMore), so a journal of a million codes opens as fast as one of ten.
class JournalModel : public QAbstractTableModel {
  public:
    enum Column { Code, Barcode, Article, FirstPrint, Reprints, Copies, Desk, State, kColumns };
    static constexpr int kPage = 200;
    static constexpr int kFullCodeRole = Qt::UserRole + 1; // the code exactly as printed

    JournalModel(print::JournalBrowser& browser, const table::WorkingTable& table, QObject* parent = nullptr);

    // Shows the entries that pass the filter, from the newest.
    void setFilter(const print::BrowseFilter& filter);
    const print::BrowseFilter& filter() const { return filter_; }
    // Reads the journal again with the same filter.
    void refresh() { setFilter(filter_); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    const print::BrowseEntry& entry(int row) const { return entries_.at(size_t(row)); }
    // The row of the code's entry that is not a release, or else of its release; -1 when not loaded.
    int rowOf(const QString& code) const;
    // Reads on until the entry is loaded, the entries read are older than it or `maxRows` are
    // loaded: its row, or -1.
    int loadUntil(const print::BrowseEntry& target, int maxRows);
    // The product barcode and article of the working table's row with the code; empty when none.
    QString barcodeOf(const QString& code) const;
    QString articleOf(const QString& code) const;
    // The working table's codes, barcodes or articles changed (a reload, an import, an edit) since
    // the filter was set: a filter made from the table's texts is out of date.
    bool tableChanged() const { return tableChanged_; }

    static QString shortCode(const QString& code);
    static QString stateText(print::EntryState state);

  private:
    print::JournalBrowser& browser_;
    const table::WorkingTable& table_;
    print::BrowseFilter filter_;
    std::vector<print::BrowseEntry> entries_;
    bool atEnd_ = true;
    int tableRowOf(const QString& code) const;

    bool tableChanged_ = false;
    // code -> the working table's row, made again on the first look-up after the table changed
    mutable QHash<QString, int> tableRows_;
    mutable bool tableRowsStale_ = true;
};

} // namespace tavrel::journal
