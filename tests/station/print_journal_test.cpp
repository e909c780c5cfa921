#include "TestDir.h"
#include "platform/AppError.h"
#include "print/SqlitePrintJournal.h"
#include <functional>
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

namespace {

// SQLite's own file layer, counting the syncs it makes: what reaches the disk before a call
// returns. Every database opened while it is installed uses it.
class SyncCounter {
  public:
    SyncCounter() {
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.zName = "tavrel-count-syncs";
        vfs_.szOsFile = int(sizeof(File)) + real_->szOsFile;
        vfs_.xOpen = &SyncCounter::open;
        vfs_.pNext = nullptr;
        syncs_ = 0;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~SyncCounter() { sqlite3_vfs_unregister(&vfs_); }
    SyncCounter(const SyncCounter&) = delete;
    SyncCounter& operator=(const SyncCounter&) = delete;
    static int syncs() { return syncs_; }

  private:
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };
    static sqlite3_file* realOf(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
    static int open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
        File* mine = reinterpret_cast<File*>(f);
        mine->real = reinterpret_cast<sqlite3_file*>(mine + 1);
        const int rc = real_->xOpen(real_, name, mine->real, flags, outFlags);
        mine->base.pMethods = mine->real->pMethods ? &kMethods : nullptr;
        return rc;
    }
    static const sqlite3_io_methods kMethods;
    static inline sqlite3_vfs* real_ = nullptr;
    static inline sqlite3_vfs vfs_{};
    static inline int syncs_ = 0;

    friend struct Forward;
    struct Forward {
        static int close(sqlite3_file* f) { return realOf(f)->pMethods->xClose(realOf(f)); }
        static int read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
            return realOf(f)->pMethods->xRead(realOf(f), b, n, o);
        }
        static int write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
            return realOf(f)->pMethods->xWrite(realOf(f), b, n, o);
        }
        static int truncate(sqlite3_file* f, sqlite3_int64 n) {
            return realOf(f)->pMethods->xTruncate(realOf(f), n);
        }
        static int sync(sqlite3_file* f, int flags) {
            ++syncs_;
            return realOf(f)->pMethods->xSync(realOf(f), flags);
        }
        static int fileSize(sqlite3_file* f, sqlite3_int64* n) {
            return realOf(f)->pMethods->xFileSize(realOf(f), n);
        }
        static int lock(sqlite3_file* f, int l) { return realOf(f)->pMethods->xLock(realOf(f), l); }
        static int unlock(sqlite3_file* f, int l) { return realOf(f)->pMethods->xUnlock(realOf(f), l); }
        static int reserved(sqlite3_file* f, int* r) {
            return realOf(f)->pMethods->xCheckReservedLock(realOf(f), r);
        }
        static int control(sqlite3_file* f, int op, void* a) {
            return realOf(f)->pMethods->xFileControl(realOf(f), op, a);
        }
        static int sectorSize(sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); }
        static int device(sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); }
        static int shmMap(sqlite3_file* f, int i, int sz, int extend, void volatile** p) {
            return realOf(f)->pMethods->xShmMap(realOf(f), i, sz, extend, p);
        }
        static int shmLock(sqlite3_file* f, int o, int n, int flags) {
            return realOf(f)->pMethods->xShmLock(realOf(f), o, n, flags);
        }
        static void shmBarrier(sqlite3_file* f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); }
        static int shmUnmap(sqlite3_file* f, int del) {
            return realOf(f)->pMethods->xShmUnmap(realOf(f), del);
        }
        static int fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
            return realOf(f)->pMethods->xFetch(realOf(f), o, n, p);
        }
        static int unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) {
            return realOf(f)->pMethods->xUnfetch(realOf(f), o, p);
        }
    };
};

const sqlite3_io_methods SyncCounter::kMethods = {
    3,
    &Forward::close,
    &Forward::read,
    &Forward::write,
    &Forward::truncate,
    &Forward::sync,
    &Forward::fileSize,
    &Forward::lock,
    &Forward::unlock,
    &Forward::reserved,
    &Forward::control,
    &Forward::sectorSize,
    &Forward::device,
    &Forward::shmMap,
    &Forward::shmLock,
    &Forward::shmBarrier,
    &Forward::shmUnmap,
    &Forward::fetch,
    &Forward::unfetch,
};

const QString kCode = QStringLiteral("0104601234567890215'abc\x1d"
                                     "93xyz");

} // namespace

// A power cut after a label came out must not lose its claim: every claim reaches the disk before
// the label goes, also after the relaxed write of an earlier print's outcome.
TEST(PrintJournal, EveryClaimIsOnTheDiskWhenItReturnsAlsoAfterAnOutcomeWasWritten) {
    TestDir dir;
    SyncCounter counter;
    SqlitePrintJournal j(dir.path("prints.sqlite"));
    j.printCount(kCode); // opened: the set-up's syncs are not counted
    const auto syncsOf = [](const std::function<void()>& step) {
        const int before = SyncCounter::syncs();
        step();
        return SyncCounter::syncs() - before;
    };
    qint64 claim = -1;
    const auto claimOne = [&] {
        claim = j.claim(kCode, QStringLiteral("КИЗ"), 1, 1, QDateTime::currentDateTime());
    };
    EXPECT_GT(syncsOf(claimOne), 0) << "the first claim";
    syncsOf([&] { j.confirm(claim); });
    EXPECT_GT(syncsOf(claimOne), 0) << "a claim after a confirmed print";
    syncsOf([&] { j.release(claim); });
    EXPECT_GT(syncsOf(claimOne), 0) << "a claim after a released one";
}

TEST(PrintJournal, AReleaseTakesBackOnlyAClaimNeverAConfirmedPrint) {
    TestDir dir;
    SqlitePrintJournal j(dir.path("prints.sqlite"));
    const QDateTime at(QDate(2026, 12, 12), QTime(10, 0));
    const qint64 printed = j.claim(kCode, QStringLiteral("КИЗ"), 1, 1, at);
    j.confirm(printed);
    const qint64 dropped = j.claim(QStringLiteral("other"), QStringLiteral("КИЗ"), 2, 1, at);
    j.release(printed); // a late release after the confirmation
    j.release(dropped);
    EXPECT_EQ(j.printCount(kCode), 1);
    EXPECT_EQ(j.firstPrint(kCode), at);
    EXPECT_EQ(j.printCount(QStringLiteral("other")), 0);
    EXPECT_EQ(j.firstPrints().keys(), QStringList{kCode});
}
