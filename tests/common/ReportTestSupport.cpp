#include "ReportTestSupport.h"
#include <QRegularExpression>
#include <QTemporaryDir>
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#include <zint.h>

void writeKizBmp(const QString& path, const QString& code) {
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = 71; // DataMatrix
    symbol->input_mode = UNICODE_MODE;
    symbol->option_3 = 928; // square symbols only
    const QByteArray data = code.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer(
        symbol, reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()), 0);
    QImage image;
    if (rc < ZINT_ERROR)
        image = QImage(symbol->bitmap, symbol->bitmap_width, symbol->bitmap_height, symbol->bitmap_width * 3,
                       QImage::Format_RGB888)
                    .copy();
    ZBarcode_Delete(symbol);
    if (image.isNull() || !image.save(path, "BMP"))
        throw std::runtime_error("kiz.bmp could not be made");
}

std::optional<QString> decodeDataMatrix(const QImage& image) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::DataMatrix);
    hints.setTryHarder(true);
    const ZXing::Result r =
        ZXing::ReadBarcode(ZXing::ImageView(grey.constBits(), grey.width(), grey.height(),
                                            ZXing::ImageFormat::Lum, int(grey.bytesPerLine())),
                           hints);
    if (!r.isValid())
        return std::nullopt;
    return QString::fromStdString(r.text());
}

std::optional<DecodedBarcode> decodeBarcode(const QImage& image) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    const ZXing::Result r =
        ZXing::ReadBarcode(ZXing::ImageView(grey.constBits(), grey.width(), grey.height(),
                                            ZXing::ImageFormat::Lum, int(grey.bytesPerLine())),
                           hints);
    if (!r.isValid())
        return std::nullopt;
    return DecodedBarcode{QString::fromStdString(r.text()), QString::fromStdString(r.symbologyIdentifier()),
                          QString::fromStdString(ZXing::ToString(r.format()))};
}

SymbolGrid findSymbolGrid(const QImage& image, const QRect& area) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    auto dark = [&](int x, int y) { return grey.pixelColor(x, y).value() < 128; };
    SymbolGrid g;
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    const QRect a = area.intersected(grey.rect());
    for (int y = a.top(); y <= a.bottom(); ++y) {
        for (int x = a.left(); x <= a.right(); ++x) {
            if (dark(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0)
        return g;
    g.box = QRect(QPoint(left, top), QPoint(right, bottom));
    auto runs = [&](auto at, int from, int to) {
        std::vector<int> out;
        int run = 0;
        bool state = at(from);
        for (int i = from; i <= to; ++i) {
            if (at(i) != state) {
                out.push_back(run);
                run = 0;
                state = !state;
            }
            ++run;
        }
        out.push_back(run);
        return out;
    };
    g.topRuns = runs([&](int x) { return dark(x, top); }, left, right);
    g.rightRuns = runs([&](int y) { return dark(right, y); }, top, bottom);
    return g;
}

std::optional<QByteArray> runTool(const QString& program, const QStringList& args, int timeoutMs) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(timeoutMs) || !p.waitForFinished(timeoutMs) ||
        p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return p.readAllStandardOutput();
}

QImage rasterisePdf(const QString& pdf, int dpi) {
    QTemporaryDir dir;
    const QString prefix = dir.path() + QStringLiteral("/page");
    if (!runTool(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"), QStringLiteral("-png"),
                  QStringLiteral("-singlefile"), QStringLiteral("-f"), QStringLiteral("1"),
                  QStringLiteral("-l"), QStringLiteral("1"), pdf, prefix}))
        return QImage();
    return QImage(prefix + QStringLiteral(".png"));
}

QImage rasterisePdfWithGhostscript(const QString& pdf, int dpi) {
    QTemporaryDir dir;
    const QString png = dir.path() + QStringLiteral("/page.png");
    if (!runTool(QStringLiteral("gs"),
                 {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
                  QStringLiteral("-dNOPAUSE"), QStringLiteral("-dFirstPage=1"),
                  QStringLiteral("-dLastPage=1"), QStringLiteral("-sDEVICE=pnggray"),
                  QStringLiteral("-r%1").arg(dpi), QStringLiteral("-sOutputFile=") + png, pdf}))
        return QImage();
    return QImage(png);
}

QSizeF pdfPageSizeMm(const QString& pdf) {
    const std::optional<QByteArray> info = runTool(QStringLiteral("pdfinfo"), {pdf});
    if (!info)
        return QSizeF();
    const QRegularExpression re(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"));
    const QRegularExpressionMatch m = re.match(QString::fromUtf8(*info));
    if (!m.hasMatch())
        return QSizeF();
    return QSizeF(m.captured(1).toDouble() * 25.4 / 72, m.captured(2).toDouble() * 25.4 / 72);
}
