#include "print/SqlitePrintJournal.h"
#include "platform/AppError.h"
#include "print/SqliteCalls.h"
#include <QDir>
#include <QUuid>
#include <sqlite3.h>
#include <utility>

namespace tavrel::print {

namespace {

using sqlitecalls::bindText;
using sqlitecalls::columnText;
using sqlitecalls::Statement;

// Schema versions: 1 recorded finished prints only; 2 adds the claim's state, the copies and
// the run of the program that made it.
constexpr int kSchemaVersion = 2;

const QString kAdvice = QStringLiteral("Сканер выключен, пока журнал недоступен: проверьте права на файл и "
                                       "место на диске; повреждённый журнал восстановите из резервной копии");

} // namespace

SqlitePrintJournal::SqlitePrintJournal(QString path)
    : path_(std::move(path)), session_(QUuid::createUuid().toByteArray(QUuid::WithoutBraces)) {}

SqlitePrintJournal::~SqlitePrintJournal() {
    for (sqlite3_stmt* st : prepared_)
        sqlite3_finalize(st);
    sqlite3_close(db_);
}

// A prepared statement in use: reset, with its values unbound, on every path out.
class SqlitePrintJournal::Use {
  public:
    explicit Use(sqlite3_stmt* s) : s_(s) {}
    ~Use() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    operator sqlite3_stmt*() const { return s_; }

  private:
    sqlite3_stmt* s_;
};

sqlite3_stmt* SqlitePrintJournal::prepared(Prepared which, const QString& what) {
    static const char* const kSql[kPrepared] = {
        "INSERT INTO prints(code, label, row, printed_at, state, copies, session)"
        " VALUES(?1, ?2, ?3, ?4, 'claimed', ?5, ?6)",
        "UPDATE prints SET state = 'printed' WHERE id = ?1",
        "DELETE FROM prints WHERE id = ?1 AND state = 'claimed'",
        "SELECT COUNT(*) FROM prints WHERE code = ?1",
        "SELECT MIN(printed_at) FROM prints WHERE code = ?1",
    };
    open();
    sqlite3_stmt*& st = prepared_[which];
    if (!st &&
        sqlite3_prepare_v3(db_, kSql[which], -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(std::exchange(st, nullptr));
        fail(what);
    }
    return st;
}

QString SqlitePrintJournal::where() const {
    return QDir::toNativeSeparators(path_);
}

void SqlitePrintJournal::fail(const QString& what) {
    const QString reason = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString();
    throw platform::AppError(QStringLiteral("Журнал печати %1: %2 (%3)").arg(where(), what, reason));
}

void SqlitePrintJournal::exec(const char* sql, const QString& what) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(what);
}

void SqlitePrintJournal::open() {
    if (db_)
        return;
    const auto refuse = [this](const QString& what) {
        const QString reason = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString();
        sqlite3_close(db_);
        db_ = nullptr;
        throw platform::AppError(
            QStringLiteral("Журнал печати %1 %2: %3. %4").arg(where(), what, reason, kAdvice));
    };
    if (sqlite3_open_v2(path_.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK)
        refuse(QStringLiteral("не открывается"));
    sqlite3_busy_timeout(db_, 2000);
    // Write-ahead logging with full sync: a commit is on the disk when it returns, at a fraction
    // of the cost of a rollback journal.
    const char* setup = "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                        "BEGIN IMMEDIATE;"
                        "CREATE TABLE IF NOT EXISTS prints ("
                        " id INTEGER PRIMARY KEY,"
                        " code TEXT NOT NULL,"
                        " label TEXT NOT NULL,"
                        " row INTEGER NOT NULL,"
                        " printed_at TEXT NOT NULL);"
                        "CREATE INDEX IF NOT EXISTS prints_code ON prints(code);";
    if (sqlite3_exec(db_, setup, nullptr, nullptr, nullptr) != SQLITE_OK)
        refuse(QStringLiteral("повреждён или недоступен"));
    int version = 0;
    {
        Statement st;
        if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &st.s, nullptr) != SQLITE_OK ||
            sqlite3_step(st.s) != SQLITE_ROW)
            refuse(QStringLiteral("не читается"));
        version = sqlite3_column_int(st.s, 0);
    }
    if (version > kSchemaVersion)
        refuse(QStringLiteral("записан более новой версией программы (версия %1)").arg(version));
    if (version < 2) {
        // Prints recorded before claims existed came out of the printer: they stay "printed".
        const char* upgrade = "ALTER TABLE prints ADD COLUMN state TEXT NOT NULL DEFAULT 'printed';"
                              "ALTER TABLE prints ADD COLUMN copies INTEGER NOT NULL DEFAULT 1;"
                              "ALTER TABLE prints ADD COLUMN session TEXT NOT NULL DEFAULT '';"
                              "CREATE INDEX IF NOT EXISTS prints_state ON prints(state);"
                              "PRAGMA user_version=2;";
        if (sqlite3_exec(db_, upgrade, nullptr, nullptr, nullptr) != SQLITE_OK)
            refuse(QStringLiteral("не обновляется"));
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        refuse(QStringLiteral("не записывается"));
}

qint64 SqlitePrintJournal::claim(const QString& code, const QString& label, int row, int copies,
                                 const QDateTime& when) {
    const QString what = QStringLiteral("печать кода не записана");
    Use st(prepared(ClaimSql, what));
    bindText(st, 1, code);
    bindText(st, 2, label);
    sqlite3_bind_int(st, 3, row);
    bindText(st, 4, when.toString(Qt::ISODateWithMs));
    sqlite3_bind_int(st, 5, copies);
    sqlite3_bind_text(st, 6, session_.constData(), int(session_.size()), SQLITE_TRANSIENT);
    // Without an explicit transaction the insert is committed, durably, when it completes.
    if (sqlite3_step(st) != SQLITE_DONE)
        fail(what);
    return sqlite3_last_insert_rowid(db_);
}

// The outcome of a claim is written without waiting for the disk: should it be lost, the claim
// stays and counts as printed, and the operator is told: the safe side. Only claims must be on the
// disk before the label goes out.
class SqlitePrintJournal::Relaxed {
  public:
    explicit Relaxed(sqlite3* db) : db_(db) {
        sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    }
    ~Relaxed() { sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr); }

  private:
    sqlite3* db_;
};

void SqlitePrintJournal::confirm(qint64 claim) {
    const QString what = QStringLiteral("печать кода не подтверждена");
    Relaxed relaxed(db_);
    Use st(prepared(ConfirmSql, what));
    if (sqlite3_bind_int64(st, 1, claim) != SQLITE_OK || sqlite3_step(st) != SQLITE_DONE)
        fail(what);
    if (sqlite3_changes(db_) != 1)
        fail(QStringLiteral("нет записи о занятом коде %1").arg(claim));
}

void SqlitePrintJournal::release(qint64 claim) {
    const QString what = QStringLiteral("код не освобождён");
    Relaxed relaxed(db_);
    Use st(prepared(ReleaseSql, what));
    if (sqlite3_bind_int64(st, 1, claim) != SQLITE_OK || sqlite3_step(st) != SQLITE_DONE)
        fail(what);
}

QHash<QString, QDateTime> SqlitePrintJournal::firstPrints() {
    open();
    QHash<QString, QDateTime> out;
    Statement st;
    if (sqlite3_prepare_v2(db_, "SELECT code, MIN(printed_at) FROM prints GROUP BY code", -1, &st.s,
                           nullptr) != SQLITE_OK)
        fail(QStringLiteral("журнал не читается"));
    int rc;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW)
        out.insert(columnText(st.s, 0), QDateTime::fromString(columnText(st.s, 1), Qt::ISODateWithMs));
    if (rc != SQLITE_DONE)
        fail(QStringLiteral("журнал не читается"));
    return out;
}

int SqlitePrintJournal::printCount(const QString& code) {
    const QString what = QStringLiteral("журнал не читается");
    Use st(prepared(CountSql, what));
    bindText(st, 1, code);
    if (sqlite3_step(st) != SQLITE_ROW)
        fail(what);
    return sqlite3_column_int(st, 0);
}

std::optional<QDateTime> SqlitePrintJournal::firstPrint(const QString& code) {
    const QString what = QStringLiteral("журнал не читается");
    Use st(prepared(FirstPrintSql, what));
    bindText(st, 1, code);
    if (sqlite3_step(st) != SQLITE_ROW)
        fail(what);
    if (sqlite3_column_type(st, 0) == SQLITE_NULL)
        return std::nullopt;
    return QDateTime::fromString(columnText(st, 0), Qt::ISODateWithMs);
}

std::vector<JournalEntry> SqlitePrintJournal::takeUnfinishedClaims() {
    open();
    exec("BEGIN IMMEDIATE", QStringLiteral("журнал не читается"));
    std::vector<JournalEntry> out;
    try {
        Statement st;
        if (sqlite3_prepare_v2(db_,
                               "SELECT code, label, row, copies, printed_at FROM prints"
                               " WHERE state = 'claimed' AND session <> ?1 ORDER BY id",
                               -1, &st.s, nullptr) != SQLITE_OK)
            fail(QStringLiteral("журнал не читается"));
        sqlite3_bind_text(st.s, 1, session_.constData(), int(session_.size()), SQLITE_TRANSIENT);
        int rc;
        while ((rc = sqlite3_step(st.s)) == SQLITE_ROW)
            out.push_back({columnText(st.s, 0), columnText(st.s, 1), sqlite3_column_int(st.s, 2),
                           sqlite3_column_int(st.s, 3),
                           QDateTime::fromString(columnText(st.s, 4), Qt::ISODateWithMs)});
        if (rc != SQLITE_DONE)
            fail(QStringLiteral("журнал не читается"));
        Statement mark;
        // Still counted as printed; only no longer waiting to be told.
        if (sqlite3_prepare_v2(
                db_, "UPDATE prints SET state = 'unknown' WHERE state = 'claimed' AND session <> ?1", -1,
                &mark.s, nullptr) != SQLITE_OK)
            fail(QStringLiteral("журнал не записывается"));
        sqlite3_bind_text(mark.s, 1, session_.constData(), int(session_.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(mark.s) != SQLITE_DONE)
            fail(QStringLiteral("журнал не записывается"));
        exec("COMMIT", QStringLiteral("журнал не записывается"));
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    return out;
}

} // namespace tavrel::print
