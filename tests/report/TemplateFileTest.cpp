/*
 * Checks that .fr3 templates in the designer's XML load into the report model, that saving writes
 * an unchanged file back byte for byte, and that replacing a picture alters only that object's
 * line. kDesignerFile carries the attributes, entities, comma decimals and unknown classes the
 * loader must keep, and expectSameModel compares two loaded models after a save and reload.
 * Further tests cover the older form whose variables sit in a hex property stream, how loading
 * empties the report and reports bad files, the built-in design against super_sticker.fr3, the
 * three default templates, and how the paper size code and orientation decide the page size.
 */
#include "ReportTestSupport.h"
#include "TestDir.h"
#include "platform/AppError.h"
#include "report/Report.h"
#include <QDir>
#include <gtest/gtest.h>

using namespace tavrel::platform;
using namespace tavrel::report;

namespace {

// A template in the designer's own layout (CR LF, two-blank indent) with things the engine does
// not draw: a script, a 2-D barcode, an unknown object class with a child, unknown attributes,
// comma decimals and a band layout.
const char* const kDesignerFile =
    "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n"
    "<TfrxReport Version=\"6.9.0\" DotMatrixReport=\"False\" IniFile=\"\\Software\\Fast Reports\" "
    "PreviewOptions.Buttons=\"4095\" PrintOptions.Printer=\"Zebra &#38; Co\" PrintOptions.Copies=\"3\" "
    "PrintOptions.PrintOnSheet=\"0\" ReportOptions.LastChange=\"45000,5\" ScriptLanguage=\"PascalScript\" "
    "ScriptText.Text=\"begin&#13;&#10;  Memo1.Visible := True;&#13;&#10;end.\" OnStartReport=\"Start\">\r\n"
    "  <Variables>\r\n"
    "    <item Name=\" Cat\"/>\r\n"
    "    <item Name=\"Greeting\" Value=\"'Hello '+'world'\"/>\r\n"
    "    <item Name=\"NoValue\"/>\r\n"
    "  </Variables>\r\n"
    "  <!-- kept as it is -->\r\n"
    "  <TfrxDataPage Name=\"Data\" Height=\"1000\" Left=\"0\" Top=\"0\" Width=\"1000\"/>\r\n"
    "  <TfrxReportPage Name=\"Page1\" PaperWidth=\"100\" PaperHeight=\"60\" PaperSize=\"256\" "
    "LeftMargin=\"5\" "
    "RightMargin=\"5\" TopMargin=\"2,5\" BottomMargin=\"2,5\" HGuides.Text=\"12&#13;&#10;40\" "
    "Frame.Typ=\"0\">\r\n"
    "    <TfrxReportTitle Name=\"ReportTitle1\" Height=\"22,67718\" Left=\"0\" Top=\"18,89765\" "
    "Width=\"340,1577\">\r\n"
    "      <TfrxMemoView Name=\"Memo1\" Left=\"3,77953\" Top=\"0\" Width=\"200\" Height=\"20\" "
    "Font.Charset=\"204\" Font.Color=\"255\" Font.Height=\"-13\" Font.Name=\"Tahoma\" Font.Style=\"3\" "
    "Frame.Typ=\"15\" Frame.Width=\"1,5\" HAlign=\"haRight\" VAlign=\"vaCenter\" ParentFont=\"False\" "
    "Hyperlink.Value=\"x\" FutureFlag=\"Yes\" Text=\"&#60;a&#62; [Greeting]&#13;&#10;Line &#34;2&#34;\"/>\r\n"
    "    </TfrxReportTitle>\r\n"
    "    <TfrxMasterData Name=\"MasterData1\" Height=\"18,89765\" Left=\"0\" Top=\"60\" Width=\"340,1577\" "
    "RowCount=\"3\">\r\n"
    "      <TfrxMemoView Name=\"Memo2\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"18\" Text=\"Row "
    "[Line#]\"/>\r\n"
    "      <TfrxBarcode2DView Name=\"Barcode2D1\" Left=\"120\" Top=\"0\" Width=\"40\" Height=\"40\" "
    "BarType=\"bcCodeDataMatrix\" BarProperties.PixelSize=\"4\" HexData=\"520065007000\"/>\r\n"
    "    </TfrxMasterData>\r\n"
    "    <TfrxLineView Name=\"Line1\" Left=\"0\" Top=\"100\" Width=\"340\" Height=\"0\" "
    "Frame.Color=\"12632256\" "
    "Frame.Typ=\"4\"/>\r\n"
    "    <TfrxShapeView Name=\"Shape1\" Left=\"10\" Top=\"110\" Width=\"50\" Height=\"30\" "
    "Shape=\"skEllipse\" "
    "Fill.BackColor=\"65280\"/>\r\n"
    "    <TfrxFutureView Name=\"Gauge1\" Left=\"1\" Top=\"2\" Width=\"3\" Height=\"4\" Mode=\"Odd\">\r\n"
    "      <TfrxFuturePart Name=\"Needle\" Angle=\"45\"/>\r\n"
    "    </TfrxFutureView>\r\n"
    "  </TfrxReportPage>\r\n"
    "</TfrxReport>\r\n";

// Compares variables, print options and script, then for each page the paper size, top margin, the
// page's objects and each band's objects, the objects through sameContent. A count mismatch stops
// the comparison through ASSERT.
void expectSameModel(const ReportTemplate& a, const ReportTemplate& b) {
    EXPECT_EQ(a.variables(), b.variables());
    EXPECT_EQ(a.printOptions(), b.printOptions());
    EXPECT_EQ(a.script(), b.script());
    ASSERT_EQ(a.pages().size(), b.pages().size());
    for (size_t p = 0; p < a.pages().size(); ++p) {
        const ReportPage& x = a.pages()[p];
        const ReportPage& y = b.pages()[p];
        EXPECT_EQ(x.paperWidth, y.paperWidth);
        EXPECT_EQ(x.paperHeight, y.paperHeight);
        EXPECT_EQ(x.topMargin, y.topMargin);
        ASSERT_EQ(x.objects.size(), y.objects.size());
        for (size_t i = 0; i < x.objects.size(); ++i)
            EXPECT_TRUE(x.objects[i].sameContent(y.objects[i])) << x.objects[i].name.toStdString();
        ASSERT_EQ(x.bands.size(), y.bands.size());
        for (size_t i = 0; i < x.bands.size(); ++i) {
            ASSERT_EQ(x.bands[i].objects.size(), y.bands[i].objects.size());
            for (size_t j = 0; j < x.bands[i].objects.size(); ++j)
                EXPECT_TRUE(x.bands[i].objects[j].sameContent(y.bands[i].objects[j]));
        }
    }
}

} // namespace

TEST(TemplateFile, ReadsPagesBandsObjectsVariablesAndPrintOptions) {
    TestDir dir;
    ASSERT_TRUE(TestDir::write(dir.path("a.fr3"), kDesignerFile));
    Report r;
    r.loadFromFile(dir.path("a.fr3"));
    const ReportTemplate& m = r.model();
    // The &#38; entity comes back as a plain ampersand, and Copies as 3.
    EXPECT_EQ(m.printOptions(), (PrintOptions{QStringLiteral("Zebra & Co"), 3, true}));
    // The script's entities decode to CR LF.
    EXPECT_EQ(m.script(), QStringLiteral("begin\r\n  Memo1.Visible := True;\r\nend."));
    ASSERT_EQ(m.variables().size(), 3u);
    // A name starting with a space is a category. A Value is kept as its expression text, not
    // evaluated, and an item without Value has none.
    EXPECT_TRUE(m.variables()[0].isCategory());
    EXPECT_EQ(m.variables()[1].value, QStringLiteral("'Hello '+'world'"));
    EXPECT_FALSE(m.variables()[2].value.has_value());

    ASSERT_EQ(m.pages().size(), 1u);
    const ReportPage& page = m.pages()[0];
    // Sizes are millimetres, and "2,5" reads as 2.5 with the comma taken as a decimal point.
    EXPECT_EQ(page.paperWidth, 100);
    EXPECT_EQ(page.topMargin, 2.5);
    // ReportTitle1 and MasterData1 become bands in file order, and the master data band keeps
    // RowCount 3.
    ASSERT_EQ(page.bands.size(), 2u);
    EXPECT_EQ(page.bands[1].kind, BandKind::MasterData);
    EXPECT_EQ(page.bands[1].rowCount, 3);
    const ReportObject& memo = page.bands[0].objects[0];
    EXPECT_EQ(memo.kind, ObjectKind::Memo);
    // The entities for <, > and quotes are decoded, while [Greeting] stays as written for later
    // evaluation.
    EXPECT_EQ(memo.text, QStringLiteral("<a> [Greeting]\r\nLine \"2\""));
    // Font.Color 255 becomes red, and Fill.BackColor 65280 below becomes green: the number is read
    // with red in the low byte, then green, then blue.
    EXPECT_EQ(memo.font, (FontSpec{QStringLiteral("Tahoma"), -13, 3, QColor(255, 0, 0)}));
    EXPECT_EQ(memo.hAlign, HAlign::Right);
    EXPECT_EQ(memo.vAlign, VAlign::Center);
    EXPECT_EQ(memo.frame.sides, 15);
    // Frame.Typ 15 is kept as the side bits, and Frame.Width "1,5" as 1.5.
    EXPECT_EQ(memo.frame.width, 1.5);
    EXPECT_DOUBLE_EQ(memo.rect.left(), 3.77953);
    const ReportObject& plain = page.bands[1].objects[0];
    EXPECT_EQ(plain.font, FontSpec()); // inherited from the page: Arial, 13 pixels
    // A memo without its own attributes gets a gap of 2 and word wrap on.
    EXPECT_EQ(plain.gapX, 2);
    EXPECT_TRUE(plain.wordWrap);
    // The 2-D barcode is drawn now, its data "Rep" taken from the UTF-16 hex.
    EXPECT_EQ(page.bands[1].objects[1].kind, ObjectKind::Barcode);
    EXPECT_EQ(page.bands[1].objects[1].barcode.text, QStringLiteral("Rep"));
    // Line1, Shape1 and the unknown TfrxFutureView stay page objects in file order; the unknown
    // class becomes Other, and its child is not counted as an object of the page.
    ASSERT_EQ(page.objects.size(), 3u);
    EXPECT_EQ(page.objects[0].kind, ObjectKind::Line);
    EXPECT_EQ(page.objects[1].shape, ShapeKind::Ellipse);
    EXPECT_EQ(page.objects[1].fill, QColor(0, 255, 0));
    EXPECT_EQ(page.objects[2].kind, ObjectKind::Other);
}

// The CR LF line ends, the XML comment, unknown attributes and escaped entities must all be
// written back as they were read, and the saved file must then load into the same model.
TEST(TemplateFile, SaveWritesADesignerFileBackByteForByteAndLoadsTheSameModel) {
    TestDir dir;
    ASSERT_TRUE(TestDir::write(dir.path("a.fr3"), kDesignerFile));
    Report first;
    first.loadFromFile(dir.path("a.fr3"));
    first.saveToFile(dir.path("b.fr3"));
    EXPECT_EQ(TestDir::read(dir.path("b.fr3")), QByteArray(kDesignerFile));
    Report second;
    second.loadFromFile(dir.path("b.fr3"));
    expectSameModel(first.model(), second.model());
}

TEST(TemplateFile, AReplacedPictureIsSavedAndEverythingElseStaysAsItWas) {
    TestDir dir;
    writeKizBmp(dir.path("kiz.bmp"), QStringLiteral("0104600000000000215ABCDE"));
    const QByteArray original = TestDir::read(templatePath(QStringLiteral("super_sticker.fr3")));
    ASSERT_FALSE(original.isEmpty());
    Report r;
    r.loadFromFile(templatePath(QStringLiteral("super_sticker.fr3")));
    // The name is given as picture1, yet the changed line carries Picture1, so the lookup ignores
    // case.
    r.loadPictureFromFile(QStringLiteral("picture1"), dir.path("kiz.bmp"));
    r.saveToFile(dir.path("saved.fr3"));

    // Splitting on LF alone keeps each line's CR, so a changed line ending would also count as a
    // change.
    const QList<QByteArray> before = original.split('\n');
    const QList<QByteArray> after = TestDir::read(dir.path("saved.fr3")).split('\n');
    ASSERT_EQ(before.size(), after.size());
    int changed = 0;
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (before[i] != after[i]) {
            ++changed;
            EXPECT_TRUE(after[i].contains("Name=\"Picture1\"")) << after[i].left(80).toStdString();
        }
    }
    EXPECT_EQ(changed, 1);

    Report reloaded;
    reloaded.loadFromFile(dir.path("saved.fr3"));
    const ReportObject* picture =
        const_cast<ReportTemplate&>(reloaded.model()).findObject(QStringLiteral("Picture1"));
    ASSERT_NE(picture, nullptr);
    // A bitmap loaded from a file keeps its graphic class and its file's exact bytes.
    EXPECT_EQ(picture->picture.graphicClass, QStringLiteral("TBitmap"));
    EXPECT_EQ(picture->picture.fileBytes, TestDir::read(dir.path("kiz.bmp")));

    // A picture given as an image is stored as PNG when saved.
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    reloaded.setPicture(QStringLiteral("Picture2"), image);
    reloaded.saveToFile(dir.path("png.fr3"));
    Report third;
    third.loadFromFile(dir.path("png.fr3"));
    const ReportObject* png =
        const_cast<ReportTemplate&>(third.model()).findObject(QStringLiteral("Picture2"));
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->picture.graphicClass, QStringLiteral("TPngImage"));
    // The reloaded image is compared after conversion to RGB32, since the format it loads in may
    // differ from the one it was set with.
    EXPECT_EQ(png->picture.image.convertToFormat(QImage::Format_RGB32), image);
}

TEST(TemplateFile, ReadsTheOlderFormWithVariablesInThePropertyStreamAndMemoText) {
    // Variables = list { item { " Name=\" Vars\"" } item { " Name=\"Old\" Value=\"'x'\"" } }
    auto shortString = [](const QByteArray& s) { return QByteArray(1, char(s.size())) + s; };
    QByteArray stream = shortString("Left") + QByteArray::fromHex("0258");
    stream += shortString("Variables") + QByteArray(1, 0x01);
    for (const QByteArray& item : {QByteArray(" Name=\" Vars\""), QByteArray(" Name=\"Old\" Value=\"'x'\"")})
        stream += QByteArray(1, 0x01) + QByteArray(1, 0x06) + shortString(item) + QByteArray(1, 0x00);
    // A final zero byte closes the stream after the Variables list.
    stream += QByteArray(1, 0x00);
    // The stream goes into PropData as upper-case hex, and the memo's text uses the older
    // Memo.Text attribute.
    const QByteArray file =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<TfrxReport Version=\"4.2\" PropData=\"" +
        stream.toHex().toUpper() +
        "\">\r\n  <TfrxReportPage Name=\"Page1\" PaperWidth=\"58\" PaperHeight=\"40\" "
        "PaperSize=\"256\">\r\n    <TfrxMemoView Name=\"Memo1\" Left=\"0\" Top=\"0\" "
        "Width=\"100\" Height=\"20\" Memo.Text=\"[Old]\"/>\r\n  </TfrxReportPage>\r\n"
        "</TfrxReport>\r\n";
    Report r;
    r.loadFromBytes(file, QStringLiteral("old.fr3"));
    ASSERT_EQ(r.model().variables().size(), 2u);
    EXPECT_EQ(r.model().variables()[1], (ReportVariable{QStringLiteral("Old"), QStringLiteral("'x'")}));
    const PreparedReport p = r.prepare();
    ASSERT_EQ(p.pageCount(), 1);
    // [Old] evaluates the quoted expression 'x' to x.
    EXPECT_EQ(p.pages[0].objects[0].text, QStringLiteral("x"));
}

// A new Report holds the built-in design. A missing file empties it without throwing and keeps the
// file name; after that there is nothing to print and the rendered page is null.
TEST(TemplateFile, LoadingEmptiesFirstAMissingFileLeavesItEmptyAndBadFilesAreClearErrors) {
    TestDir dir;
    Report r;
    EXPECT_FALSE(r.isEmpty()); // the built-in design
    r.loadFromFile(dir.path("missing.fr3"));
    EXPECT_TRUE(r.isEmpty());
    EXPECT_EQ(r.fileName(), dir.path("missing.fr3"));
    EXPECT_EQ(r.print(), Report::PrintResult::NothingToPrint);
    EXPECT_TRUE(r.renderPage(0, 96).isNull());

    struct Case {
        const char* file;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"text.fr3", "just some text", "не является шаблоном"},
        {"broken.fr3", "<TfrxReport><TfrxReportPage></TfrxReport>", "ошибка XML"},
        {"other.fr3", "<?xml version=\"1.0\"?><html/>", "нет элемента TfrxReport"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(TestDir::write(dir.path(c.file), c.bytes));
        // A good template is loaded first so the report is not empty; the check after the failed
        // load then shows that a failing load empties it too.
        r.loadFromFile(templatePath(QStringLiteral("doc_sticker.fr3")));
        try {
            r.loadFromFile(dir.path(c.file));
            ADD_FAILURE() << c.file << " loaded";
        } catch (const AppError& e) {
            // The message must carry both the reason and the file's path.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(dir.path(c.file)));
        }
        EXPECT_TRUE(r.isEmpty()) << c.file;
    }
    // A path that exists but cannot be read as a file.
    QDir(dir.path()).mkdir(QStringLiteral("folder.fr3"));
    EXPECT_THROW(r.loadFromFile(dir.path("folder.fr3")), AppError);
}

// The built-in design is one 58 by 40 mm page with zero margins and no bands.
TEST(TemplateFile, TheBuiltInDesignIsTheCombinedLabelAndSuperStickerHasItsLayout) {
    Report builtIn;
    const ReportTemplate& m = builtIn.model();
    ASSERT_EQ(m.pages().size(), 1u);
    const ReportPage& page = m.pages()[0];
    EXPECT_EQ(page.name, QStringLiteral("Page1"));
    EXPECT_EQ(QSizeF(page.paperWidth, page.paperHeight), QSizeF(58, 40));
    EXPECT_EQ(page.leftMargin + page.topMargin + page.rightMargin + page.bottomMargin, 0);
    EXPECT_TRUE(page.bands.empty());
    // The first variable, with its leading space, is the category; MyMiniKiz and MyFullKiz carry a
    // stored value, while the others have none.
    std::vector<ReportVariable> vars{{QStringLiteral(" MyVar"), std::nullopt},
                                     {QStringLiteral("MyNameStick"), std::nullopt},
                                     {QStringLiteral("MyTextStick"), std::nullopt},
                                     {QStringLiteral("MyArtStick"), std::nullopt},
                                     {QStringLiteral("MyMiniKiz"), QStringLiteral("''")},
                                     {QStringLiteral("MyFullKiz"), QStringLiteral("''")}};
    EXPECT_EQ(m.variables(), vars);

    struct Expected {
        const char* name;
        ObjectKind kind;
        double l, t, w, h;
        const char* text;
    } expected[] = {
        {"Memo1", ObjectKind::Memo, 3, 9, 28, 13, "[MyTextStick]"},
        {"Memo3", ObjectKind::Memo, 3, 4, 28, 3, "[MyArtStick]"},
        {"Picture1", ObjectKind::Picture, 33, 4, 23, 23, ""},
        {"Picture2", ObjectKind::Picture, 4, 28, 11, 7, ""},
        {"Memo2", ObjectKind::Memo, 3, 23, 29, 3, "[MyMiniKiz]"},
        {"Memo4", ObjectKind::Memo, 32, 27, 24, 8, "[MyFullKiz]"},
    };
    ASSERT_EQ(page.objects.size(), std::size(expected));
    for (size_t i = 0; i < page.objects.size(); ++i) {
        const ReportObject& o = page.objects[i];
        const Expected& e = expected[i];
        EXPECT_EQ(o.name, QLatin1String(e.name));
        EXPECT_EQ(o.kind, e.kind);
        // Rectangles are stored in page units; dividing by kFrPxPerMm gives the millimetres in the
        // table.
        EXPECT_NEAR(o.rect.left() / kFrPxPerMm, e.l, 1e-6) << e.name;
        EXPECT_NEAR(o.rect.top() / kFrPxPerMm, e.t, 1e-6) << e.name;
        EXPECT_NEAR(o.rect.width() / kFrPxPerMm, e.w, 1e-6) << e.name;
        EXPECT_NEAR(o.rect.height() / kFrPxPerMm, e.h, 1e-6) << e.name;
        EXPECT_EQ(o.text, QLatin1String(e.text));
    }
    EXPECT_EQ(page.objects[0].font, (FontSpec{QStringLiteral("Times New Roman"), -8, 0, Qt::black}));
    EXPECT_EQ(page.objects[1].font.style, 1);
    EXPECT_EQ(page.objects[4].font, (FontSpec{QStringLiteral("Arial"), -11, 0, Qt::black}));
    EXPECT_EQ(page.objects[5].hAlign, HAlign::Left);
    EXPECT_EQ(page.objects[0].hAlign, HAlign::Center);
    // Both pictures carry stored images, 40 by 40 and 25 by 19 pixels, and Picture1 has a white
    // fill.
    EXPECT_EQ(page.objects[2].picture.image.size(), QSize(40, 40));
    EXPECT_EQ(page.objects[3].picture.image.size(), QSize(25, 19));
    EXPECT_EQ(page.objects[2].fill, QColor(Qt::white));

    Report file;
    file.loadFromFile(templatePath(QStringLiteral("super_sticker.fr3")));
    ASSERT_EQ(file.model().pages().size(), 1u);
    const ReportPage& fp = file.model().pages()[0];
    // super_sticker.fr3 holds the same objects in the same order, and the same variables, as the
    // built-in design.
    ASSERT_EQ(fp.objects.size(), page.objects.size());
    for (size_t i = 0; i < fp.objects.size(); ++i)
        EXPECT_TRUE(fp.objects[i].sameContent(page.objects[i])) << fp.objects[i].name.toStdString();
    EXPECT_EQ(file.model().variables(), vars);
}

// Each default template is a single 58 by 40 mm page with printer name Default, one copy and the
// last print option false. Its object texts include its listed variable expressions, and it has a
// Picture1 unless it is doc_sticker.fr3.
TEST(TemplateFile, DefaultTemplatesAre58By40MillimetreLabelsForTheDefaultPrinterWithoutDialog) {
    const struct {
        const char* file;
        std::vector<const char*> names;
    } templates[] = {
        {"kiz_sticker.fr3", {"[MyMiniKiz]", "[MyFullKiz]", "[MyTextKiz]", "[MyArtKiz]"}},
        {"doc_sticker.fr3", {"[MyNameStick]", "[MyArtStick]", "[MyTextStick]"}},
        {"super_sticker.fr3", {"[MyTextStick]", "[MyArtStick]", "[MyMiniKiz]", "[MyFullKiz]"}},
    };
    for (const auto& t : templates) {
        Report r;
        r.loadFromFile(templatePath(QLatin1String(t.file)));
        const ReportTemplate& m = r.model();
        ASSERT_EQ(m.pages().size(), 1u) << t.file;
        EXPECT_EQ(QSizeF(m.pages()[0].paperWidth, m.pages()[0].paperHeight), QSizeF(58, 40)) << t.file;
        EXPECT_EQ(m.printOptions(), (PrintOptions{QStringLiteral("Default"), 1, false})) << t.file;
        QStringList texts;
        for (const ReportObject& o : m.pages()[0].objects)
            texts << o.text;
        for (const char* name : t.names)
            EXPECT_TRUE(texts.contains(QLatin1String(name))) << t.file << " " << name;
        const bool hasPicture =
            const_cast<ReportTemplate&>(m).findObject(QStringLiteral("Picture1")) != nullptr;
        EXPECT_EQ(hasPicture, QLatin1String(t.file) != QLatin1String("doc_sticker.fr3")) << t.file;
    }
}

// A standard paper size takes its size from the code, turned round for landscape; a custom size
// (256) keeps the width and height the file gives.
TEST(TemplateFile, StandardPaperSizesFollowTheOrientation) {
    // Code 9 gives 210 by 297 whatever is stored, swapped to 297 by 210 for landscape even when
    // the stored size is portrait. Code 11 in landscape gives 210 by 148, and code 8 in portrait
    // gives 297 by 420, each from a stored size the other way round. Code 256 keeps the stored 40
    // by 58 although landscape.
    const struct {
        int paperSize;
        const char* orientation;
        double storedWidth, storedHeight;
        QSizeF paper;
    } cases[] = {
        {9, "poPortrait", 210, 297, {210, 297}},  {9, "poLandscape", 297, 210, {297, 210}},
        {9, "poLandscape", 210, 297, {297, 210}}, {11, "poLandscape", 210, 148, {210, 148}},
        {8, "poPortrait", 420, 297, {297, 420}},  {256, "poLandscape", 40, 58, {40, 58}},
    };
    for (const auto& c : cases) {
        Report r;
        r.loadFromBytes(
            QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport><TfrxReportPage Name=\"Page1\" "
                "Orientation=\"%1\" PaperWidth=\"%2\" PaperHeight=\"%3\" PaperSize=\"%4\">"
                "<TfrxMemoView Name=\"M\" Left=\"0\" Top=\"0\" Width=\"10\" Height=\"10\" Text=\"x\"/>"
                "</TfrxReportPage></TfrxReport>")
                .arg(QString::fromLatin1(c.orientation))
                .arg(c.storedWidth)
                .arg(c.storedHeight)
                .arg(c.paperSize)
                .toUtf8(),
            QStringLiteral("test"));
        const PreparedReport prepared = r.prepare();
        // pageSizeMm gives the paper in millimetres, and the page's landscape flag follows the
        // orientation attribute alone.
        EXPECT_EQ(prepared.pageSizeMm(0), c.paper) << c.paperSize << ' ' << c.orientation;
        EXPECT_EQ(prepared.pages.at(0).landscape, QByteArray(c.orientation) == "poLandscape") << c.paperSize;
    }
}
