#include "report/PdfExport.h"
#include "platform/AppError.h"
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace tavrel::report {

void writePdf(const PreparedReport& pages, const QString& path, const QString& title) {
    if (pages.pageCount() == 0)
        throw platform::AppError(QStringLiteral("Нет страниц для вывода в %1").arg(path));
    QPdfWriter writer(path);
    writer.setCreator(QStringLiteral("Таврель"));
    writer.setTitle(title);
    auto layoutFor = [&](int i) {
        return QPageLayout(
            QPageSize(pages.pageSizeMm(i), QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
            QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    };
    writer.setPageLayout(layoutFor(0));
    QPainter painter;
    if (!painter.begin(&writer))
        throw platform::AppError(QStringLiteral("Не удалось записать файл %1").arg(path));
    const double dpi = writer.resolution();
    for (int i = 0; i < pages.pageCount(); ++i) {
        if (i > 0) {
            writer.setPageLayout(layoutFor(i));
            writer.newPage();
        }
        pages.paintPage(painter, i, dpi, dpi);
    }
    if (!painter.end())
        throw platform::AppError(QStringLiteral("Не удалось записать файл %1").arg(path));
}

void writePng(const PreparedReport& pages, const QString& path, double dpi) {
    if (pages.pageCount() == 0)
        throw platform::AppError(QStringLiteral("Нет страниц для вывода в %1").arg(path));
    const QFileInfo info(path);
    for (int i = 0; i < pages.pageCount(); ++i) {
        const QString name = i == 0 ? path
                                    : info.path() + QLatin1Char('/') + info.completeBaseName() +
                                          QStringLiteral("_%1.").arg(i + 1) + info.suffix();
        if (!pages.renderImage(i, dpi).save(name, "PNG"))
            throw platform::AppError(QStringLiteral("Не удалось записать файл %1").arg(name));
    }
}

} // namespace tavrel::report
