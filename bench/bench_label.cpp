// Label engine speed: one combined label prepared and rendered at 300 dpi (target under 15 ms),
// and 1,000 combined labels with different codes into one PDF (target under 0.5 s).
#include "platform/Fonts.h"
#include "report/Report.h"
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <ctime>
#include <zint.h>

using namespace tavrel::platform;
using namespace tavrel::report;

namespace {

QImage dataMatrix(const QByteArray& code) {
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = BARCODE_DATAMATRIX;
    symbol->input_mode = UNICODE_MODE;
    symbol->option_3 = DM_SQUARE;
    QImage image;
    if (ZBarcode_Encode_and_Buffer(symbol, reinterpret_cast<const unsigned char*>(code.constData()),
                                   int(code.size()), 0) < ZINT_ERROR)
        image = QImage(symbol->bitmap, symbol->bitmap_width, symbol->bitmap_height, symbol->bitmap_width * 3,
                       QImage::Format_RGB888)
                    .copy();
    ZBarcode_Delete(symbol);
    return image;
}

QByteArray kizCode(int i) {
    return QByteArray("0104601662000016215NkNhZ+") + QByteArray::number(100000 + i) + "93dGVz";
}

// The full code's text of label i, as the table gives it: one per code.
QString fullKizText(int i) {
    return QStringLiteral("(01)04601662000016(21)5NkNhZ+%1(93)dGVz").arg(100000 + i);
}

std::optional<QString> labelValue(const QString& name) {
    if (name == QLatin1String("MyTextStick"))
        return QStringLiteral("Состав: хлопок 100%\r\nРазмер: 104\r\nЦвет: синий\r\n");
    if (name == QLatin1String("MyArtStick"))
        return QStringLiteral("АРТ-4471");
    if (name == QLatin1String("MyMiniKiz"))
        return QStringLiteral("4601662000016");
    if (name == QLatin1String("MyFullKiz"))
        return QStringLiteral("(01)04601662000016(21)5NkNhZ+D9U5&X(93)dGVz");
    return std::nullopt;
}

// As the program does it: the callback reloads kiz.bmp on every call.
void BM_CombinedLabelAt300Dpi(benchmark::State& state) {
    QTemporaryDir dir;
    const QString bmp = dir.filePath(QStringLiteral("kiz.bmp"));
    dataMatrix(kizCode(1)).save(bmp, "BMP");
    Report report;
    report.setValueCallback([&](const QString& name) {
        report.loadPictureFromFile(QStringLiteral("Picture1"), bmp);
        return labelValue(name);
    });
    for (auto _ : state) {
        QImage page = report.renderPage(0, 300);
        benchmark::DoNotOptimize(page.constBits());
    }
}
BENCHMARK(BM_CombinedLabelAt300Dpi)->Unit(benchmark::kMillisecond);

void BM_ThousandCombinedLabelsIntoOnePdf(benchmark::State& state) {
    QTemporaryDir dir;
    std::vector<QImage> symbols;
    Report report;
    report.setValueCallback(labelValue);
    for (auto _ : state) {
        QPdfWriter writer(dir.filePath(QStringLiteral("labels.pdf")));
        writer.setPageSize(
            QPageSize(QSizeF(58, 40), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        const double dpi = writer.resolution();
        for (int i = 0; i < 1000; ++i) {
            if (i > 0)
                writer.newPage();
            report.setPicture(QStringLiteral("Picture1"), dataMatrix(kizCode(i)));
            const PreparedReport pages = report.prepare();
            pages.paintPage(painter, 0, dpi, dpi);
        }
        painter.end();
    }
}
BENCHMARK(BM_ThousandCombinedLabelsIntoOnePdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// The engine's 1,000 labels into one PDF, each with its own code and full code text, against
// the floor: a bare QPdfWriter and libzint loop that draws the same symbol and the same four
// texts in the same fonts and boxes with QPainter::drawText. `ratio` is engine / bare loop in
// CPU time, both measured in this run.
void writeEngineLabels(const QString& path, Report& report, int& current) {
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QSizeF(58, 40), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    const double dpi = writer.resolution();
    for (int i = 0; i < 1000; ++i) {
        if (i > 0)
            writer.newPage();
        current = i;
        report.setPicture(QStringLiteral("Picture1"), dataMatrix(kizCode(i)));
        const PreparedReport pages = report.prepare();
        pages.paintPage(painter, 0, dpi, dpi);
    }
}

void writeBareLabels(const QString& path) {
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QSizeF(58, 40), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    painter.scale(writer.resolution() / 96.0, writer.resolution() / 96.0); // format pixels
    const auto box = [](double l, double t, double w, double h) {
        const double k = 96 / 25.4;
        return QRectF(l * k, t * k, w * k, h * k);
    };
    const auto font = [](const char* family, int pixels, bool bold) {
        QFont f(QString::fromLatin1(family));
        f.setPixelSize(pixels);
        f.setBold(bold);
        f.setHintingPreference(QFont::PreferNoHinting);
        return f;
    };
    const QFont times = font("Times New Roman", 8, false);
    const QFont timesBold = font("Times New Roman", 8, true);
    const QFont arial11 = font("Arial", 11, false);
    const QFont arial8 = font("Arial", 8, false);
    for (int i = 0; i < 1000; ++i) {
        if (i > 0)
            writer.newPage();
        painter.drawImage(box(33, 4, 23, 23), dataMatrix(kizCode(i)));
        painter.setFont(times);
        painter.drawText(box(3, 9, 28, 13), Qt::AlignHCenter | Qt::TextWordWrap,
                         *labelValue(QStringLiteral("MyTextStick")));
        painter.setFont(timesBold);
        painter.drawText(box(3, 4, 28, 3), Qt::AlignHCenter | Qt::TextWordWrap,
                         *labelValue(QStringLiteral("MyArtStick")));
        painter.setFont(arial11);
        painter.drawText(box(3, 23, 29, 3), Qt::AlignHCenter | Qt::TextWordWrap,
                         *labelValue(QStringLiteral("MyMiniKiz")));
        painter.setFont(arial8);
        painter.drawText(box(32, 27, 24, 8), Qt::AlignLeft | Qt::TextWrapAnywhere, fullKizText(i));
    }
}

void BM_ThousandLabelsAgainstBareLoop(benchmark::State& state) {
    QTemporaryDir dir;
    int current = 0;
    Report report;
    report.setValueCallback([&current](const QString& name) -> std::optional<QString> {
        if (name == QLatin1String("MyFullKiz"))
            return fullKizText(current);
        return labelValue(name);
    });
    // CPU time, not wall time: the two loops are compared on a machine that may be busy.
    const auto cpuNs = [] {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
    };
    double engineNs = 0, bareNs = 0;
    for (auto _ : state) {
        double t = cpuNs();
        writeEngineLabels(dir.filePath(QStringLiteral("engine.pdf")), report, current);
        engineNs += cpuNs() - t;
        t = cpuNs();
        writeBareLabels(dir.filePath(QStringLiteral("bare.pdf")));
        bareNs += cpuNs() - t;
    }
    const auto avg = [](double v) { return benchmark::Counter(v, benchmark::Counter::kAvgIterations); };
    state.counters["engine_ms"] = avg(engineNs / 1e6);
    state.counters["bare_ms"] = avg(bareNs / 1e6);
    state.counters["ratio"] = engineNs / bareNs;
}
BENCHMARK(BM_ThousandLabelsAgainstBareLoop)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerProgramFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
