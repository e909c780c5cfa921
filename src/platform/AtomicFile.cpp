#include "platform/AtomicFile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel::platform {

namespace {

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
    char* name() { return name_.data(); }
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

QString targetOf(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString target = info.symLinkTarget();
        if (!target.isEmpty())
            return target;
    }
    return path;
}

mode_t modeFor(const QByteArray& target) {
    struct stat st;
    if (::stat(target.constData(), &st) == 0)
        return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

[[noreturn]] void fail(const QString& path, int errorNumber) {
    throw FileWriteError(path, systemErrorText(errorNumber));
}

void writeAll(const QString& path, int fd, QByteArrayView bytes) {
    const char* p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(path, errno);
        }
        if (n == 0)
            fail(path, ENOSPC); // the system took nothing and said nothing: the disk is full
        p += n;
        left -= n;
    }
}

} // namespace

FileWriteError::FileWriteError(const QString& path, QString reason)
    : AppError(QStringLiteral("Не удалось записать файл %1: %2").arg(QDir::toNativeSeparators(path), reason)),
      reason_(std::move(reason)) {}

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
    default:
        break;
    }
    return QStringLiteral("Системная ошибка %1 (%2)")
        .arg(errorNumber)
        .arg(QString::fromLocal8Bit(std::strerror(errorNumber)));
}

void writeFileAtomically(const QString& path, QByteArrayView bytes) {
    const QByteArray target = QFile::encodeName(targetOf(path));
    TempFile temp(target + ".XXXXXX");
    temp.fd = ::mkostemp(temp.name(), O_CLOEXEC);
    if (temp.fd < 0) {
        temp.renamed = true; // nothing was created, nothing to remove
        fail(path, errno);
    }
    if (::fchmod(temp.fd, modeFor(target)) != 0)
        fail(path, errno);
    writeAll(path, temp.fd, bytes);
    if (::fsync(temp.fd) != 0 || temp.close() != 0)
        fail(path, errno);
    if (::rename(temp.name(), target.constData()) != 0)
        fail(path, errno);
    temp.renamed = true;
    // The rename is durable only once the folder is synced; the file itself is already whole, so
    // a folder that cannot be synced (some network shares) is not a failed write.
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(target)).absolutePath());
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace tavrel::platform
