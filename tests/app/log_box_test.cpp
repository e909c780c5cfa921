// The log box takes the lines of one turn of the event loop together; it still holds every line,
// saves them all, and a message box finds its scan's line already in the box.
#include "FakeDialogs.h"
#include "TestDir.h"
#include "app/Unit_main.h"
#include "table/Columns.h"
#include "table/WorkingTable.h"
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QDateTime kNow(QDate(2026, 12, 13), QTime(6, 1, 2));
const QString kStamp = QStringLiteral(" 13.12.26 06:01:02");

// Dialogs that note what the log box holds when a box is shown.
struct LogReadingDialogs : FakeDialogs {
    QPlainTextEdit* box = nullptr;
    QStringList boxAtMessage;
    void message(const QString& text) override {
        boxAtMessage << box->toPlainText();
        FakeDialogs::message(text);
    }
};

struct LogDesk {
    TestDir dir;
    LogReadingDialogs dialogs;
    std::unique_ptr<Tmainform> window;

    LogDesk() {
        Tmainform::Setup setup;
        setup.myDir = dir.myDir();
        setup.settingsFile = dir.path("tavrel.ini");
        setup.dialogs = &dialogs;
        setup.clock = [] { return kNow; };
        window = std::make_unique<Tmainform>(setup);
        dialogs.box = window->Mmo_log;
    }
};

QStringList burst(Tmainform& w, int lines) {
    QStringList written;
    for (int i = 1; i <= lines; ++i) {
        const QString message = QStringLiteral("Строка протокола %1").arg(i);
        w.Write_log(message);
        written << message + kStamp;
    }
    return written;
}

} // namespace

TEST(LogBox, ABurstIsShownOnceAndSavedWholeInOrder) {
    LogDesk d;
    Tmainform& w = *d.window;
    QSignalSpy boxChanges(w.Mmo_log, &QPlainTextEdit::textChanged);
    QSignalSpy statusChanges(w.e_message, &QLineEdit::textChanged);
    QStringList written = burst(w, 300);
    EXPECT_TRUE(w.Mmo_log->toPlainText().isEmpty()); // still this turn
    QCoreApplication::processEvents();
    EXPECT_EQ(boxChanges.count(), 1);
    EXPECT_EQ(statusChanges.count(), 1);
    EXPECT_EQ(w.e_message->text(), written.last());
    EXPECT_EQ(w.Mmo_log->toPlainText().split(u'\n'), written);

    // The operator's own edit stays; lines written in the same turn as the save are saved too.
    w.Mmo_log->appendPlainText(QStringLiteral("заметка оператора"));
    written << QStringLiteral("заметка оператора");
    written += burst(w, 200);
    d.dialogs.paths = {d.dir.path("log.txt")};
    w.BitBtn2->click();
    QStringDecoder cp1251("windows-1251");
    QStringList saved =
        QString(cp1251.decode(TestDir::read(d.dir.path("log.txt")))).split(QStringLiteral("\r\n"));
    ASSERT_EQ(saved.takeLast(), QString()); // after the last line's CR LF
    EXPECT_EQ(saved, written);
    EXPECT_EQ(w.Mmo_log->toPlainText().split(u'\n'), written);
}

TEST(LogBox, AMessageBoxFindsItsScansLineInTheBox) {
    LogDesk d;
    Tmainform& w = *d.window;
    w.table().setCell(tavrel::table::KizCode, 1, QStringLiteral("0104601234567890215'Ab000001"));
    w.Edit4->setEnabled(true);
    const QStringList written = burst(w, 50);
    QTest::keyClicks(w.Edit4, QStringLiteral("999"));
    QTest::keyClick(w.Edit4, Qt::Key_Return); // in the same turn as the burst
    ASSERT_EQ(d.dialogs.texts(QStringLiteral("message")), QStringList{"Штрих код не найден в таблице"});
    ASSERT_EQ(d.dialogs.boxAtMessage.size(), 1);
    EXPECT_EQ(d.dialogs.boxAtMessage[0].split(u'\n'), written + QStringList{"Строка №0" + kStamp});
    EXPECT_EQ(w.e_message->text(), "Строка №0" + kStamp);
}
