// The program as a desk starts it: temporary files of writes killed midway are removed from the
// desk folder, and a file-size limit fails a write (reported) instead of ending the program.
#include "TestDir.h"
#include "platform/AtomicFile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavrel;

namespace {

struct Finished {
    int exitCode = -1;
    bool crashed = false;
    QString errors;
};

// Runs the program with these arguments, headless, its files limited to `fileSizeLimit` bytes.
Finished runProgram(const QString& program, const QStringList& arguments,
                    rlim_t fileSizeLimit = RLIM_INFINITY, const QString& tempDir = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!tempDir.isEmpty())
        env.insert(QStringLiteral("TMPDIR"), tempDir);
    p.setProcessEnvironment(env);
    p.setChildProcessModifier([fileSizeLimit] {
        // The test program ignores SIGXFSZ, and so would the child: the program must do it itself.
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit lim{};
        getrlimit(RLIMIT_FSIZE, &lim);
        lim.rlim_cur = fileSizeLimit;
        setrlimit(RLIMIT_FSIZE, &lim);
    });
    p.start(program, arguments);
    Finished f;
    if (!p.waitForFinished(60'000)) {
        p.kill();
        p.waitForFinished();
        f.errors = QStringLiteral("did not finish");
        return f;
    }
    f.crashed = p.exitStatus() == QProcess::CrashExit;
    f.exitCode = p.exitCode();
    f.errors = QString::fromLocal8Bit(p.readAllStandardError());
    return f;
}

pid_t deadPid() {
    const pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

TEST(ProgramStart, RemovesTemporaryFilesOfKilledWritesFromTheDeskFolder) {
    TestDir desk;
    const QString killed = platform::temporaryFilePrefix(desk.path("table.db"), deadPid()) + "k1ll3d";
    const QString running = platform::temporaryFilePrefix(desk.path("tavrel.ini"), getpid()) + "runn1n";
    ASSERT_TRUE(TestDir::write(killed, QByteArray(1000, 'k')));
    ASSERT_TRUE(TestDir::write(running, "being written by a desk that runs"));
    const Finished f = runProgram(QStringLiteral(TAVREL_PROGRAM), {"--check-desk", "--desk", desk.path()});
    EXPECT_FALSE(f.crashed);
    EXPECT_EQ(f.exitCode, 0) << f.errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_TRUE(QFileInfo::exists(running));
}

// A program killed while it handed a label's PDF to the print system leaves the file in the
// temporary folder; the next start removes it, but not the job file of a program that runs.
TEST(ProgramStart, RemovesPrintJobFilesOfAKilledProgramFromTheTemporaryFolder) {
    TestDir desk, temp;
    const QString killed = platform::temporaryFilePrefix(temp.path("tavrel-job.pdf"), deadPid()) + "k1ll3d";
    const QString running = platform::temporaryFilePrefix(temp.path("tavrel-job.pdf"), getpid()) + "runn1n";
    const QString foreign = temp.path("tavrel-job-other.pdf"); // not named as ours: left alone
    for (const QString& f : {killed, running, foreign})
        ASSERT_TRUE(TestDir::write(f, "%PDF-1.4"));
    const Finished f = runProgram(QStringLiteral(TAVREL_PROGRAM), {"--check-desk", "--desk", desk.path()},
                                  RLIM_INFINITY, temp.path());
    EXPECT_EQ(f.exitCode, 0) << f.errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_TRUE(QFileInfo::exists(running));
    EXPECT_TRUE(QFileInfo::exists(foreign));
}

// An installed program copies its default files into a new desk folder at start; under a
// file-size limit the copy fails, and the program says so and ends, not killed by SIGXFSZ.
TEST(ProgramStart, AFileSizeLimitFailsTheWriteInRussianInsteadOfKillingTheProgram) {
    TestDir root;
    ASSERT_TRUE(QDir().mkpath(root.path("usr/bin")));
    ASSERT_TRUE(QDir().mkpath(root.path("usr/share/tavrel")));
    const QString program = root.path("usr/bin/tavrel");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVREL_PROGRAM), program));
    ASSERT_TRUE(TestDir::write(root.path("usr/share/tavrel/label.fr3"), QByteArray(100'000, 'x')));
    const QString desk = root.path("desk");
    const Finished f = runProgram(program, {"--check-desk", "--desk", desk}, 10'000);
    EXPECT_FALSE(f.crashed) << "ended by a signal";
    EXPECT_EQ(f.exitCode, 1);
    EXPECT_TRUE(f.errors.contains(QStringLiteral(
        "Не удалось скопировать файл label.fr3 в папку рабочего места: Файл больше допустимого размера")))
        << f.errors.toStdString();
    EXPECT_EQ(QDir(desk).entryList(QDir::Files | QDir::Hidden), QStringList());

    // Without the limit the same start copies the file.
    const Finished unlimited = runProgram(program, {"--check-desk", "--desk", desk});
    EXPECT_EQ(unlimited.exitCode, 0) << unlimited.errors.toStdString();
    EXPECT_EQ(QFileInfo(desk + QStringLiteral("/label.fr3")).size(), 100'000);
}

} // namespace
