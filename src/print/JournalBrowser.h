#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace tavrel::print {

class PrintJournal;

// What became of a code, as the journal's tab shows it.
enum class EntryState {
    Printed,    // every print of the code has its outcome
    Unfinished, // a claim without an outcome: the program died between the claim and the printer
    Released,   // a claim without an outcome that the operator released by hand
};

// Which entries the tab shows. Every condition holds at once; an empty one holds for all.
struct BrowseFilter {
    QDateTime from;        // first prints at or after this moment; invalid: no lower bound
    QDateTime to;          // first prints before this moment; invalid: no upper bound
    QString text;          // a part of the code...
    QStringList textCodes; // ...or one of these codes (the table's rows whose barcode or article has it)
    std::optional<EntryState> state;
    std::optional<QStringList> onlyCodes; // "only this table's codes"
};

// Where a page of entries ends: the next page starts after it. Opaque to the caller.
struct PageKey {
    QString at;
    qint64 id = 0;
};

// One code as the journal holds it: its first print and what followed.
struct BrowseEntry {
    PageKey key;
    QString code;         // exactly as printed
    QDateTime firstPrint; // the time of the first print (of the released claim, for a released one)
    int reprints = 0;     // prints after the first
    int copies = 0;       // labels of all its prints
    QString desk;
    EntryState state = EntryState::Printed;
    QString label;
    int row = 0;
    qint64 openClaim = 0; // a claim an earlier run left without an outcome, which the operator may settle
};

// A claim left without an outcome, as the operator settles it.
struct OpenClaim {
    qint64 id = 0;
    QString code;
    QDateTime at;
    QString desk;
    int copies = 1;
};

// Reads the journal for the operator: its entries newest first, page by page with indexed
// queries, and the one way a claim changes by hand. It has its own connection to the journal, so
// reading never waits on the station's statements. Every failure throws AppError naming the journal.
class JournalBrowser {
  public:
    virtual ~JournalBrowser() = default;
    virtual QString where() const = 0;

    // The entries that pass the filter, newest first, after `after` (from the newest when none).
    virtual std::vector<BrowseEntry> page(const BrowseFilter& filter, const std::optional<PageKey>& after,
                                          int limit) = 0;
    // Codes the journal holds that begin with `prefix` (at most `limit`).
    virtual QStringList codesStartingWith(const QString& prefix, int limit) = 0;
    // The entry of a code the journal holds, or none when it never printed it.
    virtual std::optional<BrowseEntry> entryOf(const QString& code) = 0;
    // Claims that an earlier run left without an outcome, across the whole journal.
    virtual std::vector<OpenClaim> openClaims() = 0;

    // The operator saw the item: the label came out. The claim becomes a print.
    virtual void confirmByHand(qint64 claim) = 0;
    // The operator saw the item: no label came out. The code is free to print again; the journal
    // keeps a record of the release.
    virtual void releaseByHand(qint64 claim) = 0;
};

// The code's own entry among its entries (a code's first print, or else its latest release).
std::optional<BrowseEntry> ownEntry(std::vector<BrowseEntry> entries);

// A browser of the journal the station uses; `localDesk` names the desk in a journal of one desk.
std::unique_ptr<JournalBrowser> browseJournal(PrintJournal& journal, const QString& localDesk);

} // namespace tavrel::print
