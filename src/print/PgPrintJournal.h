#pragma once
#include "print/PrintJournal.h"
#include <QElapsedTimer>
#include <chrono>
#include <memory>

struct pg_conn;

namespace tavrel::print {

// The print journal that several desks share: one database on a PostgreSQL server. Each code has
// one row under a unique key; a claim locks that row, so two desks that claim the same code at
// the same moment are put one after the other and the second sees the first's print. The
// connection is made at first use and made again on the next call after it broke; nothing falls
// back to a local file, which would let a second desk print the code again.
class PgPrintJournal : public PrintJournal {
  public:
    // `url`: a libpq connection string or URI; the password comes from PGPASSWORD or ~/.pgpass.
    // `desk`: the name this desk's prints carry. `abandonAfter`: how long a claim of a desk whose
    // connection is gone waits for its outcome before its code is free again.
    PgPrintJournal(QString url, QString desk, std::chrono::seconds abandonAfter = kAbandonAfter);
    static constexpr std::chrono::seconds kAbandonAfter{300};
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
    std::vector<JournalEntry> releaseAbandonedClaims() override;
    std::chrono::seconds abandonAfter() const { return abandonAfter_; }

    QString holderOf(const QString& code) override;

  private:
    class Result;
    void connect();
    void createSchema();
    Result exec(const char* sql, const std::vector<QByteArray>& params, const QString& what);
    Result read(const char* sql, const std::vector<QByteArray>& params, const QString& what);
    void command(const char* sql, const QString& what);
    std::optional<qint64> claimIn(const QString& code, const QString& label, int row, int copies,
                                  const QDateTime& when, std::optional<int> held, QString& holder);
    [[noreturn]] void fail(const QString& what, const QString& reason);

    QString url_;
    QString desk_;
    QString where_;
    std::chrono::seconds abandonAfter_;
    QByteArray session_; // this run of the program: its claims are not "unfinished"
    pg_conn* conn_ = nullptr;
    QElapsedTimer sinceAbandonedCheck_; // claims are abandoned after minutes: no need to look every scan
};

} // namespace tavrel::print
