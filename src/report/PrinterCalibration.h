#pragma once
#include <QString>
#include <optional>

namespace tavrel::report {

// What a desk sets per printer so its labels sit right on its stock, without editing templates.
// The settings file holds a section per printer, named after the printer as the system knows it
// (the CUPS queue name):
//
//   [Printer:Zebra_GK420t]
//   OffsetX=0,5      ; millimetres to the right (negative: to the left); point or comma
//   OffsetY=-1.25    ; millimetres down (negative: up)
//   Darkness=18      ; 1–30, the driver's darkness; empty or missing: the driver's own setting
//
// Missing keys mean no offset and the driver's darkness. On a printer whose resolution is known
// the offsets move the label by whole dots (the nearest), so DataMatrix modules stay whole.
struct PrinterCalibration {
    double offsetXmm = 0;
    double offsetYmm = 0;
    std::optional<int> darkness;

    bool operator==(const PrinterCalibration&) const = default;
};

// The section name of a printer's calibration.
QString printerCalibrationSection(const QString& printerName);

// Reads a printer's calibration from the settings file. A value that is not a number in range
// throws AppError naming the section, key and value; it never silently counts as zero.
PrinterCalibration readPrinterCalibration(const QString& settingsFile, const QString& printerName);
// The same from the program's settings file; no calibration while the program has none.
PrinterCalibration readPrinterCalibration(const QString& printerName);

// One offset value as written in the settings file: a decimal number with a point or a comma,
// at most 100 mm either way; empty means 0. None when it is not such a number.
std::optional<double> parseOffsetMm(const QString& text);

} // namespace tavrel::report
