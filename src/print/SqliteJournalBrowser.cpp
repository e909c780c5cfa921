#include "print/SqliteJournalBrowser.h"
#include "platform/AppError.h"
#include "print/SqliteCalls.h"
#include <QDir>
#include <QFileInfo>
#include <sqlite3.h>
#include <utility>

namespace tavrel::print {

namespace {

using sqlitecalls::bindText;
using sqlitecalls::columnText;
using sqlitecalls::Statement;

// The journal writes local times as ISO text with milliseconds: such texts sort as the times do.
QString stamp(const QDateTime& t) {
    return t.toLocalTime().toString(Qt::ISODateWithMs);
}

QDateTime fromStamp(const QString& s) {
    return QDateTime::fromString(s, Qt::ISODateWithMs);
}

// A text that sorts after every code beginning with the prefix (texts compare as UTF-8 bytes).
QString afterPrefix(const QString& prefix) {
    return prefix + QString::fromUcs4(U"\U0010FFFF");
}

} // namespace

// One query over the journal's entries: the SQL text and its named values.
struct SqliteJournalBrowser::Query {
    QString sql;
    std::vector<std::pair<QByteArray, QString>> texts;
    std::vector<std::pair<QByteArray, qint64>> numbers;
};

SqliteJournalBrowser::SqliteJournalBrowser(QString path, QString desk)
    : path_(std::move(path)), desk_(std::move(desk)) {}

SqliteJournalBrowser::~SqliteJournalBrowser() {
    sqlite3_close(db_);
}

QString SqliteJournalBrowser::where() const {
    return QDir::toNativeSeparators(path_);
}

void SqliteJournalBrowser::fail(const QString& what) {
    const QString reason = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString();
    throw platform::AppError(QStringLiteral("Журнал печати %1: %2 (%3)").arg(where(), what, reason));
}

void SqliteJournalBrowser::exec(const char* sql, const QString& what) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(what);
}

bool SqliteJournalBrowser::open() {
    if (db_)
        return true;
    // The station makes the journal with its first print; until then there is nothing to read.
    if (!QFileInfo::exists(path_))
        return false;
    if (sqlite3_open_v2(path_.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const QString reason = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString();
        sqlite3_close(std::exchange(db_, nullptr));
        throw platform::AppError(QStringLiteral("Журнал печати %1 не открывается: %2").arg(where(), reason));
    }
    sqlite3_busy_timeout(db_, 2000);
    try {
        const QString what = QStringLiteral("журнал не читается");
        exec("BEGIN IMMEDIATE", what);
        // The index finds a day's prints among a million; the table keeps the claims released by
        // hand. A program that knows neither leaves both alone.
        exec("CREATE TABLE IF NOT EXISTS prints(id INTEGER PRIMARY KEY, code TEXT NOT NULL,"
             " label TEXT NOT NULL, row INTEGER NOT NULL, printed_at TEXT NOT NULL);"
             "CREATE INDEX IF NOT EXISTS prints_code ON prints(code);"
             "CREATE INDEX IF NOT EXISTS prints_at ON prints(printed_at);"
             "CREATE TABLE IF NOT EXISTS prints_released(id INTEGER PRIMARY KEY, code TEXT NOT NULL,"
             " label TEXT NOT NULL, row INTEGER NOT NULL, copies INTEGER NOT NULL, printed_at TEXT NOT NULL,"
             " released_at TEXT NOT NULL, released_by TEXT NOT NULL);"
             "CREATE INDEX IF NOT EXISTS prints_released_code ON prints_released(code);",
             what);
        exec("COMMIT", what);
        Statement st;
        if (sqlite3_prepare_v2(db_, "SELECT COUNT(*) FROM pragma_table_info('prints') WHERE name = 'state'",
                               -1, &st.s, nullptr) != SQLITE_OK ||
            sqlite3_step(st.s) != SQLITE_ROW)
            fail(what);
        hasColumns_ = sqlite3_column_int(st.s, 0) > 0;
        exec("CREATE TEMP TABLE IF NOT EXISTS want_text(code TEXT PRIMARY KEY);"
             "CREATE TEMP TABLE IF NOT EXISTS want_table(code TEXT PRIMARY KEY);",
             what);
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(std::exchange(db_, nullptr));
        throw;
    }
    return true;
}

void SqliteJournalBrowser::fillCodes(const char* table, const QStringList& codes, QStringList& cached) {
    if (codes == cached)
        return;
    const QString what = QStringLiteral("журнал не читается");
    exec("BEGIN", what);
    try {
        exec(QByteArray("DELETE FROM temp.").append(table).constData(), what);
        Statement st;
        if (sqlite3_prepare_v2(db_,
                               QByteArray("INSERT OR IGNORE INTO temp.").append(table).append(" VALUES(?1)"),
                               -1, &st.s, nullptr) != SQLITE_OK)
            fail(what);
        for (const QString& c : codes) {
            bindText(st.s, 1, c);
            if (sqlite3_step(st.s) != SQLITE_DONE)
                fail(what);
            sqlite3_reset(st.s);
        }
        exec("COMMIT", what);
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        cached = {QStringLiteral("\x01")}; // unknown: filled again next time
        throw;
    }
    cached = codes;
}

std::vector<BrowseEntry> SqliteJournalBrowser::select(Query& q) {
    std::vector<BrowseEntry> out;
    Statement st;
    if (sqlite3_prepare_v2(db_, q.sql.toUtf8().constData(), -1, &st.s, nullptr) != SQLITE_OK)
        fail(QStringLiteral("журнал не читается"));
    for (const auto& [name, value] : q.texts)
        if (const int i = sqlite3_bind_parameter_index(st.s, name.constData()))
            bindText(st.s, i, value);
    for (const auto& [name, value] : q.numbers)
        if (const int i = sqlite3_bind_parameter_index(st.s, name.constData()))
            sqlite3_bind_int64(st.s, i, value);
    int rc;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
        BrowseEntry e;
        e.key = {columnText(st.s, 0), sqlite3_column_int64(st.s, 1)};
        e.firstPrint = fromStamp(e.key.at);
        e.code = columnText(st.s, 2);
        e.label = columnText(st.s, 3);
        e.row = sqlite3_column_int(st.s, 4);
        e.reprints = std::max(0, sqlite3_column_int(st.s, 5) - 1);
        e.copies = sqlite3_column_int(st.s, 6);
        e.openClaim = sqlite3_column_int64(st.s, 7);
        e.state = EntryState(sqlite3_column_int(st.s, 8));
        e.desk = columnText(st.s, 9);
        if (e.desk.isEmpty())
            e.desk = desk_;
        out.push_back(std::move(e));
    }
    if (rc != SQLITE_DONE)
        fail(QStringLiteral("журнал не читается"));
    return out;
}

std::vector<BrowseEntry> SqliteJournalBrowser::page(const BrowseFilter& filter,
                                                    const std::optional<PageKey>& after, int limit) {
    if (!open())
        return {};
    return entries(filter, after, limit, {});
}

std::vector<BrowseEntry> SqliteJournalBrowser::entries(const BrowseFilter& filter,
                                                       const std::optional<PageKey>& after, int limit,
                                                       const QString& exact) {
    const bool byText = !filter.text.isEmpty() || !filter.textCodes.isEmpty();
    if (byText)
        fillCodes("want_text", filter.textCodes, textCodes_);
    if (filter.onlyCodes)
        fillCodes("want_table", *filter.onlyCodes, tableCodes_);

    // What holds for the entries of both kinds: `t` names the row of the table read.
    const auto common = [&](const QString& t, const QString& key) {
        QString w;
        if (filter.from.isValid())
            w += QStringLiteral(" AND %1.printed_at >= :from").arg(t);
        if (filter.to.isValid())
            w += QStringLiteral(" AND %1.printed_at < :to").arg(t);
        if (after)
            w += QStringLiteral(" AND (%1.printed_at, %2) < (:at, :id)").arg(t, key);
        if (byText)
            w += QStringLiteral(" AND (instr(%1.code, :text) > 0 OR %1.code IN temp.want_text)").arg(t);
        if (filter.onlyCodes)
            // "+" keeps the planner on the time index: the newest page is found without
            // looking up each of the table's codes.
            w += QStringLiteral(" AND +%1.code IN temp.want_table").arg(t);
        if (!exact.isEmpty())
            w += QStringLiteral(" AND %1.code = :code").arg(t);
        return w;
    };
    // A journal from before claims holds finished prints of one label each.
    const QString state = hasColumns_ ? QStringLiteral("q.state") : QStringLiteral("'printed'");
    const QString copies = hasColumns_ ? QStringLiteral("q.copies") : QStringLiteral("1");
    const QString unfinished =
        QStringLiteral(
            "EXISTS (SELECT 1 FROM prints q WHERE q.code = p.code AND %1 IN ('claimed', 'unknown'))")
            .arg(state);
    // A code's entry is its first print; the later ones are counted in it.
    QString prints =
        QStringLiteral(
            "SELECT p.printed_at, p.id, p.code, p.label, p.row,"
            " (SELECT COUNT(*) FROM prints q WHERE q.code = p.code),"
            " (SELECT SUM(%1) FROM prints q WHERE q.code = p.code),"
            " (SELECT MIN(q.id) FROM prints q WHERE q.code = p.code AND %2 = 'unknown'),"
            " %3, ''"
            " FROM prints p WHERE NOT EXISTS (SELECT 1 FROM prints q WHERE q.code = p.code AND q.id < p.id)")
            .arg(copies, state, unfinished) +
        common(QStringLiteral("p"), QStringLiteral("p.id"));
    if (filter.state == EntryState::Printed)
        prints += QStringLiteral(" AND NOT ") + unfinished;
    else if (filter.state == EntryState::Unfinished)
        prints += QStringLiteral(" AND ") + unfinished;
    prints += QStringLiteral(" ORDER BY p.printed_at DESC, p.id DESC LIMIT :limit");
    // A released claim is an entry of its own; its key is negative, apart from the prints' keys.
    const QString released =
        QStringLiteral("SELECT r.printed_at, -r.id, r.code, r.label, r.row, 1, r.copies, 0, 2,"
                       " r.released_by FROM prints_released r WHERE 1") +
        common(QStringLiteral("r"), QStringLiteral("-r.id")) +
        QStringLiteral(" ORDER BY r.printed_at DESC, r.id ASC LIMIT :limit");
    Query q;
    if (!filter.state)
        q.sql = QStringLiteral(
                    "SELECT * FROM (%1) UNION ALL SELECT * FROM (%2) ORDER BY 1 DESC, 2 DESC LIMIT :limit")
                    .arg(prints, released);
    else
        q.sql = filter.state == EntryState::Released ? released : prints;
    q.texts = {
        {":from", stamp(filter.from)}, {":to", stamp(filter.to)}, {":text", filter.text}, {":code", exact}};
    q.numbers = {{":limit", limit}};
    if (after) {
        q.texts.push_back({":at", after->at});
        q.numbers.push_back({":id", after->id});
    }
    return select(q);
}

QStringList SqliteJournalBrowser::codesStartingWith(const QString& prefix, int limit) {
    QStringList out;
    if (!open())
        return out;
    Statement st;
    if (sqlite3_prepare_v2(db_,
                           "SELECT code FROM prints WHERE code >= ?1 AND code < ?2"
                           " UNION SELECT code FROM prints_released WHERE code >= ?1 AND code < ?2 LIMIT ?3",
                           -1, &st.s, nullptr) != SQLITE_OK)
        fail(QStringLiteral("журнал не читается"));
    bindText(st.s, 1, prefix);
    bindText(st.s, 2, afterPrefix(prefix));
    sqlite3_bind_int(st.s, 3, limit);
    int rc;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW)
        out << columnText(st.s, 0);
    if (rc != SQLITE_DONE)
        fail(QStringLiteral("журнал не читается"));
    return out;
}

std::optional<BrowseEntry> SqliteJournalBrowser::entryOf(const QString& code) {
    if (!open())
        return std::nullopt;
    return ownEntry(entries({}, std::nullopt, 2, code));
}

std::vector<OpenClaim> SqliteJournalBrowser::openClaims() {
    std::vector<OpenClaim> out;
    if (!open() || !hasColumns_)
        return out;
    Statement st;
    if (sqlite3_prepare_v2(
            db_, "SELECT id, code, printed_at, copies FROM prints WHERE state = 'unknown' ORDER BY id", -1,
            &st.s, nullptr) != SQLITE_OK)
        fail(QStringLiteral("журнал не читается"));
    int rc;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW)
        out.push_back({sqlite3_column_int64(st.s, 0), columnText(st.s, 1), fromStamp(columnText(st.s, 2)),
                       desk_, sqlite3_column_int(st.s, 3)});
    if (rc != SQLITE_DONE)
        fail(QStringLiteral("журнал не читается"));
    return out;
}

void SqliteJournalBrowser::confirmByHand(qint64 claim) {
    if (!open() || !hasColumns_)
        fail(QStringLiteral("нет записи о коде без исхода %1").arg(claim));
    Statement st;
    if (sqlite3_prepare_v2(db_, "UPDATE prints SET state = 'printed' WHERE id = ?1 AND state = 'unknown'", -1,
                           &st.s, nullptr) != SQLITE_OK ||
        sqlite3_bind_int64(st.s, 1, claim) != SQLITE_OK || sqlite3_step(st.s) != SQLITE_DONE)
        fail(QStringLiteral("печать кода не подтверждена"));
    if (sqlite3_changes(db_) != 1)
        fail(QStringLiteral("нет записи о коде без исхода %1").arg(claim));
}

void SqliteJournalBrowser::releaseByHand(qint64 claim) {
    if (!open() || !hasColumns_)
        fail(QStringLiteral("нет записи о коде без исхода %1").arg(claim));
    const QString what = QStringLiteral("код не освобождён");
    exec("BEGIN IMMEDIATE", what);
    try {
        Statement keep;
        if (sqlite3_prepare_v2(
                db_,
                "INSERT INTO prints_released(code, label, row, copies, printed_at, released_at,"
                " released_by) SELECT code, label, row, copies, printed_at, ?2, ?3 FROM prints"
                " WHERE id = ?1 AND state = 'unknown'",
                -1, &keep.s, nullptr) != SQLITE_OK)
            fail(what);
        sqlite3_bind_int64(keep.s, 1, claim);
        bindText(keep.s, 2, stamp(QDateTime::currentDateTime()));
        bindText(keep.s, 3, desk_);
        if (sqlite3_step(keep.s) != SQLITE_DONE)
            fail(what);
        if (sqlite3_changes(db_) != 1)
            fail(QStringLiteral("нет записи о коде без исхода %1").arg(claim));
        Statement drop;
        if (sqlite3_prepare_v2(db_, "DELETE FROM prints WHERE id = ?1 AND state = 'unknown'", -1, &drop.s,
                               nullptr) != SQLITE_OK ||
            sqlite3_bind_int64(drop.s, 1, claim) != SQLITE_OK || sqlite3_step(drop.s) != SQLITE_DONE ||
            sqlite3_changes(db_) != 1)
            fail(what);
        // The release must be on the disk before the code may print again.
        exec("COMMIT", what);
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace tavrel::print
