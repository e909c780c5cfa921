// The sticker texts from a document written by python-docx, and the fast matching held against
// the desk's row-by-row search.
#include "ImportHarness.h"
#include "platform/AppError.h"
#include "table/Columns.h"
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace importtest;
using namespace tavrel::table;
using tavrel::platform::AppError;

namespace {

// The first cells of stickers.docx as Word's Range.Text gives them.
const QStringList kCells = {
    "Кроссовки\rАрт. 1234\rРазмер 40\r\a",
    "Ботинки\rАрт. 123\rРазмер 41\r\a",
    "Туфли\rАрт. abc-1\r\a",
    "Лоферы\rАрт. ЛФ--77\r\a",
    "Сандалии\rАрт. Abc-1\r\a",
};

// The table is reset to a header row 0 plus one data row per article, and the articles are put in
// the Article column of rows 1 to n.
void tableOfArticles(Harness& h, const QStringList& articles) {
    h.table.reset();
    h.table.setRows(int(articles.size()) + 1);
    for (int r = 1; r <= articles.size(); ++r)
        h.table.setCell(Article, r, articles[r - 1]);
}

// The log is cleared after the open, so the tests see only the lines written by the step they
// call.
bool openStickers(Harness& h, const QString& file = QStringLiteral("stickers.docx")) {
    h.options.stickerTextFile = Harness::fixture(file);
    const bool ok = h.guarded([&] { h.chain.openAllFiles(h.options); });
    h.log.clear();
    return ok;
}

// Collects the StickerText cells of data rows 1 to rows()-1, skipping the header row.
QStringList stickerColumn(const Harness& h) {
    QStringList texts;
    for (int r = 1; r < h.table.rows(); ++r)
        texts << h.table.cell(StickerText, r);
    return texts;
}

} // namespace

TEST(StickerTexts, FirstTableWhoseFirstCellHoldsTheTrimmedArticle) {
    Harness h;
    ASSERT_TRUE(openStickers(h));
    // These articles cover a prefix, padding blanks, letter case, an article in no table, a bare
    // run of hyphens, blanks only and the empty string.
    tableOfArticles(h, {"1234", "123", " 123 ", "abc-1", "Abc-1", "ABC-1", "--", "   ", "", "ЛФ"});
    Next next = Next::TextSticker;
    // next starts as TextSticker, so seeing Nothing proves that the step wrote its result.
    ASSERT_TRUE(h.guarded([&] { next = h.chain.loadTextStickers(true); }));
    EXPECT_EQ(next, Next::Nothing);
    EXPECT_EQ(stickerColumn(h), QStringList({
                                    kCells[0], // 1234
                                    kCells[0], // 123 is the beginning of 1234 in table 1
                                    kCells[0], // trimmed
                                    kCells[2], // letter case counts
                                    kCells[4], //
                                    "",        // ABC-1 is in no table
                                    kCells[3], // "--": the first cell with two hyphens in a row
                                    "",        // blanks only match nothing
                                    "",        //
                                    kCells[3], //
                                }));
    EXPECT_EQ(h.log, QStringList{"Загружаем тексты стикеров"});
    EXPECT_EQ(h.dialogs.texts("message"), QStringList{"Загрузка  текста стикеров в таблицу завершена"});
    // Position 0 of 11, one more for each row that got a text, 0 again after the message.
    ASSERT_GE(h.view.progressShown.size(), 2u);
    EXPECT_EQ(h.view.progressShown.front(), std::make_pair(0, 11));
    // Seven of the ten rows got a text, so the last position before the reset is 7 out of 11 (ten
    // rows plus the header).
    EXPECT_EQ(h.view.progressShown[h.view.progressShown.size() - 2], std::make_pair(7, 11));
    EXPECT_EQ(h.view.progressShown.back(), std::make_pair(0, 11));
    // The clipboard holds the cell of the last table examined: the last row's match.
    EXPECT_EQ(h.clipboard.text, QStringLiteral("Лоферы\nАрт. ЛФ--77"));
    EXPECT_FALSE(h.chain.running());
}

TEST(StickerTexts, ARowWithoutAMatchLeavesTheLastTableOnTheClipboard) {
    Harness h;
    ASSERT_TRUE(openStickers(h));
    tableOfArticles(h, {"123", "нет такого"});
    // A row with no match keeps the text it already had.
    h.table.setCell(StickerText, 2, QStringLiteral("kept"));
    ASSERT_TRUE(h.guarded([&] { h.chain.loadTextStickers(true); }));
    EXPECT_EQ(stickerColumn(h), QStringList({kCells[0], "kept"}));
    // The row with no match examined and copied every table, so the clipboard ends on table 5.
    EXPECT_EQ(h.clipboard.text, QStringLiteral("Сандалии\nАрт. Abc-1"));
}

TEST(StickerTexts, AnUntickedBoxOnlySaysSo) {
    Harness h;
    ASSERT_TRUE(openStickers(h));
    tableOfArticles(h, {"1234"});
    h.view.progressShown.clear();
    // With the box unticked the step only shows the cancel message: it writes no log line, moves
    // no progress bar, copies nothing and leaves the texts as they are.
    ASSERT_TRUE(h.guarded([&] { h.chain.loadTextStickers(false); }));
    EXPECT_EQ(h.dialogs.texts("message"), QStringList{"Загрузка  текста стикеров в таблицу отменена"});
    EXPECT_TRUE(h.log.isEmpty());
    EXPECT_TRUE(h.view.progressShown.empty());
    EXPECT_EQ(stickerColumn(h), QStringList{""});
    EXPECT_EQ(h.clipboard.copies, 0);
    EXPECT_FALSE(h.chain.running());
}

TEST(StickerTexts, ADocumentWithoutTablesGivesNoTextButTheClosingMessage) {
    Harness h;
    // notables.docx has no tables, so no cell is examined or copied, and the step still ends with
    // the completion message.
    ASSERT_TRUE(openStickers(h, QStringLiteral("notables.docx")));
    tableOfArticles(h, {"1234", "--"});
    ASSERT_TRUE(h.guarded([&] { h.chain.loadTextStickers(true); }));
    EXPECT_EQ(stickerColumn(h), QStringList({"", ""}));
    EXPECT_EQ(h.dialogs.texts("message"), QStringList{"Загрузка  текста стикеров в таблицу завершена"});
    EXPECT_EQ(h.clipboard.copies, 0);
}

TEST(StickerTexts, NoDocumentFailsAtTheFirstRowAfterTheLogLine) {
    Harness h;
    tableOfArticles(h, {"1234"});
    // Without a document the step fails at its first row, after writing its log line, and shows
    // one error and no completion message; the bar stays at 0 of 2, the header and one row.
    EXPECT_FALSE(h.guarded([&] { h.chain.loadTextStickers(true); }));
    EXPECT_EQ(h.log, QStringList{"Загружаем тексты стикеров"});
    EXPECT_EQ(h.dialogs.texts("error").size(), 1);
    EXPECT_TRUE(h.dialogs.texts("message").isEmpty());
    EXPECT_EQ(std::make_pair(h.view.position, h.view.maximum), std::make_pair(0, 2));

    // Without data rows no call is made, so nothing fails.
    Harness g;
    // With only the header row there is nothing to look up, so the missing document is never asked
    // for anything.
    g.table.setRows(1);
    EXPECT_TRUE(g.guarded([&] { g.chain.loadTextStickers(true); }));
    EXPECT_EQ(g.dialogs.texts("message"), QStringList{"Загрузка  текста стикеров в таблицу завершена"});
}

// ---- The matching against the row-by-row search, call by call -------------------------------

namespace {

// A document whose table texts, failing read and failing copy the test chooses.
struct ScriptedDocument : tavrel::office::WordDocument {
    // The text of the first cell of table j is texts[j - 1]; tables are numbered from 1.
    QStringList texts;
    int failingRead = 0; // the table whose first cell cannot be read; 0: none
    bool copyFails = false;
    QString clipboard;
    QString path() const override { return QStringLiteral("scripted.docx"); }
    int tableCount() const override { return int(texts.size()); }
    // The row and column are ignored, and the chosen table throws on every read.
    QString cellText(int table, int, int) const override {
        if (table == failingRead)
            throw AppError(QStringLiteral("Ячейка таблицы %1 не читается").arg(table));
        return texts[table - 1];
    }
    void copyCell(int table, int row, int column) override {
        // The cell is read before the copy can fail, so a failing read throws first, and the
        // clipboard changes only on a successful copy.
        const QString text = cellText(table, row, column);
        if (copyFails)
            throw AppError(QStringLiteral("Буфер обмена недоступен"));
        clipboard = text;
    }
};

// The defaulted == compares all four fields, so ASSERT_EQ can compare two outcomes directly.
struct Outcome {
    QStringList column;
    int position = 0;
    QString error;
    QString clipboard;
    bool operator==(const Outcome&) const = default;
};

// The row-by-row search: every row asks the count, reads and copies table after table.
Outcome rowByRowSearch(const QStringList& articles, ScriptedDocument doc) {
    Outcome o;
    // Every row starts as "before", so rows that the search never writes stay visible in the
    // comparison.
    o.column = QStringList(articles.size(), QStringLiteral("before"));
    try {
        for (int r = 0; r < articles.size(); ++r) {
            const QString a = articles[r].trimmed();
            // The table count is asked again for each row.
            const int n = doc.tableCount();
            for (int j = 1; j <= n; ++j) {
                const QString s = doc.cellText(j, 1, 1);
                // Every table examined is copied before the match test, so the clipboard always
                // ends with the last table examined, whether or not it matched.
                doc.copyCell(j, 1, 1);
                // An empty trimmed article matches nothing, even though contains() on an empty
                // string would be true.
                if (!a.isEmpty() && s.contains(a)) {
                    o.column[r] = s;
                    ++o.position;
                    break;
                }
            }
        }
    } catch (const AppError& e) {
        o.error = e.message();
    }
    // The document was taken by value, so this clipboard belongs to the search's own copy.
    o.clipboard = doc.clipboard;
    return o;
}

Outcome importStep(const QStringList& articles, const ScriptedDocument& script) {
    Harness h;
    tableOfArticles(h, articles);
    for (int r = 1; r <= articles.size(); ++r)
        h.table.setCell(StickerText, r, QStringLiteral("before"));
    // The step works on its own copy of the script, set as the Word document in place of "Открыть
    // все файлы".
    auto doc = std::make_shared<ScriptedDocument>(script);
    h.chain.wdDoc = doc;
    Outcome o;
    // The result of guarded() is not used; a failure shows up through the error dialog read below.
    h.guarded([&] { h.chain.loadTextStickers(true); });
    o.column = stickerColumn(h);
    const QStringList errors = h.dialogs.texts("error");
    o.error = errors.isEmpty() ? QString() : errors[0].chopped(1); // the error box adds a full stop
    // A finished step has set the bar back to 0; the count is the last position before that.
    const auto& shown = h.view.progressShown;
    // When the step failed, the bar was never reset, so the position is read as it stands.
    o.position = errors.isEmpty() && shown.size() >= 2 ? shown[shown.size() - 2].first : h.view.position;
    o.clipboard = doc->clipboard;
    return o;
}

QString randomText(QRandomGenerator& rng, int maxLength) {
    // Mixed case, a Cyrillic letter, a hyphen and a blank are enough to test trimming, letter case
    // and blank-only articles.
    static const QString alphabet = QStringLiteral("aAб- ");
    QString s;
    // bounded(maxLength + 1) gives a length from 0 to maxLength, so empty strings occur too.
    const int n = int(rng.bounded(maxLength + 1));
    for (int i = 0; i < n; ++i)
        s += alphabet[int(rng.bounded(int(alphabet.size())))];
    return s;
}

} // namespace

TEST(StickerTexts, SameRowsErrorsProgressAndClipboardAsTheRowByRowSearch) {
    // The fixed seed makes every round the same on each run, so a failing round number can be
    // reproduced.
    QRandomGenerator rng(20260301);
    for (int round = 0; round < 1500; ++round) {
        QStringList articles;
        // Each round has one to six rows, each article up to four characters long.
        const int rows = 1 + int(rng.bounded(6));
        for (int r = 0; r < rows; ++r)
            articles << randomText(rng, 4);
        ScriptedDocument doc;
        // From zero to six tables, each text up to nine characters long.
        const int tables = int(rng.bounded(7));
        for (int j = 0; j < tables; ++j)
            doc.texts << randomText(rng, 9);
        // About one document in four that has tables gets a failing read, on a table chosen from 1
        // to tables.
        doc.failingRead = tables > 0 && rng.bounded(4) == 0 ? 1 + int(rng.bounded(tables)) : 0;
        // About one round in twenty has a failing copy.
        doc.copyFails = rng.bounded(20) == 0;
        const Outcome expected = rowByRowSearch(articles, doc);
        const Outcome got = importStep(articles, doc);
        // ASSERT stops at the first round that differs, and that round is named in the message.
        ASSERT_EQ(got.column, expected.column) << "round " << round;
        ASSERT_EQ(got.error, expected.error) << "round " << round;
        ASSERT_EQ(got.position, expected.position) << "round " << round;
        ASSERT_EQ(got.clipboard, expected.clipboard) << "round " << round;
    }
}
