#include "ReportTestSupport.h"
#include "report/MemoTags.h"
#include "report/Report.h"
#include <QTextCharFormat>
#include <gtest/gtest.h>

using namespace tavrel::report;

namespace {

// A label with one text object at the page's corner. Multiples of 32 format pixels are whole
// pixels at 300 dpi, so boxes can be compared pixel by pixel.
QImage renderMemo(const QByteArray& attributes, double width, double height) {
    // The object's font, unless `attributes` sets a part of it.
    QByteArray font;
    for (const char* a :
         {"Font.Color=\"0\"", "Font.Height=\"-16\"", "Font.Name=\"Arial\"", "Font.Style=\"0\""}) {
        if (!attributes.contains(QByteArray(a).left(QByteArray(a).indexOf('='))))
            font += QByteArray(a) + ' ';
    }
    const QByteArray bytes =
        "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n<TfrxReport Version=\"6.9.0\">\r\n"
        "  <TfrxReportPage Name=\"Page1\" PaperWidth=\"58\" PaperHeight=\"40\" PaperSize=\"256\">\r\n"
        "    <TfrxMemoView Name=\"Memo1\" Left=\"0\" Top=\"0\" Width=\"" +
        QByteArray::number(width) + "\" Height=\"" + QByteArray::number(height) + "\" Font.Charset=\"1\" " +
        font + "ParentFont=\"False\" " + attributes + "/>\r\n  </TfrxReportPage>\r\n</TfrxReport>\r\n";
    Report r;
    r.loadFromBytes(bytes, QStringLiteral("text"));
    return r.renderPage(0, 300);
}

QImage box(const QImage& page, double width, double height) {
    const double s = 300 / 25.4 / kFrPxPerMm;
    return page.copy(0, 0, int(std::lround(width * s)), int(std::lround(height * s)))
        .convertToFormat(QImage::Format_Grayscale8);
}

int ink(const QImage& grey) {
    int n = 0;
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            n += grey.pixelColor(x, y).value() < 128;
    return n;
}

// Pixels dark in one image and light in the other, `b` shifted by (dx, dy).
int mismatch(const QImage& a, const QImage& b, int dx = 0, int dy = 0) {
    if (a.size() != b.size())
        return INT_MAX;
    auto dark = [](const QImage& i, int x, int y) {
        return i.valid(x, y) && i.pixelColor(x, y).value() < 128;
    };
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += dark(a, x, y) != dark(b, x - dx, y - dy);
    return n;
}

// The first and last rows with ink.
std::pair<int, int> inkRows(const QImage& page) {
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    int top = -1, bottom = -1;
    for (int y = 0; y < grey.height(); ++y) {
        for (int x = 0; x < grey.width(); ++x) {
            if (grey.pixelColor(x, y).value() < 128) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
        }
    }
    return {top, bottom};
}

} // namespace

TEST(TurnedText, LiesInItsBoxAsTheUnturnedTextTurnedCounterClockwise) {
    struct Turn {
        int degrees;
        double width, height; // of the turned object; the plain one has them swapped at 90 and 270
    };
    for (const Turn t : {Turn{90, 64, 128}, Turn{180, 128, 64}, Turn{270, 64, 128}}) {
        SCOPED_TRACE(t.degrees);
        const QByteArray text = "Text=\"Поворот&#13;&#10;текста\"";
        const bool quarter = t.degrees != 180;
        const double pw = quarter ? t.height : t.width, ph = quarter ? t.width : t.height;
        const QImage plain = box(renderMemo(text, pw, ph), pw, ph);
        const QImage turned =
            box(renderMemo("Rotation=\"" + QByteArray::number(t.degrees) + "\" " + text, t.width, t.height),
                t.width, t.height);
        const QImage expected = plain.transformed(QTransform().rotate(-t.degrees));
        ASSERT_GT(ink(expected), 200);
        // Glyphs turned by the painter rasterise a little differently at their edges, but the text
        // lies exactly there: moved by one pixel in any direction it matches worse.
        const int here = mismatch(turned, expected);
        EXPECT_LT(here, ink(expected) / 5);
        for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)})
            EXPECT_LT(here, mismatch(turned, expected, d.x(), d.y()));
    }
}

TEST(TaggedText, TagsPrintAsTheFontStylesAndColoursTheyName) {
    struct Same {
        const char* tagged; // the text with tags
        const char* styled; // the same text set by the object's own font
    };
    for (const Same s : {
             Same{"Text=\"&#60;b&#62;Жирный&#60;/b&#62;\"", "Font.Style=\"1\" Text=\"Жирный\""},
             Same{"Text=\"&#60;i&#62;Курсив&#60;/i&#62;\"", "Font.Style=\"2\" Text=\"Курсив\""},
             Same{"Text=\"&#60;u&#62;Черта&#60;/u&#62;\"", "Font.Style=\"4\" Text=\"Черта\""},
             Same{"Text=\"&#60;font color=&#34;#FF0000&#34;&#62;Красный&#60;/font&#62;\"",
                  "Font.Color=\"255\" Text=\"Красный\""},
         }) {
        SCOPED_TRACE(s.tagged);
        const QImage expected = renderMemo(s.styled, 160, 64);
        EXPECT_EQ(renderMemo("AllowHTMLTags=\"True\" " + QByteArray(s.tagged), 160, 64), expected);
    }
    // Without AllowHTMLTags the tags are text.
    EXPECT_NE(renderMemo("Text=\"&#60;b&#62;Жирный&#60;/b&#62;\"", 160, 64),
              renderMemo("Font.Style=\"1\" Text=\"Жирный\"", 160, 64));
}

TEST(TaggedText, SubscriptsDropBelowAndSuperscriptsRiseAboveTheLine) {
    const auto plain = inkRows(renderMemo("AllowHTMLTags=\"True\" Text=\"Hx2\"", 160, 64));
    const auto sub =
        inkRows(renderMemo("AllowHTMLTags=\"True\" Text=\"Hx&#60;sub&#62;2&#60;/sub&#62;\"", 160, 64));
    const auto sup =
        inkRows(renderMemo("AllowHTMLTags=\"True\" Text=\"Hx&#60;sup&#62;2&#60;/sup&#62;\"", 160, 64));
    EXPECT_GT(sub.second, plain.second);
    EXPECT_LT(sup.first, plain.first);
}

TEST(TaggedText, ParagraphsCarryTheirFormatsAndUnknownTagsStayText) {
    const std::vector<MemoParagraph> p =
        memoParagraphs(QStringLiteral("a<b>b\nc</b>d <q> <B>e</B><font color=\"clRed\">f</font>"), true);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].text, QStringLiteral("ab"));
    ASSERT_EQ(p[0].formats.size(), 1);
    EXPECT_EQ(p[0].formats[0].start, 1);
    EXPECT_EQ(p[0].formats[0].length, 1);
    EXPECT_EQ(p[0].formats[0].format.fontWeight(), QFont::Bold);
    EXPECT_EQ(p[1].text, QStringLiteral("cd <q> ef"));
    ASSERT_EQ(p[1].formats.size(), 3); // c (still bold), e (bold), f (red)
    EXPECT_EQ(p[1].formats[0].start, 0);
    EXPECT_EQ(p[1].formats[1].start, 7);
    EXPECT_EQ(p[1].formats[2].start, 8);
    EXPECT_EQ(p[1].formats[2].format.foreground().color(), QColor(Qt::red));
    // Without tags everything is text.
    EXPECT_EQ(memoParagraphs(QStringLiteral("<b>x</b>"), false)[0].text, QStringLiteral("<b>x</b>"));
}

// Laid-out texts are kept from one label to the next: a text drawn again with any one thing
// changed that moves its lines (the text, the box's width, the font, the alignment, wrapping,
// line spacing, tags) is laid out anew, and the same text drawn again is drawn as before.
TEST(Text, AKeptLayoutIsReusedOnlyForTheSameTextFontBoxAndOptions) {
    const double w = 320, h = 192;
    const QByteArray text = "Text=\"Состав: хлопок 100% &lt;b&gt;размер&lt;/b&gt; 104 цвет синий\" ";
    const QByteArray base = text + "HAlign=\"haLeft\" ";
    struct Variant {
        const char* name;
        QByteArray attributes;
        double width;
    };
    const Variant variants[] = {
        {"another text", "Text=\"Состав: шерсть 100% размер 104 цвет синий\" HAlign=\"haLeft\" ", w},
        {"a narrower box", base, w - 96},
        {"a larger font", base + "Font.Height=\"-20\" ", w},
        {"centred", text + "HAlign=\"haCenter\" ", w},
        {"no word wrap", base + "WordWrap=\"False\" ", w},
        {"wider line spacing", base + "LineSpacing=\"12\" ", w},
        {"tags allowed", base + "AllowHTMLTags=\"True\" ", w},
    };
    const QImage first = box(renderMemo(base, w, h), w, h);
    ASSERT_GT(ink(first), 0);
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        const QImage changed = box(renderMemo(v.attributes, v.width, h), w, h);
        EXPECT_GT(mismatch(changed, first), 0);
        EXPECT_EQ(mismatch(box(renderMemo(base, w, h), w, h), first), 0);
    }
}

// A text object clips what does not fit its box, and only then: with Clipped="False" the lines
// that do not fit show below it, and text that fits is the same either way.
TEST(Text, TextThatLeavesItsBoxIsClippedUnlessTheObjectSaysNot) {
    const double w = 192, h = 64, below = 80; // the box, and the strip under it (the page is 151 high)
    const QByteArray lines = "Text=\"один&#13;&#10;два&#13;&#10;три&#13;&#10;четыре&#13;&#10;пять\" ";
    const auto inkBelow = [&](const QByteArray& attributes) {
        const QImage page = renderMemo(attributes, w, h);
        const QImage all = box(page, w, h + below);
        return ink(all) - ink(box(page, w, h));
    };
    EXPECT_EQ(inkBelow(lines + "Clipped=\"True\" "), 0);
    EXPECT_GT(inkBelow(lines + "Clipped=\"False\" "), 0);
    const QByteArray fits = "Text=\"один\" ";
    EXPECT_EQ(mismatch(box(renderMemo(fits + "Clipped=\"True\" ", w, h), w, h + below),
                       box(renderMemo(fits + "Clipped=\"False\" ", w, h), w, h + below)),
              0);
}
