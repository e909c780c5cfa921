#pragma once
#include "print/JournalBrowser.h"

struct pg_conn;
struct pg_result;

namespace tavrel::print {

class PgResult;

// The tab's view of the shared PostgreSQL journal: every desk's prints, over a connection of its
// own. On first use it adds what reading needs: indexes by print time and by code prefix and the
// table of claims released by hand.
class PgJournalBrowser : public JournalBrowser {
  public:
    PgJournalBrowser(QString url, QString desk, QString where);
    ~PgJournalBrowser() override;
    PgJournalBrowser(const PgJournalBrowser&) = delete;
    PgJournalBrowser& operator=(const PgJournalBrowser&) = delete;

    QString where() const override { return where_; }
    std::vector<BrowseEntry> page(const BrowseFilter& filter, const std::optional<PageKey>& after,
                                  int limit) override;
    QStringList codesStartingWith(const QString& prefix, int limit) override;
    std::optional<BrowseEntry> entryOf(const QString& code) override;
    std::vector<OpenClaim> openClaims() override;
    void confirmByHand(qint64 claim) override;
    void releaseByHand(qint64 claim) override;

  private:
    using Result = PgResult;
    void connect();
    void prepareSchema();
    bool usable(); // connected, and the journal has its tables
    Result exec(const QByteArray& sql, const std::vector<QByteArray>& params, const QString& what);
    void fillCodes(const char* table, const QStringList& codes, QStringList& cached);
    std::vector<BrowseEntry> entries(const BrowseFilter& filter, const std::optional<PageKey>& after,
                                     int limit, const QString& exact);
    [[noreturn]] void fail(const QString& what, const QString& reason);

    QString url_;
    QString desk_;
    QString where_;
    pg_conn* conn_ = nullptr;
    bool ready_ = false;
    QStringList textCodes_; // what the temporary code tables hold now
    QStringList tableCodes_;
};

} // namespace tavrel::print
