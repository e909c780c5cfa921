#pragma once
#include "report/PreparedReport.h"
#include <QString>
#include <memory>

class QWidget;

enum class PrintResult {
    Printed,        // the pages went to the printer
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
};

// Where print jobs go. The report engine hands every job to one backend:
//  - QtPrintBackend (the default) prints through Qt to the system's printers (CUPS);
//  - PdfCaptureBackend writes each job as a PDF file into a folder, for tests.
// A Report uses the backend set on it, else the process-wide one (setProcessBackend), else a
// QtPrintBackend. A backend reports failures (an unknown printer, a printing error) by
// throwing AppError, before anything has been printed where it can tell.
class PrintBackend {
  public:
    virtual ~PrintBackend() = default;
    virtual PrintResult print(const PrintJob& job, QWidget* parent) = 0;

    static void setProcessBackend(std::shared_ptr<PrintBackend> backend);
    static std::shared_ptr<PrintBackend> processBackend();
};

// True for the printer names that mean "the system's default printer".
bool isDefaultPrinterName(const QString& name);
