#include "office/embedded/CellAddress.h"

namespace tavrel::office::embedded {

bool parseCellReference(std::string_view ref, int& row, int& column) {
    size_t i = 0;
    long long c = 0, r = 0;
    while (i < ref.size() && ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
        c = c * 26 + ((ref[i] | 0x20) - 'a' + 1);
        if (c > kMaxColumns)
            return false;
        ++i;
    }
    if (i < ref.size() && ref[i] == '$')
        ++i;
    const size_t digits = i;
    while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9') {
        r = r * 10 + (ref[i] - '0');
        if (r > kMaxRows)
            return false;
        ++i;
    }
    if (i != ref.size() || i == digits || r < 1)
        return false;
    row = int(r);
    column = int(c);
    return true;
}

QByteArray columnLetters(int column) {
    QByteArray out;
    for (int c = column; c > 0; c = (c - 1) / 26)
        out.prepend(char('A' + (c - 1) % 26));
    return out;
}

QByteArray cellReference(int row, int column) {
    return columnLetters(column) + QByteArray::number(row);
}

} // namespace tavrel::office::embedded
