// Reading workbooks written by openpyxl and by hand: displayed texts per number format, values,
// sheets by position, strings of every kind.
#include "OfficeFixtures.h"
#include "office/OfficeError.h"
#include "office/embedded/XlsxWorkbook.h"
#include <QJsonArray>
#include <gtest/gtest.h>

using tavrel::office::Error;
using tavrel::office::embedded::XlsxWorkbook;

namespace {

QString visible(QString s) {
    s.replace(QChar(0x00A0), QStringLiteral("<nbsp>"));
    s.replace(QChar(13), QStringLiteral("<CR>"));
    return s;
}

TEST(XlsxRead, DisplayedTextAndValueFollowTheNumberFormatWithRussianSettings) {
    XlsxWorkbook book(officefixtures::file(QStringLiteral("formats.xlsx")));
    auto& sheet = book.sheet(1);
    const QJsonArray cases = officefixtures::expected(QStringLiteral("formats")).toArray();
    ASSERT_GT(cases.size(), 30);
    for (const QJsonValue& v : cases) {
        const QJsonObject c = v.toObject();
        const int row = c[QStringLiteral("row")].toInt(), column = c[QStringLiteral("column")].toInt();
        SCOPED_TRACE(QStringLiteral("row %1 column %2 format %3")
                         .arg(row)
                         .arg(column)
                         .arg(c["format"].toString())
                         .toStdString());
        EXPECT_EQ(visible(sheet.text(row, column)).toStdString(),
                  visible(c["text"].toString()).toStdString());
        EXPECT_EQ(visible(sheet.valueText(row, column)).toStdString(),
                  visible(c["value"].toString()).toStdString());
    }
}

TEST(XlsxRead, EmptyCellsAndCellsBeyondTheDataAreEmptyText) {
    XlsxWorkbook book(officefixtures::file(QStringLiteral("formats.xlsx")));
    auto& sheet = book.sheet(1);
    EXPECT_EQ(sheet.text(200, 3), QString());
    EXPECT_EQ(sheet.valueText(200, 3), QString());
    EXPECT_EQ(sheet.text(1048576, 16384), QString());
}

TEST(XlsxRead, Zip64ArchivesOpen) {
    XlsxWorkbook book(officefixtures::file(QStringLiteral("zip64.xlsx")));
    EXPECT_EQ(book.sheet(1).text(1, 1), QStringLiteral("4,60123E+12"));
    EXPECT_EQ(book.sheet(2).text(1, 1), QStringLiteral("второй лист"));
}

TEST(XlsxRead, SheetsAreAddressedByTabPosition) {
    XlsxWorkbook book(officefixtures::file(QStringLiteral("formats.xlsx")));
    ASSERT_EQ(book.sheetCount(), 3);
    EXPECT_EQ(book.sheet(2).text(1, 1), QStringLiteral("второй лист"));
    EXPECT_EQ(book.sheet(3).text(5, 3), QStringLiteral("третий лист"));
    EXPECT_EQ(book.sheet(3).text(1048576, 16384), QStringLiteral("угол"));
    EXPECT_EQ(book.sheetName(2), QStringLiteral("Второй"));
}

// Shared strings with rich runs and phonetic runs, inline strings, escapes, cached formula
// results, a custom format, the 1904 date system; sheet order unlike sheetId and part names.
TEST(XlsxRead, HandMadePackageGivesEveryKindOfString) {
    XlsxWorkbook book(officefixtures::file(QStringLiteral("handmade.xlsx")));
    ASSERT_EQ(book.sheetCount(), 2);
    EXPECT_EQ(book.sheetName(1), QStringLiteral("Первый"));
    EXPECT_EQ(book.sheet(2).text(1, 1), QStringLiteral("второй"));
    auto& sheet = book.sheet(1);
    for (const QJsonValue& v : officefixtures::expected(QStringLiteral("handmade")).toArray()) {
        const QJsonObject c = v.toObject();
        const int row = c["row"].toInt(), column = c["column"].toInt();
        SCOPED_TRACE(QStringLiteral("row %1 column %2").arg(row).arg(column).toStdString());
        EXPECT_EQ(visible(sheet.text(row, column)).toStdString(),
                  visible(c["text"].toString()).toStdString());
    }
}

TEST(XlsxRead, CellsOutsideTheSheetAndSheetsBeyondTheLastAreErrorsNamingTheFile) {
    const QString path = officefixtures::file(QStringLiteral("formats.xlsx"));
    XlsxWorkbook book(path);
    auto& sheet = book.sheet(1);
    const std::vector<std::pair<int, int>> outside = {{0, 1}, {-13, 2}, {1048577, 1}, {1, 0}, {1, 16385}};
    for (const auto& [row, column] : outside) {
        SCOPED_TRACE(row);
        try {
            (void)sheet.text(row, column);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("formats.xlsx"))) << e.what();
            EXPECT_TRUE(e.message().contains(QStringLiteral("вне листа"))) << e.what();
        }
        EXPECT_THROW(sheet.valueText(row, column), Error);
        EXPECT_THROW(sheet.setValue(row, column, QStringLiteral("1")), Error);
    }
    for (int position : {0, 4, -1}) {
        try {
            book.sheet(position);
            ADD_FAILURE() << "no error for sheet " << position;
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("нет листа %1").arg(position))) << e.what();
            EXPECT_TRUE(e.message().contains(QStringLiteral("formats.xlsx"))) << e.what();
        }
    }
}

} // namespace
