/*
 * Turns a report object's barcode settings and data into a zint symbol and paints it into the
 * object's rectangle. encodeBarcode looks the template's type name up in kSymbologies and lets
 * barcodeInput pick zint's input mode and bytes (GS1 data passes through gs1Brackets). It then
 * encodes and returns the modules, one pixel each, with the text to print. paintBarcode draws that
 * symbol, or an error text when there is none, at whole device pixels per module, turned by
 * quarter turns, with quiet zone and text. Failures throw BarcodeError with a readable message.
 */
#include "report/BarcodeObject.h"
#include "report/ReportModel.h"
#include <QPaintDevice>
#include <QPainter>
#include <QStringEncoder>
#include <cmath>
#include <memory>
#include <zint.h>

namespace tavrel::report {

namespace {

constexpr char16_t kGroupSeparator = 0x1D;
// FNC1 in template data: a leading one asks for GS1 encoding of a 2-D symbol and is dropped, and
// any other becomes kGroupSeparator.
const QString kFnc1Token = QStringLiteral("&1;");

struct SymbologyName {
    const char* barType;
    int symbology;
};

// Code 128's A/B/C forms and the EAN-128 ones differ only in the code set the encoder starts
// with; zint picks the shortest sets itself and a reader returns the same data.
constexpr SymbologyName kSymbologies[] = {
    {"bcCode_2_5_interleaved", BARCODE_C25INTER},
    {"bcCode_2_5_industrial", BARCODE_C25IND},
    {"bcCode_2_5_matrix", BARCODE_C25STANDARD},
    {"bcCode39", BARCODE_CODE39},
    {"bcCode39Extended", BARCODE_EXCODE39},
    {"bcCode128", BARCODE_CODE128},
    {"bcCode128A", BARCODE_CODE128},
    {"bcCode128B", BARCODE_CODE128B},
    {"bcCode128C", BARCODE_CODE128},
    {"bcCode93", BARCODE_CODE93},
    {"bcCode93Extended", BARCODE_CODE93},
    {"bcCodeMSI", BARCODE_MSI_PLESSEY},
    {"bcCodePostNet", BARCODE_POSTNET},
    {"bcCodeCodabar", BARCODE_CODABAR},
    {"bcCodeEAN8", BARCODE_EANX},
    {"bcCodeEAN13", BARCODE_EANX},
    {"bcCodeUPC_A", BARCODE_UPCA},
    {"bcCodeUPC_E0", BARCODE_UPCE},
    {"bcCodeUPC_E1", BARCODE_UPCE},
    {"bcCodeEAN128", BARCODE_GS1_128},
    {"bcCodeEAN128A", BARCODE_GS1_128},
    {"bcCodeEAN128B", BARCODE_GS1_128},
    {"bcCodeEAN128C", BARCODE_GS1_128},
    {"bcGS1Code128", BARCODE_GS1_128},
    {"bcCodeUSPSIntelligentMail", BARCODE_USPS_IMAIL},
    {"bcPharmacode", BARCODE_PHARMA},
    {"bcDeutsche_Post_Identcode", BARCODE_DPIDENT},
    {"bcDeutsche_Post_Leitcode", BARCODE_DPLEIT},
    {"bcCodePDF417", BARCODE_PDF417},
    {"bcCodeDataMatrix", BARCODE_DATAMATRIX},
    {"bcCodeQR", BARCODE_QRCODE},
    {"bcCodeAztec", BARCODE_AZTEC},
    {"bcCodeMaxiCode", BARCODE_MAXICODE},
    {"bcGS1DatabarE", BARCODE_DBAR_EXP},
    {"bcGS1DatabarES", BARCODE_DBAR_EXPSTK},
};

bool isGs1Symbology(int symbology) {
    return symbology == BARCODE_GS1_128 || symbology == BARCODE_DBAR_EXP || symbology == BARCODE_DBAR_EXPSTK;
}

// DataMatrix sizes by name, as zint numbers them in option_2.
int dataMatrixSize(const QString& name) {
    static const char* const sizes[] = {
        "10x10",   "12x12",   "14x14",   "16x16",   "18x18", "20x20", "22x22", "24x24", "26x26", "32x32",
        "36x36",   "40x40",   "44x44",   "48x48",   "52x52", "64x64", "72x72", "80x80", "88x88", "96x96",
        "104x104", "120x120", "132x132", "144x144", "8x18",  "8x32",  "12x26", "12x36", "16x36", "16x48"};
    // Matched as Size plus an entry; the index plus one is zint's size number, so Size10x10 gives
    // 1 and Size8x18 gives 25.
    for (int i = 0; i < int(std::size(sizes)); ++i) {
        if (name == QLatin1String("Size") + QLatin1String(sizes[i]))
            return i + 1;
    }
    // Any other name gives 0; encodeBarcode then leaves the size to zint but asks for a square
    // symbol.
    return 0;
}

// How many digits the application identifier starting with these two digits has (the GS1
// table of AI prefixes); 0 for an unknown prefix.
int aiLength(int prefix) {
    // E.g. prefix 01 gives 2 (identifier 01), 24 gives 3 (240), 31 gives 4 (3103).
    if (prefix <= 4 || (prefix >= 10 && prefix <= 22) || prefix == 30 || prefix == 37 || prefix >= 90)
        return 2;
    if ((prefix >= 23 && prefix <= 25) || (prefix >= 40 && prefix <= 42) || prefix == 71)
        return 3;
    if ((prefix >= 31 && prefix <= 36) || prefix == 39 || prefix == 43 || prefix == 70 || prefix == 72 ||
        (prefix >= 80 && prefix <= 82))
        return 4;
    return 0;
}

// The fixed length of the data of an application identifier, by its first two digits (the
// "predefined length" table); 0 when its data is of variable length.
int aiDataLength(int prefix) {
    // E.g. 01 takes 14 characters and 17 takes 6, while 10 takes 0 and runs to a separator or the
    // next identifier.
    switch (prefix) {
    case 0:
        return 18;
    case 1:
    case 2:
    case 3:
        return 14;
    case 4:
        return 16;
    case 20:
        return 2;
    case 41:
        return 13;
    default:
        if (prefix >= 11 && prefix <= 19)
            return 6;
        if (prefix >= 31 && prefix <= 36)
            return 6;
        return 0;
    }
}

bool allDigits(QStringView s) {
    for (QChar c : s) {
        // isDigit also accepts other scripts' digits, all above '9', so the second test keeps only
        // ASCII 0 to 9.
        if (!c.isDigit() || c.unicode() > '9')
            return false;
    }
    return !s.isEmpty();
}

// "(AI)" at `pos`: the identifier's digits, or empty.
QString parenthesisedAi(const QString& text, qsizetype pos) {
    if (pos >= text.size() || text[pos] != QLatin1Char('('))
        return QString();
    const qsizetype close = text.indexOf(QLatin1Char(')'), pos + 1);
    if (close < 0)
        return QString();
    const QString ai = text.mid(pos + 1, close - pos - 1);
    if (ai.size() < 2 || !allDigits(ai) || aiLength(ai.left(2).toInt()) != ai.size())
        return QString();
    return ai;
}

// Forces the modules of a zint symbol into an image, one pixel per module; matrix rows taller
// than one module (PDF417) are repeated.
QImage moduleImage(const zint_symbol& s, bool linear) {
    // Linear symbols keep one pixel row per zint row; paintBarcode stretches them to the object's
    // height.
    std::vector<int> repeat(size_t(s.rows), 1);
    int height = s.rows;
    if (!linear) {
        height = 0;
        for (int r = 0; r < s.rows; ++r) {
            repeat[size_t(r)] = qMax(1, int(std::lround(s.row_height[r])));
            height += repeat[size_t(r)];
        }
    }
    QImage image(s.width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    int y = 0;
    for (int r = 0; r < s.rows; ++r) {
        for (int k = 0; k < repeat[size_t(r)]; ++k, ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < s.width; ++x) {
                // zint packs each row's modules eight to a byte, lowest bit first: module 10 is
                // bit 2 of byte 1.
                if ((s.encoded_data[r][x >> 3] >> (x & 7)) & 1)
                    line[x] = qRgb(0, 0, 0);
            }
        }
    }
    return image;
}

// Frees the symbol through zint whichever way encodeBarcode leaves, including its throws after the
// symbol exists.
struct ZintDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

} // namespace

int zintSymbology(const QString& barType) {
    for (const SymbologyName& s : kSymbologies) {
        if (barType == QLatin1String(s.barType))
            return s.symbology;
    }
    return 0;
}

// Rewrites GS1 data in zint's bracketed form, or returns empty when it does not split into
// identifiers. Parenthesised input such as (01)12345678901234(10)AB gives
// [01]12345678901234[10]AB; raw input is digits with group separators, e.g. 21abc<GS>93xyz gives
// [21]abc[93]xyz.
QString gs1Brackets(const QString& text, bool parenthesised) {
    QString out;
    qsizetype pos = 0;
    if (parenthesised) {
        QString ai = parenthesisedAi(text, 0);
        if (ai.isEmpty())
            return QString();
        while (!ai.isEmpty()) {
            pos += ai.size() + 2;
            const int fixed = aiDataLength(ai.left(2).toInt());
            qsizetype end = pos;
            QString next;
            if (fixed > 0) {
                end = pos + fixed;
                if (end > text.size())
                    return QString();
                next = parenthesisedAi(text, end);
                // After a fixed-length value the text must end or another (AI) must start.
                if (next.isEmpty() && end != text.size())
                    return QString();
            } else {
                // A variable-length value runs to the next "(AI)" that begins a further element.
                for (end = pos + 1; end < text.size(); ++end) {
                    next = parenthesisedAi(text, end);
                    if (!next.isEmpty())
                        break;
                }
                if (pos >= text.size())
                    return QString();
            }
            out += QLatin1Char('[') + ai + QLatin1Char(']') + text.mid(pos, end - pos);
            pos = end;
            ai = next;
        }
        return pos == text.size() ? out : QString();
    }
    // Raw form: group separators are skipped wherever they stand, so leading, doubled or trailing
    // ones are accepted.
    while (pos < text.size()) {
        if (text[pos] == kGroupSeparator) {
            ++pos;
            continue;
        }
        if (pos + 2 > text.size() || !allDigits(QStringView(text).mid(pos, 2)))
            return QString();
        const int prefix = text.mid(pos, 2).toInt();
        const int length = aiLength(prefix);
        if (length == 0 || pos + length > text.size() || !allDigits(QStringView(text).mid(pos, length)))
            return QString();
        const QString ai = text.mid(pos, length);
        pos += length;
        const int fixed = aiDataLength(prefix);
        // A fixed-length value takes exactly its count of characters with no separator needed
        // after it; a variable one runs to the next separator or the end.
        qsizetype end = fixed > 0 ? pos + fixed : text.indexOf(kGroupSeparator, pos);
        if (end < 0)
            end = text.size();
        if (end > text.size() || end == pos)
            return QString();
        out += QLatin1Char('[') + ai + QLatin1Char(']') + text.mid(pos, end - pos);
        pos = end;
    }
    return out;
}

// The leading &1; is dropped and the others become separators before anything else, so an FNC1-led
// 2-D code is parsed as GS1 elements.
BarcodeInput barcodeInput(const BarcodeSettings& barcode, const QString& data) {
    const int symbology = zintSymbology(barcode.barType);
    BarcodeInput in;
    const bool fnc1First = data.startsWith(kFnc1Token);
    QString text = fnc1First ? data.mid(kFnc1Token.size()) : data;
    text.replace(kFnc1Token, QString(QChar(kGroupSeparator)));
    const bool matrixGs1 =
        barcode.twoD && (fnc1First || (barcode.gs1Rule && symbology == BARCODE_DATAMATRIX));
    if (matrixGs1 || isGs1Symbology(symbology)) {
        const bool parenthesised = text.startsWith(QLatin1Char('('));
        QString brackets = text.startsWith(QLatin1Char('[')) ? text : gs1Brackets(text, parenthesised);
        if (brackets.isEmpty())
            throw BarcodeError{
                QStringLiteral("данные «%1» не разбираются на идентификаторы применения GS1")
                    .arg(QString(data).replace(QChar(kGroupSeparator), QLatin1String("<GS>")))};
        in.bytes = brackets.toUtf8();
        in.inputMode = GS1_MODE;
        return in;
    }
    if (!barcode.twoD) {
        in.bytes = text.toUtf8();
        in.inputMode = UNICODE_MODE;
        return in;
    }
    // 2-D symbols carry bytes in the template's code page, as the desk's designer wrote them.
    in.inputMode = DATA_MODE;
    if (barcode.codePage == 0 || barcode.codePage == 65001) {
        in.bytes = text.toUtf8();
    } else {
        // Other code pages are tried as windows-N, then CPN; when Qt knows neither name the text
        // stays UTF-8.
        QStringEncoder encoder(QStringLiteral("windows-%1").arg(barcode.codePage).toLatin1().constData());
        if (!encoder.isValid())
            encoder = QStringEncoder(QStringLiteral("CP%1").arg(barcode.codePage).toLatin1().constData());
        in.bytes = encoder.isValid() ? QByteArray(encoder.encode(text)) : text.toUtf8();
    }
    return in;
}

BarcodeSymbol encodeBarcode(const BarcodeSettings& barcode, const QString& data) {
    const int symbology = zintSymbology(barcode.barType);
    if (symbology == 0)
        throw BarcodeError{QStringLiteral("вид штрихкода %1 не поддерживается").arg(barcode.barType)};
    if (data.isEmpty())
        throw BarcodeError{QStringLiteral("нет данных")};
    const BarcodeInput in = barcodeInput(barcode, data);
    std::unique_ptr<zint_symbol, ZintDeleter> s(ZBarcode_Create());
    if (!s)
        throw BarcodeError{QStringLiteral("zint не создал символ")};
    s->symbology = symbology;
    s->input_mode = in.inputMode;
    switch (symbology) {
    case BARCODE_DATAMATRIX:
        // A named size sets option_2; otherwise DM_SQUARE keeps zint's automatic choice to square
        // symbols.
        if (const int size = dataMatrixSize(barcode.symbolSize))
            s->option_2 = size;
        else
            s->option_3 = DM_SQUARE;
        break;
    case BARCODE_QRCODE: {
        static const char* const levels[] = {"ecL", "ecM", "ecQ", "ecH"};
        // ecL to ecH become zint levels 1 to 4; any other value leaves zint's default.
        for (int i = 0; i < 4; ++i) {
            if (barcode.errorLevel == QLatin1String(levels[i]))
                s->option_1 = i + 1;
        }
        break;
    }
    case BARCODE_CODE39:
    case BARCODE_EXCODE39:
    case BARCODE_C25INTER:
        // For these three, option_2 = 1 asks zint to add the check digit.
        if (barcode.calcCheckSum)
            s->option_2 = 1;
        break;
    default:
        break;
    }
    const int result = ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char*>(in.bytes.constData()),
                                       int(in.bytes.size()));
    if (result >= ZINT_ERROR)
        throw BarcodeError{QString::fromUtf8(s->errtxt)};
    // Both EAN names map to BARCODE_EANX, which picks EAN-8 or EAN-13 from the digit count, so the
    // module width shows which one zint made and a mismatch with the name is rejected.
    if (barcode.barType == QLatin1String("bcCodeEAN8") && s->width > 70)
        throw BarcodeError{QStringLiteral("для EAN-8 нужно 7 или 8 цифр")};
    if (barcode.barType == QLatin1String("bcCodeEAN13") && s->width < 90)
        throw BarcodeError{QStringLiteral("для EAN-13 нужно 12 или 13 цифр")};
    BarcodeSymbol symbol;
    // PDF417 counts as a matrix even in a linear template, so its row heights and square modules
    // are kept.
    symbol.linear = !barcode.twoD && symbology != BARCODE_PDF417;
    symbol.modules = moduleImage(*s, symbol.linear);
    // Linear symbols print zint's own text line and 2-D ones print the data; either falls back to
    // the data when empty.
    symbol.humanText =
        symbol.linear ? QString::fromUtf8(reinterpret_cast<const char*>(s->text)) : QString(data);
    if (symbol.humanText.isEmpty())
        symbol.humanText = data;
    symbol.humanText.replace(kFnc1Token, QString());
    symbol.humanText.remove(QChar(kGroupSeparator));
    return symbol;
}

// Draws the module image onto deviceRect, given in device pixels, with the transform reset and no
// smoothing so module edges stay sharp.
void paintModules(QPainter& painter, const QImage& modules, const QRect& deviceRect) {
    painter.save();
    painter.resetTransform();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // For an image device the grid is scaled nearest-neighbour beforehand, so with whole-pixel
    // module sizes each module becomes an exact block; other devices such as printers scale it
    // while drawing.
    if (painter.device() && painter.device()->devType() == QInternal::Image) {
        // A raster device takes the grid already at its final size: exact, whatever the engine.
        painter.drawImage(deviceRect.topLeft(),
                          modules.scaled(deviceRect.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
    } else {
        painter.drawImage(deviceRect, modules);
    }
    painter.restore();
}

namespace {

QFont deviceFont(const FontSpec& barcode, double pixels) {
    QFont font(barcode.name);
    font.setPixelSize(qMax(1, int(std::lround(pixels))));
    font.setBold(barcode.style.testFlag(FontStyle::Bold));
    font.setItalic(barcode.style.testFlag(FontStyle::Italic));
    font.setUnderline(barcode.style.testFlag(FontStyle::Underline));
    font.setStrikeOut(barcode.style.testFlag(FontStyle::StrikeOut));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Maps a rectangle of the symbol's own frame (width along the symbol, before it is turned) to
// device pixels, for a frame of size `frame` turned counter-clockwise by `turn` quarter turns
// inside `box`.
QRect frameToDevice(const QRect& r, const QRect& box, int turn) {
    // Turn 1, box at (100, 200), 50 wide and 300 tall, frame 300 by 50: the frame strip (0, 0,
    // 300, 10) becomes (100, 200, 10, 300), the box's left column.
    const int left = box.left(), top = box.top(), right = box.left() + box.width(),
              bottom = box.top() + box.height();
    switch (turn) {
    case 1:
        return QRect(left + r.y(), bottom - r.x() - r.width(), r.height(), r.width());
    case 2:
        return QRect(right - r.x() - r.width(), bottom - r.y() - r.height(), r.width(), r.height());
    case 3:
        return QRect(right - r.y() - r.height(), top + r.x(), r.height(), r.width());
    default:
        return r.translated(left, top);
    }
}

// frameToDevice's mapping as a transform for the text: with turn 1, frame point (x, y) lands at
// (left + y, bottom − x).
QTransform frameTransform(const QRect& box, int turn) {
    const double left = box.left(), top = box.top(), right = box.left() + box.width(),
                 bottom = box.top() + box.height();
    switch (turn) {
    case 1:
        return QTransform().translate(left, bottom).rotate(-90);
    case 2:
        return QTransform().translate(right, bottom).rotate(180);
    case 3:
        return QTransform().translate(right, top).rotate(90);
    default:
        return QTransform().translate(left, top);
    }
}

// Centred, word-wrapped message clipped to the object, drawn in object units under the painter's
// current transform.
void paintErrorText(QPainter& p, const ReportObject& o, const QString& text) {
    const QRectF r = o.rect.normalized();
    p.save();
    p.setClipRect(r, Qt::IntersectClip);
    p.setPen(o.font.color.isValid() ? o.font.color : QColor(Qt::black));
    p.setFont(deviceFont(o.font, std::abs(o.font.height)));
    p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, text);
    p.restore();
}

} // namespace

void paintBarcode(QPainter& p, const ReportObject& o, const BarcodeSymbol* symbol, const QString& errorText) {
    if (o.fill.isValid())
        p.fillRect(o.rect.normalized(), o.fill);
    if (!symbol) {
        paintErrorText(p, o, errorText);
        return;
    }
    const BarcodeSettings& barcode = o.barcode;
    const QRectF deviceBox = p.worldTransform().mapRect(o.rect.normalized());
    constexpr double kLargest = 1e7; // device pixels; a larger box is a broken template
    if (!(std::abs(deviceBox.left()) < kLargest && std::abs(deviceBox.top()) < kLargest &&
          deviceBox.width() < kLargest && deviceBox.height() < kLargest))
        return;
    const double unitScale = std::hypot(p.worldTransform().m11(), p.worldTransform().m12());
    // Width and height are floored so the symbol never spills out of the box; the 1e-6 keeps a
    // width such as 99.9999999 at 100.
    const QRect box(int(std::lround(deviceBox.left())), int(std::lround(deviceBox.top())),
                    int(std::floor(deviceBox.width() + 1e-6)), int(std::floor(deviceBox.height() + 1e-6)));
    // Rotation rounds to the nearest quarter turn and wraps into 0 to 3: −90 gives 3, 270 gives 3,
    // 45 gives 1.
    const int turn = int(((std::lround(o.rotation / 90.0) % 4) + 4) % 4); // quarter turns only
    // For odd turns the frame swaps width and height, so layout always runs along the symbol's own
    // width.
    const QSize frame = turn % 2 ? QSize(box.height(), box.width()) : box.size();

    const QImage& m = symbol->modules;
    const int quiet = qMax(0, int(std::lround(barcode.quietZone)));
    // Font height is in object units. unitScale, the length of the transform's x axis, makes it
    // device pixels, since text is drawn with the transform reset. Height 10 at scale 2 gives 20
    // pixels and a 25-pixel text band.
    const double fontPixels = std::abs(o.font.height) * unitScale;
    const int textHeight =
        barcode.showText && !symbol->humanText.isEmpty() ? int(std::ceil(fontPixels * 1.25)) : 0;
    // Whole pixels per module, with the quiet zone on both sides: a 300-pixel frame, 95 modules
    // and quiet 10 give 300 / 115 = 2.
    int dotsX = frame.width() / (m.width() + 2 * quiet);
    int dotsY = 0;
    if (symbol->linear) {
        dotsY = (frame.height() - textHeight) / m.height();
    } else {
        dotsY = (frame.height() - textHeight) / (m.height() + 2 * quiet);
        // Matrix modules are square: the smaller of both fits, with the quiet zone all round.
        dotsX = dotsY = qMin(dotsX, dotsY);
    }
    if (dotsX < 1 || dotsY < 1) {
        paintErrorText(p, o, QStringLiteral("Штрихкод не помещается в %1").arg(o.name));
        return;
    }
    const QSize size(m.width() * dotsX, m.height() * dotsY);
    // With quiet 10 and 2 pixels per module, a 190-pixel symbol in a 300-pixel frame starts at 20
    // aligned left, 55 centred and 90 aligned right; centring ignores the quiet zone.
    int x = quiet * dotsX;
    if (o.hAlign == HAlign::Center)
        x = (frame.width() - size.width()) / 2;
    else if (o.hAlign == HAlign::Right)
        x = frame.width() - size.width() - quiet * dotsX;
    const int y = symbol->linear ? 0 : quiet * dotsY;
    const QRect symbolRect(QPoint(x, y), size);

    QImage turned = m;
    if (turn != 0)
        turned = m.transformed(QTransform().rotate(-90 * turn));
    if (quiet > 0 || !o.fill.isValid()) {
        // Light modules and the quiet zone are white, whatever lies under the object.
        const QRect zone = symbolRect.adjusted(-quiet * dotsX, symbol->linear ? 0 : -quiet * dotsY,
                                               quiet * dotsX, symbol->linear ? 0 : quiet * dotsY);
        // The zone covers the symbol and its quiet zone, sideways only for linear symbols, and is
        // filled in device pixels so it lines up with the modules.
        p.save();
        p.resetTransform();
        p.fillRect(frameToDevice(zone, box, turn), Qt::white);
        p.restore();
    }
    paintModules(p, turned, frameToDevice(symbolRect, box, turn));

    if (textHeight > 0) {
        p.save();
        p.resetTransform();
        p.setClipRect(box, Qt::IntersectClip); // a long text ends at the object's edge
        p.setTransform(frameTransform(box, turn));
        p.setPen(o.font.color.isValid() ? o.font.color : QColor(Qt::black));
        p.setFont(deviceFont(o.font, fontPixels));
        const int textTop = symbolRect.bottom() + 1 + (symbol->linear ? 0 : quiet * dotsY);
        // Linear text is centred under the bars; matrix text spans the frame and follows the
        // object's alignment.
        const QRect textRect = symbol->linear ? QRect(symbolRect.x(), textTop, size.width(), textHeight)
                                              : QRect(0, textTop, frame.width(), textHeight);
        int align = Qt::AlignHCenter;
        if (!symbol->linear)
            align = o.hAlign == HAlign::Right    ? Qt::AlignRight
                    : o.hAlign == HAlign::Center ? Qt::AlignHCenter
                                                 : Qt::AlignLeft;
        // Single line only: a long text is cut by the clip rather than wrapped.
        p.drawText(textRect, align | Qt::AlignTop | Qt::TextSingleLine, symbol->humanText);
        p.restore();
    }
}

} // namespace tavrel::report
