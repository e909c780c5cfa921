#include "PdfCaptureBackend.h"
#include "platform/AppError.h"
#include "report/PdfExport.h"
#include <QDir>

namespace tavrel::report {

PdfCaptureBackend::PdfCaptureBackend(QString folder) : folder_(std::move(folder)) {
    QDir().mkpath(folder_);
}

PrintResult PdfCaptureBackend::print(const PrintJob& job) {
    if (!job.pages || job.pages->pageCount() == 0)
        return PrintResult::NothingToPrint;
    if (!isDefaultPrinterName(job.printerName) && !knownPrinters_.isEmpty() &&
        !knownPrinters_.contains(job.printerName))
        throw platform::AppError(QStringLiteral("Принтер «%1» не найден").arg(job.printerName));
    if (job.showDialog && cancelDialogs_)
        return PrintResult::Cancelled;
    Job j;
    j.file =
        QDir(folder_).filePath(QStringLiteral("job-%1.pdf").arg(jobs_.size() + 1, 3, 10, QLatin1Char('0')));
    j.printerName = job.printerName;
    j.copies = job.copies;
    j.showDialog = job.showDialog;
    j.title = job.title;
    j.pageCount = job.pages->pageCount();
    j.pageSizeMm = job.pages->pageSizeMm(0);
    writePdf(*job.pages, j.file, job.title);
    jobs_.push_back(j);
    return PrintResult::Printed;
}

} // namespace tavrel::report
