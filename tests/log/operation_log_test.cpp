#include "TestDir.h"
#include "log/OperationLog.h"
#include "platform/AppError.h"
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {
QDateTime at(int h, int m, int s) {
    return QDateTime(QDate(2023, 9, 21), QTime(h, m, s));
}
} // namespace

TEST(OperationLog, LineCarriesTheStampAndReachesBoxAndStatusLine) {
    QPlainTextEdit box;
    QLineEdit status;
    QDateTime now = at(14, 5, 7);
    OperationLog log(&box, &status, [&] { return now; });
    log.write(QStringLiteral("Загрузили список КИЗ"));
    now = at(9, 0, 0);
    log.write(QStringLiteral("Строка №") + QString::number(0));
    log.write(QString());
    EXPECT_EQ(box.toPlainText(), QStringLiteral("Загрузили список КИЗ 21.09.23 14:05:07\n"
                                                "Строка №0 21.09.23 09:00:00\n 21.09.23 09:00:00"));
    EXPECT_EQ(status.text(), QStringLiteral(" 21.09.23 09:00:00"));
}

TEST(OperationLog, SavedFileIsCodePageWithCrLfAfterEveryLine) {
    EXPECT_EQ(OperationLog::fileBytes(QString()), QByteArray());
    EXPECT_EQ(OperationLog::fileBytes(QStringLiteral("Нашли\nстрока 2")),
              QByteArray("\xCD\xE0\xF8\xEB\xE8\r\n\xF1\xF2\xF0\xEE\xEA\xE0 2\r\n"));

    TestDir dir;
    QPlainTextEdit box;
    OperationLog log(&box, nullptr, [] { return at(1, 2, 3); });
    log.write(QStringLiteral("Отпечатали КИЗ "));
    box.appendPlainText(QStringLiteral("правка оператора"));
    log.saveTo(dir.path("log.txt"));
    log.saveTo(dir.path("log.txt")); // a second save replaces the first
    EXPECT_EQ(TestDir::read(dir.path("log.txt")),
              QByteArray("\xCE\xF2\xEF\xE5\xF7\xE0\xF2\xE0\xEB\xE8 \xCA\xC8\xC7  21.09.23 01:02:03\r\n"
                         "\xEF\xF0\xE0\xE2\xEA\xE0 \xEE\xEF\xE5\xF0\xE0\xF2\xEE\xF0\xE0\r\n"));
}

TEST(OperationLog, FileThatCannotBeCreatedIsReported) {
    TestDir dir;
    QPlainTextEdit box;
    OperationLog log(&box, nullptr);
    log.write(QStringLiteral("x"));
    const QString target = dir.path("no/such/dir/log.txt");
    try {
        log.saveTo(target);
        FAIL();
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(target)))
            << e.what();
    }
    EXPECT_EQ(box.toPlainText().count(u'\n'), 0);
}
