// The picture step for one marking code: the control's encoding, the picture's encoding, the
// kiz.bmp write and one pass of pending events. Target: well under 0.5 ms.
#include "print/KizBitmap.h"
#include "print/ui/PictureStep.h"
#include "print/ui/ZintBarcodeComponent.h"
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavrel::print;

namespace {

const QString kKi31 = QStringLiteral("0104601234567893215Ab3XyZ9kLmN0");

struct Station {
    QTemporaryDir dir;
    TZintBarcodeComponent zc1;
    QLabel Image_kiz;
    Station() {
        setUpKizBarcode(zc1);
        Image_kiz.setScaledContents(true);
        Image_kiz.resize(129, 106);
    }
    QString myDir() const { return dir.path() + QLatin1Char('/'); }
};

void BM_PictureStep(benchmark::State& state) {
    Station s;
    for (auto _ : state)
        runPictureStep(s.zc1, s.Image_kiz, kKi31, s.myDir());
}
BENCHMARK(BM_PictureStep)->Unit(benchmark::kMicrosecond);

// The parts, to see where the time goes.
void BM_EncodeOnly(benchmark::State& state) {
    TZintBarcode barcode;
    applyKizBarcodeSettings(barcode);
    barcode.SetData(kKi31);
    QImage picture;
    for (auto _ : state) {
        barcode.GetBarcode(picture);
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BM_EncodeOnly)->Unit(benchmark::kMicrosecond);

void BM_SaveKizBmp(benchmark::State& state) {
    Station s;
    QImage picture;
    s.zc1.Barcode().GetBarcode(picture);
    const QString path = s.myDir() + QStringLiteral("kiz.bmp");
    for (auto _ : state)
        kizbitmap::save(picture, path);
}
BENCHMARK(BM_SaveKizBmp)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
