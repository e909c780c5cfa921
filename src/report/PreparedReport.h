#pragma once
#include "report/PrinterRaster.h"
#include "report/BarcodeObject.h"
#include "report/ReportModel.h"
#include <QSizeF>
#include <QStringList>
#include <memory>
#include <vector>

class QPainter;

namespace tavrel::report {

// An object placed on a prepared page: its template object, where it lands on the paper and,
// for text objects, the text with every expression replaced by its value; for barcodes, their
// data and the encoded symbol (none when the data cannot be encoded: `text` is then the
// object's error text).
struct PreparedObject {
    ReportObject object; // rect is absolute on the paper, in format pixels
    QString text;
    std::shared_ptr<const BarcodeSymbol> symbol;
};

struct PreparedPage {
    QSizeF paperMm;
    bool landscape = false;
    QColor color;
    FrameSpec frame;
    QRectF printableArea; // format pixels
    std::vector<PreparedObject> objects;
};

// The pages of a prepared label, ready to be painted on any device.
class PreparedReport {
  public:
    std::vector<PreparedPage> pages;
    // The objects of the template the engine cannot draw, once each, as "name (kind)".
    QStringList undrawable;

    int pageCount() const { return int(pages.size()); }
    QSizeF pageSizeMm(int page) const { return pages.at(size_t(page)).paperMm; }
    // Paints one page with the paper's top left corner at the painter's origin, for a device
    // of the given resolution in dots per inch. Lengths are exact millimetres at any resolution.
    // DataMatrix modules come out in whole pixels of the device, or, when the printer's raster
    // is given, in whole dots of the printer (the painter's origin must then be the page's top
    // left corner moved by whole dots of that raster, if at all).
    void paintPage(QPainter& painter, int page, double dpiX, double dpiY,
                   const PrinterRaster& raster = {}) const;
    // The page as an image of the given resolution, on white.
    QImage renderImage(int page, double dpi) const;
};

} // namespace tavrel::report
