/*
 * Drives Report::preview through QtReportUi, whose third argument runs while the PreviewDialog is
 * open, so each test checks the dialog and then closes it from inside that callback. FakeDialogs
 * stands in for the program's file and message boxes: it hands out prepared save paths and records
 * every box shown, so the tests can check exported files and error texts after preview returns.
 * PdfCaptureBackend records the print jobs. Each test sets the backend, loads a template and sets
 * the value callback before calling preview.
 */
#include "FakeDialogs.h"
#include "PdfCaptureBackend.h"
#include "RecordingListener.h"
#include "ReportTestSupport.h"
#include "TestDir.h"
#include "platform/AppError.h"
#include "report/Report.h"
#include "report/ui/PreviewDialog.h"
#include "report/ui/QtReportUi.h"
#include <QAction>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavrel::report;

TEST(Preview, ShowsThePreparedLabelModalMaximizedAt100PercentAndEscapeClosesIt) {
    TestDir dir;
    writeKizBmp(dir.path("kiz.bmp"), QStringLiteral("0104601662000016215NkNhZ+D9U5&X93dGVz"));
    auto capture = std::make_shared<PdfCaptureBackend>(dir.path("jobs"));
    Report r;
    r.setPrintBackend(capture);
    r.loadFromFile(templatePath(QStringLiteral("kiz_sticker.fr3")));
    // Each value lookup reloads Picture1 from the bitmap, so the picture is in place whichever
    // name is asked for first; only MyMiniKiz gets a value and every other name falls back to the
    // template.
    r.setValueCallback([&](const QString& name) -> std::optional<QString> {
        r.loadPictureFromFile(QStringLiteral("Picture1"), dir.path("kiz.bmp"));
        if (name == QLatin1String("MyMiniKiz"))
            return QStringLiteral("4601662000016");
        return std::nullopt;
    });

    bool shown = false;
    FakeDialogs dialogs;
    // Everything in this callback runs while the dialog is shown; Escape at the end closes it,
    // which lets preview return.
    QtReportUi ui(nullptr, dialogs, [&](PreviewDialog& d) {
        shown = true;
        EXPECT_TRUE(d.isModal());
        EXPECT_TRUE(d.windowState() & Qt::WindowMaximized);
        EXPECT_EQ(d.zoom(), 1.0);
        EXPECT_EQ(d.pageCount(), 1);
        d.setZoom(2.0);
        EXPECT_EQ(d.zoom(), 2.0);
        d.showPage(5); // beyond the last page stays on the last
        EXPECT_EQ(d.pageIndex(), 0);
        // Both exports are written while the dialog is open, and their files are checked only
        // after preview has returned.
        d.exportPdf(dir.path("preview.pdf"));
        d.exportPng(dir.path("preview.png"));
        EXPECT_EQ(d.printPages(), PrintResult::Printed);
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    RecordingListener listener;
    // The listener must see the page preparation before the print made from inside the dialog, and
    // each event exactly once.
    EXPECT_EQ(r.preview(ui, &listener), 1);
    EXPECT_EQ(listener.events, QStringList({QStringLiteral("before 1"), QStringLiteral("printed")}));

    EXPECT_TRUE(shown);
    EXPECT_EQ(capture->jobCount(), 1);
    EXPECT_TRUE(capture->jobs()[0].showDialog); // printing from the preview asks first
    const QImage png(dir.path("preview.png"));
    EXPECT_EQ(png.size(), QSize(685, 472)); // 58 × 40 mm at 300 dpi
    EXPECT_EQ(decodeDataMatrix(png), QStringLiteral("0104601662000016215NkNhZ+D9U5&X93dGVz"));
    // The tolerance of 0.36 mm is just over one PDF point, which is 25.4 / 72 ≈ 0.353 mm.
    EXPECT_NEAR(pdfPageSizeMm(dir.path("preview.pdf")).width(), 58, 0.36);
}

// A template file that does not exist leaves nothing to show, so preview returns 0 and never
// reaches the dialog callback; the reject() there only keeps the test from hanging if it did.
TEST(Preview, AnEmptyReportShowsNothing) {
    TestDir dir;
    Report r;
    r.loadFromFile(dir.path("missing.fr3"));
    bool shown = false;
    FakeDialogs dialogs;
    QtReportUi ui(nullptr, dialogs, [&](PreviewDialog& d) {
        shown = true;
        d.reject();
    });
    EXPECT_EQ(r.preview(ui), 0);
    EXPECT_FALSE(shown);
}

namespace {
// A printer that is not there.
struct FailingPrinter : PrintBackend {
    // Every print call throws AppError, as a backend does when its printer cannot be found.
    PrintResult print(const PrintJob&) override {
        throw tavrel::platform::AppError(QStringLiteral("Принтер «Zebra» не найден"));
    }
};
} // namespace

TEST(Preview, PrintErrorsAndTheExportQuestionGoThroughTheProgramsDialogs) {
    TestDir dir;
    writeKizBmp(dir.path("kiz.bmp"), QStringLiteral("0104601662000016215NkNhZ+D9U5&X93dGVz"));
    Report r;
    r.setPrintBackend(std::make_shared<FailingPrinter>());
    r.loadFromFile(templatePath(QStringLiteral("doc_sticker.fr3")));
    FakeDialogs dialogs;
    // Save dialogs take these paths in order, and an empty path counts as a cancelled dialog.
    dialogs.paths = {QString(), dir.path("out.pdf")}; // the first export is cancelled
    QtReportUi ui(nullptr, dialogs, [&](PreviewDialog& d) {
        EXPECT_EQ(d.printPages(), PrintResult::Cancelled); // nothing crossed the preview's event loop
        for (QAction* a : d.findChildren<QAction*>())
            if (a->text() == QStringLiteral("Экспорт в PDF")) {
                // The first trigger gets the empty path and must write nothing; the second gets
                // out.pdf.
                a->trigger();
                EXPECT_FALSE(QFile::exists(dir.path("out.pdf")));
                a->trigger();
            }
        d.reject();
    });
    EXPECT_EQ(r.preview(ui), 0);
    // The standard error box: the program's dialogs, the message and a full stop.
    EXPECT_EQ(dialogs.texts(QStringLiteral("error")),
              QStringList{QStringLiteral("Принтер «Zebra» не найден.")});
    // One filter entry per save dialog, because the export action is triggered twice.
    EXPECT_EQ(dialogs.texts(QStringLiteral("saveFile")),
              QStringList({QStringLiteral("PDF (*.pdf)"), QStringLiteral("PDF (*.pdf)")}));
    EXPECT_EQ(dialogs.shown.back().caption, QStringLiteral("doc_sticker.pdf")); // the label's name
    EXPECT_GT(QFileInfo(dir.path("out.pdf")).size(), 0);
}
