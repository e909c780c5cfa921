#include "print/PgJournalBrowser.h"
#include "platform/AppError.h"
#include "print/PgResult.h"
#include <libpq-fe.h>
#include <utility>

namespace tavrel::print {

namespace {

// A claim without an outcome that the operator may settle: one its own desk found left by an
// earlier run ('unknown'), or one whose desk's connection to the server is gone (the desk died and
// has not started again). Nothing but an operator decides about either.
const QString kWithoutOutcome =
    QStringLiteral("(%1.state = 'unknown' OR (%1.state = 'claimed' AND NOT EXISTS"
                   " (SELECT 1 FROM pg_stat_activity a WHERE a.pid = %1.backend_pid)))");

// Any number, not the journal's own: the lock that lets one desk at a time add the tab's tables.
constexpr const char* kSchemaLock = "742016";

const char* const kSchema[] = {
    "CREATE INDEX IF NOT EXISTS tavrel_prints_at ON tavrel_prints(printed_at, id)",
    // Finds a scanned code's prints by its beginning whatever the database's collation.
    "CREATE INDEX IF NOT EXISTS tavrel_prints_code_prefix ON tavrel_prints(code text_pattern_ops)",
    "CREATE TABLE IF NOT EXISTS tavrel_released ("
    " id bigserial PRIMARY KEY,"
    " code text NOT NULL,"
    " label text NOT NULL,"
    " row_no integer NOT NULL,"
    " copies integer NOT NULL,"
    " printed_at timestamptz NOT NULL,"
    " desk text NOT NULL,"
    " released_at timestamptz NOT NULL DEFAULT now(),"
    " released_by text NOT NULL)",
    "CREATE INDEX IF NOT EXISTS tavrel_released_code ON tavrel_released(code text_pattern_ops)",
};

QByteArray msecs(const QDateTime& t) {
    return QByteArray::number(t.toMSecsSinceEpoch());
}

QDateTime fromMicros(qint64 us) {
    return QDateTime::fromMSecsSinceEpoch(us / 1000).toLocalTime();
}

// A text[] literal: every element quoted, its quotes and backslashes escaped.
QByteArray arrayLiteral(const QStringList& items) {
    QByteArray out = "{";
    for (const QString& item : items) {
        if (out.size() > 1)
            out += ',';
        out += '"';
        for (const char c : item.toUtf8()) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + '}';
}

// A LIKE pattern that matches texts beginning with `prefix`.
QByteArray likePrefix(const QString& prefix) {
    QByteArray out;
    for (const char c : prefix.toUtf8()) {
        if (c == '%' || c == '_' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '%';
}

} // namespace

PgJournalBrowser::PgJournalBrowser(QString url, QString desk, QString where)
    : url_(std::move(url)), desk_(std::move(desk)), where_(std::move(where)) {}

PgJournalBrowser::~PgJournalBrowser() {
    PQfinish(conn_);
}

void PgJournalBrowser::fail(const QString& what, const QString& reason) {
    throw platform::AppError(
        QStringLiteral("Журнал печати %1 (стол %2): %3: %4").arg(where_, desk_, what, reason.trimmed()));
}

void PgJournalBrowser::connect() {
    if (conn_ && PQstatus(conn_) == CONNECTION_OK)
        return;
    PQfinish(std::exchange(conn_, nullptr));
    textCodes_ = tableCodes_ = {QStringLiteral("\x01")}; // the temporary tables went with the connection
    conn_ = connectToJournal(url_, where_, desk_);
    ready_ = false;
    try {
        prepareSchema();
    } catch (...) {
        PQfinish(std::exchange(conn_, nullptr));
        throw;
    }
}

void PgJournalBrowser::prepareSchema() {
    const QString what = QStringLiteral("журнал не читается");
    exec("BEGIN", {}, what);
    try {
        exec("SELECT pg_advisory_xact_lock($1::bigint)", {kSchemaLock}, what);
        // The journal makes its tables with the first claim of any desk; till then it is empty.
        Result journal = exec("SELECT to_regclass('tavrel_prints') IS NOT NULL", {}, what);
        if (journal.text(0, 0) != QLatin1String("t")) {
            exec("ROLLBACK", {}, what);
            return;
        }
        // A database whose tables are made needs no right to create them.
        Result made =
            exec("SELECT to_regclass('tavrel_released') IS NOT NULL AND to_regclass('tavrel_prints_at')"
                 " IS NOT NULL AND to_regclass('tavrel_prints_code_prefix') IS NOT NULL",
                 {}, what);
        if (made.text(0, 0) != QLatin1String("t"))
            for (const char* sql : kSchema)
                exec(sql, {}, what);
        exec("COMMIT", {}, what);
    } catch (...) {
        PQclear(PQexec(conn_, "ROLLBACK"));
        throw;
    }
    exec("CREATE TEMP TABLE IF NOT EXISTS tavrel_want_text (code text PRIMARY KEY)", {}, what);
    exec("CREATE TEMP TABLE IF NOT EXISTS tavrel_want_table (code text PRIMARY KEY)", {}, what);
    ready_ = true;
}

bool PgJournalBrowser::usable() {
    connect();
    if (!ready_)
        prepareSchema();
    return ready_;
}

PgJournalBrowser::Result PgJournalBrowser::exec(const QByteArray& sql, const std::vector<QByteArray>& params,
                                                const QString& what) {
    std::vector<const char*> values;
    for (const QByteArray& p : params)
        values.push_back(p.constData());
    Result r(PQexecParams(conn_, sql.constData(), int(values.size()), nullptr, values.data(), nullptr,
                          nullptr, 0));
    const ExecStatusType status = r.status();
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(what, QString::fromUtf8(PQerrorMessage(conn_)));
    return r;
}

void PgJournalBrowser::fillCodes(const char* table, const QStringList& codes, QStringList& cached) {
    if (codes == cached)
        return;
    const QString what = QStringLiteral("журнал не читается");
    cached = {QStringLiteral("\x01")}; // unknown until filled
    exec("BEGIN", {}, what);
    try {
        exec(QByteArray("DELETE FROM ") + table, {}, what);
        exec(QByteArray("INSERT INTO ") + table + " SELECT DISTINCT unnest($1::text[])",
             {arrayLiteral(codes)}, what);
        exec("COMMIT", {}, what);
    } catch (...) {
        PQclear(PQexec(conn_, "ROLLBACK"));
        throw;
    }
    cached = codes;
}

std::vector<BrowseEntry> PgJournalBrowser::page(const BrowseFilter& filter,
                                                const std::optional<PageKey>& after, int limit) {
    if (!usable())
        return {};
    return entries(filter, after, limit, {});
}

std::vector<BrowseEntry> PgJournalBrowser::entries(const BrowseFilter& filter,
                                                   const std::optional<PageKey>& after, int limit,
                                                   const QString& exact) {
    const bool byText = !filter.text.isEmpty() || !filter.textCodes.isEmpty();
    if (byText)
        fillCodes("tavrel_want_text", filter.textCodes, textCodes_);
    if (filter.onlyCodes)
        fillCodes("tavrel_want_table", *filter.onlyCodes, tableCodes_);
    std::vector<QByteArray> params;
    const auto param = [&](const QByteArray& value) {
        params.push_back(value);
        return QStringLiteral("$%1").arg(params.size());
    };
    const QString limitParam = param(QByteArray::number(limit)) + QStringLiteral("::integer");
    const auto common = [&](const QString& t, const QString& key) {
        QString w;
        if (filter.from.isValid())
            w += QStringLiteral(" AND %1.printed_at >= to_timestamp(%2::double precision / 1000)")
                     .arg(t, param(msecs(filter.from)));
        if (filter.to.isValid())
            w += QStringLiteral(" AND %1.printed_at < to_timestamp(%2::double precision / 1000)")
                     .arg(t, param(msecs(filter.to)));
        if (after)
            w += QStringLiteral(
                     " AND (%1.printed_at, %2) < (to_timestamp(0) + %3::bigint * interval '1 microsecond',"
                     " %4::bigint)")
                     .arg(t, key, param(after->at.toUtf8()), param(QByteArray::number(after->id)));
        if (byText)
            w += QStringLiteral(
                     " AND (strpos(%1.code, %2) > 0 OR %1.code IN (SELECT code FROM tavrel_want_text))")
                     .arg(t, param(filter.text.toUtf8()));
        if (filter.onlyCodes)
            w += QStringLiteral(" AND %1.code IN (SELECT code FROM tavrel_want_table)").arg(t);
        if (!exact.isEmpty())
            w += QStringLiteral(" AND %1.code = %2").arg(t, param(exact.toUtf8()));
        return w;
    };
    const QString unfinished = QStringLiteral(
        "EXISTS (SELECT 1 FROM tavrel_prints q WHERE q.code = p.code AND q.state IN ('claimed', 'unknown'))");
    // Only the branches asked for are built: each numbers its own values.
    QString prints, released;
    if (filter.state != EntryState::Released) {
        prints = QStringLiteral("SELECT (extract(epoch FROM p.printed_at) * 1000000)::bigint, p.id, p.code, "
                                "p.label, p.row_no,"
                                " (SELECT count(*) FROM tavrel_prints q WHERE q.code = p.code),"
                                " (SELECT sum(q.copies) FROM tavrel_prints q WHERE q.code = p.code),"
                                " coalesce((SELECT min(q.id) FROM tavrel_prints q WHERE q.code = p.code"
                                " AND %2), 0),"
                                " CASE WHEN %1 THEN 1 ELSE 0 END, p.desk"
                                " FROM tavrel_prints p WHERE NOT EXISTS (SELECT 1 FROM tavrel_prints q"
                                " WHERE q.code = p.code AND q.id < p.id)")
                     .arg(unfinished, kWithoutOutcome.arg(QStringLiteral("q"))) +
                 common(QStringLiteral("p"), QStringLiteral("p.id"));
        if (filter.state == EntryState::Printed)
            prints += QStringLiteral(" AND NOT ") + unfinished;
        else if (filter.state == EntryState::Unfinished)
            prints += QStringLiteral(" AND ") + unfinished;
        prints += QStringLiteral(" ORDER BY p.printed_at DESC, p.id DESC LIMIT ") + limitParam;
    }
    if (!filter.state || filter.state == EntryState::Released)
        released = QStringLiteral(
                       "SELECT (extract(epoch FROM r.printed_at) * 1000000)::bigint, -r.id, r.code, r.label,"
                       " r.row_no, 1::bigint, r.copies::bigint, 0::bigint, 2, r.desk FROM tavrel_released r"
                       " WHERE true") +
                   common(QStringLiteral("r"), QStringLiteral("-r.id")) +
                   QStringLiteral(" ORDER BY r.printed_at DESC, r.id ASC LIMIT ") + limitParam;
    QString sql;
    if (!filter.state)
        sql = QStringLiteral(
                  "SELECT * FROM (%1) a UNION ALL SELECT * FROM (%2) b ORDER BY 1 DESC, 2 DESC LIMIT %3")
                  .arg(prints, released, limitParam);
    else
        sql = filter.state == EntryState::Released ? released : prints;
    Result r = exec(sql.toUtf8(), params, QStringLiteral("журнал не читается"));
    std::vector<BrowseEntry> out;
    out.reserve(r.rows());
    for (int i = 0; i < r.rows(); ++i) {
        BrowseEntry e;
        e.key = {QString::number(r.number(i, 0)), r.number(i, 1)};
        e.firstPrint = fromMicros(r.number(i, 0));
        e.code = r.text(i, 2);
        e.label = r.text(i, 3);
        e.row = int(r.number(i, 4));
        e.reprints = std::max(0, int(r.number(i, 5)) - 1);
        e.copies = int(r.number(i, 6));
        e.openClaim = r.number(i, 7);
        e.state = EntryState(r.number(i, 8));
        e.desk = r.text(i, 9);
        out.push_back(std::move(e));
    }
    return out;
}

QStringList PgJournalBrowser::codesStartingWith(const QString& prefix, int limit) {
    if (!usable())
        return {};
    Result r = exec("SELECT code FROM tavrel_prints WHERE code LIKE $1"
                    " UNION SELECT code FROM tavrel_released WHERE code LIKE $1 LIMIT $2::integer",
                    {likePrefix(prefix), QByteArray::number(limit)}, QStringLiteral("журнал не читается"));
    QStringList out;
    for (int i = 0; i < r.rows(); ++i)
        out << r.text(i, 0);
    return out;
}

std::optional<BrowseEntry> PgJournalBrowser::entryOf(const QString& code) {
    if (!usable())
        return std::nullopt;
    return ownEntry(entries({}, std::nullopt, 2, code));
}

std::vector<OpenClaim> PgJournalBrowser::openClaims() {
    if (!usable())
        return {};
    Result r = exec("SELECT id, code, (extract(epoch FROM printed_at) * 1000000)::bigint, desk, copies"
                    " FROM tavrel_prints WHERE " +
                        kWithoutOutcome.arg(QStringLiteral("tavrel_prints")).toUtf8() + " ORDER BY id",
                    {}, QStringLiteral("журнал не читается"));
    std::vector<OpenClaim> out;
    for (int i = 0; i < r.rows(); ++i)
        out.push_back(
            {r.number(i, 0), r.text(i, 1), fromMicros(r.number(i, 2)), r.text(i, 3), int(r.number(i, 4))});
    return out;
}

void PgJournalBrowser::confirmByHand(qint64 claim) {
    if (!usable())
        fail(QStringLiteral("печать кода не подтверждена"), QStringLiteral("журнал пуст"));
    const QString what = QStringLiteral("печать кода не подтверждена");
    Result r = exec("UPDATE tavrel_prints SET state = 'printed' WHERE id = $1::bigint AND " +
                        kWithoutOutcome.arg(QStringLiteral("tavrel_prints")).toUtf8(),
                    {QByteArray::number(claim)}, what);
    if (r.changed() != 1)
        fail(what, QStringLiteral("нет записи о коде без исхода %1").arg(claim));
}

void PgJournalBrowser::releaseByHand(qint64 claim) {
    if (!usable())
        fail(QStringLiteral("код не освобождён"), QStringLiteral("журнал пуст"));
    const QString what = QStringLiteral("код не освобождён");
    // One statement: the claim goes and its record comes, or neither.
    Result r =
        exec("WITH gone AS (DELETE FROM tavrel_prints WHERE id = $1::bigint AND " +
                 kWithoutOutcome.arg(QStringLiteral("tavrel_prints")).toUtf8() +
                 " RETURNING code, label, row_no, copies, printed_at, desk)"
                 " INSERT INTO tavrel_released(code, label, row_no, copies, printed_at, desk, released_by)"
                 " SELECT code, label, row_no, copies, printed_at, desk, $2::text FROM gone",
             {QByteArray::number(claim), desk_.toUtf8()}, what);
    if (r.changed() != 1)
        fail(what, QStringLiteral("нет записи о коде без исхода %1").arg(claim));
}

} // namespace tavrel::print
