// Every file the program writes goes through one atomic write: a write the system refuses or cuts
// short (a size limit, a full disk) fails with the system's reason and leaves the old file whole.
#include "FakeDialogs.h"
#include "FileSizeLimit.h"
#include "TestDir.h"
#include "log/OperationLog.h"
#include "platform/AtomicFile.h"
#include "print/KizBitmap.h"
#include "report/Report.h"
#include "report/ui/designer/LabelDesignerWindow.h"
#include "settings/ProfileString.h"
#include "table/TableFile.h"
#include "table/WorkingTable.h"
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <functional>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavrel;

namespace {

const QByteArray kOldBytes = "the file as it was before the failed write\r\n";

// A template whose memo text makes the file about `size` bytes long.
QByteArray templateOfSize(int size) {
    return R"(<?xml version="1.0" encoding="utf-8"?>)"
           "\r\n<TfrxReport><TfrxReportPage Name=\"Page1\" PaperWidth=\"58\" PaperHeight=\"40\">"
           "<TfrxMemoView Name=\"Memo1\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"20\" Text=\"" +
           QByteArray(size, 'x') + "\"/></TfrxReportPage></TfrxReport>\r\n";
}

// One writer of the program: writes about `size` bytes to `path` and returns the error the
// operator was shown, or an empty text when it reported success.
struct Writer {
    const char* name;
    std::function<QString(const QString& path, int size)> write;
};

QString caught(const std::function<void()>& f) {
    try {
        f();
    } catch (const platform::AppError& e) {
        return e.message();
    }
    return {};
}

const Writer kWriters[] = {
    {"atomic write",
     [](const QString& path, int size) {
         return caught([&] { platform::writeFileAtomically(path, QByteArray(size, 'a')); });
     }},
    {"table file",
     [](const QString& path, int size) {
         table::WorkingTable t;
         t.setRows(2);
         t.setCell(3, 1, QString(size, u'a'));
         FakeDialogs dialogs;
         return caught([&] { table::tablefile::save(t, path, dialogs); });
     }},
    {"settings writer",
     [](const QString& path, int size) {
         return caught(
             [&] { settings::writeProfileString(path, "Files", "e_kis_dir", QString(size, u'a')); });
     }},
    {"saved log",
     [](const QString& path, int size) {
         return caught([&] { log::OperationLog::save(QString(size, u'a'), path); });
     }},
    {"template saved by the report",
     [](const QString& path, int size) {
         report::Report r;
         r.loadFromBytes(templateOfSize(size), QStringLiteral("test"));
         return caught([&] { r.saveToFile(path); });
     }},
    {"kiz.bmp",
     [](const QString& path, int size) {
         QImage picture(size / 300 + 1, 100, QImage::Format_BGR888); // 3 bytes a pixel
         picture.fill(Qt::white);
         return caught([&] { print::kizbitmap::save(picture, path); });
     }},
    {"template saved by the designer",
     [](const QString& path, int size) {
         // A small template from another folder, its text made long in the designer, saved as `path`.
         TestDir elsewhere;
         const QString source = elsewhere.path(QStringLiteral("source.fr3"));
         if (!TestDir::write(source, templateOfSize(1)))
             return QStringLiteral("source template not written");
         FakeDialogs dialogs;
         report::LabelDesignerWindow designer(source, dialogs, [](const QString&) { return std::nullopt; });
         designer.document().setText({QStringLiteral("Memo1")}, QString(size, u'x'));
         dialogs.paths = {path};
         const bool saved = designer.saveAs();
         const QStringList errors = dialogs.texts("error");
         if (saved != errors.isEmpty())
             return QStringLiteral("save returned %1 with errors: %2").arg(saved).arg(errors.join(u'|'));
         return errors.join(u'|');
     }},
};

// What went wrong with one failed write, or nothing: the message names the file and the reason,
// the old file is unchanged and no temporary file is left beside it.
QString checkFailedWrite(const Writer& w, const QString& folder, int size, const QString& reason) {
    const QString path = folder + QStringLiteral("/target.dat");
    const QString shown = w.write(path, size);
    QStringList problems;
    if (shown.isEmpty())
        problems << QStringLiteral("reported success");
    if (!shown.contains(QDir::toNativeSeparators(path)) || !shown.contains(reason))
        problems << QStringLiteral("message «%1» lacks the file or «%2»").arg(shown, reason);
    if (TestDir::read(path) != kOldBytes)
        problems << QStringLiteral("the old file changed (%1 bytes now)").arg(QFileInfo(path).size());
    const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    if (left != QStringList{QStringLiteral("target.dat")})
        problems << QStringLiteral("folder holds %1").arg(left.join(u' '));
    return problems.join(QStringLiteral("; "));
}

} // namespace

// Under a 4,096-byte limit: a small file (Qt's save file once reported success for these and left
// the file cut at the limit) and a large one both fail, and a file within the limit is written.
TEST(FileWriters, SizeLimitFailsTheWriteAndKeepsTheOldFile) {
    const int sizes[] = {10'000, 100'000};
    for (const Writer& w : kWriters) {
        for (const int size : sizes) {
            TestDir dir;
            ASSERT_TRUE(QDir(dir.path()).mkdir("out"));
            const QString folder = dir.path("out");
            ASSERT_TRUE(TestDir::write(folder + "/target.dat", kOldBytes));
            const QString problems = inChildWithFileSizeLimit(4096, [&] {
                return checkFailedWrite(w, folder, size, QStringLiteral("Файл больше допустимого размера"));
            });
            EXPECT_TRUE(problems.isEmpty()) << w.name << ", " << size << " bytes: " << problems.toStdString();
        }
        TestDir dir;
        const QString path = dir.path("target.dat");
        ASSERT_TRUE(TestDir::write(path, kOldBytes));
        const QString shown = inChildWithFileSizeLimit(4096, [&] { return w.write(path, 1000); });
        EXPECT_TRUE(shown.isEmpty()) << w.name << ": " << shown.toStdString();
        EXPECT_GE(QFileInfo(path).size(), 1000) << w.name;
    }
}

// A tmpfs of 64 KiB filled to the last block: every writer fails with "Недостаточно места на
// диске", small and large files alike. Mounting needs root; elsewhere the test is skipped.
TEST(FileWriters, FullDiskFailsTheWriteAndKeepsTheOldFile) {
    TestDir dir;
    const QByteArray mountPoint = QFile::encodeName(dir.path("disk"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("disk"));
    if (geteuid() != 0 || mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k,mode=0755") != 0)
        GTEST_SKIP() << "a small tmpfs cannot be mounted here (needs root): the full-disk case is not run";
    struct Unmount {
        QByteArray at;
        ~Unmount() { umount2(at.constData(), MNT_DETACH); }
    } unmount{mountPoint};

    const QString folder = dir.path("disk/out");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(TestDir::write(folder + "/target.dat", kOldBytes));
    {
        QFile filler(dir.path("disk/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(512, 'f');
        while (filler.write(block) == block.size()) {
        }
    }
    const int sizes[] = {10'000, 100'000};
    for (const Writer& w : kWriters)
        for (const int size : sizes) {
            const QString problems =
                checkFailedWrite(w, folder, size, QStringLiteral("Недостаточно места на диске"));
            EXPECT_TRUE(problems.isEmpty()) << w.name << ", " << size << " bytes: " << problems.toStdString();
        }
}

TEST(AtomicWrite, ReplacesTheFileKeepingItsPermissionsAndFollowsALink) {
    TestDir dir;
    const QString path = dir.path("table.db");
    ASSERT_TRUE(TestDir::write(path, kOldBytes));
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0640), 0);
    platform::writeFileAtomically(path, "new");
    EXPECT_EQ(TestDir::read(path), QByteArray("new"));
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // The file's group stays (a share kept by its group), where the system lets the writer
    // give it (root may; a user who is not in the group may not, and the write goes on).
    const gid_t group = getegid() == 100 ? 101 : 100;
    if (chown(QFile::encodeName(path).constData(), uid_t(-1), group) == 0) {
        platform::writeFileAtomically(path, "newer");
        ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_gid, group);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
    }

    ASSERT_TRUE(QFile::link(path, dir.path("link.db")));
    platform::writeFileAtomically(dir.path("link.db"), "through the link");
    EXPECT_TRUE(QFileInfo(dir.path("link.db")).isSymLink());
    EXPECT_EQ(TestDir::read(path), QByteArray("through the link"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System).size(), 2);
}

// A chain of links is followed to its end: every link stays a link and the last file named takes
// the write, made where a last link names nothing yet; a loop of links is refused.
TEST(AtomicWrite, FollowsAChainOfLinksToItsEnd) {
    TestDir dir;
    const QString month = dir.path("2026-12.db");
    ASSERT_TRUE(TestDir::write(month, kOldBytes));
    ASSERT_TRUE(QFile::link(QStringLiteral("2026-12.db"), dir.path("current.db"))); // relative
    ASSERT_TRUE(QFile::link(dir.path("current.db"), dir.path("link.db")));
    platform::writeFileAtomically(dir.path("link.db"), "through two links");
    EXPECT_TRUE(QFileInfo(dir.path("link.db")).isSymLink());
    EXPECT_TRUE(QFileInfo(dir.path("current.db")).isSymLink());
    EXPECT_EQ(TestDir::read(month), QByteArray("through two links"));

    ASSERT_TRUE(QFile::link(QStringLiteral("next.db"), dir.path("dangling.db")));
    ASSERT_TRUE(QFile::link(dir.path("dangling.db"), dir.path("to-dangling.db")));
    platform::writeFileAtomically(dir.path("to-dangling.db"), "made at the end");
    EXPECT_TRUE(QFileInfo(dir.path("dangling.db")).isSymLink());
    EXPECT_EQ(TestDir::read(dir.path("next.db")), QByteArray("made at the end"));

    ASSERT_TRUE(QFile::link(dir.path("b.db"), dir.path("a.db")));
    ASSERT_TRUE(QFile::link(dir.path("a.db"), dir.path("b.db")));
    try {
        platform::writeFileAtomically(dir.path("a.db"), "x");
        ADD_FAILURE() << "a loop of links was written";
    } catch (const platform::FileWriteError& e) {
        EXPECT_EQ(e.reason(), QStringLiteral("Слишком много символических ссылок"));
    }
    EXPECT_TRUE(QFileInfo(dir.path("a.db")).isSymLink());
    EXPECT_TRUE(QFileInfo(dir.path("b.db")).isSymLink());
    EXPECT_EQ(
        QDir(dir.path()).entryList({QStringLiteral("*~tavrel*")}, QDir::Files | QDir::Hidden | QDir::System),
        QStringList());
}

// A name as long as the system allows (120 Cyrillic letters are 240 bytes of the 255) is written
// by every writer: the temporary files' names take only the start of it.
TEST(AtomicWrite, EveryWriterWritesTheLongestNames) {
    TestDir dir;
    const QString name = QString(120, QChar(0x0416)); // Ж
    ASSERT_EQ(QFile::encodeName(name).size(), 240);
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        const QString path = dir.path(name);
        EXPECT_EQ(w.write(path, 10), QString());
        // The designer adds its extension.
        const QStringList written = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        ASSERT_EQ(written.size(), 1) << written.join(u' ').toStdString();
        EXPECT_TRUE(written[0].startsWith(name) && !written[0].contains(QStringLiteral("~tavrel")));
        QFile::remove(dir.path(written[0]));
    }
    // A cut never splits a letter.
    EXPECT_TRUE(platform::temporaryFilePrefix(dir.path(name), 1)
                    .startsWith(dir.path(QString(20, QChar(0x0416)) + u'.')));
    EXPECT_TRUE(platform::temporaryFilePrefix(dir.path(u'a' + name), 1)
                    .startsWith(dir.path(u'a' + QString(19, QChar(0x0416)) + u'.')));
}

TEST(AtomicWrite, NamesTheSystemsReasonInRussian) {
    const std::pair<int, const char*> cases[] = {
        {ENOSPC, "Недостаточно места на диске"},
        {EFBIG, "Файл больше допустимого размера"},
        {EACCES, "Нет доступа"},
        {EROFS, "Диск доступен только для чтения"},
        {EIO, "Ошибка ввода-вывода"},
    };
    for (const auto& [e, text] : cases)
        EXPECT_EQ(platform::systemErrorText(e), QString::fromUtf8(text)) << e;
    EXPECT_TRUE(platform::systemErrorText(EHOSTDOWN).startsWith(QStringLiteral("Системная ошибка")));

    TestDir dir;
    try {
        platform::writeFileAtomically(dir.path("missing/table.db"), "x");
        FAIL() << "a file in a missing folder was reported written";
    } catch (const platform::FileWriteError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Не удалось записать файл %1: Папка не найдена")
                                   .arg(dir.path("missing/table.db")));
    }
}

// The last step can fail too: a rename refused (here a folder stands where the file should be)
// is a failed write, with nothing left behind and the folder untouched.
TEST(AtomicWrite, ARefusedRenameIsAFailedWriteAndLeavesNoTemporaryFile) {
    TestDir dir;
    const QString path = dir.path("table.db");
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside")));
    try {
        platform::writeFileAtomically(path, "the new table");
        ADD_FAILURE() << "a write whose rename failed was reported done";
    } catch (const platform::FileWriteError& e) {
        EXPECT_EQ(e.reason(), platform::systemErrorText(EISDIR)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
    }
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("table.db")});
}
