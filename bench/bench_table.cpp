// Table file speed and model size for a realistic invoice of 100,000 marking codes.
#include "platform/Dialogs.h"
#include "table/TableFile.h"
#include "table/WorkingTable.h"
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

class NoDialogs : public Dialogs {
public:
    void message(const QString&) override {}
    void error(const QString&) override {}
    void warning(const QString&) override {}
    bool question(const QString&, const QString&) override { return true; }
    QString openFile(const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&) override { return {}; }
    QString chooseDirectory(const QString&) override { return {}; }
};

constexpr int kRows = 100000;

void fill(WorkingTable& t) {
    t.setRows(kRows + 1);
    const QStringList headers = {"Имя КИЗ файла", "Короткий КИЗ", "Код номенкл.", "КИЗ код", "Текст КИЗ код",
                                 "Штрих код", "Артикул", "Текст стикера", "Распечатано", "Идентификатор",
                                 "Текст КИЗ"};
    for (int c = 0; c < 11; ++c)
        t.setCell(c, 0, headers[c]);
    for (int r = 1; r <= kRows; ++r) {
        const QString serial = QStringLiteral("%1").arg(r, 13, 36, QLatin1Char('X')).toUpper().right(13);
        const QString gtin = QStringLiteral("0%1").arg(4601234000000LL + r % 500);
        const QString code = QStringLiteral("01") + gtin + QStringLiteral("21") + serial; // 31 characters
        t.setCell(0, r, QStringLiteral("/srv/склад/КИЗ/Накладная 2026-12-%1.xlsx").arg(r / 1000));
        t.setCell(1, r, code.mid(3, 13));
        t.setCell(3, r, code);
        t.setCell(4, r, QStringLiteral("(01)") + gtin + QStringLiteral("(21)") + serial);
        t.setCell(5, r, gtin.mid(1));
        t.setCell(6, r, QStringLiteral("АРТ-%1").arg(r % 500));
        t.setCell(7, r, QStringLiteral("Ботинки мужские демисезонные\r\nАРТ-%1\r\nВерх: натуральная кожа\r\n"
                                       "Подкладка: текстиль, размер %2\r\nИзготовитель: ООО «Обувь»")
                            .arg(r % 500)
                            .arg(38 + r % 8));
        t.setCell(9, r, QStringLiteral("ID%1").arg(r));
        t.setCell(10, r, QStringLiteral("Обувь кожаная\r\nразмер %1").arg(38 + r % 8));
    }
}

void BM_SaveTable(benchmark::State& state) {
    WorkingTable t;
    fill(t);
    QTemporaryDir dir;
    NoDialogs dialogs;
    const QString path = dir.filePath("table.db");
    for (auto _ : state)
        tablefile::save(t, path, dialogs);
    state.counters["file_MB"] = double(QFile(path).size()) / 1e6;
}
BENCHMARK(BM_SaveTable)->Unit(benchmark::kMillisecond);

void BM_LoadTable(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("table.db");
    {
        WorkingTable t;
        fill(t);
        NoDialogs dialogs;
        tablefile::save(t, path, dialogs);
    }
    size_t memory = 0;
    for (auto _ : state) {
        WorkingTable t;
        tablefile::load(t, path);
        memory = t.memoryUse();
        benchmark::DoNotOptimize(t.rows());
    }
    const double fileSize = double(QFile(path).size());
    state.counters["file_MB"] = fileSize / 1e6;
    state.counters["model_MB"] = double(memory) / 1e6;
    state.counters["model_per_file"] = double(memory) / fileSize;
}
BENCHMARK(BM_LoadTable)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
