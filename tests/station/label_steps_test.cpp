#include "print/LabelSteps.h"
#include "print/LabelVariables.h"
#include "print/ui/TextBoxLines.h"
#include "table/WorkingTable.h"
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace tavrel::table;
using namespace tavrel::print;

namespace {

// The sticker box as the window has it.
struct StickerBox {
    QTextEdit box;
    StickerBox() {
        QFont f(QStringLiteral("Tahoma"));
        f.setPixelSize(11);
        box.setFont(f);
        box.resize(577, 286);
    }
};

const QString kCrLf = QStringLiteral("\r\n");

} // namespace

struct StickerCase {
    const char* name;
    const char* text;
    int k;
    const char* nameLine;
    const char* artLine;
    const char* body;
};

class StickerStep : public ::testing::TestWithParam<StickerCase> {};

TEST_P(StickerStep, TakesItsLines) {
    const StickerCase& c = GetParam();
    StickerBox b;
    LabelVariables v;
    v.MyTextStick = QStringLiteral("left over");
    stickerStep(v, showAndSplit(b.box, QString::fromUtf8(c.text)), c.k);
    EXPECT_EQ(v.MyNameStick, QString::fromUtf8(c.nameLine));
    EXPECT_EQ(v.MyArtStick, QString::fromUtf8(c.artLine));
    EXPECT_EQ(v.MyTextStick, QString::fromUtf8(c.body));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StickerStep,
    ::testing::Values(StickerCase{"ThreeLines", "Ботинки\r\nАРТ-1\r\nконец", 3, "Ботинки", "АРТ-1", ""},
                      StickerCase{"FourLinesSticker", "Ботинки\r\nАРТ-1\r\nКожа\r\nконец", 3, "Ботинки",
                                  "АРТ-1", "Кожа\r\n"},
                      StickerCase{"FourLinesCombined", "Ботинки\r\nАРТ-1\r\nКожа\r\nконец", 4, "Ботинки",
                                  "АРТ-1", ""},
                      StickerCase{"SixLinesCombined", "Н\nА\n3\n4\n5\nконец", 4, "Н", "А", "4\r\n5\r\n"},
                      StickerCase{"OneLine", "Ботинки", 3, "Ботинки", "", ""},
                      StickerCase{"Empty", "", 3, "", "", ""},
                      StickerCase{"TrailingBreakIsNotALine", "Н\rА\r3\r4\r", 3, "Н", "А", "3\r\n"},
                      StickerCase{"WordManualBreak", "Н\vА\v3\v4\vконец", 3, "Н", "А", "3\r\n4\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineSplit, ALineTooWideForTheBoxBecomesTwo) {
    StickerBox b;
    const QString wide = QStringLiteral("Состав: ") + QStringLiteral("натуральная кожа, ").repeated(8) +
                         QStringLiteral("подкладка текстиль");
    const QStringList lines =
        showAndSplit(b.box, QStringLiteral("Н\r\nА\r\n") + wide + QStringLiteral("\r\nпятая\r\nконец"));
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("Н"));
    EXPECT_TRUE(wide.startsWith(lines[2]));
    EXPECT_EQ(lines[2] + u' ' + lines[3], wide);
    EXPECT_EQ(lines[4], QStringLiteral("пятая")); // every later line moves one place down
    EXPECT_EQ(b.box.toPlainText(), QStringLiteral("Н\nА\n") + wide + QStringLiteral("\nпятая\nконец"));

    LabelVariables v;
    stickerStep(v, lines, 3);
    EXPECT_EQ(v.MyTextStick, lines[2] + kCrLf + lines[3] + kCrLf + lines[4] + kCrLf);
}

TEST(KizStep, FillsOnlyItsOwnVariables) {
    WorkingTable t;
    t.setRows(3);
    t.setCell(1, 2, QStringLiteral("4601234567890"));
    t.setCell(4, 2, QStringLiteral("(01)04601234567890(21)abc"));
    t.setCell(6, 2, QStringLiteral("АРТ-7"));
    LabelVariables v;
    v.MyArtStick = QStringLiteral("АРТ-стикер");
    v.MyTextKiz = QStringLiteral("старое");
    kizStep(v, {QStringLiteral("Обувь"), QStringLiteral("размер 42")}, t, 2);
    EXPECT_EQ(v.MyTextKiz, QStringLiteral("Обувь\r\nразмер 42\r\n"));
    EXPECT_EQ(v.MyMiniKiz, QStringLiteral("4601234567890"));
    EXPECT_EQ(v.MyFullKiz, QStringLiteral("(01)04601234567890(21)abc"));
    EXPECT_EQ(v.MyArtKiz, QStringLiteral("АРТ-7"));
    EXPECT_EQ(v.MyArtStick, QStringLiteral("АРТ-стикер"));
    kizStep(v, {}, t, 1);
    EXPECT_TRUE(v.MyTextKiz.isEmpty());
}

TEST(LabelVariables, NamesMatchExactlyAndEmptyIsAValue) {
    LabelVariables v;
    v.MyFullKiz = QStringLiteral("(01)123");
    EXPECT_EQ(v.value(QStringLiteral("MyFullKiz")), std::optional<QString>(QStringLiteral("(01)123")));
    EXPECT_EQ(v.value(QStringLiteral("MyTextKiz")), std::optional<QString>(QString()));
    EXPECT_EQ(v.value(QStringLiteral("myfullkiz")), std::nullopt);
    EXPECT_EQ(v.value(QStringLiteral("Date")), std::nullopt);
}
