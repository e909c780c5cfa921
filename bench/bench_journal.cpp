// The print journal's cost per printed code: the claim that must be on the disk before the label
// goes out, and the claim with its confirmation as a print makes them; and the look-up a print
// search makes per row.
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

// What a print search asks for each row it passes: how many prints of a code the journal holds
// (its statement stays prepared), in a journal of 10,000 codes.
void BM_PrintCount(benchmark::State& state) {
    QTemporaryDir dir;
    SqlitePrintJournal journal(dir.filePath("prints.sqlite"));
    for (int64_t n = 0; n < 10000; n += 2)
        journal.recordPrint(code(n), QStringLiteral("КИЗ"), 1, QDateTime::currentDateTime());
    int64_t n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(journal.printCount(code(n++ % 10000)));
}
BENCHMARK(BM_PrintCount)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
