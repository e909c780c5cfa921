// Word tables: the tables of the main text in document order, first-cell texts exactly as
// Range.Text returns them, copies to the clipboard.
#include "OfficeFixtures.h"
#include "office/OfficeError.h"
#include "office/embedded/Clipboard.h"
#include "office/embedded/DocxDocument.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <gtest/gtest.h>

using tavrel::office::Error;
using namespace tavrel::office::embedded;

namespace {

QString visible(QString s) {
    const std::pair<int, const char*> marks[] = {
        {13, "<CR>"}, {7, "<BEL>"}, {11, "<VT>"}, {9, "<TAB>"}, {30, "<NBH>"}};
    for (const auto& [code, name] : marks)
        s.replace(QChar(code), QString::fromLatin1(name));
    return s;
}

TEST(Docx, FirstCellTextsOfTheMainTextTablesInDocumentOrder) {
    DocxDocument doc(officefixtures::file(QStringLiteral("stickers.docx")), nullptr);
    const QJsonArray expected = officefixtures::expected(QStringLiteral("stickers")).toArray();
    // The header's table and the nested table do not count; the one in a content control does.
    ASSERT_EQ(doc.tableCount(), expected.size());
    for (int j = 1; j <= doc.tableCount(); ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(visible(doc.cellText(j, 1, 1)).toStdString(),
                  visible(expected[j - 1].toString()).toStdString());
    }
}

TEST(Docx, OtherCellsAndMissingOnes) {
    const QString path = officefixtures::file(QStringLiteral("stickers.docx"));
    DocxDocument doc(path, nullptr);
    EXPECT_EQ(doc.cellText(1, 1, 2), QStringLiteral("второй столбец\r\a"));
    EXPECT_EQ(doc.cellText(1, 2, 1), QStringLiteral("вторая строка\r\a"));
    const std::vector<std::array<int, 3>> missing = {{0, 1, 1}, {7, 1, 1}, {1, 3, 1}, {1, 1, 3}, {1, 0, 1}};
    for (const auto& [t, r, c] : missing) {
        try {
            (void)doc.cellText(t, r, c);
            ADD_FAILURE() << t << " " << r << " " << c;
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("stickers.docx"))) << e.what();
        }
    }
}

TEST(Docx, ACellHiddenByAVerticalMergeCannotBeAddressed) {
    DocxDocument doc(officefixtures::file(QStringLiteral("merged.docx")), nullptr);
    ASSERT_EQ(doc.tableCount(), 1);
    EXPECT_EQ(doc.cellText(1, 1, 1), QStringLiteral("верх\r\a"));
    EXPECT_EQ(doc.cellText(1, 2, 2), QStringLiteral("справа\r\a"));
    EXPECT_EQ(doc.cellText(1, 3, 1), QStringLiteral("низ\r\a"));
    try {
        (void)doc.cellText(1, 2, 1);
        ADD_FAILURE() << "a merged-away cell was read";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("объединена"))) << e.what();
    }
}

TEST(Docx, ADocumentWithoutTablesHasNone) {
    DocxDocument doc(officefixtures::file(QStringLiteral("no-tables.docx")), nullptr);
    EXPECT_EQ(doc.tableCount(), 0);
    EXPECT_THROW(doc.cellText(1, 1, 1), Error);
}

TEST(Docx, CopyPutsTheCellOnTheSystemClipboard) {
    DocxDocument doc(officefixtures::file(QStringLiteral("stickers.docx")), &systemClipboard());
    doc.copyCell(1, 1, 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Артикул 1234\nБотинки мужские"));
    doc.copyCell(2, 1, 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("до\nпосле\tтаб"));
    EXPECT_THROW(doc.copyCell(9, 1, 1), Error);
}

TEST(Docx, PlainTextShowsParagraphsAndTableRows) {
    DocxDocument doc(officefixtures::file(QStringLiteral("stickers.docx")), nullptr);
    const QString text = doc.plainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Тексты стикеров\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Артикул 1234 Ботинки мужские\tвторой столбец\n")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("конец\n"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("колонтитул")));
}

} // namespace
