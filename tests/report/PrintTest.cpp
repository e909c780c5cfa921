/*
 * Checks that Report::print turns a template's print options into print jobs. It does this with
 * PdfCaptureBackend, which records each job as a PDF and can pretend to know only some printers or
 * to have its dialogs cancelled. It also checks the errors thrown when the printer is unknown or
 * no backend is set. The last two tests print through QtPrintBackend to the CUPS queue tavrel-pdf,
 * served by cups-pdf, and find the resulting PDF by a unique token in its file name. They then
 * read the page size and decode the codes from a rasterised page. Those two tests skip when the
 * queue or pdftoppm is absent.
 */
#include "PdfCaptureBackend.h"
#include "ReportTestSupport.h"
#include "TestDir.h"
#include "platform/AppError.h"
#include "report/Report.h"
#include "report/ui/QtPrintBackend.h"
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>
#include <gtest/gtest.h>

using namespace tavrel::platform;
using namespace tavrel::report;

namespace {

// The text each printed KIZ DataMatrix must decode to; attachKiz writes the Picture1 bitmap from
// it.
const QString kKizCode = QStringLiteral("0104601662000016215NkNhZ+D9U5&X93dGVz");
const char* const kQueue = "tavrel-pdf"; // added by scripts/cups-test-queue.sh

// A copy of a default template under `name` with other print options.
QString templateCopy(const TestDir& dir, const QString& file, const QString& name,
                     const QByteArray& options) {
    QByteArray bytes = TestDir::read(templatePath(file));
    // Only a template holding exactly this attribute run is changed. Options left out of the
    // replacement take the report's defaults: the Copies=2 copy in the first test omits
    // ShowDialog, and its job asks with a dialog.
    bytes.replace(
        "PrintOptions.Printer=\"Default\" PrintOptions.PrintOnSheet=\"0\" PrintOptions.ShowDialog=\"False\"",
        options);
    const QString path = dir.path(name);
    TestDir::write(path, bytes);
    return path;
}

void attachKiz(Report& r, const TestDir& dir) {
    writeKizBmp(dir.path("kiz.bmp"), kKizCode);
    const QString bmp = dir.path("kiz.bmp");
    // The bitmap path is captured by value because the callback outlives this function. The Report
    // is captured by reference, so it must outlive its own callback.
    r.setValueCallback([&r, bmp](const QString& name) -> std::optional<QString> {
        r.loadPictureFromFile(QStringLiteral("Picture1"), bmp);
        if (name == QLatin1String("MyFullKiz"))
            return QStringLiteral("(01)04601662000016(21)5NkNhZ+D9U5&X(93)dGVz");
        return std::nullopt;
    });
}

// Where cups-pdf writes for the current user: its "Out" setting with ${HOME} expanded.
QStringList cupsPdfFolders() {
    QStringList folders;
    QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
    if (conf.open(QIODevice::ReadOnly)) {
        for (const QByteArray& raw : conf.readAll().split('\n')) {
            const QByteArray line = raw.trimmed();
            // The keyword may be followed by a space or a tab; mid(4) drops "Out" and that one
            // separator before the path is trimmed. For example, "Out ${HOME}/PDF" becomes the
            // home folder followed by /PDF.
            if (line.startsWith("Out ") || line.startsWith("Out\t"))
                folders << QString::fromUtf8(line.mid(4).trimmed())
                               .replace(QStringLiteral("${HOME}"), QDir::homePath())
                               .replace(QStringLiteral("${USER}"), qEnvironmentVariable("USER"));
        }
    }
    // These two folders are always searched too, after any configured ones, even when the
    // configuration was read.
    folders << QDir::homePath() + QStringLiteral("/PDF") << QStringLiteral("/var/spool/cups-pdf/ANONYMOUS");
    return folders;
}

// Scans every folder for a PDF whose file name contains the token, every 200 ms until the
// deadline. It returns the first match, or an empty string on timeout. The folder list is rebuilt
// on each pass.
QString waitForCupsPdf(const QString& token, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        for (const QString& folder : cupsPdfFolders()) {
            QDirIterator it(folder, {QStringLiteral("*.pdf")}, QDir::Files);
            while (it.hasNext()) {
                const QString f = it.next();
                if (QFileInfo(f).fileName().contains(token)) {
                    QThread::msleep(300); // let cups-pdf finish writing
                    return f;
                }
            }
        }
        QThread::msleep(200);
    }
    return QString();
}

} // namespace

TEST(Printing, EachJobCarriesTheTemplatesPrinterCopiesAndDialogSetting) {
    TestDir dir;
    auto capture = std::make_shared<PdfCaptureBackend>(dir.path("jobs"));
    Report r;
    r.setPrintBackend(capture);
    attachKiz(r, dir);

    // The unchanged default template prints to "Default", with one copy and no dialog, as the
    // checks on jobs[0] expect.
    r.loadFromFile(templatePath(QStringLiteral("kiz_sticker.fr3")));
    EXPECT_EQ(r.print(), Report::PrintResult::Printed);
    r.loadFromFile(templateCopy(dir, QStringLiteral("super_sticker.fr3"), QStringLiteral("label.fr3"),
                                "PrintOptions.Printer=\"Zebra\" PrintOptions.Copies=\"2\""));
    EXPECT_EQ(r.print(), Report::PrintResult::Printed);

    ASSERT_EQ(capture->jobCount(), 2);
    const auto& jobs = capture->jobs();
    EXPECT_EQ(jobs[0].printerName, QStringLiteral("Default"));
    EXPECT_EQ(jobs[0].copies, 1);
    EXPECT_FALSE(jobs[0].showDialog);
    // The job title is the template's file name without its .fr3 extension.
    EXPECT_EQ(jobs[0].title, QStringLiteral("kiz_sticker"));
    EXPECT_EQ(jobs[1].printerName, QStringLiteral("Zebra"));
    EXPECT_EQ(jobs[1].copies, 2);
    EXPECT_TRUE(jobs[1].showDialog);
    for (const auto& job : jobs) {
        EXPECT_EQ(job.pageSizeMm, QSizeF(58, 40));
        EXPECT_EQ(decodeDataMatrix(rasterisePdf(job.file, 300)), kKizCode) << job.file.toStdString();
    }
}

TEST(Printing, UnknownPrinterAndCancelledDialogPrintNothing) {
    TestDir dir;
    auto capture = std::make_shared<PdfCaptureBackend>(dir.path("jobs"));
    // Only "Zebra" counts as an existing printer, and every print dialog reports cancel.
    capture->setKnownPrinters({QStringLiteral("Zebra")});
    capture->setCancelDialogs(true);
    Report r;
    r.setPrintBackend(capture);
    attachKiz(r, dir);

    r.loadFromFile(
        templateCopy(dir, QStringLiteral("kiz_sticker.fr3"), QStringLiteral("a.fr3"),
                     "PrintOptions.Printer=\"No Such Printer\" PrintOptions.ShowDialog=\"False\""));
    // An unknown printer must throw, with the printer's name in the message, rather than return a
    // result.
    try {
        r.print();
        ADD_FAILURE() << "printed to an unknown printer";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("No Such Printer")));
    }
    r.loadFromFile(templateCopy(dir, QStringLiteral("kiz_sticker.fr3"), QStringLiteral("b.fr3"),
                                "PrintOptions.Printer=\"Zebra\""));
    // ShowDialog is omitted here, so the job asks first and the cancelled dialog yields Cancelled.
    // Neither attempt may leave a job behind.
    EXPECT_EQ(r.print(), Report::PrintResult::Cancelled);
    EXPECT_EQ(capture->jobCount(), 0);

    // The real backend knows the system's printers the same way.
    Report real;
    real.setPrintBackend(std::make_shared<QtPrintBackend>());
    attachKiz(real, dir);
    // This reuses a.fr3 from above, so the system must have no printer of that name for the throw
    // to happen.
    real.loadFromFile(dir.path("a.fr3"));
    EXPECT_THROW(real.print(), AppError);
}

// No backend is set on this report, and print must fail with this message instead of returning a
// result.
TEST(Printing, AReportWithoutAPrinterRefusesToPrintInsteadOfPretending) {
    TestDir dir;
    Report r;
    attachKiz(r, dir);
    r.loadFromFile(templatePath(QStringLiteral("super_sticker.fr3")));
    try {
        r.print();
        ADD_FAILURE() << "printed without a printer";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Печать не настроена: не задан принтер для этикеток"));
    }
}

TEST(Printing, ACupsPdfQueueReceivesTheLabelInItsOwnPaperSizeWithAReadableDataMatrix) {
    if (QPrinterInfo::printerInfo(QLatin1String(kQueue)).isNull())
        GTEST_SKIP() << "no CUPS queue '" << kQueue << "' reachable; scripts/cups-test-queue.sh adds it";
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    TestDir dir;
    // The template's file name carries the token, and waitForCupsPdf finds the output by looking
    // for that token in PDF file names. This keeps files from earlier runs from matching.
    const QString token = QStringLiteral("tavrel%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    const QString path =
        templateCopy(dir, QStringLiteral("kiz_sticker.fr3"), token + QStringLiteral(".fr3"),
                     QByteArray("PrintOptions.Printer=\"") + kQueue + "\" PrintOptions.ShowDialog=\"False\"");
    Report r;
    r.setPrintBackend(std::make_shared<QtPrintBackend>());
    attachKiz(r, dir);
    r.loadFromFile(path);
    ASSERT_EQ(r.print(), Report::PrintResult::Printed);

    const QString pdf = waitForCupsPdf(token, 60000);
    ASSERT_FALSE(pdf.isEmpty()) << "cups-pdf wrote no file for job " << token.toStdString() << " in "
                                << cupsPdfFolders().join(QLatin1Char(' ')).toStdString();
    const QSizeF size = pdfPageSizeMm(pdf);
    // The page must keep the template's 58 × 40 mm size within half a millimetre.
    EXPECT_NEAR(size.width(), 58, 0.5);
    EXPECT_NEAR(size.height(), 40, 0.5);
    EXPECT_EQ(decodeDataMatrix(rasterisePdf(pdf, 300)), kKizCode);
    // The PDF is removed so that later runs scan fewer files.
    QFile::remove(pdf);
}

TEST(Printing, TemplatesWithBarcodeObjectsPrintThroughTheCupsQueueWithEveryCodeReadable) {
    if (QPrinterInfo::printerInfo(QLatin1String(kQueue)).isNull())
        GTEST_SKIP() << "no CUPS queue '" << kQueue << "' reachable; scripts/cups-test-queue.sh adds it";
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    // A 1-D code on the left half of the label, a 2-D code on the right half.
    struct Label {
        // Both strings are spliced verbatim into the element's attributes.
        const char* oneD; // BarType and data attributes
        const char* twoD;
        // With GS1Rule, the reader returns the DataMatrix text with a group separator, character
        // 0x1D, after its first 31 characters.
        QString left, right; // what a reader finds in each half
    };
    const Label labels[] = {
        {R"(BarType="bcCode128" Expression="&#60;MyArtKiz&#62;")",
         R"(BarType="bcCodeDataMatrix" BarProperties.GS1Rule="True" Expression="&#60;MyFullKiz&#62;")",
         QStringLiteral("ART-4471"), kKizCode.left(31) + QChar(0x1D) + kKizCode.mid(31)},
        {R"(BarType="bcCodeEAN13" Expression="&#60;MyMiniKiz&#62;")", R"(BarType="bcCodeQR" Text="QR 17")",
         QStringLiteral("4601662000016"), QStringLiteral("QR 17")},
        {R"(BarType="bcCodeEAN128" Text="(01)04601662000016")", R"(BarType="bcCodePDF417" Text="PDF 17")",
         QStringLiteral("0104601662000016"), QStringLiteral("PDF 17")},
    };
    for (const Label& l : labels) {
        SCOPED_TRACE(l.oneD);
        TestDir dir;
        const QString token =
            QStringLiteral("tavrel%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
        // A minimal template built inline, with comma decimal separators as in the default
        // templates. BarCode1 spans 3.78 to 102.05 across, and the 2-D code starts at 124.72 and
        // is square. Memo1 sits below both codes, since they end at 18.90 + 94.49 = 113.39.
        const QByteArray bytes =
            QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n"
                       "<TfrxReport Version=\"6.9.0\" PrintOptions.Printer=\"") +
            kQueue +
            "\" PrintOptions.ShowDialog=\"False\">\r\n"
            "  <TfrxReportPage Name=\"Page1\" PaperWidth=\"58\" PaperHeight=\"40\" PaperSize=\"256\">\r\n"
            "    <TfrxBarCodeView Name=\"BarCode1\" Left=\"3,77953\" Top=\"18,89765\" Width=\"98,26778\" "
            "Height=\"75,5906\" HAlign=\"haCenter\" " +
            l.oneD +
            "/>\r\n"
            "    <TfrxBarcode2DView Name=\"Barcode2D1\" Left=\"124,72449\" Top=\"18,89765\" "
            "Width=\"94,48825\" "
            "Height=\"94,48825\" ShowText=\"False\" QuietZone=\"1\" " +
            l.twoD +
            "/>\r\n"
            "    <TfrxMemoView Name=\"Memo1\" Left=\"0\" Top=\"120\" Width=\"120\" Height=\"20\" "
            "Rotation=\"180\" "
            "AllowHTMLTags=\"True\" Text=\"&#60;b&#62;[MyArtKiz]&#60;/b&#62;\"/>\r\n"
            "  </TfrxReportPage>\r\n</TfrxReport>\r\n";
        TestDir::write(dir.path(token + QStringLiteral(".fr3")), bytes);
        Report r;
        r.setPrintBackend(std::make_shared<QtPrintBackend>());
        r.loadFromFile(dir.path(token + QStringLiteral(".fr3")));
        // This template has no Picture1, so the callback only supplies the three values.
        r.setValueCallback([](const QString& name) -> std::optional<QString> {
            if (name == QLatin1String("MyFullKiz"))
                return QStringLiteral("(01)04601662000016(21)5NkNhZ+D9U5&X(93)dGVz");
            if (name == QLatin1String("MyMiniKiz"))
                return QStringLiteral("4601662000016");
            if (name == QLatin1String("MyArtKiz"))
                return QStringLiteral("ART-4471");
            return std::nullopt;
        });
        ASSERT_EQ(r.print(), Report::PrintResult::Printed);
        const QString pdf = waitForCupsPdf(token, 60000);
        ASSERT_FALSE(pdf.isEmpty()) << "cups-pdf wrote no file for job " << token.toStdString();
        // The same PDF must give both codes when rasterised at 203 dpi and at 300 dpi.
        for (int dpi : {203, 300}) {
            const QImage page = rasterisePdf(pdf, dpi);
            // Splitting the page in half lets each decode see only one symbol. The integer halving
            // drops the last column when the width is odd.
            const auto left = decodeBarcode(page.copy(0, 0, page.width() / 2, page.height()));
            const auto right = decodeBarcode(page.copy(page.width() / 2, 0, page.width() / 2, page.height()));
            ASSERT_TRUE(left) << "1-D at " << dpi;
            ASSERT_TRUE(right) << "2-D at " << dpi;
            EXPECT_EQ(left->text, l.left) << dpi;
            EXPECT_EQ(right->text, l.right) << dpi;
        }
        // The PDF is removed once both resolutions have been checked; a failed ASSERT above leaves
        // it in place.
        QFile::remove(pdf);
    }
}
