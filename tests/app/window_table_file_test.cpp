#include "WindowFixture.h"
#include "table/WorkingTable.h"
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace tavrel::table;

TEST(TableFileCommands, SaveAsksFirstAndLoadEnablesTheScanner) {
    WindowFixture f;
    Tmainform& w = f.start();
    w.btn_write_db->click(); // answered No
    ASSERT_EQ(f.dialogs.shown.size(), 1u);
    EXPECT_EQ(f.dialogs.shown[0].text, QStringLiteral("Заменить данные в таблице  в БД? Продолжить?"));
    EXPECT_EQ(f.dialogs.shown[0].caption, QStringLiteral("Изменение БД"));
    EXPECT_FALSE(QFile::exists(f.dir.path("table.db")));

    f.dialogs.answers = {true};
    w.btn_write_db->click();
    EXPECT_EQ(f.dialogs.texts("message"), QStringList{QStringLiteral("Записано")});
    EXPECT_EQ(TestDir::read(f.dir.path("table.db")).size(), 22);

    w.table().setRows(3);
    w.table().setCell(5, 2, QStringLiteral("4601234567890"));
    f.dialogs.answers = {true};
    w.btn_write_db->click();

    WindowFixture g;
    QFile::copy(f.dir.path("table.db"), g.dir.path("table.db"));
    Tmainform& w2 = g.start();
    w2.btn_read_kis_db->click();
    EXPECT_TRUE(w2.Edit4->isEnabled());
    EXPECT_EQ(w2.table().rows(), 3);
    EXPECT_EQ(w2.table().cell(5, 2), QStringLiteral("4601234567890"));
    EXPECT_TRUE(g.dialogs.shown.empty()); // a successful load says nothing
    EXPECT_TRUE(w2.Mmo_log->toPlainText().isEmpty());
}

TEST(TableFileCommands, MissingFileIsNamedWithItsPath) {
    WindowFixture f;
    Tmainform& w = f.start();
    w.table().setCell(0, 1, QStringLiteral("kept"));
    w.btn_read_kis_db->click();
    EXPECT_EQ(f.dialogs.texts("message"),
              QStringList{QStringLiteral("Отсутствует файл БД ") + f.dir.path("table.db")});
    EXPECT_FALSE(w.Edit4->isEnabled());
    EXPECT_EQ(w.table().cell(0, 1), QStringLiteral("kept"));
}

TEST(TableFileCommands, DamagedFileIsRefusedWithItsNameAndTheTableStays) {
    WindowFixture f;
    ASSERT_TRUE(TestDir::write(f.dir.path("table.db"), QByteArray(3 * 1024 * 1024, '\0')));
    Tmainform& w = f.start();
    w.table().setCell(3, 1, QStringLiteral("kept"));
    w.btn_read_kis_db->click();
    EXPECT_EQ(
        f.dialogs.texts("error"),
        QStringList{QStringLiteral("Файл таблицы %1 повреждён и не загружен: в строке 0 больше 1024 ячеек.")
                        .arg(f.dir.path("table.db"))});
    EXPECT_FALSE(w.Edit4->isEnabled());
    EXPECT_EQ(w.table().columns(), 11);
    EXPECT_EQ(w.table().cell(3, 1), QStringLiteral("kept"));
}

TEST(TableFileCommands, UnreadableFileShowsTheErrorAndKeepsTheScannerOff) {
    WindowFixture f;
    ASSERT_TRUE(QDir(f.dir.path()).mkdir("table.db")); // exists, but cannot be read as a file
    Tmainform& w = f.start();
    w.btn_read_kis_db->click();
    ASSERT_EQ(f.dialogs.texts("error").size(), 1);
    EXPECT_TRUE(f.dialogs.texts("error").first().contains(f.dir.path("table.db")));
    EXPECT_FALSE(w.Edit4->isEnabled());
}

TEST(LogCommands, SaveWritesTheBoxAndCancelWritesNothing) {
    WindowFixture f;
    Tmainform& w = f.start();
    w.Write_log(QStringLiteral("Загрузили список КИЗ"));
    QCoreApplication::processEvents(); // the line is shown at the end of the turn
    EXPECT_TRUE(w.e_message->text().startsWith(QStringLiteral("Загрузили список КИЗ ")));
    w.BitBtn2->click(); // cancelled
    f.dialogs.paths = {f.dir.path("log.txt")};
    w.BitBtn2->click();
    const QByteArray saved = TestDir::read(f.dir.path("log.txt"));
    EXPECT_TRUE(saved.startsWith("\xC7\xE0\xE3\xF0\xF3\xE7\xE8\xEB\xE8")); // "Загрузили"
    EXPECT_TRUE(saved.endsWith("\r\n"));
}
