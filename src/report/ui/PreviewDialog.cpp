#include "report/ui/PreviewDialog.h"
#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "platform/ErrorBox.h"
#include "report/PdfExport.h"
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

namespace tavrel::report {

// Paints one prepared page at the screen's resolution times the zoom.
class PreviewPage : public QWidget {
  public:
    explicit PreviewPage(const PreparedReport& pages) : pages_(pages) { setAutoFillBackground(false); }
    void show(int page, double zoom) {
        page_ = page;
        zoom_ = zoom;
        const QSizeF mm = pages_.pageSizeMm(page);
        resize(int(std::ceil(report::pixelsFromMm(mm.width(), dpiX()))) + 1,
               int(std::ceil(report::pixelsFromMm(mm.height(), dpiY()))) + 1);
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        pages_.paintPage(painter, page_, dpiX(), dpiY());
    }

  private:
    double dpiX() const { return logicalDpiX() * zoom_; }
    double dpiY() const { return logicalDpiY() * zoom_; }
    const PreparedReport& pages_;
    int page_ = 0;
    double zoom_ = 1;
};

PreviewDialog::PreviewDialog(const PreparedReport& pages, QString title, PrintAction print,
                             platform::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), pages_(pages), print_(std::move(print)), dialogs_(dialogs), title_(std::move(title)) {
    setObjectName(QStringLiteral("PreviewDialog"));
    setWindowTitle(QStringLiteral("Предварительный просмотр"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(this);
    layout->addWidget(bar);
    auto add = [&](const QString& text, const QKeySequence& key, auto slot) {
        QAction* a = bar->addAction(text, this, slot);
        a->setShortcut(key);
        a->setToolTip(text);
        return a;
    };
    add(QStringLiteral("Печать"), QKeySequence::Print, [this] { printPages(); });
    add(QStringLiteral("Экспорт в PDF"), QKeySequence(), [this] { askExport(true); });
    add(QStringLiteral("Экспорт в PNG"), QKeySequence(), [this] { askExport(false); });
    bar->addSeparator();
    add(QStringLiteral("Уменьшить"), QKeySequence::ZoomOut, [this] { setZoom(zoom_ / 1.25); });
    zoomLabel_ = new QLabel(bar);
    bar->addWidget(zoomLabel_);
    add(QStringLiteral("Увеличить"), QKeySequence::ZoomIn, [this] { setZoom(zoom_ * 1.25); });
    add(QStringLiteral("100 %"), QKeySequence(), [this] { setZoom(1.0); });
    bar->addSeparator();
    add(QStringLiteral("Первая страница"), QKeySequence(Qt::Key_Home), [this] { showPage(0); });
    add(QStringLiteral("Предыдущая страница"), QKeySequence(Qt::Key_PageUp), [this] { showPage(page_ - 1); });
    pageLabel_ = new QLabel(bar);
    bar->addWidget(pageLabel_);
    add(QStringLiteral("Следующая страница"), QKeySequence(Qt::Key_PageDown),
        [this] { showPage(page_ + 1); });
    add(QStringLiteral("Последняя страница"), QKeySequence(Qt::Key_End),
        [this] { showPage(pageCount() - 1); });
    bar->addSeparator();
    add(QStringLiteral("Закрыть"), QKeySequence(), [this] { reject(); });

    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    view_ = new PreviewPage(pages_);
    scroll_->setWidget(view_);
    layout->addWidget(scroll_);
    showPage(0);
}

PreviewDialog::~PreviewDialog() = default;

void PreviewDialog::run(const std::function<void(PreviewDialog&)>& onShown) {
    if (onShown)
        QTimer::singleShot(0, this, [this, onShown] { onShown(*this); });
    setWindowState(windowState() | Qt::WindowMaximized);
    exec();
}

void PreviewDialog::setZoom(double zoom) {
    zoom_ = qBound(0.1, zoom, 10.0);
    updateState();
}

void PreviewDialog::showPage(int page) {
    if (pageCount() == 0)
        return;
    page_ = qBound(0, page, pageCount() - 1);
    updateState();
}

void PreviewDialog::updateState() {
    if (pageCount() > 0)
        view_->show(page_, zoom_);
    pageLabel_->setText(QStringLiteral(" %1 из %2 ").arg(page_ + 1).arg(pageCount()));
    zoomLabel_->setText(QStringLiteral(" %1 % ").arg(std::lround(zoom_ * 100)));
}

PrintResult PreviewDialog::printPages() {
    // Nothing may cross the event loop of the preview window: errors go to the standard box.
    PrintResult result = PrintResult::Cancelled;
    platform::runGuarded(dialogs_, [&] { result = print_(); });
    return result;
}

void PreviewDialog::exportPdf(const QString& path) const {
    writePdf(pages_, path, title_);
}

void PreviewDialog::exportPng(const QString& path) const {
    writePng(pages_, path, 300);
}

void PreviewDialog::askExport(bool pdf) {
    const QString filter = pdf ? QStringLiteral("PDF (*.pdf)") : QStringLiteral("PNG (*.png)");
    const QString path =
        dialogs_.saveFile(filter, title_ + (pdf ? QStringLiteral(".pdf") : QStringLiteral(".png")));
    if (path.isEmpty())
        return;
    platform::runGuarded(dialogs_, [&] { pdf ? exportPdf(path) : exportPng(path); });
}

} // namespace tavrel::report
