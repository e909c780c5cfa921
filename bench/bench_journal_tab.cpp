// The tab "Журнал печати" on a journal of 1,000,000 codes over 100 days (10,000 a day), on the
// desk's SQLite file and on a PostgreSQL server the benchmark starts itself: the tab opened on
// today's codes, scrolled, filtered by a text over a month and by the table's codes, a code found
// by its identification part, and today's codes exported.
#include "../tests/journal_pg/PgServer.h"
#include "BenchSupport.h"
#include "journal/JournalPanel.h"
#include "log/OperationLog.h"
#include "print/JournalBrowser.h"
#include "print/PgPrintJournal.h"
#include "print/SqlitePrintJournal.h"
#include "table/Columns.h"
#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

using namespace tavrel;
using namespace tavrel::print;

namespace {

constexpr int kEntries = 1000000;
constexpr int kPerDay = 10000;

QString code(int n) {
    return QStringLiteral("0104601234567890215Ab'%1\x1d"
                          "91EE06\x1d"
                          "92a+B/c=%2")
        .arg(n, 9, 10, QLatin1Char('0'))
        .arg(n, 38, 10, QLatin1Char('0'));
}

// Entry n was printed (n / kPerDay) days before today's last one, the newest last.
QDateTime printedAt(int n) {
    const int back = kEntries - 1 - n;
    const QDateTime end(QDate::currentDate(), QTime(20, 0));
    return end.addDays(-(back / kPerDay)).addMSecs(-qint64(back % kPerDay) * 4000);
}

QTemporaryDir* scratch = nullptr;
PgServer* server = nullptr;
QString sqlitePath, pgUrl;

void makeSqlite() {
    sqlitePath = scratch->filePath(QStringLiteral("table_prints.sqlite"));
    SqlitePrintJournal(sqlitePath).firstPrints(); // the journal's own schema
    sqlite3* db = nullptr;
    sqlite3_open(sqlitePath.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO prints(code, label, row, printed_at, state, copies, session)"
                       " VALUES(?1, 'КИЗ', ?2, ?3, 'printed', 1, 'bench')",
                       -1, &st, nullptr);
    for (int n = 0; n < kEntries; ++n) {
        const QByteArray c = code(n).toUtf8(), at = printedAt(n).toString(Qt::ISODateWithMs).toUtf8();
        sqlite3_bind_text(st, 1, c.constData(), int(c.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 2, n % 100000 + 1);
        sqlite3_bind_text(st, 3, at.constData(), int(at.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void makePg() {
    pgUrl = server->newDatabase();
    PgPrintJournal(pgUrl, QStringLiteral("bench")).firstPrints(); // the journal's own schema
    pg_conn* c = PQconnectdb(pgUrl.toUtf8().constData());
    const QByteArray end = QByteArray::number(printedAt(kEntries - 1).toMSecsSinceEpoch());
    const QByteArray sql =
        "INSERT INTO tavrel_codes(code, first_desk) SELECT '0104601234567890215Ab''' || lpad(n::text, 9, "
        "'0') ||"
        " chr(29) || '91EE06' || chr(29) || '92a+B/c=' || lpad(n::text, 38, '0'), 'bench'"
        " FROM generate_series(0, 999999) n;"
        "INSERT INTO tavrel_prints(code, label, row_no, copies, printed_at, state, desk, session)"
        " SELECT code, 'КИЗ', 1, 1, to_timestamp(" +
        end +
        "::double precision / 1000) - ((999999 - n) / 10000) * interval '1 day'"
        " - ((999999 - n) % 10000) * interval '4 seconds', 'printed', 'стол-' || (n % 3 + 1), 'bench'"
        " FROM (SELECT code, substr(code, 23, 9)::int AS n FROM tavrel_codes) s ORDER BY n;"
        "ANALYZE;";
    PGresult* r = PQexec(c, sql.constData());
    if (PQresultStatus(r) != PGRES_COMMAND_OK)
        fprintf(stderr, "%s\n", PQerrorMessage(c));
    PQclear(r);
    PQfinish(c);
}

// A desk that opens the tab: its own browser of the journal and the tab's panel.
struct Tab {
    WorkingTable table;
    bench::NoDialogs dialogs;
    log::OperationLog log{[](const QString&) {}};
    std::unique_ptr<PrintJournal> journal;
    std::unique_ptr<JournalBrowser> browser;
    std::unique_ptr<journal::JournalPanel> panel;
    explicit Tab(bool pg, int tableRows = 0) {
        if (pg)
            journal = std::make_unique<PgPrintJournal>(pgUrl, QStringLiteral("стол-1"));
        else
            journal = std::make_unique<SqlitePrintJournal>(sqlitePath);
        table.setRows(tableRows + 1);
        // The table holds today's codes.
        for (int r = 1; r <= tableRows; ++r)
            table.setCell(table::KizCode, r, code(kEntries - r));
        browser = browseJournal(*journal, QStringLiteral("стол-1"));
        journal::JournalPanel::Setup s;
        s.browser = browser.get();
        s.table = &table;
        s.log = &log;
        s.dialogs = &dialogs;
        panel = std::make_unique<journal::JournalPanel>(s);
    }
};

void BM_OpenOnToday(benchmark::State& state) {
    for (auto _ : state) {
        Tab tab(state.range(0));
        tab.panel->apply(journal::JournalPanel::todayFilter());
        benchmark::DoNotOptimize(tab.panel->model().rowCount());
    }
}

void BM_ScrollTwentyPages(benchmark::State& state) {
    Tab tab(state.range(0));
    for (auto _ : state) {
        tab.panel->apply(journal::JournalPanel::todayFilter());
        for (int i = 0; i < 20; ++i)
            tab.panel->model().fetchMore({});
        benchmark::DoNotOptimize(tab.panel->model().rowCount());
    }
}

void BM_TextOverAMonth(benchmark::State& state) {
    Tab tab(state.range(0));
    journal::JournalPanel::Filter f = journal::JournalPanel::todayFilter();
    f.from = f.from.addDays(-30);
    f.text = QStringLiteral("Ab'000999"); // a thousand codes of the last days
    for (auto _ : state) {
        tab.panel->apply(f);
        benchmark::DoNotOptimize(tab.panel->model().rowCount());
    }
}

// The worst text: one no code has, so the month's 300,000 first prints are all looked at.
void BM_TextNoCodeHasOverAMonth(benchmark::State& state) {
    Tab tab(state.range(0));
    journal::JournalPanel::Filter f = journal::JournalPanel::todayFilter();
    f.from = f.from.addDays(-30);
    f.text = QStringLiteral("нет такого");
    for (auto _ : state) {
        tab.panel->apply(f);
        benchmark::DoNotOptimize(tab.panel->model().rowCount());
    }
}

void BM_OnlyTheTablesCodes(benchmark::State& state) {
    Tab tab(state.range(0), 100000);
    journal::JournalPanel::Filter f = journal::JournalPanel::todayFilter();
    f.from = f.from.addDays(-30);
    f.onlyTable = true;
    for (auto _ : state) {
        tab.panel->apply(f);
        benchmark::DoNotOptimize(tab.panel->model().rowCount());
    }
}

void BM_FindAnOldCodeWithoutItsTail(benchmark::State& state) {
    Tab tab(state.range(0));
    for (auto _ : state) {
        tab.panel->apply(journal::JournalPanel::todayFilter());
        if (tab.panel->find(code(123457).left(31)) < 0)
            state.SkipWithError("not found");
    }
}

void BM_ExportTodayCsv(benchmark::State& state) {
    Tab tab(state.range(0));
    tab.panel->apply(journal::JournalPanel::todayFilter());
    const QString path = scratch->filePath(QStringLiteral("today.csv"));
    for (auto _ : state)
        benchmark::DoNotOptimize(tab.panel->exportTo(path));
}

void BM_ExportTodayXlsx(benchmark::State& state) {
    Tab tab(state.range(0));
    tab.panel->apply(journal::JournalPanel::todayFilter());
    const QString path = scratch->filePath(QStringLiteral("today.xlsx"));
    for (auto _ : state)
        benchmark::DoNotOptimize(tab.panel->exportTo(path));
}

void backends(benchmark::internal::Benchmark* b) {
    b->ArgName("postgres")->Arg(0);
    if (server)
        b->Arg(1);
    b->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    scratch = &dir;
    std::unique_ptr<PgServer> pg;
    if (!PgServer::binDir().isEmpty()) {
        pg = std::make_unique<PgServer>();
        if (pg->running())
            server = pg.get();
        else
            fprintf(stderr, "the server did not start: %s\n", qPrintable(pg->error()));
    }
    makeSqlite();
    if (server)
        makePg();
    {
        // The tab's indexes are made once, at its first opening: not part of any measurement.
        Tab(false).panel->apply(journal::JournalPanel::todayFilter());
        if (server)
            Tab(true).panel->apply(journal::JournalPanel::todayFilter());
    }
    BENCHMARK(BM_OpenOnToday)->Apply(backends);
    BENCHMARK(BM_ScrollTwentyPages)->Apply(backends);
    BENCHMARK(BM_TextOverAMonth)->Apply(backends);
    BENCHMARK(BM_TextNoCodeHasOverAMonth)->Apply(backends);
    BENCHMARK(BM_OnlyTheTablesCodes)->Apply(backends);
    BENCHMARK(BM_FindAnOldCodeWithoutItsTail)->Apply(backends);
    BENCHMARK(BM_ExportTodayCsv)->Apply(backends);
    BENCHMARK(BM_ExportTodayXlsx)->Apply(backends);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
