// Writes and saving: typed input becomes what Excel would store, the saved file reads back in
// openpyxl with the new values, and every part but the changed sheet keeps its bytes.
#include "OfficeFixtures.h"
#include "office/OfficeError.h"
#include "office/embedded/XlsxWorkbook.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <gtest/gtest.h>

using tavrel::office::Error;
using tavrel::office::embedded::XlsxWorkbook;

namespace {

void writeSample(XlsxWorkbook& book) {
    auto& sheet = book.sheet(1);
    sheet.setValue(2, 2, QStringLiteral("6"));                   // a whole number: stored as a number
    sheet.setValue(2, 3, QStringLiteral("текст"));               // over a number
    sheet.setValue(2, 5, QStringLiteral("5"));                   // a text-formatted cell keeps text
    sheet.setValue(10, 1, QStringLiteral("1"));                  // a row that did not exist
    sheet.setValue(5, 2, QStringLiteral("вставка"));             // before an existing cell of its row
    sheet.setValue(1, 26, QStringLiteral("-12,5"));              // after the row's last cell, decimal comma
    sheet.setValue(3, 1, QStringLiteral("0460123456789012345")); // too long to be a number
    sheet.setNumber(4, 4, 1);                                    // the probe cell's integer
    sheet.setValue(6, 1, QStringLiteral("a_x0041_ <&>\r"));      // escapes on the way out
}

TEST(XlsxWrite, TypedInputBecomesNumberOrText) {
    XlsxWorkbook book(officefixtures::scratchCopy(QStringLiteral("write.xlsx")));
    writeSample(book);
    auto& sheet = book.sheet(1);
    EXPECT_EQ(sheet.text(2, 2), QStringLiteral("6"));
    EXPECT_EQ(sheet.valueText(2, 2), QStringLiteral("6"));
    EXPECT_EQ(sheet.text(1, 26), QStringLiteral("-12,5"));
    EXPECT_EQ(sheet.text(3, 1), QStringLiteral("0460123456789012345"));
    EXPECT_EQ(sheet.text(6, 1), QStringLiteral("a_x0041_ <&>\r"));
}

TEST(XlsxWrite, SavedFileReadsBackWithTheNewValuesAndKeepsTheRest) {
    const QString path = officefixtures::scratchCopy(QStringLiteral("write.xlsx"));
    const auto before = officefixtures::zipEntries(path);
    {
        XlsxWorkbook book(path);
        EXPECT_TRUE(book.saved());
        writeSample(book);
        EXPECT_FALSE(book.saved());
        book.save();
        EXPECT_TRUE(book.saved());
    }
    const QJsonObject all = officefixtures::readBackWithOpenpyxl(path);
    const QJsonObject s = all.value(QStringLiteral("Инвойс")).toObject();
    EXPECT_EQ(s.value("B2"), QJsonValue(6));
    EXPECT_EQ(s.value("C2"), QJsonValue(QStringLiteral("текст")));
    EXPECT_EQ(s.value("E2"), QJsonValue(QStringLiteral("5")));
    EXPECT_EQ(s.value("A10"), QJsonValue(1));
    EXPECT_EQ(s.value("B5"), QJsonValue(QStringLiteral("вставка")));
    EXPECT_EQ(s.value("C5"), QJsonValue(QStringLiteral("после пропуска")));
    EXPECT_EQ(s.value("Z1"), QJsonValue(-12.5));
    EXPECT_EQ(s.value("A3"), QJsonValue(QStringLiteral("0460123456789012345")));
    EXPECT_EQ(s.value("D4"), QJsonValue(1));
    // openpyxl 3.0 leaves the _xHHHH_ escapes as they are: this is the text as Office escapes it.
    EXPECT_EQ(s.value("A6").toString().toStdString(), "a_x005F_x0041_ <&>_x000D_");
    // Untouched cells.
    EXPECT_EQ(s.value("A1"), QJsonValue(QStringLiteral("Штрих код")));
    EXPECT_EQ(s.value("A2"), QJsonValue(QStringLiteral("4601234567890")));
    EXPECT_EQ(s.value("C1"), QJsonValue(QStringLiteral("Счёт")));
    EXPECT_EQ(s.value("D2"), QJsonValue(QStringLiteral("=B2+C2")));
    EXPECT_EQ(s.value("B3"), QJsonValue(2));
    EXPECT_EQ(s.size(), 16);
    const QJsonObject other = all.value(QStringLiteral("Прочее")).toObject();
    EXPECT_EQ(other.value("A1"), QJsonValue(QStringLiteral("не трогать")));
    EXPECT_EQ(other.value("B7"), QJsonValue(42.5));

    const auto after = officefixtures::zipEntries(path);
    ASSERT_EQ(after.keys(), before.keys());
    for (const QString& name : before.keys()) {
        if (name == QLatin1String("xl/worksheets/sheet1.xml"))
            EXPECT_NE(after[name], before[name]);
        else
            EXPECT_EQ(after[name], before[name]) << name.toStdString();
    }
    // Nothing of the atomic write is left behind.
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files).size(), 1);

    // And our own reader sees the same.
    XlsxWorkbook again(path);
    EXPECT_EQ(again.sheet(1).text(2, 2), QStringLiteral("6"));
    EXPECT_EQ(again.sheet(1).text(5, 2), QStringLiteral("вставка"));
    EXPECT_EQ(again.sheet(1).text(5, 3), QStringLiteral("после пропуска"));
    EXPECT_EQ(again.sheet(1).text(6, 1), QStringLiteral("a_x0041_ <&>\r"));
}

TEST(XlsxWrite, FormulaCellsAreNotOverwritten) {
    XlsxWorkbook book(officefixtures::scratchCopy(QStringLiteral("write.xlsx")));
    try {
        book.sheet(1).setValue(2, 4, QStringLiteral("1"));
        ADD_FAILURE() << "formula overwritten";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("формулу"))) << e.what();
    }
    EXPECT_TRUE(book.saved());
}

TEST(XlsxWrite, SaveAsWritesAnotherFileAndAFailedSaveKeepsEverything) {
    const QString path = officefixtures::scratchCopy(QStringLiteral("write.xlsx"));
    const QByteArray original = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    XlsxWorkbook book(path);
    book.sheet(1).setValue(2, 2, QStringLiteral("7"));
    const QString missingFolder = QFileInfo(path).path() + QStringLiteral("/нет/копия.xlsx");
    try {
        book.saveAs(missingFolder);
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("копия.xlsx"))) << e.what();
    }
    EXPECT_FALSE(book.saved());
    EXPECT_EQ(book.path(), path);

    // A rename that fails (the target is a folder) reports it and leaves no temporary file behind.
    const QString folder = QFileInfo(path).path() + QStringLiteral("/папка.xlsx");
    ASSERT_TRUE(QDir().mkdir(folder));
    EXPECT_THROW(book.saveAs(folder), Error);
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
    EXPECT_FALSE(book.saved());

    const QString copy = QFileInfo(path).path() + QStringLiteral("/копия.xlsx");
    book.saveAs(copy);
    EXPECT_TRUE(book.saved());
    EXPECT_EQ(book.path(), copy);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), original);
    EXPECT_EQ(officefixtures::readBackWithOpenpyxl(copy).value("Инвойс").toObject().value("B2"),
              QJsonValue(7));
}

} // namespace

// The sheet's XML is parsed at its first save and kept: a later save carries the writes before
// and after the first, and a write back to a cell's old value lands too.
TEST(XlsxWrite, SavesOneAfterAnotherKeepEveryWrite) {
    const QString path = officefixtures::scratchCopy(QStringLiteral("write.xlsx"));
    {
        XlsxWorkbook book(path);
        auto& sheet = book.sheet(1);
        sheet.setValue(2, 2, QStringLiteral("первая"));
        book.save();
        sheet.setValue(3, 3, QStringLiteral("вторая"));
        sheet.setValue(2, 2, QStringLiteral("третья"));
        book.save();
        sheet.setNumber(4, 4, 7);
        book.save();
    }
    XlsxWorkbook again(path);
    auto& sheet = again.sheet(1);
    EXPECT_EQ(sheet.text(2, 2), QStringLiteral("третья"));
    EXPECT_EQ(sheet.text(3, 3), QStringLiteral("вторая"));
    EXPECT_EQ(sheet.text(4, 4), QStringLiteral("7"));
    EXPECT_EQ(sheet.text(1, 1), QStringLiteral("Штрих код"));
}

// A workbook saved once is saved again from what it holds now: a second save that changed only
// another sheet keeps the first save's changes (and the parts after a grown sheet stay readable).
TEST(XlsxWrite, ASecondSaveKeepsTheFirstSavesChangesToAnotherSheet) {
    const QString path = officefixtures::scratchCopy(QStringLiteral("write.xlsx"));
    {
        XlsxWorkbook book(path);
        book.sheet(1).setValue(3, 2, QStringLiteral("7"));
        book.sheet(1).setValue(40, 1, QStringLiteral("строка, которой не было, чтобы лист вырос"));
        book.save();
        book.sheet(2).setValue(1, 1, QStringLiteral("изменено"));
        book.save();
        book.sheet(1).setValue(4, 2, QStringLiteral("8"));
        book.save();
    }
    const QJsonObject all = officefixtures::readBackWithOpenpyxl(path);
    const QJsonObject invoice = all.value(QStringLiteral("Инвойс")).toObject();
    EXPECT_EQ(invoice.value("B3"), QJsonValue(7));
    EXPECT_EQ(invoice.value("B4"), QJsonValue(8));
    EXPECT_EQ(invoice.value("A40"), QJsonValue(QStringLiteral("строка, которой не было, чтобы лист вырос")));
    const QJsonObject other = all.value(QStringLiteral("Прочее")).toObject();
    EXPECT_EQ(other.value("A1"), QJsonValue(QStringLiteral("изменено")));
    EXPECT_EQ(other.value("B7"), QJsonValue(42.5));
    XlsxWorkbook again(path);
    EXPECT_EQ(again.sheet(1).text(3, 2), QStringLiteral("7"));
    EXPECT_EQ(again.sheet(2).text(1, 1), QStringLiteral("изменено"));
}
