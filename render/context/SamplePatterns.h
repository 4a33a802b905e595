// The two tables of sub-pixel sample offsets of multi-sample frames.
//
// Pattern A has 207 entries, (0, 0) at entries 0 and 206, every entry
// within 0.874 of the origin; pattern B has 257 entries, (0, 0) at entry 0,
// every entry within 0.887. Entries 1 to 3 of each are fixed; the rest
// follow a golden-angle spiral (below), deterministic and evenly spread.
#pragma once

#include <cstdint>

inline constexpr int32_t kSamplePatternALast = 206;
inline constexpr int32_t kSamplePatternBLast = 256;

struct SampleOffset {
    float x = 0.0f;
    float y = 0.0f;
};

// Entry i, i clamped to 0..206.
SampleOffset SamplePatternA(int32_t i);
// Entry i, i clamped to 0..256.
SampleOffset SamplePatternB(int32_t i);
