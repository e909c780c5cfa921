#include "office/embedded/FormulaReferences.h"
#include "office/embedded/CellAddress.h"
#include <algorithm>
#include <optional>
#include <string>

namespace tavrel::office::embedded {
namespace {

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Letters of a name: ASCII, the bytes of other UTF-8 letters, and what Excel allows in names.
bool isNameChar(char c) {
    return isAsciiLetter(c) || isDigit(c) || c == '_' || c == '.' || c == '$' || c == '\\' ||
           static_cast<unsigned char>(c) >= 0x80;
}

struct ColumnPart {
    int column = 0;
    bool fixed = false;
    bool hasRow = false;
};

// "$N$5", "N5", "$N" or "N" as its column; nothing for any other token.
std::optional<ColumnPart> columnOf(std::string_view token) {
    ColumnPart part;
    size_t i = 0;
    if (i < token.size() && token[i] == '$') {
        part.fixed = true;
        ++i;
    }
    const size_t lettersStart = i;
    int column = 0;
    while (i < token.size() && isAsciiLetter(token[i]) && i - lettersStart < 3) {
        const char upper = char(token[i] & ~0x20);
        column = column * 26 + (upper - 'A' + 1);
        ++i;
    }
    if (i == lettersStart || column > kMaxColumns)
        return std::nullopt;
    const bool fixedRow = i < token.size() && token[i] == '$';
    if (fixedRow)
        ++i;
    const size_t digitsStart = i;
    while (i < token.size() && isDigit(token[i]))
        ++i;
    part.column = column;
    part.hasRow = i > digitsStart;
    if (i != token.size() || (fixedRow && !part.hasRow))
        return std::nullopt;
    return part;
}

bool equalsUpper(std::string_view token, std::string_view upper) {
    if (token.size() != upper.size())
        return false;
    for (size_t i = 0; i < token.size(); ++i)
        if ((isAsciiLetter(token[i]) ? char(token[i] & ~0x20) : token[i]) != upper[i])
            return false;
    return true;
}

} // namespace

FormulaReferences FormulaReferences::shifted(int shift) const {
    FormulaReferences out = *this;
    for (Columns& c : out.columns) {
        if (!c.leftFixed)
            c.left += shift;
        if (!c.rightFixed)
            c.right += shift;
        if (c.left > c.right)
            std::swap(c.left, c.right);
    }
    return out;
}

bool FormulaReferences::touches(const std::set<int>& written) const {
    if (anyColumn)
        return true;
    return std::any_of(columns.begin(), columns.end(), [&](const Columns& c) {
        const auto at = written.lower_bound(c.left);
        return at != written.end() && *at <= c.right;
    });
}

FormulaReferences formulaReferences(std::string_view f) {
    FormulaReferences out;
    // The reference just read, while a ':' may still join it to the next one.
    std::optional<ColumnPart> previous;
    bool joined = false; // a ':' follows `previous`
    auto add = [&](const ColumnPart& left, const ColumnPart& right) {
        FormulaReferences::Columns c{left.column, right.column, left.fixed, right.fixed};
        if (c.left > c.right) {
            std::swap(c.left, c.right);
            std::swap(c.leftFixed, c.rightFixed);
        }
        out.columns.push_back(c);
    };
    auto flush = [&] {
        if (previous) {
            if (!previous->hasRow)
                out.anyColumn = true; // "N" alone is a name, not a column
            else
                add(*previous, *previous);
        }
        previous.reset();
        joined = false;
    };
    size_t i = 0;
    while (i < f.size()) {
        const char c = f[i];
        if (c == '"' || c == '\'') {
            // A string, or a quoted sheet name; a doubled quote stands for itself.
            flush();
            ++i;
            while (i < f.size()) {
                if (f[i] == c && (i + 1 >= f.size() || f[i + 1] != c))
                    break;
                i += f[i] == c ? 2 : 1;
            }
            ++i;
            if (c == '\'' && i < f.size() && f[i] == '!')
                ++i;
            continue;
        }
        if (c == '[') {
            flush();
            out.anyColumn = true; // a table's column or another workbook
            while (i < f.size() && f[i] != ']')
                ++i;
            ++i;
            continue;
        }
        if (c == ':' && previous) {
            joined = true;
            ++i;
            continue;
        }
        if (isDigit(c) || (c == '$' && i + 1 < f.size() && isDigit(f[i + 1]))) {
            // A number, or whole rows ("3:5", "$3:$5"), which take in every column.
            const size_t start = i;
            ++i;
            while (i < f.size() && (isDigit(f[i]) || f[i] == '.' || isAsciiLetter(f[i])))
                ++i;
            if ((i < f.size() && f[i] == ':') || (start > 0 && f[start - 1] == ':'))
                out.anyColumn = true;
            flush();
            continue;
        }
        if (isNameChar(c)) {
            const size_t start = i;
            while (i < f.size() && isNameChar(f[i]))
                ++i;
            const std::string_view token = f.substr(start, i - start);
            const char next = i < f.size() ? f[i] : '\0';
            if (next == '!')
                continue; // a sheet name: its reference follows
            if (next == '(') {
                flush();
                if (equalsUpper(token, "INDIRECT") || equalsUpper(token, "OFFSET"))
                    out.anyColumn = true;
                continue;
            }
            const std::optional<ColumnPart> ref = columnOf(token);
            if (ref && joined && previous) {
                if (ref->hasRow != previous->hasRow)
                    out.anyColumn = true;
                add(*previous, *ref);
                previous.reset();
                joined = false;
                continue;
            }
            flush();
            if (ref) {
                previous = ref;
                continue;
            }
            if (!equalsUpper(token, "TRUE") && !equalsUpper(token, "FALSE"))
                out.anyColumn = true; // a defined name
            continue;
        }
        flush();
        ++i;
    }
    flush();
    return out;
}

} // namespace tavrel::office::embedded
