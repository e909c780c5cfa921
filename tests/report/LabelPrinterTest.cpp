// Labels printed through CUPS's own label printer drivers (Zebra ZPL at 203 and 300 dpi, Zebra
// EPL2 at 203 dpi), captured where the printer would receive them and turned back into dots.
// scripts/cups-test-queue.sh adds the queues; without them these tests are skipped.
#include "LabelPrinterData.h"
#include "ReportTestSupport.h"
#include "TestDir.h"
#include "platform/AppError.h"
#include "report/Report.h"
#include "report/ui/QtPrintBackend.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QPrinterInfo>
#include <QThread>
#include <QUuid>
#include <cmath>
#include <gtest/gtest.h>

using namespace tavrel::report;

namespace {

const QString kKizCode = QStringLiteral("0104601662000016215NkNhZ+D9U5&X93dGVz");

enum class Language { Zpl, Epl };

struct LabelQueue {
    const char* name;
    double dpi;
    Language language;
    // CUPS sizes its raster of a 58 × 40 mm page from the page size in whole points.
    int widthDots;          // ZPL ^PW; EPL's "q" rounds it up to whole bytes
    int heightDots;         // rows of the ZPL graphic (EPL sends no blank rows and no label length)
    const char* darkness20; // what the driver sends for our Darkness=20
};

const LabelQueue kQueues[] = {
    {"tavrel-zpl203", 203, Language::Zpl, 462, 319, "~SD20"},
    {"tavrel-zpl300", 300, Language::Zpl, 683, 471, "~SD20"},
    {"tavrel-epl203", 203, Language::Epl, 464, 0, "\nD10\n"},
};

void PrintTo(const LabelQueue& q, std::ostream* os) {
    *os << q.name;
}

std::string queueName(const testing::TestParamInfo<LabelQueue>& info) {
    return QString::fromLatin1(info.param.name).replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
}

// A copy of a default template printing to `queue` without a dialog, under a file name that is
// also the job's title, so the captured job can be told apart.
QString templateFor(const TestDir& dir, const QString& file, const QString& queue, const QString& title) {
    QByteArray bytes = TestDir::read(templatePath(file));
    bytes.replace("PrintOptions.Printer=\"Default\"", "PrintOptions.Printer=\"" + queue.toUtf8() + "\"");
    const QString path = dir.path(title + QStringLiteral(".fr3"));
    TestDir::write(path, bytes);
    return path;
}

QString waitForCapture(const QString& queue, const QString& title, int timeoutMs) {
    const QDir folder(QStringLiteral("/var/spool/tavrel-capture/") + queue);
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const QStringList found =
            folder.entryList({QStringLiteral("job-*-") + title + QStringLiteral(".prn")});
        if (!found.isEmpty())
            return folder.filePath(found.first());
        QThread::msleep(100);
    }
    return QString();
}

struct PrintedLabel {
    QByteArray data;   // what the printer receives
    QImage dots;       // the dots it burns
    QRectF pictureBox; // where the template puts Picture1, in format pixels (null: none)
};

class LabelPrinterTest : public testing::TestWithParam<LabelQueue> {
  protected:
    void SetUp() override {
        if (QPrinterInfo::printerInfo(QLatin1String(GetParam().name)).isNull())
            GTEST_SKIP() << "no CUPS queue '" << GetParam().name << "'; scripts/cups-test-queue.sh adds it";
    }

    // Prints a default template to the queue and reads back what the printer would get.
    PrintedLabel print(const QString& file, const QByteArray& settings = QByteArray()) {
        const QString queue = QLatin1String(GetParam().name);
        const QString title = QStringLiteral("t%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(16));
        const QString ini = dir_.path(title + QStringLiteral(".ini"));
        TestDir::write(ini, settings);
        auto backend = std::make_shared<QtPrintBackend>();
        backend->setSettingsFile(ini);
        Report r;
        r.setPrintBackend(backend);
        writeKizBmp(dir_.path("kiz.bmp"), kKizCode);
        r.setValueCallback([&r, this](const QString& name) -> std::optional<QString> {
            r.loadPictureFromFile(QStringLiteral("Picture1"), dir_.path("kiz.bmp"));
            if (name == QLatin1String("MyFullKiz") || name == QLatin1String("MyTextStick"))
                return QStringLiteral("(01)04601662000016(21)5NkNhZ+D9U5&X(93)dGVz");
            return std::nullopt;
        });
        r.loadFromFile(templateFor(dir_, file, queue, title));
        PrintedLabel label;
        for (const PreparedObject& o : r.prepare().pages.at(0).objects) {
            if (o.object.name == QLatin1String("Picture1"))
                label.pictureBox = o.object.rect;
        }
        EXPECT_EQ(r.print(), PrintResult::Printed);
        const QString captured = waitForCapture(queue, title, 60000);
        if (captured.isEmpty()) {
            ADD_FAILURE() << "the queue wrote no printer data for job " << title.toStdString();
            return label;
        }
        label.data = TestDir::read(captured);
        QFile::remove(captured);
        const auto dots = GetParam().language == Language::Zpl ? decodeZplGraphic(label.data)
                                                               : decodeEplGraphic(label.data);
        EXPECT_TRUE(dots.has_value())
            << "printer data not understood: " << label.data.left(200).toStdString();
        if (dots)
            label.dots = *dots;
        return label;
    }

    // Picture1's box in whole dots of the queue's raster: the dots it covers completely.
    QRect boxInDots(const QRectF& box) const {
        const double perUnit = GetParam().dpi / 25.4 / kFrPxPerMm;
        const int left = int(std::ceil(box.left() * perUnit - 1e-6));
        const int top = int(std::ceil(box.top() * perUnit - 1e-6));
        return QRect(QPoint(left, top), QPoint(int(std::floor(box.right() * perUnit + 1e-6)) - 1,
                                               int(std::floor(box.bottom() * perUnit + 1e-6)) - 1));
    }

    TestDir dir_;
};

// The DataMatrix of a printed label: where it is, its modules, what it says.
struct PrintedSymbol {
    SymbolGrid grid;
    int dotsPerModule = 0; // 0: the modules are not all the same whole number of dots
    std::optional<QString> text;
};

PrintedSymbol readSymbol(const QImage& dots, const QRect& area) {
    PrintedSymbol s;
    s.grid = findSymbolGrid(dots, area.adjusted(-2, -2, 2, 2));
    std::vector<int> runs = s.grid.topRuns;
    runs.insert(runs.end(), s.grid.rightRuns.begin(), s.grid.rightRuns.end());
    if (!runs.empty() && std::all_of(runs.begin(), runs.end(), [&](int r) { return r == runs.front(); }))
        s.dotsPerModule = runs.front();
    QImage padded(dots.width() + 40, dots.height() + 40, QImage::Format_Grayscale8);
    padded.fill(255);
    for (int y = 0; y < dots.height(); ++y)
        std::copy_n(dots.constScanLine(y), dots.width(), padded.scanLine(y + 20) + 20);
    s.text = decodeDataMatrix(padded);
    return s;
}

} // namespace

TEST_P(LabelPrinterTest, KizAndCombinedLabelsHaveWholeDotModulesAtThePrintersResolution) {
    for (const QString& file : {QStringLiteral("kiz_sticker.fr3"), QStringLiteral("super_sticker.fr3")}) {
        SCOPED_TRACE(file.toStdString());
        const PrintedLabel label = print(file);
        ASSERT_FALSE(label.dots.isNull());
        ASSERT_FALSE(label.pictureBox.isNull());
        const QRect box = boxInDots(label.pictureBox);
        const PrintedSymbol symbol = readSymbol(label.dots, box);
        ASSERT_TRUE(symbol.grid.box.isValid());
        const int columns = int(symbol.grid.topRuns.size());
        const int rows = int(symbol.grid.rightRuns.size());
        // Every module of both clock tracks the same whole number of dots, as many as fit the box.
        EXPECT_EQ(symbol.dotsPerModule, std::min(box.width() / columns, box.height() / rows))
            << "clock track runs differ or are not the largest that fit";
        EXPECT_EQ(symbol.grid.box.size(), QSize(columns, rows) * symbol.dotsPerModule);
        // The symbol sits at its box's top left corner, on the first whole dot of the box.
        EXPECT_EQ(symbol.grid.box.topLeft(), box.topLeft());
        EXPECT_EQ(symbol.text, kKizCode);
    }
}

TEST_P(LabelPrinterTest, EveryLabelComesOutInTheLabelsSizeInDots) {
    const LabelQueue& q = GetParam();
    for (const QString& file : {QStringLiteral("kiz_sticker.fr3"), QStringLiteral("doc_sticker.fr3"),
                                QStringLiteral("super_sticker.fr3")}) {
        SCOPED_TRACE(file.toStdString());
        const PrintedLabel label = print(file);
        ASSERT_FALSE(label.dots.isNull());
        if (q.language == Language::Zpl) {
            EXPECT_EQ(zplCommandValue(label.data, "^PW"), QString::number(q.widthDots));
            EXPECT_EQ(label.dots.height(), q.heightDots);
        } else {
            EXPECT_EQ(label.dots.width(), (q.widthDots + 7) / 8 * 8);
        }
        // Something was printed on it (the sticker is text only).
        EXPECT_TRUE(findSymbolGrid(label.dots, label.dots.rect()).box.isValid());
    }
}

TEST_P(LabelPrinterTest, CalibrationMovesTheLabelByWholeDotsAndSetsTheDarkness) {
    const LabelQueue& q = GetParam();
    const QByteArray section = QByteArray("[Printer:") + q.name + "]\r\n";
    const PrintedLabel plain = print(QStringLiteral("kiz_sticker.fr3"));
    const PrintedLabel moved =
        print(QStringLiteral("kiz_sticker.fr3"), section + "OffsetX=1,5\r\nOffsetY=-0.5\r\nDarkness=20\r\n");
    ASSERT_FALSE(plain.dots.isNull());
    ASSERT_FALSE(moved.dots.isNull());
    const QRect box = boxInDots(plain.pictureBox);
    const QPoint shift(int(std::lround(1.5 * q.dpi / 25.4)), -int(std::lround(0.5 * q.dpi / 25.4)));
    const PrintedSymbol before = readSymbol(plain.dots, box);
    const PrintedSymbol after = readSymbol(moved.dots, box.translated(shift));
    EXPECT_EQ(after.grid.box, before.grid.box.translated(shift));
    EXPECT_EQ(after.dotsPerModule, before.dotsPerModule);
    EXPECT_GT(after.dotsPerModule, 0);
    EXPECT_EQ(after.text, kKizCode);
    EXPECT_TRUE(moved.data.contains(q.darkness20)) << moved.data.left(120).toStdString();
    EXPECT_FALSE(plain.data.contains(q.darkness20));
}

TEST(LabelPrinterCalibration, AMalformedValueStopsThePrintBeforeAnythingIsPrinted) {
    const QString queue = QStringLiteral("tavrel-zpl203");
    if (QPrinterInfo::printerInfo(queue).isNull())
        GTEST_SKIP() << "no CUPS queue 'tavrel-zpl203'; scripts/cups-test-queue.sh adds it";
    TestDir dir;
    const QString title = QStringLiteral("t%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(16));
    TestDir::write(dir.path("tavrel.ini"), "[Printer:tavrel-zpl203]\r\nOffsetY=2 mm\r\n");
    auto backend = std::make_shared<QtPrintBackend>();
    backend->setSettingsFile(dir.path("tavrel.ini"));
    Report r;
    r.setPrintBackend(backend);
    r.loadFromFile(templateFor(dir, QStringLiteral("doc_sticker.fr3"), queue, title));
    try {
        r.print();
        ADD_FAILURE() << "printed with a malformed calibration";
    } catch (const tavrel::platform::AppError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Неверное значение OffsetY=2 mm в разделе [Printer:tavrel-zpl203] файла "
                                 "настроек: ожидается смещение в миллиметрах от -100 до 100, например 0,5"));
    }
    EXPECT_TRUE(waitForCapture(queue, title, 3000).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(CupsLabelDrivers, LabelPrinterTest, testing::ValuesIn(kQueues), queueName);
