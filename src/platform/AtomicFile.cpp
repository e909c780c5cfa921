#include "platform/AtomicFile.h"
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tavrel::platform {

namespace {

const QByteArray kTemporaryTag = ".~tavrel-";

// A short tag of this machine's name, so that a folder shared by desks on several machines does
// not take one machine's running writer for a dead process of another.
QByteArray hostTag() {
    static const QByteArray tag = [] {
        char name[256] = {};
        ::gethostname(name, sizeof name - 1);
        return QCryptographicHash::hash(QByteArray(name), QCryptographicHash::Md5).toHex().left(8);
    }();
    return tag;
}

// Closes the descriptor and removes the temporary file unless the rename took it.
class TempFile {
  public:
    explicit TempFile(QByteArray name) : name_(std::move(name)) {}
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (fd >= 0)
            ::close(fd);
        if (!renamed)
            ::unlink(name_.constData());
    }
    const QByteArray& path() const { return name_; }
    // Closes now, so that the result of close() counts (NFS reports write errors there).
    int close() {
        const int r = ::close(fd);
        fd = -1;
        return r;
    }
    int fd = -1;
    bool renamed = false;

  private:
    QByteArray name_;
};

// A lock of the whole file that belongs to this open file, not to the process: closing another
// descriptor of the same file (the cleanup's own) does not release it. False when the file is
// locked by someone else, or the file system keeps no locks.
bool lockWhole(int fd) {
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// A write's hold on its temporary files: an empty file named as the start of all their names,
// locked from its creation until the write is over. The cleanup removes the files of a write
// only when it can take this lock itself.
class WriterLock {
  public:
    WriterLock(const QString& path, const QByteArray& prefix) {
        for (int attempt = 0;; ++attempt) {
            name_ = prefix + "XXXXXX";
            fd_ = ::mkostemp(name_.data(), O_CLOEXEC);
            if (fd_ < 0)
                throwWriteError(path, errno);
            // A file system without locks leaves the files to the cleanup's age and process rules.
            if (!lockWhole(fd_) || stillNamed())
                return;
            // Removed by a cleanup between its creation and the lock: make another.
            ::close(fd_);
            if (attempt == 3)
                throwWriteError(path, EBUSY);
        }
    }
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;
    ~WriterLock() {
        ::unlink(name_.constData()); // before the lock goes: no unlocked moment with the name there
        ::close(fd_);
    }
    const QByteArray& name() const { return name_; }

  private:
    bool stillNamed() const {
        struct stat held, named;
        return ::fstat(fd_, &held) == 0 && ::lstat(name_.constData(), &named) == 0 &&
               held.st_dev == named.st_dev && held.st_ino == named.st_ino;
    }
    QByteArray name_;
    int fd_ = -1;
};

// The file a path names at the end of its chain of symbolic links; a link to nothing gives the
// path it names, where the file is made.
QString targetOf(const QString& path) {
    constexpr int kMaxLinks = 40;
    QByteArray current = QFile::encodeName(path);
    for (int step = 0; step <= kMaxLinks; ++step) {
        struct stat st;
        if (::lstat(current.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return QFile::decodeName(current);
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(current.constData(), buffer, sizeof buffer);
        if (n < 0)
            throwWriteError(path, errno);
        if (size_t(n) >= sizeof buffer)
            throwWriteError(path, ENAMETOOLONG);
        const QByteArray link(buffer, n);
        if (link.startsWith('/')) {
            current = link;
        } else {
            const qsizetype slash = current.lastIndexOf('/');
            current = slash < 0 ? link : current.left(slash + 1) + link;
        }
    }
    throwWriteError(path, ELOOP);
}

mode_t modeFor(const QByteArray& target) {
    struct stat st;
    if (::stat(target.constData(), &st) == 0)
        return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A file nobody may write is refused before anything is written: the rename would replace it
// regardless, and root's access() says yes to everything.
void checkWritable(const QString& path, const QByteArray& target) {
    struct stat st;
    if (::stat(target.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        throwWriteError(path, EACCES);
    if (::access(target.constData(), W_OK) != 0)
        throwWriteError(path, errno);
}

void writeAll(const QString& path, int fd, QByteArrayView bytes) {
    const char* p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwWriteError(path, errno);
        }
        if (n == 0)
            throwWriteError(path, ENOSPC); // the system took nothing and said nothing: the disk is full
        p += n;
        left -= n;
    }
}

void syncFolderOf(const QByteArray& target) {
    // The rename is durable only once the folder is synced; the file itself is already whole, so
    // a folder that cannot be synced (some network shares) is not a failed write.
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(target)).absolutePath());
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// Puts `temporary` in place as `target` unless `target` exists. Never replaces a file, even one
// that appeared a moment ago. Returns false with errno set.
bool renameNoReplace(const QByteArray& temporary, const QByteArray& target) {
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    // A file system without that kind of rename: a hard link is just as exclusive.
    if (::link(temporary.constData(), target.constData()) == 0) {
        ::unlink(temporary.constData());
        return true;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP)
        return false;
    // Neither (FAT-like file systems): check, then rename.
    struct stat st;
    if (::lstat(target.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(temporary.constData(), target.constData()) == 0;
}

enum class Existing { Replace, Keep };

// Makes the temporary file, lets `fill` write it, then syncs it and renames it over the target
// (or beside it, when an existing target is kept: then false).
bool replaceFile(const QString& path, const std::function<void(TempFile&)>& fill, Durability durability,
                 Existing existing = Existing::Replace) {
    const QByteArray target = QFile::encodeName(existing == Existing::Replace ? targetOf(path) : path);
    if (existing == Existing::Keep) {
        struct stat st;
        if (::lstat(target.constData(), &st) == 0)
            return false;
    } else {
        checkWritable(path, target);
    }
    const WriterLock hold(path,
                          QFile::encodeName(temporaryFilePrefix(QFile::decodeName(target), ::getpid())));
    TempFile temp(hold.name() + ".new");
    temp.fd = ::open(temp.path().constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (temp.fd < 0) {
        temp.renamed = true; // nothing was created, nothing to remove
        throwWriteError(path, errno);
    }
    fill(temp);
    if (temp.fd < 0) { // the file was replaced by the filler: open what is there now
        temp.fd = ::open(temp.path().constData(), O_RDWR | O_CLOEXEC);
        if (temp.fd < 0)
            throwWriteError(path, errno);
    }
    // A file on a share kept by its group stays that group's, where the system lets us give it;
    // first, as a change of group drops the set-id bits that the mode then puts back.
    struct stat old;
    if (existing == Existing::Replace && ::stat(target.constData(), &old) == 0 && old.st_gid != ::getegid() &&
        ::fchown(temp.fd, uid_t(-1), old.st_gid) != 0 && errno != EPERM)
        throwWriteError(path, errno);
    if (::fchmod(temp.fd, modeFor(target)) != 0)
        throwWriteError(path, errno);
    if (durability == Durability::Synced && ::fsync(temp.fd) != 0)
        throwWriteError(path, errno);
    if (temp.close() != 0)
        throwWriteError(path, errno);
    if (existing == Existing::Keep) {
        if (!renameNoReplace(temp.path(), target)) {
            if (errno == EEXIST)
                return false;
            throwWriteError(path, errno);
        }
    } else if (::rename(temp.path().constData(), target.constData()) != 0) {
        throwWriteError(path, errno);
    }
    temp.renamed = true;
    if (durability == Durability::Synced)
        syncFolderOf(target);
    removeStaleTemporaryFiles(QFileInfo(QFile::decodeName(target)).absolutePath());
    return true;
}

bool processRuns(qint64 pid) {
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

} // namespace

FileWriteError::FileWriteError(const QString& path, QString reason)
    : AppError(QStringLiteral("Не удалось записать файл %1: %2").arg(QDir::toNativeSeparators(path), reason)),
      reason_(std::move(reason)) {}

bool writeNewFileAtomically(const QString& path, QByteArrayView bytes) {
    return replaceFile(
        path, [&](TempFile& temp) { writeAll(path, temp.fd, bytes); }, Durability::Synced, Existing::Keep);
}

void throwWriteError(const QString& path, int errorNumber) {
    throw FileWriteError(path, systemErrorText(errorNumber));
}

QString systemErrorText(int errorNumber) {
    switch (errorNumber) {
    case ENOSPC:
        return QStringLiteral("Недостаточно места на диске");
    case EDQUOT:
        return QStringLiteral("Превышена дисковая квота");
    case EFBIG:
        return QStringLiteral("Файл больше допустимого размера");
    case EACCES:
    case EPERM:
        return QStringLiteral("Нет доступа");
    case EROFS:
        return QStringLiteral("Диск доступен только для чтения");
    case EIO:
        return QStringLiteral("Ошибка ввода-вывода");
    case ENOENT:
        return QStringLiteral("Папка не найдена");
    case ENOTDIR:
        return QStringLiteral("Путь проходит через файл, а не папку");
    case EISDIR:
        return QStringLiteral("Это папка, а не файл");
    case ENAMETOOLONG:
        return QStringLiteral("Слишком длинное имя файла");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Открыто слишком много файлов");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("Файл занят");
    case ELOOP:
        return QStringLiteral("Слишком много символических ссылок");
    case ENOMEM:
        return QStringLiteral("Недостаточно памяти");
    case EXDEV:
        return QStringLiteral("Файл и его временная копия оказались на разных дисках");
    default:
        break;
    }
    return QStringLiteral("Системная ошибка %1 (%2)")
        .arg(errorNumber)
        .arg(QString::fromLocal8Bit(std::strerror(errorNumber)));
}

void writeFileAtomically(const QString& path, QByteArrayView bytes, Durability durability) {
    replaceFile(
        path, [&](TempFile& temp) { writeAll(path, temp.fd, bytes); }, durability);
}

void writeFileAtomically(const QString& path, const std::function<void(const QString& temporaryPath)>& fill,
                         Durability durability) {
    replaceFile(
        path,
        [&](TempFile& temp) {
            temp.close(); // the filler opens the file itself, or replaces it
            fill(QFile::decodeName(temp.path()));
        },
        durability);
}

QString temporaryFilePrefix(const QString& target, qint64 pid) {
    // The start of the file's name only, so that a name as long as the system allows still
    // leaves room for the rest (libzip adds its own suffix); cut between UTF-8 characters.
    constexpr qsizetype kStem = 40;
    const QFileInfo info(target);
    QByteArray stem = QFile::encodeName(info.fileName());
    if (stem.size() > kStem) {
        qsizetype cut = kStem;
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80)
            --cut;
        stem.truncate(cut);
    }
    const QString folder = info.path();
    return (folder == QLatin1String("/") ? folder : folder + u'/') + QFile::decodeName(stem) +
           QString::fromLatin1(kTemporaryTag + QByteArray::number(pid) + '-' + hostTag() + '-');
}

int removeStaleTemporaryFiles(const QString& folder, int staleAfterSeconds) {
    // "<start>.~tavrel-<pid>-<host>-<6 random>": the writer's lock file; its data file and
    // libzip's scratch file add to that name.
    static const QRegularExpression ours(QStringLiteral("\\.~tavrel-(\\d+)-([0-9a-f]{8})-([A-Za-z0-9]{6})?"));
    const QDir dir(folder);
    const QString thisHost = QString::fromLatin1(hostTag());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QFileInfoList entries =
        dir.entryInfoList({QStringLiteral("*.~tavrel-*")}, QDir::Files | QDir::Hidden | QDir::System);
    // The files of one write, by the name of its lock file.
    std::map<QString, std::vector<QFileInfo>> writes;
    for (const QFileInfo& entry : entries) {
        const QRegularExpressionMatch m = ours.match(entry.fileName());
        if (!m.hasMatch() || entry.isSymLink())
            continue;
        const QString key =
            m.capturedLength(3) > 0 ? entry.fileName().left(m.capturedEnd(3)) : entry.fileName();
        writes[key].push_back(entry);
    }
    int removed = 0;
    for (auto& [key, files] : writes) {
        // A write that still runs holds its lock file locked, whatever its process id, machine
        // and clock say; one that cannot be told (no access, no locks on the share) is left.
        const int fd =
            ::open(QFile::encodeName(dir.filePath(key)).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno != ENOENT)
            continue;
        if (fd >= 0 && !lockWhole(fd)) {
            ::close(fd);
            continue;
        }
        const QString lockName = key; // clang 14 cannot capture a structured binding in a lambda
        std::sort(files.begin(), files.end(), [&lockName](const QFileInfo& a, const QFileInfo& b) {
            return (a.fileName() == lockName) < (b.fileName() == lockName); // the lock file last
        });
        for (const QFileInfo& entry : files) {
            const QRegularExpressionMatch m = ours.match(entry.fileName());
            const bool writerGone = m.captured(2) == thisHost && !processRuns(m.captured(1).toLongLong());
            const bool old = entry.lastModified().toUTC().secsTo(now) > staleAfterSeconds;
            if ((writerGone || old) && QFile::remove(entry.absoluteFilePath()))
                ++removed;
        }
        if (fd >= 0)
            ::close(fd);
    }
    return removed;
}

} // namespace tavrel::platform
