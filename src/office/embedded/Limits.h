#pragma once
#include <cstdint>

namespace tavrel::office::embedded {

// Caps that keep a hostile or broken file from exhausting memory and time: the file itself,
// every part as it is inflated (counted while inflating, never taken from the archive's own
// headers), all parts of one file together, how many times its compressed size a part may
// inflate to once past the first few megabytes (a zip bomb is refused after those megabytes, not
// after the size caps), the number of archive entries, and the cell elements of one sheet.
// Sheets are read as they are inflated, so a sheet part costs its cells, not its size.
struct Limits {
    std::int64_t maxFileBytes = std::int64_t(512) << 20;
    std::int64_t maxPartBytes = std::int64_t(512) << 20;
    std::int64_t maxTotalBytes = std::int64_t(1) << 30;
    std::int64_t inflateRatioAfterBytes = std::int64_t(16) << 20;
    std::int64_t maxInflateRatio = 200;
    std::int64_t maxEntries = 100000;
    std::int64_t maxCellsPerSheet = 5000000;
};

} // namespace tavrel::office::embedded
