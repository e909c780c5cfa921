// The invoice counting at the window: an openpyxl invoice opened with "Открыть инвойс (Excel)",
// scans typed into Edit1, counts read from the workbook and, once saved, read back by openpyxl.
#include "FakeDialogs.h"
#include "FakePlatform.h"
#include "InvoiceFixtures.h"
#include "TestDir.h"
#include "app/Unit_main.h"
#include "platform/AppError.h"
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString kSearchFailed =
    QStringLiteral("Ошибка в поиске. Штрихкод задан? Документ Excel открыт и доступен для записи отметки?");
const QString kColumnFailed = QStringLiteral("Ошибка записи в колонку количества в файле Excel!!");
const QString kStamp = QStringLiteral(" 12.12.26 10:00:00");
constexpr int kCount = 14; // column N

class CountingWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        Tmainform::Setup setup;
        setup.myDir = dir.myDir();
        setup.settingsFile = dir.path(QStringLiteral("tavrel.ini"));
        setup.dialogs = &dialogs;
        setup.clock = [] { return QDateTime(QDate(2026, 12, 12), QTime(10, 0)); };
        setup.sound = sound;
        setup.foreground = foreground;
        w = std::make_unique<Tmainform>(setup);
    }
    void openInvoice(const QString& path = invoicefixtures::invoice()) {
        dialogs.paths.push_back(path);
        w->btn_open_invoice->click();
    }
    void scan(const QString& text) {
        QTest::keyClicks(w->Edit1, text);
        QTest::keyClick(w->Edit1, Qt::Key_Return);
    }
    QString countAt(int row) { return w->E->sheet(1).valueText(row, kCount); }
    QStringList logLines() const {
        QStringList out;
        w->flushLog(); // the lines of this turn
        for (const QString& line : w->Mmo_log->toPlainText().split(u'\n', Qt::SkipEmptyParts)) {
            EXPECT_TRUE(line.endsWith(kStamp)) << line.toStdString();
            out << line.chopped(kStamp.size());
        }
        return out;
    }
    QStringList messages() const { return dialogs.texts(QStringLiteral("message")); }

    TestDir dir;
    FakeDialogs dialogs;
    std::shared_ptr<RecordingSound> sound = std::make_shared<RecordingSound>(&dialogs);
    std::shared_ptr<RecordingForeground> foreground = std::make_shared<RecordingForeground>();
    std::unique_ptr<Tmainform> w;
};

TEST_F(CountingWindow, OpeningTheInvoice) {
    w->btn_open_invoice->click(); // cancelled
    EXPECT_FALSE(w->E.isSet());
    EXPECT_EQ(foreground->raised, 0);
    EXPECT_EQ(dialogs.texts(QStringLiteral("openFile")),
              QStringList{QStringLiteral("Excel (*.xlsx);;Все (*)")});

    openInvoice();
    ASSERT_TRUE(w->E.isSet());
    EXPECT_TRUE(w->E->visible());
    EXPECT_EQ(w->E->workbook(1).path(), invoicefixtures::invoice());
    EXPECT_EQ(foreground->raised, 1);

    openInvoice(dir.path(QStringLiteral("нет такого.xlsx")));
    ASSERT_EQ(dialogs.texts(QStringLiteral("error")).size(), 1) << "the standard error box";
    EXPECT_EQ(foreground->raised, 1);
}

TEST_F(CountingWindow, AutomaticCounting) {
    openInvoice();
    w->key_str = QStringLiteral("46");
    scan(QStringLiteral("4601234567890"));
    EXPECT_EQ(w->Edit2->text(), QStringLiteral("4601234567890"));
    EXPECT_EQ(w->Edit1->text(), QString());
    EXPECT_EQ(countAt(3), QStringLiteral("1"));
    EXPECT_EQ(w->key_str, QString());
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("Найден штрих код 4601234567890")});
    EXPECT_EQ(w->e_message->text(), QStringLiteral("Найден штрих код 4601234567890") + kStamp);
    EXPECT_TRUE(dialogs.texts(QStringLiteral("message")).isEmpty());
    EXPECT_EQ(w->E->sheet(1).valueText(1, 21), QStringLiteral("1"));
    w->FindExcel(QStringLiteral("4601234567890")); // the routine behind Записать
    EXPECT_EQ(countAt(3), QStringLiteral("2"));
}

TEST_F(CountingWindow, ManualCountingCountsWhatEdit2HoldsOnRecord) {
    openInvoice();
    w->chbx_auto->setChecked(false);
    scan(QStringLiteral("4601234567890"));
    EXPECT_EQ(w->Edit2->text(), QStringLiteral("4601234567890"));
    EXPECT_EQ(w->Edit1->text(), QString());
    EXPECT_EQ(countAt(3), QString()) << "nothing counted before Записать";
    EXPECT_TRUE(logLines().isEmpty());

    w->Edit2->setText(QStringLiteral("4601234567899")); // the operator edits the barcode
    w->btn_manual_search->click();
    EXPECT_EQ(countAt(3), QString());
    EXPECT_EQ(countAt(11), QStringLiteral("2"));
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("Найден штрих код 4601234567899")});
}

TEST_F(CountingWindow, TheScannersLeadingZero) {
    openInvoice();
    scan(QStringLiteral("04601234567890")); // 14 characters: the 12 from the second on
    EXPECT_EQ(w->Edit2->text(), QStringLiteral("460123456789"));
    EXPECT_EQ(countAt(8), QStringLiteral("1"));
    EXPECT_EQ(countAt(3), QString()) << "not the longer barcode's row";
    scan(QStringLiteral("0"));
    EXPECT_EQ(w->Edit2->text(), QString());
    EXPECT_EQ(w->Edit1->text(), QString());
    EXPECT_EQ(logLines(), (QStringList{"Найден штрих код 460123456789", "Не найден штрих код "}));
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(CountingWindow, CountsUpToTheQuantityAndWarns) {
    openInvoice();
    for (int i = 0; i < 4; ++i)
        scan(QStringLiteral("4601234567890")); // quantity 3
    EXPECT_EQ(countAt(3), QStringLiteral("3"));
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Посчитано 3 равно в инвойсе 3")});
    EXPECT_EQ(sound->played, QStringList{QStringLiteral("tada.wav")});
    EXPECT_EQ(logLines().mid(3),
              (QStringList{"Внимание!!Посчитано 3 равно в инвойсе 3", "Найден штрих код 4601234567890"}));
}

TEST_F(CountingWindow, EveryOutcomeOfAScan) {
    const struct {
        const char* what;
        QString scanned;
        int row; // the row whose count is looked at
        QString countAfter;
        QString message;
        QStringList log;
        bool sound;
    } cases[] = {
        {"5 of 5",
         "4601234567891",
         4,
         "5",
         "Посчитано 5 равно в инвойсе 5",
         {"Внимание!!Посчитано 5 равно в инвойсе 5", "Найден штрих код 4601234567891"},
         true},
        {"7 of 5",
         "4601234567892",
         5,
         "7",
         "Посчитано 7 равно в инвойсе 5",
         {"Внимание!!Посчитано 7 равно в инвойсе 5", "Найден штрих код 4601234567892"},
         true},
        {"a quantity with a unit",
         "4601234567893",
         6,
         "2",
         kColumnFailed,
         {"Найден штрих код 4601234567893"},
         true},
        {"not in the invoice", "2999999999999", 3, "", {}, {"Не найден штрих код 2999999999999"}, false},
        {"a shorter barcode", "460123456789", 8, "1", {}, {"Найден штрих код 460123456789"}, false},
        // openpyxl saved "=1+0" without its result: the count reads empty, the log names the cell,
        // and writing the first count into the formula is refused.
        {"a formula without its saved result",
         "4601234567801",
         14,
         "",
         kSearchFailed,
         {QStringLiteral("Ячейка N14 листа «Инвойс» книги \"%1\" содержит формулу без сохранённого значения: "
                         "прочитана как пустая")
              .arg(invoicefixtures::invoice())},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        openInvoice();
        dialogs.clear();
        scan(c.scanned);
        EXPECT_EQ(countAt(c.row), c.countAfter);
        EXPECT_EQ(messages(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(logLines(), c.log);
        EXPECT_EQ(sound->played.size(), c.sound ? 1 : 0);
        EXPECT_EQ(w->Edit1->text(), QString());
        EXPECT_EQ(w->Edit2->text(), c.scanned);
        EXPECT_EQ(w->E->sheet(1).valueText(1, 21), QStringLiteral("1")) << "the probe cell";
        sound->played.clear();
    }
}

TEST_F(CountingWindow, WithoutAnInvoiceTheSearchMessageShows) {
    scan(QStringLiteral("4601234567890"));
    EXPECT_EQ(messages(), QStringList{kSearchFailed});
    EXPECT_TRUE(dialogs.texts(QStringLiteral("error")).isEmpty());
    EXPECT_EQ(w->Edit1->text(), QString());
    EXPECT_EQ(w->Edit2->text(), QStringLiteral("4601234567890"));
    EXPECT_TRUE(logLines().isEmpty());
    EXPECT_THROW(w->FindExcel(QStringLiteral("4601234567890")), tavrel::platform::AppError)
        << "FindExcel leaves its errors to its caller";
}

TEST_F(CountingWindow, EnterInAnEmptyFieldAndEscape) {
    openInvoice();
    QTest::keyClick(w->Edit1, Qt::Key_Return); // the scanner's extra Enter
    EXPECT_EQ(w->Edit1->text(), QString());
    EXPECT_EQ(w->Edit2->text(), QString());
    EXPECT_TRUE(logLines().isEmpty());
    EXPECT_TRUE(dialogs.shown.size() == 1) << "only the file dialog";
    scan(QStringLiteral("4601234567890")); // the next scan is exactly what was typed
    EXPECT_EQ(w->Edit2->text(), QStringLiteral("4601234567890"));
    EXPECT_EQ(countAt(3), QStringLiteral("1"));

    QTest::keyClicks(w->Edit1, QStringLiteral("46012"));
    EXPECT_EQ(w->Edit1->text(), QStringLiteral("46012")) << "typed characters reach the field";
    QTest::keyClick(w->Edit1, Qt::Key_Escape);
    EXPECT_EQ(w->Edit1->text(), QString());
    EXPECT_EQ(w->Edit2->text(), QStringLiteral("4601234567890"));
    EXPECT_EQ(countAt(3), QStringLiteral("1"));
}

// The operator saves the counted invoice; openpyxl finds the counts and everything else as it was.
TEST_F(CountingWindow, TheSavedInvoiceHoldsTheCountsAndNothingElseChanged) {
    const QString path = invoicefixtures::scratchInvoice();
    const QJsonObject before = invoicefixtures::dump(path);
    ASSERT_FALSE(before.isEmpty());
    openInvoice(path);
    scan(QStringLiteral("4601234567890"));
    scan(QStringLiteral("4601234567890"));
    scan(QStringLiteral("4601234567899"));
    scan(QStringLiteral("4601234567891")); // 5 of 5: unchanged
    scan(QStringLiteral("4601234567894")); // a count cell formatted as text
    ASSERT_FALSE(w->E->workbook(1).saved());
    w->E->workbook(1).save();

    const QJsonObject after = invoicefixtures::dump(path);
    QJsonObject expected = before;
    QJsonObject sheet = expected.value(QStringLiteral("Инвойс")).toObject();
    QJsonObject cells = sheet.value(QStringLiteral("cells")).toObject();
    cells.insert(QStringLiteral("N3"), QJsonArray{2, QStringLiteral("General"), false});
    cells.insert(QStringLiteral("N11"), QJsonArray{2, QStringLiteral("General"), false});
    cells.insert(QStringLiteral("N7"), QJsonArray{QStringLiteral("1"), QStringLiteral("@"), false});
    cells.insert(QStringLiteral("U1"), QJsonArray{1, QStringLiteral("General"), false});
    sheet.insert(QStringLiteral("cells"), cells);
    expected.insert(QStringLiteral("Инвойс"), sheet);
    EXPECT_EQ(after, expected) << QJsonDocument(after).toJson().toStdString();
}

} // namespace
