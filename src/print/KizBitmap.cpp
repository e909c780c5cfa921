#include "print/KizBitmap.h"
#include "platform/AppError.h"
#include <QFile>
#include <QImage>
#include <cerrno>
#include <cstring>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#else
#include <QSaveFile>
#endif

namespace tavrel::print {

namespace kizbitmap {
namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int kPixelOffset = kFileHeaderSize + kInfoHeaderSize;

void put16(char*& at, quint16 v) {
    at[0] = char(v & 0xFF);
    at[1] = char(v >> 8);
    at += 2;
}

void put32(char*& at, quint32 v) {
    for (int i = 0; i < 4; ++i)
        at[i] = char((v >> (8 * i)) & 0xFF);
    at += 4;
}

} // namespace

QByteArray encode(const QImage& source) {
    // Blue, green, red in memory: the rows go to the file as they are.
    const QImage image =
        source.format() == QImage::Format_BGR888 ? source : source.convertToFormat(QImage::Format_BGR888);
    const int w = image.width();
    const int h = image.height();
    const qsizetype rowBytes = qsizetype(w) * 3;
    const qsizetype stride = (rowBytes + 3) & ~qsizetype(3);
    const qsizetype imageSize = stride * h;

    QByteArray bytes(kPixelOffset + imageSize, '\0');
    char* at = bytes.data();
    *at++ = 'B';
    *at++ = 'M';
    put32(at, quint32(bytes.size()));
    put16(at, 0);
    put16(at, 0);
    put32(at, kPixelOffset);

    put32(at, kInfoHeaderSize);
    put32(at, quint32(w));
    put32(at, quint32(h)); // positive: bottom-up rows
    put16(at, 1);          // planes
    put16(at, 24);         // bits per pixel
    put32(at, 0);          // no compression
    put32(at, quint32(imageSize));
    put32(at, 0); // horizontal resolution
    put32(at, 0); // vertical resolution
    put32(at, 0); // colours used
    put32(at, 0); // important colours

    for (int r = 0; r < h; ++r) {
        std::memcpy(at, image.constScanLine(h - 1 - r), size_t(rowBytes));
        at += stride; // the padding stays zero
    }
    return bytes;
}

void save(const QImage& image, const QString& path) {
    const QByteArray bytes = encode(image);
#ifndef Q_OS_UNIX
    // Elsewhere Qt's own atomic save does the same, at the price of a sync to disk.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw platform::AppError(file.errorString());
#else
    const QByteArray target = QFile::encodeName(path);

    // A fresh file beside the target; O_EXCL leaves any other file of that name alone.
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary =
            target + '.' + QByteArray::number(qint64(::getpid())) + '.' + QByteArray::number(attempt) + '~';
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt == 99))
            throw platform::AppError(qt_error_string(errno));
    }
    const auto fail = [&](int error) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.constData());
        throw platform::AppError(qt_error_string(error));
    };
    // Every short write is continued: a full disk or a size limit shows on the write that
    // takes nothing, with the system's error.
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail(n < 0 ? errno : EIO);
        done += qsizetype(n);
    }
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        fail(errno);
    // The picture is made again by every picture step, so it is not synced to disk: the rename
    // only has to keep readers from ever seeing half a file.
    if (::rename(temporary.constData(), target.constData()) != 0)
        fail(errno);
#endif
}

} // namespace kizbitmap

} // namespace tavrel::print
