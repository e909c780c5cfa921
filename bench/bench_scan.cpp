// The print station's own work for one scan: from Enter in the scanner field to the label handed
// to the printing system, on tables of 10,000 to 1,000,000 rows (the 800 ms wait left out).
#include "BenchSupport.h"
#include "app/Unit_main.h"
#include "platform/Fonts.h"
#include "report/PrintBackend.h"
#include "table/TableFile.h"
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

using namespace tavrel::platform;
using namespace tavrel::table;
using namespace tavrel::report;

namespace {

// Takes each job as the printing system would and says it was printed.
class HandOffBackend : public PrintBackend {
  public:
    PrintResult print(const PrintJob& job) override {
        benchmark::DoNotOptimize(job.pages->pageCount());
        ++jobs;
        return PrintResult::Printed;
    }
    int jobs = 0;
};

// A failure would make the figure meaningless: stop loudly.
class FailingDialogs : public bench::NoDialogs {
  public:
    void message(const QString& text) override { fail(text); }
    void error(const QString& text) override { fail(text); }

  private:
    static void fail(const QString& text) {
        std::fprintf(stderr, "unexpected box: %s\n", qPrintable(text));
        std::abort();
    }
};

void BM_ScanToPrintJob(benchmark::State& state) {
    QTemporaryDir dir;
    const QString myDir = dir.path() + QLatin1Char('/');
    for (const char* t : {"kiz_sticker.fr3", "doc_sticker.fr3", "super_sticker.fr3"})
        QFile::copy(QStringLiteral(TAVREL_TEMPLATES "/") + QLatin1String(t), myDir + QLatin1String(t));
    const int rows = int(state.range(0));
    constexpr int kScans = 300;
    const auto barcodeOf = [](int scan) { return QStringLiteral("29%1").arg(scan, 11, 10, QLatin1Char('0')); };
    {
        WorkingTable t;
        bench::fill(t, rows);
        // Every scan is a new product at the table's end, with a code never printed before.
        for (int scan = 0; scan < kScans; ++scan) {
            const int r = rows - kScans + 1 + scan;
            t.setCell(5, r, barcodeOf(scan));
            t.setCell(3, r, QStringLiteral("0102999999999999215'Zz%1").arg(scan, 7, 10, QLatin1Char('0')));
        }
        bench::NoDialogs yes;
        tablefile::save(t, myDir + QStringLiteral("table.db"), yes);
    }
    FailingDialogs dialogs;
    auto backend = std::make_shared<HandOffBackend>();
    Tmainform::Setup setup;
    setup.myDir = myDir;
    setup.settingsFile = myDir + QStringLiteral("tavrel.ini");
    setup.dialogs = &dialogs;
    setup.printBackend = backend;
    Tmainform w(setup);
    w.btn_read_kis_dbClick();
    const bool combined = state.range(1) == 1;
    int scan = 0;
    for (auto _ : state) {
        if (scan == kScans) {
            state.SkipWithError("more scans than prepared products");
            break;
        }
        w.Edit4->setText(barcodeOf(scan++));
        w.Edit4KeyPress(QChar(13));
        if (combined)
            w.Timer_print_svodTimer();
        else
            w.Timer_print_kis2Timer();
    }
    if (backend->jobs != int(state.iterations()))
        state.SkipWithError("not every scan reached the printer");
}
BENCHMARK(BM_ScanToPrintJob)
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})
    ->ArgNames({"rows", "combined"})
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    registerProgramFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
