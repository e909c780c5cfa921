// Whole-dot layout for label printers, per-printer calibration, the printer's resolution as
// CUPS reports it, and the printer-data decoders the label printer tests rely on.
#include "report/PrinterRaster.h"
#include "LabelPrinterData.h"
#include "ReportTestSupport.h"
#include "TestDir.h"
#include "platform/AppError.h"
#include "report/PrinterCalibration.h"
#include "report/Report.h"
#include "report/ui/PrinterResolutionCache.h"
#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace tavrel::platform;
using namespace tavrel::report;

namespace {

// One row of the placeModules table: a box in printer dots, the symbol's size in modules, whether
// both axes must share one dots-per-module count and whether to centre, then the expected
// whole-dot rectangle and the dots per module on each axis.
struct ModuleCase {
    const char* what;
    QRectF box;
    QSize modules;
    bool keepAspect;
    bool center;
    QRect expected; // null: nothing fits
    // Expected dots per module across and down; 0 in the row where nothing fits.
    int kx, ky;
};

// Worked rows: 87.9/22 is 3.995, so the count drops to 3 and the symbol to 66 dots. A box at 10.3,
// 20.7 of 80 starts at dots 11 and 21 and ends at 90 and 100, leaving 79 dots, which is 3 per
// module for 20 modules. Centring 88 dots in 101 by 90 leaves 13 and 2, halved down to offsets 6
// and 1. The 32 by 8 symbol fits 3 on x and 12 on y, and keeping the aspect takes the smaller 3.
const ModuleCase kModuleCases[] = {
    {"exact fit", QRectF(0, 0, 88, 88), QSize(22, 22), true, false, QRect(0, 0, 88, 88), 4, 4},
    {"a fraction short takes a dot less per module", QRectF(0, 0, 87.9, 88), QSize(22, 22), true, false,
     QRect(0, 0, 66, 66), 3, 3},
    {"a box starting inside a dot starts at the next dot", QRectF(10.3, 20.7, 80, 80), QSize(20, 20), true,
     false, QRect(11, 21, 60, 60), 3, 3},
    {"an edge a hair beside a dot counts as on it", QRectF(15.9999999, 7.0000001, 40.0000002, 40),
     QSize(10, 10), true, false, QRect(16, 7, 40, 40), 4, 4},
    {"centred in whole dots", QRectF(0, 0, 101, 90), QSize(22, 22), true, true, QRect(6, 1, 88, 88), 4, 4},
    {"without the aspect ratio each axis takes its own", QRectF(0, 0, 88, 44), QSize(22, 22), false, false,
     QRect(0, 0, 88, 44), 4, 2},
    {"rectangular symbol", QRectF(0, 0, 100, 100), QSize(32, 8), true, false, QRect(0, 0, 96, 24), 3, 3},
    {"less than a dot per module", QRectF(0, 0, 21, 21), QSize(22, 22), true, false, QRect(), 0, 0},
};

// One row of the placeBars table: widths alternate bar and space in modules, starting with a bar.
// The expected rectangles list only the dark bars, each as tall as the box's whole dots.
struct BarCase {
    const char* what;
    QRectF box;
    std::vector<int> widths;
    bool center;
    int dotsPerModule;
    std::vector<QRect> bars;
};

// First row: 1+1+2+1+3 is 8 modules, and 33/8 gives 4 dots each, so bars start at 0, 8 and 20 with
// widths 4, 8 and 12. Second row: the box from 0.5 to 37.4 becomes dots 1 to 37, 36 wide, still 4
// per module; the 32 dots are centred with 2 spare on the left, so they start at 3. The trailing
// space of {2,2} still counts, so 16 dots give 4 per module; 7 dots for 8 modules give 0 and no
// bars.
const BarCase kBarCases[] = {
    {"bars and spaces in whole modules",
     QRectF(0, 0, 33, 10),
     {1, 1, 2, 1, 3},
     false,
     4,
     {QRect(0, 0, 4, 10), QRect(8, 0, 8, 10), QRect(20, 0, 12, 10)}},
    {"centred, the box's fractions dropped",
     QRectF(0.5, 0.2, 36.9, 9.9),
     {1, 1, 2, 1, 3},
     true,
     4,
     {QRect(3, 1, 4, 9), QRect(11, 1, 8, 9), QRect(23, 1, 12, 9)}},
    {"a trailing space keeps its place", QRectF(0, 0, 16, 5), {2, 2}, false, 4, {QRect(0, 0, 8, 5)}},
    {"narrower than a dot per module", QRectF(0, 0, 7, 5), {1, 1, 2, 1, 3}, false, 0, {}},
};

} // namespace

// Each row goes through placeModules; a null expected rectangle means the call must return no
// placement at all.
TEST(WholeDots, SymbolsTakeTheLargestWholeNumberOfDotsPerModuleInsideTheirBox) {
    for (const ModuleCase& c : kModuleCases) {
        SCOPED_TRACE(c.what);
        const auto placed = placeModules(c.box, c.modules, c.keepAspect, c.center);
        if (c.expected.isNull()) {
            EXPECT_FALSE(placed.has_value());
            continue;
        }
        ASSERT_TRUE(placed.has_value());
        EXPECT_EQ(placed->dots, c.expected);
        EXPECT_EQ(placed->dotsPerModuleX, c.kx);
        EXPECT_EQ(placed->dotsPerModuleY, c.ky);
    }
}

// placeBars always returns a placement; a box that is too narrow shows up as dotsPerModule 0 with
// no bars.
TEST(WholeDots, BarcodeBarsAndSpacesAreWholeDots) {
    for (const BarCase& c : kBarCases) {
        SCOPED_TRACE(c.what);
        const BarPlacement placed = placeBars(c.box, c.widths, c.center);
        EXPECT_EQ(placed.dotsPerModule, c.dotsPerModule);
        EXPECT_EQ(placed.bars, c.bars);
    }
}

// PrinterRaster is built from dots per inch across and down.
TEST(WholeDots, TheRasterMapsPageUnitsToPrinterDots) {
    const PrinterRaster r203{203, 203};
    const PrinterRaster r300x600{300, 600};
    const QRectF page(0, 0, 58 * kFrPxPerMm, 40 * kFrPxPerMm);
    EXPECT_NEAR(r203.toDots(page).width(), 58 / 25.4 * 203, 1e-6);
    EXPECT_NEAR(r300x600.toDots(page).height(), 40 / 25.4 * 600, 1e-6);
    // mmToDots rounds to the nearest dot, the same way for negatives: 1.5 mm at 203 dpi is 11.99
    // and becomes 12; -0.5 mm is -11.81 dots at 600 dpi and -5.91 at 300, giving -12 and -6.
    EXPECT_EQ(r203.mmToDotsX(1.5), 12);
    EXPECT_EQ(r300x600.mmToDotsY(-0.5), -12);
    EXPECT_EQ(r300x600.mmToDotsX(-0.5), -6);
    // Painted edges lie just inside the outermost dots.
    const QRectF painted = r300x600.toDots(r300x600.paintRect(QRect(10, 20, 30, 40)));
    // paintRect moves each edge of a whole-dot rectangle inwards by 1/16 of a dot on both axes, so
    // the rectangle at 10, 20 of 30 by 40 dots paints from 10.0625 to 39.9375 across and from
    // 20.0625 to 59.9375 down.
    EXPECT_NEAR(painted.left(), 10.0625, 1e-9);
    EXPECT_NEAR(painted.top(), 20.0625, 1e-9);
    EXPECT_NEAR(painted.right(), 39.9375, 1e-9);
    EXPECT_NEAR(painted.bottom(), 59.9375, 1e-9);
    // A default-constructed raster has no resolution and reports itself as unknown.
    EXPECT_FALSE(PrinterRaster{}.isKnown());
}

// The print path without CUPS: the label as Qt's printer makes it (a PDF at 1200 dpi), laid out
// for a printer's raster and rasterised at the printer's resolution by both rasterisers CUPS
// may run on it: Ghostscript (gstoraster) and Poppler (pdftoraster).
TEST(WholeDots, APdfLaidOutForAPrintersRasterKeepsWholeModulesWhenRasterisedAtItsResolution) {
    // Both rasterisers run as external programs, so the test is skipped where either one is absent
    // from the search path.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("gs")).isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) or gs (ghostscript) is not installed";
    TestDir dir;
    // The data the picture carries as a DataMatrix, which decoding the printed page must give back
    // unchanged.
    const QString code = QStringLiteral("0104601662000016215NkNhZ+D9U5&X93dGVz");
    writeKizBmp(dir.path("kiz.bmp"), code);
    Report r;
    r.loadFromFile(templatePath(QStringLiteral("kiz_sticker.fr3")));
    r.loadPictureFromFile(QStringLiteral("Picture1"), dir.path("kiz.bmp"));
    const PreparedReport pages = r.prepare();
    QRectF box;
    // The picture's rectangle in page units after preparation; the expected DataMatrix placement
    // below is derived from it.
    for (const PreparedObject& o : pages.pages.at(0).objects) {
        if (o.object.name == QLatin1String("Picture1"))
            box = o.object.rect;
    }
    for (const int dpi : {203, 300}) {
        SCOPED_TRACE(dpi);
        const PrinterRaster raster{double(dpi), double(dpi)};
        const QString pdf = dir.path(QStringLiteral("label%1.pdf").arg(dpi));
        {
            // The writer and painter live in their own block so that both are destroyed, and the
            // PDF is finished on disk, before the rasterisers read it.
            QPdfWriter writer(pdf);
            writer.setResolution(1200);
            writer.setPageSize(QPageSize(QSizeF(58, 40), QPageSize::Millimeter));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter painter(&writer);
            // Painting with the printer's raster lays the picture out on that printer's whole
            // dots, even though the PDF itself is written at 1200 dpi.
            pages.paintPage(painter, 0, 1200, 1200, raster);
        }
        // The expected placement is worked out on its own from the same box: 22 by 22 modules,
        // aspect kept, not centred.
        const auto placed = placeModules(raster.toDots(box), QSize(22, 22), true, false);
        ASSERT_TRUE(placed.has_value());
        const QRect expected = placed->dots;
        // Dots per module; for example, an 88-dot symbol gives 4.
        const int k = expected.width() / 22;
        for (const bool ghostscript : {false, true}) {
            SCOPED_TRACE(ghostscript ? "Ghostscript" : "Poppler");
            const QImage dots = ghostscript ? rasterisePdfWithGhostscript(pdf, dpi) : rasterisePdf(pdf, dpi);
            ASSERT_FALSE(dots.isNull());
            // The search area is widened by 3 dots on each side, so a symbol drawn slightly off
            // its expected place is still found and its box compared.
            const SymbolGrid grid = findSymbolGrid(dots, expected.adjusted(-3, -3, 3, 3));
            EXPECT_EQ(grid.box, expected);
            // Each of the 22 modules along the top and right edges must span exactly k dots, so no
            // rasteriser rounding has widened or narrowed any module.
            EXPECT_EQ(grid.topRuns, std::vector<int>(22, k));
            EXPECT_EQ(grid.rightRuns, std::vector<int>(22, k));
            EXPECT_EQ(decodeDataMatrix(dots), code);
        }
    }
}

// parseOffsetMm takes an optional sign, digits with a point or a comma, and surrounding spaces; an
// empty text reads as 0. Values up to 100 in size pass and 100.5 does not. Exponents, hex, units,
// several separators, a doubled sign, nan and a lone point give no value.
TEST(PrinterCalibration, OffsetsAreMillimetresWithAPointOrAComma) {
    const struct {
        const char* text;
        std::optional<double> mm;
    } cases[] = {
        {"0,5", 0.5},
        {"-1.25", -1.25},
        {"+2", 2.0},
        {"", 0.0},
        {"  3 ", 3.0},
        {",5", 0.5},
        {"100", 100.0},
        {"-100,0", -100.0},
        {"7.", 7.0},
        {"100.5", std::nullopt},
        {"1e3", std::nullopt},
        {"abc", std::nullopt},
        {"1,2,3", std::nullopt},
        {"0x10", std::nullopt},
        {"--1", std::nullopt},
        {"1.5mm", std::nullopt},
        {"nan", std::nullopt},
        {".", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseOffsetMm(QString::fromUtf8(c.text)), c.mm);
    }
}

// Only the section named [Printer:<name>] is read: OffsetX=9 under [Options] never reaches
// Zebra_203. A printer with only OffsetY gets 0 for X and no darkness, and an unknown printer or
// an empty ini path gives the default calibration.
TEST(PrinterCalibration, ReadsThePrintersOwnSectionAndRefusesMalformedValuesByName) {
    TestDir dir;
    const QString ini = dir.path("tavrel.ini");
    TestDir::write(ini, "[Options]\r\nOffsetX=9\r\n"
                        "[Printer:Zebra_203]\r\nOffsetX=1,5\r\nOffsetY=-0.75\r\nDarkness=18\r\n"
                        "[Printer:Other]\r\nOffsetY=2\r\n");
    // The fields are OffsetX and OffsetY in millimetres, then darkness; "1,5" reads as 1.5 through
    // the comma rule above.
    EXPECT_EQ(readPrinterCalibration(ini, QStringLiteral("Zebra_203")), (PrinterCalibration{1.5, -0.75, 18}));
    EXPECT_EQ(readPrinterCalibration(ini, QStringLiteral("Other")), (PrinterCalibration{0, 2, std::nullopt}));
    EXPECT_EQ(readPrinterCalibration(ini, QStringLiteral("Unknown")), PrinterCalibration{});
    EXPECT_EQ(readPrinterCalibration(QString(), QStringLiteral("Zebra_203")), PrinterCalibration{});

    // Offsets must parse and stay in range, so 250 is refused. Darkness must be a whole number; 0
    // and 31 are refused while 18 is accepted.
    const struct {
        const char* line;
        const char* named; // what the message must show
    } bad[] = {
        {"OffsetX=1.5mm", "OffsetX=1.5mm"}, {"OffsetY=abc", "OffsetY=abc"},
        {"OffsetX=250", "OffsetX=250"},     {"Darkness=31", "Darkness=31"},
        {"Darkness=0", "Darkness=0"},       {"Darkness=dark", "Darkness=dark"},
        {"Darkness=12.5", "Darkness=12.5"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.line);
        // Each bad line is written alone into the printer's section, replacing the whole file.
        TestDir::write(ini, QByteArray("[Printer:Zebra_203]\r\n") + c.line + "\r\n");
        try {
            readPrinterCalibration(ini, QStringLiteral("Zebra_203"));
            ADD_FAILURE() << "accepted";
        } catch (const AppError& e) {
            // The message has to quote the offending line, name its section and begin with the
            // fixed prefix used for bad values.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.named))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("[Printer:Zebra_203]")))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Неверное значение")))
                << e.message().toStdString();
        }
    }
}

// parseCupsResolution reads a number followed by dpi, an X by Y pair, or dots per centimetre
// scaled by 2.54 (118 × 2.54 = 299.72), and matches the unit without regard to case. A zero, a
// missing unit, a missing number or a dangling x gives no value.
TEST(PrinterResolution, CupsResolutionOptionsAreRead) {
    const struct {
        const char* text;
        double x, y; // 0: not a resolution
    } cases[] = {
        {"300dpi", 300, 300},
        {"203x203dpi", 203, 203},
        {"600x300dpi", 600, 300},
        {"118dpcm", 299.72, 299.72},
        {"300DPI", 300, 300},
        {"0dpi", 0, 0},
        {"300", 0, 0},
        {"dpi", 0, 0},
        {"300x", 0, 0},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto r = parseCupsResolution(QString::fromUtf8(c.text));
        // An x of 0 in the table marks text that must be refused.
        if (c.x == 0) {
            EXPECT_FALSE(r.has_value());
            continue;
        }
        ASSERT_TRUE(r.has_value());
        EXPECT_NEAR(r->dpiX, c.x, 1e-9);
        EXPECT_NEAR(r->dpiY, c.y, 1e-9);
    }
}

// The cache keeps each printer's known raster after the first lookup, but it does not keep an
// unknown answer, so "down" is looked up on both calls. clear drops every kept entry, which makes
// "a" cost a fifth lookup.
TEST(PrinterResolution, EachPrinterIsAskedOnceAndAnUnknownAnswerIsAskedAgain) {
    QStringList asked;
    // The lookup records every name it is asked for; it answers unknown for "down", 203 by 300 dpi
    // for "a" and 300 by 300 for any other name.
    PrinterResolutionCache cache([&](const QString& name) {
        asked << name;
        return name == QLatin1String("down") ? PrinterRaster{}
                                             : PrinterRaster{name == QLatin1String("a") ? 203.0 : 300.0, 300};
    });
    EXPECT_EQ(cache.rasterOf(QStringLiteral("a")).dpiX, 203);
    EXPECT_EQ(cache.rasterOf(QStringLiteral("b")).dpiX, 300);
    EXPECT_EQ(cache.rasterOf(QStringLiteral("a")).dpiX, 203);
    EXPECT_FALSE(cache.rasterOf(QStringLiteral("down")).isKnown());
    EXPECT_FALSE(cache.rasterOf(QStringLiteral("down")).isKnown());
    EXPECT_EQ(asked, (QStringList{"a", "b", "down", "down"}));
    cache.clear();
    cache.rasterOf(QStringLiteral("a"));
    EXPECT_EQ(asked.size(), 5);
}

// rasterOfJob reads the job options as name, value pairs. A Resolution or printer-resolution value
// that parses as a CUPS resolution replaces the printer's own; one that does not, such as Auto,
// leaves the 203 dpi the printer reported.
TEST(PrinterResolution, AResolutionChosenForTheJobWinsOverThePrintersOwn) {
    PrinterResolutionCache cache([](const QString&) { return PrinterRaster{203, 203}; });
    const QString zebra = QStringLiteral("zebra");
    EXPECT_EQ(cache.rasterOfJob(zebra, {}).dpiX, 203);
    EXPECT_EQ(cache.rasterOfJob(zebra, {"Darkness", "20", "Resolution", "300dpi"}).dpiX, 300);
    // 600x300dpi gives 300 down.
    EXPECT_EQ(cache.rasterOfJob(zebra, {"printer-resolution", "600x300dpi"}).dpiY, 300);
    EXPECT_EQ(cache.rasterOfJob(zebra, {"Resolution", "Auto"}).dpiX, 203);
    EXPECT_EQ(cache.rasterOfJob(zebra, {"Darkness", "Resolution"}).dpiX, 203); // a value, not a name
}

// decodeZplGraphic finds a ~DG or ^GF graphic, reads its total byte count and bytes per row, and
// expands the hex data row by row. It gives no value when a run overflows a row, a colon has no
// row before it, the data ends before the declared bytes, or no graphic is present.
TEST(PrinterData, ZplGraphicsDecodeWithEveryCompressionCode) {
    // Two bytes per row: 16 dots, four hex digits.
    const struct {
        const char* what;
        QByteArray zpl;
        std::vector<QByteArray> rows; // '#' black, '.' white; empty: refused
    } cases[] = {
        {"plain hex", "~DGR:A.GRF,2,2,F00F", {"####........####"}},
        {"repeat counts G-Y", "~DGR:A.GRF,2,2,IF0", {"############...."}},
        {"comma fills with zeros", "~DGR:A.GRF,4,2,8,\n,", {"#...............", "................"}},
        {"bang fills with F", "~DGR:A.GRF,2,2,0!", {"....############"}},
        {"colon repeats the row before",
         "~DGR:A.GRF,6,2,1234::",
         {"...#..#...##.#..", "...#..#...##.#..", "...#..#...##.#.."}},
        {"^GF with line breaks",
         "^XA^GFA,4,4,2,\r\nC,\r\nJ3\r\n^FS",
         {"##..............", "..##..##..##..##"}},
        {"a run past the row's end", "~DGR:A.GRF,2,2,KF", {}},
        {"a colon on the first row", "~DGR:A.GRF,2,2,:", {}},
        {"data cut short", "~DGR:A.GRF,8,2,FFFF", {}},
        {"no graphic", "^XA^FO0,0^FDtext^FS^XZ", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto image = decodeZplGraphic(c.zpl);
        if (c.rows.empty()) {
            EXPECT_FALSE(image.has_value());
            continue;
        }
        ASSERT_TRUE(image.has_value());
        std::vector<QByteArray> rows;
        for (int y = 0; y < image->height(); ++y) {
            QByteArray row;
            for (int x = 0; x < image->width(); ++x)
                row += image->pixelColor(x, y).value() < 128 ? '#' : '.';
            rows.push_back(row);
        }
        EXPECT_EQ(rows, c.rows);
    }
    // 400, 20 and 40 of a digit: 460 digits, one row of 230 bytes.
    const auto wide = decodeZplGraphic("~DGR:A.GRF,230,230,zFgFhF");
    ASSERT_TRUE(wide.has_value());
    EXPECT_EQ(wide->size(), QSize(1840, 1));
    EXPECT_EQ(findSymbolGrid(*wide, wide->rect()).topRuns, std::vector<int>{1840});
}

// decodeEplGraphic takes the label width from q and places each GW block of raw bytes at its x and
// y, with a zero bit becoming a dark dot.
TEST(PrinterData, EplGraphicLinesBurnTheirZeroBits) {
    const QByteArray epl = QByteArray("\nN\nq16\nGW0,1,2,1\n") + char(0x0F) + char(0xFF) + "\nGW8,3,1,1\n" +
                           char(0x7E) + "\nP1\n";
    const auto image = decodeEplGraphic(epl);
    ASSERT_TRUE(image.has_value());
    // The height reaches the last row drawn, row 3, so the image has 4 rows.
    EXPECT_EQ(image->size(), QSize(16, 4));
    const SymbolGrid first = findSymbolGrid(*image, QRect(0, 0, 16, 2));
    // 0x0F 0xFF has its four zero bits first, so row 1 is dark at x 0 to 3 only.
    EXPECT_EQ(first.box, QRect(0, 1, 4, 1));
    // 0x7E placed at x 8 has zero bits only in its first and last positions, x 8 and 15, so the
    // box spans 8 dots and the row reads dark 1, light 6, dark 1.
    EXPECT_EQ(findSymbolGrid(*image, QRect(0, 2, 16, 2)).box, QRect(8, 3, 8, 1));
    EXPECT_EQ(findSymbolGrid(*image, QRect(0, 3, 16, 1)).topRuns, (std::vector<int>{1, 6, 1}));
    EXPECT_FALSE(decodeEplGraphic("\nN\nGW0,0,1,1\n\xff\n").has_value()); // no label width
}
