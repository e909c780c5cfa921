#include "ReportTestSupport.h"
#include "TestDir.h"
#include "report/PdfCaptureBackend.h"
#include "report/PreviewDialog.h"
#include "report/Report.h"
#include <QTest>
#include <gtest/gtest.h>

TEST(Preview, ShowsThePreparedLabelModalMaximizedAt100PercentAndEscapeClosesIt) {
    TestDir dir;
    writeKizBmp(dir.path("kiz.bmp"), QStringLiteral("0104601662000016215NkNhZ+D9U5&X93dGVz"));
    auto capture = std::make_shared<PdfCaptureBackend>(dir.path("jobs"));
    Report r;
    r.setPrintBackend(capture);
    r.loadFromFile(templatePath(QStringLiteral("kiz_sticker.fr3")));
    r.setValueCallback([&](const QString& name) -> std::optional<QString> {
        r.loadPictureFromFile(QStringLiteral("Picture1"), dir.path("kiz.bmp"));
        if (name == QLatin1String("MyMiniKiz"))
            return QStringLiteral("4601662000016");
        return std::nullopt;
    });

    bool shown = false;
    PreviewDialog::setShownHook([&](PreviewDialog& d) {
        shown = true;
        EXPECT_TRUE(d.isModal());
        EXPECT_TRUE(d.windowState() & Qt::WindowMaximized);
        EXPECT_EQ(d.zoom(), 1.0);
        EXPECT_EQ(d.pageCount(), 1);
        d.setZoom(2.0);
        EXPECT_EQ(d.zoom(), 2.0);
        d.showPage(5); // beyond the last page stays on the last
        EXPECT_EQ(d.pageIndex(), 0);
        d.exportPdf(dir.path("preview.pdf"));
        d.exportPng(dir.path("preview.png"));
        EXPECT_EQ(d.printPages(), PrintResult::Printed);
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    r.preview(nullptr);
    PreviewDialog::setShownHook({});

    EXPECT_TRUE(shown);
    EXPECT_EQ(capture->jobCount(), 1);
    EXPECT_TRUE(capture->jobs()[0].showDialog); // printing from the preview asks first
    const QImage png(dir.path("preview.png"));
    EXPECT_EQ(png.size(), QSize(685, 472)); // 58 × 40 mm at 300 dpi
    EXPECT_EQ(decodeDataMatrix(png), QStringLiteral("0104601662000016215NkNhZ+D9U5&X93dGVz"));
    EXPECT_NEAR(pdfPageSizeMm(dir.path("preview.pdf")).width(), 58, 0.36);
}

TEST(Preview, AnEmptyReportShowsNothing) {
    TestDir dir;
    Report r;
    r.loadFromFile(dir.path("missing.fr3"));
    bool shown = false;
    PreviewDialog::setShownHook([&](PreviewDialog& d) {
        shown = true;
        d.reject();
    });
    r.preview(nullptr);
    PreviewDialog::setShownHook({});
    EXPECT_FALSE(shown);
}
