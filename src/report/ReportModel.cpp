#include "report/ReportModel.h"
#include "platform/AppError.h"
#include <QtEndian>
#include <cstring>
#include <functional>

namespace tavrel::report {

namespace {

bool startsWith(const char* s, const char* prefix) {
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

BandKind bandKind(const char* cls) {
    static const struct {
        const char* cls;
        BandKind kind;
    } table[] = {{"TfrxReportTitle", BandKind::ReportTitle}, {"TfrxPageHeader", BandKind::PageHeader},
                 {"TfrxHeader", BandKind::Header},           {"TfrxMasterData", BandKind::MasterData},
                 {"TfrxFooter", BandKind::Footer},           {"TfrxReportSummary", BandKind::ReportSummary},
                 {"TfrxPageFooter", BandKind::PageFooter}};
    for (const auto& e : table) {
        if (std::strcmp(cls, e.cls) == 0)
            return e.kind;
    }
    return BandKind::Other;
}

ObjectKind objectKind(const char* cls) {
    if (std::strcmp(cls, "TfrxMemoView") == 0 || std::strcmp(cls, "TfrxSysMemoView") == 0)
        return ObjectKind::Memo;
    if (std::strcmp(cls, "TfrxPictureView") == 0)
        return ObjectKind::Picture;
    if (std::strcmp(cls, "TfrxLineView") == 0)
        return ObjectKind::Line;
    if (std::strcmp(cls, "TfrxShapeView") == 0)
        return ObjectKind::Shape;
    if (std::strcmp(cls, "TfrxBarCodeView") == 0 || std::strcmp(cls, "TfrxBarcode2DView") == 0)
        return ObjectKind::Barcode;
    return ObjectKind::Other;
}

Qt::PenStyle penStyle(const QString& s) {
    if (s == QLatin1String("fsDash"))
        return Qt::DashLine;
    if (s == QLatin1String("fsDot") || s == QLatin1String("fsAltDot") || s == QLatin1String("fsSquare"))
        return Qt::DotLine;
    if (s == QLatin1String("fsDashDot"))
        return Qt::DashDotLine;
    if (s == QLatin1String("fsDashDotDot"))
        return Qt::DashDotDotLine;
    return Qt::SolidLine;
}

// Paper sizes the format re-derives from their Windows code (millimetres, portrait).
bool standardPaper(int code, double* w, double* h) {
    static const struct {
        int code;
        double w, h;
    } table[] = {{1, 215.9, 279.4}, {5, 215.9, 355.6}, {8, 297, 420},
                 {9, 210, 297},     {11, 148, 210},    {13, 182, 257}};
    for (const auto& e : table) {
        if (e.code == code) {
            *w = e.w;
            *h = e.h;
            return true;
        }
    }
    return false;
}

// Reader of the Delphi property stream that older templates keep in the root's PropData.
class PropStream {
    static constexpr int kMaxDepth = 64;
    int depth_ = 0;

  public:
    explicit PropStream(QByteArray bytes) : b_(std::move(bytes)) {}
    bool atEnd() const { return pos_ >= b_.size(); }
    bool readName(QByteArray* name) {
        if (atEnd())
            return false;
        const int n = quint8(b_[pos_++]);
        if (n == 0 || pos_ + n > b_.size())
            return false;
        *name = b_.mid(pos_, n);
        pos_ += n;
        return true;
    }
    // Reads one value; strings are returned, lists call `item` for each string inside them.
    bool readValue(QByteArray* str, const std::function<void(const QByteArray&)>& item = {}) {
        if (atEnd())
            return false;
        const int type = quint8(b_[pos_++]);
        switch (type) {
        case 0x00:
            return true;
        case 0x02:
            return skip(1);
        case 0x03:
            return skip(2);
        case 0x04:
            return skip(4);
        case 0x05:
            return skip(10);
        case 0x06: {
            if (atEnd())
                return false;
            const int n = quint8(b_[pos_++]);
            return take(n, str);
        }
        case 0x0C:
        case 0x14:
        case 0x0A: {
            quint32 n = 0;
            if (!u32(&n))
                return false;
            return take(qsizetype(n), str);
        }
        case 0x12: {
            quint32 n = 0;
            QByteArray raw;
            if (!u32(&n) || !take(qsizetype(n) * 2, &raw))
                return false;
            if (str)
                *str = QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), n).toUtf8();
            return true;
        }
        case 0x01: { // list of values until a 00
            // Lists nest; a crafted file must not nest them deeper than the stack allows.
            if (depth_ >= kMaxDepth)
                return false;
            ++depth_;
            struct Leave {
                int& d;
                ~Leave() { --d; }
            } leave{depth_};
            while (!atEnd() && b_[pos_] != 0) {
                QByteArray inner;
                if (b_[pos_] == 0x01) { // a collection item: values until its own 00
                    ++pos_;
                    while (!atEnd() && b_[pos_] != 0) {
                        QByteArray s;
                        if (!readValue(&s))
                            return false;
                        if (item && !s.isEmpty())
                            item(s);
                    }
                    ++pos_;
                    continue;
                }
                if (!readValue(&inner))
                    return false;
                if (item && !inner.isEmpty())
                    item(inner);
            }
            ++pos_;
            return true;
        }
        default:
            return false;
        }
    }

  private:
    bool skip(qsizetype n) {
        pos_ += n;
        return pos_ <= b_.size();
    }
    bool take(qsizetype n, QByteArray* out) {
        if (n < 0 || pos_ + n > b_.size())
            return false;
        if (out)
            *out = b_.mid(pos_, n);
        pos_ += n;
        return true;
    }
    bool u32(quint32* v) {
        if (pos_ + 4 > b_.size())
            return false;
        *v = qFromLittleEndian<quint32>(b_.constData() + pos_);
        pos_ += 4;
        return true;
    }
    QByteArray b_;
    qsizetype pos_ = 0;
};

} // namespace

bool isBandClass(const char* cls) {
    static const char* const bands[] = {
        "TfrxReportTitle",   "TfrxPageHeader",   "TfrxHeader",       "TfrxMasterData",    "TfrxDetailData",
        "TfrxSubdetailData", "TfrxDataBand4",    "TfrxDataBand5",    "TfrxDataBand6",     "TfrxFooter",
        "TfrxGroupHeader",   "TfrxGroupFooter",  "TfrxPageFooter",   "TfrxReportSummary", "TfrxChild",
        "TfrxOverlay",       "TfrxColumnHeader", "TfrxColumnFooter", "TfrxNullBand"};
    for (const char* b : bands) {
        if (std::strcmp(cls, b) == 0)
            return true;
    }
    return false;
}

QColor colorFromTColor(qint64 value) {
    if (value == 0x1FFFFFFF)
        return QColor();
    if (value < 0) { // a Windows system colour: its index is the low byte
        switch (value & 0xFF) {
        case 5:
            return QColor(Qt::white); // window
        case 15:
            return QColor(0xF0, 0xF0, 0xF0); // button face
        default:
            return QColor(Qt::black);
        }
    }
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

bool ReportObject::sameContent(const ReportObject& o) const {
    return kind == o.kind && className == o.className && name == o.name && rect == o.rect &&
           visible == o.visible && frame == o.frame && fill == o.fill && text == o.text && font == o.font &&
           hAlign == o.hAlign && vAlign == o.vAlign && wordWrap == o.wordWrap && clipped == o.clipped &&
           allowExpressions == o.allowExpressions && openDelimiter == o.openDelimiter &&
           closeDelimiter == o.closeDelimiter && gapX == o.gapX && gapY == o.gapY &&
           lineSpacing == o.lineSpacing && picture.graphicClass == o.picture.graphicClass &&
           picture.fileBytes == o.picture.fileBytes && stretched == o.stretched &&
           keepAspectRatio == o.keepAspectRatio && center == o.center && transparent == o.transparent &&
           transparentColor == o.transparentColor && highQuality == o.highQuality && diagonal == o.diagonal &&
           shape == o.shape && curve == o.curve && rotation == o.rotation &&
           allowHtmlTags == o.allowHtmlTags && barcode == o.barcode;
}

void ReportTemplate::clear() {
    document_.doc().reset();
    pages_.clear();
    variables_.clear();
    printOptions_ = PrintOptions();
    script_.clear();
}

void ReportTemplate::load(const QByteArray& bytes, const QString& what) {
    clear();
    QString error;
    if (!document_.parse(bytes, &error))
        throw platform::AppError(
            QStringLiteral("Файл %1 не является шаблоном этикетки: %2").arg(what, error));
    const pugi::xml_node root = document_.root();
    if (!root || std::strcmp(root.name(), "TfrxReport") != 0) {
        document_.doc().reset();
        throw platform::AppError(
            QStringLiteral("Файл %1 не является шаблоном этикетки: нет элемента TfrxReport").arg(what));
    }
    printOptions_.printer = document_.text(root, "PrintOptions.Printer", QStringLiteral("Default"));
    printOptions_.copies = qMax(1, document_.integer(root, "PrintOptions.Copies", 1));
    printOptions_.showDialog = document_.boolean(root, "PrintOptions.ShowDialog", true);
    script_ = document_.text(root, "ScriptText.Text");
    readVariables(root);
    for (pugi::xml_node child : root.children()) {
        if (child.type() == pugi::node_element && std::strcmp(child.name(), "TfrxReportPage") == 0)
            buildPage(child);
    }
}

void ReportTemplate::readVariables(pugi::xml_node root) {
    auto addItem = [this](pugi::xml_node item) {
        ReportVariable v;
        v.name = document_.text(item, "Name");
        if (document_.has(item, "Value"))
            v.value = document_.text(item, "Value");
        variables_.push_back(v);
    };
    if (pugi::xml_node vars = root.child("Variables")) {
        for (pugi::xml_node item : vars.children("item"))
            addItem(item);
        return;
    }
    // Older files: the list lives in the root's property stream, each item as attribute text.
    const pugi::xml_attribute propData = root.attribute("PropData");
    if (propData.empty())
        return;
    PropStream stream(QByteArray::fromHex(propData.value()));
    QByteArray name;
    while (stream.readName(&name)) {
        const bool isVariables = name == "Variables";
        bool ok = stream.readValue(nullptr, [&](const QByteArray& text) {
            if (!isVariables)
                return;
            pugi::xml_document item;
            const QByteArray xml = "<item " + text + "/>";
            if (item.load_buffer(xml.constData(), size_t(xml.size()), pugi::parse_minimal))
                addItem(item.first_child());
        });
        if (!ok)
            break;
    }
}

FontSpec ReportTemplate::readFont(pugi::xml_node node, const FontSpec& parentFont) const {
    if (document_.boolean(node, "ParentFont", true) && !document_.has(node, "Font.Name"))
        return parentFont;
    FontSpec f;
    f.name = document_.text(node, "Font.Name", f.name);
    f.height = document_.integer(node, "Font.Height", f.height);
    f.style = FontStyles::fromInt(document_.integer(node, "Font.Style", 0));
    f.color = colorFromTColor(document_.integer(node, "Font.Color", 0));
    if (!f.color.isValid())
        f.color = Qt::black;
    return f;
}

FrameSpec ReportTemplate::readFrame(pugi::xml_node node) const {
    FrameSpec f;
    f.sides = FrameSides::fromInt(document_.integer(node, "Frame.Typ", 0));
    f.color = colorFromTColor(document_.integer(node, "Frame.Color", 0));
    f.width = document_.number(node, "Frame.Width", 1);
    f.style = penStyle(document_.text(node, "Frame.Style"));
    return f;
}

ReportObject ReportTemplate::buildObject(pugi::xml_node node, const FontSpec& parentFont) const {
    const Fr3Document& d = document_;
    ReportObject o;
    o.node = node;
    o.className = QString::fromLatin1(node.name());
    o.kind = objectKind(node.name());
    o.name = d.text(node, "Name");
    o.rect = QRectF(d.number(node, "Left", 0), d.number(node, "Top", 0), d.number(node, "Width", 0),
                    d.number(node, "Height", 0));
    o.visible = d.boolean(node, "Visible", true) && (d.integer(node, "Visibility", 7) & 4) != 0;
    o.frame = readFrame(node);
    const char* fillAttr = d.has(node, "Fill.BackColor") ? "Fill.BackColor" : "Color";
    o.fill = colorFromTColor(d.integer(node, fillAttr, 0x1FFFFFFF));
    switch (o.kind) {
    case ObjectKind::Memo: {
        o.text = d.has(node, "Text") ? d.text(node, "Text") : d.text(node, "Memo.Text");
        o.font = readFont(node, parentFont);
        const QString h = d.text(node, "HAlign", QStringLiteral("haLeft"));
        o.hAlign = h == QLatin1String("haRight")    ? HAlign::Right
                   : h == QLatin1String("haCenter") ? HAlign::Center
                   : h == QLatin1String("haBlock")  ? HAlign::Block
                                                    : HAlign::Left;
        const QString v = d.text(node, "VAlign", QStringLiteral("vaTop"));
        o.vAlign = v == QLatin1String("vaBottom")   ? VAlign::Bottom
                   : v == QLatin1String("vaCenter") ? VAlign::Center
                                                    : VAlign::Top;
        o.wordWrap = d.boolean(node, "WordWrap", true);
        o.clipped = d.boolean(node, "Clipped", true);
        o.allowExpressions = d.boolean(node, "AllowExpressions", true);
        const QStringList delimiters =
            d.text(node, "ExpressionDelimiters", QStringLiteral("[,]")).split(QLatin1Char(','));
        if (delimiters.size() == 2 && !delimiters[0].isEmpty() && !delimiters[1].isEmpty()) {
            o.openDelimiter = delimiters[0];
            o.closeDelimiter = delimiters[1];
        }
        o.gapX = d.number(node, "GapX", 2);
        o.gapY = d.number(node, "GapY", 1);
        o.lineSpacing = d.number(node, "LineSpacing", 2);
        o.rotation = d.integer(node, "Rotation", 0);
        o.allowHtmlTags = d.boolean(node, "AllowHTMLTags", false);
        break;
    }
    case ObjectKind::Picture:
        PictureData::fromPropData(QByteArray(node.attribute("Picture.PropData").value()), &o.picture);
        o.stretched = d.boolean(node, "Stretched", true);
        o.keepAspectRatio = d.boolean(node, "KeepAspectRatio", true);
        o.center = d.boolean(node, "Center", false);
        o.transparent = d.boolean(node, "Transparent", false);
        o.transparentColor = colorFromTColor(d.integer(node, "TransparentColor", 0x1FFFFFFF));
        o.highQuality = d.boolean(node, "HightQuality", false);
        break;
    case ObjectKind::Line:
        o.diagonal = d.boolean(node, "Diagonal", false);
        break;
    case ObjectKind::Shape: {
        const QString s = d.text(node, "Shape", QStringLiteral("skRectangle"));
        o.shape = s == QLatin1String("skRoundRectangle") ? ShapeKind::RoundRectangle
                  : s == QLatin1String("skEllipse")      ? ShapeKind::Ellipse
                  : s == QLatin1String("skTriangle")     ? ShapeKind::Triangle
                  : s == QLatin1String("skDiamond")      ? ShapeKind::Diamond
                  : s == QLatin1String("skDiagonal1")    ? ShapeKind::Diagonal1
                  : s == QLatin1String("skDiagonal2")    ? ShapeKind::Diagonal2
                                                         : ShapeKind::Rectangle;
        o.curve = d.number(node, "Curve", 0);
        break;
    }
    case ObjectKind::Barcode:
        readBarcode(node, parentFont, o);
        break;
    case ObjectKind::Other:
        break;
    }
    return o;
}

namespace {
// Text stored as the hex of its UTF-16LE bytes, four digits a character.
QString fromUtf16Hex(const char* hex) {
    const QByteArray bytes = QByteArray::fromHex(QByteArray(hex));
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
}
} // namespace

void ReportTemplate::readBarcode(pugi::xml_node node, const FontSpec& parentFont, ReportObject& o) const {
    const Fr3Document& d = document_;
    BarcodeSettings& b = o.barcode;
    b.twoD = std::strcmp(node.name(), "TfrxBarcode2DView") == 0;
    b.barType = d.text(node, "BarType",
                       b.twoD ? QStringLiteral("bcCodePDF417") : QStringLiteral("bcCode_2_5_interleaved"));
    b.expression = d.text(node, "Expression");
    b.text = d.has(node, "HexData") ? fromUtf16Hex(node.attribute("HexData").value()) : d.text(node, "Text");
    b.calcCheckSum = d.boolean(node, "CalcCheckSum", false);
    b.showText = d.boolean(node, "ShowText", true);
    b.zoom = d.number(node, "Zoom", 1);
    b.quietZone = d.number(node, "QuietZone", d.number(node, "BarProperties.QuietZone", 0));
    b.symbolSize = d.text(node, "BarProperties.SymbolSize", b.symbolSize);
    b.encoding = d.text(node, "BarProperties.Encoding", b.encoding);
    b.codePage = d.integer(node, "BarProperties.CodePage", 0);
    b.gs1Rule = d.boolean(node, "BarProperties.GS1Rule", false);
    b.errorLevel = d.text(node, "BarProperties.ErrorLevels");
    b.errorText = d.text(node, "ErrorText");
    o.rotation = d.integer(node, "Rotation", 0);
    o.font = readFont(node, parentFont);
    const QString h = d.text(node, "HAlign", QStringLiteral("haLeft"));
    o.hAlign = h == QLatin1String("haRight")    ? HAlign::Right
               : h == QLatin1String("haCenter") ? HAlign::Center
                                                : HAlign::Left;
}

void ReportTemplate::buildPage(pugi::xml_node node) {
    const Fr3Document& d = document_;
    ReportPage p;
    p.name = d.text(node, "Name");
    p.landscape = d.text(node, "Orientation") == QLatin1String("poLandscape");
    p.paperSize = d.integer(node, "PaperSize", 9);
    p.paperWidth = d.number(node, "PaperWidth", 210);
    p.paperHeight = d.number(node, "PaperHeight", 297);
    double w = 0, h = 0;
    if (p.paperSize < 256 && standardPaper(p.paperSize, &w, &h)) {
        p.paperWidth = p.landscape ? h : w;
        p.paperHeight = p.landscape ? w : h;
    }
    p.leftMargin = d.number(node, "LeftMargin", 0);
    p.topMargin = d.number(node, "TopMargin", 0);
    p.rightMargin = d.number(node, "RightMargin", 0);
    p.bottomMargin = d.number(node, "BottomMargin", 0);
    p.color = colorFromTColor(d.integer(node, "Color", 0x1FFFFFFF));
    p.frame = readFrame(node);
    p.titleBeforeHeader = d.boolean(node, "TitleBeforeHeader", true);
    const FontSpec pageFont = readFont(node, FontSpec());
    for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_element)
            continue;
        if (isBandClass(child.name())) {
            ReportBand b;
            b.kind = bandKind(child.name());
            b.className = QString::fromLatin1(child.name());
            b.name = d.text(child, "Name");
            b.height = d.number(child, "Height", 0);
            b.visible = d.boolean(child, "Visible", true);
            b.rowCount = d.integer(child, "RowCount", 0);
            b.hasDataSet = !d.text(child, "DataSet").isEmpty() || !d.text(child, "DataSetName").isEmpty();
            const FontSpec bandFont = readFont(child, pageFont);
            for (pugi::xml_node o : child.children()) {
                if (o.type() == pugi::node_element && startsWith(o.name(), "Tfrx"))
                    b.objects.push_back(buildObject(o, bandFont));
            }
            p.bands.push_back(std::move(b));
        } else if (startsWith(child.name(), "Tfrx")) {
            p.objects.push_back(buildObject(child, pageFont));
        }
    }
    pages_.push_back(std::move(p));
}

ReportObject* ReportTemplate::findObject(const QString& name) {
    for (ReportPage& p : pages_) {
        for (ReportObject& o : p.objects) {
            if (o.name.compare(name, Qt::CaseInsensitive) == 0)
                return &o;
        }
        for (ReportBand& b : p.bands) {
            for (ReportObject& o : b.objects) {
                if (o.name.compare(name, Qt::CaseInsensitive) == 0)
                    return &o;
            }
        }
    }
    return nullptr;
}

namespace {
void writePropData(pugi::xml_node node, const PictureData& picture) {
    const QByteArray hex = picture.toPropData();
    pugi::xml_attribute a = node.attribute("Picture.PropData");
    if (a.empty())
        a = node.append_attribute("Picture.PropData");
    a.set_value(hex.constData());
}
} // namespace

void ReportTemplate::setPicture(ReportObject& object, PictureData picture) {
    object.picture = std::move(picture);
    if (object.picture.fileBytes.isEmpty() && !object.picture.image.isNull()) {
        picturesPending_ = true; // encoded when saved: labels printed in a row need no PNG
        return;
    }
    writePropData(object.node, object.picture);
}

void ReportTemplate::writePendingPictures() const {
    if (!picturesPending_)
        return;
    picturesPending_ = false;
    auto write = [](const ReportObject& o) {
        if (o.kind == ObjectKind::Picture && o.picture.fileBytes.isEmpty() && !o.picture.image.isNull())
            writePropData(o.node, PictureData::fromImage(o.picture.image));
    };
    for (const ReportPage& p : pages_) {
        for (const ReportObject& o : p.objects)
            write(o);
        for (const ReportBand& b : p.bands) {
            for (const ReportObject& o : b.objects)
                write(o);
        }
    }
}

QByteArray ReportTemplate::save() const {
    writePendingPictures();
    return document_.serialize();
}

} // namespace tavrel::report
