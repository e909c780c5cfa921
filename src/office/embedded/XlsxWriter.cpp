#include "office/embedded/XlsxWriter.h"
#include "office/embedded/Messages.h"
#include "office/embedded/OoxmlText.h"
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <zip.h>

namespace tavrel::office::embedded {

namespace {

QByteArray xmlText(const QString& text) {
    return encodeXstring(text).toHtmlEscaped().toUtf8();
}

QByteArray columnName(int column) {
    QByteArray name;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        name.prepend(char('A' + (n - 1) % 26));
    return name;
}

// Days since 30 December 1899 with the time of day as a fraction: how a workbook keeps a time.
double serialTime(const QDateTime& t) {
    const QDateTime local = t.toLocalTime();
    return double(QDate(1899, 12, 30).daysTo(local.date())) +
           local.time().msecsSinceStartOfDay() / 86400000.0;
}

const char kContentTypes[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
    R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
    R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
    R"(</Types>)";

const char kRootRels[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
    R"(</Relationships>)";

const char kWorkbookRels[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(</Relationships>)";

// Style 0: general; 1: a time as day.month.year hours:minutes:seconds; 2: a caption in bold; 3: text.
const char kStyles[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<numFmts count="1"><numFmt numFmtId="164" formatCode="dd\.mm\.yyyy\ hh:mm:ss"/></numFmts>)"
    R"(<fonts count="2"><font><sz val="11"/><name val="Calibri"/></font><font><b/><sz val="11"/><name val="Calibri"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="4"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
    R"(<xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>)"
    R"(<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/>)"
    R"(<xf numFmtId="49" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs>)"
    R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"
    R"(</styleSheet>)";

struct ArchiveDiscard {
    void operator()(zip_t* z) const { zip_discard(z); }
};

} // namespace

XlsxWriter::XlsxWriter(QString sheetName, std::vector<Column> columns)
    : sheetName_(std::move(sheetName)), columns_(std::move(columns)) {
    sheetData_ += "<row r=\"1\">";
    for (size_t c = 0; c < columns_.size(); ++c)
        sheetData_ += "<c r=\"" + columnName(int(c)) + "1\" s=\"2\" t=\"inlineStr\"><is><t>" +
                      xmlText(columns_[c].caption) + "</t></is></c>";
    sheetData_ += "</row>";
    rows_ = 1;
}

void XlsxWriter::addRow(const std::vector<QString>& texts, const std::vector<double>& numbers,
                        const std::vector<QDateTime>& times) {
    const QByteArray r = QByteArray::number(++rows_);
    sheetData_ += "<row r=\"" + r + "\">";
    size_t text = 0, number = 0, time = 0;
    for (size_t c = 0; c < columns_.size(); ++c) {
        const QByteArray ref = columnName(int(c)) + r;
        switch (columns_[c].kind) {
        case Kind::Text: {
            const QString& v = texts.at(text++);
            if (!v.isEmpty())
                sheetData_ += "<c r=\"" + ref + "\" s=\"3\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" +
                              xmlText(v) + "</t></is></c>";
            break;
        }
        case Kind::Number:
            sheetData_ +=
                "<c r=\"" + ref + "\"><v>" + QByteArray::number(numbers.at(number++), 'g', 15) + "</v></c>";
            break;
        case Kind::Time: {
            const QDateTime& v = times.at(time++);
            if (v.isValid())
                sheetData_ += "<c r=\"" + ref + "\" s=\"1\"><v>" + QByteArray::number(serialTime(v), 'f', 8) +
                              "</v></c>";
            break;
        }
        }
    }
    sheetData_ += "</row>";
}

QByteArray XlsxWriter::bytes(const QString& path) const {
    QByteArray cols = "<cols>";
    for (size_t c = 0; c < columns_.size(); ++c)
        cols += "<col min=\"" + QByteArray::number(c + 1) + "\" max=\"" + QByteArray::number(c + 1) +
                "\" width=\"" + QByteArray::number(columns_[c].width) + "\" customWidth=\"1\"/>";
    cols += "</cols>";
    const QByteArray sheet =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        "\n"
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        R"(<sheetViews><sheetView workbookViewId="0"><pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"/></sheetView></sheetViews>)" +
        cols + "<sheetData>" + sheetData_ + "</sheetData></worksheet>";
    const QByteArray workbook =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        "\n"
        R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
        R"(<sheets><sheet name=")" +
        xmlText(sheetName_) + R"(" sheetId="1" r:id="rId1"/></sheets></workbook>)";
    const std::pair<const char*, QByteArray> parts[] = {
        {"[Content_Types].xml", kContentTypes},
        {"_rels/.rels", kRootRels},
        {"xl/workbook.xml", workbook},
        {"xl/_rels/workbook.xml.rels", kWorkbookRels},
        {"xl/styles.xml", kStyles},
        {"xl/worksheets/sheet1.xml", sheet},
    };
    // libzip writes a new archive through a scratch file, as it edits one (see ZipArchive).
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw messages::saveFailed(path, scratch.errorString());
    const QString work = scratch.filePath(QStringLiteral("package.zip"));
    int code = 0;
    std::unique_ptr<zip_t, ArchiveDiscard> z(
        zip_open(QFile::encodeName(work).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!z)
        throw messages::saveFailed(path, QStringLiteral("архив не создаётся (%1)").arg(code));
    for (const auto& [name, content] : parts) {
        void* copy = std::malloc(size_t(std::max<qsizetype>(content.size(), 1)));
        if (!copy)
            throw messages::saveFailed(path, QStringLiteral("не хватает памяти"));
        std::memcpy(copy, content.constData(), size_t(content.size()));
        zip_source_t* data = zip_source_buffer(z.get(), copy, zip_uint64_t(content.size()), 1);
        if (!data) {
            std::free(copy);
            throw messages::saveFailed(path, QString::fromLocal8Bit(zip_strerror(z.get())));
        }
        if (zip_file_add(z.get(), name, data, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(data);
            throw messages::saveFailed(path, QString::fromLocal8Bit(zip_strerror(z.get())));
        }
    }
    if (zip_close(z.get()) < 0)
        throw messages::saveFailed(path, QString::fromLocal8Bit(zip_strerror(z.get())));
    z.release(); // zip_close freed it
    QFile f(work);
    if (!f.open(QIODevice::ReadOnly))
        throw messages::saveFailed(path, f.errorString());
    QByteArray out = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw messages::saveFailed(path, f.errorString());
    return out;
}

} // namespace tavrel::office::embedded
