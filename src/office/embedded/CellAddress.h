#pragma once
#include <QByteArray>
#include <string_view>

namespace tavrel::office::embedded {

constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

inline bool insideSheet(int row, int column) {
    return row >= 1 && row <= kMaxRows && column >= 1 && column <= kMaxColumns;
}

// "P14" → row 14, column 16; false for anything else (the letters are optional: "14" gives
// only the row, column 0).
bool parseCellReference(std::string_view ref, int& row, int& column);
// 16 → "P", 27 → "AA".
QByteArray columnLetters(int column);
// The column of a row's next <c> element: the one its `r` names, else the one after `previous`.
inline int nextCellColumn(std::string_view ref, int previous) {
    int row = 0, column = 0;
    return !ref.empty() && parseCellReference(ref, row, column) && column > 0 ? column : previous + 1;
}
QByteArray cellReference(int row, int column);

} // namespace tavrel::office::embedded
