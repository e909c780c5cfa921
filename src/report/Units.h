#pragma once
#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace tavrel::report {

// Lengths in templates are pixels at 96 dpi ("template units"), converted to millimetres with
// the format's own factor, a truncation of 96 / 25.4: files hold the numbers it gives.
inline constexpr double kFrPxPerMm = 3.77953;
inline constexpr double kMmPerInch = 25.4;

constexpr double unitsFromMm(double mm) {
    return mm * kFrPxPerMm;
}
constexpr double mmFromUnits(double units) {
    return units / kFrPxPerMm;
}
inline QPointF unitsFromMm(const QPointF& mm) {
    return mm * kFrPxPerMm;
}
inline QPointF mmFromUnits(const QPointF& units) {
    return units / kFrPxPerMm;
}
inline QSizeF unitsFromMm(const QSizeF& mm) {
    return mm * kFrPxPerMm;
}
inline QSizeF mmFromUnits(const QSizeF& units) {
    return units / kFrPxPerMm;
}
inline QRectF unitsFromMm(const QRectF& mm) {
    return QRectF(unitsFromMm(mm.x()), unitsFromMm(mm.y()), unitsFromMm(mm.width()),
                  unitsFromMm(mm.height()));
}
inline QRectF mmFromUnits(const QRectF& units) {
    return QRectF(mmFromUnits(units.x()), mmFromUnits(units.y()), mmFromUnits(units.width()),
                  mmFromUnits(units.height()));
}

// Device pixels per millimetre at a resolution in dots per inch, and back.
constexpr double pixelsPerMm(double dpi) {
    return dpi / kMmPerInch;
}
constexpr double dpiFromPixelsPerMm(double perMm) {
    return perMm * kMmPerInch;
}
// A length in millimetres as device pixels at `dpi` (not rounded).
constexpr double pixelsFromMm(double mm, double dpi) {
    return mm * dpi / kMmPerInch;
}
// Device pixels per template unit at `dpi`: the scale a painter in template units needs.
constexpr double pixelsPerUnit(double dpi) {
    return pixelsPerMm(dpi) / kFrPxPerMm;
}

} // namespace tavrel::report
