#include "report/ui/QtPrintBackend.h"
#include "platform/AppError.h"
#include "platform/AtomicFile.h"
#include "report/PrinterCalibration.h"
#include "report/ui/CupsJobWatch.h"
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>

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

void setCupsOption(QStringList& options, const QString& name, const QString& value) {
    for (qsizetype i = 0; i + 1 < options.size(); i += 2) {
        if (options[i] == name) {
            options.remove(i, 2);
            break;
        }
    }
    options << name << value;
}

// The resolution the job's PDF is drawn at: what Qt's own print path draws a printer's PDF at.
constexpr int kJobDpi = 1200;

// The calibration's offset in device pixels of the printer: whole dots of the printer's raster
// when it is known, so the modules placed in its dots stay whole.
QPointF offsetOnDevice(const PrinterCalibration& cal, const PrinterRaster& raster, double dpi) {
    if (raster.isKnown())
        return QPointF(raster.mmToDotsX(cal.offsetXmm) * dpi / raster.dpiX,
                       raster.mmToDotsY(cal.offsetYmm) * dpi / raster.dpiY);
    return QPointF(cal.offsetXmm * dpi / 25.4, cal.offsetYmm * dpi / 25.4);
}

// Draws the job's pages into a PDF at the job resolution: each page in its own paper size, moved by
// the calibration's whole dots.
void drawJob(QIODevice& out, const PrintJob& job, const PrinterCalibration& calibration,
             const PrinterRaster& raster, const QString& printerName) {
    QPdfWriter writer(&out);
    writer.setResolution(kJobDpi);
    writer.setTitle(job.title);
    writer.setPageLayout(layoutFor(*job.pages, 0));
    QPainter painter;
    if (!painter.begin(&writer))
        throw platform::AppError(QStringLiteral("Не удалось начать печать на принтер «%1»").arg(printerName));
    const double dpi = writer.resolution();
    for (int i = 0; i < job.pages->pageCount(); ++i) {
        if (i > 0) {
            writer.setPageLayout(layoutFor(*job.pages, i));
            writer.newPage();
        }
        painter.save();
        painter.translate(offsetOnDevice(calibration, raster, dpi));
        job.pages->paintPage(painter, i, dpi, dpi, raster);
        painter.restore();
    }
    if (!painter.end())
        throw platform::AppError(QStringLiteral("Ошибка печати на принтер «%1»").arg(printerName));
}

} // namespace

QtPrintBackend::QtPrintBackend(QWidget* parent) : parent_(parent), watch_(std::make_unique<CupsJobWatch>()) {}

QtPrintBackend::~QtPrintBackend() = default;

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
    // The printer object holds the job's settings (and the dialog's choices); nothing is drawn on it.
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
    QStringList options = printer.printEngine()->property(kCupsOptions).toStringList();
    const PrinterRaster raster = resolutions_.rasterOfJob(printerName, options);
    if (calibration.darkness)
        setCupsOption(options, QStringLiteral("Darkness"), QString::number(*calibration.darkness));
    // The paper as the first page has it, and the copies: what Qt's own print path sends too.
    setCupsOption(options, QStringLiteral("media"), printer.pageLayout().pageSize().key());
    if (printer.copyCount() > 1)
        setCupsOption(options, QStringLiteral("copies"), QString::number(printer.copyCount()));

    // Printed to a file from the dialog: the PDF goes there and no print system is asked.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        drawJob(pdf, job, calibration, raster, printerName);
        platform::writeFileAtomically(printer.outputFileName(), pdf.data());
        return PrintResult::Printed;
    }
    // Named as the program's other temporary files: a job file left by a program killed while it
    // submitted is removed at the next start (its writer is gone).
    QTemporaryFile pdf(platform::temporaryFilePrefix(QDir::tempPath() + QStringLiteral("/tavrel-job.pdf"),
                                                     QCoreApplication::applicationPid()) +
                       QStringLiteral("XXXXXX"));
    if (!pdf.open())
        throw platform::AppError(QStringLiteral("Не удалось создать файл задания печати на принтер «%1»: %2")
                                     .arg(printerName, pdf.errorString()));
    drawJob(pdf, job, calibration, raster, printerName);
    if (!pdf.flush() || pdf.size() == 0)
        throw platform::AppError(
            QStringLiteral("Ошибка печати на принтер «%1»: %2").arg(printerName, pdf.errorString()));
    const int jobId = submitCupsJob(printerName, pdf.fileName(), job.title, options);
    pdf.remove(); // the scheduler has its own copy of an accepted job
    watch_->follow(jobId, printerName, job.lost);
    return PrintResult::Printed;
}

} // namespace tavrel::report
