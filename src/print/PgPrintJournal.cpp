#include "print/PgPrintJournal.h"
#include "platform/AppError.h"
#include "print/PgResult.h"
#include <QUuid>
#include <algorithm>
#include <libpq-fe.h>
#include <utility>

namespace tavrel::print {

namespace {

// Schema versions: 1 holds a row per code (the unique key claims lock) and a row per print.
constexpr int kSchemaVersion = 1;

// Any number: the key of the lock that lets one desk at a time create or upgrade the schema.
constexpr const char* kSchemaLock = "742015";

const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS tavrel_journal_schema (version integer NOT NULL)",
    "CREATE TABLE IF NOT EXISTS tavrel_codes ("
    " code text PRIMARY KEY,"
    " first_desk text NOT NULL,"
    " first_at timestamptz NOT NULL DEFAULT now())",
    "CREATE TABLE IF NOT EXISTS tavrel_prints ("
    " id bigserial PRIMARY KEY,"
    " code text NOT NULL REFERENCES tavrel_codes(code),"
    " label text NOT NULL,"
    " row_no integer NOT NULL,"
    " copies integer NOT NULL,"
    " printed_at timestamptz NOT NULL,"
    " state text NOT NULL,"
    " desk text NOT NULL,"
    " session text NOT NULL,"
    // The server's own clock and the claiming connection: what an operator who decides on a
    // claim without an outcome is shown.
    " claimed_at timestamptz NOT NULL DEFAULT now(),"
    " backend_pid integer NOT NULL DEFAULT pg_backend_pid())",
    "CREATE INDEX IF NOT EXISTS tavrel_prints_code ON tavrel_prints(code)",
    "CREATE INDEX IF NOT EXISTS tavrel_prints_state ON tavrel_prints(state)",
};

QByteArray msecs(const QDateTime& t) {
    return QByteArray::number(t.toMSecsSinceEpoch());
}

const QString kAdvice = QStringLiteral("Печать остановлена, пока журнал недоступен: проверьте сеть и сервер "
                                       "и отсканируйте штрих код ещё раз");

} // namespace

PgPrintJournal::PgPrintJournal(QString url, QString desk)
    : url_(std::move(url)), desk_(std::move(desk)),
      session_(QUuid::createUuid().toByteArray(QUuid::WithoutBraces)) {
    // Named from the connection string itself, never with its password.
    QString host, port, db;
    char* error = nullptr;
    if (PQconninfoOption* opts = PQconninfoParse(url_.toUtf8().constData(), &error)) {
        for (PQconninfoOption* o = opts; o->keyword; ++o) {
            if (!o->val)
                continue;
            const QString v = QString::fromUtf8(o->val);
            if (qstrcmp(o->keyword, "host") == 0 || (host.isEmpty() && qstrcmp(o->keyword, "hostaddr") == 0))
                host = v;
            else if (qstrcmp(o->keyword, "port") == 0)
                port = v;
            else if (qstrcmp(o->keyword, "dbname") == 0)
                db = v;
        }
        PQconninfoFree(opts);
    }
    PQfreemem(error);
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    where_ = QStringLiteral("PostgreSQL %1%2/%3")
                 .arg(host, port.isEmpty() ? QString() : QStringLiteral(":") + port,
                      db.isEmpty() ? QStringLiteral("?") : db);
}

PgPrintJournal::~PgPrintJournal() {
    PQfinish(conn_);
}

QString PgPrintJournal::where() const {
    return where_;
}

void PgPrintJournal::fail(const QString& what, const QString& reason, bool advise) {
    if (conn_ && PQstatus(conn_) != CONNECTION_OK)
        throw platform::AppError(QStringLiteral("Нет связи с журналом печати %1 (стол %2): %3: %4%5")
                                     .arg(where_, desk_, what, reason.trimmed(),
                                          advise ? QStringLiteral(". ") + kAdvice : QString()));
    throw platform::AppError(
        QStringLiteral("Журнал печати %1 (стол %2): %3: %4").arg(where_, desk_, what, reason.trimmed()));
}

void PgPrintJournal::connect(bool advise) {
    if (conn_ && PQstatus(conn_) == CONNECTION_OK)
        return;
    // A connection that broke is made anew: the server may be back. Its prepared statements went
    // with it.
    PQfinish(std::exchange(conn_, nullptr));
    prepared_.clear();
    conn_ = connectToJournal(url_, where_, desk_, advise ? QStringLiteral(". ") + kAdvice : QString());
    try {
        createSchema();
        stampOpenClaims();
    } catch (...) {
        PQfinish(std::exchange(conn_, nullptr));
        throw;
    }
}

void PgPrintJournal::createSchema() {
    const QString what = QStringLiteral("журнал не создаётся");
    command("BEGIN", what);
    try {
        exec("SELECT pg_advisory_xact_lock($1::bigint)", {kSchemaLock}, what);
        // Desks whose user may only read and write the tables find them made: no DDL then.
        Result made = exec("SELECT to_regclass('tavrel_journal_schema') IS NOT NULL", {}, what);
        if (made.text(0, 0) != QLatin1String("t"))
            for (const char* sql : kSchema)
                command(sql, what);
        Result v = exec("SELECT max(version) FROM tavrel_journal_schema", {}, what);
        const int version = v.isNull(0, 0) ? 0 : int(v.number(0, 0));
        if (version > kSchemaVersion)
            fail(QStringLiteral("записан более новой версией программы"),
                 QStringLiteral("версия %1").arg(version));
        if (version == 0)
            exec("INSERT INTO tavrel_journal_schema(version) VALUES ($1::integer)",
                 {QByteArray::number(kSchemaVersion)}, what);
        command("COMMIT", what);
    } catch (...) {
        PQclear(PQexec(conn_, "ROLLBACK"));
        throw;
    }
}

void PgPrintJournal::stampOpenClaims() {
    // The claims made on a connection that broke carry the process that went with it: without a
    // new stamp another desk would see this live desk's prints as left behind, free to release.
    if (open_.isEmpty())
        return;
    QByteArray ids = "{";
    for (auto it = open_.cbegin(); it != open_.cend(); ++it)
        ids += (ids.size() > 1 ? "," : "") + QByteArray::number(it.key());
    ids += '}';
    exec("UPDATE tavrel_prints SET backend_pid = pg_backend_pid()"
         " WHERE id = ANY($1::bigint[]) AND session = $2 AND state = 'claimed'",
         {ids, session_}, QStringLiteral("занятые столом коды не отмечены"), false);
}

namespace {
std::vector<const char*> valuesOf(const std::vector<QByteArray>& params) {
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const QByteArray& p : params)
        values.push_back(p.constData());
    return values;
}
} // namespace

PgPrintJournal::Result PgPrintJournal::exec(const char* sql, const std::vector<QByteArray>& params,
                                            const QString& what, bool advise) {
    const std::vector<const char*> values = valuesOf(params);
    Result r(PQexecParams(conn_, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
    const ExecStatusType status = r.status();
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(what, QString::fromUtf8(PQerrorMessage(conn_)), advise);
    return r;
}

PgPrintJournal::Result PgPrintJournal::execPrepared(const char* name, const char* sql,
                                                    const std::vector<QByteArray>& params,
                                                    const QString& what, bool advise) {
    const QByteArray key(name);
    if (!prepared_.contains(key)) {
        Result p(PQprepare(conn_, name, sql, int(params.size()), nullptr));
        if (p.status() != PGRES_COMMAND_OK)
            fail(what, QString::fromUtf8(PQerrorMessage(conn_)), advise);
        prepared_.insert(key);
    }
    const std::vector<const char*> values = valuesOf(params);
    Result r(PQexecPrepared(conn_, name, int(values.size()), values.data(), nullptr, nullptr, 0));
    const ExecStatusType status = r.status();
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(what, QString::fromUtf8(PQerrorMessage(conn_)), advise);
    return r;
}

void PgPrintJournal::command(const char* sql, const QString& what) {
    exec(sql, {}, what);
}

// A query that changes nothing is tried once more on a new connection when the old one broke
// (the server restarted since the last call).
PgPrintJournal::Result PgPrintJournal::read(const char* name, const char* sql,
                                            const std::vector<QByteArray>& params, const QString& what) {
    connect();
    try {
        return execPrepared(name, sql, params, what);
    } catch (const platform::AppError&) {
        if (PQstatus(conn_) == CONNECTION_OK)
            throw;
    }
    connect();
    return execPrepared(name, sql, params, what);
}

std::optional<qint64> PgPrintJournal::claimIn(const QString& code, const QString& label, int row, int copies,
                                              const QDateTime& when, std::optional<int> held,
                                              QString& holder) {
    const QString what = QStringLiteral("код не занят для печати");
    connect();
    const QByteArray c = code.toUtf8();
    command("BEGIN", what);
    try {
        // The code's row is locked until the commit: a second desk waits here, then counts the
        // first desk's claim.
        execPrepared("tavrel_lock_code",
                     "INSERT INTO tavrel_codes(code, first_desk) VALUES ($1, $2)"
                     " ON CONFLICT (code) DO UPDATE SET code = EXCLUDED.code",
                     {c, desk_.toUtf8()}, what);
        if (held) {
            Result n = execPrepared(
                "tavrel_count_and_holder",
                "SELECT count(*), (SELECT desk FROM tavrel_prints WHERE code = $1 ORDER BY id LIMIT 1)"
                " FROM tavrel_prints WHERE code = $1",
                {c}, what);
            if (n.number(0, 0) != *held) {
                holder = n.isNull(0, 1) ? QString() : n.text(0, 1);
                command("ROLLBACK", what);
                return std::nullopt;
            }
        }
        Result id = execPrepared(
            "tavrel_claim",
            "INSERT INTO tavrel_prints(code, label, row_no, copies, printed_at, state, desk, session)"
            " VALUES ($1, $2, $3::integer, $4::integer, to_timestamp($5::double precision / 1000),"
            " 'claimed', $6, $7) RETURNING id",
            {c, label.toUtf8(), QByteArray::number(row), QByteArray::number(copies), msecs(when),
             desk_.toUtf8(), session_},
            what);
        const qint64 claim = id.number(0, 0);
        // A commit whose answer is lost leaves the claim in place: it counts as printed, the safe side.
        command("COMMIT", what);
        open_.insert(claim, {code, label, row, copies, when, desk_});
        return claim;
    } catch (...) {
        if (conn_ && PQstatus(conn_) == CONNECTION_OK)
            PQclear(PQexec(conn_, "ROLLBACK"));
        throw;
    }
}

qint64 PgPrintJournal::claim(const QString& code, const QString& label, int row, int copies,
                             const QDateTime& when) {
    QString holder;
    return *claimIn(code, label, row, copies, when, std::nullopt, holder);
}

std::optional<qint64> PgPrintJournal::claimIfUnchanged(const QString& code, const QString& label, int row,
                                                       int copies, const QDateTime& when, int held,
                                                       QString& holder) {
    return claimIn(code, label, row, copies, when, held, holder);
}

void PgPrintJournal::confirm(qint64 claim) {
    // The label may be out already: a failure here must not send the operator to scan again.
    const QString what = QStringLiteral("печать кода не подтверждена");
    // Whatever the outcome here, this desk no longer holds the claim open: one left without an
    // outcome is the operator's to settle.
    const auto held = open_.constFind(claim);
    const std::optional<JournalEntry> print = held != open_.cend() ? std::optional(*held) : std::nullopt;
    open_.remove(claim);
    const auto update = [&] {
        connect(false);
        return execPrepared("tavrel_confirm",
                            "UPDATE tavrel_prints SET state = 'printed' WHERE id = $1::bigint",
                            {QByteArray::number(claim)}, what, false);
    };
    // Tried once more on a new connection when the old one broke (the server restarted while the
    // label printed): confirming twice is harmless.
    std::optional<Result> r;
    try {
        r.emplace(update());
    } catch (const platform::AppError&) {
        if (!conn_ || PQstatus(conn_) == CONNECTION_OK)
            throw;
        r.emplace(update());
    }
    if (r->changed() == 1)
        return;
    // The claim is gone: an operator at another desk released it while the label printed (this
    // desk's connection had broken, so the claim looked left behind). The label is out: the code
    // must count as printed again, and the operator hears of it.
    if (!print)
        fail(what, QStringLiteral("нет записи о занятом коде %1").arg(claim), false);
    try {
        recordAgain(*print);
    } catch (const platform::AppError& e) {
        fail(what,
             QStringLiteral("код освободили вручную, пока печаталась его этикетка, и записать его печать "
                            "снова не удалось, код не учтён как напечатанный: %1")
                 .arg(e.message()),
             false);
    }
    fail(what,
         QStringLiteral("код освободили вручную на другом столе, пока печаталась его этикетка; печать "
                        "записана в журнал снова. Если другой стол успел напечатать этот код, он есть на "
                        "двух товарах"),
         false);
}

void PgPrintJournal::recordAgain(const JournalEntry& print) {
    const QString what = QStringLiteral("печать кода не записана");
    connect(false);
    const QByteArray c = print.code.toUtf8();
    exec("BEGIN", {}, what, false);
    try {
        exec("INSERT INTO tavrel_codes(code, first_desk) VALUES ($1, $2)"
             " ON CONFLICT (code) DO UPDATE SET code = EXCLUDED.code",
             {c, desk_.toUtf8()}, what, false);
        exec("INSERT INTO tavrel_prints(code, label, row_no, copies, printed_at, state, desk, session)"
             " VALUES ($1, $2, $3::integer, $4::integer, to_timestamp($5::double precision / 1000),"
             " 'printed', $6, $7)",
             {c, print.label.toUtf8(), QByteArray::number(print.row), QByteArray::number(print.copies),
              msecs(print.at), desk_.toUtf8(), session_},
             what, false);
        exec("COMMIT", {}, what, false);
    } catch (...) {
        if (conn_ && PQstatus(conn_) == CONNECTION_OK)
            PQclear(PQexec(conn_, "ROLLBACK"));
        throw;
    }
}

void PgPrintJournal::release(qint64 claim) {
    open_.remove(claim);
    connect();
    exec("DELETE FROM tavrel_prints WHERE id = $1::bigint AND state = 'claimed'", {QByteArray::number(claim)},
         QStringLiteral("код не освобождён"));
}

QHash<QString, QDateTime> PgPrintJournal::firstPrints() {
    Result r = read("tavrel_first_prints",
                    "SELECT code, (extract(epoch FROM min(printed_at)) * 1000)::bigint FROM tavrel_prints"
                    " GROUP BY code",
                    {}, QStringLiteral("журнал не читается"));
    QHash<QString, QDateTime> out;
    out.reserve(r.rows());
    for (int i = 0; i < r.rows(); ++i)
        out.insert(r.text(i, 0), r.time(i, 1));
    return out;
}

int PgPrintJournal::printCount(const QString& code) {
    Result r = read("tavrel_print_count", "SELECT count(*) FROM tavrel_prints WHERE code = $1",
                    {code.toUtf8()}, QStringLiteral("журнал не читается"));
    return int(r.number(0, 0));
}

std::optional<QDateTime> PgPrintJournal::firstPrint(const QString& code) {
    Result r = read("tavrel_first_print",
                    "SELECT (extract(epoch FROM min(printed_at)) * 1000)::bigint FROM tavrel_prints"
                    " WHERE code = $1",
                    {code.toUtf8()}, QStringLiteral("журнал не читается"));
    if (r.isNull(0, 0))
        return std::nullopt;
    return r.time(0, 0);
}

QString PgPrintJournal::holderOf(const QString& code) {
    Result r = read("tavrel_holder", "SELECT desk FROM tavrel_prints WHERE code = $1 ORDER BY id LIMIT 1",
                    {code.toUtf8()}, QStringLiteral("журнал не читается"));
    return r.rows() == 0 ? QString() : r.text(0, 0);
}

std::vector<JournalEntry> PgPrintJournal::takeUnfinishedClaims() {
    // This desk's claims that an earlier run left open; other desks hand out their own.
    const QString what = QStringLiteral("журнал не читается");
    connect();
    Result r =
        exec("UPDATE tavrel_prints SET state = 'unknown'"
             " WHERE state = 'claimed' AND desk = $1 AND session <> $2"
             " RETURNING code, label, row_no, copies, (extract(epoch FROM printed_at) * 1000)::bigint, id",
             {desk_.toUtf8(), session_}, what);
    std::vector<std::pair<qint64, JournalEntry>> rows;
    for (int i = 0; i < r.rows(); ++i)
        rows.push_back(
            {r.number(i, 5),
             {r.text(i, 0), r.text(i, 1), int(r.number(i, 2)), int(r.number(i, 3)), r.time(i, 4)}});
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<JournalEntry> out;
    for (auto& [id, e] : rows)
        out.push_back(std::move(e));
    return out;
}

} // namespace tavrel::print
