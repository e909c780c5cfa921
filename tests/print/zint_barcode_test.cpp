#include "PrintTestSupport.h"
#include "platform/AppError.h"
#include "print/ZintBarcode.h"
#include "print/ui/PictureStep.h"
#include <QImage>
#include <cstring>
#include <gtest/gtest.h>
#include <zint.h>

using namespace tavrel::platform;
using namespace tavrel::print;

namespace {

// A barcode with the window's DataMatrix settings and `data`, counting change callbacks.
struct KizBarcode {
    TZintBarcode barcode;
    int changes = 0;
    explicit KizBarcode(const QString& data = kKi31) {
        applyKizBarcodeSettings(barcode);
        barcode.SetData(data);
        barcode.SetOnChanged([this] { ++changes; });
    }
};

QImage render(TZintBarcode& b) {
    QImage out;
    b.GetBarcode(out);
    return out;
}

} // namespace

TEST(ZintBarcode, WindowSettingsReachTheSymbolRecord) {
    KizBarcode k;
    const zint_symbol& s = k.barcode.Symbol();
    EXPECT_EQ(s.symbology, BARCODE_DATAMATRIX);
    EXPECT_EQ(s.height, 20.0f);
    EXPECT_EQ(s.border_width, 0);
    EXPECT_EQ(s.output_options, 0);
    EXPECT_STREQ(s.fgcolour, "000000");
    EXPECT_STREQ(s.bgcolour, "FFFFFF");
    EXPECT_EQ(s.option_1, -1);
    EXPECT_EQ(s.option_2, 0);
    EXPECT_EQ(s.option_3, 928);
    EXPECT_EQ(s.show_hrt, 1);
    EXPECT_EQ(s.input_mode, UNICODE_MODE); // never GS1
    // The copy factor stays out of the symbol, as do the quiet zones.
    EXPECT_EQ(s.scale, 1.0f);
    EXPECT_EQ(s.whitespace_width, 0);
    EXPECT_EQ(k.barcode.FGColor(), QColor(0, 0, 0));
    EXPECT_EQ(k.barcode.BGColor(), QColor(255, 255, 255));
    EXPECT_EQ(k.barcode.Height(), 20);
}

TEST(ZintBarcode, NewObjectHoldsSampleDataInUnicodeMode) {
    TZintBarcode b;
    EXPECT_EQ(b.Data(), QStringLiteral("123456789"));
    EXPECT_EQ(b.Symbol().input_mode, UNICODE_MODE);
    EXPECT_EQ(b.Symbol().show_hrt, 1);
    EXPECT_EQ(b.Scale(), 1.0f);
    EXPECT_EQ(b.Rotation(), TZintRotation::r0);
    EXPECT_FALSE(b.Stacked());
}

TEST(ZintBarcode, EverySetterButTheOptionsCallsTheCallbackOnce) {
    struct Case {
        const char* name;
        std::function<void(TZintBarcode&)> set;
        int calls;
    };
    const Case cases[] = {
        {"BarcodeType", [](TZintBarcode& b) { b.SetBarcodeType(tBARCODE_QRCODE); }, 1},
        {"Data", [](TZintBarcode& b) { b.SetData(QStringLiteral("X")); }, 1},
        {"Scale", [](TZintBarcode& b) { b.SetScale(2); }, 1},
        {"Height", [](TZintBarcode& b) { b.SetHeight(30); }, 1},
        {"BorderWidth", [](TZintBarcode& b) { b.SetBorderWidth(2); }, 1},
        {"OutputOptions", [](TZintBarcode& b) { b.SetOutputOptions(BARCODE_BOX); }, 1},
        {"FGColor", [](TZintBarcode& b) { b.SetFGColor(Qt::red); }, 1},
        {"BGColor", [](TZintBarcode& b) { b.SetBGColor(Qt::blue); }, 1},
        {"Option1", [](TZintBarcode& b) { b.SetOption1(3); }, 0},
        {"Option2", [](TZintBarcode& b) { b.SetOption2(5); }, 0},
        {"Option3", [](TZintBarcode& b) { b.SetOption3(DM_SQUARE); }, 0},
        {"Rotation", [](TZintBarcode& b) { b.SetRotation(TZintRotation::r90); }, 1},
        {"Primary", [](TZintBarcode& b) { b.SetPrimary(QStringLiteral("123")); }, 1},
        {"ShowHumanReadableText", [](TZintBarcode& b) { b.SetShowHumanReadableText(false); }, 1},
        {"Stacked", [](TZintBarcode& b) { b.SetStacked(true); }, 1},
    };
    for (const Case& c : cases) {
        KizBarcode k;
        c.set(k.barcode);
        EXPECT_EQ(k.changes, c.calls) << c.name;
    }
}

TEST(ZintBarcode, SettingsReadBackFromWhereTheyAreKept) {
    TZintBarcode b;
    b.SetFGColor(QColor(0x12, 0xAB, 0x0F));
    b.SetPrimary(QStringLiteral("Грузы"));
    b.SetOption3(DM_DMRE);
    b.SetShowHumanReadableText(false);
    EXPECT_STREQ(b.Symbol().fgcolour, "12AB0F");
    EXPECT_EQ(b.FGColor(), QColor(0x12, 0xAB, 0x0F));
    EXPECT_EQ(QByteArray(b.Symbol().primary), QStringLiteral("Грузы").toUtf8());
    EXPECT_EQ(b.Primary(), QStringLiteral("Грузы"));
    EXPECT_EQ(b.Option3(), DM_DMRE);
    EXPECT_EQ(b.Symbol().show_hrt, 0);
}

TEST(ZintBarcode, DataIsHeldAsUtf8) {
    TZintBarcode b;
    b.SetData(QStringLiteral("КИЗ\x1D"
                             "91"));
    EXPECT_EQ(b.DataUtf8(), QByteArray("\xD0\x9A\xD0\x98\xD0\x97\x1D"
                                       "91"));
    EXPECT_EQ(b.Data(), QStringLiteral("КИЗ\x1D"
                                       "91"));
}

TEST(ZintBarcode, FailingCallbackRestoresPreviousDataAndPassesTheFailureOn) {
    KizBarcode k;
    k.barcode.SetOnChanged([] { throw AppError(QStringLiteral("не вышло")); });
    try {
        k.barcode.SetData(QStringLiteral("другое"));
        FAIL() << "SetData should fail";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("не вышло"));
    }
    EXPECT_EQ(k.barcode.Data(), kKi31);
}

TEST(ZintBarcode, AssignCopiesEverySettingAndCallsTheCallbackOnce) {
    TZintBarcode from;
    applyKizBarcodeSettings(from);
    from.SetData(kFullCode);
    from.SetScale(1.5f);
    from.SetRotation(TZintRotation::r270);
    from.SetStacked(true);
    from.SetBorderWidth(1);
    from.SetPrimary(QStringLiteral("P"));

    TZintBarcode to;
    int changes = 0;
    to.SetOnChanged([&] { ++changes; });
    to.Assign(from);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(to.Data(), kFullCode);
    EXPECT_EQ(to.Scale(), 1.5f);
    EXPECT_EQ(to.Rotation(), TZintRotation::r270);
    EXPECT_TRUE(to.Stacked());
    EXPECT_EQ(to.BarcodeType(), tBARCODE_DATAMATRIX);
    EXPECT_EQ(to.Height(), 20);
    EXPECT_EQ(to.BorderWidth(), 1);
    EXPECT_EQ(to.Option1(), -1);
    EXPECT_EQ(to.Option3(), 928);
    EXPECT_EQ(to.Primary(), QStringLiteral("P"));
    EXPECT_EQ(to.FGColor(), from.FGColor());
    EXPECT_EQ(to.BGColor(), from.BGColor());
    EXPECT_EQ(render(to), render(from));
}

TEST(ZintBarcode, OnlyZintErrorResultsFailWithItsText) {
    TZintBarcode b;
    auto& record = const_cast<zint_symbol&>(b.Symbol());
    // A full field without a terminating zero: 100 bytes are read, in Windows-1251.
    std::memset(record.errtxt, 'x', sizeof record.errtxt);
    std::memcpy(record.errtxt, "\xCE\xF8\xE8\xE1\xEA\xE0", 6);
    const QString full = QStringLiteral("Ошибка") + QString(94, u'x');
    EXPECT_EQ(b.ErrorTextFromSymbol(), full);
    for (int result = 0; result <= 14; ++result) {
        const bool fails =
            result == 5 || result == 6 || result == 7 || result == 8 || result == 9 || result == 11;
        try {
            b.CheckForError(result);
            EXPECT_FALSE(fails) << result;
        } catch (const AppError& e) {
            EXPECT_TRUE(fails) << result;
            EXPECT_EQ(e.message(), full);
        }
    }
    std::memcpy(record.errtxt, "Error 1\0tail", 12);
    EXPECT_EQ(b.ErrorTextFromSymbol(), QStringLiteral("Error 1"));
}

TEST(ZintBarcode, EmptyDataFailsWithZintsNoInputText) {
    KizBarcode k;
    QImage target(3, 3, QImage::Format_BGR888);
    target.fill(Qt::green);
    const QImage before = target;
    k.barcode.SetData(QString());
    try {
        k.barcode.GetBarcode(target);
        FAIL() << "encoding empty data should fail";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("No input data"))) << e.message().toStdString();
        EXPECT_EQ(e.message(), QString::fromLatin1(k.barcode.Symbol().errtxt));
    }
    EXPECT_EQ(target, before);
}

TEST(ZintBarcode, RasterRowsAreCopiedUnchangedIntoA24BitPicture) {
    KizBarcode k(kFullCode);
    // With colours the byte order shows: zint's red, green, blue bytes land unchanged in a
    // picture read as blue, green, red.
    k.barcode.SetFGColor(QColor(0xFF, 0x00, 0x00));
    k.barcode.SetBGColor(QColor(0x00, 0x80, 0x40));
    const QImage picture = render(k.barcode);
    const zint_symbol& s = k.barcode.Symbol();
    ASSERT_EQ(picture.format(), QImage::Format_BGR888);
    ASSERT_EQ(picture.width(), s.bitmap_width);
    ASSERT_EQ(picture.height(), s.bitmap_height);
    for (int r = 0; r < picture.height(); ++r)
        ASSERT_EQ(std::memcmp(picture.constScanLine(r), s.bitmap + r * s.bitmap_width * 3,
                              size_t(s.bitmap_width) * 3),
                  0)
            << "row " << r;
    EXPECT_EQ(picture.pixelColor(0, picture.height() - 1), QColor(0x00, 0x00, 0xFF));
    EXPECT_EQ(picture.pixelColor(picture.width() - 1, 0), QColor(0x40, 0x80, 0x00));
}

TEST(ZintBarcode, SymbolSizeIsZintsChoiceTwoPixelsPerModule) {
    struct Case {
        QString data;
        int columns, rows;
    };
    const Case cases[] = {
        {kKi31, 20, 20},
        {QStringLiteral("ABCDEFGHIJKL"), 32, 8}, // rectangles are allowed
        {kFullCode, 36, 36},
    };
    for (const Case& c : cases) {
        KizBarcode k(c.data);
        const QImage picture = render(k.barcode);
        EXPECT_EQ(k.barcode.Symbol().width, c.columns) << c.data.toStdString();
        EXPECT_EQ(k.barcode.Symbol().rows, c.rows) << c.data.toStdString();
        EXPECT_EQ(picture.size(), QSize(2 * c.columns, 2 * c.rows)) << c.data.toStdString();
    }
}

TEST(ZintBarcode, ScaleRoundsHalvesToEvenAndKeepsPixelsPure) {
    struct Case {
        float scale;
        int side; // of the 40-pixel symbol
    };
    const Case cases[] = {{1.0f, 40}, {2.0f, 80}, {0.5f, 20}, {0.5625f, 22}, {0.6875f, 28}, {1.5f, 60}};
    for (const Case& c : cases) {
        KizBarcode k;
        k.barcode.SetScale(c.scale);
        const QImage picture = render(k.barcode);
        EXPECT_EQ(picture.size(), QSize(c.side, c.side)) << c.scale;
        EXPECT_EQ(picture.format(), QImage::Format_BGR888) << c.scale;
        // No smoothing: a block copy leaves only the two colours.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb p = picture.pixel(x, y) & 0xFFFFFF;
                ASSERT_TRUE(p == 0 || p == 0xFFFFFF) << c.scale << " at " << x << "," << y;
            }
        if (c.scale >= 1.0f) {
            EXPECT_EQ(decodedText(readDataMatrix(picture)), kKi31) << c.scale;
        }
    }
}

TEST(ZintBarcode, RotationTurnsTheRaster) {
    const std::pair<TZintRotation, QSize> cases[] = {{TZintRotation::r0, {64, 16}},
                                                     {TZintRotation::r90, {16, 64}},
                                                     {TZintRotation::r180, {64, 16}},
                                                     {TZintRotation::r270, {16, 64}}};
    KizBarcode k(QStringLiteral("ABCDEFGHIJKL"));
    const QImage upright = render(k.barcode);
    for (const auto& [rotation, size] : cases) {
        k.barcode.SetRotation(rotation);
        const QImage picture = render(k.barcode);
        EXPECT_EQ(picture.size(), size) << int(rotation);
        if (rotation == TZintRotation::r180) {
            EXPECT_EQ(picture, upright.mirrored(true, true));
        }
    }
}

TEST(ZintBarcode, StackedKeepsEarlierRowsOtherwiseEachEncodingStartsAfresh) {
    for (const bool stacked : {false, true}) {
        TZintBarcode b;
        b.SetBarcodeType(tBARCODE_CODE128);
        b.SetData(QStringLiteral("ROW"));
        b.SetStacked(stacked);
        b.EncodeNow();
        b.EncodeNow();
        EXPECT_EQ(b.Symbol().rows, stacked ? 2 : 1) << stacked;
    }
}

TEST(ZintBarcodeGs1, AMarkingCodeIsEncodedWithFnc1AndReadAsGs1OnlyWhenAsked) {
    // GTIN with its check digit, serial, group separator, key, group separator, crypto tail.
    const QString code = QStringLiteral("0104601234567893215Ab3XyZ9kLmN0\x1D"
                                        "91EE06\x1D"
                                        "92dGhYu7+kLpQw3Z");
    for (const bool gs1 : {false, true}) {
        TZintBarcode b;
        applyKizBarcodeSettings(b);
        b.SetGS1(gs1);
        b.SetData(code);
        QImage picture;
        b.GetBarcode(picture);
        const ZXing::Result r = readDataMatrix(picture);
        ASSERT_TRUE(r.isValid()) << gs1;
        EXPECT_EQ(r.symbologyIdentifier(), gs1 ? "]d2" : "]d1");
        EXPECT_EQ(decodedText(r), code) << gs1; // a reader gives the separators back as GS
    }
}

TEST(ZintBarcodeGs1, ACodeWithoutGs1StructureIsRefusedWithTheCodeNamed) {
    TZintBarcode b;
    applyKizBarcodeSettings(b);
    b.SetGS1(true);
    try {
        b.SetData(QStringLiteral("not a marking code"));
        QImage picture;
        b.GetBarcode(picture);
        FAIL() << "encoded";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("not a marking code"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("GS1"))) << e.what();
    }
}
