#include "TestDir.h"
#include "log/OperationLog.h"
#include "platform/AppError.h"
#include <QElapsedTimer>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>

using namespace tavrel::platform;
using namespace tavrel::log;

using tavrel::log::OperationLog;
using tavrel::platform::AppError;

namespace {
QDateTime at(int h, int m, int s) {
    return QDateTime(QDate(2023, 9, 21), QTime(h, m, s));
}
} // namespace

TEST(OperationLog, LineCarriesTheStampAndReachesTheSink) {
    QStringList lines;
    QDateTime now = at(14, 5, 7);
    OperationLog log([&](const QString& l) { lines << l; }, [&] { return now; });
    log.write(QStringLiteral("Загрузили список КИЗ"));
    now = at(9, 0, 0);
    log.write(QStringLiteral("Строка №") + QString::number(0));
    log.write(QString());
    EXPECT_EQ(lines, QStringList({QStringLiteral("Загрузили список КИЗ 21.09.23 14:05:07"),
                                  QStringLiteral("Строка №0 21.09.23 09:00:00"),
                                  QStringLiteral(" 21.09.23 09:00:00")}));
}

// With the system clock every line reads the second it was written in, also across the turn of
// a second (the stamp is formatted once a second).
TEST(OperationLog, SystemClockLinesReadTheirOwnSecond) {
    QStringList lines;
    OperationLog log([&](const QString& l) { lines << l; });
    const auto stamp = [] { return OperationLog::line(QString(), QDateTime::currentDateTime()).mid(1); };
    QSet<QString> seconds;
    QElapsedTimer timer;
    timer.start();
    while (seconds.size() < 3 && timer.elapsed() < 5000) {
        const QString before = stamp();
        log.write(QStringLiteral("x"));
        const QString after = stamp();
        ASSERT_TRUE(lines.last() == QStringLiteral("x ") + before || lines.last() == QStringLiteral("x ") + after)
            << lines.last().toStdString() << " written between " << before.toStdString() << " and "
            << after.toStdString();
        seconds << after;
        QThread::usleep(500);
    }
    EXPECT_GE(seconds.size(), 3);
}

TEST(OperationLog, SavedFileIsCodePageWithCrLfAfterEveryLine) {
    EXPECT_EQ(OperationLog::fileBytes(QString()), QByteArray());
    EXPECT_EQ(OperationLog::fileBytes(QStringLiteral("Нашли\nстрока 2")),
              QByteArray("\xCD\xE0\xF8\xEB\xE8\r\n\xF1\xF2\xF0\xEE\xEA\xE0 2\r\n"));
    // The operator's empty lines stay, also at the start, and a CR LF counts as one line break.
    EXPECT_EQ(OperationLog::fileBytes(QStringLiteral("\na\n\n\nb\r\n\r\nc")),
              QByteArray("\r\na\r\n\r\n\r\nb\r\n\r\nc\r\n"));

    TestDir dir;
    QString text;
    OperationLog log([&](const QString& l) { text += l; }, [] { return at(1, 2, 3); });
    log.write(QStringLiteral("Отпечатали КИЗ "));
    text += QStringLiteral("\nправка оператора"); // the operator's edit in the box
    OperationLog::save(text, dir.path("log.txt"));
    OperationLog::save(text, dir.path("log.txt")); // a second save replaces the first
    EXPECT_EQ(TestDir::read(dir.path("log.txt")),
              QByteArray("\xCE\xF2\xEF\xE5\xF7\xE0\xF2\xE0\xEB\xE8 \xCA\xC8\xC7  21.09.23 01:02:03\r\n"
                         "\xEF\xF0\xE0\xE2\xEA\xE0 \xEE\xEF\xE5\xF0\xE0\xF2\xEE\xF0\xE0\r\n"));
}

TEST(OperationLog, FileThatCannotBeCreatedIsReported) {
    TestDir dir;
    const QString target = dir.path("no/such/dir/log.txt");
    try {
        OperationLog::save(QStringLiteral("x"), target);
        FAIL();
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(target)))
            << e.what();
    }
    EXPECT_FALSE(QFile::exists(target));
}
