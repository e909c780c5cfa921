#include "table/TableFile.h"
#include "platform/AppError.h"
#include "platform/AtomicFile.h"
#include "platform/Codepage.h"
#include "platform/Dialogs.h"
#include "table/WorkingTable.h"
#include <QDir>
#include <QFile>
#include <cstring>
#include <functional>
#include <vector>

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
    // A code page cell is its file bytes, and UTF-8 never takes fewer: the kept sizes bound the file.
    size_t bound = 0;
    for (int row = 0; row < rows; ++row)
        for (int c = 0; c < cols; ++c)
            bound += table.stored(c, row).bytes.size() + 1;
    r.bytes.resize(qsizetype(bound));
    char* out = r.bytes.data();
    for (int row = 0; row < rows; ++row) {
        for (int c = 0; c < cols; ++c) {
            const WorkingTable::Stored text = table.stored(c, row);
            if (r.badRow < 0 && holdsSeparatorByte(text.bytes)) {
                r.badRow = row;
                r.badColumn = c;
            }
            if (text.codepage) {
                if (!text.bytes.empty())
                    std::memcpy(out, text.bytes.data(), text.bytes.size());
                out += text.bytes.size();
            } else {
                char32_t bad = 0;
                size_t written = 0;
                const qsizetype n = platform::ansi::encodeFromUtf8(out, text.bytes, written, &bad);
                out += written;
                if (n > 0 && r.replaced == 0) {
                    r.replacedRow = row;
                    r.replacedColumn = c;
                    r.replacedChar = bad;
                }
                r.replaced += n;
            }
            *out++ = c + 1 < cols ? kCellSeparator : kRowTerminator;
        }
    }
    r.bytes.resize(out - r.bytes.data());
    return r;
}

bool save(const WorkingTable& table, const QString& path, platform::Dialogs& dialogs) {
    const EncodeResult r = encode(table);
    if (r.badRow >= 0) {
        const std::string text = table.cellUtf8(r.badColumn, r.badRow);
        const char32_t bad = text.find('\0') != std::string::npos ? 0 : 1;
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

namespace {

// Reads a table file's bytes over the table a piece at a time, in file order. The table keeps
// the cells in the file's code page, so they are copied, not converted.
class Decoder {
  public:
    explicit Decoder(WorkingTable& table) : table_(table) { table_.beginBulkChange(); }

    void feed(const char* p, qsizetype size) {
        const char* end = p + size;
        while (p < end) {
            const char* stop = p;
            while (stop < end && *stop != kCellSeparator && *stop != kRowTerminator)
                ++stop;
            text_.append(p, size_t(stop - p));
            if (stop == end)
                return; // the cell goes on in the next piece
            ends_.push_back(text_.size());
            if (*stop == kRowTerminator) {
                storeRow();
                text_.clear();
                ends_.clear();
                ++row_;
                if (table_.rows() < row_ + 1)
                    table_.setRows(row_ + 1);
            }
            p = stop + 1;
        }
    }

    // Bytes after the last separator or terminator are dropped.
    void finish() {
        if (!ends_.empty())
            storeRow(); // a row cut short: its separated cells still land, as they always have
        table_.setRows(table_.rows() - 1);
        table_.endBulkChange();
    }

  private:
    void storeRow() {
        if (table_.rows() < row_ + 1)
            table_.setRows(row_ + 1);
        table_.raiseColumns(int(ends_.size()));
        cells_.clear();
        size_t begin = 0;
        for (const size_t end : ends_) {
            cells_.emplace_back(text_.data() + begin, end - begin);
            begin = end;
        }
        table_.replaceRowPrefixCodepage(row_, cells_);
    }

    WorkingTable& table_;
    std::string text_;         // the row's cells so far, one after another
    std::vector<size_t> ends_; // where each of its ended cells ends in text_
    std::vector<std::string_view> cells_;
    int row_ = 0; // the file row being read, from 0
};

// Checks a table file's shape a piece at a time; `fileSize` is the whole file's.
class ShapeCheck {
  public:
    ShapeCheck(qsizetype fileSize, const QString& path)
        : path_(path), fileSize_(fileSize), rowLimit_(qMax(kRowsAlwaysAllowed, fileSize / kMinBytesPerRow)) {}

    void feed(const char* data, qsizetype size) {
        for (qsizetype i = 0; i < size; ++i, ++at_) {
            if (data[i] != kCellSeparator && data[i] != kRowTerminator)
                continue;
            checkCellLength();
            cellStart_ = at_ + 1;
            if (++cells_ > kMaxCellsPerRow)
                refuse(QStringLiteral("в строке %1 больше %2 ячеек").arg(row_).arg(kMaxCellsPerRow));
            if (data[i] == kRowTerminator) {
                cells_ = 0;
                if (++row_ > rowLimit_)
                    refuse(QStringLiteral("больше %1 строк в файле размером %2 байт")
                               .arg(rowLimit_)
                               .arg(fileSize_));
            }
        }
    }

    void finish() { checkCellLength(); }

  private:
    void checkCellLength() {
        if (at_ - cellStart_ > kMaxCellBytes)
            refuse(QStringLiteral("ячейка в строке %1, колонке %2 длиной %3 байт (допустимо не больше %4)")
                       .arg(row_)
                       .arg(cells_)
                       .arg(at_ - cellStart_)
                       .arg(kMaxCellBytes));
    }

    [[noreturn]] void refuse(const QString& what) {
        throw platform::AppError(QStringLiteral("Файл таблицы %1 повреждён и не загружен: %2")
                                     .arg(QDir::toNativeSeparators(path_), what));
    }

    QString path_;
    qsizetype fileSize_;
    qsizetype rowLimit_;
    qsizetype row_ = 0, cells_ = 0, cellStart_ = 0, at_ = 0;
};

} // namespace

void decodeInto(WorkingTable& table, QByteArrayView bytes) {
    Decoder decoder(table);
    decoder.feed(bytes.data(), bytes.size());
    decoder.finish();
}

void checkShape(QByteArrayView bytes, const QString& path) {
    ShapeCheck check(bytes.size(), path);
    check.feed(bytes.data(), bytes.size());
    check.finish();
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

// The file is read twice, a piece at a time: its shape is checked before the table changes, and
// the table then holds the only copy of its texts (a table of a million rows is 300 MB).
void load(WorkingTable& table, const QString& path) {
    QFile f(path);
    const auto fail = [&](const char* what) {
        throw platform::AppError(
            QString::fromUtf8(what).arg(QDir::toNativeSeparators(path), f.errorString()));
    };
    if (!f.open(QIODevice::ReadOnly))
        fail("Не удалось открыть файл %1: %2");
    const qsizetype size = qsizetype(f.size());
    std::vector<char> piece(size_t(4) << 20);
    const auto readAll = [&](const std::function<void(const char*, qsizetype)>& take) {
        qsizetype left = size;
        while (left > 0) {
            const qint64 n = f.read(piece.data(), qMin<qint64>(left, qint64(piece.size())));
            if (n < 0)
                fail("Не удалось прочитать файл %1: %2");
            if (n == 0)
                throw platform::AppError(
                    QStringLiteral("Не удалось прочитать файл %1: файл укоротился при чтении")
                        .arg(QDir::toNativeSeparators(path)));
            take(piece.data(), qsizetype(n));
            left -= qsizetype(n);
        }
    };
    ShapeCheck check(size, path);
    readAll([&](const char* data, qsizetype n) { check.feed(data, n); });
    check.finish();
    if (!f.seek(0))
        fail("Не удалось прочитать файл %1: %2");
    Decoder decoder(table);
    readAll([&](const char* data, qsizetype n) { decoder.feed(data, n); });
    decoder.finish();
}

} // namespace tablefile

} // namespace tavrel::table
