#pragma once
#include "report/PreparedReport.h"
#include <QString>
#include <functional>
#include <memory>

namespace tavrel::report {

enum class PrintResult {
    Printed,        // the print system accepted the job
    Cancelled,      // the operator cancelled the print dialog; nothing printed
    NothingToPrint, // the report is empty (no template loaded); nothing printed
};

// One print job: the prepared pages and the print settings of the template.
struct PrintJob {
    const PreparedReport* pages = nullptr;
    QString printerName; // as the template names it; empty or "Default": the system's default printer
    int copies = 1;
    bool showDialog = true;
    QString title; // the job's name in the print queue
    // Called later, from the event loop, when the print system stopped or aborted the job after
    // accepting it (no paper, head open): `why` names the printer and its reason. `waiting`: the
    // job waits in the queue of a stopped printer and comes out once the printer goes on again
    // (it must not be printed a second time); otherwise the job is gone. Backends that cannot
    // follow their jobs never call it.
    std::function<void(const QString& why, bool waiting)> lost;
};

// Where print jobs go: the program hands a report its backend (QtPrintBackend prints through
// Qt to the system's printers, CUPS; the tests' PdfCaptureBackend writes each job as a PDF).
// A backend reports failures (an unknown printer, a printing error, a job the print system
// refused) by throwing AppError, before anything has been printed where it can tell.
class PrintBackend {
  public:
    virtual ~PrintBackend() = default;
    virtual PrintResult print(const PrintJob& job) = 0;
};

// True for the printer names that mean "the system's default printer".
bool isDefaultPrinterName(const QString& name);

} // namespace tavrel::report
