// The print search at the window (Enter's search, its log line shown in the log box) against a
// hash lookup of the same barcode, and the first search after a table has loaded against the
// second, on tables of 100,000 and 1,000,000 rows. Each figure is a ratio within one run.
#include "BenchSupport.h"
#include "app/Unit_main.h"
#include "platform/Fonts.h"
#include "table/ColumnIndex.h"
#include "table/TableFile.h"
#include "table/ui/TableGrid.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <map>

using namespace tavrel::table;

namespace {

const QString kBarcode = QStringLiteral("2900000000017"); // the table's last row, its only row

// A table file of `rows` rows written once per size.
QString tableDir(int rows) {
    static QTemporaryDir root;
    static std::map<int, QString> made;
    if (made.count(rows))
        return made[rows];
    const QString dir = root.filePath(QString::number(rows)) + QLatin1Char('/');
    QDir().mkpath(dir);
    WorkingTable t;
    bench::fill(t, rows);
    t.setCell(Barcode, rows, kBarcode);
    bench::NoDialogs yes;
    tablefile::save(t, dir + QStringLiteral("table.db"), yes);
    return made[rows] = dir;
}

struct Desk {
    bench::NoDialogs dialogs;
    std::unique_ptr<Tmainform> window;
    explicit Desk(const QString& dir) {
        Tmainform::Setup setup;
        setup.myDir = dir;
        setup.settingsFile = dir + QStringLiteral("tavrel.ini");
        setup.dialogs = &dialogs;
        window = std::make_unique<Tmainform>(setup);
    }
};

// The peer of a search: every barcode of the table to its (last) row in a QHash.
QHash<QString, int> barcodeHash(const WorkingTable& table) {
    QHash<QString, int> hash;
    for (int r = 1; r < table.rows(); ++r)
        hash.insert(table.cell(Barcode, r), r);
    return hash;
}

// The search's time with its turn of the event loop (the log line shown, the row drawn);
// `searchOnly` gets the search's own part.
double searchMs(Tmainform& w, double* searchOnly = nullptr) {
    QElapsedTimer t;
    t.start();
    const int row = w.Search_in_table(kBarcode);
    if (searchOnly)
        *searchOnly += double(t.nsecsElapsed()) / 1e6;
    QCoreApplication::processEvents(); // the turn ends: the log line is shown
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (row <= 0) {
        std::fprintf(stderr, "the search found nothing\n");
        std::exit(1);
    }
    return ms;
}

// A search at the window against a QHash lookup of the barcode in a hash of every barcode;
// "without_turn" is the search before its turn of the event loop ends.
void BM_SearchAgainstHashLookup(benchmark::State& state) {
    const int rows = int(state.range(0));
    Desk d(tableDir(rows));
    d.window->btn_read_kis_dbClick();
    const QHash<QString, int> hash = barcodeHash(d.window->table());
    double search = 0, searchOnly = 0, lookup = 0;
    for (auto _ : state) {
        search += searchMs(*d.window, &searchOnly);
        constexpr int kLookups = 1000;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kLookups; ++i)
            benchmark::DoNotOptimize(hash.value(kBarcode));
        lookup += double(t.nsecsElapsed()) / 1e6 / kLookups;
    }
    const auto avg = [](double v) { return benchmark::Counter(v, benchmark::Counter::kAvgIterations); };
    state.counters["search_us"] = avg(search * 1000);
    state.counters["without_turn_us"] = avg(searchOnly * 1000);
    state.counters["lookup_us"] = avg(lookup * 1000);
    state.counters["search_over_lookup"] = search / lookup;
}
BENCHMARK(BM_SearchAgainstHashLookup)
    ->Arg(100000)
    ->Arg(1000000)
    ->ArgName("rows")
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

// Where a search's time goes, each part timed alone on the loaded window: the table's own search
// (the barcode's rows from the index and the first one without a printed mark) against the same
// hash lookup, then the window's parts, its log line and the row made current. The journal's
// print count for the row found is bench_journal's BM_PrintCount.
void BM_SearchParts(benchmark::State& state) {
    const int rows = int(state.range(0));
    Desk d(tableDir(rows));
    d.window->btn_read_kis_dbClick();
    QCoreApplication::processEvents();
    WorkingTable& table = d.window->table();
    ColumnIndex byBarcode(table, Barcode);
    byBarcode.prepare();
    const QHash<QString, int> hash = barcodeHash(table);
    constexpr int kRepeats = 1000;
    double tableSearch = 0, lookup = 0, logLine = 0, current = 0;
    const auto timed = [](double& sum, const auto& step) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kRepeats; ++i)
            step();
        sum += double(t.nsecsElapsed()) / 1e3 / kRepeats;
    };
    int found = 0;
    for (auto _ : state) {
        timed(tableSearch, [&] {
            const QByteArray wanted = kBarcode.toUtf8();
            found = 0;
            for (const int r : byBarcode.rowsWith(std::string_view(wanted.constData(), size_t(wanted.size()))))
                if (table.isCellEmpty(Printed, r)) {
                    found = r;
                    break;
                }
            benchmark::DoNotOptimize(found);
        });
        timed(lookup, [&] { benchmark::DoNotOptimize(hash.value(kBarcode)); });
        timed(logLine, [&] {
            d.window->Write_log(QStringLiteral("Нашли не распечатанный КИЗ в строке") + QString::number(found));
        });
        QCoreApplication::processEvents(); // the lines reach the box, outside the timing
        timed(current, [&] { d.window->sg_kis->selectRow(found); });
    }
    if (found != rows) {
        state.SkipWithError("the table search found another row");
        return;
    }
    const auto avg = [](double v) { return benchmark::Counter(v, benchmark::Counter::kAvgIterations); };
    state.counters["table_search_us"] = avg(tableSearch);
    state.counters["lookup_us"] = avg(lookup);
    state.counters["table_search_over_lookup"] = tableSearch / lookup;
    state.counters["log_line_us"] = avg(logLine);
    state.counters["current_row_us"] = avg(current);
}
BENCHMARK(BM_SearchParts)->Arg(100000)->Arg(1000000)->ArgName("rows")->Iterations(20)->Unit(benchmark::kMicrosecond);

// The table loaded as "Загрузить из БД" loads it, then two searches; the ratio is the first's
// time over the second's.
void BM_FirstSearchAfterLoading(benchmark::State& state) {
    const int rows = int(state.range(0));
    const QString dir = tableDir(rows);
    double load = 0, first = 0, second = 0, firstOwn = 0, secondOwn = 0;
    for (auto _ : state) {
        Desk d(dir);
        QElapsedTimer t;
        t.start();
        d.window->btn_read_kis_dbClick();
        QCoreApplication::processEvents();
        load += double(t.nsecsElapsed()) / 1e6;
        first += searchMs(*d.window, &firstOwn);
        second += searchMs(*d.window, &secondOwn);
    }
    const auto avg = [](double v) { return benchmark::Counter(v, benchmark::Counter::kAvgIterations); };
    state.counters["load_ms"] = avg(load);
    state.counters["first_ms"] = avg(first);
    state.counters["second_ms"] = avg(second);
    state.counters["first_over_second"] = first / second;
    state.counters["first_without_turn_ms"] = avg(firstOwn);
    state.counters["second_without_turn_ms"] = avg(secondOwn);
}
BENCHMARK(BM_FirstSearchAfterLoading)
    ->Arg(100000)
    ->Arg(1000000)
    ->ArgName("rows")
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    tavrel::platform::registerProgramFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
