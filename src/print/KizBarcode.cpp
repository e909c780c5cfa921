#include "print/KizBarcode.h"
#include "print/ZintBarcode.h"

namespace tavrel::print {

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

} // namespace tavrel::print
