#pragma once
#include <set>
#include <string_view>
#include <vector>

namespace tavrel::office::embedded {

// The columns a formula's text refers to, read without computing anything: cell references
// ("N5", "$N$5"), areas ("A5:Z5" takes in every column between) and whole columns ("N:N").
// Whatever cannot be placed by its text alone — a defined name, a table's column, INDIRECT,
// OFFSET, whole rows — makes the formula refer to "any column".
struct FormulaReferences {
    struct Columns {
        int left = 0;
        int right = 0;
        bool leftFixed = false; // "$N": stays when the formula is copied sideways
        bool rightFixed = false;
    };
    std::vector<Columns> columns;
    bool anyColumn = false;

    // The references of the same formula copied `shift` columns to the right (the cells of a
    // shared formula keep only the first cell's text).
    FormulaReferences shifted(int shift) const;
    // Whether any reference takes in one of the columns.
    bool touches(const std::set<int>& columns) const;
};

FormulaReferences formulaReferences(std::string_view formula);

} // namespace tavrel::office::embedded
