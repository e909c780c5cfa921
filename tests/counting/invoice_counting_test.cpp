// The invoice counting without a window: invoices written by openpyxl and opened in the embedded
// backend, and a scripted Excel for the failures a real workbook cannot be made to produce.
#include "FakeDialogs.h"
#include "FakePlatform.h"
#include "InvoiceFixtures.h"
#include "LibreOfficeFixtures.h"
#include "counting/InvoiceCounting.h"
#include "counting/ScanText.h"
#include "log/OperationLog.h"
#include "office/embedded/EmbeddedAutomation.h"
#include "platform/AppError.h"
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <map>

using namespace tavrel;
using counting::InvoiceCounting;

namespace {

const QString kSearchFailed =
    QStringLiteral("Ошибка в поиске. Штрихкод задан? Документ Excel открыт и доступен для записи отметки?");
const QString kColumnFailed = QStringLiteral("Ошибка записи в колонку количества в файле Excel!!");
constexpr int kBarcode = 8, kQuantity = 11, kCount = 14; // the invoice's columns H, K, N

// The embedded backend, counting the instances it makes.
class CountingAutomation : public office::Automation {
  public:
    std::unique_ptr<office::ExcelApplication> createExcel() override {
        ++excelCreated;
        return backend.createExcel();
    }
    std::unique_ptr<office::WordApplication> createWord() override { return backend.createWord(); }
    office::embedded::EmbeddedAutomation backend;
    int excelCreated = 0;
};

struct LogLine {
    QString message;
    int boxesBefore; // message boxes shown before the line was written
};

class Counting : public ::testing::Test {
  protected:
    InvoiceCounting::Setup setup() {
        InvoiceCounting::Setup s;
        s.automation = &automation;
        s.invoice = &E;
        s.log = &log;
        s.dialogs = &dialogs;
        s.sound = &sound;
        s.foreground = &foreground;
        s.keyBuffer = &keyStr;
        s.startDir = QStringLiteral("/srv/desk/");
        return s;
    }
    void open(const QString& path = invoicefixtures::invoice()) {
        dialogs.paths.push_back(path);
        counting.openInvoice();
    }
    office::Worksheet& sheet(int n = 1) { return E->sheet(n); }
    QStringList count(int n = 1) { return columnOf(n, kCount); }
    QStringList columnOf(int n, int column) {
        QStringList out;
        for (int r = 1; r <= 16; ++r)
            out << sheet(n).valueText(r, column);
        return out;
    }
    QStringList logged() const {
        QStringList out;
        for (const LogLine& l : lines)
            out << l.message;
        return out;
    }

    FakeDialogs dialogs;
    RecordingSound sound{&dialogs};
    RecordingForeground foreground;
    std::vector<LogLine> lines;
    log::OperationLog log{[this](const QString& line) {
                              // The stamp " dd.MM.yy hh:mm:ss" is the log's business, not ours.
                              lines.push_back({line.chopped(18), int(dialogs.shown.size())});
                          },
                          [] { return QDateTime(QDate(2026, 12, 12), QTime(10, 0)); }};
    CountingAutomation automation;
    counting::InvoiceExcel E{QStringLiteral("Excel")};
    QString keyStr = QStringLiteral("46012");
    InvoiceCounting counting{setup()};
    settings::DeskOptions options; // sheet 1, barcode H, quantity K, count N
};

// ---- The scan ---------------------------------------------------------------------------------

TEST(ScanText, ALeadingZeroDropsTheFirstAndTheLastCharacter) {
    const struct {
        QString scanned, barcode;
    } cases[] = {
        {QStringLiteral("04601234567890"), QStringLiteral("460123456789")}, // 14 characters: 12 remain
        {QStringLiteral("4601234567890"), QStringLiteral("4601234567890")}, // another first digit
        {QStringLiteral("0"), QString()},
        {QStringLiteral("07"), QString()},
        {QStringLiteral("012"), QStringLiteral("1")},
        {QStringLiteral(" 0460"), QStringLiteral(" 0460")}, // the first character is a blank
        {QStringLiteral("A0B"), QStringLiteral("A0B")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(counting::barcodeFromScan(c.scanned), c.barcode) << c.scanned.toStdString();
}

TEST(ScanText, WholeNumbersOnly) {
    EXPECT_EQ(counting::wholeNumber(QStringLiteral("5")), 5);
    EXPECT_EQ(counting::wholeNumber(QStringLiteral("-3")), -3);
    EXPECT_EQ(counting::wholeNumber(QStringLiteral("+12")), 12);
    EXPECT_EQ(counting::wholeNumber(QStringLiteral("2147483647")), 2147483647);
    for (const char* bad : {"", "10 шт", "5,5", "5.5", "3 ", " 3", "+", "-", "2147483648", "1e3", "٣"})
        EXPECT_THROW(counting::wholeNumber(QString::fromUtf8(bad)), platform::AppError) << bad;
}

// ---- One counting, every outcome on the openpyxl invoice --------------------------------------

TEST_F(Counting, EachRowOfTheInvoiceCountsAsItsCellsSay) {
    const QString found = QStringLiteral("Найден штрих код ");
    const QString missing = QStringLiteral("Не найден штрих код ");
    const struct {
        const char* what;
        QString barcode;
        int row;         // the count cell that changes; 0: none does
        QString after;   // its value afterwards
        QString message; // the one message box, if any
        QStringList log;
        bool sound;
    } cases[] = {
        {"an empty count becomes 1", "4601234567890", 3, "1", {}, {found + "4601234567890"}, false},
        {"a count below the quantity rises; a barcode stored as a number with format 0",
         "4601234567899",
         11,
         "2",
         {},
         {found + "4601234567899"},
         false},
        {"5 of 5 warns and stays",
         "4601234567891",
         0,
         {},
         "Посчитано 5 равно в инвойсе 5",
         {"Внимание!!Посчитано 5 равно в инвойсе 5", found + "4601234567891"},
         true},
        {"7 of 5 warns and stays",
         "4601234567892",
         0,
         {},
         "Посчитано 7 равно в инвойсе 5",
         {"Внимание!!Посчитано 7 равно в инвойсе 5", found + "4601234567892"},
         true},
        {"a quantity with a unit", "4601234567893", 0, {}, kColumnFailed, {found + "4601234567893"}, true},
        {"an empty quantity", "4601234567896", 0, {}, kColumnFailed, {found + "4601234567896"}, true},
        {"a fractional quantity", "4601234567897", 0, {}, kColumnFailed, {found + "4601234567897"}, true},
        {"a count with a trailing blank",
         "4601234567898",
         0,
         {},
         kColumnFailed,
         {found + "4601234567898"},
         true},
        {"quantity 0 and an empty count: 1 all the same",
         "4601234567895",
         9,
         "1",
         {},
         {found + "4601234567895"},
         false},
        {"a count cell formatted as text", "4601234567894", 7, "1", {}, {found + "4601234567894"}, false},
        {"a shorter barcode counts its own row, not a longer one's",
         "460123456789",
         8,
         "1",
         {},
         {found + "460123456789"},
         false},
        {"a part of a barcode is not found", "46012345678", 0, {}, {}, {missing + "46012345678"}, false},
        {"a blank before the barcode", " 4601234567890", 0, {}, {}, {missing + " 4601234567890"}, false},
        {"an article is not a barcode", "АРТ-101", 0, {}, {}, {missing + "АРТ-101"}, false},
        {"an empty barcode", "", 0, {}, {}, {missing}, false},
        // openpyxl saves the formula without its result: the cell reads empty, so the first count
        // is written there, and the formula refuses it.
        {"the count refused (a formula without a saved result in the count cell)",
         "4601234567801",
         0,
         {},
         kSearchFailed,
         {},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.clear();
        lines.clear();
        sound.played.clear();
        sound.boxesBefore.clear();
        keyStr = QStringLiteral("46012");
        open();
        dialogs.clear();
        QStringList counts = count();
        ASSERT_EQ(sheet().valueText(1, 21), QString()); // the probe cell is empty so far

        counting.countBarcode(c.barcode, options);

        if (c.row)
            counts[c.row - 1] = c.after;
        EXPECT_EQ(count(), counts);
        EXPECT_EQ(dialogs.texts(QStringLiteral("message")),
                  c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_TRUE(dialogs.texts(QStringLiteral("error")).isEmpty());
        EXPECT_EQ(logged(), c.log);
        EXPECT_EQ(sound.played, c.sound ? QStringList{QStringLiteral("tada.wav")} : QStringList());
        if (c.sound) {
            EXPECT_EQ(sound.boxesBefore, std::vector<int>{0}) << "the sound starts before the message";
        }
        for (const LogLine& l : lines) {
            EXPECT_EQ(l.boxesBefore, int(dialogs.shown.size())) << "logged after the message closed";
        }
        EXPECT_EQ(sheet().valueText(1, 21), QStringLiteral("1")) << "the probe cell";
        EXPECT_EQ(keyStr, QString()) << "the print station's keystroke buffer";
    }
}

// A quantity is its cell's number, not the text its format shows ("3,00", "1 200", "4 шт").
TEST_F(Counting, AQuantityShownThroughANumberFormatCountsByItsValue) {
    open(invoicefixtures::formattedQuantities());
    const struct {
        const char* barcode;
        int row;
        QString countAfter;
    } cases[] = {
        {"4601234567890", 3, "3"},
        {"4601234567891", 4, "1200"},
        {"4601234567892", 5, "4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.barcode);
        dialogs.clear();
        counting.countBarcode(QString::fromLatin1(c.barcode), options);
        EXPECT_EQ(sheet().valueText(c.row, kCount), c.countAfter);
        EXPECT_TRUE(dialogs.shown.empty())
            << dialogs.texts(QStringLiteral("message")).join(u'\n').toStdString();
        // Now full: the next scan warns with the quantity's number.
        counting.countBarcode(QString::fromLatin1(c.barcode), options);
        EXPECT_EQ(dialogs.texts(QStringLiteral("message")),
                  QStringList{QStringLiteral("Посчитано %1 равно в инвойсе %1").arg(c.countAfter)});
    }
}

TEST_F(Counting, CountsUpToTheQuantityThenWarnsAtEveryScan) {
    open();
    QStringList seen;
    for (int scan = 0; scan < 5; ++scan) {
        counting.countBarcode(QStringLiteral("4601234567890"), options); // quantity 3
        seen << sheet().valueText(3, kCount);
    }
    EXPECT_EQ(seen, (QStringList{"1", "2", "3", "3", "3"}));
    EXPECT_EQ(dialogs.texts(QStringLiteral("message")),
              (QStringList{"Посчитано 3 равно в инвойсе 3", "Посчитано 3 равно в инвойсе 3"}));
    EXPECT_EQ(sound.played.size(), 2);
    EXPECT_EQ(logged().count(QStringLiteral("Найден штрих код 4601234567890")), 5);
    EXPECT_EQ(sheet().text(3, kQuantity), QStringLiteral("3")) << "the quantity is only read";
}

TEST_F(Counting, TheSheetAndTheColumnsComeFromTheOptions) {
    open();
    options.sheet = 2; // "Возврат": barcode B, quantity C, count D
    options.invoiceBarcodeColumn = 2;
    options.invoiceQuantityColumn = 3;
    options.invoiceCountColumn = 4;
    dialogs.clear();
    counting.countBarcode(QStringLiteral("4601234567890"), options);
    EXPECT_EQ(sheet(2).valueText(2, 4), QStringLiteral("5"));
    EXPECT_EQ(sheet(2).valueText(1, 21), QStringLiteral("1")) << "the probe cell of the counting sheet";
    EXPECT_EQ(sheet(1).valueText(3, kCount), QString()) << "the first sheet is not counted";
    EXPECT_EQ(sheet(1).valueText(1, 21), QString());
    counting.countBarcode(QStringLiteral("2000000000015"), options);
    EXPECT_EQ(sheet(2).valueText(3, 4), QStringLiteral("1"));
    EXPECT_TRUE(dialogs.shown.empty());
}

// Barcodes and quantities computed by formulas count by the results the file was saved with,
// before a save, after it and in the saved file opened again.
TEST_F(Counting, FormulaBarcodesAndQuantitiesStillCountAfterASave) {
    const QString path = invoicefixtures::formulas();
    open(path);
    counting.countBarcode(QStringLiteral("4601234567890"), options); // K3 =E3*F3 (6)
    EXPECT_EQ(sheet().valueText(3, kCount), QStringLiteral("1"));
    E->workbook(1).save();
    EXPECT_EQ(sheet().valueText(3, kQuantity), QStringLiteral("6"));
    EXPECT_EQ(sheet().text(3, kBarcode), QStringLiteral("4601234567890"));
    counting.countBarcode(QStringLiteral("4601234567890"), options);
    counting.countBarcode(QStringLiteral("4601234567891"), options); // K4 =E4*F4 (2), N4 1
    E->workbook(1).save();
    EXPECT_EQ(dialogs.texts(QStringLiteral("message")), QStringList());
    EXPECT_EQ(logged(), (QStringList{"Найден штрих код 4601234567890", "Найден штрих код 4601234567890",
                                     "Найден штрих код 4601234567891"}));
    EXPECT_EQ(count().mid(2, 2), (QStringList{"2", "2"}));

    open(path); // the saved file, read again
    EXPECT_EQ(columnOf(1, kQuantity).mid(2, 3), (QStringList{"6", "2", "8"}));
    EXPECT_EQ(count().mid(2, 2), (QStringList{"2", "2"}));
    counting.countBarcode(QStringLiteral("4601234567891"), options); // now full
    EXPECT_EQ(dialogs.texts(QStringLiteral("message")), QStringList{"Посчитано 2 равно в инвойсе 2"});
    counting.countBarcode(QStringLiteral("4601234567890"), options);
    EXPECT_EQ(sheet().valueText(3, kCount), QStringLiteral("3"));
}

// A title merged across the row of the probe cell U1 (A1:Z1) takes no probe and refuses nothing.
TEST_F(Counting, ATitleMergedOverTheProbeCellCountsNormally) {
    open(invoicefixtures::wideTitle());
    const QString title = sheet().text(1, 1);
    for (int scan = 0; scan < 2; ++scan)
        counting.countBarcode(QStringLiteral("4601234567891"), options);
    counting.countBarcode(QStringLiteral("4601234567892"), options);
    EXPECT_EQ(dialogs.texts(QStringLiteral("message")), QStringList());
    EXPECT_EQ(count().mid(2, 3), (QStringList{"", "2", "1"}));
    EXPECT_EQ(sheet().valueText(1, 21), QString()) << "nothing is written inside the title";
    EXPECT_EQ(sheet().text(1, 1), title);
    E->workbook(1).save();
    EXPECT_EQ(invoicefixtures::dump(E->workbook(1).path())
                  .value(QStringLiteral("Инвойс"))
                  .toObject()
                  .value(QStringLiteral("merged"))
                  .toArray()
                  .first()
                  .toString(),
              QStringLiteral("A1:Z1"));
}

// ---- The search's failures: the message of "Записать", nothing logged --------------------------

TEST_F(Counting, WithoutAnInvoiceTheSearchFails) {
    counting.countBarcode(QStringLiteral("4601234567890"), options);
    EXPECT_EQ(dialogs.texts(QStringLiteral("message")), QStringList{kSearchFailed});
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(sound.played.isEmpty());
    EXPECT_EQ(keyStr, QString());
    EXPECT_THROW(counting.findExcel(QStringLiteral("4601234567890"), options), platform::AppError)
        << "FindExcel leaves its errors to the caller";
}

TEST_F(Counting, AnInvoiceThatCannotBeCountedShowsTheSearchMessage) {
    const struct {
        const char* what;
        std::function<void(settings::DeskOptions&, counting::InvoiceExcel&)> spoil;
    } cases[] = {
        {"no such sheet", [](settings::DeskOptions& o, counting::InvoiceExcel&) { o.sheet = 3; }},
        {"no barcode column chosen",
         [](settings::DeskOptions& o, counting::InvoiceExcel&) { o.invoiceBarcodeColumn = 0; }},
        {"no count column chosen",
         [](settings::DeskOptions& o, counting::InvoiceExcel&) { o.invoiceCountColumn = 0; }},
        {"Excel has quit", [](settings::DeskOptions&, counting::InvoiceExcel& e) { e->quit(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.clear();
        lines.clear();
        open();
        settings::DeskOptions o;
        c.spoil(o, E);
        counting.countBarcode(QStringLiteral("4601234567890"), o);
        EXPECT_EQ(dialogs.texts(QStringLiteral("message")), QStringList{kSearchFailed});
        EXPECT_TRUE(lines.empty());
        EXPECT_TRUE(sound.played.isEmpty());
    }
}

// A sheet whose cells and failures the test sets: the failures openpyxl cannot write into a file.
class ScriptedSheet : public office::Worksheet {
  public:
    QString text(int r, int c) const override { return cell(r, c); }
    QString valueText(int r, int c) const override {
        refuse("read");
        return cell(r, c);
    }
    void setValue(int r, int c, const QString& t) override {
        refuse("write");
        cells[{r, c}] = t;
    }
    void setNumber(int r, int c, double n) override {
        refuse("probe");
        cells[{r, c}] = QString::number(n);
    }
    std::optional<office::FoundCell> findInColumn(int c, const QString& what) override {
        refuse("find");
        for (const auto& [at, value] : cells)
            if (at.second == c && value == what)
                return office::FoundCell{at.first, c};
        return std::nullopt;
    }
    QString cell(int r, int c) const {
        const auto it = cells.find({r, c});
        return it == cells.end() ? QString() : it->second;
    }
    void refuse(const char* what) const {
        if (failing == QLatin1String(what))
            throw office::Error(QStringLiteral("отказ: ") + QLatin1String(what));
    }
    std::map<std::pair<int, int>, QString> cells;
    QString failing; // "probe", "find", "read" or "write"
};

class ScriptedExcel : public office::ExcelApplication {
  public:
    explicit ScriptedExcel(ScriptedSheet& sheet) : sheet_(sheet) {}
    void setVisible(bool) override {}
    bool visible() const override { return true; }
    office::Workbook& openWorkbook(const QString&, bool) override {
        throw office::Error(QStringLiteral("нет"));
    }
    int workbookCount() const override { return 1; }
    office::Workbook& workbook(int) override { throw office::Error(QStringLiteral("нет")); }
    office::Worksheet& sheet(int) override { return sheet_; }
    bool quit() override { return true; }
    bool hasQuit() const override { return false; }

  private:
    ScriptedSheet& sheet_;
};

TEST_F(Counting, RefusalsOfTheWorkbook) {
    const struct {
        const char* failing;
        QString countBefore;
        QString message;
        bool logged; // "Найден штрих код"
        bool sound;
    } cases[] = {
        {"probe", "", kSearchFailed, false, false}, {"find", "2", kSearchFailed, false, false},
        {"write", "", kSearchFailed, false, false}, // the first "1"
        {"write", "2", kColumnFailed, true, true},  // the raised count
        {"read", "2", kColumnFailed, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.failing) + " with count '" + c.countBefore.toStdString() + "'");
        dialogs.clear();
        lines.clear();
        sound.played.clear();
        keyStr = QStringLiteral("4");
        ScriptedSheet s;
        s.cells[{5, kBarcode}] = QStringLiteral("4601234567890");
        s.cells[{5, kQuantity}] = QStringLiteral("5");
        if (!c.countBefore.isEmpty())
            s.cells[{5, kCount}] = c.countBefore;
        s.failing = QLatin1String(c.failing);
        E.reset(std::make_unique<ScriptedExcel>(s));

        counting.countBarcode(QStringLiteral("4601234567890"), options);

        EXPECT_EQ(dialogs.texts(QStringLiteral("message")), QStringList{c.message});
        EXPECT_EQ(logged(), c.logged ? QStringList{"Найден штрих код 4601234567890"} : QStringList());
        EXPECT_EQ(sound.played.size(), c.sound ? 1 : 0);
        EXPECT_EQ(s.cell(5, kCount), c.countBefore);
        EXPECT_EQ(keyStr, QString());
        E.reset(nullptr);
    }
}

// ---- Opening an invoice -----------------------------------------------------------------------

TEST_F(Counting, OpeningMakesANewVisibleInstanceAndBringsTheWindowBack) {
    counting.openInvoice(); // cancelled
    EXPECT_FALSE(E.isSet());
    EXPECT_EQ(automation.excelCreated, 0);
    EXPECT_EQ(foreground.raised, 0);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, QStringLiteral("openFile"));
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Excel (*.xlsx);;Все (*)"));
    EXPECT_EQ(dialogs.shown[0].caption, QStringLiteral("/srv/desk/"));

    open();
    ASSERT_TRUE(E.isSet());
    EXPECT_EQ(automation.excelCreated, 1);
    EXPECT_TRUE(E->visible());
    ASSERT_EQ(E->workbookCount(), 1);
    EXPECT_EQ(E->workbook(1).path(), invoicefixtures::invoice());
    EXPECT_EQ(foreground.raised, 1);

    counting.countBarcode(QStringLiteral("4601234567890"), options);
    EXPECT_EQ(sheet().valueText(3, kCount), QStringLiteral("1"));
    open(); // another instance with the file as it lies on disk
    EXPECT_EQ(automation.excelCreated, 2);
    EXPECT_EQ(foreground.raised, 2);
    EXPECT_EQ(sheet().valueText(3, kCount), QString());
    counting.countBarcode(QStringLiteral("4601234567890"), options);
    EXPECT_EQ(sheet().valueText(3, kCount), QStringLiteral("1"));
}

TEST_F(Counting, AnInvoiceThatDoesNotOpenFailsTheCommand) {
    const QString bad = QStringLiteral("/nonexistent/счёт.xlsx");
    dialogs.paths.push_back(bad);
    EXPECT_THROW(counting.openInvoice(), platform::AppError);
    EXPECT_EQ(foreground.raised, 0);
    // The new instance stands in E without a workbook: counting fails with the search's message.
    counting.countBarcode(QStringLiteral("4601234567890"), options);
    EXPECT_EQ(dialogs.texts(QStringLiteral("message")), QStringList{kSearchFailed});
}

} // namespace

namespace {

// An invoice LibreOffice made from a CSV holds its barcodes as General numbers (shown as
// 4,60123E+12): a scanned barcode finds its row, and once saved LibreOffice shows the new total.
TEST_F(Counting, ALibreOfficeInvoiceWithBarcodesAsNumbersCountsAndShowsTheNewTotal) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("инвойс.xlsx"));
    ASSERT_TRUE(QFile::copy(lofixtures::file(QStringLiteral("invoice")), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    open(path);
    ASSERT_EQ(sheet().text(3, kBarcode), QStringLiteral("4,60123E+12"));
    counting.countBarcode(QStringLiteral("4601234567890"), options); // N3 empty: 1
    counting.countBarcode(QStringLiteral("4601234567891"), options); // N4 2 of 5: 3
    counting.countBarcode(QStringLiteral("2000000000015"), options); // N5 empty: 1
    counting.countBarcode(QStringLiteral("4,60123E+12"), options);   // the shown text is no barcode
    EXPECT_EQ(dialogs.texts(QStringLiteral("message")), QStringList());
    EXPECT_EQ(logged(), (QStringList{"Найден штрих код 4601234567890", "Найден штрих код 4601234567891",
                                     "Найден штрих код 2000000000015", "Не найден штрих код 4,60123E+12"}));
    EXPECT_EQ(count().mid(2, 3), (QStringList{"1", "3", "1"}));
    E->workbook(1).save();

    const QStringList rows = lofixtures::shownRows(path);
    ASSERT_EQ(rows.size(), 6) << rows.join(u'\n').toStdString();
    EXPECT_EQ(rows[5].section(u';', 13, 13), QStringLiteral("5")) << rows[5].toStdString(); // was 2
    EXPECT_EQ(rows[2].section(u';', 7, 7), QStringLiteral("4601234567890")); // LibreOffice shows every digit
}

} // namespace
