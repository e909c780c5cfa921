#include "report/ui/QtPrintBackend.h"
#include "platform/AppError.h"
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace tavrel::report {

namespace {

QPageLayout layoutFor(const PreparedReport& pages, int page) {
    const QSizeF mm = pages.pageSizeMm(page);
    // The paper is given portrait-wise with its real width and height; a wider than high
    // label stays wider than high.
    return QPageLayout(QPageSize(mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

} // namespace

PrintResult QtPrintBackend::print(const PrintJob& job) {
    if (!job.pages || job.pages->pageCount() == 0)
        return PrintResult::NothingToPrint;
    QPrinterInfo info;
    if (isDefaultPrinterName(job.printerName)) {
        info = QPrinterInfo::defaultPrinter();
        if (info.isNull())
            throw platform::AppError(QStringLiteral("В системе не задан принтер по умолчанию"));
    } else {
        info = QPrinterInfo::printerInfo(job.printerName);
        if (info.isNull())
            throw platform::AppError(QStringLiteral("Принтер «%1» не найден").arg(job.printerName));
    }
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setDocName(job.title);
    printer.setCopyCount(qMax(1, job.copies));
    if (!printer.setPageLayout(layoutFor(*job.pages, 0)))
        throw platform::AppError(
            QStringLiteral("Принтер «%1» не принимает размер бумаги этикетки").arg(info.printerName()));
    if (job.showDialog) {
        QPrintDialog dialog(&printer, parent_);
        if (dialog.exec() != QDialog::Accepted)
            return PrintResult::Cancelled;
    }
    QPainter painter;
    if (!painter.begin(&printer))
        throw platform::AppError(
            QStringLiteral("Не удалось начать печать на принтер «%1»").arg(printer.printerName()));
    const double dpi = printer.resolution();
    for (int i = 0; i < job.pages->pageCount(); ++i) {
        if (i > 0) {
            printer.setPageLayout(layoutFor(*job.pages, i));
            printer.newPage();
        }
        job.pages->paintPage(painter, i, dpi, dpi);
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        throw platform::AppError(QStringLiteral("Ошибка печати на принтер «%1»").arg(printer.printerName()));
    return PrintResult::Printed;
}

} // namespace tavrel::report
