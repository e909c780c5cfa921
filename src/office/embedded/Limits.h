#pragma once
#include <cstdint>

namespace tavrel::office::embedded {

// Caps that keep a hostile or broken file from exhausting memory: the file itself, every part
// as it is inflated (counted while inflating, never taken from the archive's own headers), all
// parts of one file together, and the number of archive entries.
struct Limits {
    std::int64_t maxFileBytes = std::int64_t(512) << 20;
    std::int64_t maxPartBytes = std::int64_t(512) << 20;
    std::int64_t maxTotalBytes = std::int64_t(1) << 30;
    std::int64_t maxEntries = 100000;
};

} // namespace tavrel::office::embedded
