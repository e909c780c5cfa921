#pragma once
#include <QImage>
#include <QRect>
#include <QString>
#include <optional>

class QPainter;

namespace tavrel::report {

struct BarcodeSettings;
struct ReportObject;

// A barcode as zint encodes it: its modules and the text a reader of the label sees under it.
struct BarcodeSymbol {
    QImage modules;      // one pixel per module, black on white
    bool linear = false; // bars: each row stretches to the height the object leaves for it
    QString humanText;
};

// The zint symbology a template's BarType names (bcCode128, bcCodeDataMatrix, ...); 0 for one
// the engine cannot draw.
int zintSymbology(const QString& barType);

// The bytes or text handed to zint for a barcode's data, and how zint is to read them.
struct BarcodeInput {
    QByteArray bytes;
    int inputMode = 0; // zint's DATA_MODE, UNICODE_MODE or GS1_MODE
};

// Turns a barcode object's data into zint input: the `&1;` token (FNC1 at the very start,
// which makes the symbol GS1, a group separator elsewhere), the `(AI)value` form of GS1Rule and
// of GS1-128, and the DataMatrix code page. Throws BarcodeError when GS1 data cannot be split
// into application identifiers.
BarcodeInput barcodeInput(const BarcodeSettings& barcode, const QString& data);

struct BarcodeError {
    QString reason;
};

// Encodes `data` as the object's symbology with its settings. Throws BarcodeError with zint's
// reason (or ours) when the data cannot be encoded.
BarcodeSymbol encodeBarcode(const BarcodeSettings& barcode, const QString& data);

// GS1 element strings: "(01)046…(21)abc" or, after an FNC1, the bare "01046…<GS>21abc", as
// zint's "[01]046…[21]abc". Fixed-length identifiers take exactly their length, so a '(' in a
// variable-length value is only taken for the next identifier when what follows is one.
// Empty when the text is not in that form.
QString gs1Brackets(const QString& text, bool parenthesised);

// Paints a module grid (one image pixel per module) onto the painter's device so that it
// covers exactly `deviceRect`, whose width and height are whole multiples of the grid's:
// every module becomes the same whole number of device pixels, without smoothing, whatever
// the painter's transform. The grid is turned beforehand when the object is rotated.
void paintModules(QPainter& painter, const QImage& modules, const QRect& deviceRect);

// Paints a prepared barcode object: its symbol (or, when it could not be encoded, its error
// text) laid out in the object's box, turned by its rotation, modules on whole device pixels.
void paintBarcode(QPainter& painter, const ReportObject& object, const BarcodeSymbol* symbol,
                  const QString& errorText);

} // namespace tavrel::report
