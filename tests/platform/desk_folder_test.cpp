#include "TestDir.h"
#include "platform/AppError.h"
#include "platform/DeskFolder.h"
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavrel::platform;

namespace {

// A scratch file system for one start: the executable's folder, an installed data folder with
// the default templates, a home folder, and room for desk folders.
struct DeskWorld {
    TestDir root;
    QSet<QString> readOnly; // folders the writability test refuses (tests run as root too)

    DeskWorld() {
        for (const char* d : {"bin", "home"})
            QDir(root.path()).mkpath(QString::fromLatin1(d));
    }
    QString at(const QString& relative) const { return QDir::cleanPath(root.path(relative)); }
    void installData(const QStringList& names = {"kiz_sticker.fr3", "doc_sticker.fr3", "super_sticker.fr3"}) {
        QDir(root.path()).mkpath(QStringLiteral("share/tavrel"));
        for (const QString& n : names)
            TestDir::write(at(QStringLiteral("share/tavrel/") + n), "default " + n.toUtf8());
    }
    DeskInputs inputs() const {
        DeskInputs in;
        in.executableDir = at(QStringLiteral("bin"));
        in.installedDataDir = at(QStringLiteral("bin/../share/tavrel"));
        in.home = at(QStringLiteral("home"));
        in.writable = [this](const QString& f) { return !readOnly.contains(QDir::cleanPath(f)); };
        return in;
    }
};

QStringList hiddenFiles(const QString& folder) {
    return QDir(folder)
        .entryList(QDir::Hidden | QDir::Files | QDir::System, QDir::Name)
        .filter(QRegularExpression(QStringLiteral("^\\.")));
}

} // namespace

TEST(DeskFolder, ChoosesTheFolderByTheRules) {
    struct Case {
        const char* name;
        bool exeWritable;
        bool installed;
        const char* desk; // --desk, relative to the world
        const char* xdg;  // XDG_DATA_HOME: "" unset, "rel:" relative, else relative to the world
        const char* expected;
        bool isExecutableDir;
    };
    const Case cases[] = {
        {"writable build folder", true, false, "", "", "bin", true},
        {"writable build folder ignores XDG", true, false, "", "xdg", "bin", true},
        {"read-only folder, XDG set", false, false, "", "xdg", "xdg/tavrel", false},
        {"read-only folder, no XDG", false, false, "", "", "home/.local/share/tavrel", false},
        {"relative XDG is ignored", false, false, "", "rel:xdg", "home/.local/share/tavrel", false},
        {"read-only folder, --desk", false, false, "desks/one", "xdg", "desks/one", false},
        {"installed, writable by root", true, true, "", "", "home/.local/share/tavrel", false},
        {"installed, XDG set", true, true, "", "xdg", "xdg/tavrel", false},
        {"--desk wins over a writable folder", true, false, "desks/two", "", "desks/two", false},
        {"--desk naming the program's folder", true, false, "bin", "", "bin", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeskWorld w;
        if (c.installed)
            w.installData();
        if (!c.exeWritable)
            w.readOnly.insert(w.at(QStringLiteral("bin")));
        DeskInputs in = w.inputs();
        if (*c.desk)
            in.deskOption = w.at(QString::fromLatin1(c.desk));
        const QString xdg = QString::fromLatin1(c.xdg);
        in.xdgDataHome = xdg.startsWith(QStringLiteral("rel:")) ? xdg.mid(4)
                         : xdg.isEmpty()                        ? QString()
                                                                : w.at(xdg);

        const DeskFolder desk = prepareDeskFolder(in);
        EXPECT_EQ(desk.path, w.at(QString::fromLatin1(c.expected)) + QLatin1Char('/'));
        EXPECT_EQ(desk.isExecutableDir, c.isExecutableDir);
        EXPECT_TRUE(QFileInfo(desk.path).isDir());
        if (!c.installed) {
            EXPECT_TRUE(desk.copiedFiles.isEmpty());
        }
    }
}

TEST(DeskFolder, RelativeDeskOptionIsTakenFromTheCurrentFolder) {
    DeskWorld w;
    DeskInputs in = w.inputs();
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(w.at(QStringLiteral("home"))));
    in.deskOption = QStringLiteral("desk");
    const DeskFolder desk = prepareDeskFolder(in);
    QDir::setCurrent(before);
    EXPECT_EQ(desk.path, w.at(QStringLiteral("home/desk")) + QLatin1Char('/'));
}

TEST(DeskFolder, CopiesTheDefaultFilesOnceAndNeverReplacesOne) {
    DeskWorld w;
    w.installData({"kiz_sticker.fr3", "doc_sticker.fr3", "super_sticker.fr3", "tada.wav"});
    DeskInputs in = w.inputs();
    in.deskOption = w.at(QStringLiteral("desk"));
    QDir().mkpath(in.deskOption);
    const QString edited = in.deskOption + QStringLiteral("/kiz_sticker.fr3");
    TestDir::write(edited, "the desk's own template");

    DeskFolder desk = prepareDeskFolder(in);
    EXPECT_EQ(desk.copiedFiles,
              QStringList({"doc_sticker.fr3", "super_sticker.fr3", "tada.wav"})); // by name, sorted
    EXPECT_EQ(TestDir::read(edited), QByteArray("the desk's own template"));
    for (const QString& n : desk.copiedFiles) {
        EXPECT_EQ(TestDir::read(desk.path + n), "default " + n.toUtf8()) << n.toStdString();
        EXPECT_EQ(QFileInfo(desk.path + n).permissions() & QFileDevice::ReadOther, QFileDevice::ReadOther);
    }
    EXPECT_TRUE(hiddenFiles(desk.path).isEmpty()) << hiddenFiles(desk.path).join(' ').toStdString();

    // A later start copies nothing, even when the defaults changed; a removed one comes back.
    TestDir::write(w.at(QStringLiteral("share/tavrel/doc_sticker.fr3")), "a newer default");
    TestDir::write(desk.path + QStringLiteral("super_sticker.fr3"), "edited at the desk");
    desk = prepareDeskFolder(in);
    EXPECT_TRUE(desk.copiedFiles.isEmpty());
    EXPECT_EQ(TestDir::read(desk.path + QStringLiteral("doc_sticker.fr3")), "default doc_sticker.fr3");
    EXPECT_EQ(TestDir::read(desk.path + QStringLiteral("super_sticker.fr3")), "edited at the desk");
    QFile::remove(desk.path + QStringLiteral("tada.wav"));
    EXPECT_EQ(prepareDeskFolder(in).copiedFiles, QStringList({"tada.wav"}));
}

TEST(DeskFolder, ANameTakenByAFolderOrALinkIsLeftAlone) {
    DeskWorld w;
    w.installData({"a.fr3", "b.fr3"});
    DeskInputs in = w.inputs();
    in.deskOption = w.at(QStringLiteral("desk"));
    QDir().mkpath(in.deskOption + QStringLiteral("/a.fr3"));
    ASSERT_TRUE(QFile::link(w.at(QStringLiteral("nowhere")), in.deskOption + QStringLiteral("/b.fr3")));
    EXPECT_TRUE(prepareDeskFolder(in).copiedFiles.isEmpty());
    EXPECT_TRUE(QFileInfo(in.deskOption + QStringLiteral("/a.fr3")).isDir());
    EXPECT_TRUE(QFileInfo(in.deskOption + QStringLiteral("/b.fr3")).isSymLink());
}

TEST(DeskFolder, AnUnusableFolderIsRefusedWithItsNameAndTheReason) {
    struct Case {
        const char* name;
        const char* desk;
        const char* reason;
    };
    const Case cases[] = {
        {"a file, not a folder", "file", "/file — не папка"},
        {"below a file", "file/desk", "/file — не папка"},
        {"not writable", "locked", "нет права записи"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeskWorld w;
        w.installData();
        TestDir::write(w.at(QStringLiteral("file")), "x");
        QDir().mkpath(w.at(QStringLiteral("locked")));
        w.readOnly.insert(w.at(QStringLiteral("locked")));
        DeskInputs in = w.inputs();
        in.deskOption = w.at(QString::fromLatin1(c.desk));
        try {
            prepareDeskFolder(in);
            ADD_FAILURE() << "no error";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Папка рабочего места ") + in.deskOption +
                                               QStringLiteral(" недоступна: ")))
                << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << e.what();
        }
        EXPECT_TRUE(QFileInfo(w.at(QStringLiteral("file"))).isFile());
    }
}

TEST(DeskFolder, WithoutAnyFolderToUseItSaysHowToGiveOne) {
    DeskWorld w;
    w.readOnly.insert(w.at(QStringLiteral("bin")));
    DeskInputs in = w.inputs();
    in.home.clear();
    try {
        prepareDeskFolder(in);
        ADD_FAILURE() << "no error";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("--desk"))) << e.what();
    }
}

TEST(DeskFolder, RealWritabilityTest) {
    TestDir t;
    EXPECT_TRUE(isWritableFolder(t.path()));
    EXPECT_FALSE(isWritableFolder(t.path(QStringLiteral("missing"))));
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write into a read-only folder";
    ::chmod(QFile::encodeName(t.path()).constData(), 0555);
    EXPECT_FALSE(isWritableFolder(t.path()));
    ::chmod(QFile::encodeName(t.path()).constData(), 0755);
}

TEST(DeskFolder, LogLinesNameTheFolderAndTheCopiedFiles) {
    DeskFolder desk;
    desk.path = QStringLiteral("/home/упаковка/.local/share/tavrel/");
    EXPECT_EQ(deskFolderLogLine(desk),
              QStringLiteral("Папка рабочего места: /home/упаковка/.local/share/tavrel/"));
    EXPECT_EQ(copiedFilesLogLine(desk), QString());
    desk.copiedFiles = QStringList({"doc_sticker.fr3", "kiz_sticker.fr3"});
    EXPECT_EQ(copiedFilesLogLine(desk),
              QStringLiteral("В папку рабочего места скопированы: doc_sticker.fr3, kiz_sticker.fr3"));
}

TEST(CommandLine, ReadsTheDeskAndTheCheck) {
    struct Case {
        QStringList args;
        QString desk;
        bool check;
    };
    const Case cases[] = {
        {{}, QString(), false},
        {{"--desk", "/srv/desk 1"}, "/srv/desk 1", false},
        {{"--desk=/srv/d"}, "/srv/d", false},
        {{"--check-desk", "--desk", "--check-desk"}, "--check-desk", true},
        {{"--desk", "/a", "--desk", "/b"}, "/b", false},
    };
    for (const Case& c : cases) {
        const CommandLine cl = parseCommandLine(c.args);
        EXPECT_EQ(cl.desk, c.desk) << c.args.join(' ').toStdString();
        EXPECT_EQ(cl.checkDesk, c.check) << c.args.join(' ').toStdString();
    }
}

TEST(CommandLine, RefusesWhatItDoesNotKnow) {
    const std::pair<QStringList, QString> cases[] = {
        {{"--desk"}, "После параметра --desk нужна папка рабочего места"},
        {{"--desk", ""}, "После параметра --desk нужна папка рабочего места"},
        {{"--desk="}, "После параметра --desk нужна папка рабочего места"},
        {{"--dsk", "/x"}, "Неизвестный параметр командной строки: --dsk"},
        {{"invoice.xlsx"}, "Неизвестный параметр командной строки: invoice.xlsx"},
    };
    for (const auto& [args, message] : cases) {
        try {
            parseCommandLine(args);
            ADD_FAILURE() << args.join(' ').toStdString();
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), message);
        }
    }
}

TEST(CommandLine, HelpAndVersionAreAnsweredFirst) {
    EXPECT_EQ(immediateAnswer({"--version"}, QStringLiteral("1.2.3")), QStringLiteral("tavrel 1.2.3\n"));
    const auto help = immediateAnswer({"--desk", "/x", "-h"}, QStringLiteral("1"));
    ASSERT_TRUE(help.has_value());
    EXPECT_TRUE(help->contains(QStringLiteral("--desk ПАПКА")));
    EXPECT_TRUE(help->contains(QStringLiteral("--check-desk")));
    EXPECT_FALSE(immediateAnswer({"--desk", "--help"}, QStringLiteral("1")).has_value()); // a folder's name
    EXPECT_FALSE(immediateAnswer({"--check-desk"}, QStringLiteral("1")).has_value());
    // Help and version pass the full reading later without complaint.
    EXPECT_NO_THROW(parseCommandLine({"--help", "--version"}));
}
