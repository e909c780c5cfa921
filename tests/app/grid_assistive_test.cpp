// The grid under assistive technology: after an import through the window, the accessible
// table a screen reader reads holds every row and cell of the working table, and every row was
// announced to it. Runs where Qt's accessibility is active (ctest's app_assistive runs it under
// scripts/with-assistive-tech.sh); skipped elsewhere.
#include "SampleDesk.h"
#include "WindowFixture.h"
#include "table/WorkingTable.h"
#include "table/ui/TableGrid.h"
#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A reader that follows the grid's table: it reads every row announced to it, cell by cell, so
// the accessible table keeps those cells, and counts the rows announced and taken away.
struct Reader {
    static inline QObject* grid = nullptr;
    static inline int announced = 0;
    static inline int cellsRead = 0;
    static void event(QAccessibleEvent* event) {
        if (event->type() != QAccessible::TableModelChanged || event->object() != grid)
            return;
        auto* change = static_cast<QAccessibleTableModelChangeEvent*>(event);
        QAccessibleTableInterface* table = event->accessibleInterface()->tableInterface();
        switch (change->modelChangeType()) {
        case QAccessibleTableModelChangeEvent::RowsInserted:
            announced += change->lastRow() - change->firstRow() + 1;
            for (int r = change->firstRow(); r <= change->lastRow(); ++r)
                for (int c = 0; c < table->columnCount(); ++c) {
                    table->cellAt(r, c)->text(QAccessible::Name);
                    ++cellsRead;
                }
            break;
        case QAccessibleTableModelChangeEvent::RowsRemoved:
            announced -= change->lastRow() - change->firstRow() + 1;
            break;
        case QAccessibleTableModelChangeEvent::ModelReset:
            announced = table->rowCount();
            break;
        default:
            break;
        }
    }
};

} // namespace

TEST(GridUnderAssistiveTechnology, AnImportReachesTheAccessibleTableRowByRow) {
    // The bridge turns on once it has reached the accessibility bus.
    if (!QTest::qWaitFor([] { return QAccessible::isActive(); }, 3000))
        GTEST_SKIP() << "Qt's accessibility is not active (run under scripts/with-assistive-tech.sh)";
    WindowFixture f;
    const QString desk = f.dir.path("desk");
    ASSERT_TRUE(sampledesk::make(desk, {"--workbooks", "3", "--codes", "40", "--articles", "4"}));
    const sampledesk::Expected e = sampledesk::expected(desk);
    Tmainform& w = f.start();
    w.show();
    for (QTimer* t : {&w.Timer_find_kis, &w.Timer_nom, &w.Timer_text_sticker})
        t->setInterval(0); // the pauses are tested elsewhere
    w.e_file_doc->setText(desk + QLatin1Char('/') + e.stickers);
    w.e_file_otch->setText(desk + QLatin1Char('/') + e.report);
    w.e_kis_dir->setText(desk + QLatin1Char('/') + e.kizFolder);

    Reader::grid = w.sg_kis;
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(w.sg_kis);
    ASSERT_NE(grid, nullptr);
    QAccessibleTableInterface* table = grid->tableInterface();
    ASSERT_NE(table, nullptr);
    Reader::announced = table->rowCount();
    const QAccessible::UpdateHandler bridge = QAccessible::installUpdateHandler(&Reader::event);
    w.BitBtn4->click();
    w.btn_load_kis_into_db->click();
    const bool finished = QTest::qWaitFor([&] { return !f.dialogs.shown.empty(); }, 30000);
    QCoreApplication::processEvents();
    QAccessible::installUpdateHandler(bridge);
    ASSERT_TRUE(finished);
    ASSERT_EQ(f.dialogs.texts("message"), QStringList{"Загрузка  текста стикеров в таблицу завершена"});

    const tavrel::table::WorkingTable& t = w.table();
    ASSERT_EQ(t.rows(), 1 + 3 * 40);
    EXPECT_EQ(Reader::announced, t.rows() - 1);
    EXPECT_GE(Reader::cellsRead, (t.rows() - 1) * t.columns());
    ASSERT_EQ(table->rowCount(), t.rows() - 1);
    ASSERT_EQ(table->columnCount(), t.columns());
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c) {
            QAccessibleInterface* cell = table->cellAt(r, c);
            ASSERT_NE(cell, nullptr);
            ASSERT_EQ(cell->text(QAccessible::Name), t.cell(c, r + 1)) << "row " << r + 1 << " column " << c;
            ASSERT_EQ(cell->tableCellInterface()->rowIndex(), r);
        }
}
