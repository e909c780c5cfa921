#pragma once
#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>

// The default label templates of the source tree.
inline QString templatePath(const QString& name) {
    return QStringLiteral(TAVREL_SOURCE_DIR "/templates/") + name;
}

// Writes a DataMatrix of `code` as the program's picture step does: zint's DataMatrix, Unicode
// input, square symbols only, default scale (2 pixels per module), a 24-bit BMP file.
void writeKizBmp(const QString& path, const QString& code);

// The first DataMatrix ZXing-C++ finds in an image, or none.
std::optional<QString> decodeDataMatrix(const QImage& image);

// Any barcode ZXing-C++ finds in an image: its text, its symbology identifier ("]d2", "]C0"…)
// and ZXing's name of its format.
struct DecodedBarcode {
    QString text;
    QString symbologyId;
    QString format;
};
std::optional<DecodedBarcode> decodeBarcode(const QImage& image);

// The black module grid found inside `area` of a rendered page: the symbol's bounding box and
// the lengths of the alternating runs of its top timing row and right timing column.
struct SymbolGrid {
    QRect box;
    std::vector<int> topRuns;
    std::vector<int> rightRuns;
};
SymbolGrid findSymbolGrid(const QImage& image, const QRect& area);

// Runs a command-line tool; its standard output, or none when it cannot run or fails.
std::optional<QByteArray> runTool(const QString& program, const QStringList& args, int timeoutMs = 60000);

// Renders page 1 of a PDF with pdftoppm (poppler-utils) at `dpi`, in grey.
QImage rasterisePdf(const QString& pdf, int dpi);
// The same with Ghostscript (the rasteriser CUPS's gstoraster runs), in grey.
QImage rasterisePdfWithGhostscript(const QString& pdf, int dpi);
// The page size of page 1 of a PDF in millimetres, from pdfinfo.
QSizeF pdfPageSizeMm(const QString& pdf);

// Readable failure messages for Qt texts.
#include <ostream>
#ifndef TAVREL_QSTRING_PRINTTO
#define TAVREL_QSTRING_PRINTTO
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ')';
}
inline void PrintTo(const QSize& s, std::ostream* os) {
    *os << "QSize(" << s.width() << " x " << s.height() << ')';
}
inline void PrintTo(const QPoint& p, std::ostream* os) {
    *os << "QPoint(" << p.x() << ", " << p.y() << ')';
}
#endif
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '[' << l.join(QStringLiteral("|")).toStdString() << ']';
}
