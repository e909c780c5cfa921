/*
 * Loads the KIZ barcode settings into the control and renders KIZ codes into the control, a label
 * and the file kiz.bmp.
 */
#include "print/ui/PictureStep.h"
#include "print/KizBitmap.h"
#include "print/ui/ZintBarcodeComponent.h"
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>

namespace tavrel::print {

void setUpKizBarcode(TZintBarcodeComponent& zc1) {
    TZintBarcode settings;
    applyKizBarcodeSettings(settings);
    settings.SetData(sampleKizCode());
    zc1.Barcode().Assign(settings);
}

QImage runPictureStep(TZintBarcodeComponent& zc1, QLabel& Image_kiz, const QString& kizCode,
                    const QString& myDir) {
    // SetData renders the control first; a failure throws here, before the label or file change.
    zc1.Barcode().SetData(kizCode);
    QImage picture;
    zc1.Barcode().GetBarcode(picture);
    Image_kiz.setPixmap(QPixmap::fromImage(picture));
    kizbitmap::save(picture, myDir + QStringLiteral("kiz.bmp"));
    QCoreApplication::processEvents();
    return picture;
}

} // namespace tavrel::print
