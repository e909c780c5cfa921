#pragma once
#include <QDateTime>
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

namespace tavrel::print {

// One print of a code that the journal holds.
struct JournalEntry {
    QString code;
    QString label;
    int row = 0;
    int copies = 1;
    QDateTime at;
    QString desk = {}; // the desk that made it, where several desks share the journal
};

// Which marking codes have gone to the printer. A code is claimed, durably, before its label is
// handed to the printer; the claim is confirmed when the printer took it and released when
// nothing came out. A claim counts as a print from the moment it is made, so neither a crash
// nor a failed write lets a code go on a second item; a claim without an outcome stays a print
// on every desk until an operator decides otherwise, never released by a timer. Every failure
// throws AppError naming the journal.
class PrintJournal {
  public:
    virtual ~PrintJournal() = default;

    // Where the journal is kept, as the operator should read it in a message.
    virtual QString where() const = 0;

    // Claims one print of `code` (of `copies` copies) and returns the claim.
    virtual qint64 claim(const QString& code, const QString& label, int row, int copies,
                         const QDateTime& when) = 0;
    // Claims the code only while the journal holds exactly `held` prints of it (the ones this
    // scan made itself): the check and the claim are one step, so of two desks that race for a
    // code exactly one gets it. Without a claim, `holder` names the desk that has the code
    // (empty when the journal does not know desks).
    virtual std::optional<qint64> claimIfUnchanged(const QString& code, const QString& label, int row,
                                                   int copies, const QDateTime& when, int held,
                                                   QString& holder) {
        // One desk alone: nothing else writes between the count and the claim.
        if (printCount(code) != held) {
            holder.clear();
            return std::nullopt;
        }
        return claim(code, label, row, copies, when);
    }
    // The desk that holds the code's first print, where the journal knows desks; else empty.
    virtual QString holderOf(const QString& code) {
        (void)code;
        return {};
    }
    // The printer took the claimed job.
    virtual void confirm(qint64 claim) = 0;
    // Nothing came out of the claimed job (cancelled or failed): the code is free again.
    virtual void release(qint64 claim) = 0;

    // Each code claimed or printed, with the time of its first print.
    virtual QHash<QString, QDateTime> firstPrints() = 0;
    // How many prints of the code the journal holds, claims included.
    virtual int printCount(const QString& code) = 0;
    // The first print of the code, if any.
    virtual std::optional<QDateTime> firstPrint(const QString& code) = 0;
    // Claims that an earlier run of the program left without an outcome (it died while the label
    // printed). They count as printed; each is handed out once, so the operator hears of it once.
    virtual std::vector<JournalEntry> takeUnfinishedClaims() = 0;

    // A print that already came out: a claim confirmed at once.
    void recordPrint(const QString& code, const QString& label, int row, const QDateTime& when) {
        confirm(claim(code, label, row, 1, when));
    }
};

} // namespace tavrel::print
