/*
 * Shows a prepared report in a modal dialog, with all its pages stacked top to bottom on a grey
 * backdrop. A combo box picks the zoom. The constructor builds the zoom box, a scroll area holding
 * a single label, and a Close button, then renders once. Each zoom change renders every page again
 * at 96 dpi times the zoom and replaces the label's pixmap.
 */
#include "report/ui/designer/DesignPreview.h"
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavrel::report {

DesignPreview::DesignPreview(PreparedReport report, QWidget* parent)
    : QDialog(parent), report_(std::move(report)) {
    setWindowTitle(QStringLiteral("Предварительный просмотр этикетки"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    auto* zoom = new QComboBox(this);
    const int zooms[] = {100, 150, 200, 300, 400, 600};
    for (int z : zooms)
        zoom->addItem(QStringLiteral("%1 %").arg(z), z / 100.0);
    // Index 3 is the 300 % entry. The signal is not connected yet, so this triggers no render; the
    // explicit render(3.0) below matches it.
    zoom->setCurrentIndex(3);
    top->addWidget(new QLabel(QStringLiteral("Масштаб:"), this));
    top->addWidget(zoom);
    top->addStretch(1);
    top->addWidget(new QLabel(QStringLiteral("Значения переменных — из текущей строки таблицы"), this));
    layout->addLayout(top);
    auto* scroll = new QScrollArea(this);
    scroll->setBackgroundRole(QPalette::Dark);
    scroll->setAlignment(Qt::AlignCenter);
    pages_ = new QLabel(scroll);
    scroll->setWidget(pages_);
    layout->addWidget(scroll, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(zoom, &QComboBox::currentIndexChanged, this,
            [this, zoom] { render(zoom->currentData().toDouble()); });
    render(3.0);
    resize(900, 700);
}

void DesignPreview::render(double zoom) {
    // A zoom of 1.0 means 96 dpi, so the default 300 % renders at 288 dpi.
    const double dpi = 96.0 * zoom;
    std::vector<QImage> images;
    int width = 0, height = 0;
    for (int i = 0; i < report_.pageCount(); ++i) {
        images.push_back(report_.renderImage(i, dpi));
        width = qMax(width, images.back().width());
        // The canvas is as wide as the widest page, and each page adds its height plus a 16 px
        // gap.
        height += images.back().height() + 16;
    }
    // This adds 16 px margins on each side; qMax keeps the pixmap at least 1×1 when there are no
    // pages. Two 400×300 pages give 432×648.
    QPixmap all(qMax(1, width + 32), qMax(1, height + 16));
    all.fill(QColor(0x6B, 0x72, 0x7C));
    QPainter p(&all);
    int y = 16;
    for (const QImage& image : images) {
        // A translucent black rectangle 3 px right of and below the page, painted first, acts as
        // the page's shadow.
        p.fillRect(QRect(19, y + 3, image.width(), image.height()), QColor(0, 0, 0, 70));
        p.drawImage(16, y, image);
        y += image.height() + 16;
    }
    p.end();
    pages_->setPixmap(all);
    // The scroll area does not resize its widget by default, so the label is sized to the pixmap
    // for the scroll bars to follow the image.
    pages_->resize(all.size());
}

} // namespace tavrel::report
