#include "print/ui/ZintBarcodeComponent.h"
#include <QPainter>

TZintBarcodeComponent::TZintBarcodeComponent(QWidget* parent) : QWidget(parent) {
    barcode_.SetOnChanged([this] { BarcodeChanged(); });
    BarcodeChanged();
}

TZintBarcodeComponent::~TZintBarcodeComponent() {
    barcode_.SetOnChanged({});
}

void TZintBarcodeComponent::SetCenter(bool center) {
    center_ = center;
    update();
}

// Renders before repainting; when encoding fails the failure goes to whoever changed the
// setting and the bitmap keeps the last good symbol.
void TZintBarcodeComponent::BarcodeChanged() {
    barcode_.GetBarcode(bitmap_);
    update();
}

void TZintBarcodeComponent::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), barcode_.BGColor());
    if (bitmap_.isNull())
        return;
    const QPoint at =
        center_ ? QPoint((width() - bitmap_.width()) / 2, (height() - bitmap_.height()) / 2) : QPoint(0, 0);
    painter.drawImage(at, bitmap_);
}
