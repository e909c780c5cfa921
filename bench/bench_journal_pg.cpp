// The shared print journal on a local PostgreSQL server that the benchmark starts itself: one
// claim's round trip, and two desks scanning one barcode on a 10,000-row table.
#include "../tests/common/StationFakes.h"
#include "../tests/journal_pg/PgServer.h"
#include "BenchSupport.h"
#include "log/OperationLog.h"
#include "print/PgPrintJournal.h"
#include "print/PrintStation.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavrel::print;

namespace {

PgServer* server = nullptr;
const QString kBarcode = QStringLiteral("4601234567890");

QString code(int n) {
    return QStringLiteral("0104601234567890215'Ab%1\x1d"
                          "93xY")
        .arg(n, 7, 10, QLatin1Char('0'));
}

void BM_ClaimRoundTrip(benchmark::State& state) {
    PgPrintJournal j(server->newDatabase(), QStringLiteral("bench"));
    j.printCount(code(0)); // connected, schema made
    std::vector<double> ms;
    int n = 0;
    for (auto _ : state) {
        QString holder;
        ++n;
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(j.claimIfUnchanged(code(n), QStringLiteral("КИЗ"), n, 1,
                                                    QDateTime::currentDateTime(), 0, holder));
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms.empty() ? 0 : ms[ms.size() / 2];
}
BENCHMARK(BM_ClaimRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(2000);

// Two desk processes, 5,000 scans each of one barcode on their own copies of a 10,000-row table.
void BM_TwoDesksOneBarcode(benchmark::State& state) {
    constexpr int kRows = 10000, kScans = 5000;
    for (auto _ : state) {
        const QString url = server->newDatabase();
        PgPrintJournal(url, QStringLiteral("set-up")).printCount(code(0));
        char dirTemplate[] = "/tmp/tavrel-bench-XXXXXX";
        const QString dir = QString::fromLocal8Bit(mkdtemp(dirTemplate));
        std::vector<pid_t> desks;
        for (int d = 0; d < 2; ++d) {
            const pid_t child = fork();
            if (child == 0) {
                WorkingTable table;
                table.setRows(kRows + 1);
                for (int r = 1; r <= kRows; ++r) {
                    table.setCell(KizCode, r, code(r));
                    table.setCell(FullKizText, r, code(r));
                    table.setCell(Barcode, r, kBarcode);
                }
                LabelVariables vars;
                CodePrinter printer;
                NoView view;
                bench::NoDialogs dialogs;
                tavrel::log::OperationLog log{[](const QString&) {}};
                PgPrintJournal journal(url, QStringLiteral("desk%1").arg(d));
                PrintStation::Setup s;
                s.table = &table;
                s.variables = &vars;
                s.engine = &printer;
                s.view = &view;
                s.log = &log;
                s.dialogs = &dialogs;
                s.journal = &journal;
                PrintStation station(s);
                for (int i = 0; i < kScans; ++i) {
                    const int row = station.scan(kBarcode, {true, false, false});
                    station.printTimerFired(LabelKind::Kiz, row);
                }
                QFile f(dir + QStringLiteral("/desk%1").arg(d));
                if (!f.open(QIODevice::WriteOnly))
                    _exit(2);
                f.write(printer.handedOver.join(u'\n').toUtf8());
                f.close();
                _exit(0);
            }
            desks.push_back(child);
        }
        for (pid_t p : desks)
            waitpid(p, nullptr, 0);
        state.PauseTiming();
        std::multiset<QString> all;
        for (int d = 0; d < 2; ++d) {
            QFile f(dir + QStringLiteral("/desk%1").arg(d));
            if (f.open(QIODevice::ReadOnly))
                for (const QString& k : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts))
                    all.insert(k);
            f.remove();
        }
        rmdir(dir.toLocal8Bit().constData());
        const std::set<QString> distinct(all.begin(), all.end());
        state.counters["printed"] = double(all.size());
        state.counters["distinct"] = double(distinct.size());
        if (all.size() != distinct.size() || int(distinct.size()) != kRows)
            state.SkipWithError("a code was printed twice or not at all");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TwoDesksOneBarcode)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (PgServer::binDir().isEmpty()) {
        fprintf(stderr, "PostgreSQL server binaries are not installed (the postgresql package)\n");
        return 0;
    }
    PgServer pg;
    if (!pg.running()) {
        fprintf(stderr, "the server did not start: %s\n", qPrintable(pg.error()));
        return 1;
    }
    server = &pg;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
