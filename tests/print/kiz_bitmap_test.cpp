#include "PrintTestSupport.h"
#include "TestDir.h"
#include "platform/AppError.h"
#include "platform/AtomicFile.h"
#include "print/KizBitmap.h"
#include <QDir>
#include <QImage>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

using namespace tavrel::platform;
using namespace tavrel::print;

TEST(KizBitmap, HeadersAndBottomUpPaddedRows) {
    // 5 pixels of 3 bytes need one byte of padding per row; every pixel differs.
    QImage image(5, 3, QImage::Format_BGR888);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            image.setPixelColor(x, y, QColor(10 * x, 100 + y, 200 + x + y));
    const QByteArray file = kizbitmap::encode(image);

    const int stride = 16;
    ASSERT_EQ(file.size(), 54 + stride * 3);
    EXPECT_EQ(file.left(2), QByteArray("BM"));
    EXPECT_EQ(le32(file, 2), quint32(file.size()));
    EXPECT_EQ(le32(file, 6), 0u); // two reserved words
    EXPECT_EQ(le32(file, 10), 54u);
    EXPECT_EQ(le32(file, 14), 40u);
    EXPECT_EQ(le32(file, 18), 5u);
    EXPECT_EQ(le32(file, 22), 3u); // positive height: bottom-up
    EXPECT_EQ(le16(file, 26), 1u);
    EXPECT_EQ(le16(file, 28), 24u);
    EXPECT_EQ(le32(file, 30), 0u);
    EXPECT_EQ(le32(file, 34), quint32(stride * 3));
    for (int at : {38, 42, 46, 50}) // resolutions and colour counts
        EXPECT_EQ(le32(file, at), 0u) << at;

    for (int fileRow = 0; fileRow < 3; ++fileRow) {
        const int y = 2 - fileRow;
        const int base = 54 + fileRow * stride;
        for (int x = 0; x < 5; ++x) {
            const QColor c = image.pixelColor(x, y);
            EXPECT_EQ(uchar(file[base + 3 * x]), c.blue()) << x << "," << y;
            EXPECT_EQ(uchar(file[base + 3 * x + 1]), c.green()) << x << "," << y;
            EXPECT_EQ(uchar(file[base + 3 * x + 2]), c.red()) << x << "," << y;
        }
        EXPECT_EQ(file[base + 15], '\0');
    }
    // An independent reader sees the same picture.
    EXPECT_EQ(QImage::fromData(file, "BMP").convertToFormat(QImage::Format_BGR888), image);
}

TEST(KizBitmap, SaveReplacesTheFileWhole) {
    TestDir dir;
    const QString path = dir.path(QStringLiteral("kiz.bmp"));
    ASSERT_TRUE(TestDir::write(path, QByteArray(9000, 'z')));
    QImage image(4, 4, QImage::Format_BGR888);
    image.fill(Qt::white);
    kizbitmap::save(image, path);
    EXPECT_EQ(TestDir::read(path), kizbitmap::encode(image));
}

TEST(KizBitmap, FailuresCarryTheSystemsTextAndLeaveNoTemporaryBehind) {
    QImage image(4, 4, QImage::Format_BGR888);
    image.fill(Qt::white);
    struct Case {
        const char* name;
        QString target; // below the scratch directory
        int error;
    };
    const Case cases[] = {
        {"target is a directory", QStringLiteral("kiz.bmp"), EISDIR},
        {"directory missing", QStringLiteral("нет/kiz.bmp"), ENOENT},
    };
    for (const Case& c : cases) {
        TestDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("kiz.bmp")));
        try {
            kizbitmap::save(image, dir.path(c.target));
            ADD_FAILURE() << c.name << ": should fail";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Не удалось записать файл %1: %2")
                                       .arg(dir.path(c.target), tavrel::platform::systemErrorText(c.error)))
                << c.name;
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("kiz.bmp")})
            << c.name;
    }
}
