// The print station's own work for one scan: from Enter in the scanner field to the label handed
// to the printing system, on a table of 100,000 rows (the 800 ms wait left out).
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
    {
        WorkingTable t;
        bench::fill(t);
        // The scanned product is the table's last row: the search walks the whole table.
        t.setCell(5, bench::kRows, QStringLiteral("2999999999999"));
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
    const bool combined = state.range(0) == 1;
    int scan = 0;
    for (auto _ : state) {
        // Every scan is a new product in the last row, with a code never printed before.
        state.PauseTiming();
        ++scan;
        const QString barcode = QStringLiteral("29%1").arg(scan, 11, 10, QLatin1Char('0'));
        w.table().setCell(5, bench::kRows, barcode);
        w.table().setCell(3, bench::kRows,
                          QStringLiteral("0102999999999999215'Zz%1").arg(scan, 7, 10, QLatin1Char('0')));
        w.table().setCell(8, bench::kRows, QString());
        state.ResumeTiming();
        w.Edit4->setText(barcode);
        w.Edit4KeyPress(QChar(13));
        if (combined)
            w.Timer_print_svodTimer();
        else
            w.Timer_print_kis2Timer();
    }
    if (backend->jobs != int(state.iterations()))
        state.SkipWithError("not every scan reached the printer");
}
BENCHMARK(BM_ScanToPrintJob)->Arg(0)->Arg(1)->ArgName("combined")->Unit(benchmark::kMillisecond);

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
