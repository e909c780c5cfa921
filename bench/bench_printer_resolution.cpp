// Learning a printer's resolution on the print path: asking CUPS (one IPP round trip), and the
// answer from memory once the printer is known (target under 1 ms per label), plus reading the
// printer's calibration from the settings file, which every label does.
// The CUPS measurements need the test queues of scripts/cups-test-queue.sh.
#include "report/PrinterCalibration.h"
#include "report/ui/PrinterResolutionCache.h"
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavrel::report;

namespace {

const QString kQueue = QStringLiteral("tavrel-zpl203");

void BM_ResolutionAskedFromCups(benchmark::State& state) {
    if (!queryCupsPrinterRaster(kQueue).isKnown()) {
        state.SkipWithError("no CUPS queue tavrel-zpl203 (scripts/cups-test-queue.sh adds it)");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(queryCupsPrinterRaster(kQueue));
}
BENCHMARK(BM_ResolutionAskedFromCups)->Unit(benchmark::kMillisecond);

void BM_ResolutionOfAKnownPrinter(benchmark::State& state) {
    PrinterResolutionCache cache;
    if (!cache.rasterOf(kQueue).isKnown()) {
        state.SkipWithError("no CUPS queue tavrel-zpl203 (scripts/cups-test-queue.sh adds it)");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.rasterOf(kQueue));
}
BENCHMARK(BM_ResolutionOfAKnownPrinter)->Unit(benchmark::kMicrosecond);

// A desk's settings file of a few dozen lines with the printer's section at the end.
void BM_CalibrationFromTheSettingsFile(benchmark::State& state) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("tavrel.ini"));
    QByteArray text = "[Options]\r\n";
    for (int i = 0; i < 40; ++i)
        text += "Key" + QByteArray::number(i) + "=value " + QByteArray::number(i) + "\r\n";
    text += "[Files]\r\nkis=C:\\KIZ\\\r\n[Printer:" + kQueue.toUtf8() +
            "]\r\nOffsetX=0,5\r\nOffsetY=-1\r\nDarkness=18\r\n";
    QFile f(ini);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) {
        state.SkipWithError("cannot write the settings file");
        return;
    }
    f.close();
    for (auto _ : state)
        benchmark::DoNotOptimize(readPrinterCalibration(ini, kQueue));
}
BENCHMARK(BM_CalibrationFromTheSettingsFile)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
