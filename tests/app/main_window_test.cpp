#include "WindowFixture.h"
#include "journal/ui/JournalTab.h"
#include "table/WorkingTable.h"
#include "table/ui/TableGrid.h"
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavrel::table;

struct Designed {
    const char* name;
    QRect place;
    const char* text;
    const char* hint;
};

TEST(MainWindow, ControlsStandWhereDesigned) {
    WindowFixture f;
    Tmainform& w = f.start();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Таврель Ex v.1.1.107.79"));
    EXPECT_EQ(w.PageControl1->currentIndex(), 0);
    EXPECT_EQ(w.PageControl1->count(), 5);
    EXPECT_EQ(w.PageControl1->tabText(3), QStringLiteral("Протоколы работы"));
    EXPECT_EQ(w.PageControl1->tabText(4), QStringLiteral("Журнал печати"));
    EXPECT_EQ(w.minimumSize(), w.maximumSize()); // fixed frame
    EXPECT_TRUE(w.TabSheet2->font().bold());

    const Designed controls[] = {
        {"btn_read_kis_db", {13, 17, 204, 25}, "Загрузить данные из БД ", "Загрузить данные из БД в таблицу"},
        {"btn_write_db", {437, 19, 166, 25}, "Записать  таблицу в БД", ""},
        {"btn_print_svod", {575, 46, 114, 25}, "Печать этикетки", "Печать сводного стикера"},
        {"SpeedButton1", {225, 46, 38, 25}, "", "Предварительный просмотр  КИЗ"},
        {"SpeedButton4", {651, 15, 38, 25}, "", "Редактирование этикетки"},
        {"chbx_print_svod", {547, 23, 90, 17}, "авт. печать", "автоматическая печать сводного стикера"},
        {"BitBtn7", {512, 14, 160, 25}, " КИЗ - штрих код", ""},
        {"BitBtn9", {693, 17, 99, 25}, "Записать", "Сохранить настройки"},
        {"BitBtn1", {910, 50, 72, 25}, "Для тестов", ""},
        {"BitBtn2", {256, 9, 131, 25}, "Сохранить в файл", ""},
        {"Edit4", {13, 48, 204, 27}, "", ""},
        {"e_message", {3, 396, 845, 21}, "", ""},
        {"sg_kis", {17, 69, 825, 116}, "", ""},
        {"cb_kis_shkod", {385, 66, 70, 21}, "K/11", "колонка с штрих кодом в отчете по КИЗ"},
        {"Mmo_log", {32, 64, 769, 281}, "", ""},
        {"RichEdit1", {184, 3, 577, 286}, "", ""},
        {"Image_kiz", {24, 31, 129, 106}, "", ""},
        {"zc1", {24, 351, 77, 81}, "", ""},
    };
    for (const Designed& d : controls) {
        auto* c = w.findChild<QWidget*>(QString::fromLatin1(d.name));
        ASSERT_NE(c, nullptr) << d.name;
        EXPECT_EQ(c->geometry(), d.place) << d.name;
        EXPECT_EQ(c->toolTip(), QString::fromUtf8(d.hint)) << d.name;
        if (auto* b = qobject_cast<QAbstractButton*>(c)) {
            EXPECT_EQ(b->text(), QString::fromUtf8(d.text)) << d.name;
            // A button without a caption is named by its hint.
            EXPECT_FALSE(b->accessibleName().isEmpty() && b->text().isEmpty()) << d.name;
        } else if (auto* cb = qobject_cast<QComboBox*>(c)) {
            EXPECT_EQ(cb->currentText(), QString::fromUtf8(d.text)) << d.name;
        }
    }
    EXPECT_FALSE(w.Edit4->isEnabled());
    EXPECT_TRUE(w.chbx_auto->isChecked());
    EXPECT_TRUE(w.chbx_load_text->isChecked());
    EXPECT_FALSE(w.chbx_auto_print->isChecked());
    EXPECT_EQ(w.cb_check->count(), 52);
    EXPECT_EQ(w.cb_check->itemText(51), QStringLiteral("AZ/52"));
    EXPECT_EQ(w.cb_check->itemText(26), QStringLiteral("AA/27"));
    EXPECT_EQ(w.se_count_print->maximum(), 1200);
    EXPECT_EQ(w.table().rows(), 2);
    EXPECT_EQ(w.sg_kis->currentRow(), 1);
    EXPECT_EQ(w.sg_kis->currentIndex().column(), 0);
}

TEST(MainWindow, OuterWidthIs865AndTheTestButtonIsOutOfView) {
    WindowFixture f;
    Tmainform& w = f.start();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.frameGeometry().width(), 865);
    EXPECT_GT(w.BitBtn1->mapTo(&w, QPoint(0, 0)).x(), w.width());
}

// The journal's tab lays itself out in the part of the window that is in view.
TEST(MainWindow, TheJournalTabsControlsAreAllInView) {
    WindowFixture f;
    Tmainform& w = f.start();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.PageControl1->setCurrentWidget(w.TabJournal);
    QApplication::processEvents();
    const auto controls = w.TabJournal->findChildren<QWidget*>();
    int checked = 0;
    for (QWidget* c : controls) {
        if (!qobject_cast<QAbstractButton*>(c) && !qobject_cast<QLineEdit*>(c))
            continue;
        if (!c->isVisible())
            continue;
        ++checked;
        EXPECT_LE(c->mapTo(&w, QPoint(c->width(), 0)).x(), w.width() - 10) << c->objectName().toStdString();
    }
    EXPECT_GE(checked, 6);
}

TEST(MainWindow, TimersAreOneShotAndKeepTheirRunningInterval) {
    WindowFixture f;
    Tmainform& w = f.start();
    const std::pair<QTimer*, int> timers[] = {{&w.Timer_find_kis, 1500},      {&w.Timer_nom, 1500},
                                              {&w.Timer_text_sticker, 800},   {&w.Timer_print_kis2, 800},
                                              {&w.Timer_print_sticker2, 800}, {&w.Timer_print_svod, 800}};
    for (auto [t, ms] : timers) {
        EXPECT_TRUE(t->isSingleShot());
        EXPECT_EQ(t->interval(), ms);
        EXPECT_FALSE(t->isActive());
    }
    int fired = 0;
    QObject::connect(&w.Timer_print_kis2, &QTimer::timeout, [&] { ++fired; });
    Tmainform::enableTimer(w.Timer_print_kis2);
    QTest::qWait(300);
    const int left = w.Timer_print_kis2.remainingTime();
    Tmainform::enableTimer(w.Timer_print_kis2); // already running: keeps its interval
    EXPECT_LE(w.Timer_print_kis2.remainingTime(), left);
    QTest::qWait(1200);
    EXPECT_EQ(fired, 1);
}
