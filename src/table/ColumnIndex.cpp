#include "table/ColumnIndex.h"
#include "table/WorkingTable.h"

namespace tavrel::table {

namespace {
const std::vector<int> kNoRows;
} // namespace

ColumnIndex::ColumnIndex(const WorkingTable& table, int column) : table_(table), column_(column) {
    auto* model = const_cast<WorkingTable*>(&table); // signals only
    const auto stale = [this] { stale_ = true; };
    connections_.push_back(QObject::connect(model, &QAbstractItemModel::modelReset, stale));
    connections_.push_back(QObject::connect(model, &QAbstractItemModel::rowsRemoved, stale));
    connections_.push_back(QObject::connect(model, &QAbstractItemModel::layoutChanged, stale));
    connections_.push_back(QObject::connect(model, &QAbstractItemModel::dataChanged,
                                            [this](const QModelIndex& from, const QModelIndex& to) {
                                                if (from.column() <= column_ && column_ <= to.column())
                                                    stale_ = true;
                                            }));
}

ColumnIndex::~ColumnIndex() {
    for (const QMetaObject::Connection& c : connections_)
        QObject::disconnect(c);
}

void ColumnIndex::rebuild() {
    rows_.clear();
    std::string scratch;
    for (int r = 1; r < table_.rows(); ++r) {
        const std::string_view text = table_.cellUtf8(column_, r, scratch);
        if (text.empty())
            continue;
        auto it = rows_.find(text);
        if (it == rows_.end())
            it = rows_.emplace(std::string(text), std::vector<int>()).first;
        it->second.push_back(r);
    }
    stale_ = false;
}

void ColumnIndex::prepare() {
    if (stale_)
        rebuild();
}

const std::vector<int>& ColumnIndex::rowsWith(std::string_view text) {
    if (stale_)
        rebuild();
    const auto it = rows_.find(text);
    return it == rows_.end() ? kNoRows : it->second;
}

} // namespace tavrel::table
