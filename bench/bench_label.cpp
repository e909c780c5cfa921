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
