#pragma once
#include <QByteArray>
#include <QString>

namespace tavrel::platform {
class Dialogs;
}

namespace tavrel::table {

class WorkingTable;

// The table file: every cell in the ANSI code page, 0x00 after every cell but a row's last,
// 0x01 after the last cell of every row. No header, no counts, no escapes.
namespace tablefile {

inline constexpr char kCellSeparator = '\x00';
inline constexpr char kRowTerminator = '\x01';

// What encoding a table found: a cell the format cannot hold, or characters the code page lacks.
struct EncodeResult {
    QByteArray bytes;
    int badRow = -1, badColumn = -1; // first cell holding U+0000 or U+0001
    qsizetype replaced = 0;          // characters written as "?"
    int replacedRow = -1, replacedColumn = -1;
    char32_t replacedChar = 0;
};

EncodeResult encode(const WorkingTable& table);

// Writes the table to `path` through a temporary file renamed into place, so the previous
// file survives any failure. Refuses a cell with U+0000 or U+0001 (naming row and column);
// for characters the code page lacks, asks whether to save with "?" in their place.
// Returns false when the operator declined. Throws AppError on refusal or a write failure.
bool save(const WorkingTable& table, const QString& path, platform::Dialogs& dialogs);

// Reads `bytes` over the table exactly as the desk's grid always has: rows and columns grow as
// the file needs, cells the file does not reach keep their texts, and at the end the row count
// drops by one (the row the last terminator opened).
void decodeInto(WorkingTable& table, QByteArrayView bytes);

// Limits of a table file's shape, far above any desk's file (11 cells to a row, codes and names
// of a few hundred bytes). A file outside them is damaged or not a table file: loading it would
// fill memory and stall the window, so it is refused before the table is touched.
inline constexpr qsizetype kMaxCellsPerRow = 1024;
inline constexpr qsizetype kMaxCellBytes = 1024 * 1024;
// Rows may exceed the file size divided by this only in a small file (a desk row takes at least
// 11 bytes: its separators and terminator).
inline constexpr qsizetype kMinBytesPerRow = 8;
inline constexpr qsizetype kRowsAlwaysAllowed = 10'000;

// Throws AppError naming `path` and what is wrong when `bytes` lie outside the limits above.
void checkShape(QByteArrayView bytes, const QString& path);

// The whole file, its shape checked; throws AppError when it cannot be read or is refused.
QByteArray readChecked(const QString& path);

// readChecked, then decodeInto: a refused file leaves the table as it was.
void load(WorkingTable& table, const QString& path);

} // namespace tablefile

} // namespace tavrel::table
