#pragma once
#include "report/PrintBackend.h"
#include "report/ui/PrinterResolutionCache.h"
#include <QPointer>
#include <QWidget>
#include <optional>

namespace tavrel::report {

// Prints through Qt's printing support to the system's printers (CUPS on Linux): the printer
// the template names, the number of copies, the print dialog when the template asks for it,
// and the template's own paper size with no margins.
//
// Qt hands CUPS a PDF that the printer's driver rasterises at the printer's own resolution, so
// the backend learns that resolution from CUPS (once per printer) and lays DataMatrix modules
// out in whole dots of it. The printer's calibration from the settings file (see
// PrinterCalibration.h) moves the label by whole dots and sets the driver's darkness.
// The print dialog, when asked for, opens over `parent`.
class QtPrintBackend : public PrintBackend {
  public:
    explicit QtPrintBackend(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    PrintResult print(const PrintJob& job) override;

    // Reads calibrations from this file instead of the program's settings file.
    void setSettingsFile(const QString& path) { settingsFile_ = path; }
    // Where printer resolutions come from (CUPS by default).
    void setResolutionLookup(PrinterResolutionCache::Lookup lookup) {
        resolutions_ = PrinterResolutionCache(std::move(lookup));
    }

  private:
    QPointer<QWidget> parent_;
    std::optional<QString> settingsFile_;
    PrinterResolutionCache resolutions_;
};

} // namespace tavrel::report
