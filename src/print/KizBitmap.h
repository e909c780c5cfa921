#pragma once
#include <QByteArray>
#include <QString>

class QImage;

namespace tavrel::print {

// A 24-bit Windows bitmap file: 14-byte file header, 40-byte information header with both
// resolution fields 0, no colour table, pixel rows bottom-up, each padded to 4 bytes.
namespace kizbitmap {

QByteArray encode(const QImage& image);

// Writes the file through a temporary beside it and renames it into place, so a failed write
// leaves the earlier file whole and no half file behind. Fails with platform::FileWriteError
// (the file and the system's reason in Russian).
void save(const QImage& image, const QString& path);

} // namespace kizbitmap

} // namespace tavrel::print
