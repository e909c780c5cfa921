#pragma once
#include <QString>

namespace tavrel::counting {

// The barcode a scan into the counting field stands for. A scan that begins with "0" loses its
// first and its last character (characters 2 to length - 1); any other scan is the barcode.
QString barcodeFromScan(const QString& scanned);

// A count or a quantity as a cell gives it: an optional sign and decimal digits that an int
// holds. Throws AppError for anything else (blanks, a fraction, a unit, an empty text).
int wholeNumber(const QString& text);

} // namespace tavrel::counting
