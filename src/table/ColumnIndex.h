#pragma once
#include <QMetaObject>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavrel::table {

class WorkingTable;

// The data rows of a working table by the text of one column, for lookups that must not walk a
// table of a million rows. It follows the table: a change of the column's cells, removed rows
// or a reload make it rebuild itself at the next lookup; rows appended empty change nothing.
class ColumnIndex {
  public:
    ColumnIndex(const WorkingTable& table, int column);
    ~ColumnIndex();
    ColumnIndex(const ColumnIndex&) = delete;
    ColumnIndex& operator=(const ColumnIndex&) = delete;

    // The data rows whose cell equals `text` exactly, from the top. Empty texts are not indexed.
    const std::vector<int>& rowsWith(std::string_view text);
    // Builds the index now if the table changed since (a million rows take about 0.1 s): done
    // when a table has loaded, so the first lookup after it is as quick as any other.
    void prepare();

  private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    void rebuild();

    const WorkingTable& table_;
    int column_;
    bool stale_ = true;
    std::unordered_map<std::string, std::vector<int>, Hash, std::equal_to<>> rows_;
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace tavrel::table
