#pragma once
#include <QRectF>
#include <QSize>
#include <optional>
#include <vector>

namespace tavrel::report {

// The dot raster a printer's driver makes of a label page: the printer's own resolution, with
// dot 0 at the page's top left corner (where CUPS's label drivers start their raster).
//
// Labels are painted in millimetres onto whatever device Qt gives us (the print path is a PDF at
// 1200 dpi that CUPS rasterises at the printer's resolution). Anything that must come out in
// whole printer dots (DataMatrix modules, barcode bars) is placed in this raster's dots first
// and only then mapped back onto the page.
struct PrinterRaster {
    double dpiX = 0; // 0: the printer's resolution is not known; nothing is snapped to its dots
    double dpiY = 0;

    bool isKnown() const { return dpiX > 0 && dpiY > 0; }
    // Dots per unit of the template's page coordinates (format pixels).
    double dotsPerUnitX() const;
    double dotsPerUnitY() const;
    // A rectangle in page coordinates as a rectangle in dots of this raster, and back.
    QRectF toDots(const QRectF& page) const;
    QRectF fromDots(const QRectF& dots) const;
    // A whole-dot rectangle in page coordinates, ready to paint: its edges lie a sixteenth of a
    // dot inside its outermost dots, so that neither rasteriser CUPS uses for a PDF takes a dot
    // more or less at an edge that would otherwise sit exactly on a dot boundary.
    QRectF paintRect(const QRect& dots) const;
    // Millimetres as the nearest whole number of dots (calibration offsets keep the grid).
    int mmToDotsX(double mm) const;
    int mmToDotsY(double mm) const;
};

// Where a symbol of square modules goes in whole dots: every module the same whole number of
// dots along each axis, the symbol no larger than its box, as large as whole dots allow.
struct ModulePlacement {
    QRect dots; // the symbol's extent in dots of the raster
    int dotsPerModuleX = 0;
    int dotsPerModuleY = 0;
};

// Places `modules` (columns × rows) in `boxDots`: at its top left or centred (centring rounds
// to whole dots). With `keepAspect` the modules stay square. None when not one dot per module
// fits.
std::optional<ModulePlacement> placeModules(const QRectF& boxDots, QSize modules, bool keepAspect,
                                            bool center);

// Whole-dot bars for a 1-D barcode: the hook a barcode object calls before it paints.
// `widths` are the symbol's bar and space widths in modules, alternating and starting with a
// bar; the X dimension becomes the largest whole number of dots that lets the symbol fit
// `boxDots` (horizontally), so every bar and space is a whole number of dots. Each returned
// rectangle is one bar in dots of the raster, the full height of the box (rounded to whole
// dots); paint them with PrinterRaster::paintRect. Empty when not one dot per module fits.
struct BarPlacement {
    int dotsPerModule = 0;
    std::vector<QRect> bars;
};
BarPlacement placeBars(const QRectF& boxDots, const std::vector<int>& widths, bool center);

} // namespace tavrel::report
