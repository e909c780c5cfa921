// Any byte stream is either refused by the shape check with a message or loads into the working
// table without a crash, and what loads saves again: byte for byte when every row holds the same
// number of cells (at least the table's 11) and the file ends with a row. A cell then written
// with any bytes as UTF-8 reads back as written, and the row's other cells stay.
#include "platform/AppError.h"
#include "table/TableFile.h"
#include "table/WorkingTable.h"
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace tavrel::table;

namespace {
bool regular(QByteArrayView bytes) {
    if (bytes.isEmpty() || bytes.back() != tablefile::kRowTerminator)
        return false;
    qsizetype cells = 0, rowCells = -1;
    for (const char c : bytes) {
        if (c != tablefile::kCellSeparator && c != tablefile::kRowTerminator)
            continue;
        ++cells;
        if (c == tablefile::kRowTerminator) {
            if (cells < 11 || (rowCells >= 0 && cells != rowCells))
                return false;
            rowCells = cells;
            cells = 0;
        }
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        tablefile::checkShape(bytes, QStringLiteral("fuzz.db"));
    } catch (const tavrel::platform::AppError& e) {
        if (e.message().isEmpty())
            __builtin_trap(); // a refusal always says why
        return 0;
    }
    WorkingTable table;
    tablefile::decodeInto(table, bytes);
    const tablefile::EncodeResult again = tablefile::encode(table);
    if (again.replaced != 0)
        __builtin_trap(); // everything decoded from the code page encodes back
    if (regular(bytes) && again.bytes != bytes)
        __builtin_trap();

    const int row = table.rows() - 1, column = int(size % 13);
    std::vector<std::string> before;
    for (int c = 0; c < table.columns(); ++c)
        before.push_back(table.cellUtf8(c, row));
    const std::string written(reinterpret_cast<const char*>(data), std::min<size_t>(size, 40));
    table.setCellUtf8(column, row, written);
    for (int c = 0; c < table.columns(); ++c) {
        const std::string expected = c == column ? written : before[size_t(c)];
        std::string scratch;
        if (table.cellUtf8(c, row) != expected || table.cellUtf8(c, row, scratch) != expected ||
            table.isCellEmpty(c, row) != expected.empty())
            __builtin_trap();
    }
    return 0;
}
