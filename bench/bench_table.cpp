// Table file speed and model size for a realistic invoice of 100,000 marking codes.
#include "BenchSupport.h"
#include "table/TableFile.h"
#include "table/WorkingTable.h"
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
