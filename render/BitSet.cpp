/*
 * Pairs a bit count with byte storage and returns both to their constructed state on Free.
 */
#include "render/BitSet.h"

BitSet::BitSet() { bytes.Init(1, 0, 0, 0, 1); }

BitSet::~BitSet() { Free(); }

bool BitSet::Resize(int32_t n) {
    if (n == bitCount) return true;
    if (n < 0) return false;
    const int32_t old = bitCount;
    bitCount = n;
    // The sum is 64-bit because n + 7 could overflow int32_t; 9 bits give 2 bytes.
    const auto byteCount = static_cast<uint32_t>((int64_t{n} + 7) / 8);
    if (byteCount == bytes.count) return true;
    if (!bytes.SetCount(byteCount)) {
        bitCount = old;
        return false;
    }
    return true;
}

void BitSet::Free() {
    bytes.Free();
    bytes.Init(1, 0, 0, 0, 1);
    bitCount = 0;
}
