// Hostile workbooks are refused by a declared limit, with a message that names the file and the
// limit, in bounded memory (each open runs in a child process with an address-space cap); and
// the sheet reader, which reads a sheet as it is inflated, reads every row however the batches
// of rows fall.
#include "MemoryCap.h"
#include "OfficeFixtures.h"
#include "TestDir.h"
#include "office/OfficeError.h"
#include "office/embedded/XlsxSheet.h"
#include "office/embedded/XlsxWorkbook.h"
#include <gtest/gtest.h>

using namespace tavrel::office;
using namespace tavrel::office::embedded;

namespace {

// Writes a workbook of one sheet with Python's zipfile (deflated), the sheet's XML streamed from
// a generator so that the writer never holds it whole. argv: out, kind, count.
const char* kWriter = R"(
import sys, zipfile, os
out, kind, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
head = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
        '<dimension ref="A1"/><sheetData>')
def sheet():
    yield head
    if kind == 'empty-cells':      # <c/> repeated: megabytes that deflate to kilobytes
        block = '<row>' + '<c/>' * 16384 + '</row>'
        for _ in range(count // 16384):
            yield block
    elif kind == 'one-row':        # one row of empty cells, all of them
        yield '<row r="1">'
        block = '<c/>' * 65536
        for _ in range(count // 65536):
            yield block
        yield '</row>'
    elif kind == 'blanks':         # a zip bomb of whitespace between rows
        block = ' ' * (1 << 20)
        for _ in range(count):
            yield block
    elif kind == 'noise':          # incompressible comments between short rows
        for r in range(1, count + 1):
            yield '<row r="%d"><c r="A%d"><v>%d</v></c></row><!-- %s -->' % (r, r, r, os.urandom(3000).hex())
    elif kind == 'utf16':          # a few rows, the part in UTF-16 with its byte order mark
        for r in range(1, count + 1):
            yield '<row r="%d"><c r="A%d" t="inlineStr"><is><t>Строка %d</t></is></c></row>' % (r, r, r)
    elif kind == 'merged':         # formulas saved without results, merged areas after the cells
        for r in range(1, count + 1):
            yield '<row r="%d"><c r="A%d"><v>%d</v></c><c r="B%d"><f>A%d*2</f></c></row>' % (r, r, r, r, r)
    elif kind == 'tricky':         # markup that must not end a row, rows without numbers
        for r in range(1, count + 1):
            yield ('<row><c t="inlineStr" x="a>b"><is><t><![CDATA[%d</row>]]></t></is></c>'
                   '<c t="inlineStr"><is><t>&lt;/sheetData&gt;%d</t></is></c></row>'
                   '<!-- </sheetData> </row> --><?pi </row>?>\n' % (r, r))
    yield '</sheetData>'
    if kind in ('merged', 'utf16'):  # C:D of every row merged, a decoy in a comment before them
        yield '<!-- <mergeCells><mergeCell ref="A1:A2"/></mergeCells> --><sheetProtection sheet="0"/>'
        yield '<mergeCells count="%d">' % count
        for r in range(1, count + 1):
            yield '<mergeCell ref="C%d:D%d"/>' % (r, r)
        yield '</mergeCells><pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>'
    yield '</worksheet>'
with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('[Content_Types].xml',
        '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
        '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
        '</Types>')
    z.writestr('_rels/.rels',
        '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>'
        '</Relationships>')
    z.writestr('xl/workbook.xml',
        '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
        'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
        '<sheets><sheet name="Лист1" sheetId="1" r:id="rId1"/></sheets></workbook>')
    z.writestr('xl/_rels/workbook.xml.rels',
        '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
        '</Relationships>')
    with z.open('xl/worksheets/sheet1.xml', 'w', force_zip64=True) as f:
        if kind == 'utf16':
            f.write(''.join(sheet()).replace('UTF-8', 'UTF-16').encode('utf-16'))
        else:
            for piece in sheet():
                f.write(piece.encode())
)";

QString hostile(TestDir& dir, const QString& kind, qint64 count) {
    const QString path = dir.path(kind + QStringLiteral(".xlsx"));
    officefixtures::runPython(QString::fromUtf8(kWriter), {path, kind, QString::number(count)});
    return path;
}

// Opens the workbook and reads its sheet in a child that may map `capMiB` more than the test;
// returns the error's message, or "read" with the last row when the sheet was read.
QString openCapped(const QString& path, const Limits& limits, qint64 capMiB) {
    return inChildWithMemoryCap(capMiB << 20, [&] {
        try {
            XlsxWorkbook book(path, limits);
            XlsxSheet& sheet = book.worksheet(1);
            return QStringLiteral("read %1").arg(sheet.lastRow());
        } catch (const Error& e) {
            return e.message();
        }
    });
}

TEST(HostileWorkbooks, AreRefusedByTheirLimitInBoundedMemory) {
    TestDir dir;
    // 100 MiB of empty cells in a file of about a hundred kilobytes.
    const QString emptyCells = hostile(dir, QStringLiteral("empty-cells"), qint64(25) << 20);
    // 600 MiB of blanks: over the part cap, and compressed a thousandfold.
    const QString blanks = hostile(dir, QStringLiteral("blanks"), 600);
    const QString oneRow = hostile(dir, QStringLiteral("one-row"), qint64(25) << 20);
    ASSERT_LT(QFileInfo(emptyCells).size(), 1 << 20);
    Limits defaults;
    Limits noRatio;
    noRatio.maxInflateRatio = std::int64_t(1) << 40;
    Limits smallPart = noRatio;
    smallPart.maxPartBytes = std::int64_t(64) << 20;
    struct Case {
        const char* name;
        QString path;
        Limits limits;
        const char* says; // the limit, as the message gives it
    };
    const Case cases[] = {
        {"empty cells", emptyCells, defaults, "на листе «Лист1» больше 5000000 ячеек"},
        {"a bomb of blanks, compressed too much", blanks, defaults, "сжата больше чем в 200 раз"},
        {"a bomb of blanks, over the part cap", blanks, smallPart, "больше чем в 64 МиБ"},
        {"one row of 100 MiB", oneRow, noRatio, "в строке листа больше 262144 элементов"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString message = openCapped(c.path, c.limits, 192);
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.says))) << message.toStdString();
        EXPECT_TRUE(message.contains(QFileInfo(c.path).fileName())) << message.toStdString();
    }
}

TEST(HostileWorkbooks, ASheetLargerThanTheCapIsReadAsItInflates) {
    TestDir dir;
    // About 60 MB of sheet XML, nearly all of it comments of random digits between 10,000 rows,
    // in a file of about 30 MB: held whole with its parsed copy, the part would not fit.
    const QString noise = hostile(dir, QStringLiteral("noise"), 10000);
    EXPECT_EQ(openCapped(noise, Limits(), 80), QStringLiteral("read 10000"));
}

// The message of what `write` throws; empty when it throws nothing.
template <class F> QString messageOf(F write) {
    try {
        write();
    } catch (const Error& e) {
        return e.message();
    }
    return {};
}

TEST(HostileWorkbooks, ASheetInUtf16IsReadWhole) {
    TestDir dir;
    XlsxWorkbook book(hostile(dir, QStringLiteral("utf16"), 3));
    XlsxSheet& sheet = book.worksheet(1);
    EXPECT_EQ(sheet.lastRow(), 3);
    EXPECT_EQ(sheet.text(3, 1), QStringLiteral("Строка 3"));
    EXPECT_TRUE(messageOf([&] { sheet.setNumber(2, 4, 1); }).contains(QStringLiteral("C2:D2")));
}

// The merged areas follow the cells in the part: they are read however the batches fall, and a
// formula saved without its result is one in every batch.
TEST(HostileWorkbooks, MergedAreasAfterManyRowsAndFormulasWithoutResultsAreRead) {
    TestDir dir;
    const int rows = 50000; // about 3 MB of rows, then 1.5 MB of merged areas
    XlsxWorkbook book(hostile(dir, QStringLiteral("merged"), rows));
    QStringList notices;
    book.setNotice([&](const QString& line) { notices << line; });
    XlsxSheet& sheet = book.worksheet(1);
    EXPECT_EQ(sheet.lastRow(), rows);
    for (int r : {1, rows / 2, rows}) {
        EXPECT_EQ(sheet.text(r, 1), QString::number(r));
        EXPECT_EQ(sheet.text(r, 2), QString());
        EXPECT_TRUE(messageOf([&] { sheet.setNumber(r, 4, 1); }).contains(QStringLiteral("C%1:D%1").arg(r)))
            << r;
        EXPECT_EQ(messageOf([&] { sheet.setNumber(r, 3, 1); }), QString()) << r; // the area's own cell
    }
    EXPECT_EQ(notices.size(), 3) << notices.join(QLatin1Char('\n')).toStdString();
    // The areas in the comment before them are none.
    EXPECT_EQ(messageOf([&] { sheet.setNumber(2, 1, 1); }), QString());
}

TEST(HostileWorkbooks, MarkupInsideRowsNeverEndsABatch) {
    TestDir dir;
    const int rows = 40000; // about 5 MB: several batches of rows
    const QString path = hostile(dir, QStringLiteral("tricky"), rows);
    XlsxWorkbook book(path);
    XlsxSheet& sheet = book.worksheet(1);
    EXPECT_EQ(sheet.lastRow(), rows);
    int wrong = 0;
    for (int r = 1; r <= rows; ++r) {
        if (sheet.text(r, 1) != QStringLiteral("%1</row>").arg(r) ||
            sheet.text(r, 2) != QStringLiteral("</sheetData>%1").arg(r))
            ++wrong;
    }
    EXPECT_EQ(wrong, 0);
}

} // namespace
