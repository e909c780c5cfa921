// Columns(c).Find: whole displayed text, case-sensitive, Excel's order (the column's first cell
// last), and an index that follows every write.
#include "OfficeFixtures.h"
#include "office/OfficeError.h"
#include "office/embedded/XlsxWorkbook.h"
#include <gtest/gtest.h>
#include <optional>

using tavrel::office::Error;
using tavrel::office::embedded::XlsxWorkbook;

namespace {

struct FindCase {
    int column;
    const char* what;
    std::optional<int> row;
};

TEST(Find, MatchesTheWholeDisplayedTextInExcelsOrder) {
    XlsxWorkbook book(officefixtures::file(QStringLiteral("find.xlsx")));
    auto& sheet = book.sheet(1);
    const FindCase cases[] = {
        {1, "X", 3},             // row 1 holds it too, but the first cell comes last
        {1, "Y", 10},            // the first of two below
        {1, "x", 5},             // letter case counts
        {1, "XX", 6},            // not the "X" cells
        {1, "abc", 2},           //
        {1, "ab", std::nullopt}, // no partial match
        {1, "X ", std::nullopt}, // nor with a blank added
        {1, " X", 9},            //
        {1, "4601234567890", 8}, // as shown with format "0"; row 7 shows 4,60123E+12
        {1, "4,60123E+12", 7},   //
        {1, "Z", 13},            //
        {1, "", std::nullopt},   //
        {1, "W", std::nullopt},  //
        {2, "Z", 13},            // another column has its own cells
        {2, "X", std::nullopt},  //
        {3, "только первая", 1}, // the first cell when nothing else matches
        {16384, "X", std::nullopt},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto found = sheet.findInColumn(c.column, QString::fromUtf8(c.what));
        ASSERT_EQ(found.has_value(), c.row.has_value());
        if (found) {
            EXPECT_EQ(found->row, *c.row);
            EXPECT_EQ(found->column, c.column);
        }
    }
    EXPECT_THROW(sheet.findInColumn(0, QStringLiteral("X")), Error);
    EXPECT_THROW(sheet.findInColumn(16385, QStringLiteral("X")), Error);
}

TEST(Find, FollowsWritesAfterTheColumnWasIndexed) {
    XlsxWorkbook book(officefixtures::file(QStringLiteral("find.xlsx")));
    auto& sheet = book.sheet(1);
    ASSERT_EQ(sheet.findInColumn(1, QStringLiteral("X"))->row, 3);
    sheet.setValue(11, 1, QStringLiteral("X"));
    EXPECT_EQ(sheet.findInColumn(1, QStringLiteral("X"))->row, 3);
    sheet.setValue(3, 1, QStringLiteral("Q"));
    EXPECT_EQ(sheet.findInColumn(1, QStringLiteral("X"))->row, 11);
    EXPECT_EQ(sheet.findInColumn(1, QStringLiteral("Q"))->row, 3);
    sheet.setValue(11, 1, QString());
    EXPECT_EQ(sheet.findInColumn(1, QStringLiteral("X"))->row, 1);
    // A number written as text is found by the text it shows.
    sheet.setValue(20, 1, QStringLiteral("4601234567899"));
    EXPECT_EQ(sheet.findInColumn(1, QStringLiteral("4,60123E+12"))->row, 7);
    sheet.setValue(20, 1, QStringLiteral("17"));
    EXPECT_EQ(sheet.findInColumn(1, QStringLiteral("17"))->row, 20);
}

} // namespace

namespace {

// A barcode stored as a General number shows as 4,60123E+12, and a desk reading or searching a
// code takes its digits; every other cell keeps its displayed text.
TEST(Find, CodesStoredAsGeneralNumbersAreReadAndFoundByTheirDigits) {
    XlsxWorkbook book(officefixtures::file(QStringLiteral("find.xlsx")));
    auto& sheet = book.sheet(1);
    const struct {
        int row;
        const char* shown;
        const char* code;
    } cases[] = {
        {2, "4,60123E+12", "4601234567890"},
        {3, "4,60E+12", "4,60E+12"},           // an exponent the format asks for
        {4, "4,60123E+12", "4,60123E+12"},     // not a whole number
        {5, "1E+16", "1E+16"},                 // beyond the 15 digits a number holds
        {6, "4601234567893", "4601234567893"}, // a text
        {7, "1,5E+12", "1500000000000"},       //
        {8, "-4,60123E+12", "-4,60123E+12"},   // no code is negative
        {9, "99999999999", "99999999999"},     // General shows all 11 digits itself
        {10, "1,23457E+11", "123456789012"},   //
        {11, "4,60123E+12", "4601234567895"},  // General in a section of its own
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(sheet.text(c.row, 4).toStdString(), c.shown);
        EXPECT_EQ(sheet.codeText(c.row, 4).toStdString(), c.code);
        const auto found = sheet.findCodeInColumn(4, QString::fromUtf8(c.code));
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->row, c.row);
    }
    // The displayed-text search is Excel's and stays so; the code search does not match the
    // scientific text of a whole General number.
    EXPECT_FALSE(sheet.findInColumn(4, QStringLiteral("4601234567890")));
    EXPECT_EQ(sheet.findCodeInColumn(4, QStringLiteral("4,60123E+12"))->row,
              4); // the fraction's, not row 2's
    EXPECT_EQ(sheet.findCodeInColumn(1, QStringLiteral("4601234567890"))->row, 7); // column A: rows 7 and 8
    // A write is followed.
    sheet.setNumber(12, 4, 4601234567896);
    EXPECT_EQ(sheet.findCodeInColumn(4, QStringLiteral("4601234567896"))->row, 12);
    sheet.setNumber(2, 4, 1);
    EXPECT_FALSE(sheet.findCodeInColumn(4, QStringLiteral("4601234567890")));
}

} // namespace
