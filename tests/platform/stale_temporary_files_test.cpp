// Temporary files of writes killed midway are recognised by their names and removed at the next
// start once their writer is gone; a file another running desk is writing stays.
#include "TestDir.h"
#include "platform/AtomicFile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavrel;

namespace {

const QByteArray kOldBytes = "the table as it was\r\n";

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// A process id that no process has now: a child that has ended and been reaped.
pid_t deadPid() {
    const pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

bool makeFile(const QString& path, int ageSeconds = 0) {
    if (!TestDir::write(path, "half a file"))
        return false;
    if (ageSeconds == 0)
        return true;
    timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= ageSeconds;
    times[1] = times[0];
    return utimes(QFile::encodeName(path).constData(), times) == 0;
}

TEST(StaleTemporaryFiles, AKilledWritesFileIsRemovedAtTheNextStartButNotWhileItsWriterRuns) {
    TestDir dir;
    const QString target = dir.path("table.db");
    ASSERT_TRUE(TestDir::write(target, kOldBytes));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        try {
            platform::writeFileAtomically(target, [&](const QString& temporary) {
                const int fd = ::open(QFile::encodeName(temporary).constData(), O_WRONLY | O_CLOEXEC);
                const QByteArray half(100'000, 'h');
                if (fd < 0 || ::write(fd, half.constData(), size_t(half.size())) != half.size())
                    _exit(1);
                if (::write(ready[1], "w", 1) != 1)
                    _exit(1);
                for (;;)
                    pause(); // killed here, in the middle of the write
            });
        } catch (...) {
        }
        _exit(1);
    }
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);

    // The table, the write's lock file and the half-written file.
    const QStringList during = filesIn(dir.path());
    ASSERT_EQ(during.size(), 3) << during.join(u' ').toStdString();
    ASSERT_TRUE(during.contains(QStringLiteral("table.db")));
    for (const QString& temporary : during.filter(QStringLiteral("~")))
        EXPECT_TRUE(dir.path(temporary).startsWith(platform::temporaryFilePrefix(target, child)))
            << temporary.toStdString();
    EXPECT_EQ(platform::removeStaleTemporaryFiles(dir.path()), 0); // its writer still runs
    // Even taken for old (a clock far ahead): the writer holds its lock.
    EXPECT_EQ(platform::removeStaleTemporaryFiles(dir.path(), -1), 0);
    EXPECT_EQ(filesIn(dir.path()).size(), 3);

    ::kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(TestDir::read(target), kOldBytes);
    EXPECT_EQ(platform::removeStaleTemporaryFiles(dir.path()), 2);
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("table.db")});
}

// Another desk's write in progress, however its name and age look (a cloned desk with the same
// machine name, a file server's clock ahead): its lock file is locked, and neither it nor the
// files of the same write are removed. Once the lock is gone they are.
TEST(StaleTemporaryFiles, AWriteHoldingItsLockIsNeverRemoved) {
    TestDir dir;
    const QString key = platform::temporaryFilePrefix(dir.path("table.db"), deadPid()) + "l0cked";
    const QStringList files{key, key + ".new", key + ".new.zIpScR"};
    for (const QString& f : files)
        ASSERT_TRUE(makeFile(f, 3600));
    const QString unlocked = platform::temporaryFilePrefix(dir.path("table.db"), deadPid()) + "fr33df";
    ASSERT_TRUE(makeFile(unlocked + ".new"));

    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(QFile::encodeName(key).constData(), O_RDWR);
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        char c = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 'l' : 'x';
        if (::write(ready[1], &c, 1) != 1 || ::read(done[0], &c, 1) < 0)
            _exit(1);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'l');
    EXPECT_EQ(platform::removeStaleTemporaryFiles(dir.path()), 1); // only the unlocked leftover
    for (const QString& f : files)
        EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();
    EXPECT_FALSE(QFileInfo::exists(unlocked + ".new"));

    ASSERT_EQ(::write(done[1], "q", 1), 1);
    waitpid(child, nullptr, 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        ::close(fd);
    EXPECT_EQ(platform::removeStaleTemporaryFiles(dir.path()), 3);
    EXPECT_EQ(filesIn(dir.path()), QStringList());
}

TEST(StaleTemporaryFiles, OnlyOurOwnWhoseWriterIsGoneOrThatAreOldAreRemoved) {
    TestDir dir;
    const QString target = dir.path("table.db");
    ASSERT_TRUE(TestDir::write(target, kOldBytes));
    const QString live = platform::temporaryFilePrefix(target, getpid());
    const QString dead = platform::temporaryFilePrefix(target, deadPid());
    // The same names as written by a desk on another machine sharing the folder.
    QString otherHost = dead;
    otherHost.replace(otherHost.size() - 9, 8, QStringLiteral("00000000"));
    ASSERT_NE(otherHost, dead);
    const struct {
        QString path;
        int age;
        bool removed;
    } cases[] = {
        {live + "aaaaaa", 0, false},                  // being written by a running desk (this one)
        {live + "bbbbbb", 3600, true},                // no write takes an hour
        {dead + "cccccc", 0, true},                   // its writer was killed
        {dead + "dddddd.eeeeee", 0, true},            // libzip's scratch file beside ours
        {otherHost + "ffffff", 0, false},             // another machine's process cannot be asked
        {otherHost + "gggggg", 3600, true},           //
        {target + ".XXabc1", 3600, false},            // not of our naming
        {dir.path("kiz.bmp.123.0~"), 3600, false},    //
        {dir.path("notes.~tavrel-1-x"), 3600, false}, //
    };
    for (const auto& c : cases)
        ASSERT_TRUE(makeFile(c.path, c.age)) << c.path.toStdString();
    ASSERT_TRUE(QDir().mkdir(dead + "hhhhhh")); // a folder is never removed
    int removed = 0;
    for (const auto& c : cases)
        removed += c.removed ? 1 : 0;
    EXPECT_EQ(platform::removeStaleTemporaryFiles(dir.path()), removed);
    for (const auto& c : cases)
        EXPECT_EQ(QFileInfo::exists(c.path), !c.removed) << c.path.toStdString();
    EXPECT_TRUE(QFileInfo(dead + "hhhhhh").isDir());
    EXPECT_EQ(TestDir::read(target), kOldBytes);

    // A save cleans up beside the file it writes.
    ASSERT_TRUE(makeFile(dead + "iiiiii"));
    platform::writeFileAtomically(target, "new");
    EXPECT_FALSE(QFileInfo::exists(dead + "iiiiii"));
    EXPECT_TRUE(QFileInfo::exists(live + "aaaaaa"));
}

TEST(AtomicWrite, AFileNobodyMayWriteIsRefusedEvenForRoot) {
    TestDir dir;
    const QString path = dir.path("settings.ini");
    ASSERT_TRUE(TestDir::write(path, kOldBytes));
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0444), 0);
    try {
        platform::writeFileAtomically(path, "new");
        FAIL() << "a read-only file was replaced";
    } catch (const platform::FileWriteError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Не удалось записать файл %1: Нет доступа").arg(path));
    }
    EXPECT_EQ(TestDir::read(path), kOldBytes);
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("settings.ini")});
}

} // namespace
