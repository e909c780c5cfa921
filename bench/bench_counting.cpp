// One counting in an invoice of 50,000 product rows: from Enter in the counting field to the count
// written into the workbook (the embedded backend, no workbook window). The invoice is written by
// tests/fixtures/make_invoices.py with openpyxl (python3-openpyxl).
#include "BenchSupport.h"
#include "app/Unit_main.h"
#include "platform/Fonts.h"
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kInvoiceRows = 50000;

// Any box means the counting went wrong and the figure would be meaningless: stop loudly.
class FailingDialogs : public bench::NoDialogs {
  public:
    explicit FailingDialogs(QString invoice) : invoice_(std::move(invoice)) {}
    QString openFile(const QString&, const QString&) override { return invoice_; }
    void message(const QString& text) override { fail(text); }
    void error(const QString& text) override { fail(text); }

  private:
    static void fail(const QString& text) {
        std::fprintf(stderr, "unexpected box: %s\n", qPrintable(text));
        std::abort();
    }
    QString invoice_;
};

class Silence : public tavrel::platform::Sound {
  public:
    void play(const QString&) override {}
};

class StayBehind : public tavrel::platform::Foreground {
  public:
    void bringToFront() override {}
};

const QString& invoicePath() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("invoice50000.xlsx"));
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(TAVREL_SOURCE_DIR "/tests/fixtures/make_invoices.py"),
                 QStringLiteral("--rows"), QString::number(kInvoiceRows), file});
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            std::fprintf(stderr, "make_invoices.py failed: %s\n", p.readAllStandardError().constData());
            std::abort();
        }
        return file;
    }();
    return path;
}

struct Desk {
    QTemporaryDir dir;
    FailingDialogs dialogs{invoicePath()};
    std::unique_ptr<Tmainform> window;
    Desk() {
        Tmainform::Setup setup;
        setup.myDir = dir.path() + QLatin1Char('/');
        setup.settingsFile = dir.filePath(QStringLiteral("tavrel.ini"));
        setup.dialogs = &dialogs;
        setup.sound = std::make_shared<Silence>();
        setup.foreground = std::make_shared<StayBehind>();
        window = std::make_unique<Tmainform>(setup);
    }
    void scan(const QString& barcode) {
        window->Edit1->setText(barcode);
        window->Edit1KeyPress(QChar(13));
    }
};

// Product i's barcode is "46" followed by i in 11 digits; its row is i + 3.
QString barcodeOf(int product) {
    return QStringLiteral("46%1").arg(product, 11, 10, QLatin1Char('0'));
}

// Scans into an open invoice: the search's index of the barcode column already stands.
void BM_CountingScan(benchmark::State& state) {
    Desk desk;
    desk.window->btn_open_invoiceClick();
    desk.scan(barcodeOf(0));
    int product = 0;
    for (auto _ : state) {
        product = (product + 7919) % kInvoiceRows; // all over the sheet, the rows near the end too
        desk.scan(barcodeOf(product));
    }
    if (desk.window->E->sheet(1).valueText(product + 3, 14).isEmpty())
        state.SkipWithError("the count was not written");
}
BENCHMARK(BM_CountingScan)->Unit(benchmark::kMicrosecond);

// The first scan after the invoice was opened, which also builds the search's index.
void BM_FirstScanAfterOpening(benchmark::State& state) {
    Desk desk;
    for (auto _ : state) {
        state.PauseTiming();
        desk.window->btn_open_invoiceClick();
        state.ResumeTiming();
        desk.scan(barcodeOf(kInvoiceRows - 1));
    }
}
BENCHMARK(BM_FirstScanAfterOpening)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same with the sheet already read (as a workbook window showing it would have): what stays
// is the search's index of the barcode column.
void BM_FirstScanAfterTheSheetWasRead(benchmark::State& state) {
    Desk desk;
    for (auto _ : state) {
        state.PauseTiming();
        desk.window->btn_open_invoiceClick();
        benchmark::DoNotOptimize(desk.window->E->sheet(1).text(kInvoiceRows + 2, 14));
        state.ResumeTiming();
        desk.scan(barcodeOf(kInvoiceRows - 1));
    }
}
BENCHMARK(BM_FirstScanAfterTheSheetWasRead)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    tavrel::platform::registerProgramFonts();
    invoicePath(); // written before any timing starts
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
