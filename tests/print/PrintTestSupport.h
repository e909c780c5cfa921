#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstring>
// Results carry UTF-8 text.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

// Marking codes shaped as the desk gets them: the 31-character identification code (GTIN and
// serial number), and the full clothing code with group separators before (91) and (92).
inline const QString kKi31 = QStringLiteral("0104601234567893215Ab3XyZ9kLmN0");
inline const QString kFullCode = QStringLiteral("0104601234567893215Ab3XyZ9kLmN0\x1D"
                                                "91EE06\x1D"
                                                "92dGhYu7+kLpQw3ZxCvBnMaSdFgHjKl0=1a2b3c4d5e6f7");

// Reads a DataMatrix symbol with an independent reader. zint draws no quiet zone, so the
// picture gets a white margin first.
inline ZXing::Result readDataMatrix(const QImage& picture, int margin = 8) {
    QImage framed(picture.width() + 2 * margin, picture.height() + 2 * margin, QImage::Format_Grayscale8);
    framed.fill(255);
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y)
        std::memcpy(framed.scanLine(y + margin) + margin, grey.constScanLine(y), size_t(grey.width()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::DataMatrix);
    hints.setTryRotate(false);
    return ZXing::ReadBarcode(ZXing::ImageView(framed.constBits(), framed.width(), framed.height(),
                                               ZXing::ImageFormat::Lum, int(framed.bytesPerLine())),
                              hints);
}

inline QString decodedText(const ZXing::Result& r) {
    return QString::fromStdString(r.text());
}

// Little-endian fields of a bitmap file.
inline quint32 le32(const QByteArray& b, int at) {
    return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8 | quint32(uchar(b[at + 2])) << 16 |
           quint32(uchar(b[at + 3])) << 24;
}
inline quint16 le16(const QByteArray& b, int at) {
    return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8);
}
