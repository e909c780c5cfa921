#include "FakeDialogs.h"
#include "PrintTestSupport.h"
#include "TestDir.h"
#include "platform/AppError.h"
#include "print/ui/PictureStep.h"
#include "print/ui/ZintBarcodeComponent.h"
#include "table/WorkingTable.h"
#include "table/ui/TableGrid.h"
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace tavrel::platform;
using namespace tavrel::table;
using namespace tavrel::print;

namespace {

// The window's two picture controls and a program directory, without the window.
struct Station {
    TestDir dir;
    TZintBarcodeComponent zc1;
    QLabel Image_kiz;
    Station() {
        setUpKizBarcode(zc1);
        Image_kiz.setScaledContents(true);
        Image_kiz.resize(129, 106);
    }
    QString kizBmp() const { return dir.path(QStringLiteral("kiz.bmp")); }
    void run(const QString& code) { runPictureStep(zc1, Image_kiz, code, dir.myDir()); }
    QByteArray file() const { return TestDir::read(kizBmp()); }
};

QImage fileImage(const QByteArray& bmp) {
    return QImage::fromData(bmp, "BMP");
}

} // namespace

TEST(PictureStep, ReaderGetsBackTheCodeAsPlainDataMatrixWithTheSeparator) {
    Station s;
    for (const QString& code : {kFullCode, kKi31}) {
        s.run(code);
        const ZXing::Result r = readDataMatrix(fileImage(s.file()));
        ASSERT_TRUE(r.isValid()) << code.toStdString();
        EXPECT_EQ(decodedText(r), code);
        EXPECT_EQ(r.symbologyIdentifier(), "]d1"); // no FNC1: not GS1
        EXPECT_NE(r.contentType(), ZXing::ContentType::GS1);
    }
    EXPECT_EQ(decodedText(readDataMatrix(fileImage(s.file()))).count(QChar(29)), 0);
    s.run(kFullCode);
    EXPECT_EQ(decodedText(readDataMatrix(fileImage(s.file()))).count(QChar(29)), 2);
}

TEST(PictureStep, ControlPictureAndFileShowTheSameSymbol) {
    Station s;
    s.run(kFullCode);
    const QImage fromFile = fileImage(s.file()).convertToFormat(QImage::Format_BGR888);
    EXPECT_EQ(s.zc1.Barcode().Data(), kFullCode);
    EXPECT_EQ(s.zc1.Bitmap(), fromFile);
    EXPECT_EQ(s.Image_kiz.pixmap().toImage().convertToFormat(QImage::Format_BGR888), fromFile);
    EXPECT_EQ(s.Image_kiz.size(), QSize(129, 106)); // the picture is stretched, the control keeps its size
}

TEST(PictureStep, IdentificationCodeGivesA40PixelSquareFileOf4854Bytes) {
    Station s;
    s.run(kKi31);
    const QByteArray bmp = s.file();
    EXPECT_EQ(bmp.size(), 4854);
    EXPECT_EQ(le32(bmp, 18), 40u);
    EXPECT_EQ(le32(bmp, 22), 40u);
    EXPECT_EQ(le16(bmp, 28), 24u);
    EXPECT_EQ(le32(bmp, 10), 54u);
}

TEST(PictureStep, ShortCodeGivesARectangleWiderThanHigh) {
    Station s;
    s.run(QStringLiteral("ABCDEFGHIJKL"));
    const QByteArray bmp = s.file();
    EXPECT_EQ(le32(bmp, 18), 64u);
    EXPECT_EQ(le32(bmp, 22), 16u);
    EXPECT_EQ(decodedText(readDataMatrix(fileImage(bmp))), QStringLiteral("ABCDEFGHIJKL"));
}

TEST(PictureStep, SameCodeGivesIdenticalFiles) {
    Station s;
    s.run(kKi31);
    const QByteArray first = s.file();
    s.run(kFullCode);
    ASSERT_NE(s.file(), first);
    s.run(kKi31);
    EXPECT_EQ(s.file(), first);
}

TEST(PictureStep, EmptyCodeFailsWithZintsTextAndChangesNothing) {
    Station s;
    s.run(kKi31);
    const QByteArray file = s.file();
    const QImage shown = s.zc1.Bitmap();
    const qint64 picture = s.Image_kiz.pixmap().cacheKey();
    try {
        s.run(QString());
        FAIL() << "an empty code should fail";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("No input data"))) << e.message().toStdString();
    }
    EXPECT_EQ(s.zc1.Barcode().Data(), kKi31);
    EXPECT_EQ(s.zc1.Bitmap(), shown);
    EXPECT_EQ(s.Image_kiz.pixmap().cacheKey(), picture);
    EXPECT_EQ(s.file(), file);
}

TEST(PictureStep, ReadOnlyProgramDirectoryFailsWithTheSystemsTextAndKeepsTheOldFile) {
    Station s;
    s.run(kKi31);
    const QByteArray old = s.file();
    QFile::setPermissions(s.dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    struct Restore {
        QString dir;
        ~Restore() { QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); }
    } restore{s.dir.path()};
    if (::access(QFile::encodeName(s.dir.path()).constData(), W_OK) == 0)
        GTEST_SKIP() << "this user writes into read-only directories (root)";
    try {
        s.run(kFullCode);
        FAIL() << "writing into a read-only directory should fail";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Нет доступа"))) << e.message().toStdString();
    }
    EXPECT_EQ(s.file(), old);
}

// A failure in the middle of writing, which stops root as well: the file size limit.
TEST(PictureStep, FailedWriteLeavesTheOldFileWhole) {
    Station s;
    s.run(kKi31);
    const QByteArray old = s.file();
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString message;
    try {
        s.run(kFullCode); // 72 x 72 pixels: more than 1000 bytes
    } catch (const AppError& e) {
        message = e.message();
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(message,
              QStringLiteral("Не удалось записать файл %1: Файл больше допустимого размера").arg(s.kizBmp()));
    EXPECT_EQ(s.file(), old);
    EXPECT_EQ(QDir(s.dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("kiz.bmp")});
}

TEST(PictureStep, ComponentPaintsBackgroundAndBitmapCentredOrTopLeft) {
    TZintBarcodeComponent zc1;
    setUpKizBarcode(zc1);
    zc1.Barcode().SetData(kKi31);
    zc1.Barcode().SetBGColor(QColor(0x20, 0x40, 0x60));
    zc1.resize(77, 81);
    const QImage bitmap = zc1.Bitmap();
    ASSERT_EQ(bitmap.size(), QSize(40, 40));
    for (const bool centre : {true, false}) {
        zc1.SetCenter(centre);
        const QImage shot = zc1.grab().toImage().convertToFormat(QImage::Format_BGR888);
        const QPoint at = centre ? QPoint(18, 20) : QPoint(0, 0);
        EXPECT_EQ(shot.copy(QRect(at, bitmap.size())), bitmap) << centre;
        const QPoint outside = centre ? QPoint(2, 2) : QPoint(60, 60);
        EXPECT_EQ(shot.pixelColor(outside), QColor(0x20, 0x40, 0x60)) << centre;
    }
}
