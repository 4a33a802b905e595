/*
 * Keeps bits packed eight to a byte, with bitCount as the limit that Test and Set check before
 * touching the storage. Resize and Free keep that count in step with the bytes.
 */
#include "render/context/BitSet.h"

BitSet::BitSet() { bytes.Init(1, 0, 0, 0, 1); }

BitSet::~BitSet() { Free(); }

bool BitSet::Resize(int32_t n) {
    if (n == bitCount) return true;
    if (n < 0) return false;
    const int32_t old = bitCount;
    // The count is set first and put back if the bytes cannot grow. Going from 10 to 16 bits stays
    // at 2 bytes and leaves the storage untouched.
    bitCount = n;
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

bool BitSet::Test(int32_t k) const {
    if (k < 0 || k >= bitCount) return false;
    const auto* b = static_cast<const uint8_t*>(bytes.data);
    return ((static_cast<uint32_t>(b[k >> 3]) >> static_cast<uint32_t>(k & 7)) & 1u) != 0;
}

void BitSet::Set(int32_t k, bool value) {
    if (k < 0 || k >= bitCount) return;
    auto* b = static_cast<uint8_t*>(bytes.data);
    const auto mask = static_cast<uint8_t>(1u << (k & 7));
    b[k >> 3] = static_cast<uint8_t>(value ? b[k >> 3] | mask : b[k >> 3] & ~mask);
}

void FillBitRange(BitSet& set, int32_t first, bool value) {
    if (first < 0) first = 0;
    int32_t k = first;
    for (; k < set.bitCount && (k & 7) != 0; ++k) set.Set(k, value);
    if (k >= set.bitCount) return;
    auto* b = static_cast<uint8_t*>(set.bytes.data);
    const int32_t byteEnd = static_cast<int32_t>((int64_t{set.bitCount} + 7) / 8);
    // The last byte is written whole, including its bits beyond bitCount.
    for (int32_t i = k >> 3; i < byteEnd; ++i) b[i] = value ? 0xFF : 0x00;
}
