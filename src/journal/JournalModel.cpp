#include "journal/JournalModel.h"
#include "table/Columns.h"
#include "table/WorkingTable.h"
#include <algorithm>

namespace tavrel::journal {

using print::EntryState;

JournalModel::JournalModel(print::JournalBrowser& browser, const table::WorkingTable& table, QObject* parent)
    : QAbstractTableModel(parent), browser_(browser), table_(table) {
    // Only noted here: an import emits a signal per cell; the rows are looked up again when next read.
    const auto changed = [this] { tableChanged_ = tableRowsStale_ = true; };
    connect(&table_, &QAbstractItemModel::modelReset, this, changed);
    connect(&table_, &QAbstractItemModel::rowsInserted, this, changed);
    connect(&table_, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(&table_, &QAbstractItemModel::columnsInserted, this, changed);
    connect(&table_, &QAbstractItemModel::dataChanged, this,
            [changed](const QModelIndex& from, const QModelIndex& to) {
                // The printed mark and the other columns say nothing of which row has which code.
                const int first = std::min({table::KizCode, table::Barcode, table::Article});
                const int last = std::max({table::KizCode, table::Barcode, table::Article});
                if (from.column() <= last && to.column() >= first)
                    changed();
            });
}

void JournalModel::setFilter(const print::BrowseFilter& filter) {
    beginResetModel();
    filter_ = filter;
    entries_.clear();
    atEnd_ = false;
    tableChanged_ = false;
    tableRowsStale_ = true;
    try {
        entries_ = browser_.page(filter_, std::nullopt, kPage);
        atEnd_ = int(entries_.size()) < kPage;
    } catch (...) {
        atEnd_ = true;
        endResetModel();
        throw;
    }
    endResetModel();
}

int JournalModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(entries_.size());
}

int JournalModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QString JournalModel::shortCode(const QString& code) {
    const qsizetype gs = code.indexOf(QChar(0x1d));
    return code.left(gs >= 0 ? gs : 31);
}

QString JournalModel::stateText(EntryState state) {
    switch (state) {
    case EntryState::Printed:
        return QStringLiteral("напечатан");
    case EntryState::Unfinished:
        return QStringLiteral("без исхода");
    case EntryState::Released:
        return QStringLiteral("освобождён");
    }
    return {};
}

int JournalModel::tableRowOf(const QString& code) const {
    if (tableRowsStale_) {
        tableRows_.clear();
        for (int r = 1; r < table_.rows(); ++r) {
            const QString c = table_.cell(table::KizCode, r);
            if (!c.isEmpty() && !tableRows_.contains(c))
                tableRows_.insert(c, r);
        }
        tableRowsStale_ = false;
    }
    return tableRows_.value(code, 0);
}

QString JournalModel::barcodeOf(const QString& code) const {
    const int row = tableRowOf(code);
    return row ? table_.cell(table::Barcode, row) : QString();
}

QString JournalModel::articleOf(const QString& code) const {
    const int row = tableRowOf(code);
    return row ? table_.cell(table::Article, row) : QString();
}

QVariant JournalModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(entries_.size()))
        return {};
    const print::BrowseEntry& e = entries_[size_t(index.row())];
    if (role == kFullCodeRole)
        return e.code;
    if (role == Qt::ToolTipRole && index.column() == Code) // the separators made visible
        return QString(e.code).replace(QChar(0x1d), QStringLiteral("<GS>"));
    if (role == Qt::TextAlignmentRole && (index.column() == Reprints || index.column() == Copies))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (Column(index.column())) {
    case Code:
        return shortCode(e.code);
    case Barcode:
        return barcodeOf(e.code);
    case Article:
        return articleOf(e.code);
    case FirstPrint:
        return e.firstPrint.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    case Reprints:
        return e.reprints;
    case Copies:
        return e.copies;
    case Desk:
        return e.desk;
    case State:
        return stateText(e.state);
    case kColumns:
        break;
    }
    return {};
}

QVariant JournalModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const captions[] = {"Код маркировки", "Штрих код", "Артикул", "Первая печать",
                                           "Повторов",       "Копий",     "Стол",    "Состояние"};
    return section >= 0 && section < kColumns ? QString::fromUtf8(captions[section]) : QVariant();
}

bool JournalModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && !atEnd_;
}

void JournalModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || atEnd_ || entries_.empty())
        return;
    std::vector<print::BrowseEntry> more = browser_.page(filter_, entries_.back().key, kPage);
    atEnd_ = int(more.size()) < kPage;
    if (more.empty())
        return;
    beginInsertRows({}, int(entries_.size()), int(entries_.size() + more.size()) - 1);
    for (print::BrowseEntry& e : more)
        entries_.push_back(std::move(e));
    endInsertRows();
}

int JournalModel::rowOf(const QString& code) const {
    int released = -1;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].code == code) {
            if (entries_[i].state != EntryState::Released)
                return int(i);
            if (released < 0)
                released = int(i);
        }
    return released;
}

int JournalModel::loadUntil(const print::BrowseEntry& target, int maxRows) {
    for (size_t seen = 0;;) {
        for (; seen < entries_.size(); ++seen)
            if (entries_[seen].code == target.code && entries_[seen].key.id == target.key.id)
                return int(seen);
        if (atEnd_ || entries_.empty() || entries_.back().firstPrint < target.firstPrint ||
            int(entries_.size()) >= maxRows)
            return -1;
        fetchMore({});
    }
}

} // namespace tavrel::journal
