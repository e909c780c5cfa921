// Workbooks from other writers read as Russian Excel shows them (LibreOffice's dates and times,
// formulas saved without their results), and saves that other readers open right: totals
// recomputed on opening, the sheet's extent kept true, the file's own permissions, link and disk
// respected, merged cells refused.
#include "FileSizeLimit.h"
#include "InvoiceFixtures.h"
#include "LibreOfficeFixtures.h"
#include "OfficeFixtures.h"
#include "office/OfficeError.h"
#include "office/embedded/EmbeddedExcel.h"
#include "office/embedded/FormulaReferences.h"
#include "office/embedded/XlsxWorkbook.h"
#include "platform/AtomicFile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

using tavrel::office::Error;
using tavrel::office::embedded::EmbeddedExcel;
using tavrel::office::embedded::EmbeddedServices;
using tavrel::office::embedded::formulaReferences;
using tavrel::office::embedded::XlsxWorkbook;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString copyOf(const QString& source, const QTemporaryDir& dir, const QString& name) {
    const QString copy = dir.filePath(name);
    QFile::copy(source, copy);
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    return copy;
}

QString messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    return {};
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// LibreOffice writes Russian dates as dd/mm/yy, times with hundredths as [hh]:mm:ss.00 and the
// barcodes of a CSV as General numbers.
TEST(LibreOfficeWorkbooks, DatesTimesAndBarcodesReadAsRussianExcelShowsThem) {
    XlsxWorkbook book(lofixtures::file(QStringLiteral("dates")));
    auto& sheet = book.sheet(1);
    const struct {
        int row, column;
        const char* shown;
    } cases[] = {
        {2, 1, "01.03.2026"},  {3, 1, "31.12.2026"}, {2, 2, "4,60123E+12"},      {3, 2, "4,60123E+11"},
        {2, 3, "12:00:00,10"}, {3, 3, "08:05:03"},   {2, 4, "15.12.2026 08:05"}, {3, 4, "01.01.2027 00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sheet.text(c.row, c.column).toStdString(), c.shown) << c.row << "," << c.column;
    EXPECT_EQ(sheet.codeText(2, 2), QStringLiteral("4601234567890"));
    EXPECT_EQ(sheet.codeText(3, 2), QStringLiteral("460123456789"));
    EXPECT_EQ(sheet.findCodeInColumn(2, QStringLiteral("460123456789"))->row, 3);
    EXPECT_EQ(sheet.valueText(2, 1), QStringLiteral("01.03.2026"));
}

// openpyxl saves "=B2+C2" without a result: the cell reads empty, never 0, and the log hears of
// it once per cell; a formula with its result (LibreOffice's totals) reads as usual.
TEST(FormulaResults, AFormulaWithoutItsSavedResultReadsEmptyAndIsLoggedOnce) {
    QStringList notices;
    EmbeddedServices services;
    services.notice = [&](const QString& line) { notices << line; };
    EmbeddedExcel excel(services);
    auto& sheet = excel.openWorkbook(officefixtures::file(QStringLiteral("write.xlsx"))).sheet(1);
    EXPECT_EQ(sheet.text(2, 4), QString());
    EXPECT_EQ(sheet.valueText(2, 4), QString());
    EXPECT_EQ(sheet.codeText(2, 4), QString());
    EXPECT_EQ(sheet.text(2, 2), QStringLiteral("5")); // no notice for an ordinary cell
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0], QStringLiteral("Ячейка D2 листа «Инвойс» книги \"%1\" содержит формулу без "
                                         "сохранённого значения: прочитана как пустая")
                              .arg(officefixtures::file(QStringLiteral("write.xlsx"))));

    auto& invoice = excel.openWorkbook(lofixtures::file(QStringLiteral("invoice"))).sheet(1);
    EXPECT_EQ(invoice.text(6, 11), QStringLiteral("9"));
    EXPECT_EQ(invoice.text(6, 14), QStringLiteral("2"));
    EXPECT_EQ(notices.size(), 1);
}

// Adds spans="1:14" to every row, as Excel writes them (LibreOffice writes none).
void addSpans(const QString& path) {
    officefixtures::runPython(QStringLiteral(R"py(
import re, sys, zipfile
src = sys.argv[1]
with zipfile.ZipFile(src) as z:
    items = [(i, z.read(i.filename)) for i in z.infolist()]
with zipfile.ZipFile(src, 'w', zipfile.ZIP_DEFLATED) as z:
    for info, data in items:
        if info.filename == 'xl/worksheets/sheet1.xml':
            data = re.sub(rb'<row r="(\d+)"', rb'<row r="\1" spans="1:14"', data)
        z.writestr(info, data)
)py"),
                              {path});
}

// After a count, LibreOffice shows the new total of the saved invoice: the workbook says to
// recompute on opening. The probe cell U1 lies outside the sheet's extent, which grows to take it.
TEST(SavedWorkbooks, TotalsRecomputeOnOpeningAndTheSheetsExtentStaysTrue) {
    QTemporaryDir dir;
    const QString path =
        copyOf(lofixtures::file(QStringLiteral("invoice")), dir, QStringLiteral("invoice.xlsx"));
    addSpans(path);
    const auto before = officefixtures::zipEntries(path);
    ASSERT_TRUE(before.value("xl/worksheets/sheet1.xml").contains(R"(<dimension ref="A1:N6"/>)"));
    ASSERT_FALSE(before.value("xl/workbook.xml").contains("fullCalcOnLoad"));
    {
        XlsxWorkbook book(path);
        book.sheet(1).setNumber(1, 21, 1);  // U1
        book.sheet(1).setValue(3, 14, "1"); // N3: the first count
        book.save();
    }
    const auto after = officefixtures::zipEntries(path);
    const QByteArray sheet = after.value("xl/worksheets/sheet1.xml");
    EXPECT_TRUE(sheet.contains(R"(<dimension ref="A1:U6"/>)")) << sheet.left(1500).toStdString();
    EXPECT_TRUE(sheet.contains(R"(<row r="1" spans="1:21")"));
    EXPECT_TRUE(sheet.contains(R"(<row r="3" spans="1:14")")); // N3 lies inside its row's span
    const QByteArray workbook = after.value("xl/workbook.xml");
    const QRegularExpression calcPr(QStringLiteral("<calcPr [^>]*fullCalcOnLoad=\"1\""));
    EXPECT_TRUE(calcPr.match(QString::fromUtf8(workbook)).hasMatch()) << workbook.toStdString();
    EXPECT_TRUE(workbook.contains("iterateCount=\"100\"")); // LibreOffice's own settings stay
    for (const QString& name : before.keys()) {
        if (name != QLatin1String("xl/worksheets/sheet1.xml") && name != QLatin1String("xl/workbook.xml")) {
            EXPECT_EQ(after.value(name), before.value(name)) << name.toStdString();
        }
    }

    const QStringList rows = lofixtures::shownRows(path);
    ASSERT_EQ(rows.size(), 6) << rows.join(u'\n').toStdString();
    EXPECT_TRUE(rows[0].endsWith(QStringLiteral(";1"))) << rows[0].toStdString();
    EXPECT_EQ(rows[2].section(u';', 13, 13), QStringLiteral("1"));
    EXPECT_EQ(rows[5].section(u';', 10, 10), QStringLiteral("9"));
    EXPECT_EQ(rows[5].section(u';', 13, 13), QStringLiteral("3"))
        << "the total of the counts: " << rows[5].toStdString();

    // An already marked workbook is left as it is.
    const QByteArray marked = after.value("xl/workbook.xml");
    {
        XlsxWorkbook book(path);
        book.sheet(1).setValue(5, 14, "1");
        book.save();
    }
    EXPECT_EQ(officefixtures::zipEntries(path).value("xl/workbook.xml"), marked);
}

// The columns a formula's text refers to, which decide whose saved results a save drops.
TEST(FormulaColumns, ReferencesAreasWholeColumnsAndWhatCannotBePlaced) {
    const struct {
        const char* formula;
        std::set<int> written;
        bool touched;
    } cases[] = {
        {"SUM(N3:N6)", {14, 21}, true},
        {"SUM(N3:N6)", {11, 21}, false},
        {"SUM($N$3:$N$6)*2", {14}, true},
        {"SUM(A5:Z5)", {14}, true}, // N lies inside the area
        {"SUM(Z5:A5)", {14}, true},
        {"SUM(A5:M5)+P5", {14, 21}, false},
        {"SUM(N:N)", {14}, true},
        {"SUM($M:$O)", {14}, true},
        {"C5*D5", {14, 21}, false},
        {"C5*D5", {4}, true},
        {"IF(K3>0,\"N3\",'N'!A1)", {14}, false}, // a string and a sheet name are no references
        {"Лист2!N5", {14}, true},                // another sheet's N: taken as ours, to be safe
        {"SUM(Итого)", {14}, true},              // a defined name
        {"SUM(Table1[Посчитано])", {14}, true},
        {"INDIRECT(\"B\"&ROW())", {14}, true},
        {"SUM(OFFSET(A1,0,1))", {14}, true},
        {"SUM(3:5)", {14}, true}, // whole rows
        {"TRUE", {14}, false},
        {"1E5+XFD1", {14}, false},
        {"XFD1", {16384}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(formulaReferences(c.formula).touches(c.written), c.touched);
    }
    // A shared formula's other cells: relative columns move with the cell, "$" columns stay.
    const std::set<int> n{14};
    EXPECT_TRUE(formulaReferences("M3*2").shifted(1).touches(n));
    EXPECT_FALSE(formulaReferences("$M3*2").shifted(1).touches(n));
    EXPECT_FALSE(formulaReferences("SUM(M3:M6)").shifted(2).touches(n));
    EXPECT_TRUE(formulaReferences("SUM(L3:$N6)").shifted(1).touches(n));
}

// A save keeps every formula's saved result but those over the written columns and, in turn,
// over theirs; the open workbook keeps them all.
TEST(SavedWorkbooks, OnlyFormulasOverWrittenColumnsLoseTheirSavedResults) {
    const QString path = invoicefixtures::formulas();
    auto resultOf = [](const QByteArray& sheet, const char* ref) {
        const QRegularExpression cell(QStringLiteral("<c r=\"%1\"[^>]*>(.*?)</c>").arg(QLatin1String(ref)));
        const QString inner = cell.match(QString::fromUtf8(sheet)).captured(1);
        const QRegularExpression v(QStringLiteral("<v>([^<]*)</v>"));
        const auto m = v.match(inner);
        return m.hasMatch() ? m.captured(1) : QStringLiteral("(none)");
    };
    {
        XlsxWorkbook book(path);
        auto& sheet = book.sheet(1);
        sheet.setNumber(1, 21, 1); // U1
        sheet.setNumber(3, 14, 1); // N3
        book.save();
        for (const auto& [row, column, shown] : {std::tuple{3, 11, "6"},
                                                 {3, 8, "4601234567890"},
                                                 {5, 11, "8"},
                                                 {5, 14, "1"},
                                                 {5, 16, "2"},
                                                 {2, 17, "3"},
                                                 {5, 5, "3"}})
            EXPECT_EQ(sheet.text(row, column), QString::fromUtf8(shown)) << row << "," << column;
    }
    const QByteArray sheet = officefixtures::zipEntries(path).value("xl/worksheets/sheet1.xml");
    const struct {
        const char* ref;
        const char* result;
    } cases[] = {
        {"K3", "6"},      {"H3", "4601234567890"}, {"K4", "2"}, {"K5", "8"},
        {"E5", "3"},      {"N5", "(none)"}, // SUM(N3:N4) over the written column
        {"P5", "(none)"},                   // N5*2 over that total
        {"Q2", "(none)"},                   // P5+1, above the formula it refers to
        {"N3", "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resultOf(sheet, c.ref), QString::fromLatin1(c.result))
            << c.ref << ": " << sheet.toStdString();
    XlsxWorkbook again(path);
    EXPECT_EQ(again.sheet(1).text(3, 11), QStringLiteral("6"));
    EXPECT_EQ(again.sheet(1).text(5, 11), QStringLiteral("8"));
}

// Shared formulas keep their text in the first cell only: the other cells refer to the columns
// moved by their distance from it ("$" columns stay).
TEST(SavedWorkbooks, SharedFormulasLoseTheirResultsByTheirMovedReferences) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shared.xlsx"));
    officefixtures::runPython(QStringLiteral(R"py(
import re, sys, zipfile, openpyxl
path = sys.argv[1]
wb = openpyxl.Workbook(); ws = wb.active
ws["L3"], ws["M3"], ws["N3"] = 1, 2, 3
ws["P3"], ws["Q3"], ws["P4"], ws["Q4"] = "=L3*2", "=M3*2", "=$M3*2", "=$M3*2"
wb.save(path)
with zipfile.ZipFile(path) as z:
    items = [(i, z.read(i.filename)) for i in z.infolist()]
cells = {
    b"P3": b'<f t="shared" ref="P3:Q3" si="0">L3*2</f><v>2</v>', b"Q3": b'<f t="shared" si="0"/><v>4</v>',
    b"P4": b'<f t="shared" ref="P4:Q4" si="1">$M3*2</f><v>4</v>', b"Q4": b'<f t="shared" si="1"/><v>4</v>',
}
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    for info, data in items:
        if info.filename == "xl/worksheets/sheet1.xml":
            for ref, inner in cells.items():
                data, n = re.subn(rb'(<c r="' + ref + rb'"[^>]*>)<f>[^<]*</f><v\s*/?>(?:</v>)?', lambda m: m.group(1) + inner, data)
                assert n == 1, data
        z.writestr(info, data)
)py"),
                              {path});
    {
        XlsxWorkbook book(path);
        ASSERT_EQ(book.sheet(1).text(3, 17), QStringLiteral("4"));
        book.sheet(1).setNumber(3, 13, 5); // M3
        book.save();
        EXPECT_EQ(book.sheet(1).text(3, 17), QStringLiteral("4")); // in memory every result stays
    }
    const QByteArray sheet = officefixtures::zipEntries(path).value("xl/worksheets/sheet1.xml");
    auto hasResult = [&](const char* ref) {
        return QRegularExpression(
                   QStringLiteral("<c r=\"%1\"[^>]*>(?:(?!</c>).)*<v>").arg(QLatin1String(ref)))
            .match(QString::fromUtf8(sheet))
            .hasMatch();
    };
    EXPECT_TRUE(hasResult("P3")) << sheet.toStdString();  // L3*2
    EXPECT_FALSE(hasResult("Q3")) << sheet.toStdString(); // M3*2
    EXPECT_FALSE(hasResult("P4"));                        // $M3*2
    EXPECT_FALSE(hasResult("Q4"));                        // $M3*2 as well
}

// A workbook's name as long as the system allows (240 bytes of Cyrillic and ".xlsx") saves.
TEST(SavedWorkbooks, TheLongestNameSaves) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QString(120, QChar(0x0416)) + QStringLiteral(".xlsx"));
    XlsxWorkbook book(officefixtures::file(QStringLiteral("write.xlsx")));
    book.sheet(1).setNumber(3, 14, 5);
    EXPECT_EQ(messageOf([&] { book.saveAs(path); }), QString());
    EXPECT_EQ(filesIn(dir.path()), QStringList{QFileInfo(path).fileName()});
    EXPECT_EQ(XlsxWorkbook(path).sheet(1).valueText(3, 14), QStringLiteral("5"));
}

// A sheet declared in ISO-8859-1 reads in it, and keeps it through a save; an encoding the
// reader does not know is refused by name rather than read as UTF-8.
TEST(DeclaredEncodings, Latin1SheetsReadInItAndOthersAreRefused) {
    QTemporaryDir dir;
    auto make = [&](const QString& name, const char* encoding) {
        const QString path = dir.filePath(name);
        officefixtures::runPython(QStringLiteral(R"py(
import sys, zipfile, openpyxl
path, encoding = sys.argv[1], sys.argv[2]
wb = openpyxl.Workbook(); ws = wb.active; ws["A1"] = "Grüße, café"; ws["B2"] = 5
wb.save(path)
with zipfile.ZipFile(path) as z:
    items = [(i, z.read(i.filename)) for i in z.infolist()]
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    for info, data in items:
        if info.filename == "xl/worksheets/sheet1.xml":
            text = data.decode("utf-8").replace("&#252;", "ü").replace("&#223;", "ß").replace("&#233;", "é")
            assert "ü" in text, text
            data = ('<?xml version="1.0" encoding="%s"?>' % encoding).encode() + text.encode("latin-1")
        z.writestr(info, data)
)py"),
                                  {path, QString::fromLatin1(encoding)});
        return path;
    };
    const QString latin = make(QStringLiteral("latin.xlsx"), "ISO-8859-1");
    {
        XlsxWorkbook book(latin);
        EXPECT_EQ(book.sheet(1).text(1, 1), QStringLiteral("Grüße, café"));
        book.sheet(1).setNumber(2, 2, 6);
        book.save();
    }
    XlsxWorkbook saved(latin);
    EXPECT_EQ(saved.sheet(1).text(1, 1), QStringLiteral("Grüße, café"));
    EXPECT_EQ(saved.sheet(1).text(2, 2), QStringLiteral("6"));
    EXPECT_EQ(officefixtures::readBackWithOpenpyxl(latin)
                  .value(QStringLiteral("Sheet"))
                  .toObject()
                  .value(QStringLiteral("A1"))
                  .toString(),
              QStringLiteral("Grüße, café"));

    const QString cp = make(QStringLiteral("cp.xlsx"), "windows-1252");
    const QString message = messageOf([&] { XlsxWorkbook(cp).sheet(1).text(1, 1); });
    EXPECT_TRUE(message.contains(QStringLiteral("кодировка «windows-1252» не поддерживается")))
        << message.toStdString();
}

TEST(SavedWorkbooks, ACellOfAMergedAreaIsRefusedNamingIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("merged.xlsx"));
    officefixtures::runPython(QStringLiteral(R"(
import sys, openpyxl
wb = openpyxl.Workbook(); ws = wb.active; ws.title = "Инвойс"
ws["A1"] = "Заголовок"; ws.merge_cells("A1:F2"); ws.merge_cells("N4:N5")
wb.save(sys.argv[1])
)"),
                              {path});
    XlsxWorkbook book(path);
    auto& sheet = book.sheet(1);
    EXPECT_EQ(messageOf([&] { sheet.setNumber(2, 6, 1); }),
              QStringLiteral("Ячейка F2 листа «Инвойс» книги \"%1\" входит в объединённую ячейку A1:F2: "
                             "невозможно изменить часть объединённой ячейки")
                  .arg(path));
    EXPECT_TRUE(messageOf([&] { sheet.setValue(1, 2, "1"); }).contains(QStringLiteral("Ячейка B1 ")));
    EXPECT_TRUE(messageOf([&] { sheet.setValue(5, 14, "1"); }).contains(QStringLiteral("N4:N5")));
    EXPECT_TRUE(book.saved());
    // The counting's probe into a covered cell writes nothing and refuses nothing.
    EXPECT_EQ(messageOf([&] { sheet.setProbe(2, 6, 1); }), QString());
    EXPECT_EQ(sheet.valueText(2, 6), QString());
    EXPECT_TRUE(book.saved());
    EXPECT_EQ(messageOf([&] { sheet.setProbe(1, 1, 7); }), QString());
    EXPECT_EQ(sheet.valueText(1, 1), QStringLiteral("7")); // the area's own cell takes it
    // The area's own cell and the cells around it take writes.
    for (const auto& [row, column] : {std::pair{1, 1}, {1, 7}, {3, 1}, {4, 13}, {1, 21}})
        EXPECT_EQ(messageOf([&] { sheet.setNumber(row, column, 1); }), QString()) << row << "," << column;
}

// What a refused save leaves: the file as it was, no temporary file, the reason in Russian.
void expectRefused(const QString& message, const QString& path, const QByteArray& old,
                   const QString& reason) {
    EXPECT_EQ(message, QStringLiteral("Не удалось сохранить файл \"%1\": %2").arg(path, reason));
    EXPECT_EQ(readAll(path), old);
    EXPECT_EQ(filesIn(QFileInfo(path).path()), QStringList{QFileInfo(path).fileName()});
}

TEST(SavedWorkbooks, AReadOnlyFileIsRefusedAndALinkIsWrittenThrough) {
    QTemporaryDir dir;
    const QString path =
        copyOf(officefixtures::file(QStringLiteral("write.xlsx")), dir, QStringLiteral("r.xlsx"));
    const QByteArray old = readAll(path);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    XlsxWorkbook book(path);
    book.sheet(1).setNumber(2, 2, 7);
    expectRefused(messageOf([&] { book.save(); }), path, old, QStringLiteral("Нет доступа"));
    EXPECT_FALSE(book.saved());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);

    // The shared file behind a link gets the counts; the link stays a link.
    QTemporaryDir shared;
    const QString target =
        copyOf(officefixtures::file(QStringLiteral("write.xlsx")), shared, QStringLiteral("общий.xlsx"));
    const QString link = dir.filePath(QStringLiteral("ссылка.xlsx"));
    ASSERT_TRUE(QFile::link(target, link));
    XlsxWorkbook linked(link);
    linked.sheet(1).setNumber(2, 2, 8);
    linked.save();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(XlsxWorkbook(target).sheet(1).text(2, 2), QStringLiteral("8"));
    EXPECT_EQ(filesIn(shared.path()), QStringList{QStringLiteral("общий.xlsx")});
}

TEST(SavedWorkbooks, AFileSizeLimitFailsTheSaveInRussian) {
    QTemporaryDir dir;
    const QString path =
        copyOf(officefixtures::file(QStringLiteral("write.xlsx")), dir, QStringLiteral("big.xlsx"));
    const QByteArray old = readAll(path);
    const QString problems = inChildWithFileSizeLimit(rlim_t(old.size() / 2), [&] {
        XlsxWorkbook book(path);
        book.sheet(1).setNumber(2, 2, 7);
        const QString shown = messageOf([&] { book.save(); });
        QStringList out;
        if (shown !=
            QStringLiteral("Не удалось сохранить файл \"%1\": Файл больше допустимого размера").arg(path))
            out << QStringLiteral("message «%1»").arg(shown);
        if (readAll(path) != old)
            out << QStringLiteral("the file changed");
        if (filesIn(dir.path()) != QStringList{QStringLiteral("big.xlsx")})
            out << QStringLiteral("folder holds %1").arg(filesIn(dir.path()).join(u' '));
        return out.join(QStringLiteral("; "));
    });
    EXPECT_TRUE(problems.isEmpty()) << problems.toStdString();
}

// A small tmpfs filled to the last block. Mounting needs root; elsewhere the test is skipped.
struct FullDisk {
    QTemporaryDir dir;
    QByteArray mountPoint = QFile::encodeName(dir.filePath(QStringLiteral("disk")));
    bool mounted = false;
    FullDisk() {
        QDir().mkpath(QFile::decodeName(mountPoint));
        mounted =
            geteuid() == 0 && mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=256k,mode=0755") == 0;
    }
    ~FullDisk() {
        if (mounted)
            umount2(mountPoint.constData(), MNT_DETACH);
    }
    QString path(const QString& name) const { return QFile::decodeName(mountPoint) + u'/' + name; }
    // Fills the disk but for about `room` bytes.
    void fill(qint64 room = 0) const {
        QFile reserve(path(QStringLiteral("reserve")));
        if (room > 0 && reserve.open(QIODevice::WriteOnly))
            reserve.write(QByteArray(room, 'r'));
        reserve.close();
        QFile filler(path(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(512, 'f');
        while (filler.write(block) == block.size()) {
        }
        QFile::remove(reserve.fileName());
    }
};

TEST(SavedWorkbooks, AFullTemporaryFolderDoesNotMatterAndAFullDiskFailsInRussian) {
    const QString source = officefixtures::file(QStringLiteral("write.xlsx")); // made before TMPDIR fills
    FullDisk tmp;
    if (!tmp.mounted)
        GTEST_SKIP() << "a small tmpfs cannot be mounted here (needs root)";
    tmp.fill();
    const QByteArray savedTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", tmp.mountPoint);
    QTemporaryDir dir(QStringLiteral("/var/tmp/tavrel-test-XXXXXX"));
    const QString path =
        copyOf(officefixtures::file(QStringLiteral("write.xlsx")), dir, QStringLiteral("w.xlsx"));
    const QString shown = messageOf([&] {
        XlsxWorkbook book(path);
        book.sheet(1).setNumber(2, 2, 7);
        book.save();
    });
    qputenv("TMPDIR", savedTmp);
    if (savedTmp.isEmpty())
        qunsetenv("TMPDIR");
    EXPECT_EQ(shown, QString()) << shown.toStdString();
    EXPECT_EQ(XlsxWorkbook(path).sheet(1).text(2, 2), QStringLiteral("7"));
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("w.xlsx")});

    // The workbook's own disk full: the save fails with the reason, the old file stays whole.
    // With no room at all the copy fails; with room for the copy only, libzip's own write does.
    for (const bool roomForTheCopy : {false, true}) {
        SCOPED_TRACE(roomForTheCopy);
        FullDisk own;
        ASSERT_TRUE(own.mounted);
        const QString onFull = own.path(QStringLiteral("полный.xlsx"));
        ASSERT_TRUE(QFile::copy(source, onFull));
        QFile::setPermissions(onFull, QFile::ReadOwner | QFile::WriteOwner);
        const QByteArray old = readAll(onFull);
        own.fill(roomForTheCopy ? (old.size() / 4096 + 2) * 4096 : 0);
        XlsxWorkbook book(onFull);
        QString noise; // text that does not compress: the new sheet is larger than the room
        quint32 x = 12345;
        for (int i = 0; i < 60000; ++i) {
            x = x * 1103515245u + 12345u;
            noise += QChar(char16_t(u'а' + (x >> 16) % 32));
        }
        book.sheet(1).setValue(2, 3, noise);
        const QString message = messageOf([&] { book.save(); });
        EXPECT_EQ(
            message,
            QStringLiteral("Не удалось сохранить файл \"%1\": Недостаточно места на диске").arg(onFull));
        EXPECT_EQ(readAll(onFull), old);
        EXPECT_EQ(filesIn(QFile::decodeName(own.mountPoint)),
                  (QStringList{QStringLiteral("filler"), QStringLiteral("полный.xlsx")}));
    }
}

} // namespace
