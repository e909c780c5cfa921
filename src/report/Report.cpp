#include "report/Report.h"
#include "platform/AppError.h"
#include "platform/AtomicFile.h"
#include "platform/Dialogs.h"
#include "report/LabelPreparer.h"
#include "report/PdfExport.h"
#include <QBuffer>
#include <QFile>
#include <QFileInfo>

namespace tavrel::report {

Report::Report() : template_(std::make_unique<ReportTemplate>()) {
    loadFromBytes(builtInLabelDesign(), QStringLiteral("встроенного шаблона"));
}

Report::~Report() = default;

void Report::clear() {
    template_->clear();
    fileName_.clear();
}

void Report::loadFromFile(const QString& path) {
    clear();
    fileName_ = path;
    QFile file(path);
    if (!file.exists())
        return;
    if (file.size() > kMaxTemplateBytes)
        throw platform::AppError(QStringLiteral("Шаблон %1 не загружен: файл больше %2 МиБ")
                                     .arg(path)
                                     .arg(kMaxTemplateBytes >> 20));
    if (!file.open(QIODevice::ReadOnly))
        throw platform::AppError(
            QStringLiteral("Не удалось открыть шаблон %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw platform::AppError(
            QStringLiteral("Не удалось прочитать шаблон %1: %2").arg(path, file.errorString()));
    loadFromBytes(bytes, path);
}

void Report::loadFromBytes(const QByteArray& bytes, const QString& what) {
    template_->load(bytes, what);
}

void Report::saveToFile(const QString& path) const {
    if (template_->isEmpty())
        throw platform::AppError(QStringLiteral("Нет шаблона для записи в %1").arg(path));
    try {
        platform::writeFileAtomically(path, template_->save());
    } catch (const platform::FileWriteError& e) {
        throw platform::AppError(QStringLiteral("Не удалось записать шаблон %1: %2").arg(path, e.reason()));
    }
}

void Report::loadPictureFromFile(const QString& objectName, const QString& path) {
    ReportObject* object = template_->findObject(objectName);
    if (!object || object->kind != ObjectKind::Picture)
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::AppError(
            QStringLiteral("Не удалось открыть рисунок %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (bytes == object->picture.fileBytes && !object->picture.image.isNull())
        return; // the same picture again
    PictureData picture = PictureData::fromFileBytes(bytes);
    if (picture.image.isNull())
        throw platform::AppError(QStringLiteral("Файл %1 не является рисунком").arg(path));
    template_->setPicture(*object, std::move(picture));
}

void Report::setPicture(const QString& objectName, const QImage& image) {
    ReportObject* object = template_->findObject(objectName);
    if (!object || object->kind != ObjectKind::Picture)
        return;
    PictureData picture;
    picture.graphicClass = QStringLiteral("TPngImage");
    picture.image = image;
    template_->setPicture(*object, std::move(picture));
}

PreparedReport Report::prepare() {
    return prepareReport(*template_, callback_, gs1DataMatrix_, fileName_);
}

QString Report::jobTitle() const {
    const QString base = QFileInfo(fileName_).completeBaseName();
    return base.isEmpty() ? QStringLiteral("Таврель") : base;
}

PrintJob Report::jobFor(const PreparedReport& pages) const {
    PrintJob job;
    job.pages = &pages;
    job.printerName = template_->printOptions().printer;
    job.copies = template_->printOptions().copies;
    job.showDialog = template_->printOptions().showDialog;
    job.title = jobTitle();
    return job;
}

PrintBackend& Report::backend() const {
    if (!backend_)
        throw platform::AppError(QStringLiteral("Печать не настроена: не задан принтер для этикеток"));
    return *backend_;
}

void Report::warnUndrawable(const PreparedReport& pages) const {
    if (!dialogs_ || pages.undrawable.isEmpty())
        return;
    dialogs_->warning(
        QStringLiteral("В шаблоне %1 есть объекты, которые программа не умеет печатать; на этикетке "
                       "их не будет: %2")
            .arg(jobTitle(), pages.undrawable.join(QLatin1String(", "))));
}

Report::PrintResult Report::printJob(const PrintJob& job, PrintListener* listener) const {
    PrintBackend& printer = backend();
    if (listener && !listener->beforePrint(job.copies))
        return PrintResult::Cancelled;
    PrintResult result = PrintResult::Cancelled;
    try {
        if (listener) {
            PrintJob followed = job;
            followed.lost = listener->whenLost();
            result = printer.print(followed);
        } else {
            result = printer.print(job);
        }
    } catch (...) {
        if (listener)
            listener->notPrinted();
        throw;
    }
    if (listener) {
        if (result == PrintResult::Printed)
            listener->printed();
        else
            listener->notPrinted();
    }
    return result;
}

Report::PrintResult Report::print(PrintListener* listener) {
    if (template_->isEmpty())
        return PrintResult::NothingToPrint;
    const PreparedReport pages = prepare();
    if (pages.pageCount() == 0)
        return PrintResult::NothingToPrint;
    warnUndrawable(pages);
    return printJob(jobFor(pages), listener);
}

int Report::preview(ReportUi& ui, PrintListener* listener) {
    if (template_->isEmpty())
        return 0;
    const PreparedReport pages = prepare();
    if (pages.pageCount() == 0)
        return 0;
    warnUndrawable(pages);
    PrintJob job = jobFor(pages);
    job.showDialog = true; // printing from the preview always asks
    int printed = 0;
    ui.preview(pages, jobTitle(), [this, &job, &printed, listener] {
        const PrintResult result = printJob(job, listener);
        if (result == PrintResult::Printed)
            ++printed;
        return result;
    });
    return printed;
}

void Report::renderToPdf(const QString& path) {
    if (template_->isEmpty())
        throw platform::AppError(QStringLiteral("Нет шаблона для вывода в %1").arg(path));
    writePdf(prepare(), path, jobTitle());
}

QImage Report::renderPage(int page, double dpi) {
    if (template_->isEmpty())
        return QImage();
    const PreparedReport pages = prepare();
    if (page < 0 || page >= pages.pageCount())
        return QImage();
    return pages.renderImage(page, dpi);
}

} // namespace tavrel::report
