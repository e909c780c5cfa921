// Any file (or the XML of a sheet, its shared strings and styles) opens as a workbook or fails with an error:
// every sheet's cells read, a search, and a written cell that survives saving and reopening. A
// formula that may read the written cell loses its cached result on saving (the next program to
// open the file computes it); every other cell keeps its value.
#include "OfficeFuzzPackage.h"
#include "office/OfficeError.h"
#include "office/embedded/XlsxSheet.h"
#include "office/embedded/XlsxWorkbook.h"
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>

using namespace tavrel::office;
using namespace tavrel::office::embedded;

namespace {

Limits smallLimits() {
    Limits l;
    l.maxFileBytes = 1 << 20;
    l.maxPartBytes = 8 << 20;
    l.maxTotalBytes = 16 << 20;
    l.maxEntries = 1000;
    return l;
}

void readSheet(XlsxWorkbook& book, int position) {
    auto& sheet = book.worksheet(position);
    const int rows = std::min(sheet.lastRow(), 64), columns = std::min(sheet.lastColumn(), 32);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= columns; ++c) {
            const QString shown = sheet.text(r, c);
            (void)sheet.valueText(r, c);
            if (!shown.isEmpty() && !sheet.findInColumn(c, shown))
                __builtin_trap(); // a shown text must be found in its column
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz.xlsx"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
        f.write(input.startsWith("PK") ? input : officefuzz::workbookFromParts(input));
    }
    try {
        XlsxWorkbook book(path, smallLimits());
        for (int s = 1; s <= std::min(book.sheetCount(), 4); ++s)
            if (book.isWorksheet(s))
                readSheet(book, s);
        if (book.sheetCount() < 1 || !book.isWorksheet(1))
            return 0;
        const QString before = book.sheet(1).valueText(1, 1);
        const CellEntry* first = book.worksheet(1).data().cell(1, 1);
        const bool formula = first && first->formula;
        book.sheet(1).setValue(3, 2, QStringLiteral("проба 42"));
        const QString copy = dir.filePath(QStringLiteral("saved.xlsx"));
        book.saveAs(copy);
        XlsxWorkbook again(copy, smallLimits());
        const QString after = again.sheet(1).valueText(1, 1);
        if (again.sheet(1).valueText(3, 2) != QStringLiteral("проба 42") ||
            (after != before && !(formula && after.isEmpty())))
            __builtin_trap(); // a saved write reads back, and leaves other cells as they were
    } catch (const Error&) {
    }
    return 0;
}
