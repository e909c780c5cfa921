// The KIZ batch on workbooks written by openpyxl.
#include "ImportHarness.h"
#include "import/KizText.h"
#include "table/Columns.h"
#include <QDir>
#include <gtest/gtest.h>

using namespace importtest;
using namespace tavrel::import;
using namespace tavrel::table;

TEST(KizText, CodeAndShortKizFromTheFullText) {
    struct Case {
        QString full, code, shortKiz;
    } cases[] = {
        {"(01)04601234567890(21)5AbCdEfGhIjKl", "0104601234567890215AbCdEfGhIjKl", "4601234567890"},
        // Shorter than 19 characters: only characters 1 and 4 go.
        {"(01)046012345678", "01046012345678", "46012345678"},
        {"(01)04601234567890(2", "01046012345678902", "4601234567890"},
        {"(01)04601234567890(21", "010460123456789021", "4601234567890"},
        {"12345", "235", ""},
        {"(", "", ""},
        {"", "", ""},
        {"(01)0460123456789", "010460123456789", "460123456789"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kizCodeFrom(c.full), c.code) << c.full.toStdString();
        EXPECT_EQ(shortKizFrom(c.code), c.shortKiz) << c.full.toStdString();
    }
}

TEST(KizScan, EveryCodeOfRows1To12786WithTheTextsAboveIt) {
    Harness h;
    h.options.kizFolder = h.folder("kiz", {{"layout.xlsx", Harness::fixture("layout.xlsx")}});
    h.options.sheet = 2;      // the scan reads the first sheet whatever the setting says
    h.table.raiseColumns(13); // a wider table file was loaded before
    h.table.setRows(5);
    h.table.setCell(7, 3, QStringLiteral("left from before"));
    h.table.setCell(12, 3, QStringLiteral("left from before"));
    ASSERT_TRUE(h.guarded([&] { h.chain.openAllFiles(h.options); }));
    const QString path = h.options.kizFolder + QDir::separator() + QStringLiteral("layout.xlsx");
    ASSERT_EQ(h.view.files, QStringList{path});

    EXPECT_EQ(h.runChain(), std::vector<Next>{Next::FindKis}); // no report path: the import ends
    EXPECT_TRUE(h.dialogs.texts("error").isEmpty()) << h.dialogs.texts("error").join(' ').toStdString();

    const QStringList headers = {"Имя КИЗ файла", "Короткий КИЗ",  "Код номенкл.", "КИЗ код",
                                 "Текст КИЗ код", "Штрих код",     "Артикул",      "Текст стикера",
                                 "Распечатано",   "Идентификатор", "Текст КИЗ"};
    EXPECT_EQ(h.row(0), headers);
    // Columns 0 to 10; the code in row 5 has no rows 13 and 10 above it, the one in row 12787
    // is beyond the scan.
    const std::vector<QStringList> rows = {
        {path, "4601234567890", "", "010460123456789021AAAAAAAAAAAAA", "(01)04601234567890(21)AAAAAAAAAAAAA",
         "", "--", "", "", "ИД-3", ""},
        {path, "4601234567890", "", "0104601234567890215AbCdEfGhIjKl", "(01)04601234567890(21)5AbCdEfGhIjKl",
         "", "ОБ-1001", "", "", "ИД-18", "Ботинки\nразмер 41"},
        {path, "46012345678", "", "01046012345678", "(01)046012345678", "", "КР-2002", "", "", "ИД-38",
         "Кроссовки"},
        {path, "4601234567891", "", "010460123456789121Z", "(01)04601234567891(21)Z", "", "--", "", "",
         "ИД-58", "Туфли"},
        {path, "4601234567892", "", "010460123456789221Y", "(01)04601234567892(21)Y", "", "   ", "", "",
         "ИД-78", ""},
        {path, "", "", "235", "12345", "", "АРТ-100", "", "", "ИД-98", "7"},
        {path, "4601234567893", "", "010460123456789321LAST", "(01)04601234567893(21)LAST", "", "ПОСЛ-1", "",
         "", "ИД-12784", "последний"},
    };
    ASSERT_EQ(h.table.rows(), int(rows.size()) + 1);
    for (size_t r = 0; r < rows.size(); ++r)
        EXPECT_EQ(h.row(int(r) + 1), rows[r]) << "row " << r + 1;
    EXPECT_EQ(h.table.columns(), 13);
    EXPECT_TRUE(h.table.cell(12, 3).isEmpty());

    EXPECT_EQ(h.view.loadedRows, QStringLiteral("Загрузили 7строк"));
    EXPECT_EQ(h.log, QStringList({"Открыли тексты стикеров", "Загрузили список КИЗ",
                                  QStringLiteral("Загружаем  файл КИЗ ") + path,
                                  "Загружаем   данные из последнего файла КИЗ"}));
    EXPECT_EQ(h.view.pendingHandled, 8); // after each of the 7 codes and after the quit
    EXPECT_EQ(h.view.broughtToFront, 2); // after each opening
    EXPECT_EQ(std::make_pair(h.view.position, h.view.maximum), std::make_pair(1, 1));
    EXPECT_EQ(h.chain.list_kis_count(), 1);
    EXPECT_FALSE(h.chain.running());
    EXPECT_TRUE(h.chain.kis->hasQuit());
}

TEST(KizScan, TheWindowSeesEachRowAsItIsWrittenAndTheArticleMarkComesAfter) {
    Harness h;
    h.options.kizFolder = h.folder("kiz", {{"layout.xlsx", Harness::fixture("layout.xlsx")}});
    ASSERT_TRUE(h.guarded([&] { h.chain.openAllFiles(h.options); }));
    QStringList seen; // the article of the row being written, as the window sees it then
    h.view.onPending = [&] {
        if (h.table.rows() >= 2)
            seen << h.table.cell(Article, h.table.rows() - 1);
    };
    h.runChain();
    // The "--" of an empty article is written after the window has had its turn; the last turn
    // comes after the quit, when the table ends with its empty row.
    EXPECT_EQ(seen, QStringList({"", "ОБ-1001", "КР-2002", "", "   ", "АРТ-100", "ПОСЛ-1", ""}));
}

TEST(KizScan, WorkbooksInListOrderAndRowCountWithoutABlank) {
    Harness h;
    h.options.kizFolder = h.folder(
        "kiz", {{"b.xlsx", Harness::fixture("two/b.xlsx")}, {"a.xlsx", Harness::fixture("two/a.xlsx")}});
    ASSERT_TRUE(h.guarded([&] { h.chain.openAllFiles(h.options); }));
    h.options.kizReportFile = QStringLiteral("   "); // blanks only: no report lookup
    EXPECT_EQ(h.runChain(), std::vector<Next>({Next::FindKis, Next::FindKis}));
    EXPECT_EQ(h.view.loadedRows, QStringLiteral("Загрузили 20строк"));
    ASSERT_EQ(h.table.rows(), 21);
    EXPECT_TRUE(h.table.cell(KizFileName, 1).endsWith(QStringLiteral("a.xlsx")));
    EXPECT_EQ(h.table.cell(FullKizText, 1), QStringLiteral("(01)04601234567890(21)W0N00"));
    EXPECT_EQ(h.table.cell(FullKizText, 10), QStringLiteral("(01)04601234567890(21)W0N09"));
    EXPECT_TRUE(h.table.cell(KizFileName, 11).endsWith(QStringLiteral("b.xlsx")));
    EXPECT_EQ(h.table.cell(FullKizText, 20), QStringLiteral("(01)04601234567891(21)W1N09"));
    EXPECT_EQ(std::make_pair(h.view.position, h.view.maximum), std::make_pair(2, 2));
    // The same instance reference opened both workbooks, the first of them twice.
    EXPECT_EQ(h.automation.excels, 2); // kis at "Открыть все файлы", again after the first quit

    // A second press: the list is used up, the table empties and the batch ends at once.
    EXPECT_EQ(h.runChain(), std::vector<Next>{});
    EXPECT_EQ(h.table.rows(), 1);
    EXPECT_EQ(h.table.cell(Article, 0), QStringLiteral("Артикул"));
    EXPECT_EQ(h.view.loadedRows, QStringLiteral("Загрузили 0строк"));
}

TEST(KizScan, AnEmptyListGivesTheHeaderRowAlone) {
    Harness h;
    h.options.kizReportFile = h.dir.path("report.xlsx"); // set, so the lookup would follow
    Next next = Next::Nothing;
    ASSERT_TRUE(h.guarded([&] { next = h.chain.startKizBatch(h.options); }));
    EXPECT_EQ(next, Next::Nom);
    EXPECT_EQ(h.table.rows(), 1);
    EXPECT_EQ(h.view.loadedRows, QStringLiteral("Загрузили 0строк"));
    EXPECT_EQ(h.log, QStringList{"Загружаем   данные из последнего файла КИЗ"});
    EXPECT_TRUE(h.chain.running()); // the lookup's timer is to come
}

TEST(KizScan, AWorkbookThatDoesNotOpenStopsTheBatchAndAPressGoesOnFromIt) {
    Harness h;
    h.options.kizFolder = h.folder(
        "kiz", {{"a.xlsx", Harness::fixture("two/a.xlsx")}, {"c.xlsx", Harness::fixture("two/b.xlsx")}});
    TestDir::write(h.options.kizFolder + QStringLiteral("/b.xlsx"), "not a workbook");
    h.options.kizReportFile = Harness::fixture("report.xlsx");
    ASSERT_TRUE(h.guarded([&] { h.chain.openAllFiles(h.options); }));
    h.log.clear();

    EXPECT_EQ(h.runChain(), std::vector<Next>{Next::FindKis}); // no Timer_nom
    ASSERT_EQ(h.dialogs.texts("error").size(), 1);
    EXPECT_TRUE(h.dialogs.texts("error")[0].contains(QStringLiteral("b.xlsx")));
    EXPECT_EQ(h.table.rows(), 12); // ten codes and the empty last row
    EXPECT_TRUE(h.view.loadedRows.isEmpty());
    EXPECT_EQ(h.chain.list_kis_count(), 1); // still at the workbook that did not open
    EXPECT_FALSE(h.chain.running());
    EXPECT_EQ(h.log.size(), 1);

    // Mended, pressed again: the table empties and the batch goes on with b.xlsx.
    QFile::remove(h.options.kizFolder + QStringLiteral("/b.xlsx"));
    QFile::copy(Harness::fixture("two/a.xlsx"), h.options.kizFolder + QStringLiteral("/b.xlsx"));
    h.dialogs.clear();
    h.options.kizReportFile.clear();
    EXPECT_EQ(h.runChain(), std::vector<Next>({Next::FindKis, Next::FindKis}));
    EXPECT_TRUE(h.dialogs.shown.empty());
    ASSERT_EQ(h.table.rows(), 21);
    EXPECT_TRUE(h.table.cell(KizFileName, 1).endsWith(QStringLiteral("b.xlsx")));
    EXPECT_TRUE(h.table.cell(KizFileName, 20).endsWith(QStringLiteral("c.xlsx")));
}

// A new import replaces the whole table: nothing of the old rows (the barcode the report gave, the
// sticker text, the printed mark) stays beside the new codes, the first row's included.
TEST(KizScan, ANewImportKeepsNothingOfTheOldRowsBesideItsCodes) {
    Harness h;
    h.table.setRows(4);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < kColumnCount; ++c)
            h.table.setCell(c, r, QStringLiteral("старое %1:%2").arg(r).arg(c));
    h.options.kizFolder = h.folder("kiz", {{"a.xlsx", Harness::fixture("two/a.xlsx")}});
    ASSERT_TRUE(h.guarded([&] { h.chain.openAllFiles(h.options); }));
    h.runChain(); // no KIZ report: the table holds what the KIZ workbooks give
    ASSERT_EQ(h.table.rows(), 11);
    for (int r = 1; r < h.table.rows(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(h.table.cell(FullKizText, r), QStringLiteral("(01)04601234567890(21)W0N0%1").arg(r - 1));
        for (const int c : {Barcode, StickerText, Printed})
            EXPECT_EQ(h.table.cell(c, r), QString()) << c;
        for (int c = 0; c < kColumnCount; ++c)
            EXPECT_FALSE(h.table.cell(c, r).startsWith(QStringLiteral("старое"))) << c;
    }
}
