#include "PdfCaptureBackend.h"
#include "ReportTestSupport.h"
#include "WindowFixture.h"
#include "journal/JournalPanel.h"
#include "journal/ui/JournalTab.h"
#include "print/SqlitePrintJournal.h"
#include "report/ui/PreviewDialog.h"
#include "table/TableFile.h"
#include "table/WorkingTable.h"
#include "table/ui/TableGrid.h"
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringEncoder>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace tavrel::table;
using namespace tavrel::report;
using namespace tavrel::print;

namespace {

const QString kBarcode = QStringLiteral("4601234567890");

QString kizCode(int n) {
    return QStringLiteral("0104601234567890215'Ab%1\x1d"
                          "93xY")
        .arg(n, 6, 10, QLatin1Char('0'));
}

// A print desk: a table file of three codes for one barcode and one of another, the default
// templates beside the program, and a printer that keeps every label as a PDF.
struct Desk : WindowFixture {
    std::shared_ptr<PdfCaptureBackend> printer;
    std::function<void(PreviewDialog&)> onPreview; // what the test does with a preview window

    Desk() {
        for (const char* t : {"kiz_sticker.fr3", "doc_sticker.fr3", "super_sticker.fr3"})
            QFile::copy(templatePath(QString::fromLatin1(t)), dir.path(QString::fromLatin1(t)));
        WorkingTable t;
        t.setRows(5);
        for (int r = 1; r <= 4; ++r) {
            t.setCell(1, r, kizCode(r).mid(3, 13));
            t.setCell(3, r, kizCode(r));
            t.setCell(4, r, QStringLiteral("(01)04601234567890(21)5'Ab%1").arg(r));
            t.setCell(5, r, r < 4 ? kBarcode : QStringLiteral("2000000000015"));
            t.setCell(6, r, QStringLiteral("АРТ-%1").arg(r));
            t.setCell(7, r, QStringLiteral("Ботинки\r\nАРТ-%1\r\nКожа\r\nРазмер 42\r\nконец").arg(r));
            t.setCell(10, r, QStringLiteral("Обувь\r\nмужская"));
        }
        FakeDialogs none;
        tablefile::save(t, dir.path("table.db"), none);
        printer = std::make_shared<PdfCaptureBackend>(dir.path("printed"));
        QDir().mkpath(dir.path("printed"));
    }

    Tmainform& open() {
        window.reset();
        Tmainform::Setup setup;
        setup.myDir = dir.myDir();
        setup.settingsFile = ini();
        setup.dialogs = &dialogs;
        setup.printBackend = printer;
        setup.onPreviewShown = [this](PreviewDialog& dlg) {
            if (onPreview)
                onPreview(dlg);
        };
        window = std::make_unique<Tmainform>(setup);
        window->btn_read_kis_db->click();
        return *window;
    }

    void scan(const QString& text) {
        QTest::keyClicks(window->Edit4, text);
        QTest::keyClick(window->Edit4, Qt::Key_Return);
    }

    // The code in the DataMatrix of printed job `i`.
    std::optional<QString> printedCode(int i) const {
        return decodeDataMatrix(rasterisePdf(printer->jobs().at(size_t(i)).file, 300));
    }

    QStringList logLines() const {
        window->flushLog(); // the lines of this turn
        return window->Mmo_log->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    }
};

} // namespace

TEST(PrintStation, EachScanPrintsTheNextCodeAcrossRestarts) {
    Desk d;
    Tmainform& w = d.open();
    ASSERT_TRUE(w.Edit4->isEnabled());
    w.chbx_auto_print->setChecked(true);

    d.scan(kBarcode);
    EXPECT_TRUE(w.Edit4->text().isEmpty());
    EXPECT_EQ(w.sg_kis->currentRow(), 1);
    EXPECT_EQ(d.printer->jobCount(), 0); // the label comes 800 ms later
    QTest::qWait(1100);
    ASSERT_EQ(d.printer->jobCount(), 1);
    EXPECT_EQ(d.printedCode(0), kizCode(1));
    EXPECT_FALSE(w.table().cell(8, 1).isEmpty()); // the row carries its printed mark
    EXPECT_EQ(w.se_count_print_KIS->value(), 1);
    const QStringList lines = d.logLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Нашли не распечатанный КИЗ в строке1 ")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Строка №1 ")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Отпечатали КИЗ (01)04601234567890(21)5'Ab1 ")));

    d.scan(kBarcode);
    QTest::qWait(1100);
    ASSERT_EQ(d.printer->jobCount(), 2);
    EXPECT_EQ(d.printedCode(1), kizCode(2));

    // A restart with the table file as it was saved before printing: the journal remembers.
    Tmainform& again = d.open();
    again.chbx_auto_print->setChecked(true);
    EXPECT_FALSE(again.table().cell(8, 2).isEmpty());
    EXPECT_TRUE(again.table().cell(8, 3).isEmpty());
    d.scan(kBarcode);
    QTest::qWait(1100);
    ASSERT_EQ(d.printer->jobCount(), 3);
    EXPECT_EQ(d.printedCode(2), kizCode(3));

    // Every code of the barcode is out now.
    d.scan(kBarcode);
    EXPECT_EQ(d.dialogs.texts("message"),
              QStringList{QStringLiteral("Все КИЗ для штрих кода 4601234567890 уже напечатаны")});
    EXPECT_EQ(again.Edit4->selectedText(), kBarcode); // the next scan replaces the text
    QTest::qWait(1000);
    EXPECT_EQ(d.printer->jobCount(), 3);
}

TEST(PrintStation, TwoQuickScansPrintTwoRowsAndEveryLabelKind) {
    Desk d;
    Tmainform& w = d.open();
    w.chbx_auto_print->setChecked(true);
    w.chbx_auto_print_doc->setChecked(true);
    w.chbx_print_svod->setChecked(true);
    d.scan(kBarcode);
    QTest::qWait(200);
    d.scan(kBarcode);
    EXPECT_EQ(w.sg_kis->currentRow(), 2); // the second scan did not find the first one's row
    QTest::qWait(1400);
    ASSERT_EQ(d.printer->jobCount(), 6);
    QStringList codes;
    for (int i = 0; i < 6; ++i)
        if (auto c = d.printedCode(i))
            codes << *c;
    codes.sort();
    // KIZ label and combined label of each row carry its code; stickers carry none.
    EXPECT_EQ(codes, QStringList({kizCode(1), kizCode(1), kizCode(2), kizCode(2)}));
    EXPECT_EQ(w.se_count_print->value(), 2);
    EXPECT_EQ(w.se_count_print_etc->value(), 2);
    SqlitePrintJournal journal(d.dir.path("table_prints.sqlite"));
    EXPECT_EQ(journal.printCount(kizCode(1)), 2); // KIZ label and combined label
}

TEST(PrintStation, ScannerFieldOnlySearchesWhatWasScanned) {
    Desk d;
    Tmainform& w = d.open();
    w.chbx_auto_print->setChecked(true);
    QTest::keyClick(w.Edit4, Qt::Key_Return); // the scanner's extra Enter
    QTest::keyClicks(w.Edit4, QStringLiteral("   "));
    QTest::keyClick(w.Edit4, Qt::Key_Return); // blanks only
    QTest::qWait(1000);
    EXPECT_TRUE(d.logLines().isEmpty());
    EXPECT_EQ(d.printer->jobCount(), 0);
    EXPECT_TRUE(w.key_str.isEmpty());

    w.Edit4->clear();
    d.scan(QStringLiteral(" 2000000000015\t")); // blanks around the scan do not matter
    EXPECT_EQ(w.idx_table, 4);
    d.scan(kBarcode.toLower() + QStringLiteral("x")); // not in the table
    EXPECT_EQ(w.idx_table, 0);
    EXPECT_TRUE(d.logLines().last().startsWith(QStringLiteral("Строка №0 ")));
}

TEST(PrintStation, AnEmptyTableIsToldOncePerScan) {
    WindowFixture f;
    FakeDialogs none;
    WorkingTable empty;
    empty.setRows(2);
    empty.setCell(5, 1, QStringLiteral("46")); // a barcode, but no code to print
    tablefile::save(empty, f.dir.path("table.db"), none);
    Tmainform& w = f.start();
    w.btn_read_kis_db->click();
    QTest::keyClicks(w.Edit4, QStringLiteral("46"));
    EXPECT_TRUE(f.dialogs.shown.empty()); // not a box per character
    EXPECT_EQ(w.Edit4->text(), QStringLiteral("46")); // the characters reach the field
    QTest::keyClick(w.Edit4, Qt::Key_Return);
    EXPECT_EQ(f.dialogs.texts("message"), QStringList{QStringLiteral("Таблица пустая!")});
}

TEST(PrintStation, AOneCodeTablePrintsItsLabelOnce) {
    Desk d;
    {
        WorkingTable t;
        FakeDialogs none;
        tablefile::load(t, d.dir.path("table.db"));
        t.setRows(2); // the header and one item
        tablefile::save(t, d.dir.path("table.db"), none);
    }
    Tmainform& w = d.open();
    w.chbx_auto_print->setChecked(true);
    d.scan(kBarcode);
    QTest::qWait(1100);
    ASSERT_EQ(d.printer->jobCount(), 1);
    EXPECT_EQ(d.printedCode(0), kizCode(1));
    d.scan(kBarcode);
    QTest::qWait(1000);
    EXPECT_EQ(d.printer->jobCount(), 1);
    EXPECT_EQ(d.dialogs.texts("message"),
              QStringList{QStringLiteral("Все КИЗ для штрих кода 4601234567890 уже напечатаны")});
}

TEST(PrintStation, FailureIsNotReportedAsSuccess) {
    Desk d;
    QFile::remove(d.dir.path("kiz_sticker.fr3"));
    Tmainform& w = d.open();
    w.btn_print_kis->click();
    ASSERT_EQ(d.dialogs.texts("error").size(), 1);
    EXPECT_TRUE(d.dialogs.texts("error").first().contains(d.dir.path("kiz_sticker.fr3")));
    EXPECT_EQ(d.printer->jobCount(), 0);
    EXPECT_EQ(w.se_count_print_KIS->value(), 0);
    EXPECT_TRUE(w.table().cell(8, 1).isEmpty());
    EXPECT_TRUE(d.logLines().isEmpty());

    // A print dialog the operator cancels prints, logs and counts nothing either.
    QFile::copy(templatePath(QStringLiteral("kiz_sticker.fr3")), d.dir.path("kiz_sticker.fr3"));
    d.printer->setCancelDialogs(true);
    QByteArray tpl = TestDir::read(d.dir.path("kiz_sticker.fr3"));
    tpl.replace("PrintOptions.ShowDialog=\"False\"", "PrintOptions.ShowDialog=\"True\"");
    TestDir::write(d.dir.path("kiz_sticker.fr3"), tpl);
    w.btn_print_kis->click();
    EXPECT_EQ(w.se_count_print_KIS->value(), 0);
    EXPECT_TRUE(w.table().cell(8, 1).isEmpty());
    EXPECT_TRUE(d.logLines().isEmpty());
}

TEST(PrintStation, ReprintOfTheSelectedRowIsJournalledAgain) {
    Desk d;
    Tmainform& w = d.open();
    w.btn_print_svod->click();
    d.dialogs.answers = {false, true};
    w.btn_print_svod->click(); // asked first: No prints nothing
    EXPECT_EQ(d.printer->jobCount(), 1);
    w.btn_print_svod->click(); // a damaged label printed again: Yes
    EXPECT_EQ(d.dialogs.texts("questionDefaultNo").size(), 2);
    ASSERT_EQ(d.printer->jobCount(), 2);
    EXPECT_EQ(d.printedCode(1), kizCode(1));
    EXPECT_EQ(w.se_count_print_etc->value(), 2);
    EXPECT_EQ(d.logLines().size(), 2);
    SqlitePrintJournal journal(d.dir.path("table_prints.sqlite"));
    EXPECT_EQ(journal.printCount(kizCode(1)), 2);
    EXPECT_EQ(w.labelVariables.MyArtStick, QStringLiteral("АРТ-1"));
    EXPECT_EQ(w.labelVariables.MyTextStick, QStringLiteral("Размер 42\r\n")); // from line 4
}

TEST(PrintStation, TestButtonPreviewsTheFirstRowsSticker) {
    Desk d;
    Tmainform& w = d.open();
    w.sg_kis->selectRow(3);
    bool shown = false;
    d.onPreview = ([&](PreviewDialog& dlg) {
        shown = true;
        dlg.reject();
    });
    w.BitBtn1->click();
    d.onPreview = {};
    EXPECT_TRUE(shown);
    EXPECT_EQ(w.labelVariables.MyArtStick, QStringLiteral("АРТ-1"));
    EXPECT_TRUE(d.logLines().isEmpty());
    EXPECT_EQ(d.printer->jobCount(), 0);
}

TEST(PrintStation, AJournalThatCannotBeReadKeepsTheScannerOff) {
    Desk d;
    ASSERT_TRUE(TestDir::write(d.dir.path("table_prints.sqlite"), QByteArray(4096, 'x')));
    Tmainform& w = d.open();
    ASSERT_EQ(d.dialogs.texts("error").size(), 1);
    EXPECT_TRUE(d.dialogs.texts("error").first().contains(d.dir.path("table_prints.sqlite")));
    // Without the journal a scan could print a code that is already on an item.
    EXPECT_FALSE(w.Edit4->isEnabled());
}

TEST(PrintStation, AJournalSectionPointsTheDeskAtASharedServerAndAScanWithoutItPrintsNothing) {
    Desk d;
    // No server listens in this folder; the password would come from PGPASSWORD, never from here.
    QStringEncoder ansi("windows-1251"); // the settings file's code page
    const QByteArray ini =
        ansi(QStringLiteral("[Journal]\r\nurl=host=%1 port=5999 dbname=tavrel user=desk\r\n"
                            "desk=Стол 2\r\n")
                 .arg(d.dir.path("nosrv")));
    ASSERT_TRUE(TestDir::write(d.ini(), ini));
    Tmainform& w = d.open();
    const QString where = w.printJournal().where();
    EXPECT_TRUE(where.contains(QStringLiteral("5999/tavrel"))) << where.toStdString();
    ASSERT_EQ(d.dialogs.texts("error").size(), 1); // the table's marks could not be read
    EXPECT_TRUE(d.dialogs.texts("error").first().contains(where));
    EXPECT_TRUE(d.dialogs.texts("error").first().contains(QStringLiteral("Стол 2")))
        << d.dialogs.texts("error").first().toStdString();
    // The scanner stays on for a retry; each scan asks the server first and prints nothing.
    ASSERT_TRUE(w.Edit4->isEnabled());
    w.chbx_auto_print->setChecked(true);
    d.scan(kBarcode);
    QTest::qWait(1500);
    EXPECT_EQ(d.dialogs.texts("error").size(), 2);
    EXPECT_EQ(d.printer->jobCount(), 0);
    EXPECT_TRUE(w.Edit4->isEnabled());
    EXPECT_FALSE(QFileInfo::exists(d.dir.path("table_prints.sqlite"))); // no fallback to a local file
}

TEST(PrintStation, ClosingTheWindowBeforeTheTimerFiresPrintsNothing) {
    Desk d;
    Tmainform& w = d.open();
    w.chbx_print_svod->setChecked(true);
    d.scan(kBarcode);
    EXPECT_TRUE(w.Timer_print_svod.isActive());
    d.window.reset();
    QTest::qWait(1000);
    EXPECT_EQ(d.printer->jobCount(), 0);
}

TEST(PrintStation, ALabelPrintedFromThePreviewIsJournalledAndMarked) {
    Desk d;
    Tmainform& w = d.open();
    d.onPreview = ([](PreviewDialog& dlg) {
        dlg.printPages();
        dlg.reject();
    });
    w.SpeedButton1->click();
    d.onPreview = {};
    ASSERT_EQ(d.printer->jobCount(), 1);
    EXPECT_FALSE(w.table().cell(8, 1).isEmpty());
    EXPECT_EQ(SqlitePrintJournal(d.dir.path("table_prints.sqlite")).printCount(kizCode(1)), 1);
    w.chbx_auto_print->setChecked(true);
    d.scan(kBarcode);
    QTest::qWait(1100);
    ASSERT_EQ(d.printer->jobCount(), 2);
    EXPECT_EQ(d.printedCode(1), kizCode(2)); // the scan did not print the previewed code again
}

TEST(PrintStation, AScanDoesNotPrintACodeThatWasPrintedWhileItWaited) {
    Desk d;
    Tmainform& w = d.open();
    w.chbx_auto_print->setChecked(true);
    w.chbx_print_svod->setChecked(true);
    d.scan(kBarcode);
    w.btn_print_kis->click(); // the operator prints the scanned row by hand meanwhile
    QTest::qWait(1100);
    // The hand-made KIZ label and nothing more carries code 1: the scan's own labels stand back.
    ASSERT_EQ(d.printer->jobCount(), 1);
    EXPECT_EQ(SqlitePrintJournal(d.dir.path("table_prints.sqlite")).printCount(kizCode(1)), 1);
    EXPECT_TRUE(d.logLines().last().contains(kizCode(1)));
}

TEST(PrintStation, AMarkClearedByHandDoesNotReopenAPrintedCode) {
    Desk d;
    Tmainform& w = d.open();
    w.btn_print_kis->click();
    w.table().setCell(8, 1, QString());
    d.scan(kBarcode);
    EXPECT_EQ(w.idx_table, 2);
}

TEST(PrintStation, ReloadingTheTableDropsScansThatWait) {
    Desk d;
    Tmainform& w = d.open();
    w.chbx_auto_print->setChecked(true);
    d.scan(kBarcode);
    w.btn_read_kis_db->click();
    QTest::qWait(1100);
    EXPECT_EQ(d.printer->jobCount(), 0);
    d.scan(kBarcode); // row 1 is free again: its scan never printed
    EXPECT_EQ(w.idx_table, 1);
}

TEST(PrintStation, Gs1DataMatrixIsOneCheckBoxAwayAndKeptInTheSettings) {
    Desk d;
    Tmainform& w = d.open();
    const QString code = QStringLiteral("0104601234567893215Ab3XyZ9kLmN0\x1D"
                                        "91EE06\x1D"
                                        "92dGhYu7+kLpQw3Z");
    w.table().setCell(3, 1, code);
    EXPECT_FALSE(w.chbx_gs1->isChecked()); // off by default: kiz.bmp keeps its bytes
    w.btn_print_kis->click();
    ASSERT_EQ(d.printer->jobCount(), 1);
    auto plain = decodeBarcode(rasterisePdf(d.printer->jobs()[0].file, 300));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->symbologyId, QStringLiteral("]d1"));

    w.chbx_gs1->setChecked(true);
    const QString second = QString(code).replace(QStringLiteral("kLmN0"), QStringLiteral("kLmN1"));
    w.table().setCell(3, 2, second);
    w.sg_kis->selectRow(2);
    w.btn_print_kis->click();
    ASSERT_EQ(d.printer->jobCount(), 2);
    auto gs1 = decodeBarcode(rasterisePdf(d.printer->jobs()[1].file, 300));
    ASSERT_TRUE(gs1);
    EXPECT_EQ(gs1->symbologyId, QStringLiteral("]d2"));
    EXPECT_EQ(gs1->text, second);

    // A code without GS1 structure prints nothing and says why.
    w.table().setCell(3, 3, QStringLiteral("ABC"));
    w.sg_kis->selectRow(3);
    w.btn_print_kis->click();
    EXPECT_EQ(d.printer->jobCount(), 2);
    ASSERT_EQ(d.dialogs.texts("error").size(), 1);
    EXPECT_TRUE(d.dialogs.texts("error")[0].contains(QStringLiteral("GS1")));

    // "Записать" of the source paths leaves it alone; "Записать настройки" keeps it.
    w.BitBtn9->click();
    EXPECT_FALSE(TestDir::read(d.ini()).contains("gs1="));
    w.btn_save_options->click();
    EXPECT_TRUE(TestDir::read(d.ini()).contains("gs1=1"));
    Tmainform& again = d.open();
    EXPECT_TRUE(again.chbx_gs1->isChecked());
}

TEST(PrintStation, TheJournalTabShowsTodaysScansFromTheDesksJournal) {
    Desk d;
    Tmainform& w = d.open();
    w.chbx_auto_print->setChecked(true);
    w.show();
    d.scan(kBarcode);
    QTest::qWait(1400);
    ASSERT_EQ(d.printer->jobCount(), 1);
    w.PageControl1->setCurrentWidget(w.TabJournal); // read when first shown
    QAbstractItemModel* m = w.TabJournal->view()->model();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->rowCount(), 1);
    EXPECT_EQ(
        m->index(0, tavrel::journal::JournalModel::Code).data(tavrel::journal::JournalModel::kFullCodeRole),
        kizCode(1));
    EXPECT_EQ(m->index(0, tavrel::journal::JournalModel::Barcode).data().toString(), kBarcode);
    EXPECT_EQ(m->index(0, tavrel::journal::JournalModel::Article).data().toString(), QStringLiteral("АРТ-1"));
    EXPECT_TRUE(d.dialogs.shown.empty());
}
