#include "table/WorkingTable.h"
#include "table/ui/TableGrid.h"
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tavrel::table;

TEST(WorkingTable, StartsWithHeaderAndOneEmptyRow) {
    WorkingTable t;
    EXPECT_EQ(t.rows(), 2);
    EXPECT_EQ(t.columns(), 11);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 11; ++c)
            EXPECT_TRUE(t.cell(c, r).isEmpty());
    EXPECT_EQ(t.rowCount(), 1); // the grid shows the data row; the header row is its fixed header
}

TEST(WorkingTable, CellsOutsideReadEmptyAndIgnoreWrites) {
    WorkingTable t;
    t.setCell(11, 1, QStringLiteral("x"));
    t.setCell(0, 2, QStringLiteral("x"));
    t.setCell(-1, 0, QStringLiteral("x"));
    EXPECT_EQ(t.columns(), 11);
    EXPECT_EQ(t.rows(), 2);
    EXPECT_TRUE(t.cell(0, 5).isEmpty());
    EXPECT_TRUE(t.cell(11, 0).isEmpty());
}

TEST(WorkingTable, LoweredRowsComeBackEmpty) {
    WorkingTable t;
    t.setRows(4);
    t.setCell(3, 3, QStringLiteral("0104601234567890"));
    t.setCell(7, 2, QStringLiteral("строка 1\r\nстрока 2"));
    t.setRows(2);
    t.setRows(4);
    EXPECT_TRUE(t.cell(3, 3).isEmpty());
    EXPECT_TRUE(t.cell(7, 2).isEmpty());
}

TEST(WorkingTable, EditingOneCellLeavesItsNeighbours) {
    WorkingTable t;
    for (int c = 0; c < 11; ++c)
        t.setCell(c, 1, QStringLiteral("ячейка %1").arg(c));
    t.setCell(4, 1, QStringLiteral("длиннее, чем было раньше"));
    t.setCell(5, 1, QString());
    for (int c = 0; c < 11; ++c) {
        const QString expected = c == 4   ? QStringLiteral("длиннее, чем было раньше")
                                 : c == 5 ? QString()
                                          : QStringLiteral("ячейка %1").arg(c);
        EXPECT_EQ(t.cell(c, 1), expected);
    }
}

// A row keeps its cells in one block whose offsets widen past 64 KiB of text and narrow again.
TEST(WorkingTable, ARowGrowingPast64KiBAndBackKeepsEveryCell) {
    WorkingTable t;
    t.setCell(0, 1, QStringLiteral("начало"));
    t.setCell(10, 1, QStringLiteral("конец"));
    const QString big = QStringLiteral("ж").repeated(40000); // 80,000 bytes of UTF-8
    for (const QString& middle : {big, QStringLiteral("середина"), big + big, QString()}) {
        t.setCell(5, 1, middle);
        EXPECT_EQ(t.cell(0, 1), QStringLiteral("начало"));
        EXPECT_EQ(t.cell(5, 1), middle);
        EXPECT_EQ(t.cell(10, 1), QStringLiteral("конец"));
        EXPECT_EQ(t.cell(4, 1), QString());
    }
    // A cell written from another cell of the same row.
    t.setCellUtf8(2, 1, t.cellUtf8(10, 1));
    EXPECT_EQ(t.cell(2, 1), QStringLiteral("конец"));
    t.setCellUtf8(10, 1, t.cellUtf8(0, 1));
    EXPECT_EQ(t.cell(10, 1), QStringLiteral("начало"));
    // An ASCII cell read without a copy points into the row it is written back to.
    t.setCell(9, 1, QStringLiteral("ID42"));
    std::string scratch;
    for (const int to : {3, 9, 12}) {
        t.setCellUtf8(to, 1, t.cellUtf8(9, 1, scratch));
        EXPECT_EQ(t.cell(9, 1), QStringLiteral("ID42"));
        EXPECT_EQ(t.cell(to, 1), to < t.columns() ? QStringLiteral("ID42") : QString());
    }
}

// Rows keep their text in the table file's code page while every cell converts exactly, and in
// UTF-8 otherwise; a cell reads back the same either way, through every reader, and its row's
// other cells stay as they were when the row changes from one to the other.
TEST(WorkingTable, EveryTextReadsBackWhateverTheRowKeepsItIn) {
    struct Case {
        const char* name;
        std::string utf8;
        bool inCodepage; // the row can stay one byte a letter
    };
    const std::vector<Case> cases = {
        {"ascii",
         "0104601234567890211abcDEF\x1d"
         "9123",
         true},
        {"cyrillic", "Ботинки мужские\r\nЁё", true},
        {"code page extras", "№ € … «» ‰ ™", true},
        {"C1 control the code page keeps as a byte", "\xC2\x98", true},
        {"outside the code page", "Größe ✓", false},
        {"beyond the BMP", "КИЗ \xF0\x9F\x98\x80", false},
        {"malformed UTF-8 mapping to a letter", "\xD0\x10", false},
        {"cut sequence", "А\xD0", false},
        {"empty", "", true},
    };
    const QString neighbour = QStringLiteral("Обувь кожаная\r\nразмер 42");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkingTable t;
        t.setCell(0, 1, neighbour);
        t.setCell(10, 1, neighbour);
        const size_t before = t.memoryUse();
        t.setCellUtf8(5, 1, c.utf8);
        EXPECT_EQ(t.cellUtf8(5, 1), c.utf8);
        std::string scratch;
        EXPECT_EQ(t.cellUtf8(5, 1, scratch), c.utf8);
        EXPECT_EQ(t.cell(5, 1), QString::fromUtf8(c.utf8.data(), qsizetype(c.utf8.size())));
        EXPECT_EQ(t.data(t.index(0, 5)).toString(), t.cell(5, 1));
        EXPECT_EQ(t.isCellEmpty(5, 1), c.utf8.empty());
        EXPECT_EQ(t.stored(5, 1).codepage, c.inCodepage);
        EXPECT_EQ(t.stored(0, 1).codepage, c.inCodepage);
        EXPECT_EQ(t.cell(0, 1), neighbour);
        EXPECT_EQ(t.cell(10, 1), neighbour);
        // The neighbours' letters take one byte each in the code page, two in UTF-8.
        const size_t grown = t.memoryUse() - before;
        if (c.inCodepage)
            EXPECT_LE(grown, c.utf8.size());
        else
            EXPECT_EQ(grown, c.utf8.size() + 2 * size_t(neighbour.toUtf8().size() - neighbour.size()));
        // The cell's text replaced again: the row goes back to the code page with its neighbours.
        t.setCell(5, 1, QStringLiteral("Размер 42"));
        EXPECT_TRUE(t.stored(0, 1).codepage);
        EXPECT_EQ(t.cell(0, 1), neighbour);
        EXPECT_EQ(t.cell(5, 1), QStringLiteral("Размер 42"));
        EXPECT_EQ(t.cell(10, 1), neighbour);
    }
}

TEST(WorkingTable, HeaderRowIsTheGridHeaderAndEditsReachTheTable) {
    WorkingTable t;
    t.setCell(8, 0, QStringLiteral("Распечатано"));
    EXPECT_EQ(t.headerData(8, Qt::Horizontal).toString(), QStringLiteral("Распечатано"));
    QSignalSpy changed(&t, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(t.setData(t.index(0, 8), QStringLiteral(" ")));
    EXPECT_EQ(t.cell(8, 1), QStringLiteral(" "));
    EXPECT_EQ(changed.count(), 1);
}

// A cell of megabytes reaches the grid's paint as its first 4,096 bytes and "…", never cut inside
// a character; editing, the header and the cell itself keep the whole text.
TEST(WorkingTable, GridShowsAHugeCellCutButKeepsItWhole) {
    WorkingTable t;
    const QString huge = QString(3 * 1024 * 1024, u'я'); // two bytes a letter in UTF-8
    t.setCell(7, 1, huge);
    t.setCell(7, 0, huge);
    const QString shown = t.data(t.index(0, 7), Qt::DisplayRole).toString();
    EXPECT_EQ(shown, QString(2048, u'я') + u'…');
    EXPECT_EQ(t.headerData(7, Qt::Horizontal).toString(), shown);
    EXPECT_EQ(t.data(t.index(0, 7), Qt::EditRole).toString(), huge);
    EXPECT_EQ(t.cell(7, 1), huge);

    t.setCell(6, 1, QStringLiteral("a") + QString(3000, u'я')); // a letter would straddle byte 4,096
    EXPECT_EQ(t.data(t.index(0, 6)).toString(), QStringLiteral("a") + QString(2047, u'я') + u'…');
    const QString fits = QString(2048, u'я');
    t.setCell(5, 1, fits);
    EXPECT_EQ(t.data(t.index(0, 5)).toString(), fits);

    // The same cuts where the row keeps its text in UTF-8 (a character the code page lacks).
    t.setCell(0, 1, QStringLiteral("✓"));
    ASSERT_FALSE(t.stored(7, 1).codepage);
    EXPECT_EQ(t.data(t.index(0, 7)).toString(), shown);
    EXPECT_EQ(t.data(t.index(0, 6)).toString(), QStringLiteral("a") + QString(2047, u'я') + u'…');
    EXPECT_EQ(t.data(t.index(0, 5)).toString(), fits);
    // ASCII past the limit by one byte, and three-byte letters.
    t.setCell(0, 1, QString());
    t.setCell(4, 1, QString(4097, u'x'));
    EXPECT_EQ(t.data(t.index(0, 4)).toString(), QString(4096, u'x') + u'…');
    t.setCell(4, 1, QString(4096, u'x'));
    EXPECT_EQ(t.data(t.index(0, 4)).toString(), QString(4096, u'x'));
    t.setCell(3, 1, QString(1366, u'№')); // 4,098 bytes of UTF-8
    EXPECT_EQ(t.data(t.index(0, 3)).toString(), QString(1365, u'№') + u'…');
    t.setCell(3, 1, QString(1365, u'№'));
    EXPECT_EQ(t.data(t.index(0, 3)).toString(), QString(1365, u'№'));
}

TEST(TableGrid, SelectRowKeepsColumnAndStartsAtRowOne) {
    WorkingTable t;
    t.setRows(50);
    TableGrid grid;
    grid.setTable(&t);
    grid.resize(300, 100);
    EXPECT_EQ(grid.currentRow(), 1);
    EXPECT_EQ(grid.currentIndex().column(), 0);
    grid.setCurrentIndex(grid.model()->index(2, 5));
    grid.selectRow(40);
    EXPECT_EQ(grid.currentRow(), 40);
    EXPECT_EQ(grid.currentIndex().column(), 5);
    EXPECT_EQ(grid.selectionModel()->selectedIndexes().size(), 1);
}
