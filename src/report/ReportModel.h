#pragma once
#include "report/Fr3Document.h"
#include "report/PictureData.h"
#include "report/Units.h"
#include <QColor>
#include <QFlags>
#include <QFont>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

namespace tavrel::report {

enum class ObjectKind { Memo, Picture, Line, Shape, Barcode, Other };
enum class HAlign { Left, Right, Center, Block };
enum class VAlign { Top, Bottom, Center };
enum class ShapeKind { Rectangle, RoundRectangle, Ellipse, Triangle, Diamond, Diagonal1, Diagonal2 };

// A set the format stores as a decimal bit mask (Font.Style, Frame.Typ). It also takes the
// mask itself, so a value read from or written to a file converts without ceremony.
template <typename Enum> class MaskFlags : public QFlags<Enum> {
  public:
    constexpr MaskFlags() noexcept = default;
    constexpr MaskFlags(QFlags<Enum> flags) noexcept : QFlags<Enum>(flags) {}
    constexpr MaskFlags(Enum flag) noexcept : QFlags<Enum>(flag) {}
    constexpr MaskFlags(int mask) noexcept : QFlags<Enum>(QFlags<Enum>::fromInt(mask)) {}
};

// The enumerators' values are the format's bits.
enum class FontStyle { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };
using FontStyles = MaskFlags<FontStyle>;
enum class FrameSide { Left = 1, Right = 2, Top = 4, Bottom = 8 };
using FrameSides = MaskFlags<FrameSide>;
inline constexpr FrameSides kAllFrameSides = FrameSides(15);

struct FontSpec {
    QString name = QStringLiteral("Arial");
    int height = -13; // negative pixel height at 96 dpi, as the format stores it
    FontStyles style;
    QColor color = Qt::black;
    bool operator==(const FontSpec&) const = default;
};

struct FrameSpec {
    FrameSides sides;
    QColor color = Qt::black;
    double width = 1;
    Qt::PenStyle style = Qt::SolidLine;
    bool operator==(const FrameSpec&) const = default;
};

// What a barcode object (TfrxBarCodeView, TfrxBarcode2DView) says about its symbol.
struct BarcodeSettings {
    bool twoD = false;
    QString barType;    // bcCode128, bcCodeDataMatrix, ...
    QString expression; // evaluated without brackets, e.g. <MyFullKiz>; empty: the literal text
    QString text;       // the literal data (Text, or HexData decoded)
    bool calcCheckSum = false;
    bool showText = true;
    double zoom = 1;
    double quietZone = 0; // modules of white kept on each side
    // DataMatrix and the other 2-D kinds.
    QString symbolSize = QStringLiteral("AutoSize");
    QString encoding = QStringLiteral("Auto");
    int codePage = 0;
    bool gs1Rule = false;
    QString errorLevel; // QR
    QString errorText;  // printed instead of a symbol whose data cannot be encoded
    bool operator==(const BarcodeSettings&) const = default;
};

// One object of a page or band, with the properties the engine draws. Everything else about
// it stays in the template's XML.
struct ReportObject {
    ObjectKind kind = ObjectKind::Other;
    QString className;
    QString name;
    QRectF rect; // in format pixels, relative to the parent (band or printable area)
    bool visible = true;
    FrameSpec frame;
    QColor fill; // invalid = no fill

    // Text objects.
    QString text;
    FontSpec font;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    bool clipped = true;
    bool allowExpressions = true;
    QString openDelimiter = QStringLiteral("[");
    QString closeDelimiter = QStringLiteral("]");
    double gapX = 2;
    double gapY = 1;
    double lineSpacing = 2;
    int rotation = 0; // degrees, counter-clockwise (text and barcodes)
    bool allowHtmlTags = false;

    // Pictures.
    PictureData picture;
    bool stretched = true;
    bool keepAspectRatio = true;
    bool center = false;
    bool transparent = false;
    QColor transparentColor;
    bool highQuality = false;

    // Lines and shapes.
    bool diagonal = false;
    ShapeKind shape = ShapeKind::Rectangle;
    double curve = 0;

    // Barcodes.
    BarcodeSettings barcode;

    pugi::xml_node node; // where the object lives in the template's XML

    bool sameContent(const ReportObject& o) const;
};

enum class BandKind { ReportTitle, PageHeader, Header, MasterData, Footer, ReportSummary, PageFooter, Other };

struct ReportBand {
    BandKind kind = BandKind::Other;
    QString className;
    QString name;
    double height = 0; // format pixels
    bool visible = true;
    int rowCount = 0;
    bool hasDataSet = false;
    std::vector<ReportObject> objects;
};

struct ReportPage {
    QString name;
    double paperWidth = 210; // mm
    double paperHeight = 297;
    double leftMargin = 0, topMargin = 0, rightMargin = 0, bottomMargin = 0;
    bool landscape = false;
    int paperSize = 9;
    QColor color;
    FrameSpec frame;
    bool titleBeforeHeader = true;
    std::vector<ReportObject> objects; // placed directly on the page, printed once per page
    std::vector<ReportBand> bands;
};

struct ReportVariable {
    QString name;                 // a leading blank marks a category
    std::optional<QString> value; // an expression; none when the variable has no value
    bool isCategory() const { return name.startsWith(QLatin1Char(' ')); }
    bool operator==(const ReportVariable&) const = default;
};

struct PrintOptions {
    QString printer = QStringLiteral("Default");
    int copies = 1;
    bool showDialog = true;
    bool operator==(const PrintOptions&) const = default;
};

// A loaded label template: its XML, and the typed view of it that the engine prints from.
class ReportTemplate {
  public:
    // Parses a template. Throws AppError with `what` in the message when it is not one.
    void load(const QByteArray& bytes, const QString& what);
    bool isEmpty() const { return !document_.root(); }
    void clear();
    QByteArray save() const;

    const std::vector<ReportPage>& pages() const { return pages_; }
    const std::vector<ReportVariable>& variables() const { return variables_; }
    const PrintOptions& printOptions() const { return printOptions_; }
    QString script() const { return script_; }

    // The first object of the whole report named so (case-insensitive), or null.
    ReportObject* findObject(const QString& name);
    // Replaces an object's picture, in the typed view and in the XML that is saved. A picture
    // given only as an image is encoded (as PNG) when the template is saved.
    void setPicture(ReportObject& object, PictureData picture);

  private:
    void buildPage(pugi::xml_node node);
    ReportObject buildObject(pugi::xml_node node, const FontSpec& parentFont) const;
    FontSpec readFont(pugi::xml_node node, const FontSpec& parentFont) const;
    void readBarcode(pugi::xml_node node, const FontSpec& parentFont, ReportObject& o) const;
    FrameSpec readFrame(pugi::xml_node node) const;
    void readVariables(pugi::xml_node root);

    void writePendingPictures() const;

    mutable Fr3Document document_;
    mutable bool picturesPending_ = false;
    std::vector<ReportPage> pages_;
    std::vector<ReportVariable> variables_;
    PrintOptions printOptions_;
    QString script_;
};

QColor colorFromTColor(qint64 value); // invalid for clNone

// True for the class names of the format's bands (report title, master data, page footer, ...).
bool isBandClass(const char* cls);

} // namespace tavrel::report

Q_DECLARE_OPERATORS_FOR_FLAGS(tavrel::report::FontStyles)
Q_DECLARE_OPERATORS_FOR_FLAGS(tavrel::report::FrameSides)
