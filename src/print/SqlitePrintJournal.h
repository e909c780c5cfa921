#pragma once
#include "print/PrintJournal.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tavrel::print {

// The print journal of one desk: an SQLite database beside the table file, written ahead
// (WAL) with full sync, so every claim is on the disk before the label goes to the printer.
class SqlitePrintJournal : public PrintJournal {
  public:
    explicit SqlitePrintJournal(QString path);
    ~SqlitePrintJournal() override;
    SqlitePrintJournal(const SqlitePrintJournal&) = delete;
    SqlitePrintJournal& operator=(const SqlitePrintJournal&) = delete;

    const QString& path() const { return path_; }
    QString where() const override;

    qint64 claim(const QString& code, const QString& label, int row, int copies,
                 const QDateTime& when) override;
    void confirm(qint64 claim) override;
    void release(qint64 claim) override;
    QHash<QString, QDateTime> firstPrints() override;
    int printCount(const QString& code) override;
    std::optional<QDateTime> firstPrint(const QString& code) override;
    std::vector<JournalEntry> takeUnfinishedClaims() override;

  private:
    class Relaxed;
    class Use;
    // The statements of every scan and print, prepared once.
    enum Prepared { ClaimSql, ConfirmSql, ReleaseSql, CountSql, FirstPrintSql, kPrepared };
    // The statement, prepared at its first use; a Use resets it after each run.
    sqlite3_stmt* prepared(Prepared which, const QString& what);
    void open();
    void exec(const char* sql, const QString& what);
    [[noreturn]] void fail(const QString& what);

    QString path_;
    QByteArray session_; // this run of the program: its claims are not "unfinished"
    sqlite3* db_ = nullptr;
    sqlite3_stmt* prepared_[kPrepared] = {};
};

} // namespace tavrel::print
