// Office layer speed through the automation interfaces: the KIZ scan's 12,786 cell reads of
// column 16, the report lookup's finds, and the sticker step's first-cell texts. The inputs are
// written here, as Excel and Word lay them out (shared strings, one cell per table).
#include "office/OfficeError.h"
#include "office/embedded/EmbeddedAutomation.h"
#include "office/embedded/XlsxSheet.h"
#include "office/embedded/XlsxWorkbook.h"
#include "office/embedded/ZipArchive.h"
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>

namespace {

using namespace tavrel::office;
using tavrel::office::embedded::ZipArchive;

const QByteArray kEmptyZip = QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');

QByteArray package(const QList<QPair<QString, QByteArray>>& parts) {
    std::vector<ZipArchive::Entry> entries;
    for (const auto& [name, content] : parts)
        entries.push_back({name, content});
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("package.zip"));
    QFile create(file); // writeReplaced writes into an existing file
    if (!create.open(QIODevice::WriteOnly))
        return {};
    create.close();
    ZipArchive::writeReplaced(kEmptyZip, entries, file, QStringLiteral("bench"));
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray columnLetter(int c) {
    return QByteArray(1, char('A' + c - 1));
}

// rows × 16 columns; column 16 holds a marking code every 20th row, the other columns numbers
// and texts from the shared strings; findColumn fills column 1 with distinct barcodes.
QString writeWorkbook(const QTemporaryDir& dir, const QString& name, int rows, bool barcodes) {
    QByteArray sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet "
                       "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    QByteArray strings;
    int stringCount = 0;
    for (int r = 1; r <= rows; ++r) {
        sheet += "<row r=\"" + QByteArray::number(r) + "\">";
        for (int c = 1; c <= 16; ++c) {
            const QByteArray ref = columnLetter(c) + QByteArray::number(r);
            if (c == 1 && barcodes) {
                sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number(stringCount++) + "</v></c>";
                strings += "<si><t>" + QByteArray::number(4601234000000LL + r) + "</t></si>";
            } else if (c == 16) {
                if (r % 20 == 0) {
                    sheet +=
                        "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number(stringCount++) + "</v></c>";
                    strings += "<si><t>(01)0460123400" + QByteArray::number(1000 + r % 9000) + "(21)Abc" +
                               QByteArray::number(r) + "</t></si>";
                }
            } else if (c % 2) {
                sheet += "<c r=\"" + ref + "\"><v>" + QByteArray::number(r * 16 + c) + "</v></c>";
            } else {
                sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number(stringCount++) + "</v></c>";
                strings += "<si><t>Товар " + QByteArray::number(r) + "</t></si>";
            }
        }
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const QByteArray zip = package({
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {"_rels/.rels", "<Relationships><Relationship Id=\"r1\" Type=\"" + rel +
                            "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook xmlns:r=\"" + rel +
                                "\"><sheets><sheet name=\"Лист1\" sheetId=\"1\" "
                                "r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id=\"rId1\" Type=\"" + rel +
             "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
             "Type=\"" +
             rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
        {"xl/sharedStrings.xml", "<sst>" + strings + "</sst>"},
        {"xl/worksheets/sheet1.xml", sheet},
    });
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(zip);
    return path;
}

QString writeDocument(const QTemporaryDir& dir, int tables) {
    QByteArray body;
    for (int j = 0; j < tables; ++j)
        body += "<w:p><w:r><w:t>Стикер</w:t></w:r></w:p><w:tbl><w:tblPr/><w:tr><w:tc><w:p><w:r><w:t>Ботинки "
                "мужские "
                "АРТ-" +
                QByteArray::number(j) +
                "</w:t></w:r><w:r><w:br/><w:t>Верх: кожа</w:t></w:r></w:p><w:p><w:r>"
                "<w:t>Размер 42</w:t></w:r></w:p></w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl>";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const QByteArray zip = package({
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {"_rels/.rels", "<Relationships><Relationship Id=\"r1\" Type=\"" + rel +
                            "/officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
        {"word/document.xml",
         "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
         "<w:body>" +
             body + "</w:body></w:document>"},
    });
    const QString path = dir.filePath(QStringLiteral("stickers.docx"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(zip);
    return path;
}

void BM_OpenAndReadColumn16(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = writeWorkbook(dir, QStringLiteral("kiz.xlsx"), 12786, false);
    embedded::EmbeddedAutomation automation;
    for (auto _ : state) {
        auto kis = automation.createExcel();
        kis->setVisible(true);
        kis->openWorkbook(path);
        Worksheet& sheet = kis->workbook(1).sheet(1);
        int codes = 0;
        for (int r = 1; r <= 12786; ++r)
            codes += sheet.text(r, 16).isEmpty() ? 0 : 1;
        benchmark::DoNotOptimize(codes);
        kis->workbook(1).setSaved(true);
        kis->quit();
    }
    state.counters["file_MB"] = double(QFile(path).size()) / 1e6;
}
BENCHMARK(BM_OpenAndReadColumn16)->Unit(benchmark::kMillisecond);

void BM_TenThousandFinds(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = writeWorkbook(dir, QStringLiteral("report.xlsx"), 10000, true);
    embedded::EmbeddedAutomation automation;
    std::mt19937 random(7);
    QStringList wanted;
    for (int i = 0; i < 10000; ++i)
        wanted << QString::number(4601234000000LL + 1 + random() % 10000);
    for (auto _ : state) {
        state.PauseTiming();
        auto nom = automation.createExcel();
        Worksheet& sheet = nom->openWorkbook(path).sheet(1);
        state.ResumeTiming();
        int hits = 0;
        for (const QString& code : wanted)
            hits += sheet.findInColumn(1, code) ? 1 : 0;
        if (hits != wanted.size())
            state.SkipWithError("a barcode was not found");
    }
}
BENCHMARK(BM_TenThousandFinds)->Unit(benchmark::kMillisecond);

void BM_FirstCellsOf500Tables(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = writeDocument(dir, 500);
    embedded::EmbeddedAutomation automation;
    for (auto _ : state) {
        auto word = automation.createWord();
        auto doc = word->openDocument(path);
        qsizetype total = 0;
        for (int j = 1; j <= doc->tableCount(); ++j)
            total += doc->cellText(j, 1, 1).size();
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_FirstCellsOf500Tables)->Unit(benchmark::kMillisecond);

// Hostile workbooks refused by their limits: a sheet of 100 MiB of empty cells (rows of 16,384
// `<c/>`, the cell limit), and 256 MiB of blanks between rows (the inflate ratio). Each file is
// well under a megabyte; the time is from opening to the refusal.
QString writeHostileWorkbook(const QTemporaryDir& dir, const QString& name, const QByteArray& sheetData) {
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const QByteArray zip = package({
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {"_rels/.rels", "<Relationships><Relationship Id=\"r1\" Type=\"" + rel +
                            "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook xmlns:r=\"" + rel +
                                "\"><sheets><sheet name=\"Лист1\" sheetId=\"1\" "
                                "r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"rId1\" Type=\"" + rel +
                                           "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + sheetData + "</sheetData></worksheet>"},
    });
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(zip);
    return path;
}

void BM_HostileWorkbookRefused(benchmark::State& state) {
    QTemporaryDir dir;
    const bool bomb = state.range(0) == 1;
    const QString path =
        bomb ? writeHostileWorkbook(dir, QStringLiteral("blanks.xlsx"), QByteArray(256 << 20, ' '))
             : writeHostileWorkbook(dir, QStringLiteral("cells.xlsx"),
                                    ("<row>" + QByteArray("<c/>").repeated(16384) + "</row>").repeated(1600));
    int refused = 0;
    for (auto _ : state) {
        try {
            embedded::XlsxWorkbook book(path);
            book.worksheet(1);
        } catch (const Error&) {
            ++refused;
        }
    }
    if (refused != int(state.iterations()))
        state.SkipWithError("the workbook was not refused");
    state.counters["file_KiB"] = double(QFile(path).size()) / 1024;
}
BENCHMARK(BM_HostileWorkbookRefused)->Arg(0)->Arg(1)->ArgName("bomb")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
