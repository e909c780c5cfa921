// The print journal's cost per printed code: the claim that must be on the disk before the label
// goes out, and the claim with its confirmation as a print makes them.
#include "print/SqlitePrintJournal.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavrel::print;

namespace {

QString code(int64_t n) {
    return QStringLiteral("0104601234567893215Zz%1\x1d"
                          "93abcd")
        .arg(n, 10, 10, QLatin1Char('0'));
}

void BM_Claim(benchmark::State& state) {
    QTemporaryDir dir;
    SqlitePrintJournal journal(dir.filePath("prints.sqlite"));
    int64_t n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(journal.claim(code(n++), QStringLiteral("КИЗ"), 1, 1, QDateTime::currentDateTime()));
}
BENCHMARK(BM_Claim)->Unit(benchmark::kMicrosecond);

void BM_ClaimAndConfirm(benchmark::State& state) {
    QTemporaryDir dir;
    SqlitePrintJournal journal(dir.filePath("prints.sqlite"));
    int64_t n = 0;
    for (auto _ : state)
        journal.confirm(journal.claim(code(n++), QStringLiteral("КИЗ"), 1, 1, QDateTime::currentDateTime()));
}
BENCHMARK(BM_ClaimAndConfirm)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
