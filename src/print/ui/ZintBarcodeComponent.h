#pragma once
#include "print/ZintBarcode.h"
#include <QImage>
#include <QWidget>

// A control that shows one barcode. Every change of its settings renders the symbol into an
// off-screen bitmap; painting fills the control with the background colour and draws that
// bitmap centred, or at the top left when Center is off.
class TZintBarcodeComponent : public QWidget {
    Q_OBJECT
  public:
    explicit TZintBarcodeComponent(QWidget* parent = nullptr);
    ~TZintBarcodeComponent() override;

    TZintBarcode& Barcode() { return barcode_; }
    const TZintBarcode& Barcode() const { return barcode_; }
    bool Center() const { return center_; }
    void SetCenter(bool center);
    // The off-screen bitmap as last rendered.
    const QImage& Bitmap() const { return bitmap_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void BarcodeChanged();

    TZintBarcode barcode_;
    QImage bitmap_;
    bool center_ = true;
};
