// The sound service: where a bare name is looked for, a player started without waiting for it,
// silence instead of a failure, and the tada.wav the build places beside the program.
#include "TestDir.h"
#include "platform/ui/PlayerSound.h"
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

using tavrel::platform::PlayerSound;

namespace {

bool waitForFile(const QString& path, int ms) {
    QDeadlineTimer deadline(ms);
    while (!QFile::exists(path)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

// A player that waits for the test's go-ahead (10 s at most), then writes its arguments down.
QString fakePlayer(const TestDir& dir) {
    const QString script = dir.path(QStringLiteral("player.sh"));
    const QString body =
        QStringLiteral("#!/bin/sh\n"
                       "i=0\n"
                       "while [ ! -e '%1' ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n"
                       "printf '%s\\n' \"$@\" > '%2.tmp' && mv '%2.tmp' '%2'\n")
            .arg(dir.path(QStringLiteral("go")), dir.path(QStringLiteral("args")));
    TestDir::write(script, body.toUtf8());
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script;
}

TEST(PlayerSound, TheProgramDirectoryComesFirst) {
    TestDir program, current;
    PlayerSound sound({program.path(), current.path()}, {});
    EXPECT_EQ(sound.locate(QStringLiteral("tada.wav")), QString());
    TestDir::write(current.path(QStringLiteral("tada.wav")), "RIFF");
    EXPECT_EQ(sound.locate(QStringLiteral("tada.wav")), current.path(QStringLiteral("tada.wav")));
    TestDir::write(program.path(QStringLiteral("tada.wav")), "RIFF");
    EXPECT_EQ(sound.locate(QStringLiteral("tada.wav")), program.path(QStringLiteral("tada.wav")));
}

TEST(PlayerSound, StartsThePlayerAndReturnsAtOnce) {
    TestDir dir;
    TestDir::write(dir.path(QStringLiteral("tada.wav")), "RIFF");
    PlayerSound sound({dir.path()}, {{dir.path(QStringLiteral("no-such-player")), {}},
                                     {fakePlayer(dir), {QStringLiteral("-q")}}});
    sound.play(QStringLiteral("tada.wav"));
    // The player is still waiting: play() did not wait for it to end.
    EXPECT_FALSE(QFile::exists(dir.path(QStringLiteral("args"))));
    TestDir::write(dir.path(QStringLiteral("go")), "");
    ASSERT_TRUE(waitForFile(dir.path(QStringLiteral("args")), 10000));
    EXPECT_EQ(TestDir::read(dir.path(QStringLiteral("args"))),
              (QStringLiteral("-q\n") + dir.path(QStringLiteral("tada.wav")) + u'\n').toUtf8());
}

TEST(PlayerSound, SilenceInsteadOfAFailure) {
    TestDir dir;
    TestDir::write(dir.path(QStringLiteral("tada.wav")), "RIFF");
    const QString failing = dir.path(QStringLiteral("no-device.sh"));
    TestDir::write(failing, "#!/bin/sh\necho 'no sound device' >&2\nexit 1\n");
    QFile::setPermissions(failing, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const std::vector<PlayerSound::Player> players[] = {
        {},                                                 // no player at all
        {{dir.path(QStringLiteral("no-such-player")), {}}}, // a player that is not there
        {{failing, {}}},                                    // a player without a device
        PlayerSound::defaultPlayers(),                      // whatever this machine has
    };
    for (const auto& p : players) {
        PlayerSound sound({dir.path()}, p);
        EXPECT_NO_THROW(sound.play(QStringLiteral("tada.wav")));
        EXPECT_NO_THROW(sound.play(QStringLiteral("missing.wav")));
    }
}

// The build writes tada.wav beside the executable; an independent reader (Python's wave) takes it.
TEST(TadaWav, LiesBesideTheProgramAndIsAShortPcmSound) {
    const QString path = QStringLiteral(TAVREL_BINARY_DIR "/src/tada.wav");
    ASSERT_TRUE(QFile::exists(path));
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, wave\n"
                            "w = wave.open(sys.argv[1])\n"
                            "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())\n"),
             path});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QStringList params = QString::fromLatin1(p.readAllStandardOutput()).simplified().split(u' ');
    ASSERT_EQ(params.size(), 4);
    EXPECT_EQ(params[1], QStringLiteral("2")) << "16-bit samples";
    const double seconds = params[3].toDouble() / params[2].toDouble();
    EXPECT_GT(seconds, 0.3);
    EXPECT_LT(seconds, 2.0);
}

} // namespace
