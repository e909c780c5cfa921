// Table file speed and model size for a realistic invoice of 100,000 marking codes.
#include "BenchSupport.h"
#include "platform/Codepage.h"
#include "table/ColumnIndex.h"
#include "table/TableFile.h"
#include "table/WorkingTable.h"
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>

using namespace tavrel::table;

namespace {

using bench::fill;
using bench::kRows;
using bench::NoDialogs;

void BM_SaveTable(benchmark::State& state) {
    WorkingTable t;
    fill(t);
    QTemporaryDir dir;
    NoDialogs dialogs;
    const QString path = dir.filePath("table.db");
    for (auto _ : state)
        tablefile::save(t, path, dialogs);
    state.counters["file_MB"] = double(QFile(path).size()) / 1e6;
}
BENCHMARK(BM_SaveTable)->Unit(benchmark::kMillisecond);

void BM_LoadTable(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("table.db");
    {
        WorkingTable t;
        fill(t);
        NoDialogs dialogs;
        tablefile::save(t, path, dialogs);
    }
    size_t memory = 0;
    for (auto _ : state) {
        WorkingTable t;
        tablefile::load(t, path);
        memory = t.memoryUse();
        benchmark::DoNotOptimize(t.rows());
    }
    const double fileSize = double(QFile(path).size());
    state.counters["file_MB"] = fileSize / 1e6;
    state.counters["model_MB"] = double(memory) / 1e6;
    state.counters["model_per_file"] = double(memory) / fileSize;
}
BENCHMARK(BM_LoadTable)->Unit(benchmark::kMillisecond);

// The floor to hold the load against: the same file read and converted the naive way, every cell
// decoded from the code page into its own string, no checks and no model.
void BM_LoadNaive(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("table.db");
    {
        WorkingTable t;
        fill(t);
        NoDialogs dialogs;
        tablefile::save(t, path, dialogs);
    }
    for (auto _ : state) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const QByteArray bytes = f.readAll();
        std::vector<std::vector<std::string>> rows(1);
        std::string cell;
        for (const char c : bytes) {
            if (c == tablefile::kCellSeparator || c == tablefile::kRowTerminator) {
                rows.back().push_back(std::move(cell));
                cell.clear();
                if (c == tablefile::kRowTerminator)
                    rows.emplace_back();
            } else {
                tavrel::platform::ansi::appendDecodedUtf8(cell, &c, 1);
            }
        }
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_LoadNaive)->Unit(benchmark::kMillisecond);

// Peak memory of loading a table of a million rows, against the file's size: the load runs in
// a fresh process of this program (`--load-table FILE`), which prints its own peak resident
// size. `peak_per_file` includes the process's own start-up memory and the barcode index that
// every load builds.

void BM_PeakMemoryOfAMillionRowTable(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("table.db");
    {
        WorkingTable t;
        fill(t, 1000000);
        NoDialogs dialogs;
        tablefile::save(t, path, dialogs);
    }
    std::int64_t peakKiB = 0;
    for (auto _ : state)
        peakKiB = bench::childPeakKiB(QCoreApplication::applicationFilePath(),
                                      {QStringLiteral("--load-table"), path});
    if (peakKiB < 0)
        state.SkipWithError("the load failed");
    const double fileSize = double(QFile(path).size());
    state.counters["file_MB"] = fileSize / 1e6;
    state.counters["peak_MiB"] = double(peakKiB) / 1024;
    state.counters["peak_per_file"] = double(peakKiB) * 1024 / fileSize;
}
BENCHMARK(BM_PeakMemoryOfAMillionRowTable)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--load-table") == 0) {
        WorkingTable t;
        tablefile::load(t, QString::fromLocal8Bit(argv[2]));
        ColumnIndex byBarcode(t, Barcode); // built at every load, as the print search's index
        byBarcode.prepare();
        std::printf("%lld\n", static_cast<long long>(bench::peakResidentKiB()));
        return t.rows() > 1 ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
