#include "report/ui/QtPrintBackend.h"
#include "platform/AppError.h"
#include "report/PrinterCalibration.h"
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintEngine>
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

// Qt's CUPS print engine takes extra job options (name, value, name, value, …) under this key;
// its print dialog fills it with the driver options chosen there.
constexpr auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

void setCupsOption(QPrinter& printer, const QString& name, const QString& value) {
    QStringList options = printer.printEngine()->property(kCupsOptions).toStringList();
    for (qsizetype i = 0; i + 1 < options.size(); i += 2) {
        if (options[i] == name) {
            options.remove(i, 2);
            break;
        }
    }
    options << name << value;
    printer.printEngine()->setProperty(kCupsOptions, options);
}

// The calibration's offset in device pixels of the printer: whole dots of the printer's raster
// when it is known, so the modules placed in its dots stay whole.
QPointF offsetOnDevice(const PrinterCalibration& cal, const PrinterRaster& raster, double dpi) {
    if (raster.isKnown())
        return QPointF(raster.mmToDotsX(cal.offsetXmm) * dpi / raster.dpiX,
                       raster.mmToDotsY(cal.offsetYmm) * dpi / raster.dpiY);
    return QPointF(cal.offsetXmm * dpi / 25.4, cal.offsetYmm * dpi / 25.4);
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
    // The printer may have changed in the dialog; its calibration is checked before anything prints.
    const QString printerName = printer.printerName();
    const PrinterCalibration calibration = settingsFile_ ? readPrinterCalibration(*settingsFile_, printerName)
                                                         : readPrinterCalibration(printerName);
    const PrinterRaster raster =
        resolutions_.rasterOfJob(printerName, printer.printEngine()->property(kCupsOptions).toStringList());
    if (calibration.darkness)
        setCupsOption(printer, QStringLiteral("Darkness"), QString::number(*calibration.darkness));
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
        painter.save();
        painter.translate(offsetOnDevice(calibration, raster, dpi));
        job.pages->paintPage(painter, i, dpi, dpi, raster);
        painter.restore();
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        throw platform::AppError(QStringLiteral("Ошибка печати на принтер «%1»").arg(printer.printerName()));
    return PrintResult::Printed;
}

} // namespace tavrel::report
