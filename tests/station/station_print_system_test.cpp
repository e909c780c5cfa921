// The print station over the real label engine and CUPS: a queue that rejects every job and one
// whose printer fails every job it took (scripts/cups-test-queue.sh adds both; without them these
// tests are skipped). A refused job prints nothing and leaves the code free; a failed one names
// the item whose label did not come out.
#include "FakeDialogs.h"
#include "ReportTestSupport.h"
#include "TestDir.h"
#include "log/OperationLog.h"
#include "print/PrintStation.h"
#include "print/ReportLabelEngine.h"
#include "print/SqlitePrintJournal.h"
#include "report/ReportUi.h"
#include "report/ui/CupsJobWatch.h"
#include "report/ui/QtPrintBackend.h"
#include "table/WorkingTable.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QPrinterInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace tavrel::print;
using namespace tavrel::table;
using tavrel::log::OperationLog;

namespace {

const QString kBarcode = QStringLiteral("4601662000016");

QString code(int n) {
    return QStringLiteral("0104601662000016215NkNhZ+D9U%1\x1d"
                          "93dGVz")
        .arg(n, 3, 10, QLatin1Char('0'));
}

struct NoUi : tavrel::report::ReportUi {
    void preview(const tavrel::report::PreparedReport&, const QString&, const PrintOnce&) override {}
    void design(const QString&, const ValueFor&) override {}
};

struct CountingView : StationView {
    int counters[kLabelKinds] = {0, 0, 0};
    QStringList showStickerText(const QString& t) override { return t.split(QStringLiteral("\r\n")); }
    QStringList showKizText(const QString& t) override { return t.split(QStringLiteral("\r\n")); }
    QImage renderPicture(const QString&) override { return QImage(10, 10, QImage::Format_RGB32); }
    void selectRow(int) override {}
    void countPrinted(LabelKind kind) override { ++counters[int(kind)]; }
};

// A desk whose label templates print to `queue`, with its own journal.
struct CupsDesk {
    TestDir dir;
    WorkingTable table;
    LabelVariables vars;
    NoUi ui;
    std::shared_ptr<tavrel::report::QtPrintBackend> backend =
        std::make_shared<tavrel::report::QtPrintBackend>();
    std::unique_ptr<ReportLabelEngine> engine;
    CountingView view;
    FakeDialogs dialogs;
    QStringList log;
    OperationLog oplog{[this](const QString& l) { log << l.left(l.size() - 18); }}; // without the stamp
    std::unique_ptr<PrintStation> station;

    explicit CupsDesk(const QString& queue) {
        for (LabelKind k : {LabelKind::Kiz, LabelKind::Sticker, LabelKind::Svod}) {
            const QString name = ReportLabelEngine::templateFileName(k);
            QByteArray bytes = TestDir::read(templatePath(name));
            bytes.replace("PrintOptions.Printer=\"Default\"",
                          "PrintOptions.Printer=\"" + queue.toUtf8() + "\"");
            TestDir::write(dir.path(name), bytes);
        }
        writeKizBmp(dir.path("kiz.bmp"), code(1));
        TestDir::write(dir.path("tavrel.ini"), QByteArray());
        backend->setSettingsFile(dir.path("tavrel.ini"));
        engine = std::make_unique<ReportLabelEngine>(dir.myDir(), backend, ui);
        table.setRows(4);
        for (int r = 1; r <= 3; ++r) {
            table.setCell(KizCode, r, code(r));
            table.setCell(FullKizText, r, QStringLiteral("(01)04601662000016(21)5NkNhZ+D9U%1").arg(r));
            table.setCell(Barcode, r, kBarcode);
            table.setCell(StickerText, r, QStringLiteral("Ботинки\r\nАРТ\r\nКожа\r\n42"));
            table.setCell(KizText, r, QStringLiteral("Обувь"));
        }
        PrintStation::Setup s;
        s.table = &table;
        s.variables = &vars;
        s.engine = engine.get();
        s.view = &view;
        s.log = &oplog;
        s.dialogs = &dialogs;
        s.journalPath = dir.path("prints.sqlite");
        station = std::make_unique<PrintStation>(s);
    }
    int scanAndPrint(LabelKind kind) {
        PrintStation::AutoPrint autoPrint = {false, false, false};
        autoPrint[int(kind)] = true;
        const int row = station->scan(kBarcode, autoPrint);
        station->printTimerFired(kind, row);
        return row;
    }
};

#define REQUIRE_QUEUE(name)                                                                                  \
    do {                                                                                                     \
        if (QPrinterInfo::printerInfo(QStringLiteral(name)).isNull())                                        \
            GTEST_SKIP() << "no CUPS queue '" name "'; scripts/cups-test-queue.sh adds it";                  \
    } while (false)

} // namespace

TEST(StationPrintSystem, AJobTheQueueRejectsLeavesTheCodeFreeCountsNothingAndShowsTheReason) {
    REQUIRE_QUEUE("tavrel-reject");
    for (LabelKind kind : {LabelKind::Kiz, LabelKind::Svod}) {
        CupsDesk d(QStringLiteral("tavrel-reject"));
        EXPECT_EQ(d.scanAndPrint(kind), 1);
        ASSERT_EQ(d.dialogs.texts("error").size(), 1) << int(kind);
        const QString error = d.dialogs.texts("error")[0];
        EXPECT_TRUE(error.contains(QStringLiteral("Принтер «tavrel-reject» не принял задание печати")))
            << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("not accepting jobs"))) << error.toStdString();
        EXPECT_EQ(d.station->journal().printCount(code(1)), 0) << int(kind); // released
        EXPECT_TRUE(d.table.cell(Printed, 1).isEmpty()) << int(kind);
        EXPECT_EQ(d.view.counters[int(kind)], 0) << int(kind);
        EXPECT_TRUE(d.log.filter(QStringLiteral("Отпечатали")).isEmpty()) << d.log.join(u'\n').toStdString();
        // The next scan offers the same code again.
        EXPECT_EQ(d.station->searchInTable(kBarcode), 1) << int(kind);
    }
}

TEST(StationPrintSystem, AJobThePrinterFailsAfterTakingItNamesTheItemWhoseLabelDidNotComeOut) {
    REQUIRE_QUEUE("tavrel-fail");
    CupsDesk d(QStringLiteral("tavrel-fail"));
    EXPECT_EQ(d.scanAndPrint(LabelKind::Kiz), 1);
    EXPECT_TRUE(d.dialogs.texts("error").isEmpty()) << d.dialogs.texts("error").join(u'\n').toStdString();
    EXPECT_EQ(d.station->journal().printCount(code(1)), 1); // handed over: counted
    QDeadlineTimer deadline(60000);
    while (d.dialogs.texts("notify").isEmpty() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        QThread::msleep(20);
    }
    ASSERT_EQ(d.dialogs.texts("notify").size(), 1);
    const QString text = d.dialogs.texts("notify")[0];
    EXPECT_TRUE(text.startsWith(QStringLiteral("Этикетка КИЗ (строка 1, серийный номер 5NkNhZ+D9U001) не "
                                               "вышла: принтер «tavrel-fail» прервал задание ")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("out of paper"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("напечатайте эту этикетку ещё раз"))) << text.toStdString();
    EXPECT_EQ(
        d.log.filter(QStringLiteral("Этикетка КИЗ (строка 1, серийный номер 5NkNhZ+D9U001) не вышла")).size(),
        1)
        << d.log.join(u'\n').toStdString();
}

// A printer that stops (head open) keeps the job in its queue and prints it once it goes on again:
// the operator is told the label waits there, never to print it again.
TEST(StationPrintSystem, AJobOfAStoppedPrinterIsToldAsWaitingNotAsOneToPrintAgain) {
    REQUIRE_QUEUE("tavrel-stop");
    CupsDesk d(QStringLiteral("tavrel-stop"));
    EXPECT_EQ(d.scanAndPrint(LabelKind::Kiz), 1);
    QDeadlineTimer deadline(60000);
    while (d.dialogs.texts("notify").isEmpty() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        QThread::msleep(20);
    }
    QProcess::execute(QStringLiteral("cancel"), {QStringLiteral("-a"), QStringLiteral("tavrel-stop")});
    QProcess::execute(QStringLiteral("cupsenable"), {QStringLiteral("tavrel-stop")});
    ASSERT_EQ(d.dialogs.texts("notify").size(), 1);
    const QString text = d.dialogs.texts("notify")[0];
    EXPECT_TRUE(text.startsWith(QStringLiteral("Этикетка КИЗ (строка 1, серийный номер 5NkNhZ+D9U001) не "
                                               "вышла: принтер «tavrel-stop» остановил задание ")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("не печатайте эту этикетку повторно"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("ещё раз"))) << text.toStdString();
    EXPECT_EQ(d.station->journal().printCount(code(1)), 1);
}

// The print system took the job but the journal refused its confirmation: the label may be out,
// so the claim stays (the code counts as printed) and the next scan takes the next code.
TEST(StationPrintSystem, AConfirmationTheJournalRefusesKeepsTheClaim) {
    REQUIRE_QUEUE("tavrel-zpl203");
    CupsDesk d(QStringLiteral("tavrel-zpl203"));
    ASSERT_EQ(d.station->journal().printCount(code(9)), 0); // the journal file is made
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(d.dir.path("prints.sqlite")).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TRIGGER refuse_outcome BEFORE UPDATE ON prints "
                               "BEGIN SELECT RAISE(ABORT, 'диск полон'); END",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    EXPECT_EQ(d.scanAndPrint(LabelKind::Kiz), 1);
    ASSERT_EQ(d.dialogs.texts("error").size(), 1);
    EXPECT_TRUE(d.dialogs.texts("error")[0].contains(QStringLiteral("могла напечататься")))
        << d.dialogs.texts("error")[0].toStdString();
    EXPECT_EQ(d.station->journal().printCount(code(1)), 1) << "the claim was released";
    EXPECT_EQ(d.station->searchInTable(kBarcode), 2);
}
