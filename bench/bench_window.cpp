// The batch import through the window against the chain alone, on a desk of 4 workbooks of 600
// codes written by samples/make_sample_desk.py. The window's one-shot timers are set to 0 ms, so
// what the window adds to the chain's own work is what is left beyond the fixed pauses.
//
// With assistive technology on: a session bus with the accessibility bus, an AT-SPI client
// listening to every event and Qt's bridge forced on, on Xvfb:
//
//   scripts/with-assistive-tech.sh build/bench/bench_window
//
// Without them it measures the window with the bridge off; "accessible" in the output says which.
// The AT-SPI bridge of Qt 6.4 passes no table changes on, so a client on the bus never asks for
// the grid's cells; "reader:1" puts a reader of the accessible table into the process instead.
// BM_GridAppend is the grid's part alone.
#include "ImportBenchSupport.h"
#include "app/Unit_main.h"
#include "import/ImportChain.h"
#include "import/ImportView.h"
#include "log/OperationLog.h"
#include "office/embedded/Clipboard.h"
#include "office/embedded/EmbeddedAutomation.h"
#include "platform/ErrorBox.h"
#include "table/WorkingTable.h"
#include "table/ui/TableGrid.h"
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

using namespace tavrel;
using Next = import::ImportChain::Next;

namespace {

// Stops loudly on an error box (the figure would mean nothing) and notes the closing message.
class ImportDialogs : public bench::FailingDialogs {
  public:
    bool finished = false;
    void message(const QString&) override { finished = true; }
};

const QString& desk() {
    static QTemporaryDir root;
    static QString dir;
    if (!dir.isEmpty())
        return dir;
    dir = root.filePath(QStringLiteral("desk"));
    bench::writeSampleDesk(dir,
                           {QStringLiteral("--workbooks"), QStringLiteral("4"), QStringLiteral("--codes"),
                            QStringLiteral("600")},
                           300000);
    return dir;
}

settings::DeskOptions options() {
    return bench::sampleDeskOptions(desk());
}

double chainAloneMs() {
    bench::ImportRig<> rig;
    import::ImportChain& chain = rig.chain;
    const settings::DeskOptions o = options();
    QElapsedTimer t;
    t.start();
    tavrel::platform::runGuarded(rig.dialogs, [&] {
        chain.openAllFiles(o);
        Next next = chain.startKizBatch(o);
        while (next == Next::FindKis)
            next = chain.findKis(o);
        chain.findNomExcel(o);
        chain.loadTextStickers(true);
    });
    return double(t.nsecsElapsed()) / 1e6;
}

// A reader in the process: it takes every row the grid announces, cell by cell, as a screen
// reader following the table does; the accessible cells it asked for stay cached in the grid's
// accessible table. It stands in for the platform's bridge while installed.
QAccessible::UpdateHandler previousHandler = nullptr;
void readAnnouncedRows(QAccessibleEvent* event) {
    if (event->type() != QAccessible::TableModelChanged)
        return;
    auto* change = static_cast<QAccessibleTableModelChangeEvent*>(event);
    if (change->modelChangeType() != QAccessibleTableModelChangeEvent::RowsInserted)
        return;
    QAccessibleTableInterface* table = event->accessibleInterface()->tableInterface();
    if (!table) // the headers are item views too
        return;
    for (int r = change->firstRow(); r <= change->lastRow(); ++r)
        for (int c = 0; c < table->columnCount(); ++c)
            benchmark::DoNotOptimize(table->cellAt(r, c)->text(QAccessible::Name));
}

double windowMs(int& rows, bool reader) {
    QTemporaryDir programDir;
    ImportDialogs dialogs;
    Tmainform::Setup setup;
    setup.myDir = programDir.path() + QLatin1Char('/');
    setup.settingsFile = programDir.filePath(QStringLiteral("tavrel.ini"));
    setup.dialogs = &dialogs;
    Tmainform w(setup);
    w.show();
    // The operator's window is the active one, its grid holding the focus.
    QApplication::setActiveWindow(&w);
    w.sg_kis->setFocus();
    QCoreApplication::processEvents();
    for (QTimer* t : {&w.Timer_find_kis, &w.Timer_nom, &w.Timer_text_sticker})
        t->setInterval(0); // the pauses are left out
    const settings::DeskOptions o = options();
    w.e_file_doc->setText(o.stickerTextFile);
    w.e_file_otch->setText(o.kizReportFile);
    w.e_kis_dir->setText(o.kizFolder);
    if (reader)
        previousHandler = QAccessible::installUpdateHandler(readAnnouncedRows);
    QElapsedTimer t;
    t.start();
    w.BitBtn4->click();
    w.btn_load_kis_into_db->click();
    while (!dialogs.finished)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::processEvents(); // what the last step queued for the grid
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (reader)
        QAccessible::installUpdateHandler(previousHandler);
    rows = w.table().rows() - 1;
    return ms;
}

// Arg 1: with the reader in the process (Qt's accessibility must be active: run it with the
// bridge on, see above).
void BM_WindowImport(benchmark::State& state) {
    const bool reader = state.range(0) != 0;
    double window = 0, chain = 0;
    int rows = 0;
    for (auto _ : state) {
        chain += chainAloneMs();
        window += windowMs(rows, reader);
    }
    const auto avg = [](double v) { return benchmark::Counter(v, benchmark::Counter::kAvgIterations); };
    state.counters["accessible"] = QAccessible::isActive();
    state.counters["codes"] = rows;
    state.counters["chain_ms"] = avg(chain);
    state.counters["window_ms"] = avg(window);
    state.counters["window_over_chain"] = window / chain;
    if (rows != 2400)
        state.SkipWithError("the import did not give 2,400 rows");
}
BENCHMARK(BM_WindowImport)->Arg(0)->Arg(1)->ArgName("reader")->Unit(benchmark::kMillisecond)->Iterations(2);

// The grid's part: 2,400 rows of 11 cells written 600 to an event-loop turn, as the import does,
// into a shown grid, with the reader (arg 1) or without.
void BM_GridAppend(benchmark::State& state) {
    const bool reader = state.range(0) != 0;
    for (auto _ : state) {
        table::WorkingTable table;
        table::TableGrid grid;
        grid.setTable(&table);
        grid.resize(800, 400);
        grid.show();
        if (reader) {
            previousHandler = QAccessible::installUpdateHandler(readAnnouncedRows);
            QAccessible::queryAccessibleInterface(&grid);
        }
        QCoreApplication::processEvents();
        for (int turn = 0; turn < 4; ++turn) {
            for (int i = 0; i < 600; ++i) {
                const int row = table.rows();
                table.setRows(row + 1);
                for (int c = 0; c < 11; ++c)
                    table.setCell(c, row, QStringLiteral("%1:%2").arg(row).arg(c));
            }
            QCoreApplication::processEvents();
        }
        if (reader)
            QAccessible::installUpdateHandler(previousHandler);
    }
}
BENCHMARK(BM_GridAppend)->Arg(0)->Arg(1)->ArgName("reader")->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
