// BitSet: a growable set of bits over a GrowArray of bytes.
#pragma once

#include <cstdint>

#include "engine/port/GrowArray.h"

struct BitSet {
    GrowArray bytes;
    int32_t bitCount = 0;

    BitSet();
    BitSet(const BitSet&) = delete;
    BitSet& operator=(const BitSet&) = delete;
    ~BitSet();

    // Sets the bit count; the byte storage changes only when the number of
    // bytes ((n + 7) / 8) does. False (count kept) when it cannot grow or n
    // is negative.
    bool Resize(int32_t n);
    // Frees the byte storage; no bits after.
    void Free();
};
