// Reading the start-up keys of a settings file that holds one line of 50 MB (a damaged or
// hand-edited file): one reading of the whole file against one reading per key.
#include "settings/ProfileString.h"
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavrel::settings;

namespace {

// Of these eight Options keys, the written file holds only cb_art and se_list, so the other six
// lookups fall back to the empty default.
const char* const kOptionKeys[] = {"cb_art",       "cb_shkod", "cb_check", "cb_nom",
                                   "cb_kis_shkod", "auto",     "cb_kol",   "se_list"};
// Of these four Files keys, only e_kis_dir is written, so three lookups return the default.
const char* const kFileKeys[] = {"e_file_inv", "e_file_doc", "e_file_otch", "e_kis_dir"};

QString writeSettings(QTemporaryDir& dir) {
    // The temporary directory, and the file in it, lasts until the calling benchmark returns, so
    // every iteration reads the same file.
    const QString path = dir.filePath("tavrel.ini");
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        // The 50 MB note line sits between cb_art and se_list, so a reader must pass over it to
        // find se_list. Every line ends in CRLF.
        f.write("[Options]\r\ncb_art=6\r\nnote=" + QByteArray(50 * 1000 * 1000, 'x') + "\r\nse_list=2\r\n");
        f.write("[Files]\r\ne_kis_dir=/srv/kiz\r\n");
    }
    return path;
}

void BM_StartUpKeysOneReading(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = writeSettings(dir);
    for (auto _ : state) {
        // A single snapshot answers all twelve lookups in this iteration.
        const ProfileSnapshot all = ProfileSnapshot::read(path);
        for (const char* k : kOptionKeys)
            benchmark::DoNotOptimize(all.value("Options", k, QString()));
        for (const char* k : kFileKeys)
            benchmark::DoNotOptimize(all.value("Files", k, QString()));
    }
}
BENCHMARK(BM_StartUpKeysOneReading)->Unit(benchmark::kMillisecond);

void BM_StartUpKeysOneReadingPerKey(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = writeSettings(dir);
    for (auto _ : state) {
        for (const char* k : kOptionKeys)
            benchmark::DoNotOptimize(readProfileString(path, "Options", k, QString()));
        for (const char* k : kFileKeys)
            benchmark::DoNotOptimize(readProfileString(path, "Files", k, QString()));
    }
}
// The benchmark runs just one iteration, because each iteration makes twelve readings of the file.
BENCHMARK(BM_StartUpKeysOneReadingPerKey)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
