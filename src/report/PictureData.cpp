#include "report/PictureData.h"
#include <QBuffer>
#include <QtEndian>

namespace tavrel::report {

namespace {

// Graphic classes whose data is the image file preceded by its 32-bit length.
bool hasLengthPrefix(const QByteArray& cls) {
    return cls == "TBitmap" || cls == "TJPEGImage" || cls == "TMetafile" || cls == "TGIFImage";
}

} // namespace

bool PictureData::fromPropData(const QByteArray& hex, PictureData* out) {
    *out = PictureData();
    const QByteArray blob = QByteArray::fromHex(hex);
    // 04 "Data" 0A <uint32 length> <payload>
    if (blob.size() < 10 || blob[0] != 4 || blob.mid(1, 4) != "Data" || blob[5] != 0x0A)
        return false;
    const quint32 length = qFromLittleEndian<quint32>(blob.constData() + 6);
    const QByteArray payload = blob.mid(10, length);
    if (payload.isEmpty() || quint32(payload.size()) != length)
        return false;
    const int nameLength = quint8(payload[0]);
    if (payload.size() < 1 + nameLength)
        return false;
    const QByteArray cls = payload.mid(1, nameLength);
    QByteArray data = payload.mid(1 + nameLength);
    if (hasLengthPrefix(cls)) {
        if (data.size() < 4)
            return false;
        const quint32 n = qFromLittleEndian<quint32>(data.constData());
        data = data.mid(4, n);
    }
    out->graphicClass = QString::fromLatin1(cls);
    out->fileBytes = data;
    out->image = QImage::fromData(data);
    return true;
}

PictureData PictureData::fromFileBytes(const QByteArray& bytes) {
    PictureData p;
    p.image = QImage::fromData(bytes);
    if (bytes.startsWith("BM")) {
        p.graphicClass = QStringLiteral("TBitmap");
        p.fileBytes = bytes;
    } else if (bytes.startsWith("\x89PNG")) {
        p.graphicClass = QStringLiteral("TPngImage");
        p.fileBytes = bytes;
    } else if (bytes.startsWith("\xFF\xD8")) {
        p.graphicClass = QStringLiteral("TJPEGImage");
        p.fileBytes = bytes;
    } else if (!p.image.isNull()) {
        QBuffer buffer(&p.fileBytes);
        buffer.open(QIODevice::WriteOnly);
        p.image.save(&buffer, "PNG");
        p.graphicClass = QStringLiteral("TPngImage");
    }
    return p;
}

PictureData PictureData::fromImage(const QImage& image) {
    PictureData p;
    p.graphicClass = QStringLiteral("TPngImage");
    p.image = image;
    QBuffer buffer(&p.fileBytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return p;
}

QByteArray PictureData::toPropData() const {
    const QByteArray cls = graphicClass.toLatin1();
    QByteArray payload;
    payload += char(cls.size());
    payload += cls;
    if (hasLengthPrefix(cls)) {
        char n[4];
        qToLittleEndian<quint32>(quint32(fileBytes.size()), n);
        payload += QByteArray(n, 4);
    }
    payload += fileBytes;
    QByteArray blob("\x04"
                    "Data"
                    "\x0A",
                    6);
    char n[4];
    qToLittleEndian<quint32>(quint32(payload.size()), n);
    blob += QByteArray(n, 4);
    blob += payload;
    return blob.toHex().toUpper();
}

} // namespace tavrel::report
