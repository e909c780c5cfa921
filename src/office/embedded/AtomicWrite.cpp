#include "office/embedded/AtomicWrite.h"
#include "office/embedded/Messages.h"
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel::office::embedded {
namespace {

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

class TempFile {
  public:
    explicit TempFile(const QString& target) {
        const QByteArray pattern = QFile::encodeName(target + QStringLiteral(".tavrel-XXXXXX"));
        name_ = pattern;
        fd_ = ::mkstemp(name_.data());
        if (fd_ < 0)
            throw messages::saveFailed(target, systemReason(errno));
    }
    ~TempFile() {
        if (fd_ >= 0)
            ::close(fd_);
        if (!renamed_)
            ::unlink(name_.constData());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    void write(const QByteArray& bytes, const QString& target) {
        const char* p = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            const ssize_t n = ::write(fd_, p, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw messages::saveFailed(target, systemReason(n < 0 ? errno : ENOSPC));
            p += n;
            left -= n;
        }
        if (::fsync(fd_) != 0)
            throw messages::saveFailed(target, systemReason(errno));
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0)
            throw messages::saveFailed(target, systemReason(errno));
    }

    void renameTo(const QString& target) {
        if (::rename(name_.constData(), QFile::encodeName(target).constData()) != 0)
            throw messages::saveFailed(target, systemReason(errno));
        renamed_ = true;
    }

    // mkstemp makes the file 0600; the saved workbook keeps the old file's permissions.
    void copyModeFrom(const QString& target) { ::fchmod(fd_, unixMode(target)); }

  private:
    static mode_t unixMode(const QString& target) {
        struct stat st {};
        if (::stat(QFile::encodeName(target).constData(), &st) != 0)
            return 0644;
        return st.st_mode & 07777;
    }
    QByteArray name_;
    int fd_ = -1;
    bool renamed_ = false;
};

void syncFolder(const QString& target) {
    const QByteArray dir = QFile::encodeName(QFileInfo(target).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return; // the rename is done; a folder that cannot be synced costs durability, not data
    ::fsync(fd);
    ::close(fd);
}

} // namespace

void writeFileAtomically(const QString& path, const QByteArray& bytes) {
    const QString target = QFileInfo(path).absoluteFilePath();
    TempFile temp(target);
    temp.copyModeFrom(target);
    temp.write(bytes, path);
    temp.renameTo(target);
    syncFolder(target);
}

} // namespace tavrel::office::embedded
