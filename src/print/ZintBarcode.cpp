#include "print/ZintBarcode.h"
#include "platform/AppError.h"
#include "platform/Codepage.h"
#include "report/BarcodeObject.h"
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <zint.h>

namespace {

// Halves go to the even neighbour, as the bitmap size has always been rounded.
int roundHalfEven(double x) {
    const double below = std::floor(x);
    const double rest = x - below;
    if (rest > 0.5)
        return int(below) + 1;
    if (rest < 0.5)
        return int(below);
    return std::fmod(below, 2.0) == 0.0 ? int(below) : int(below) + 1;
}

void writeColour(char (&field)[10], const QColor& colour) {
    const QByteArray hex = QByteArray::number(colour.rgb() & 0xFFFFFFu, 16).toUpper().rightJustified(6, '0');
    std::memcpy(field, hex.constData(), 6);
    field[6] = '\0';
}

QColor readColour(const char (&field)[10]) {
    bool ok = false;
    const unsigned rgb = QByteArray(field, int(qstrnlen(field, 6))).toUInt(&ok, 16);
    return ok ? QColor::fromRgb(QRgb(rgb)) : QColor(Qt::black);
}

// Copies zint's raster (red, green, blue per pixel, rows from the top, no padding) row by row,
// bytes unchanged, into a 24-bit picture whose pixels are blue, green, red.
QImage rasterToBitmap(const zint_symbol& symbol) {
    const int w = symbol.bitmap_width;
    const int h = symbol.bitmap_height;
    if (!symbol.bitmap || w <= 0 || h <= 0)
        return QImage();
    QImage bitmap(w, h, QImage::Format_BGR888);
    const qsizetype rowBytes = qsizetype(w) * 3;
    for (int r = 0; r < h; ++r)
        std::memcpy(bitmap.scanLine(r), symbol.bitmap + r * rowBytes, size_t(rowBytes));
    return bitmap;
}

} // namespace

void TZintBarcode::SymbolDeleter::operator()(zint_symbol* symbol) const {
    ZBarcode_Delete(symbol);
}

TZintBarcode::TZintBarcode() : symbol_(ZBarcode_Create()) {
    if (!symbol_)
        throw tavrel::platform::AppError(QStringLiteral("Can not create internal symbol structure"));
    symbol_->show_hrt = 1;
    symbol_->input_mode = UNICODE_MODE;
    data_ = QByteArrayLiteral("123456789");
}

TZintBarcode::~TZintBarcode() = default;

void TZintBarcode::Assign(const TZintBarcode& other) {
    if (&other == this)
        return;
    zint_symbol& to = *symbol_;
    const zint_symbol& from = *other.symbol_;
    to.symbology = from.symbology;
    to.height = from.height;
    to.border_width = from.border_width;
    to.output_options = from.output_options;
    std::memcpy(to.fgcolour, from.fgcolour, sizeof to.fgcolour);
    std::memcpy(to.bgcolour, from.bgcolour, sizeof to.bgcolour);
    std::memcpy(to.primary, from.primary, sizeof to.primary);
    to.option_1 = from.option_1;
    to.option_2 = from.option_2;
    to.option_3 = from.option_3;
    to.show_hrt = from.show_hrt;
    data_ = other.data_;
    scale_ = other.scale_;
    rotation_ = other.rotation_;
    stacked_ = other.stacked_;
    gs1_ = other.gs1_;
    Changed();
}

void TZintBarcode::Changed() {
    if (onChanged_)
        onChanged_();
}

TZBType TZintBarcode::BarcodeType() const {
    return TZBType(symbol_->symbology);
}
void TZintBarcode::SetBarcodeType(TZBType type) {
    symbol_->symbology = int(type);
    Changed();
}

void TZintBarcode::SetData(const QString& text) {
    QByteArray previous = data_;
    data_ = text.toUtf8();
    try {
        Changed();
    } catch (...) {
        data_ = std::move(previous);
        throw;
    }
}

void TZintBarcode::SetScale(float scale) {
    scale_ = scale;
    Changed();
}

int TZintBarcode::Height() const {
    return int(std::lround(symbol_->height));
}
void TZintBarcode::SetHeight(int height) {
    symbol_->height = float(height);
    Changed();
}

int TZintBarcode::BorderWidth() const {
    return symbol_->border_width;
}
void TZintBarcode::SetBorderWidth(int width) {
    symbol_->border_width = width;
    Changed();
}

TZintOutputOptions TZintBarcode::OutputOptions() const {
    return symbol_->output_options;
}
void TZintBarcode::SetOutputOptions(TZintOutputOptions options) {
    symbol_->output_options = options;
    Changed();
}

QColor TZintBarcode::FGColor() const {
    return readColour(symbol_->fgcolour);
}
void TZintBarcode::SetFGColor(const QColor& colour) {
    writeColour(symbol_->fgcolour, colour);
    Changed();
}

QColor TZintBarcode::BGColor() const {
    return readColour(symbol_->bgcolour);
}
void TZintBarcode::SetBGColor(const QColor& colour) {
    writeColour(symbol_->bgcolour, colour);
    Changed();
}

// The three symbol-specific options take effect at the next encoding; they call no callback.
int TZintBarcode::Option1() const {
    return symbol_->option_1;
}
void TZintBarcode::SetOption1(int value) {
    symbol_->option_1 = value;
}
int TZintBarcode::Option2() const {
    return symbol_->option_2;
}
void TZintBarcode::SetOption2(int value) {
    symbol_->option_2 = value;
}
int TZintBarcode::Option3() const {
    return symbol_->option_3;
}
void TZintBarcode::SetOption3(int value) {
    symbol_->option_3 = value;
}

void TZintBarcode::SetRotation(TZintRotation rotation) {
    rotation_ = rotation;
    Changed();
}

QString TZintBarcode::Primary() const {
    return QString::fromUtf8(symbol_->primary, int(qstrnlen(symbol_->primary, sizeof symbol_->primary)));
}
void TZintBarcode::SetPrimary(const QString& primary) {
    const QByteArray bytes = primary.toUtf8();
    const size_t n = std::min(size_t(bytes.size()), sizeof symbol_->primary - 1);
    std::memcpy(symbol_->primary, bytes.constData(), n);
    symbol_->primary[n] = '\0';
    Changed();
}

bool TZintBarcode::ShowHumanReadableText() const {
    return symbol_->show_hrt != 0;
}
void TZintBarcode::SetShowHumanReadableText(bool show) {
    symbol_->show_hrt = show ? 1 : 0;
    Changed();
}

void TZintBarcode::SetStacked(bool stacked) {
    stacked_ = stacked;
    Changed();
}

int TZintBarcode::Angle() const {
    switch (rotation_) {
    case TZintRotation::r90:
        return 90;
    case TZintRotation::r180:
        return 180;
    case TZintRotation::r270:
        return 270;
    case TZintRotation::r0:
        break;
    }
    return 0;
}

void TZintBarcode::SetGS1(bool gs1) {
    // Takes effect at the next encoding (the picture step sets the data right after).
    gs1_ = gs1;
}

void TZintBarcode::EncodeNow() {
    // A stacked symbol adds rows to what the symbol already holds; any other starts afresh.
    if (!stacked_)
        ZBarcode_Clear(symbol_.get());
    QByteArray data = data_;
    symbol_->input_mode = UNICODE_MODE;
    if (gs1_ && !data_.isEmpty()) {
        // zint takes GS1 data as "[AI]value..."; it puts the FNC1s in itself.
        const QString bracketed = tavrel::report::gs1Brackets(Data(), false);
        if (bracketed.isEmpty())
            throw tavrel::platform::AppError(
                QStringLiteral(
                    "Код %1 нельзя напечатать как GS1 DataMatrix: в нём нет идентификаторов применения GS1")
                    .arg(Data().replace(QChar(29), QStringLiteral("<GS>"))));
        data = bracketed.toUtf8();
        symbol_->input_mode = GS1_MODE;
    }
    // Empty data goes as length 0, which zint refuses with its "no input data" error.
    const int result = ZBarcode_Encode_and_Buffer(
        symbol_.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()), Angle());
    CheckForError(result);
}

void TZintBarcode::CheckForError(int result) const {
    switch (result) {
    case ZINT_ERROR_TOO_LONG:
    case ZINT_ERROR_INVALID_DATA:
    case ZINT_ERROR_INVALID_CHECK:
    case ZINT_ERROR_INVALID_OPTION:
    case ZINT_ERROR_ENCODING_PROBLEM:
    case ZINT_ERROR_MEMORY:
        throw tavrel::platform::AppError(ErrorTextFromSymbol());
    default:
        return;
    }
}

QString TZintBarcode::ErrorTextFromSymbol() const {
    const char* text = symbol_->errtxt;
    return tavrel::platform::ansi::decode(
        QByteArrayView(text, qsizetype(qstrnlen(text, sizeof symbol_->errtxt))));
}

void TZintBarcode::GetBarcode(QImage& target) {
    EncodeNow();
    QImage bitmap = rasterToBitmap(*symbol_);
    const int w = roundHalfEven(double(bitmap.width()) * double(scale_));
    const int h = roundHalfEven(double(bitmap.height()) * double(scale_));
    if (w == bitmap.width() && h == bitmap.height())
        target = std::move(bitmap);
    else if (w <= 0 || h <= 0)
        target = QImage();
    else
        // Plain block copy: nearest pixel, no smoothing, still 24 bits per pixel.
        target = bitmap.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                     .convertToFormat(QImage::Format_BGR888);
}
