#pragma once
#include "print/PrintJournal.h"
#include <QSet>
#include <memory>

struct pg_conn;

namespace tavrel::print {

class PgResult;

// The print journal that several desks share: one database on a PostgreSQL server. Each code has
// one row under a unique key; a claim locks that row, so two desks that claim the same code at
// the same moment are put one after the other and the second sees the first's print. The
// connection is made at first use and made again on the next call after it broke; nothing falls
// back to a local file, which would let a second desk print the code again. A claim without an
// outcome (its desk died, or its confirmation never reached the server) counts as printed on
// every desk until an operator decides otherwise: nothing releases it by a timer.
class PgPrintJournal : public PrintJournal {
  public:
    // `url`: a libpq connection string or URI; the password comes from PGPASSWORD or ~/.pgpass.
    // `desk`: the name this desk's prints carry.
    PgPrintJournal(QString url, QString desk);
    ~PgPrintJournal() override;
    PgPrintJournal(const PgPrintJournal&) = delete;
    PgPrintJournal& operator=(const PgPrintJournal&) = delete;

    QString where() const override;
    const QString& desk() const { return desk_; }
    const QString& url() const { return url_; }

    qint64 claim(const QString& code, const QString& label, int row, int copies,
                 const QDateTime& when) override;
    std::optional<qint64> claimIfUnchanged(const QString& code, const QString& label, int row, int copies,
                                           const QDateTime& when, int held, QString& holder) override;
    void confirm(qint64 claim) override;
    void release(qint64 claim) override;
    QHash<QString, QDateTime> firstPrints() override;
    int printCount(const QString& code) override;
    std::optional<QDateTime> firstPrint(const QString& code) override;
    std::vector<JournalEntry> takeUnfinishedClaims() override;

    QString holderOf(const QString& code) override;

  private:
    using Result = PgResult;
    // `advise`: a failure's message tells the operator to scan again (not where a label may
    // already have come out).
    void connect(bool advise = true);
    void createSchema();
    Result exec(const char* sql, const std::vector<QByteArray>& params, const QString& what,
                bool advise = true);
    // A statement of a scan's path, prepared once per connection under `name`.
    Result execPrepared(const char* name, const char* sql, const std::vector<QByteArray>& params,
                        const QString& what, bool advise = true);
    Result read(const char* name, const char* sql, const std::vector<QByteArray>& params,
                const QString& what);
    void command(const char* sql, const QString& what);
    std::optional<qint64> claimIn(const QString& code, const QString& label, int row, int copies,
                                  const QDateTime& when, std::optional<int> held, QString& holder);
    [[noreturn]] void fail(const QString& what, const QString& reason, bool advise = true);
    // Stamps this desk's open claims with the connection's server process: another desk's tab
    // takes a claim whose process is gone for one its desk left.
    void stampOpenClaims();
    // A claim that was released meanwhile, whose label came out after all: its print once more.
    void recordAgain(const JournalEntry& print);

    QString url_;
    QString desk_;
    QString where_;
    QByteArray session_; // this run of the program: its claims are not "unfinished"
    pg_conn* conn_ = nullptr;
    QSet<QByteArray> prepared_;        // the statements the connection holds
    QHash<qint64, JournalEntry> open_; // this desk's claims that have no outcome yet
};

} // namespace tavrel::print
