#include "report/PrinterRaster.h"
#include "report/ReportModel.h"
#include <cmath>
#include <numeric>

namespace tavrel::report {

namespace {

// Page coordinates come from millimetres and 96-dpi pixels, so a box edge meant to be on a dot
// can come out a hair beside it; such hairs are not worth a dot.
constexpr double kHair = 1e-6;

// How far painted edges stay inside their dots. The rasterisers CUPS runs on a PDF treat an edge
// that lies exactly on a dot boundary differently: Poppler (pdftoraster) takes the dot after a
// right or bottom edge too (a module one dot wider), Ghostscript rounds; an edge a sixteenth of
// a dot inside gives the same dots in both (measured with both, at 203 and 300 dpi).
constexpr double kEdgeInset = 1.0 / 16;

int firstWholeDot(double edge) {
    return int(std::ceil(edge - kHair));
}
int lastWholeDot(double edge) {
    return int(std::floor(edge + kHair));
}

// The whole-dot span inside [from, to): its start and length.
std::pair<int, int> wholeSpan(double from, double to) {
    const int start = firstWholeDot(from);
    return {start, qMax(0, lastWholeDot(to) - start)};
}

} // namespace

double PrinterRaster::dotsPerUnitX() const {
    return dpiX / 25.4 / kFrPxPerMm;
}

double PrinterRaster::dotsPerUnitY() const {
    return dpiY / 25.4 / kFrPxPerMm;
}

QRectF PrinterRaster::toDots(const QRectF& page) const {
    const double sx = dotsPerUnitX();
    const double sy = dotsPerUnitY();
    return QRectF(page.left() * sx, page.top() * sy, page.width() * sx, page.height() * sy);
}

QRectF PrinterRaster::fromDots(const QRectF& dots) const {
    const double sx = dotsPerUnitX();
    const double sy = dotsPerUnitY();
    return QRectF(dots.left() / sx, dots.top() / sy, dots.width() / sx, dots.height() / sy);
}

QRectF PrinterRaster::paintRect(const QRect& dots) const {
    return fromDots(QRectF(dots.left() + kEdgeInset, dots.top() + kEdgeInset, dots.width() - 2 * kEdgeInset,
                           dots.height() - 2 * kEdgeInset));
}

int PrinterRaster::mmToDotsX(double mm) const {
    return int(std::lround(mm * dpiX / 25.4));
}

int PrinterRaster::mmToDotsY(double mm) const {
    return int(std::lround(mm * dpiY / 25.4));
}

std::optional<ModulePlacement> placeModules(const QRectF& boxDots, QSize modules, bool keepAspect,
                                            bool center) {
    if (modules.width() <= 0 || modules.height() <= 0)
        return std::nullopt;
    const QRectF box = boxDots.normalized();
    const auto [left, width] = wholeSpan(box.left(), box.right());
    const auto [top, height] = wholeSpan(box.top(), box.bottom());
    int kx = width / modules.width();
    int ky = height / modules.height();
    if (keepAspect)
        kx = ky = qMin(kx, ky);
    if (kx < 1 || ky < 1)
        return std::nullopt;
    const QSize size(modules.width() * kx, modules.height() * ky);
    QPoint at(left, top);
    if (center)
        at += QPoint((width - size.width()) / 2, (height - size.height()) / 2);
    return ModulePlacement{QRect(at, size), kx, ky};
}

BarPlacement placeBars(const QRectF& boxDots, const std::vector<int>& widths, bool center) {
    BarPlacement out;
    const int modules = std::accumulate(widths.begin(), widths.end(), 0);
    if (modules <= 0)
        return out;
    const QRectF box = boxDots.normalized();
    const auto [left, width] = wholeSpan(box.left(), box.right());
    const auto [top, height] = wholeSpan(box.top(), box.bottom());
    const int k = width / modules;
    if (k < 1 || height < 1)
        return out;
    out.dotsPerModule = k;
    int x = left + (center ? (width - modules * k) / 2 : 0);
    for (size_t i = 0; i < widths.size(); ++i) {
        const int w = widths[i] * k;
        if (i % 2 == 0 && w > 0)
            out.bars.emplace_back(x, top, w, height);
        x += w;
    }
    return out;
}

} // namespace tavrel::report
