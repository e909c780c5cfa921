#pragma once
#include "report/PrinterRaster.h"
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tavrel::report {

// The resolution a CUPS queue prints at: the queue's own "Resolution" default (lpoptions,
// else its PPD) and otherwise the printer's "printer-resolution-default" attribute. An unknown
// raster when the queue cannot be asked (no scheduler, no such queue, no resolution known).
PrinterRaster queryCupsPrinterRaster(const QString& printerName);

// A resolution option as CUPS writes it: "300dpi", "203x203dpi", "118dpcm". None otherwise.
std::optional<PrinterRaster> parseCupsResolution(const QString& text);

// Asks each printer once: later labels to the same printer take the answer from memory (asking
// the scheduler costs a round trip per label otherwise). Only known answers are kept, so a
// scheduler that was down is asked again next time.
class PrinterResolutionCache {
  public:
    using Lookup = std::function<PrinterRaster(const QString& printerName)>;
    explicit PrinterResolutionCache(Lookup lookup = queryCupsPrinterRaster) : lookup_(std::move(lookup)) {}

    PrinterRaster rasterOf(const QString& printerName);
    // The resolution a job prints at: one among the job's CUPS options (name, value, …; the
    // print dialog puts the driver options chosen there), else the printer's own.
    PrinterRaster rasterOfJob(const QString& printerName, const QStringList& cupsOptions);
    // Forgets every answer (a printer's driver settings were changed, say).
    void clear() { known_.clear(); }

  private:
    Lookup lookup_;
    QHash<QString, PrinterRaster> known_;
};

} // namespace tavrel::report
