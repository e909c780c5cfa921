// The print station without a window: a scripted label engine and view stand in for the label
// engine, the text boxes, the picture and the counters.
#include "FakeDialogs.h"
#include "TestDir.h"
#include "log/OperationLog.h"
#include "platform/AppError.h"
#include "print/PrintStation.h"
#include "print/SqlitePrintJournal.h"
#include "table/TableFile.h"
#include "table/WorkingTable.h"
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavrel::platform;
using namespace tavrel::print;
using namespace tavrel::table;
using tavrel::log::OperationLog;

namespace {

const QString kBarcode = QStringLiteral("4601234567890");

QString code(int n) {
    return QStringLiteral("0104601234567890215'Ab%1\x1d"
                          "93xY")
        .arg(n, 6, 10, QLatin1Char('0'));
}

struct Run {
    LabelKind kind;
    EngineAction action;
    LabelVariables values;
};

// Records every label it is asked for. A print comes out unless `cancel` says otherwise; a
// preview "prints" `previewPrints` times; `during` runs inside the engine (as the window's
// events do while a dialog or the picture step is open).
struct ScriptedEngine : LabelEngine {
    std::vector<Run> runs;
    bool cancel = false;
    int previewPrints = 0;
    QString failWith;
    int handedOver = 0;               // jobs that reached the printer
    std::function<void()> onHandOver; // runs as the printer takes a job
    int copies = 1;
    std::function<void()> during;

    // As the engine does: the listener hears of every job before it goes and after.
    LabelOutcome run(LabelKind kind, EngineAction action, const LabelVariables& values,
                     tavrel::report::PrintListener& listener) override {
        runs.push_back({kind, action, values});
        if (during) {
            auto d = std::move(during);
            during = {};
            d();
        }
        if (action == EngineAction::Design)
            return LabelOutcome::Cancelled;
        const int jobs = action == EngineAction::Preview ? previewPrints : 1;
        int out = 0;
        for (int i = 0; i < jobs; ++i) {
            if (!listener.beforePrint(copies))
                continue;
            if (!failWith.isEmpty()) {
                listener.notPrinted();
                throw AppError(failWith);
            }
            if (cancel && action == EngineAction::Print) {
                listener.notPrinted();
                continue;
            }
            ++handedOver;
            if (onHandOver)
                onHandOver();
            listener.printed();
            ++out;
        }
        return out > 0 ? LabelOutcome::Printed : LabelOutcome::Cancelled;
    }
    void setPicture(const QImage&) override {}
    int printed(LabelKind kind) const {
        int n = 0;
        for (const Run& r : runs)
            n += r.kind == kind && r.action == EngineAction::Print;
        return n;
    }
};

struct RecordingView : StationView {
    QStringList pictures;
    std::vector<int> selected;
    int counters[kLabelKinds] = {0, 0, 0};
    QStringList showStickerText(const QString& text) override { return text.split(QStringLiteral("\r\n")); }
    QStringList showKizText(const QString& text) override { return text.split(QStringLiteral("\r\n")); }
    QImage renderPicture(const QString& kizCode) override {
        pictures << kizCode;
        return QImage(10, 10, QImage::Format_RGB32);
    }
    void selectRow(int row) override { selected.push_back(row); }
    void countPrinted(LabelKind kind) override { ++counters[int(kind)]; }
};

// A station over four rows: three codes of one barcode and one of another.
struct Station {
    TestDir dir;
    WorkingTable table;
    LabelVariables vars;
    ScriptedEngine engine;
    RecordingView view;
    FakeDialogs dialogs;
    QStringList log;
    OperationLog oplog{[this](const QString& l) { log << l.left(l.size() - 18); }}; // without the stamp
    std::unique_ptr<PrintStation> station;

    Station() {
        table.setRows(5);
        for (int r = 1; r <= 4; ++r) {
            table.setCell(ShortKiz, r, code(r).mid(3, 13));
            table.setCell(KizCode, r, code(r));
            table.setCell(FullKizText, r, QStringLiteral("(01)04601234567890(21)5'Ab%1").arg(r));
            table.setCell(Barcode, r, r < 4 ? kBarcode : QStringLiteral("2000000000015"));
            table.setCell(Article, r, QStringLiteral("АРТ-%1").arg(r));
            table.setCell(StickerText, r,
                          QStringLiteral("Ботинки\r\nАРТ-%1\r\nКожа\r\nРазмер 42\r\nконец").arg(r));
            table.setCell(KizText, r, QStringLiteral("Обувь\r\nмужская"));
        }
        PrintStation::Setup s;
        s.table = &table;
        s.variables = &vars;
        s.engine = &engine;
        s.view = &view;
        s.log = &oplog;
        s.dialogs = &dialogs;
        s.journalPath = dir.path("prints.sqlite");
        station = std::make_unique<PrintStation>(s);
    }
    int journalled(int n) { return station->journal().printCount(code(n)); }
    PrintStation& restart() { // the same desk after the program ran again
        PrintStation::Setup s;
        s.table = &table;
        s.variables = &vars;
        s.engine = &engine;
        s.view = &view;
        s.log = &oplog;
        s.dialogs = &dialogs;
        s.journalPath = dir.path("prints.sqlite");
        station = std::make_unique<PrintStation>(s);
        return *station;
    }
};

constexpr PrintStation::AutoPrint kKizOnly = {true, false, false};
constexpr PrintStation::AutoPrint kAll = {true, true, true};

} // namespace

TEST(Station, AScanTakesTheFirstFreeRowAndItsTimerPrintsThatRowsCode) {
    Station s;
    EXPECT_EQ(s.station->scan(kBarcode, kKizOnly), 1);
    EXPECT_EQ(s.view.selected, std::vector<int>{1});
    EXPECT_EQ(s.log, QStringList({QStringLiteral("Нашли не распечатанный КИЗ в строке1"),
                                  QStringLiteral("Строка №1")}));
    // Another row is current when the timer fires: the scan's own row is printed all the same.
    s.station->printTimerFired(LabelKind::Kiz, 3);
    ASSERT_EQ(s.engine.runs.size(), 1u);
    EXPECT_EQ(s.engine.runs[0].values.MyFullKiz, s.table.cell(FullKizText, 1));
    EXPECT_EQ(s.engine.runs[0].values.MyMiniKiz, code(1).mid(3, 13));
    EXPECT_EQ(s.view.pictures, QStringList{code(1)});
    EXPECT_FALSE(s.table.cell(Printed, 1).isEmpty());
    EXPECT_EQ(s.journalled(1), 1);
    EXPECT_EQ(s.view.counters[int(LabelKind::Kiz)], 1);
    EXPECT_EQ(s.log.last(), QStringLiteral("Отпечатали КИЗ ") + s.table.cell(FullKizText, 1));
}

TEST(Station, ScansWaitingForTheirLabelsDoNotShareARow) {
    Station s;
    EXPECT_EQ(s.station->scan(kBarcode, kAll), 1);
    EXPECT_EQ(s.station->scan(kBarcode, kAll), 2); // row 1 is held by the first scan
    EXPECT_EQ(s.station->scan(kBarcode, kAll), 3);
    EXPECT_EQ(s.station->scan(kBarcode, kAll), 0); // every code of the barcode is spoken for
    EXPECT_EQ(s.station->scan(QStringLiteral("4600000000000"), kAll), 0);
    EXPECT_EQ(s.dialogs.texts("message"),
              QStringList({QStringLiteral("Все КИЗ для штрих кода 4601234567890 уже напечатаны"),
                           QStringLiteral("Штрих код не найден в таблице")}));
    for (LabelKind k : {LabelKind::Kiz, LabelKind::Sticker, LabelKind::Svod})
        s.station->printTimerFired(k, 1);
    EXPECT_EQ(s.engine.printed(LabelKind::Kiz), 3);
    EXPECT_EQ(s.engine.printed(LabelKind::Svod), 3);
    EXPECT_EQ(s.engine.printed(LabelKind::Sticker), 3);
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(s.journalled(r), 2) << r; // the KIZ label and the combined label
    EXPECT_EQ(s.journalled(4), 0);
    // The rows are free again but printed: nothing is left for the barcode.
    EXPECT_EQ(s.station->searchInTable(kBarcode), 0);
}

TEST(Station, TheSearchSkipsMarkedRowsAndCodesTheJournalHolds) {
    Station s;
    s.table.setCell(Printed, 1, QStringLiteral(" ")); // blanks are a mark too
    s.station->journal().recordPrint(code(2), QStringLiteral("КИЗ"), 2, QDateTime::currentDateTime());
    EXPECT_EQ(s.station->searchInTable(kBarcode), 3); // row 2's mark was cleared by hand
    EXPECT_EQ(s.station->searchInTable(QStringLiteral("2000000000015")), 4);
    EXPECT_EQ(s.station->searchInTable(QStringLiteral("460123456789")), 0); // whole cell only
}

TEST(Station, AScansLabelStandsBackWhenItsCodeWasPrintedMeanwhileOrTheRowChanged) {
    struct Case {
        const char* what;
        std::function<void(Station&)> meanwhile;
    };
    const Case cases[] = {
        {"printed by hand", [](Station& s) { s.station->command(LabelKind::Kiz, EngineAction::Print, 1); }},
        {"row changed", [](Station& s) { s.table.setCell(KizCode, 1, code(9)); }},
    };
    for (const Case& c : cases) {
        Station s;
        s.station->scan(kBarcode, {false, true, true});
        c.meanwhile(s);
        const size_t before = s.engine.runs.size();
        s.station->printTimerFired(LabelKind::Svod, 1);
        s.station->printTimerFired(LabelKind::Sticker, 1);
        // The combined label carries the code: it stands back; the sticker carries none.
        ASSERT_EQ(s.engine.runs.size(), before + 1) << c.what;
        EXPECT_EQ(s.engine.runs.back().kind, LabelKind::Sticker) << c.what;
        EXPECT_TRUE(s.log.contains(
            QStringLiteral("Не печатаем КИЗ повторно: код уже напечатан или строка изменилась ") + code(1)))
            << c.what;
    }
}

TEST(Station, ACommandThatComesDueWhileAnotherRunsWaitsItsTurn) {
    Station s;
    s.station->scan(kBarcode, {false, false, true});
    std::vector<int> order;
    // While the KIZ label is being made, the window lets events run and the timer fires.
    s.engine.during = [&] {
        s.station->printTimerFired(LabelKind::Svod, 2);
        order.push_back(int(s.engine.runs.size()));
    };
    s.station->command(LabelKind::Kiz, EngineAction::Print, 2);
    ASSERT_EQ(s.engine.runs.size(), 2u);
    EXPECT_EQ(order, std::vector<int>{1}); // the combined label had not started inside the KIZ label
    EXPECT_EQ(s.engine.runs[0].kind, LabelKind::Kiz);
    EXPECT_EQ(s.engine.runs[1].kind, LabelKind::Svod);
    EXPECT_EQ(s.engine.runs[1].values.MyFullKiz, s.table.cell(FullKizText, 1)); // the scan's row
}

TEST(Station, NothingCountsWhenTheLabelDidNotComeOut) {
    struct Case {
        const char* what;
        EngineAction action;
        std::function<void(ScriptedEngine&)> script;
        int errors;
    };
    const Case cases[] = {
        {"print dialog cancelled", EngineAction::Print, [](ScriptedEngine& e) { e.cancel = true; }, 0},
        {"engine failed", EngineAction::Print,
         [](ScriptedEngine& e) { e.failWith = QStringLiteral("Нет файла шаблона этикетки /x"); }, 1},
        {"preview closed without printing", EngineAction::Preview, [](ScriptedEngine&) {}, 0},
        {"designer", EngineAction::Design, [](ScriptedEngine&) {}, 0},
    };
    for (const Case& c : cases) {
        Station s;
        c.script(s.engine);
        s.station->command(LabelKind::Svod, c.action, 1);
        EXPECT_EQ(s.engine.runs.size(), 1u) << c.what;
        EXPECT_TRUE(s.table.cell(Printed, 1).isEmpty()) << c.what;
        EXPECT_EQ(s.journalled(1), 0) << c.what;
        EXPECT_EQ(s.view.counters[int(LabelKind::Svod)], 0) << c.what;
        EXPECT_EQ(s.dialogs.texts("error").size(), c.errors) << c.what;
        EXPECT_TRUE(s.log.isEmpty()) << c.what;
    }
}

TEST(Station, EveryPrintFromThePreviewIsJournalledAndCounted) {
    Station s;
    s.engine.previewPrints = 2;
    s.dialogs.answers = {true}; // the second print is a reprint: the operator says Yes
    s.station->command(LabelKind::Kiz, EngineAction::Preview, 2);
    EXPECT_EQ(s.dialogs.texts("questionDefaultNo").size(), 1);
    EXPECT_EQ(s.journalled(2), 2);
    EXPECT_EQ(s.view.counters[int(LabelKind::Kiz)], 2);
    EXPECT_FALSE(s.table.cell(Printed, 2).isEmpty());
}

TEST(Station, StickerAndCombinedLabelTakeTheirBodyFromTheirOwnLine) {
    Station s;
    s.station->command(LabelKind::Sticker, EngineAction::Print, 1);
    s.station->command(LabelKind::Svod, EngineAction::Print, 1);
    ASSERT_EQ(s.engine.runs.size(), 2u);
    EXPECT_EQ(s.engine.runs[0].values.MyNameStick, QStringLiteral("Ботинки"));
    EXPECT_EQ(s.engine.runs[0].values.MyArtStick, QStringLiteral("АРТ-1"));
    EXPECT_EQ(s.engine.runs[0].values.MyTextStick, QStringLiteral("Кожа\r\nРазмер 42\r\n"));
    EXPECT_EQ(s.engine.runs[1].values.MyTextStick, QStringLiteral("Размер 42\r\n"));
    EXPECT_EQ(s.engine.runs[1].values.MyTextKiz, QStringLiteral("Обувь\r\nмужская\r\n"));
    // The sticker carries no code: no picture, no mark, no journal entry.
    EXPECT_EQ(s.view.pictures, QStringList{code(1)});
    EXPECT_EQ(s.journalled(1), 1);
}

TEST(Station, DroppedScansFreeTheirRowsAndPrintNothing) {
    Station s;
    s.station->scan(kBarcode, kKizOnly);
    EXPECT_EQ(s.station->waitingScans(LabelKind::Kiz), 1);
    s.station->dropPendingScans();
    EXPECT_EQ(s.station->waitingScans(LabelKind::Kiz), 0);
    EXPECT_EQ(s.station->searchInTable(kBarcode), 1);
    // A timer that fires without a waiting scan prints the current row, as a click would.
    s.station->printTimerFired(LabelKind::Kiz, 4);
    ASSERT_EQ(s.engine.runs.size(), 1u);
    EXPECT_EQ(s.view.pictures, QStringList{code(4)});
}

TEST(Station, TheJournalMarksItsCodesInALoadedTable) {
    Station s;
    const QDateTime when(QDate(2026, 12, 1), QTime(9, 30, 5));
    s.station->journal().recordPrint(code(2), QStringLiteral("КИЗ"), 7, when);
    s.table.setCell(Printed, 3, QStringLiteral("руками"));
    s.table.setCell(KizCode, 4, QString()); // an empty code is never taken for a printed one
    s.station->journal().recordPrint(QString(), QStringLiteral("КИЗ"), 4, when);
    s.station->markPrintedFromJournal();
    EXPECT_TRUE(s.table.cell(Printed, 1).isEmpty());
    EXPECT_EQ(s.table.cell(Printed, 2), QStringLiteral("01.12.26 09:30:05"));
    EXPECT_EQ(s.table.cell(Printed, 3), QStringLiteral("руками")); // a mark already there stays
    EXPECT_TRUE(s.table.cell(Printed, 4).isEmpty());
}

TEST(Station, AJournalThatCannotBeReadStopsTheSearchWithItsPath) {
    Station s;
    ASSERT_TRUE(TestDir::write(s.dir.path("prints.sqlite"), QByteArray(4096, 'x')));
    try {
        s.station->scan(kBarcode, kKizOnly);
        FAIL() << "searched without the journal";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().contains(s.dir.path("prints.sqlite"))) << e.what();
    }
    EXPECT_TRUE(s.view.selected.empty());
}

// ---- The journal around a print -------------------------------------------------------------

TEST(StationClaims, TheCodeIsOnTheDiskBeforeThePrinterTakesTheJob) {
    Station s;
    int seenByAnotherReader = -1;
    s.engine.onHandOver = [&] {
        seenByAnotherReader = SqlitePrintJournal(s.dir.path("prints.sqlite")).printCount(code(1));
    };
    s.station->command(LabelKind::Kiz, EngineAction::Print, 1);
    EXPECT_EQ(seenByAnotherReader, 1);
    EXPECT_EQ(s.journalled(1), 1);
}

TEST(StationClaims, AClaimThatCannotBeWrittenPrintsNothingAndSaysWhy) {
    Station s;
    ASSERT_TRUE(TestDir::write(s.dir.path("prints.sqlite"), QByteArray(4096, 'x')));
    s.station->command(LabelKind::Svod, EngineAction::Print, 1);
    EXPECT_EQ(s.engine.handedOver, 0);
    ASSERT_EQ(s.dialogs.texts("error").size(), 1);
    EXPECT_TRUE(s.dialogs.texts("error")[0].contains(s.dir.path("prints.sqlite")));
    EXPECT_TRUE(s.table.cell(Printed, 1).isEmpty());
    EXPECT_EQ(s.view.counters[int(LabelKind::Svod)], 0);
}

TEST(StationClaims, AProgramKilledWhileTheLabelPrintedLeavesTheCodeTakenAndNamedOnce) {
    Station s;
    s.engine.copies = 2;
    // A printer that takes the job, and the program dies before it hears back.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        s.engine.onHandOver = [] { raise(SIGKILL); };
        s.station->command(LabelKind::Kiz, EngineAction::Print, 2);
        _exit(0); // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    PrintStation& again = s.restart();
    again.markPrintedFromJournal();
    EXPECT_FALSE(s.table.cell(Printed, 2).isEmpty()); // counted as printed
    EXPECT_EQ(again.searchInTable(kBarcode), 1);      // row 2 is not offered again
    EXPECT_EQ(again.searchInTable(kBarcode), 1);
    ASSERT_EQ(s.dialogs.texts("warning").size(), 1);
    // Every code of the product has the same short KIZ: the row and the serial number tell the
    // item.
    EXPECT_TRUE(s.dialogs.texts("warning")[0].contains(QStringLiteral("строка 2, серийный номер 5'Ab000002")))
        << s.dialogs.texts("warning")[0].toStdString();
    EXPECT_TRUE(s.log.contains(QStringLiteral(
        "Печать КИЗ (строка 2, серийный номер 5'Ab000002) прервалась: код учтён как напечатанный")))
        << s.log.join(u'\n').toStdString();
    // Told once: the next load is quiet.
    s.restart().markPrintedFromJournal();
    EXPECT_EQ(s.dialogs.texts("warning").size(), 1);
    EXPECT_EQ(s.journalled(2), 1);
}

TEST(StationClaims, AnUnfinishedClaimKeepsItsCopiesAndLabel) {
    TestDir dir;
    {
        SqlitePrintJournal died(dir.path("j.sqlite"));
        died.claim(code(5), QStringLiteral("этикетка"), 5, 3, QDateTime(QDate(2026, 12, 12), QTime(10, 0)));
        died.confirm(died.claim(code(6), QStringLiteral("КИЗ"), 6, 1, QDateTime::currentDateTime()));
        // Its own unfinished claims are not "left by an earlier run".
        EXPECT_TRUE(died.takeUnfinishedClaims().empty());
    }
    SqlitePrintJournal next(dir.path("j.sqlite"));
    const std::vector<JournalEntry> left = next.takeUnfinishedClaims();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].code, code(5));
    EXPECT_EQ(left[0].label, QStringLiteral("этикетка"));
    EXPECT_EQ(left[0].row, 5);
    EXPECT_EQ(left[0].copies, 3);
    EXPECT_EQ(next.printCount(code(5)), 1);
    EXPECT_TRUE(next.takeUnfinishedClaims().empty());
}

// ---- What the operator is told -----------------------------------------------------------------

TEST(StationTells, AHandReprintOfAPrintedCodeAsksFirstNoTheDefault) {
    for (const bool yes : {false, true}) {
        Station s;
        s.station->command(LabelKind::Kiz, EngineAction::Print, 1);
        s.dialogs.clear();
        s.dialogs.answers = {yes};
        s.station->command(LabelKind::Kiz, EngineAction::Print, 1);
        const QStringList asked = s.dialogs.texts("questionDefaultNo");
        ASSERT_EQ(asked.size(), 1);
        EXPECT_TRUE(asked[0].startsWith(QStringLiteral("КИЗ %1 уже напечатан ").arg(code(1).mid(3, 13))));
        EXPECT_TRUE(asked[0].endsWith(QStringLiteral(". Напечатать ещё раз?")));
        EXPECT_EQ(s.engine.handedOver, yes ? 2 : 1);
        EXPECT_EQ(s.journalled(1), yes ? 2 : 1);
        EXPECT_EQ(s.view.counters[int(LabelKind::Kiz)], yes ? 2 : 1);
    }
}

TEST(StationTells, ALabelThatStandsBackIsShownWithoutHoldingUpTheScanner) {
    // The KIZ label is "напечатан", the combined label "напечатана" (the sticker carries no code).
    const struct {
        LabelKind kind;
        PrintStation::AutoPrint autoPrint;
        QString start;
    } cases[] = {
        {LabelKind::Kiz, {true, false, false}, QStringLiteral("КИЗ для штрих кода %1 не напечатан: ")},
        {LabelKind::Svod, {false, false, true}, QStringLiteral("Этикетка для штрих кода %1 не напечатана: ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        Station s;
        s.station->scan(kBarcode, c.autoPrint);
        s.table.setCell(KizCode, 1, code(9));
        s.station->printTimerFired(c.kind, 1);
        const QStringList shown = s.dialogs.texts("notify");
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].startsWith(c.start.arg(kBarcode))) << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains(QStringLiteral("изменилась")));
        EXPECT_EQ(s.engine.handedOver, 0);
    }
}

TEST(StationTells, ATableIsEmptyWhenNoRowHoldsACode) {
    Station s;
    EXPECT_TRUE(s.station->tableHasCodes());
    s.table.setRows(2); // one data row with its code: a one-item invoice
    EXPECT_TRUE(s.station->tableHasCodes());
    s.table.setCell(KizCode, 1, QString());
    EXPECT_FALSE(s.station->tableHasCodes());
}

TEST(StationTells, ScansDroppedByAReloadAreLoggedOnceEach) {
    Station s;
    s.station->scan(kBarcode, kAll);
    s.station->scan(kBarcode, kKizOnly);
    s.log.clear();
    s.station->dropPendingScans();
    EXPECT_EQ(s.log,
              QStringList({QStringLiteral("Этикетки скана 4601234567890 (строка 1) не напечатаны: таблица "
                                          "загружена заново"),
                           QStringLiteral("Этикетки скана 4601234567890 (строка 2) не напечатаны: таблица "
                                          "загружена заново")}));
}

// ---- The search's index ------------------------------------------------------------------------

TEST(StationIndex, FindsTheRowThePlainSearchFindsThroughEveryKindOfChange) {
    Station s;
    std::mt19937 random(20261212);
    const QStringList barcodes = {kBarcode, QStringLiteral("2000000000015"), QStringLiteral("46"), QString()};
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    std::set<int> held; // rows that waiting scans hold
    // The search as described: from row 1, the first row of the barcode without a mark, not held,
    // whose code the journal does not hold.
    const auto plain = [&](const QString& b) {
        for (int r = 1; r < s.table.rows(); ++r) {
            const QString code = s.table.cell(KizCode, r);
            if (s.table.cell(Printed, r).isEmpty() && s.table.cell(Barcode, r) == b && !held.count(r) &&
                (code.isEmpty() || s.station->journal().printCount(code) == 0))
                return r;
        }
        return 0;
    };
    s.table.setRows(40);
    for (int r = 1; r < 40; ++r) {
        s.table.setCell(KizCode, r, code(r));
        s.table.setCell(Barcode, r, barcodes[pick(3)]);
    }
    for (int step = 0; step < 600; ++step) {
        const int rows = s.table.rows();
        switch (pick(8)) {
        case 0: // the operator edits a barcode in the grid
            s.table.setData(s.table.index(pick(qMax(1, rows - 1)), Barcode), barcodes[pick(4)]);
            break;
        case 1: // a mark typed or cleared by hand
            s.table.setCell(Printed, 1 + pick(qMax(1, rows - 1)), pick(2) ? QStringLiteral("x") : QString());
            break;
        case 2: // rows cut from the end or appended
            s.table.setRows(qMax(2, rows + pick(9) - 5));
            held.clear();
            s.station->dropPendingScans();
            break;
        case 3: { // a table file loaded over the table
            WorkingTable other;
            other.setRows(2 + pick(30));
            for (int r = 1; r < other.rows(); ++r) {
                other.setCell(KizCode, r, code(100 + pick(60)));
                other.setCell(Barcode, r, barcodes[pick(3)]);
            }
            tablefile::decodeInto(s.table, tablefile::encode(other).bytes);
            held.clear();
            s.station->dropPendingScans();
            break;
        }
        case 4: // a code printed elsewhere
            s.station->journal().recordPrint(code(1 + pick(160)), QStringLiteral("КИЗ"), 0,
                                             QDateTime::currentDateTime());
            break;
        case 5: { // a scan holds its row
            const QString b = barcodes[pick(3)];
            const int expected = plain(b);
            const int got = s.station->scan(b, kKizOnly);
            ASSERT_EQ(got, expected) << "scan at step " << step;
            if (got)
                held.insert(got);
            break;
        }
        default: {
            const QString b = barcodes[pick(4)];
            ASSERT_EQ(s.station->searchInTable(b), plain(b)) << "search at step " << step;
        }
        }
    }
}

TEST(StationIndex, RowsCutFromTheEndAreNotFoundAndAppendedOnesAre) {
    Station s;
    EXPECT_EQ(s.station->searchInTable(QStringLiteral("2000000000015")), 4);
    s.table.setRows(4); // row 4 is gone
    EXPECT_EQ(s.station->searchInTable(QStringLiteral("2000000000015")), 0);
    s.table.setRows(7);
    s.table.setCell(Barcode, 6, QStringLiteral("2000000000015"));
    EXPECT_EQ(s.station->searchInTable(QStringLiteral("2000000000015")), 6);
}
