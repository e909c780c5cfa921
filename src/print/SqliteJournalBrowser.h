#pragma once
#include "print/JournalBrowser.h"

struct sqlite3;

namespace tavrel::print {

// The tab's view of a desk's SQLite journal, over a connection of its own (the journal is written
// ahead, so reading waits for no writer). On first use it adds what reading needs and older
// programs ignore: an index by print time and the table of claims released by hand.
class SqliteJournalBrowser : public JournalBrowser {
  public:
    SqliteJournalBrowser(QString path, QString desk);
    ~SqliteJournalBrowser() override;
    SqliteJournalBrowser(const SqliteJournalBrowser&) = delete;
    SqliteJournalBrowser& operator=(const SqliteJournalBrowser&) = delete;

    QString where() const override;
    std::vector<BrowseEntry> page(const BrowseFilter& filter, const std::optional<PageKey>& after,
                                  int limit) override;
    QStringList codesStartingWith(const QString& prefix, int limit) override;
    std::optional<BrowseEntry> entryOf(const QString& code) override;
    std::vector<OpenClaim> openClaims() override;
    void confirmByHand(qint64 claim) override;
    void releaseByHand(qint64 claim) override;

  private:
    struct Query;
    bool open(); // false while the journal has no file yet
    void exec(const char* sql, const QString& what);
    void fillCodes(const char* table, const QStringList& codes, QStringList& cached);
    std::vector<BrowseEntry> entries(const BrowseFilter& filter, const std::optional<PageKey>& after,
                                     int limit, const QString& exact);
    std::vector<BrowseEntry> select(Query& q);
    [[noreturn]] void fail(const QString& what);

    QString path_;
    QString desk_;
    sqlite3* db_ = nullptr;
    bool hasColumns_ = true; // the journal records states and copies (made by a program since claims)
    QStringList textCodes_;  // what the temporary code tables hold now
    QStringList tableCodes_;
};

} // namespace tavrel::print
