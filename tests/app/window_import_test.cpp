// The batch import at the window: the real one-shot timers, documents written by openpyxl and
// python-docx, the table file and the print station after it.
#include "PdfCaptureBackend.h"
#include "ReportTestSupport.h"
#include "SampleDesk.h"
#include "WindowFixture.h"
#include "import/ImportChain.h"
#include "table/WorkingTable.h"
#include "table/ui/TableGrid.h"
#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStringEncoder>
#include <QTest>
#include <gtest/gtest.h>

using tavrel::import::ImportChain;
using tavrel::report::PdfCaptureBackend;

namespace {

// A desk with the default label templates and a printer that keeps every label as a PDF.
struct ImportDesk : WindowFixture {
    std::shared_ptr<PdfCaptureBackend> printer;

    ImportDesk() {
        for (const char* t : {"kiz_sticker.fr3", "doc_sticker.fr3", "super_sticker.fr3"})
            QFile::copy(templatePath(QString::fromLatin1(t)), dir.path(QString::fromLatin1(t)));
        QDir().mkpath(dir.path("printed"));
        printer = std::make_shared<PdfCaptureBackend>(dir.path("printed"));
    }

    Tmainform& open() {
        window.reset();
        Tmainform::Setup setup;
        setup.myDir = dir.myDir();
        setup.settingsFile = ini();
        setup.dialogs = &dialogs;
        setup.printBackend = printer;
        window = std::make_unique<Tmainform>(setup);
        return *window;
    }

    // The log box's lines without their time stamps.
    QStringList logMessages() const {
        QStringList out;
        window->flushLog(); // the lines of this turn
        for (const QString& line : window->Mmo_log->toPlainText().split(u'\n', Qt::SkipEmptyParts))
            out << line.chopped(18); // " DD.MM.YY hh:mm:ss"
        return out;
    }
    QStringList listed() const {
        QStringList out;
        for (int i = 0; i < window->fls1->count(); ++i)
            out << window->fls1->item(i)->text();
        return out;
    }
    void scan(const QString& text) {
        QTest::keyClicks(window->Edit4, text);
        QTest::keyClick(window->Edit4, Qt::Key_Return);
    }
};

// The table file the desk's grid writes for these rows: Windows-1251, 0x00 after every cell but
// a row's last, 0x01 after every row.
QByteArray tableFileOf(const std::vector<QStringList>& rows) {
    QStringEncoder cp1251("windows-1251");
    QByteArray out;
    for (const QStringList& row : rows) {
        for (int c = 0; c < row.size(); ++c) {
            out += QByteArray(cp1251.encode(row[c]));
            out += c + 1 < row.size() ? '\x00' : '\x01';
        }
    }
    return out;
}

QString fixture(const QString& name) {
    return sampledesk::importFixtures() + QLatin1Char('/') + name;
}

} // namespace

TEST(ImportAtTheWindow, SampleDeskThroughAllFourStepsIntoTheTableFileAndOntoLabels) {
    ImportDesk d;
    const QString desk = d.dir.path("desk");
    ASSERT_TRUE(sampledesk::make(desk, {"--workbooks", "3", "--codes", "6", "--articles", "4"}));
    const sampledesk::Expected e = sampledesk::expected(desk);
    const QString kizFolder = desk + QLatin1Char('/') + e.kizFolder;
    Tmainform& w = d.open();
    w.e_file_doc->setText(desk + QLatin1Char('/') + e.stickers);
    w.e_file_otch->setText(desk + QLatin1Char('/') + e.report);
    w.e_kis_dir->setText(kizFolder);

    w.BitBtn4->click();
    QStringList paths;
    for (const QString& f : e.files)
        paths << kizFolder + QDir::separator() + f;
    EXPECT_EQ(d.listed(), paths);
    EXPECT_EQ(d.logMessages(),
              QStringList({"Открыли тексты стикеров", "Открыли отчет по КИЗ", "Загрузили список КИЗ"}));

    QElapsedTimer elapsed;
    elapsed.start();
    w.btn_load_kis_into_db->click();
    EXPECT_TRUE(w.Timer_find_kis.isActive());
    EXPECT_EQ(w.table().rows(), 2); // emptied, header row written, codes to come
    EXPECT_EQ(w.table().cell(0, 0), QStringLiteral("Имя КИЗ файла"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d.dialogs.shown.empty(); }, 30000));
    // Three scans 1500 ms after their openings, the lookup 1500 ms and the texts 800 ms later.
    EXPECT_GE(elapsed.elapsed(), 3 * 1500 + 1500 + 800);
    EXPECT_EQ(d.dialogs.texts("message"), QStringList{"Загрузка  текста стикеров в таблицу завершена"});
    EXPECT_TRUE(d.dialogs.texts("error").isEmpty());

    std::vector<QStringList> expectedRows = {ImportChain::headerTexts()};
    for (QStringList row : e.rows) {
        row[0] = kizFolder + QDir::separator() + row[0];
        expectedRows.push_back(row);
    }
    ASSERT_EQ(w.table().rows(), int(expectedRows.size()));
    for (int r = 0; r < w.table().rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < 11; ++c)
            cells << w.table().cell(c, r);
        EXPECT_EQ(cells, expectedRows[size_t(r)]) << "row " << r;
    }
    EXPECT_EQ(w.Label16->text(), QStringLiteral("Загрузили 18строк"));
    EXPECT_GE(w.Label16->width(), w.Label16->sizeHint().width()) << "the count is read whole";
    EXPECT_EQ(w.pb1->value(), 0);
    QStringList log = {"Открыли тексты стикеров", "Открыли отчет по КИЗ", "Загрузили список КИЗ"};
    for (const QString& p : paths)
        log << QStringLiteral("Загружаем  файл КИЗ ") + p;
    log << "Загружаем   данные из последнего файла КИЗ"
        << "Заполнили штрих коды в таблицу из отчета по КИЗ"
        << "Загружаем тексты стикеров";
    EXPECT_EQ(d.logMessages(), log);

    d.dialogs.clear();
    d.dialogs.answers = {true};
    w.btn_write_db->click();
    EXPECT_EQ(d.dialogs.texts("message"), QStringList{"Записано"});
    EXPECT_EQ(TestDir::read(d.dir.path("table.db")), tableFileOf(expectedRows));

    // The print station prints from the saved table: the first code of a scanned barcode on the
    // KIZ label, the sticker's lines in the sticker's variables.
    Tmainform& station = d.open();
    station.btn_read_kis_db->click();
    station.chbx_auto_print->setChecked(true);
    station.chbx_auto_print_doc->setChecked(true);
    const QStringList& first = expectedRows[1];
    d.scan(first[5]);
    EXPECT_EQ(station.sg_kis->currentRow(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.printer->jobCount() == 2; }, 5000));
    EXPECT_EQ(decodeDataMatrix(rasterisePdf(d.printer->jobs().at(0).file, 300)), first[3]);
    const QStringList sticker = first[7].split(u'\r');
    EXPECT_EQ(station.labelVariables.MyNameStick, sticker[0]);
    EXPECT_EQ(station.labelVariables.MyArtStick, sticker[1]);
    EXPECT_EQ(station.labelVariables.MyArtStick, QStringLiteral("Арт. ") + first[6]);
}

TEST(ImportAtTheWindow, TwoWorkbooksOfTenCodesWithoutAReportEndAfterTheBatch) {
    ImportDesk d;
    Tmainform& w = d.open();
    w.e_kis_dir->setText(fixture("two"));
    w.BitBtn4->click();
    EXPECT_EQ(d.logMessages(), QStringList({"Открыли тексты стикеров", "Загрузили список КИЗ"}));
    w.btn_load_kis_into_db->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Label16->text() != QStringLiteral("_______"); }, 10000));
    EXPECT_EQ(w.Label16->text(), QStringLiteral("Загрузили 20строк"));
    ASSERT_EQ(w.table().rows(), 21);
    EXPECT_TRUE(w.table().cell(0, 1).endsWith(QStringLiteral("a.xlsx")));
    EXPECT_TRUE(w.table().cell(0, 11).endsWith(QStringLiteral("b.xlsx")));
    EXPECT_EQ(std::make_pair(w.pb1->value(), w.pb1->maximum()), std::make_pair(2, 2));
    EXPECT_FALSE(w.Timer_nom.isActive()); // no report path: the import ends here
    QTest::qWait(1700);
    EXPECT_EQ(d.logMessages().size(), 5);
    EXPECT_TRUE(d.dialogs.shown.empty());
    w.N1->trigger(); // the chain has ended: the list's menu works again
    EXPECT_TRUE(d.dialogs.shown.empty());
    EXPECT_EQ(w.fls1->count(), 0);
}

TEST(ImportAtTheWindow, CommandsWaitWhileTheChainRuns) {
    ImportDesk d;
    Tmainform& w = d.open();
    w.e_kis_dir->setText(fixture("two"));
    w.BitBtn4->click();
    w.btn_load_kis_into_db->click();
    w.BitBtn4->click();
    w.N1->trigger();
    w.Excel1->trigger();
    w.btn_load_kis_into_db->click();
    EXPECT_EQ(d.dialogs.texts("warning"), QStringList(4, ImportChain::busyText()));
    EXPECT_EQ(w.fls1->count(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Label16->text() != QStringLiteral("_______"); }, 10000));
    EXPECT_EQ(w.Label16->text(), QStringLiteral("Загрузили 20строк"));
    EXPECT_EQ(d.dialogs.shown.size(), 4u);
}

TEST(ImportAtTheWindow, AFailingWorkbookStopsTheChainAfterTheRowsItRead) {
    ImportDesk d;
    const QString kiz = d.dir.path("kiz");
    QDir().mkpath(kiz);
    QFile::copy(fixture("two/a.xlsx"), kiz + QStringLiteral("/a.xlsx"));
    TestDir::write(kiz + QStringLiteral("/b.xlsx"), "PK but no workbook");
    Tmainform& w = d.open();
    w.e_kis_dir->setText(kiz);
    w.e_file_otch->setText(fixture("report.xlsx"));
    w.BitBtn4->click();
    w.btn_load_kis_into_db->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d.dialogs.texts("error").isEmpty(); }, 10000));
    EXPECT_TRUE(d.dialogs.texts("error")[0].contains(QStringLiteral("b.xlsx")));
    EXPECT_EQ(w.table().rows(), 12); // the codes of a.xlsx and the empty last row
    EXPECT_EQ(w.Label16->text(), QStringLiteral("_______"));
    EXPECT_EQ(w.list_kis_count(), 1);
    EXPECT_FALSE(w.Timer_find_kis.isActive());
    EXPECT_FALSE(w.Timer_nom.isActive());
    QTest::qWait(1700);
    EXPECT_FALSE(d.logMessages().contains(QStringLiteral("Заполнили штрих коды в таблицу из отчета по КИЗ")));
    d.dialogs.clear();
    w.N1->trigger(); // stopped on an error: the commands work again
    EXPECT_TRUE(d.dialogs.shown.empty());
    EXPECT_EQ(w.fls1->count(), 0);
}
