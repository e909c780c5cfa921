#pragma once
#include <QString>

class TZintBarcode;

namespace tavrel::print {

// The sample marking code the barcode control shows before the first picture step.
QString sampleKizCode();

// The settings of the window's DataMatrix control: plain DataMatrix (not GS1), zint picks the
// size, square or rectangular; Unicode input, so a group separator is encoded as data.
void applyKizBarcodeSettings(TZintBarcode& barcode);

} // namespace tavrel::print
