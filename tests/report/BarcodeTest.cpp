#include "FakeDialogs.h"
#include "PdfCaptureBackend.h"
#include "ReportTestSupport.h"
#include "TestDir.h"
#include "platform/AppError.h"
#include "report/BarcodeObject.h"
#include "report/LabelPreparer.h"
#include "report/MemoTags.h"
#include "report/Report.h"
#include "report/ui/PreviewDialog.h"
#include "report/ui/QtReportUi.h"
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

using namespace tavrel::platform;
using namespace tavrel::report;

namespace {

const QString kFullKiz = QStringLiteral("(01)04601662000016(21)5NkNhZ+D9U5&X(93)dGVz");
const QString kGs1Payload = QStringLiteral("0104601662000016215NkNhZ+D9U5&X\x1D"
                                           "93dGVz");

// A 58 × 40 mm label, objects straight on the page, in the designer's own layout.
QByteArray label(const QByteArray& objects) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n"
           "<TfrxReport Version=\"6.9.0\" PrintOptions.Printer=\"Default\" PrintOptions.ShowDialog=\"False\" "
           "ScriptLanguage=\"PascalScript\">\r\n"
           "  <TfrxDataPage Name=\"Data\" Height=\"1000\" Left=\"0\" Top=\"0\" Width=\"1000\"/>\r\n"
           "  <TfrxReportPage Name=\"Page1\" PaperWidth=\"58\" PaperHeight=\"40\" PaperSize=\"256\" "
           "LeftMargin=\"0\" RightMargin=\"0\" TopMargin=\"0\" BottomMargin=\"0\" Frame.Typ=\"0\">\r\n" +
           objects + "  </TfrxReportPage>\r\n</TfrxReport>\r\n";
}

QByteArray hexUtf16(const QString& s) {
    QByteArray bytes(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
    return bytes.toHex().toUpper();
}

struct Case {
    const char* name;
    QByteArray object; // the object's XML element
    QString text;      // what a reader must return
    QString symbology; // its symbology identifier
};

QByteArray oneD(const char* barType, const QByteArray& data, const QByteArray& more = {}) {
    return "    <TfrxBarCodeView Name=\"BarCode1\" Left=\"7,55906\" Top=\"18,89765\" Width=\"204,09462\" "
           "Height=\"75,5906\" BarType=\"" +
           QByteArray(barType) + "\" HAlign=\"haCenter\" Rotation=\"0\" " + more + data +
           " Zoom=\"1\" Font.Charset=\"1\" Font.Color=\"0\" Font.Height=\"-12\" Font.Name=\"Arial\" "
           "Font.Style=\"0\"/>\r\n";
}

QByteArray twoD(const char* barType, const QByteArray& props, const QByteArray& data,
                const QByteArray& more = {}) {
    return "    <TfrxBarcode2DView Name=\"Barcode2D1\" Left=\"56,69295\" Top=\"18,89765\" Width=\"94,48825\" "
           "Height=\"94,48825\" BarType=\"" +
           QByteArray(barType) + "\" " + props + " Rotation=\"0\" ShowText=\"False\" " + more + data +
           " Zoom=\"1\" FontScaled=\"True\" QuietZone=\"1\"/>\r\n";
}

// Every kind the label engine draws, with data as the desk's templates give it: an expression
// of the label variables, the literal text, or the text as UTF-16 hex.
std::vector<Case> barcodeCases() {
    return {
        {"Code 128 from an expression", oneD("bcCode128", "Expression=\"&#60;MyArtKiz&#62;\""),
         QStringLiteral("ART-4471/ab"), QStringLiteral("]C0")},
        {"Code 128 A", oneD("bcCode128A", "Text=\"ABC-123\""), QStringLiteral("ABC-123"),
         QStringLiteral("]C0")},
        {"Code 128 B", oneD("bcCode128B", "Text=\"Box 17 b\""), QStringLiteral("Box 17 b"),
         QStringLiteral("]C0")},
        {"Code 128 C", oneD("bcCode128C", "Text=\"12345678\""), QStringLiteral("12345678"),
         QStringLiteral("]C0")},
        {"GS1-128 (EAN-128)", oneD("bcCodeEAN128", "Text=\"(01)04601662000016(10)AB12\""),
         QStringLiteral("010460166200001610AB12"), QStringLiteral("]C1")},
        {"GS1-128", oneD("bcGS1Code128", "Text=\"(01)04601662000016(17)261231\""),
         QStringLiteral("010460166200001617261231"), QStringLiteral("]C1")},
        {"EAN-13 from the short KIZ", oneD("bcCodeEAN13", "Expression=\"&#60;MyMiniKiz&#62;\""),
         QStringLiteral("4601662000016"), QStringLiteral("]E0")},
        {"EAN-13 with its check digit computed",
         oneD("bcCodeEAN13", "Text=\"460166200001\"", "CalcCheckSum=\"True\" "),
         QStringLiteral("4601662000016"), QStringLiteral("]E0")},
        {"EAN-8", oneD("bcCodeEAN8", "Text=\"4601234\""), QStringLiteral("46012340"), QStringLiteral("]E4")},
        {"UPC-A", oneD("bcCodeUPC_A", "Text=\"01234567890\""), QStringLiteral("012345678905"),
         QStringLiteral("]E0")},
        {"Code 39", oneD("bcCode39", "Text=\"CODE-39 TEST\""), QStringLiteral("CODE-39 TEST"),
         QStringLiteral("]A0")},
        {"Interleaved 2 of 5", oneD("bcCode_2_5_interleaved", "Text=\"12345678\""),
         QStringLiteral("12345678"), QStringLiteral("]I0")},
        {"GS1 DataMatrix from the full KIZ by GS1Rule",
         twoD("bcCodeDataMatrix",
              "BarProperties.CodePage=\"1251\" BarProperties.PixelSize=\"4\" "
              "BarProperties.SymbolSize=\"AutoSize\" "
              "BarProperties.Encoding=\"Auto\" BarProperties.GS1Rule=\"True\"",
              "Expression=\"&#60;MyFullKiz&#62;\""),
         kGs1Payload, QStringLiteral("]d2")},
        {"GS1 DataMatrix by the &1; token",
         twoD("bcCodeDataMatrix", "BarProperties.CodePage=\"1251\"",
              "Text=\"&#38;1;0104601662000016215NkNhZ+D9U5&#38;X&#38;1;93dGVz\""),
         kGs1Payload, QStringLiteral("]d2")},
        {"DataMatrix of a given size from UTF-16 hex",
         twoD("bcCodeDataMatrix", "BarProperties.CodePage=\"1251\" BarProperties.SymbolSize=\"Size32x32\"",
              "HexData=\"" + hexUtf16(QStringLiteral("Plain DM 42")) + "\""),
         QStringLiteral("Plain DM 42"), QStringLiteral("]d1")},
        {"QR",
         twoD("bcCodeQR", "BarProperties.Encoding=\"qrAuto\" BarProperties.ErrorLevels=\"ecM\"",
              "HexData=\"" + hexUtf16(QStringLiteral("https://example.com/q?a=1")) + "\""),
         QStringLiteral("https://example.com/q?a=1"), QStringLiteral("]Q1")},
        {"PDF417", twoD("bcCodePDF417", "BarProperties.CodePage=\"0\"", "Text=\"PDF417 label 55\""),
         QStringLiteral("PDF417 label 55"), QStringLiteral("]L2")},
        {"Aztec", twoD("bcCodeAztec", "BarProperties.PixelSize=\"4\"", "Text=\"Aztec 2024\""),
         QStringLiteral("Aztec 2024"), QStringLiteral("]z0")},
    };
}

std::optional<QString> variables(const QString& name) {
    if (name == QLatin1String("MyFullKiz"))
        return kFullKiz;
    if (name == QLatin1String("MyMiniKiz"))
        return QStringLiteral("4601662000016");
    if (name == QLatin1String("MyArtKiz"))
        return QStringLiteral("ART-4471/ab");
    return std::nullopt;
}

} // namespace

TEST(Barcodes, EveryKindPrintedToPdfAt203And300DpiDecodesToItsDataAndSymbology) {
    TestDir dir;
    for (const Case& c : barcodeCases()) {
        Report r;
        r.loadFromBytes(label(c.object), QString::fromLatin1(c.name));
        r.setValueCallback(variables);
        const QString pdf = dir.path("label.pdf");
        r.renderToPdf(pdf);
        for (int dpi : {203, 300}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(dpi) + " dpi");
            const std::optional<DecodedBarcode> read = decodeBarcode(rasterisePdf(pdf, dpi));
            ASSERT_TRUE(read.has_value());
            EXPECT_EQ(read->text, c.text);
            EXPECT_EQ(read->symbologyId, c.symbology) << read->format.toStdString();
        }
    }
}

TEST(Barcodes, TurnedSymbolsDecodeAndLieInTheirBoxTurnedCounterClockwise) {
    struct Turn {
        int rotation;
        bool upright; // the bars run across the page
    };
    for (const Turn t : {Turn{90, false}, Turn{180, true}, Turn{270, false}}) {
        SCOPED_TRACE(t.rotation);
        // A square box, so that only the turn decides the direction of the bars.
        QByteArray object = oneD("bcCode128", "Text=\"TURN-128\"", "ShowText=\"False\" ");
        object.replace("Rotation=\"0\"", "Rotation=\"" + QByteArray::number(t.rotation) + "\"");
        object.replace("Width=\"204,09462\"", "Width=\"113,3859\"")
            .replace("Height=\"75,5906\"", "Height=\"113,3859\"");
        Report r;
        r.loadFromBytes(label(object), QStringLiteral("turned"));
        const QImage page = r.renderPage(0, 203);
        const std::optional<DecodedBarcode> read = decodeBarcode(page);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->text, QStringLiteral("TURN-128"));
        // Bars of a turned symbol run along the page's width: a row crosses no bar edges.
        const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
        auto edges = [&](bool alongRow) {
            int n = 0;
            const QPoint c(int(17 * 203 / 25.4), int(20 * 203 / 25.4)); // the box's centre
            for (int i = -100; i < 100; ++i) {
                const QPoint a = alongRow ? QPoint(c.x() + i, c.y()) : QPoint(c.x(), c.y() + i);
                const QPoint b = alongRow ? QPoint(c.x() + i + 1, c.y()) : QPoint(c.x(), c.y() + i + 1);
                n += (grey.pixelColor(a).value() < 128) != (grey.pixelColor(b).value() < 128);
            }
            return n;
        };
        if (t.upright) {
            EXPECT_GT(edges(true), 20);
            EXPECT_EQ(edges(false), 0);
        } else {
            EXPECT_EQ(edges(true), 0);
            EXPECT_GT(edges(false), 20);
        }
    }
}

TEST(Barcodes, DataMatrixModulesAreWholeDevicePixelsAndEachRunTheSame) {
    const Case c = barcodeCases()[12];
    for (double dpi : {203.0, 300.0}) {
        SCOPED_TRACE(dpi);
        Report r;
        r.loadFromBytes(label(c.object), QStringLiteral("dm"));
        r.setValueCallback(variables);
        const QImage page = r.renderPage(0, dpi);
        const double perMm = dpi / 25.4;
        const SymbolGrid g = findSymbolGrid(
            page, QRect(int(15 * perMm), int(5 * perMm), int(25 * perMm) + 2, int(25 * perMm) + 2));
        ASSERT_GT(g.topRuns.size(), 4u);
        for (int run : g.topRuns)
            EXPECT_EQ(run, g.topRuns.front());
        for (int run : g.rightRuns)
            EXPECT_EQ(run, g.topRuns.front());
        EXPECT_EQ(decodeBarcode(page)->symbologyId, QStringLiteral("]d2"));
    }
}

TEST(Barcodes, DataTheSymbologyCannotEncodeShowsTheErrorTextOrStopsWithTheObjectNamed) {
    const QByteArray bad = oneD("bcCodeEAN13", "Text=\"ABC\"");
    {
        QByteArray withText = bad;
        withText.replace("Zoom=\"1\"", "ErrorText=\"Нет кода\" Zoom=\"1\"");
        Report r;
        r.loadFromBytes(label(withText), QStringLiteral("error text"));
        const PreparedReport pages = r.prepare();
        ASSERT_EQ(pages.pages[0].objects.size(), 1u);
        EXPECT_EQ(pages.pages[0].objects[0].symbol, nullptr);
        EXPECT_EQ(pages.pages[0].objects[0].text, QStringLiteral("Нет кода"));
        const QImage page = r.renderPage(0, 203);
        int ink = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                ink += qGray(page.pixel(x, y)) < 128;
        EXPECT_GT(ink, 30); // the error text is printed, not an empty box
    }
    for (const QByteArray& object : {bad, oneD("bcCode128", "Expression=\"&#60;Empty&#62;\"")}) {
        Report r;
        r.loadFromBytes(label(object), QStringLiteral("no error text"));
        r.setValueCallback([](const QString&) { return std::optional<QString>(QString()); });
        try {
            r.prepare();
            ADD_FAILURE() << "a barcode without its code was prepared";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("BarCode1"))) << e.message().toStdString();
        }
    }
}

TEST(Barcodes, Gs1ElementStringsSplitAtTheirIdentifiers) {
    struct Gs1 {
        QString in;
        bool parenthesised;
        QString out;
    };
    const QString gs(QChar(0x1D));
    for (const Gs1& g : std::vector<Gs1>{
             {kFullKiz, true, QStringLiteral("[01]04601662000016[21]5NkNhZ+D9U5&X[93]dGVz")},
             // A '(' inside a variable-length value is no new element unless an identifier follows.
             {QStringLiteral("(21)a(b)c(93)xy"), true, QStringLiteral("[21]a(b)c[93]xy")},
             {QStringLiteral("(01)123"), true, QString()}, // too short for its fixed length
             {QStringLiteral("0104601662000016215NkNh") + gs + QStringLiteral("93dGVz"), false,
              QStringLiteral("[01]04601662000016[21]5NkNh[93]dGVz")},
             {QStringLiteral("3103000123"), false, QStringLiteral("[3103]000123")},
             {QStringLiteral("x1"), false, QString()},
         }) {
        EXPECT_EQ(gs1Brackets(g.in, g.parenthesised), g.out) << g.in.toStdString();
    }
}

TEST(Barcodes, ObjectsRoundTripByteForByteAndReadTheirAttributes) {
    QByteArray objects;
    for (const Case& c : barcodeCases())
        objects += c.object;
    objects +=
        "    <TfrxMemoView Name=\"Memo1\" Left=\"0\" Top=\"0\" Width=\"50\" Height=\"100\" Rotation=\"90\" "
        "AllowHTMLTags=\"True\" Text=\"&#60;b&#62;Ж&#60;/b&#62;\"/>\r\n";
    objects +=
        "    <TfrxCheckBoxView Name=\"CheckBox1\" Left=\"0\" Top=\"0\" Width=\"10\" Height=\"10\"/>\r\n";
    const QByteArray bytes = label(objects);
    ReportTemplate t;
    t.load(bytes, QStringLiteral("round trip"));
    EXPECT_EQ(t.save(), bytes);

    const std::vector<ReportObject>& o = t.pages()[0].objects;
    ASSERT_EQ(o.size(), barcodeCases().size() + 2);
    EXPECT_EQ(o[0].kind, ObjectKind::Barcode);
    EXPECT_FALSE(o[0].barcode.twoD);
    EXPECT_EQ(o[0].barcode.barType, QStringLiteral("bcCode128"));
    EXPECT_EQ(o[0].barcode.expression, QStringLiteral("<MyArtKiz>"));
    EXPECT_EQ(o[0].hAlign, HAlign::Center);
    EXPECT_EQ(o[0].font.height, -12);
    EXPECT_TRUE(o[7].barcode.calcCheckSum);
    const BarcodeSettings& dm = o[12].barcode;
    EXPECT_TRUE(dm.twoD);
    EXPECT_TRUE(dm.gs1Rule);
    EXPECT_EQ(dm.codePage, 1251);
    EXPECT_EQ(dm.quietZone, 1);
    EXPECT_FALSE(dm.showText);
    EXPECT_EQ(o[13].barcode.text, QStringLiteral("&1;0104601662000016215NkNhZ+D9U5&X&1;93dGVz"));
    EXPECT_EQ(o[14].barcode.text, QStringLiteral("Plain DM 42"));
    EXPECT_EQ(o[14].barcode.symbolSize, QStringLiteral("Size32x32"));
    EXPECT_EQ(o[15].barcode.errorLevel, QStringLiteral("ecM"));
    EXPECT_EQ(o[o.size() - 2].rotation, 90);
    EXPECT_TRUE(o[o.size() - 2].allowHtmlTags);
    EXPECT_EQ(o.back().kind, ObjectKind::Other);
}

TEST(Barcodes, ObjectsTheEngineCannotDrawAreNamedOnceInPrintAndPreview) {
    TestDir dir;
    const QByteArray objects =
        "    <TfrxCheckBoxView Name=\"CheckBox1\" Left=\"0\" Top=\"0\" Width=\"10\" Height=\"10\"/>\r\n"
        "    <TfrxBarCodeView Name=\"Mail1\" Left=\"0\" Top=\"20\" Width=\"10\" Height=\"10\" "
        "BarType=\"bcFutureKind\" Text=\"1\"/>\r\n"
        "    <TfrxMemoView Name=\"Memo1\" Left=\"0\" Top=\"40\" Width=\"50\" Height=\"20\" Text=\"x\"/>\r\n";
    FakeDialogs dialogs;
    auto capture = std::make_shared<PdfCaptureBackend>(dir.path("jobs"));
    Report r;
    r.setPrintBackend(capture);
    r.setDialogs(&dialogs);
    r.loadFromBytes(label(objects), QStringLiteral("undrawable"));
    EXPECT_EQ(r.print(), PrintResult::Printed);
    ASSERT_EQ(dialogs.texts(QStringLiteral("warning")).size(), 1);
    const QString warning = dialogs.texts(QStringLiteral("warning")).front();
    EXPECT_TRUE(warning.contains(QStringLiteral("CheckBox1 (TfrxCheckBoxView)"))) << warning.toStdString();
    EXPECT_TRUE(warning.contains(QStringLiteral("Mail1 (TfrxBarCodeView bcFutureKind)")))
        << warning.toStdString();
    EXPECT_FALSE(warning.contains(QStringLiteral("Memo1")));

    QtReportUi ui(nullptr, dialogs, [](PreviewDialog& d) {
        d.printPages(); // printing from the preview does not say it again
        d.reject();
    });
    r.preview(ui);
    EXPECT_EQ(dialogs.texts(QStringLiteral("warning")).size(), 2);

    Report clean;
    clean.setPrintBackend(capture);
    clean.setDialogs(&dialogs);
    clean.loadFromBytes(label(oneD("bcCode128", "Text=\"OK\"")), QStringLiteral("clean"));
    EXPECT_EQ(clean.print(), PrintResult::Printed);
    EXPECT_EQ(dialogs.texts(QStringLiteral("warning")).size(), 2);
}

TEST(Barcodes, ForAPrinterOfKnownDotsTheModulesAreWholePrinterDotsOnAFinerDevice) {
    // The print path paints a PDF at 1200 dpi that the driver turns into 203 dpi dots: here a
    // 600 dpi page read back at the centre of every 203 dpi dot.
    const Case c = barcodeCases()[12];
    Report r;
    r.loadFromBytes(label(c.object), QStringLiteral("dm"));
    r.setValueCallback(variables);
    const PreparedReport pages = r.prepare();
    const double device = 600, dpi = 203;
    const QSizeF mm = pages.pageSizeMm(0);
    QImage fine(int(mm.width() * device / 25.4), int(mm.height() * device / 25.4), QImage::Format_RGB32);
    fine.fill(Qt::white);
    {
        QPainter p(&fine);
        PrinterRaster raster;
        raster.dpiX = raster.dpiY = dpi;
        pages.paintPage(p, 0, device, device, raster);
    }
    QImage dots(int(mm.width() * dpi / 25.4), int(mm.height() * dpi / 25.4), QImage::Format_RGB32);
    for (int y = 0; y < dots.height(); ++y)
        for (int x = 0; x < dots.width(); ++x)
            dots.setPixel(x, y, fine.pixel(qMin(fine.width() - 1, int((x + 0.5) * device / dpi)),
                                           qMin(fine.height() - 1, int((y + 0.5) * device / dpi))));
    const double perMm = dpi / 25.4;
    const SymbolGrid g =
        findSymbolGrid(dots, QRect(int(15 * perMm), int(5 * perMm), int(25 * perMm) + 2, int(25 * perMm) + 2));
    ASSERT_GT(g.topRuns.size(), 4u);
    for (int run : g.topRuns)
        EXPECT_EQ(run, g.topRuns.front());
    for (int run : g.rightRuns)
        EXPECT_EQ(run, g.topRuns.front());
    EXPECT_EQ(decodeBarcode(dots)->symbologyId, QStringLiteral("]d2"));
}
