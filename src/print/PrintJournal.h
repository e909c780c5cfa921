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
};

// Which marking codes have gone to the printer. A code is claimed, durably, before its label is
// handed to the printer; the claim is confirmed when the printer took it and released when
// nothing came out. A claim counts as a print from the moment it is made, so neither a crash
// nor a failed write lets a code go on a second item. Every failure throws AppError naming the
// journal.
class PrintJournal {
  public:
    virtual ~PrintJournal() = default;

    // Where the journal is kept, as the operator should read it in a message.
    virtual QString where() const = 0;

    // Claims one print of `code` (of `copies` copies) and returns the claim.
    virtual qint64 claim(const QString& code, const QString& label, int row, int copies,
                         const QDateTime& when) = 0;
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
