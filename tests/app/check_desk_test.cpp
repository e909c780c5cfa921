// The built program's desk check (`tavrel --check-desk`), run as an administrator runs it: it
// prints and leaves, also when a setting is malformed, and says so by its exit code.
#include "TestDir.h"
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

struct CheckRun {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

CheckRun checkDesk(const QString& desk) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TAVREL_BINARY_DIR "/src/tavrel"),
            {QStringLiteral("--check-desk"), QStringLiteral("--desk"), desk});
    CheckRun run;
    run.finished = p.waitForFinished(30000);
    if (!run.finished) {
        p.kill();
        p.waitForFinished(5000);
    }
    run.exitCode = p.exitCode();
    run.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(p.readAllStandardError());
    return run;
}

} // namespace

TEST(CheckDesk, AMalformedSettingIsPrintedToStandardErrorAndFailsTheCheck) {
    struct Case {
        const char* what;
        QByteArray ini;
        int exitCode;
        const char* onStderr; // empty: nothing
    };
    const Case cases[] = {
        {"sound settings", "[Options]\r\ncb_art=3\r\n", 0, ""},
        {"a column index that is not a number", "[Options]\r\ncb_art=abc\r\n", 1, "abc"},
        {"two malformed settings", "[Options]\r\ncb_art=abc\r\ncb_kol=x1\r\n", 1, "x1"},
    };
    for (const Case& c : cases) {
        TestDir dir;
        ASSERT_TRUE(TestDir::write(dir.path("tavrel.ini"), c.ini));
        const CheckRun run = checkDesk(dir.myDir());
        ASSERT_TRUE(run.finished) << c.what << ": the check hung";
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what << "\n" << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("Папка рабочего места: ")))
            << c.what << run.out.toStdString();
        if (*c.onStderr)
            EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.onStderr))) << c.what << "\n"
                                                                         << run.err.toStdString();
        else
            EXPECT_FALSE(run.err.contains(QStringLiteral("tavrel: "))) << c.what << "\n"
                                                                       << run.err.toStdString();
    }
}
