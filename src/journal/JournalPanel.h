#pragma once
#include "journal/JournalModel.h"
#include <QDate>
#include <functional>
#include <memory>
#include <optional>

namespace tavrel::platform {
class Dialogs;
}
namespace tavrel::log {
class OperationLog;
}

namespace tavrel::journal {

// What the tab "Журнал печати" does, without its widgets: the filters, finding a code, settling
// a claim left without an outcome, and the export of what the filter shows.
class JournalPanel {
  public:
    struct Setup {
        print::JournalBrowser* browser = nullptr;
        table::WorkingTable* table = nullptr; // a released code's rows lose their printed mark
        log::OperationLog* log = nullptr;
        platform::Dialogs* dialogs = nullptr;
    };
    // The filters as the operator sets them.
    struct Filter {
        QDate from; // first prints from the start of this day...
        QDate to;   // ...to the end of this one; an invalid date: no bound
        QString text;
        std::optional<print::EntryState> state;
        bool onlyTable = false;
    };
    using Progress = std::function<void(int written)>;

    explicit JournalPanel(const Setup& setup);

    JournalModel& model() { return model_; }
    const Filter& filter() const { return filter_; }
    // Today's entries, all states, the whole journal's codes.
    static Filter todayFilter();
    void apply(const Filter& filter);
    // Applies the filter again when the working table was reloaded or changed since: "only this
    // table's codes" and the search in barcodes and articles follow the table's rows.
    void followTable();

    // The entry of a scanned or pasted code: its row in the model (the filter is widened to the
    // entry's day when it hid it), or -1 after telling the operator the journal never printed it.
    int find(const QString& input);

    // The claim without an outcome of the entry at `row`: confirmed as printed or released, once
    // the operator said yes. False when nothing changed.
    bool confirm(int row);
    bool release(int row);

    // How many claims the whole journal holds without an outcome.
    size_t openClaimCount() { return s_.browser->openClaims().size(); }
    // Shows every code with a claim without an outcome, whatever its day.
    void showOpenClaims();

    // Writes what the filter shows: a workbook for .xlsx, the codes as printed (one a line) for
    // .csv. Returns how many entries (lines) were written.
    int exportTo(const QString& path, const Progress& progress = {});

  private:
    print::BrowseFilter browseFilter(const Filter& f) const;
    QByteArray csvBytes(const std::vector<print::BrowseEntry>& entries, int& written, int& skipped) const;
    QByteArray xlsxBytes(const std::vector<print::BrowseEntry>& entries, const QString& path) const;
    const print::BrowseEntry* settleable(int row);

    Setup s_;
    JournalModel model_;
    Filter filter_;
};

} // namespace tavrel::journal
