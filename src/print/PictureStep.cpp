#include "print/PictureStep.h"
#include "print/KizBitmap.h"
#include "print/ZintBarcodeComponent.h"
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>

QString sampleKizCode() {
    // GTIN, serial number, group separator, verification key.
    return QStringLiteral("0104601234567893215Ab3XyZ9kLmN0\x1D"
                          "91EE06");
}

void applyKizBarcodeSettings(TZintBarcode& barcode) {
    barcode.SetBarcodeType(tBARCODE_DATAMATRIX);
    barcode.SetScale(1.0f);
    barcode.SetHeight(20);
    barcode.SetBorderWidth(0);
    barcode.SetOutputOptions(0);
    barcode.SetFGColor(QColor(0, 0, 0));
    barcode.SetBGColor(QColor(255, 255, 255));
    barcode.SetOption1(-1);
    barcode.SetOption2(0);   // zint chooses the size
    barcode.SetOption3(928); // not zint's square-only value: rectangles are allowed
    barcode.SetRotation(TZintRotation::r0);
    barcode.SetShowHumanReadableText(true);
    barcode.SetStacked(false);
}

void setUpKizBarcode(TZintBarcodeComponent& zc1) {
    TZintBarcode settings;
    applyKizBarcodeSettings(settings);
    settings.SetData(sampleKizCode());
    zc1.Barcode().Assign(settings);
}

void runPictureStep(TZintBarcodeComponent& zc1, QLabel& Image_kiz, const QString& kizCode,
                    const QString& myDir) {
    zc1.Barcode().SetData(kizCode);
    QImage picture;
    zc1.Barcode().GetBarcode(picture);
    Image_kiz.setPixmap(QPixmap::fromImage(picture));
    kizbitmap::save(picture, myDir + QStringLiteral("kiz.bmp"));
    QCoreApplication::processEvents();
}
