#include "TestDir.h"
#include "platform/AppError.h"
#include "print/SqlitePrintJournal.h"
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace tavrel::platform;
using namespace tavrel::print;

TEST(PrintJournal, SurvivesReopeningAndCountsReprints) {
    TestDir dir;
    const QString path = dir.path("prints.sqlite");
    const QDateTime first(QDate(2026, 12, 12), QTime(10, 0, 1, 5));
    {
        SqlitePrintJournal j(path);
        j.recordPrint(QStringLiteral("0104601234567890215'abc\x1d"
                                     "93xyz"),
                      QStringLiteral("КИЗ"), 1, first);
        j.recordPrint(QStringLiteral("0104601234567890215'abc\x1d"
                                     "93xyz"),
                      QStringLiteral("этикетка"), 1, first.addSecs(60));
        j.recordPrint(QStringLiteral("other"), QStringLiteral("КИЗ"), 2, first.addSecs(5));
    }
    SqlitePrintJournal again(path);
    const auto prints = again.firstPrints();
    ASSERT_EQ(prints.size(), 2);
    EXPECT_EQ(prints.value(QStringLiteral("0104601234567890215'abc\x1d"
                                          "93xyz")),
              first);
    EXPECT_EQ(again.printCount(QStringLiteral("0104601234567890215'abc\x1d"
                                              "93xyz")),
              2);
    EXPECT_EQ(again.printCount(QStringLiteral("none")), 0);
}

TEST(PrintJournal, UnusableFileIsAClearError) {
    TestDir dir;
    ASSERT_TRUE(TestDir::write(dir.path("prints.sqlite"), QByteArray(4096, 'x')));
    SqlitePrintJournal j(dir.path("prints.sqlite"));
    try {
        j.recordPrint(QStringLiteral("c"), QStringLiteral("КИЗ"), 1, QDateTime::currentDateTime());
        FAIL();
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().contains(dir.path("prints.sqlite"))) << e.what();
    }
}

TEST(PrintJournal, AClaimTheDatabaseRefusesIsAnErrorNotAPrint) {
    TestDir dir;
    const QString path = dir.path("prints.sqlite");
    SqlitePrintJournal j(path);
    j.recordPrint(QStringLiteral("first"), QStringLiteral("КИЗ"), 1, QDateTime::currentDateTime());
    {
        // Another connection makes every further insert fail, as a full disk or an I/O error would.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TRIGGER refuse BEFORE INSERT ON prints "
                               "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    try {
        j.claim(QStringLiteral("second"), QStringLiteral("КИЗ"), 2, 1, QDateTime::currentDateTime());
        FAIL() << "a refused claim looked made";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().contains(path)) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("database or disk is full"))) << e.what();
    }
    EXPECT_EQ(j.printCount(QStringLiteral("second")), 0);
    // Confirming or releasing a claim that is not there is an error too, not a silent success.
    EXPECT_THROW(j.confirm(12345), AppError);
}
