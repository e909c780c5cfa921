#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

namespace tavrel::report {

// A picture as a template stores it: the graphic class name and the graphic's own bytes
// (a PNG, BMP or JPEG file), wrapped in the hex property blob of `Picture.PropData`.
struct PictureData {
    QString graphicClass; // "TPngImage", "TBitmap", "TJPEGImage", ...
    QByteArray fileBytes; // the image file itself
    QImage image;         // decoded; null when the class is one the engine cannot draw

    bool isEmpty() const { return fileBytes.isEmpty(); }

    // Decodes a `Picture.PropData` value. Returns false (and an empty picture) on malformed data.
    static bool fromPropData(const QByteArray& hex, PictureData* out);
    // Wraps image file bytes (BMP, PNG or JPEG; anything else is converted to PNG).
    static PictureData fromFileBytes(const QByteArray& bytes);
    // An image stored as PNG.
    static PictureData fromImage(const QImage& image);
    QByteArray toPropData() const;
};

} // namespace tavrel::report
