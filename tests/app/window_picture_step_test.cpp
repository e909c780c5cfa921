#include "../print/PrintTestSupport.h"
#include "FakeDialogs.h"
#include "TestDir.h"
#include "app/Unit_main.h"
#include "print/KizBarcode.h"
#include "print/ui/ZintBarcodeComponent.h"
#include "table/WorkingTable.h"
#include "table/ui/TableGrid.h"
#include <QLabel>
#include <QPixmap>
#include <gtest/gtest.h>

using namespace tavrel::print;

// ---- Through the window -------------------------------------------------------------------

namespace {
QImage fileImage(const QByteArray& bmp) {
    return QImage::fromData(bmp, "BMP");
}

struct Window {
    TestDir dir;
    FakeDialogs dialogs;
    std::unique_ptr<Tmainform> w;
    Window() {
        Tmainform::Setup setup;
        setup.myDir = dir.myDir();
        setup.settingsFile = dir.path(QStringLiteral("tavrel.ini"));
        setup.dialogs = &dialogs;
        w = std::make_unique<Tmainform>(setup);
    }
    QByteArray file() const { return TestDir::read(dir.path(QStringLiteral("kiz.bmp"))); }
};
} // namespace

TEST(PictureStepWindow, Zc1StandsOnTheImagesTabShowingTheSampleCode) {
    Window win;
    TZintBarcodeComponent* zc1 = win.w->findChild<TZintBarcodeComponent*>(QStringLiteral("zc1"));
    ASSERT_EQ(zc1, win.w->zc1);
    EXPECT_EQ(zc1->geometry(), QRect(24, 351, 77, 81));
    EXPECT_TRUE(zc1->Center());
    EXPECT_EQ(zc1->Barcode().BarcodeType(), tBARCODE_DATAMATRIX);
    EXPECT_EQ(decodedText(readDataMatrix(zc1->Bitmap())), sampleKizCode());
    EXPECT_TRUE(sampleKizCode().contains(QChar(29)));
}

TEST(PictureStepWindow, RendersTheCurrentRowsKizCode) {
    Window win;
    win.w->table().setCell(3, 1, kFullCode);
    ASSERT_EQ(win.w->sg_kis->currentRow(), 1);
    win.w->picture_step();
    EXPECT_EQ(decodedText(readDataMatrix(fileImage(win.file()))), kFullCode);
    EXPECT_EQ(win.w->zc1->Barcode().Data(), kFullCode);
    EXPECT_FALSE(win.w->Image_kiz->pixmap().isNull());
}

TEST(PictureStepWindow, EmptyCellShowsZintsTextInTheErrorBox) {
    Window win;
    win.w->table().setCell(3, 1, kKi31);
    win.w->picture_step();
    const QByteArray file = win.file();
    win.w->table().setCell(3, 1, QString());
    EXPECT_FALSE(win.w->guarded([&] { win.w->picture_step(); }));
    const QStringList errors = win.dialogs.texts(QStringLiteral("error"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("No input data"))) << errors[0].toStdString();
    EXPECT_EQ(win.w->zc1->Barcode().Data(), kKi31);
    EXPECT_EQ(win.file(), file);
}
