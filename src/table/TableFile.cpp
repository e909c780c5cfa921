#include "table/TableFile.h"
#include "platform/AppError.h"
#include "platform/AtomicFile.h"
#include "platform/Codepage.h"
#include "platform/Dialogs.h"
#include "table/WorkingTable.h"
#include <QDir>
#include <QFile>

namespace tavrel::table {

namespace tablefile {
namespace {

QString describeChar(char32_t c) {
    const QString hex = QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    if (c < 32)
        return hex;
    return QStringLiteral("«%1» (%2)").arg(QString::fromUcs4(&c, 1), hex);
}

// U+0000 and U+0001 are single bytes in UTF-8 and would read back as a separator or terminator.
bool holdsSeparatorByte(std::string_view text) {
    bool found = false;
    for (const char ch : text)
        found |= static_cast<unsigned char>(ch) <= 1;
    return found;
}

} // namespace

EncodeResult encode(const WorkingTable& table) {
    EncodeResult r;
    const int rows = table.rows(), cols = table.columns();
    // UTF-8 never takes fewer bytes than the code page, so the UTF-8 size bounds the file.
    size_t bound = 0;
    for (int row = 0; row < rows; ++row)
        for (int c = 0; c < cols; ++c)
            bound += table.cellUtf8(c, row).size() + 1;
    r.bytes.resize(qsizetype(bound));
    char* out = r.bytes.data();
    for (int row = 0; row < rows; ++row) {
        for (int c = 0; c < cols; ++c) {
            const std::string_view text = table.cellUtf8(c, row);
            if (r.badRow < 0 && holdsSeparatorByte(text)) {
                r.badRow = row;
                r.badColumn = c;
            }
            char32_t bad = 0;
            size_t written = 0;
            const qsizetype n = platform::ansi::encodeFromUtf8(out, text, written, &bad);
            out += written;
            if (n > 0 && r.replaced == 0) {
                r.replacedRow = row;
                r.replacedColumn = c;
                r.replacedChar = bad;
            }
            r.replaced += n;
            *out++ = c + 1 < cols ? kCellSeparator : kRowTerminator;
        }
    }
    r.bytes.resize(out - r.bytes.data());
    return r;
}

bool save(const WorkingTable& table, const QString& path, platform::Dialogs& dialogs) {
    const EncodeResult r = encode(table);
    if (r.badRow >= 0) {
        const std::string_view text = table.cellUtf8(r.badColumn, r.badRow);
        const char32_t bad = text.find('\0') != std::string_view::npos ? 0 : 1;
        throw platform::AppError(
            QStringLiteral("Таблица не записана: ячейка в строке %1, колонке %2 содержит символ %3, "
                           "который файл таблицы хранить не может. Исправьте ячейку и запишите снова")
                .arg(r.badRow)
                .arg(r.badColumn)
                .arg(describeChar(bad)));
    }
    if (r.replaced > 0) {
        const QString text =
            QStringLiteral("Символ %1 в строке %2, колонке %3 нельзя записать в кодировке Windows-1251 "
                           "(таких символов в таблице: %4). Записать таблицу, заменив их знаком «?»?")
                .arg(describeChar(r.replacedChar))
                .arg(r.replacedRow)
                .arg(r.replacedColumn)
                .arg(r.replaced);
        if (!dialogs.question(text, QStringLiteral("Изменение БД")))
            return false;
    }
    platform::writeFileAtomically(path, r.bytes); // "Не удалось записать файл <path>: <reason>"
    return true;
}

void decodeInto(WorkingTable& table, QByteArrayView bytes) {
    table.beginBulkChange();
    std::vector<std::string> cells;
    std::string cell;
    int row = 0; // the file row being read, from 0
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    const auto storeRow = [&] {
        if (table.rows() < row + 1)
            table.setRows(row + 1);
        table.raiseColumns(int(cells.size()));
        table.replaceRowPrefix(row, cells);
    };
    while (p < end) {
        const char* stop = p;
        while (stop < end && *stop != kCellSeparator && *stop != kRowTerminator)
            ++stop;
        cell.clear();
        platform::ansi::appendDecodedUtf8(cell, p, size_t(stop - p));
        if (stop == end)
            break; // bytes after the last separator or terminator are dropped
        cells.push_back(std::move(cell));
        cell = std::string();
        if (*stop == kRowTerminator) {
            storeRow();
            cells.clear();
            ++row;
            if (table.rows() < row + 1)
                table.setRows(row + 1);
        }
        p = stop + 1;
    }
    if (!cells.empty())
        storeRow(); // a row cut short: its separated cells still land, as they always have
    table.setRows(table.rows() - 1);
    table.endBulkChange();
}

void checkShape(QByteArrayView bytes, const QString& path) {
    const auto refuse = [&](const QString& what) {
        throw platform::AppError(QStringLiteral("Файл таблицы %1 повреждён и не загружен: %2")
                                     .arg(QDir::toNativeSeparators(path), what));
    };
    const qsizetype rowLimit = qMax(kRowsAlwaysAllowed, bytes.size() / kMinBytesPerRow);
    qsizetype row = 0, cells = 0, cellStart = 0;
    const char* data = bytes.data();
    for (qsizetype i = 0; i <= bytes.size(); ++i) {
        const bool atEnd = i == bytes.size();
        if (!atEnd && data[i] != kCellSeparator && data[i] != kRowTerminator)
            continue;
        if (i - cellStart > kMaxCellBytes)
            refuse(QStringLiteral("ячейка в строке %1, колонке %2 длиной %3 байт (допустимо не больше %4)")
                       .arg(row)
                       .arg(cells)
                       .arg(i - cellStart)
                       .arg(kMaxCellBytes));
        if (atEnd)
            break;
        cellStart = i + 1;
        if (++cells > kMaxCellsPerRow)
            refuse(QStringLiteral("в строке %1 больше %2 ячеек").arg(row).arg(kMaxCellsPerRow));
        if (data[i] == kRowTerminator) {
            cells = 0;
            if (++row > rowLimit)
                refuse(QStringLiteral("больше %1 строк в файле размером %2 байт")
                           .arg(rowLimit)
                           .arg(bytes.size()));
        }
    }
}

QByteArray readChecked(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw platform::AppError(QStringLiteral("Не удалось открыть файл %1: %2")
                                     .arg(QDir::toNativeSeparators(path), f.errorString()));
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw platform::AppError(QStringLiteral("Не удалось прочитать файл %1: %2")
                                     .arg(QDir::toNativeSeparators(path), f.errorString()));
    checkShape(bytes, path);
    return bytes;
}

void load(WorkingTable& table, const QString& path) {
    decodeInto(table, readChecked(path));
}

} // namespace tablefile

} // namespace tavrel::table
