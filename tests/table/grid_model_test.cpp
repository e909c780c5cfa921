// The grid's model: what the working table changes reaches the grid once per turn of the event
// loop, and after each turn the grid shows exactly the table.
#include "table/WorkingTable.h"
#include "table/ui/TableGrid.h"
#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <random>

using namespace tavrel::table;

namespace {

// Every cell, header row included, as the grid's model shows it.
std::vector<QStringList> shown(const QAbstractItemModel& m) {
    std::vector<QStringList> out;
    QStringList header;
    for (int c = 0; c < m.columnCount(); ++c)
        header << m.headerData(c, Qt::Horizontal).toString();
    out.push_back(header);
    for (int r = 0; r < m.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < m.columnCount(); ++c)
            row << m.data(m.index(r, c), Qt::EditRole).toString();
        out.push_back(row);
    }
    return out;
}

std::vector<QStringList> cells(const WorkingTable& t) {
    std::vector<QStringList> out;
    for (int r = 0; r < qMax(1, t.rows()); ++r) {
        QStringList row;
        for (int c = 0; c < t.columns(); ++c)
            row << t.cell(c, r);
        out.push_back(row);
    }
    return out;
}

} // namespace

TEST(GridModel, ABurstOfAppendedRowsAndCellsReachesTheGridAsOneBlock) {
    WorkingTable t;
    TableGrid grid;
    grid.setTable(&t);
    QAbstractItemModel& m = *grid.model();
    QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);

    t.setCell(KizCode, 1, QStringLiteral("first")); // the row the grid already shows
    for (int r = 2; r <= 301; ++r) {
        t.setRows(r + 1);
        for (int c = 0; c < t.columns(); ++c)
            t.setCell(c, r, QStringLiteral("%1/%2").arg(r).arg(c));
    }
    EXPECT_EQ(m.rowCount(), 1); // nothing passed on within the turn
    EXPECT_EQ(inserted.count(), 0);
    QCoreApplication::processEvents();
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 1);
    EXPECT_EQ(inserted[0][2].toInt(), 300);
    ASSERT_EQ(changed.count(), 1); // the shown row's cell; the new rows come with theirs
    EXPECT_EQ(changed[0][0].toModelIndex(), m.index(0, KizCode));
    EXPECT_EQ(changed[0][1].toModelIndex(), m.index(0, KizCode));
    EXPECT_EQ(shown(m), cells(t));

    // Cells of shown rows changed in one turn: one range from the first to the last.
    changed.clear();
    t.setCell(Printed, 200, QStringLiteral("x"));
    t.setCell(Article, 7, QStringLiteral("y"));
    t.setCell(Barcode, 150, QStringLiteral("z"));
    QCoreApplication::processEvents();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), m.index(6, Barcode));
    EXPECT_EQ(changed[0][1].toModelIndex(), m.index(199, Printed));
    EXPECT_EQ(shown(m), cells(t));
}

TEST(GridModel, RowsGoneFromTheTableLeaveTheGridAtOnce) {
    WorkingTable t;
    t.setRows(50);
    TableGrid grid;
    grid.setTable(&t);
    grid.selectRow(40);
    t.setRows(60); // appended, not passed on yet
    t.setRows(20); // and gone with rows the grid shows
    EXPECT_EQ(grid.model()->rowCount(), 19);
    EXPECT_EQ(grid.currentRow(), 19); // the current row went with them: the last one left
    // A row appended in this turn can be made current: the grid catches up first.
    t.setRows(30);
    t.setCell(KizCode, 29, QStringLiteral("new"));
    grid.selectRow(28);
    EXPECT_EQ(grid.currentRow(), 28);
    EXPECT_EQ(grid.model()->rowCount(), 29);
}

// Random edits with random turns between them: Qt's model tester checks every signal the grid's
// model sends against what it reports, and after every turn the grid shows the table.
TEST(GridModel, RandomEditsKeepTheGridConsistentWithTheTable) {
    std::mt19937 random(25);
    for (int round = 0; round < 20; ++round) {
        WorkingTable t;
        TableGrid grid;
        grid.setTable(&t);
        QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        for (int step = 0; step < 200; ++step) {
            const int rows = t.rows();
            switch (random() % 8) {
            case 0:
            case 1:
                t.setRows(rows + 1 + int(random() % 20));
                break;
            case 2:
                t.setRows(int(random() % (rows + 1)));
                break;
            case 3:
                t.raiseColumns(t.columns() + int(random() % 2));
                break;
            case 4:
                if (random() % 10 == 0)
                    t.reset();
                break;
            default:
                t.setCell(int(random() % uint32_t(t.columns())), int(random() % uint32_t(rows + 1)),
                          QString::number(random() % 1000));
                break;
            }
            if (random() % 5 == 0) {
                QCoreApplication::processEvents();
                ASSERT_EQ(shown(*grid.model()), cells(t)) << "round " << round << " step " << step;
            }
        }
        QCoreApplication::processEvents();
        ASSERT_EQ(shown(*grid.model()), cells(t)) << "round " << round;
    }
}
