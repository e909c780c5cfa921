// The batch import's own work, the fixed timer pauses left out: "Открыть все файлы", the KIZ
// batch, the barcode lookup and the sticker texts, on desks written by
// samples/make_sample_desk.py. 1x is 20 KIZ workbooks of 500 codes, a report of 10,000 rows and
// a document of 500 tables; 2x and 4x have two and four times the workbooks and report rows.
//
//   build/bench/bench_import [--benchmark_filter=...]
//
// The desks are written once per run (Python, about a minute for all three sizes).
#include "BenchSupport.h"
#include "import/ImportChain.h"
#include "import/ImportView.h"
#include "log/OperationLog.h"
#include "office/embedded/Clipboard.h"
#include "office/embedded/EmbeddedAutomation.h"
#include "platform/Dialogs.h"
#include "platform/ErrorBox.h"
#include "table/WorkingTable.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <map>

using namespace tavrel;
using Next = import::ImportChain::Next;

namespace {

constexpr int kWorkbooks = 20, kCodes = 500, kArticles = 500;

struct Quiet : import::ImportView {
    void showKizFiles(const QStringList&) override {}
    void showProgress(int, int) override {}
    void showLoadedRows(const QString&) override {}
    void bringToFront() override {}
    void processPendingMessages() override {}
};

struct NoClipboard : office::embedded::Clipboard {
    void setText(const QString&) override {}
};

// A failure would make the figure meaningless: stop loudly.
class FailingDialogs : public bench::NoDialogs {
  public:
    void error(const QString& text) override {
        std::fprintf(stderr, "import failed: %s\n", qPrintable(text));
        std::exit(1);
    }
};

// The desk of a scale, written on first use.
QString desk(int scale) {
    static QTemporaryDir root;
    static std::map<int, QString> made;
    if (made.count(scale))
        return made[scale];
    const QString dir = root.filePath(QStringLiteral("desk%1").arg(scale));
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(TAVREL_SOURCE_DIR "/samples/make_sample_desk.py"), dir,
             QStringLiteral("--workbooks"), QString::number(kWorkbooks * scale), QStringLiteral("--codes"),
             QString::number(kCodes), QStringLiteral("--articles"), QString::number(kArticles),
             QStringLiteral("--report-extra"), QStringLiteral("0")});
    if (!p.waitForFinished(900000) || p.exitCode() != 0) {
        std::fprintf(stderr, "make_sample_desk.py failed\n");
        std::exit(1);
    }
    return made[scale] = dir;
}

void BM_Import(benchmark::State& state) {
    const int scale = int(state.range(0));
    const QString dir = desk(scale);
    settings::DeskOptions options;
    options.kizFolder = dir + QStringLiteral("/КИЗ");
    options.kizReportFile = dir + QStringLiteral("/Отчет по КИЗ.xlsx");
    options.stickerTextFile = dir + QStringLiteral("/Тексты стикеров.docx");
    double openMs = 0, scanMs = 0, lookupMs = 0, stickerMs = 0;
    int rows = 0;
    for (auto _ : state) {
        NoClipboard clipboard;
        office::embedded::EmbeddedServices services;
        services.clipboard = &clipboard;
        office::embedded::EmbeddedAutomation automation(services);
        table::WorkingTable table;
        log::OperationLog log({});
        FailingDialogs dialogs;
        Quiet view;
        import::ImportChain chain({&automation, &table, &log, &dialogs, &view});
        QElapsedTimer t;
        t.start();
        const auto lap = [&t](double& ms) {
            ms += double(t.nsecsElapsed()) / 1e6;
            t.restart();
        };
        tavrel::platform::runGuarded(dialogs, [&] {
            chain.openAllFiles(options);
            lap(openMs);
            Next next = chain.startKizBatch(options);
            while (next == Next::FindKis)
                next = chain.findKis(options);
            lap(scanMs);
            next = chain.findNomExcel(options);
            lap(lookupMs);
            chain.loadTextStickers(true);
            lap(stickerMs);
        });
        rows = table.rows() - 1;
        if (table.cell(table::StickerText, rows).isEmpty() || table.cell(table::Barcode, rows).isEmpty())
            state.SkipWithError("the last row has no barcode or no sticker text");
    }
    const auto avg = [](double v) { return benchmark::Counter(v, benchmark::Counter::kAvgIterations); };
    state.counters["codes"] = rows;
    state.counters["open_ms"] = avg(openMs);
    state.counters["scan_ms"] = avg(scanMs);
    state.counters["lookup_ms"] = avg(lookupMs);
    state.counters["stickers_ms"] = avg(stickerMs);
    state.SetItemsProcessed(int64_t(state.iterations()) * rows);
}
BENCHMARK(BM_Import)->Arg(1)->Arg(2)->Arg(4)->ArgName("scale")->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
