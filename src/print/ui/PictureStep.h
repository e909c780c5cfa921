#pragma once
#include "print/KizBarcode.h"
#include <QImage>
#include <QString>

class QLabel;
class TZintBarcodeComponent;

namespace tavrel::print {

// Applies those settings with the sample code to the control, rendering it once.
void setUpKizBarcode(TZintBarcodeComponent& zc1);

// Renders a KIZ code into the control, the picture and the file kiz.bmp in the program
// directory, then lets pending window events run once. When encoding fails the control keeps
// its previous data and nothing else changes; a failed write leaves the earlier kiz.bmp whole.
// Both fail with the text the operator sees. Returns the picture as written to kiz.bmp.
QImage runPictureStep(TZintBarcodeComponent& zc1, QLabel& Image_kiz, const QString& kizCode,
                    const QString& myDir);

} // namespace tavrel::print
