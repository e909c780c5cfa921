#include "print/KizBitmap.h"
#include "platform/AtomicFile.h"
#include <QImage>
#include <cstring>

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
    // The picture is made again by every picture step, so it is not synced to disk: the rename
    // only has to keep readers from ever seeing half a file.
    platform::writeFileAtomically(path, encode(image), platform::Durability::Unsynced);
}

} // namespace kizbitmap

} // namespace tavrel::print
