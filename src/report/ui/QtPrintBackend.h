#pragma once
#include "report/PrintBackend.h"
#include "report/ui/PrinterResolutionCache.h"
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

namespace tavrel::report {

class CupsJobWatch;

// Prints through Qt's printing support to the system's printers (CUPS on Linux): the printer
// the template names, the number of copies, the print dialog when the template asks for it,
// and the template's own paper size with no margins.
//
// The labels are drawn into a PDF that the printer's driver rasterises at the printer's own
// resolution, so the backend learns that resolution from CUPS (once per printer) and lays
// DataMatrix modules out in whole dots of it. The PDF is handed to CUPS by the backend itself
// (Qt's own print path does not say whether CUPS took the job): a job counts as printed only
// when the scheduler accepted it; its refusal is an error with the scheduler's reason. Accepted
// jobs are followed for a while, and a job the printer stops or aborts is reported through the
// job's `lost`. The printer's calibration from the settings file (see
// PrinterCalibration.h) moves the label by whole dots and sets the driver's darkness.
// The print dialog, when asked for, opens over `parent`.
class QtPrintBackend : public PrintBackend {
  public:
    explicit QtPrintBackend(QWidget* parent = nullptr);
    ~QtPrintBackend() override;
    void setParent(QWidget* parent) { parent_ = parent; }
    PrintResult print(const PrintJob& job) override;

    // Reads calibrations from this file instead of the program's settings file.
    void setSettingsFile(const QString& path) { settingsFile_ = path; }
    // Where printer resolutions come from (CUPS by default).
    void setResolutionLookup(PrinterResolutionCache::Lookup lookup) {
        resolutions_ = PrinterResolutionCache(std::move(lookup));
    }

    CupsJobWatch& jobWatch() { return *watch_; }

  private:
    QPointer<QWidget> parent_;
    std::unique_ptr<CupsJobWatch> watch_;
    std::optional<QString> settingsFile_;
    PrinterResolutionCache resolutions_;
};

} // namespace tavrel::report
