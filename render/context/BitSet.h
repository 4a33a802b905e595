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

    // Bit k lives in byte k / 8 under the mask 1 << (k % 8). Bits outside
    // 0 .. bitCount - 1 read as 0 and are not written.
    bool Test(int32_t k) const;
    void Set(int32_t k, bool value);
};

// Every bit from first to the end of the set becomes value: the single
// bits up to the next whole byte one by one, then whole bytes.
void FillBitRange(BitSet& set, int32_t first, bool value);
