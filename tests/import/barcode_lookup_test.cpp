// The barcodes from a KIZ report written by openpyxl.
#include "ImportHarness.h"
#include "LibreOfficeFixtures.h"
#include "table/Columns.h"
#include <gtest/gtest.h>

using namespace importtest;
using namespace tavrel::table;

namespace {

const QString kPrefix = QStringLiteral("(01)04601234567890(21)");

// A table whose rows hold the codes given; column 5 starts as "before".
void tableOfCodes(Harness& h, const QStringList& serials) {
    h.table.reset();
    h.table.setRows(int(serials.size()) + 1);
    for (int r = 1; r <= serials.size(); ++r) {
        h.table.setCell(FullKizText, r, kPrefix + serials[r - 1]);
        h.table.setCell(Barcode, r, QStringLiteral("before"));
    }
}

bool openReport(Harness& h) {
    h.options.kizReportFile = Harness::fixture("report.xlsx");
    const bool ok = h.guarded([&] { h.chain.openAllFiles(h.options); });
    h.log.clear();
    return ok;
}

} // namespace

TEST(BarcodeLookup, DisplayedTextOfTheBarcodeInTheRowOfTheFirstHit) {
    Harness h;
    ASSERT_TRUE(openReport(h));
    tableOfCodes(h, {"TEXT", "NUMBER0", "GENERAL", "EMPTYBAR", "TWICE", "ROW1", "MISSING", "text"});
    Next next = Next::Nothing;
    ASSERT_TRUE(h.guarded([&] { next = h.chain.findNomExcel(h.options); }));
    EXPECT_EQ(next, Next::TextSticker);
    QStringList barcodes;
    for (int r = 1; r < h.table.rows(); ++r)
        barcodes << h.table.cell(Barcode, r);
    EXPECT_EQ(barcodes,
              QStringList({
                  "4601234567890", // a text cell
                  "4601234567891", // a number formatted "0"
                  "4601234567892", // a General number shows 4,60123E+12; the barcode keeps its digits
                  "",              // an empty barcode cell empties the column
                  "1111111111111", // of two rows, the one the search meets first
                  "2222222222222", // row 1 of the column is searched last
                  "before",        // not in the report: the row stays as it was
                  "before",        // the search is case-sensitive
              }));
    EXPECT_EQ(h.log, QStringList{"Заполнили штрих коды в таблицу из отчета по КИЗ"});
    EXPECT_EQ(h.chain.nom->sheet(1).text(1, 1), QStringLiteral("1")); // the probe cell
    EXPECT_TRUE(h.chain.running());
}

TEST(BarcodeLookup, TheSheetAndColumnsOfTheSettings) {
    Harness h;
    ASSERT_TRUE(openReport(h));
    tableOfCodes(h, {"TEXT"});
    h.options.sheet = 2;
    h.options.reportKizColumn = 3;
    h.options.reportBarcodeColumn = 2;
    ASSERT_TRUE(h.guarded([&] { h.chain.findNomExcel(h.options); }));
    EXPECT_EQ(h.table.cell(Barcode, 1), QStringLiteral("9999999999999"));
}

TEST(BarcodeLookup, HeaderRowAloneSearchesNothingYetProbesLogsAndHandsOver) {
    Harness h;
    ASSERT_TRUE(openReport(h));
    h.table.setRows(1);
    h.options.reportKizColumn = 0; // no column chosen: any search would fail
    Next next = Next::Nothing;
    ASSERT_TRUE(h.guarded([&] { next = h.chain.findNomExcel(h.options); }));
    EXPECT_EQ(next, Next::TextSticker);
    EXPECT_EQ(h.chain.nom->sheet(1).text(1, 1), QStringLiteral("1"));
    EXPECT_EQ(h.log, QStringList{"Заполнили штрих коды в таблицу из отчета по КИЗ"});
}

TEST(BarcodeLookup, FailuresEndTheStepKeepingTheRowsDone) {
    Harness h;
    tableOfCodes(h, {"TEXT"});
    // The report path was set after "Открыть все файлы": no report instance.
    EXPECT_FALSE(h.guarded([&] { h.chain.findNomExcel(h.options); }));
    EXPECT_EQ(h.dialogs.texts("error"), QStringList{"Приложение Excel не запущено."});

    ASSERT_TRUE(openReport(h));
    h.dialogs.clear();
    h.options.sheet = 3; // beyond the report's last sheet
    EXPECT_FALSE(h.guarded([&] { h.chain.findNomExcel(h.options); }));
    EXPECT_EQ(h.dialogs.texts("error").size(), 1);
    EXPECT_TRUE(h.log.isEmpty());

    h.options.sheet = 1;
    h.options.reportKizColumn = 0; // a typed column selector chooses none
    EXPECT_FALSE(h.guarded([&] { h.chain.findNomExcel(h.options); }));
    EXPECT_EQ(h.table.cell(Barcode, 1), QStringLiteral("before"));
    EXPECT_TRUE(h.log.isEmpty());
    EXPECT_FALSE(h.chain.running());
}

// LibreOffice's report (from an HTML table) holds its barcodes as General numbers, shown as
// 4,60123E+12: the table takes all 13 digits, as the operator sees them in LibreOffice.
TEST(BarcodeLookup, ALibreOfficeReportWithBarcodesAsNumbersGivesAllTheirDigits) {
    Harness h;
    h.options.kizReportFile = lofixtures::file(QStringLiteral("report"));
    ASSERT_TRUE(h.guarded([&] { h.chain.openAllFiles(h.options); }));
    h.table.reset();
    h.table.setRows(5);
    const QStringList codes{"(01)04601234567890(21)LOAAAA", "(01)02000000000015(21)LOCCCC",
                            "(01)04601234567891(21)LOBBBB", "(01)04601234567890(21)LODDDD"};
    for (int r = 1; r <= codes.size(); ++r) {
        h.table.setCell(FullKizText, r, codes[r - 1]);
        h.table.setCell(Barcode, r, QStringLiteral("before"));
    }
    ASSERT_TRUE(h.guarded([&] { h.chain.findNomExcel(h.options); }));
    QStringList barcodes;
    for (int r = 1; r < h.table.rows(); ++r)
        barcodes << h.table.cell(Barcode, r);
    EXPECT_EQ(barcodes, (QStringList{"4601234567890", "2000000000015", "4601234567891", "before"}));
    EXPECT_EQ(h.chain.nom->sheet(1).text(2, 1), QStringLiteral("4,60123E+12")); // shown as Excel shows it
}
