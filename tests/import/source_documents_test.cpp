// "Открыть все файлы", the KIZ file list and its menu; commands refused while a
// chain runs.
#include "ImportHarness.h"
#include "table/Columns.h"
#include <QDir>
#include <gtest/gtest.h>

using namespace importtest;
using namespace tavrel::table;
using tavrel::import::ImportChain;

// With every option empty the command still writes the sticker-text log line, but it starts no
// Excel or Word instance and lists no files.
TEST(SourceDocuments, NothingSetOpensNothing) {
    Harness h;
    ASSERT_TRUE(h.guarded([&] { h.chain.openAllFiles(h.options); }));
    EXPECT_EQ(h.log, QStringList{"Открыли тексты стикеров"});
    EXPECT_EQ(h.automation.excels + h.automation.words, 0);
    EXPECT_TRUE(h.view.files.isEmpty());
}

// Only the report and the KIZ folder are set, so two Excel instances start, one for the report and
// one for the KIZ files, and no Word instance starts.
TEST(SourceDocuments, ReportAndListWithoutDocumentLogInOrder) {
    Harness h;
    h.options.kizReportFile = Harness::fixture("report.xlsx");
    h.options.kizFolder = h.folder(
        "kiz", {{"a.xlsx", Harness::fixture("two/a.xlsx")}, {"b.xlsx", Harness::fixture("two/b.xlsx")}});
    ASSERT_TRUE(h.guarded([&] { h.chain.openAllFiles(h.options); }));
    EXPECT_EQ(h.log,
              QStringList({"Открыли тексты стикеров", "Открыли отчет по КИЗ", "Загрузили список КИЗ"}));
    EXPECT_EQ(h.automation.words, 0);
    EXPECT_EQ(h.automation.excels, 2);
    EXPECT_EQ(h.view.broughtToFront, 2);
    EXPECT_TRUE(h.chain.nom->visible());
    EXPECT_TRUE(h.chain.kis->visible());
    // The KIZ instance holds a single workbook even though the folder lists two files.
    EXPECT_EQ(h.chain.kis->workbookCount(), 1);
    // Without a sticker file no Word document is held.
    EXPECT_FALSE(h.chain.wdDoc);
}

TEST(SourceDocuments, TheListHoldsEveryXlsxEntryOfTheFolderAndNothingElse) {
    Harness h;
    const QString kiz = h.folder("kiz", {{"b.xlsx", Harness::fixture("two/b.xlsx")},
                                         {"a.xlsx", Harness::fixture("two/a.xlsx")},
                                         {"C.XLSX", Harness::fixture("two/a.xlsx")},
                                         {".hidden.xlsx", Harness::fixture("two/a.xlsx")},
                                         {"old.xls", Harness::fixture("two/a.xlsx")},
                                         {"a.xlsx.bak", Harness::fixture("two/a.xlsx")}});
    // The directory's name ends in .xlsx, so the listing includes it along with the files.
    QDir(kiz).mkdir(QStringLiteral("folder.xlsx")); // folders whose names match are listed too
    const QString sep = QDir::separator();
    h.options.kizFolder = kiz;
    ASSERT_TRUE(h.guarded([&] { h.chain.openAllFiles(h.options); }));
    // Only names ending in .xlsx in any letter case are listed, hidden ones included. They are
    // sorted by name without regard to case, so .hidden.xlsx comes first and C.XLSX falls between
    // b.xlsx and folder.xlsx; old.xls and a.xlsx.bak are left out.
    EXPECT_EQ(h.view.files,
              QStringList({kiz + sep + ".hidden.xlsx", kiz + sep + "a.xlsx", kiz + sep + "b.xlsx",
                           kiz + sep + "C.XLSX", kiz + sep + "folder.xlsx"}));
    // The chain's own list and the list in the view are the same.
    EXPECT_EQ(h.chain.kizFiles(), h.view.files);

    // A folder text ending in a separator doubles it; the entries are used as they are.
    Harness g;
    // A trailing separator is appended here so that the path joined below carries a doubled
    // separator.
    g.options.kizFolder = g.folder("kiz", {{"a.xlsx", Harness::fixture("two/a.xlsx")}}) + sep;
    ASSERT_TRUE(g.guarded([&] { g.chain.openAllFiles(g.options); }));
    EXPECT_EQ(g.view.files, QStringList{g.options.kizFolder + sep + "a.xlsx"});
    EXPECT_EQ(g.runChain(), std::vector<Next>{Next::FindKis});
    EXPECT_EQ(g.table.rows(), 11);
    // The doubled separator reaches the table's KizFileName cell unchanged.
    EXPECT_EQ(g.table.cell(KizFileName, 1), g.options.kizFolder + sep + "a.xlsx");

    // A folder that does not exist is no error: the list ends empty.
    g.options.kizFolder = g.dir.path("nowhere");
    ASSERT_TRUE(g.guarded([&] { g.chain.openAllFiles(g.options); }));
    EXPECT_TRUE(g.view.files.isEmpty());
}

TEST(SourceDocuments, EachPressOpensNewInstancesAndStartsTheListOver) {
    Harness h;
    h.options.stickerTextFile = Harness::fixture("stickers.docx");
    h.options.kizReportFile = Harness::fixture("report.xlsx");
    h.options.kizFolder = h.folder("kiz", {{"a.xlsx", Harness::fixture("two/a.xlsx")}});
    ASSERT_TRUE(h.guarded([&] { h.chain.openAllFiles(h.options); }));
    EXPECT_TRUE(h.chain.wdApp->visible());
    EXPECT_EQ(h.chain.wdDoc->tableCount(), 5);
    // The address of the first report instance is kept so the second press can be shown to start a
    // different one.
    tavrel::office::ExcelApplication* firstReport = &h.chain.nom.get();
    h.options.kizReportFile.clear(); // the batch ends without the lookup
    h.runChain();
    // After a batch has run, the KIZ list counter stands at 1.
    EXPECT_EQ(h.chain.list_kis_count(), 1);

    h.options.kizReportFile = Harness::fixture("report.xlsx");
    ASSERT_TRUE(h.guarded([&] { h.chain.openAllFiles(h.options); }));
    // A new press of "Открыть все файлы" sets the counter back to 0.
    EXPECT_EQ(h.chain.list_kis_count(), 0);
    // The instance counts add up over both presses: one Word instance per press.
    EXPECT_EQ(h.automation.words, 2);
    EXPECT_EQ(h.automation.excels, 4); // report and KIZ, twice
    EXPECT_NE(&h.chain.nom.get(), firstReport);

    // "Очистить список", then an empty folder field: the list stays empty, no KIZ instance.
    ASSERT_TRUE(h.guarded([&] { h.chain.clearKizFiles(); }));
    EXPECT_TRUE(h.view.files.isEmpty());
    h.options.kizFolder.clear();
    h.options.kizReportFile.clear();
    h.options.stickerTextFile.clear();
    ASSERT_TRUE(h.guarded([&] { h.chain.openAllFiles(h.options); }));
    // The count is still 4, so with every field empty the press started no new Excel instance.
    EXPECT_EQ(h.automation.excels, 4);
    EXPECT_TRUE(h.view.files.isEmpty());
}

TEST(SourceDocuments, AReportThatDoesNotOpenEndsTheCommandThere) {
    Harness h;
    h.options.stickerTextFile = Harness::fixture("stickers.docx");
    // The report path points to a file that is never created.
    h.options.kizReportFile = h.dir.path("missing.xlsx");
    h.options.kizFolder = h.folder("kiz", {{"a.xlsx", Harness::fixture("two/a.xlsx")}});
    // The command throws, so guarded() returns false, and exactly one error box is shown.
    EXPECT_FALSE(h.guarded([&] { h.chain.openAllFiles(h.options); }));
    EXPECT_EQ(h.dialogs.texts("error").size(), 1);
    // The sticker document was opened before the report failed; nothing after the report was
    // logged or done.
    EXPECT_EQ(h.log, QStringList{"Открыли тексты стикеров"});
    EXPECT_EQ(h.automation.words, 1);
    // The report's Excel instance was started before the failing open and is left running without
    // a workbook.
    EXPECT_EQ(h.automation.excels, 1); // a visible, empty report instance
    EXPECT_EQ(h.chain.nom->workbookCount(), 0);
    EXPECT_TRUE(h.view.files.isEmpty()); // the list was not refreshed
}

TEST(SourceDocuments, CloseQuitsTheRunningInstancesAndPassesOverTheOthers) {
    Harness h;
    h.options.kizReportFile = Harness::fixture("report.xlsx");
    h.options.kizFolder = h.folder("kiz", {{"a.xlsx", Harness::fixture("two/a.xlsx")}});
    ASSERT_TRUE(h.guarded([&] { h.chain.openAllFiles(h.options); }));
    h.options.kizReportFile.clear();
    // With the report option cleared, the batch ends without the lookup, and its quit leaves the
    // KIZ instance closed.
    h.runChain(); // the batch's quit leaves the KIZ instance without a workbook
    ASSERT_TRUE(h.chain.kis->hasQuit());
    h.chain.nom->sheet(1).setNumber(1, 1, 1); // the lookup's probe: marked saved, never saved

    // An AutomationRef built from an application name only holds no running instance.
    tavrel::office::AutomationRef<tavrel::office::ExcelApplication> invoice(QStringLiteral("Excel"));
    // Closing with an invoice reference that has no instance is not an error and shows no dialog.
    ASSERT_TRUE(h.guarded([&] { h.chain.closeExcelFiles(invoice); })); // no invoice instance ever started
    EXPECT_TRUE(h.dialogs.shown.empty());
    EXPECT_TRUE(h.chain.nom->hasQuit());
    EXPECT_TRUE(h.view.files.isEmpty());
    // Closing the Excel files does not touch the KIZ list counter.
    EXPECT_EQ(h.chain.list_kis_count(), 1); // left as it was
    // A fresh instance reads the report's first cell as it was on disk, so the probe's number was
    // never saved.
    auto check = h.automation.createExcel();
    EXPECT_EQ(check->openWorkbook(Harness::fixture("report.xlsx")).sheet(1).text(1, 1),
              QStringLiteral("Штрих код"));

    // An invoice instance that runs is quit too.
    invoice.reset(h.automation.createExcel());
    invoice->openWorkbook(Harness::fixture("report.xlsx"));
    ASSERT_TRUE(h.guarded([&] { h.chain.closeExcelFiles(invoice); }));
    EXPECT_TRUE(invoice->hasQuit());
}

TEST(SourceDocuments, CommandsThatWouldInterleaveWaitForTheChainToEnd) {
    Harness h;
    h.options.kizFolder = h.folder("kiz", {{"a.xlsx", Harness::fixture("two/a.xlsx")}});
    ASSERT_TRUE(h.guarded([&] { h.chain.openAllFiles(h.options); }));
    Next next = Next::Nothing;
    // startKizBatch returns FindKis and leaves the chain running, so the commands below arrive
    // while a chain runs.
    ASSERT_TRUE(h.guarded([&] { next = h.chain.startKizBatch(h.options); }));
    ASSERT_EQ(next, Next::FindKis);
    ASSERT_TRUE(h.chain.running());
    // The Excel count is kept to show that none of the refused commands starts an instance.
    const int excels = h.automation.excels;

    tavrel::office::AutomationRef<tavrel::office::ExcelApplication> invoice(QStringLiteral("Excel"));
    // Each of these four commands (open, clear, close, start) is refused with the busy warning;
    // setCell only edits the table and is not one of them.
    h.chain.openAllFiles(h.options);
    h.chain.clearKizFiles();
    h.chain.closeExcelFiles(invoice);
    h.table.setCell(Article, 1, QStringLiteral("typed"));
    EXPECT_EQ(h.chain.startKizBatch(h.options), Next::Nothing);
    EXPECT_EQ(h.dialogs.texts("warning"), QStringList(4, ImportChain::busyText()));
    EXPECT_EQ(h.automation.excels, excels);
    EXPECT_EQ(h.view.files.size(), 1);
    EXPECT_FALSE(h.chain.kis->hasQuit());
    EXPECT_EQ(h.table.cell(Article, 1), QStringLiteral("typed")); // the table was not emptied
    EXPECT_TRUE(h.chain.running());

    // The operator's commands while the scan lets the window run are refused too.
    h.view.onPending = [&] { h.chain.clearKizFiles(); };
    ASSERT_TRUE(h.guarded([&] { next = h.chain.findKis(h.options); }));
    // The step ends the chain: it returns Nothing and the chain no longer runs, and the table was
    // still filled to 11 rows.
    EXPECT_EQ(next, Next::Nothing);
    EXPECT_EQ(h.table.rows(), 11);
    EXPECT_FALSE(h.chain.running());
    h.view.onPending = nullptr;
    h.dialogs.clear();
    // Once the chain has ended, the same command is carried out without any warning.
    h.chain.clearKizFiles(); // the chain has ended
    EXPECT_TRUE(h.dialogs.shown.empty());
    EXPECT_TRUE(h.view.files.isEmpty());
}

TEST(SourceDocuments, AChainStoppedByAnErrorTakesCommandsAgain) {
    Harness h;
    h.options.kizReportFile = h.dir.path("not-opened.xlsx"); // set only after "Открыть все файлы"
    // The chain runs without "Открыть все файлы", so the Nom step finds no Excel instance and
    // stops the chain there with an error.
    EXPECT_EQ(h.runChain(), std::vector<Next>{Next::Nom});
    EXPECT_EQ(h.dialogs.texts("error"), QStringList{"Приложение Excel не запущено."});
    // The error ends the run, so the next command is accepted without a busy warning.
    EXPECT_FALSE(h.chain.running());
    h.dialogs.clear();
    h.chain.clearKizFiles();
    EXPECT_TRUE(h.dialogs.shown.empty());
}
