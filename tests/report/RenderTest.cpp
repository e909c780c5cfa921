/*
 * Checks that templates render labels a printer can scan: pages come out at the paper's exact size
 * in pixels, the DataMatrix picture decodes, and its modules are an equal whole number of pixels;
 * objects land at their millimetres at several resolutions. Program supplies the label's variable
 * values through the value callback and reloads the picture from a written bitmap whenever a value
 * is asked, so attach must be called before a Report is rendered. PDF export is checked through
 * pdftotext, and two more tests cover a template whose callback must never run and memo text
 * ending in a line break.
 */
#include "ReportTestSupport.h"
#include "TestDir.h"
#include "report/Report.h"
#include <QMap>
#include <QStandardPaths>
#include <cmath>
#include <gtest/gtest.h>

using namespace tavrel::report;

namespace {

// The DataMatrix content written into the bitmap and expected back from every rendered page.
const QString kKizCode = QStringLiteral("0104601662000016215NkNhZ+D9U5&X93dGVz");

// The program's label variables and its picture step, as the window supplies them.
struct Program {
    // Holds the bitmap's directory for as long as the Program lives.
    TestDir dir;
    QMap<QString, QString> values{
        {QStringLiteral("MyNameStick"), QStringLiteral("Футболка детская")},
        {QStringLiteral("MyArtStick"), QStringLiteral("АРТ-4471")},
        {QStringLiteral("MyTextStick"),
         QStringLiteral("Состав: хлопок 100%\r\nРазмер: 104\r\nЦвет: синий\r\n")},
        {QStringLiteral("MyArtKiz"), QStringLiteral("АРТ-4471")},
        {QStringLiteral("MyTextKiz"), QStringLiteral("Первая строка КИЗ\r\nВторая строка КИЗ\r\n")},
        {QStringLiteral("MyMiniKiz"), QStringLiteral("4601662000016")},
        {QStringLiteral("MyFullKiz"), QStringLiteral("(01)04601662000016(21)5NkNhZ+D9U5&X(93)dGVz")},
    };
    // Writes kiz.bmp once per Program.
    Program() { writeKizBmp(dir.path("kiz.bmp"), kKizCode); }
    void attach(Report& r) {
        // The callback captures this Program and the Report by reference, so both must outlive any
        // rendering. It reloads Picture1 before answering any name and returns no value for names
        // outside the map.
        r.setValueCallback([this, &r](const QString& name) -> std::optional<QString> {
            r.loadPictureFromFile(QStringLiteral("Picture1"), dir.path("kiz.bmp"));
            if (values.contains(name))
                return values.value(name);
            return std::nullopt;
        });
    }
};

// Maps an object's rectangle from page units to device pixels: s converts page units to
// millimetres and then to pixels, and toAlignedRect takes the smallest integer rectangle that
// holds the result.
QRect deviceRect(const ReportObject& o, double dpi) {
    const double s = dpi / 25.4 / kFrPxPerMm;
    return QRectF(o.rect.left() * s, o.rect.top() * s, o.rect.width() * s, o.rect.height() * s)
        .toAlignedRect();
}

} // namespace

TEST(Rendering, TheDataMatrixDecodesAndEveryModuleHasTheSameWholeNumberOfDevicePixels) {
    for (const char* file : {"super_sticker.fr3", "kiz_sticker.fr3"}) {
        for (double dpi : {203.0, 300.0}) {
            SCOPED_TRACE(std::string(file) + " at " + std::to_string(int(dpi)) + " dpi");
            Program program;
            Report r;
            r.loadFromFile(templatePath(QLatin1String(file)));
            program.attach(r);
            // At 203 dpi the 58 by 40 mm paper is 463.5 by 319.7 pixels, which lround turns into
            // 464 by 320.
            const QImage page = r.renderPage(0, dpi);
            // The paper in exact millimetres.
            EXPECT_EQ(page.size(),
                      QSize(int(std::lround(58 * dpi / 25.4)), int(std::lround(40 * dpi / 25.4))));
            EXPECT_EQ(decodeDataMatrix(page), kKizCode);

            // findObject is called through a const_cast because the model is only handed out as
            // const.
            const ReportObject* picture =
                const_cast<ReportTemplate&>(r.model()).findObject(QStringLiteral("Picture1"));
            ASSERT_NE(picture, nullptr);
            const QRect area = deviceRect(*picture, dpi);
            const SymbolGrid grid = findSymbolGrid(page, area);
            ASSERT_FALSE(grid.topRuns.empty());
            const int modules = int(grid.topRuns.size());
            ASSERT_EQ(modules % 2, 0); // the timing row alternates dark and light
            // The first run on the top edge sets the module size that every run on the top and
            // right edges must match.
            const int k = grid.topRuns.front();
            for (int run : grid.topRuns)
                EXPECT_EQ(run, k);
            for (int run : grid.rightRuns)
                EXPECT_EQ(run, k);
            // The symbol is square with exactly modules × k pixels a side, so no spare fraction is
            // spread over its modules.
            EXPECT_EQ(grid.box.width(), modules * k);
            EXPECT_EQ(grid.box.height(), modules * k);
            // The largest whole number of pixels per module that fits the object.
            const double objectPx =
                std::min(picture->rect.width(), picture->rect.height()) * dpi / 25.4 / kFrPxPerMm;
            EXPECT_EQ(k, int(std::floor(objectPx / modules)));
            // Anchored at the object's top left corner.
            EXPECT_LE(std::abs(grid.box.left() - area.left()), 1);
            EXPECT_LE(std::abs(grid.box.top() - area.top()), 1);
        }
    }
}

// In the file, Left 30,23624 is 8 mm, which the 2 mm margin turns into 10 mm; Top 11,33859 is 3 mm
// plus 2. Color 0 fills the memo black, and Frame.Typ 0 draws no frame.
TEST(Rendering, ObjectsLandAtTheirMillimetresAtEveryResolution) {
    // A black filled text object 10 mm from the left and 5 mm from the top, 20 × 10 mm, on a page with
    // margins of 2 mm (objects on the page start at the printable area).
    const QByteArray xml =
        "<TfrxReport Version=\"6.9.0\">\r\n"
        "  <TfrxReportPage Name=\"Page1\" PaperWidth=\"58\" PaperHeight=\"40\" PaperSize=\"256\" "
        "LeftMargin=\"2\" TopMargin=\"2\">\r\n"
        "    <TfrxMemoView Name=\"Box\" Left=\"30,23624\" Top=\"11,33859\" Width=\"75,5906\" "
        "Height=\"37,7953\" Color=\"0\" Frame.Typ=\"0\"/>\r\n"
        "  </TfrxReportPage>\r\n</TfrxReport>\r\n";
    for (double dpi : {96.0, 203.0, 300.0, 600.0}) {
        Report r;
        r.loadFromBytes(xml, QStringLiteral("t"));
        const QImage page = r.renderPage(0, dpi);
        // The dark-pixel bounding box starts inverted, so the first dark pixel sets every edge.
        int left = page.width(), top = page.height(), right = -1, bottom = -1;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                if (qGray(page.pixel(x, y)) < 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        // The tolerance is 1.5 pixels at every resolution; at 600 dpi, 10 mm is 236.2 pixels.
        const double perMm = dpi / 25.4;
        EXPECT_NEAR(left, 10 * perMm, 1.5) << dpi;
        EXPECT_NEAR(top, 5 * perMm, 1.5) << dpi;
        // right and bottom are the last dark pixels, inclusive, hence the +1.
        EXPECT_NEAR(right + 1 - left, 20 * perMm, 1.5) << dpi;
        EXPECT_NEAR(bottom + 1 - top, 10 * perMm, 1.5) << dpi;
    }
}

TEST(Rendering, PdfExportHoldsTheValuesAndAMultiLineVariableOnSeveralLines) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const struct {
        const char* file;
        std::vector<QString> lines; // each must be a line of the extracted text
    } cases[] = {
        {"doc_sticker.fr3",
         {QStringLiteral("Футболка детская"), QStringLiteral("АРТ-4471"),
          QStringLiteral("Состав: хлопок 100%"), QStringLiteral("Размер: 104"),
          QStringLiteral("Цвет: синий")}},
        {"kiz_sticker.fr3",
         {QStringLiteral("4601662000016"), QStringLiteral("АРТ-4471"), QStringLiteral("Первая строка КИЗ"),
          QStringLiteral("Вторая строка КИЗ")}},
        {"super_sticker.fr3",
         {QStringLiteral("АРТ-4471"), QStringLiteral("Состав: хлопок 100%"), QStringLiteral("Размер: 104"),
          QStringLiteral("4601662000016")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Each template gets a fresh Program, so each export has its own directory and bitmap.
        Program program;
        Report r;
        r.loadFromFile(templatePath(QLatin1String(c.file)));
        program.attach(r);
        const QString pdf = program.dir.path("label.pdf");
        r.renderToPdf(pdf);
        // PDF page boxes are whole points (0.35 mm) in Qt.
        EXPECT_NEAR(pdfPageSizeMm(pdf).width(), 58, 0.36);
        EXPECT_NEAR(pdfPageSizeMm(pdf).height(), 40, 0.36);
        const std::optional<QByteArray> text =
            runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        ASSERT_TRUE(text.has_value());
        QStringList lines;
        // Lines are trimmed so spaces around them do not affect the match; each line of a
        // multi-line variable must show up as a line of its own.
        for (const QString& l : QString::fromUtf8(*text).split(QLatin1Char('\n')))
            lines << l.trimmed();
        for (const QString& expected : c.lines)
            EXPECT_TRUE(lines.contains(expected)) << expected.toStdString() << "\nin:\n"
                                                  << text->toStdString();
    }
}

TEST(Rendering, ATemplateWithoutExpressionsKeepsItsStoredPictureAndNeverAsksTheCallback) {
    // Removing every bracket turns each [Variable] into plain text, leaving no expression for the
    // callback to evaluate.
    const QByteArray xml = builtInLabelDesign().replace("[", "").replace("]", "");
    Report r;
    r.loadFromBytes(xml, QStringLiteral("t"));
    int calls = 0;
    r.setValueCallback([&](const QString&) -> std::optional<QString> {
        ++calls;
        return std::nullopt;
    });
    const QImage page = r.renderPage(0, 300);
    EXPECT_EQ(calls, 0);
    // No value was asked, so the stored picture was never replaced and decodes to the data the
    // built-in design carries.
    EXPECT_EQ(decodeDataMatrix(page), QStringLiteral("0104600000000000215ABCDEFGHIJKL"));
}

// A memo's text ending in a line break (the program's multi-line variables end so) draws exactly
// as without it: the break opens no empty last line that would lift centred and bottom text.
TEST(Rendering, ATrailingLineBreakOpensNoExtraLine) {
    // Builds a one-memo page, 200 by 140 page units, with the given vertical alignment; the XML
    // reader decodes &#13;&#10; in the attribute to CR LF.
    const auto render = [](const char* vAlign, const QString& text) {
        Report r;
        r.loadFromBytes(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport>"
                                       "<TfrxReportPage Name=\"Page1\" PaperWidth=\"58\" PaperHeight=\"40\" "
                                       "PaperSize=\"256\"><TfrxMemoView Name=\"M\" Left=\"0\" Top=\"0\" "
                                       "Width=\"200\" Height=\"140\" Font.Height=\"-16\" Font.Name=\"Arial\" "
                                       "VAlign=\"%1\" Text=\"%2\"/></TfrxReportPage></TfrxReport>")
                            .arg(QString::fromLatin1(vAlign), text)
                            .toUtf8(),
                        QStringLiteral("test"));
        return r.prepare().renderImage(0, 203);
    };
    for (const char* vAlign : {"vaTop", "vaCenter", "vaBottom"}) {
        const QImage plain = render(vAlign, QStringLiteral("Размер 104&#13;&#10;Цвет синий"));
        // CR LF and bare LF endings must both leave the image identical pixel for pixel.
        EXPECT_EQ(render(vAlign, QStringLiteral("Размер 104&#13;&#10;Цвет синий&#13;&#10;")), plain)
            << vAlign;
        EXPECT_EQ(render(vAlign, QStringLiteral("Размер 104&#10;Цвет синий&#10;")), plain) << vAlign;
        // Top-aligned text starts at the top whatever follows it, so an extra empty line only
        // shows under centre and bottom alignment.
        if (QByteArray(vAlign) == "vaTop")
            continue;
        // A second break does open an empty line.
        const QString twoBreaks = QStringLiteral("Размер 104&#13;&#10;Цвет синий&#13;&#10;&#13;&#10;");
        EXPECT_NE(render(vAlign, twoBreaks), plain) << vAlign;
    }
}
