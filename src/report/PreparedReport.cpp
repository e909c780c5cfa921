#include "report/PreparedReport.h"
#include "report/MemoTags.h"
#include <QCache>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <cmath>
#include <memory>
#include <numeric>

namespace tavrel::report {

namespace {

QPen framePen(const FrameSpec& f) {
    QPen pen(f.color.isValid() ? f.color : QColor(Qt::black));
    pen.setWidthF(f.width);
    pen.setStyle(f.style);
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

void drawFrame(QPainter& p, const QRectF& r, const FrameSpec& f) {
    if (!f.sides)
        return;
    p.setPen(framePen(f));
    if (f.sides & FrameSide::Left)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (f.sides & FrameSide::Right)
        p.drawLine(r.topRight(), r.bottomRight());
    if (f.sides & FrameSide::Top)
        p.drawLine(r.topLeft(), r.topRight());
    if (f.sides & FrameSide::Bottom)
        p.drawLine(r.bottomLeft(), r.bottomRight());
}

QFont makeFont(const FontSpec& fontSpec) {
    QFont font(fontSpec.name);
    font.setPixelSize(qMax(1, std::abs(fontSpec.height)));
    font.setBold(fontSpec.style.testFlag(FontStyle::Bold));
    font.setItalic(fontSpec.style.testFlag(FontStyle::Italic));
    font.setUnderline(fontSpec.style.testFlag(FontStyle::Underline));
    font.setStrikeOut(fontSpec.style.testFlag(FontStyle::StrikeOut));
    // Outlines without hinting keep text the same width at every resolution.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// A memo's text laid out in lines, independent of the device it is drawn on.
struct LaidOutText {
    std::vector<std::unique_ptr<QTextLayout>> layouts; // one per paragraph
    double height = 0;
    QRectF bounds; // of every line's natural text, from the first line's top left
};

// Labels repeat most of their texts (the sticker text, the article) from one label to the next:
// the layouts of recent texts are kept, by text, font, box width and text options.
LaidOutText& laidOut(const ReportObject& o, const QString& t, double boxWidth) {
    static thread_local QCache<QString, LaidOutText> recent(1 << 18); // cost: characters
    const QFont font = makeFont(o.font);
    const double width = qMax(1.0, boxWidth - 2 * o.gapX);
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|")
                            .arg(font.key())
                            .arg(int(o.wordWrap))
                            .arg(int(o.hAlign))
                            .arg(width, 0, 'g', 17)
                            .arg(o.lineSpacing, 0, 'g', 17)
                            .arg(int(o.allowHtmlTags)) +
                        t;
    if (LaidOutText* found = recent.object(key))
        return *found;
    auto laid = std::make_unique<LaidOutText>();
    QTextOption option;
    option.setWrapMode(o.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    switch (o.hAlign) {
    case HAlign::Left:
        option.setAlignment(Qt::AlignLeft);
        break;
    case HAlign::Right:
        option.setAlignment(Qt::AlignRight);
        break;
    case HAlign::Center:
        option.setAlignment(Qt::AlignHCenter);
        break;
    case HAlign::Block:
        option.setAlignment(Qt::AlignJustify);
        break;
    }
    double y = 0;
    bool firstLine = true;
    for (const MemoParagraph& paragraph : memoParagraphs(t, o.allowHtmlTags)) {
        auto layout = std::make_unique<QTextLayout>(paragraph.text, font);
        layout->setTextOption(option);
        layout->setFormats(paragraph.formats);
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            if (!firstLine)
                y += o.lineSpacing;
            firstLine = false;
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            laid->bounds |= line.naturalTextRect();
            y += line.height();
        }
        layout->endLayout();
        laid->layouts.push_back(std::move(layout));
    }
    laid->height = y;
    const qsizetype cost = key.size() + 64;
    if (cost > recent.maxCost()) { // kept only until the next text too long for the cache
        static thread_local std::unique_ptr<LaidOutText> uncached;
        uncached = std::move(laid);
        return *uncached;
    }
    LaidOutText& result = *laid;
    recent.insert(key, laid.release(), cost);
    return result;
}

void drawMemo(QPainter& p, const ReportObject& o, const QString& text) {
    const QRectF r = o.rect.normalized();
    if (o.fill.isValid())
        p.fillRect(r, o.fill);
    if (!text.isEmpty()) {
        p.save();
        const int angle = ((o.rotation % 360) + 360) % 360;
        if (o.clipped && angle != 0)
            p.setClipRect(r, Qt::IntersectClip);
        // Turned text is laid out in a box of its own, turned counter-clockwise about the
        // object's centre: a quarter turn swaps the box's width and height.
        QRectF box = r;
        if (angle != 0) {
            p.translate(r.center());
            p.rotate(-angle);
            const QSizeF size = angle == 90 || angle == 270 ? r.size().transposed() : r.size();
            box = QRectF(QPointF(-size.width() / 2, -size.height() / 2), size);
        }
        QString t = text;
        t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        if (t.endsWith(QLatin1Char('\n'))) // a line break at the end opens no further line
            t.chop(1);
        const LaidOutText& laid = laidOut(o, t, box.width());
        const double y = laid.height;
        double top = box.top() + o.gapY;
        if (o.vAlign == VAlign::Bottom)
            top = box.bottom() - o.gapY - y;
        else if (o.vAlign == VAlign::Center)
            top = box.top() + (box.height() - y) / 2;
        // As QPainter::drawText does, upright text is clipped only when its lines leave the box.
        const QPointF origin(box.left() + o.gapX, top);
        if (o.clipped && angle == 0 && !r.contains(laid.bounds.translated(origin)))
            p.setClipRect(r, Qt::IntersectClip);
        p.setPen(o.font.color);
        for (const auto& layout : laid.layouts)
            layout->draw(&p, origin);
        p.restore();
    }
    drawFrame(p, r, o.frame);
}

// For a picture of only black and white pixels (a DataMatrix symbol, say): the size in image
// pixels of its modules, the greatest common divisor of all its runs; 0 for other pictures.
int moduleSize(const QImage& image) {
    if (image.isNull() || image.width() > 1000 || image.height() > 1000)
        return 0;
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    std::vector<const QRgb*> rows(size_t(img.height()));
    for (int y = 0; y < img.height(); ++y)
        rows[size_t(y)] = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    auto dark = [&](int x, int y) { return (rows[size_t(y)][x] & 0xFFFFFF) == 0; };
    int g = 0;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        int run = 0;
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = row[x] & 0xFFFFFF;
            if (c != 0 && c != 0xFFFFFF)
                return 0;
            if (x > 0 && (c == 0) != ((row[x - 1] & 0xFFFFFF) == 0)) {
                g = std::gcd(g, run);
                run = 0;
            }
            ++run;
        }
        g = std::gcd(g, run);
    }
    for (int x = 0; x < img.width() && g > 1; ++x) {
        int run = 0;
        for (int y = 0; y < img.height(); ++y) {
            if (y > 0 && dark(x, y) != dark(x, y - 1)) {
                g = std::gcd(g, run);
                run = 0;
            }
            ++run;
        }
        g = std::gcd(g, run);
    }
    if (g <= 0 || img.width() % g != 0 || img.height() % g != 0)
        return 0;
    return g;
}

// The same, remembered for the pictures drawn lately: a template's fixed pictures come back on
// every label.
int moduleSizeOf(const QImage& image) {
    static thread_local QCache<qint64, int> known(64);
    if (const int* found = known.object(image.cacheKey()))
        return *found;
    const int module = moduleSize(image);
    known.insert(image.cacheKey(), new int(module));
    return module;
}

QImage withTransparency(const QImage& image, const QColor& key) {
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb k = (key.isValid() ? key.rgb() : out.pixel(0, out.height() - 1)) & 0xFFFFFF;
    for (int y = 0; y < out.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if ((row[x] & 0xFFFFFF) == k)
                row[x] = 0;
        }
    }
    return out;
}

// Draws a module picture so that every module covers the same whole number of device pixels:
// the largest that fits the object. When the printer's raster is known, the pixels that count
// are the printer's dots, not those of the device painted on (a PDF that CUPS rasterises).
// Returns false when not even one pixel per module fits.
bool drawModules(QPainter& p, const ReportObject& o, const QImage& image, int module,
                 const PrinterRaster& raster) {
    const int modulesX = image.width() / module;
    const int modulesY = image.height() / module;
    const QImage modules =
        module == 1 ? image : image.scaled(modulesX, modulesY, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (raster.isKnown()) {
        const auto placed = placeModules(raster.toDots(o.rect.normalized()), QSize(modulesX, modulesY),
                                         o.keepAspectRatio, o.center);
        if (!placed)
            return false;
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(raster.paintRect(placed->dots), modules);
        p.restore();
        return true;
    }
    const QRectF device = p.worldTransform().mapRect(o.rect.normalized());
    int kx = int(std::floor(device.width() / modulesX + 1e-9));
    int ky = int(std::floor(device.height() / modulesY + 1e-9));
    if (o.keepAspectRatio)
        kx = ky = qMin(kx, ky);
    if (kx < 1 || ky < 1)
        return false;
    const QSize size(modulesX * kx, modulesY * ky);
    QPointF origin = device.topLeft();
    if (o.center)
        origin += QPointF((device.width() - size.width()) / 2, (device.height() - size.height()) / 2);
    const QPoint at(int(std::lround(origin.x())), int(std::lround(origin.y())));
    p.save();
    p.resetTransform();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (p.device() && p.device()->devType() == QInternal::Image) {
        p.drawImage(at, modules.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    } else {
        p.drawImage(QRect(at, size), modules);
    }
    p.restore();
    return true;
}

void drawPicture(QPainter& p, const ReportObject& o, const PrinterRaster& raster) {
    const QRectF r = o.rect.normalized();
    if (o.fill.isValid())
        p.fillRect(r, o.fill);
    QImage image = o.picture.image;
    if (!image.isNull()) {
        if (o.transparent)
            image = withTransparency(image, o.transparentColor);
        const int module = o.stretched && !o.highQuality && !o.transparent ? moduleSizeOf(image) : 0;
        if (module == 0 || !drawModules(p, o, image, module, raster)) {
            QRectF dest = r;
            const QSizeF imageSize(image.width(), image.height());
            if (!o.stretched) {
                dest = QRectF(r.topLeft(), imageSize);
            } else if (o.keepAspectRatio) {
                const double scale = qMin(r.width() / imageSize.width(), r.height() / imageSize.height());
                dest = QRectF(r.topLeft(), imageSize * scale);
            }
            if (o.center)
                dest.moveCenter(r.center());
            p.save();
            p.setClipRect(r, Qt::IntersectClip);
            p.setRenderHint(QPainter::SmoothPixmapTransform, o.highQuality);
            p.drawImage(dest, image);
            p.restore();
        }
    }
    drawFrame(p, r, o.frame);
}

void drawLine(QPainter& p, const ReportObject& o) {
    p.setPen(framePen(o.frame));
    const QRectF& r = o.rect;
    if (o.diagonal || (r.width() != 0 && r.height() != 0))
        p.drawLine(r.topLeft(), QPointF(r.left() + r.width(), r.top() + r.height()));
    else if (r.height() == 0)
        p.drawLine(r.topLeft(), QPointF(r.left() + r.width(), r.top()));
    else
        p.drawLine(r.topLeft(), QPointF(r.left(), r.top() + r.height()));
}

void drawShape(QPainter& p, const ReportObject& o) {
    const QRectF r = o.rect.normalized();
    p.setPen(framePen(o.frame));
    p.setBrush(o.fill.isValid() ? QBrush(o.fill) : QBrush(Qt::NoBrush));
    switch (o.shape) {
    case ShapeKind::Rectangle:
        p.drawRect(r);
        break;
    case ShapeKind::RoundRectangle: {
        const double radius = o.curve > 0 ? o.curve * 2 : qMin(r.width(), r.height()) / 4;
        p.drawRoundedRect(r, radius, radius);
        break;
    }
    case ShapeKind::Ellipse:
        p.drawEllipse(r);
        break;
    case ShapeKind::Triangle:
        p.drawPolygon(QPolygonF({r.bottomLeft(), QPointF(r.center().x(), r.top()), r.bottomRight()}));
        break;
    case ShapeKind::Diamond:
        p.drawPolygon(QPolygonF({QPointF(r.center().x(), r.top()), QPointF(r.right(), r.center().y()),
                                 QPointF(r.center().x(), r.bottom()), QPointF(r.left(), r.center().y())}));
        break;
    case ShapeKind::Diagonal1:
        p.drawLine(r.bottomLeft(), r.topRight());
        break;
    case ShapeKind::Diagonal2:
        p.drawLine(r.topLeft(), r.bottomRight());
        break;
    }
    p.setBrush(Qt::NoBrush);
}

// A DataMatrix, QR or Aztec symbol for a printer whose dots are known: its modules placed in whole printer dots
// inside the box less its quiet zone, and drawn as the module grid itself, so the page holds
// the grid exactly on those dots whatever resolution the page is later read at. False when it
// does not apply (turned, or not one dot per module fits): then it is drawn as on any device.
bool paintBarcodeInDots(QPainter& painter, const PreparedObject& po, const PrinterRaster& raster) {
    const BarcodeSymbol& symbol = *po.symbol;
    // Square-module matrix symbols only; a stacked code's rows are taller than its modules.
    const int kind = zintSymbology(po.object.barcode.barType);
    const bool squareModules = kind == zintSymbology(QStringLiteral("bcCodeDataMatrix")) ||
                               kind == zintSymbology(QStringLiteral("bcCodeQR")) ||
                               kind == zintSymbology(QStringLiteral("bcCodeAztec"));
    if (!squareModules || po.object.rotation % 360 != 0 || symbol.modules.isNull())
        return false;
    const QSize modules = symbol.modules.size();
    const double quiet = qMax(0.0, po.object.barcode.quietZone);
    const QSizeF withQuiet(modules.width() + 2 * quiet, modules.height() + 2 * quiet);
    const QRectF box = raster.toDots(po.object.rect.normalized());
    // The dots per module that fit with the quiet zone, then the symbol placed centred.
    const int perModule =
        int(std::floor(qMin(box.width() / withQuiet.width(), box.height() / withQuiet.height())));
    if (perModule < 1)
        return false;
    const QSizeF symbolDots(modules.width() * perModule, modules.height() * perModule);
    const QRectF inner(box.center() - QPointF(symbolDots.width() / 2, symbolDots.height() / 2), symbolDots);
    const auto placed = placeModules(inner.adjusted(-0.5, -0.5, 0.5, 0.5), modules, true, true);
    if (!placed)
        return false;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(raster.paintRect(placed->dots), symbol.modules);
    painter.restore();
    return true;
}

} // namespace

void PreparedReport::paintPage(QPainter& painter, int page, double dpiX, double dpiY,
                               const PrinterRaster& raster) const {
    const PreparedPage& pg = pages.at(size_t(page));
    painter.save();
    painter.scale(pixelsPerUnit(dpiX), pixelsPerUnit(dpiY));
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (pg.color.isValid())
        painter.fillRect(QRectF(QPointF(0, 0), unitsFromMm(pg.paperMm)), pg.color);
    for (const PreparedObject& po : pg.objects) {
        switch (po.object.kind) {
        case ObjectKind::Memo:
            drawMemo(painter, po.object, po.text);
            break;
        case ObjectKind::Picture:
            drawPicture(painter, po.object, raster);
            break;
        case ObjectKind::Line:
            drawLine(painter, po.object);
            break;
        case ObjectKind::Shape:
            drawShape(painter, po.object);
            break;
        case ObjectKind::Barcode:
            // 2-D symbols go on the printer's dots; bars stay vector-sharp on the page, which
            // also keeps them exact for a PDF read at any other resolution.
            if (!(raster.isKnown() && po.symbol && !po.symbol->linear &&
                  paintBarcodeInDots(painter, po, raster)))
                paintBarcode(painter, po.object, po.symbol.get(), po.text);
            drawFrame(painter, po.object.rect.normalized(), po.object.frame);
            break;
        case ObjectKind::Other:
            break;
        }
    }
    drawFrame(painter, pg.printableArea, pg.frame);
    painter.restore();
}

QImage PreparedReport::renderImage(int page, double dpi) const {
    const QSizeF mm = pageSizeMm(page);
    QImage image(int(std::lround(pixelsFromMm(mm.width(), dpi))),
                 int(std::lround(pixelsFromMm(mm.height(), dpi))), QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    QPainter painter(&image);
    paintPage(painter, page, dpi, dpi);
    painter.end();
    return image;
}

} // namespace tavrel::report
