#pragma once

namespace tavrel::table {

// The eleven columns of the working table. Every reader and writer of a column names it here.
enum Column : int {
    KizFileName = 0, // "Имя КИЗ файла": the KIZ workbook the code came from
    ShortKiz = 1,    // "Короткий КИЗ": 13 characters of the KIZ code from its 4th
    NomCode = 2,     // "Код номенкл.": written by nothing, the operator's own
    KizCode = 3,     // "КИЗ код": the DataMatrix payload
    FullKizText = 4, // "Текст КИЗ код": the full KIZ text, brackets around the identifiers
    Barcode = 5,     // "Штрих код": the product barcode from the KIZ report
    Article = 6,     // "Артикул": "--" where the workbook has none
    StickerText = 7, // "Текст стикера": several lines
    Printed = 8,     // "Распечатано": any text marks the row as printed
    Identifier = 9,  // "Идентификатор"
    KizText = 10,    // "Текст КИЗ": may hold several lines
};

inline constexpr int kColumnCount = 11;

} // namespace tavrel::table
