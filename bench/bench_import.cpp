// The batch import's own work, the fixed timer pauses left out: "Открыть все файлы", the KIZ
// batch, the barcode lookup and the sticker texts, on desks written by
// samples/make_sample_desk.py. 1x is 20 KIZ workbooks of 500 codes, a report of 10,000 rows and
// a document of 500 tables; 2x and 4x have two and four times the workbooks and report rows.
//
//   build/bench/bench_import [--benchmark_filter=...]
//
// The desks are written once per run (Python, about a minute for all three sizes, and two more
// for the 100,000 codes of the memory benchmark).
#include "ImportBenchSupport.h"
#include "import/ImportChain.h"
#include "platform/Dialogs.h"
#include "platform/ErrorBox.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

using namespace tavrel;
using Next = import::ImportChain::Next;

namespace {

constexpr int kWorkbooks = 20, kCodes = 500, kArticles = 500;

// The desk of a scale, written on first use.
QString desk(int scale) {
    static QTemporaryDir root;
    static std::map<int, QString> made;
    if (made.count(scale))
        return made[scale];
    const QString dir = root.filePath(QStringLiteral("desk%1").arg(scale));
    bench::writeSampleDesk(dir,
                           {QStringLiteral("--workbooks"), QString::number(kWorkbooks * scale),
                            QStringLiteral("--codes"), QString::number(kCodes), QStringLiteral("--articles"),
                            QString::number(kArticles), QStringLiteral("--report-extra"),
                            QStringLiteral("0")},
                           900000);
    return made[scale] = dir;
}

// The whole import of a desk once; returns the codes imported.
int importOnce(const settings::DeskOptions& options) {
    bench::ImportRig<> rig;
    import::ImportChain& chain = rig.chain;
    const table::WorkingTable& table = rig.table;
    tavrel::platform::runGuarded(rig.dialogs, [&] {
        chain.openAllFiles(options);
        Next next = chain.startKizBatch(options);
        while (next == Next::FindKis)
            next = chain.findKis(options);
        chain.findNomExcel(options);
        chain.loadTextStickers(true);
    });
    const int rows = table.rows() - 1;
    return table.cell(table::StickerText, rows).isEmpty() || table.cell(table::Barcode, rows).isEmpty()
               ? -1
               : rows;
}

// The same work in Python: the KIZ workbooks and the report read with openpyxl in read-only
// (streaming) mode, the barcodes looked up in a dict, the sticker texts read with python-docx.
// Prints its own peak resident size in KiB.
const char* kOpenpyxlImport = R"(
import os, sys, openpyxl, docx
desk = sys.argv[1]
folder = os.path.join(desk, 'КИЗ')
rows = []
for name in sorted(os.listdir(folder)):
    wb = openpyxl.load_workbook(os.path.join(folder, name), read_only=True)
    texts = {}
    for r, row in enumerate(wb.worksheets[0].iter_rows(min_col=2, max_col=16, values_only=True), 1):
        if row[0] is not None:
            texts[r] = str(row[0])
        if row[-1]:
            rows.append([name, str(row[-1]), texts.get(r - 2, ''), texts.get(r - 10, ''), texts.get(r - 13, '')])
    wb.close()
wb = openpyxl.load_workbook(os.path.join(desk, 'Отчет по КИЗ.xlsx'), read_only=True)
barcodes = {}
for row in wb.worksheets[0].iter_rows(min_col=1, max_col=11, values_only=True):
    if row[-1] is not None:
        barcodes.setdefault(str(row[-1]), row[0])
wb.close()
for r in rows:
    r.append(barcodes.get(r[1]))
stickers = [t.cell(0, 0).text for t in docx.Document(os.path.join(desk, 'Тексты стикеров.docx')).tables]
assert rows and rows[-1][-1] is not None and stickers
for line in open('/proc/self/status'):
    if line.startswith('VmHWM:'):
        print(line.split()[1])
)";

// Peak memory of the import against the openpyxl script's, both in fresh processes of their
// own in this run: `ratio` is the import's peak over the script's.
void BM_ImportPeakMemory(benchmark::State& state) {
    const int scale = int(state.range(0));
    const QString dir = desk(scale);
    qint64 ours = 0, script = 0;
    for (auto _ : state) {
        ours = bench::childPeakKiB(QCoreApplication::applicationFilePath(),
                                   {QStringLiteral("--import-desk"), dir});
        script = bench::childPeakKiB(QStringLiteral("/usr/bin/python3"),
                                     {QStringLiteral("-c"), QString::fromUtf8(kOpenpyxlImport), dir});
    }
    if (ours < 0 || script < 0)
        state.SkipWithError("the import or the openpyxl script failed");
    state.counters["codes"] = kWorkbooks * kCodes * scale;
    state.counters["import_MiB"] = double(ours) / 1024;
    state.counters["openpyxl_MiB"] = double(script) / 1024;
    state.counters["ratio"] = double(ours) / double(script);
}
BENCHMARK(BM_ImportPeakMemory)->Arg(10)->ArgName("scale")->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Import(benchmark::State& state) {
    const int scale = int(state.range(0));
    const QString dir = desk(scale);
    const settings::DeskOptions options = bench::sampleDeskOptions(dir);
    double openMs = 0, scanMs = 0, lookupMs = 0, stickerMs = 0;
    int rows = 0;
    for (auto _ : state) {
        bench::ImportRig<> rig;
        import::ImportChain& chain = rig.chain;
        const table::WorkingTable& table = rig.table;
        QElapsedTimer t;
        t.start();
        const auto lap = [&t](double& ms) {
            ms += double(t.nsecsElapsed()) / 1e6;
            t.restart();
        };
        tavrel::platform::runGuarded(rig.dialogs, [&] {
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
    if (argc == 3 && std::strcmp(argv[1], "--import-desk") == 0) {
        const int codes = importOnce(bench::sampleDeskOptions(QString::fromLocal8Bit(argv[2])));
        std::printf("%lld\n", static_cast<long long>(bench::peakResidentKiB()));
        return codes > 0 ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
