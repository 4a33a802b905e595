// A hash index over the keys of a chain of name rows.
//
// The translators compare a name with the rows of a chain in order and take
// the first equal row at or after some position. The index gives the same
// answer without the scan: the keys are bucketed by hash, and each bucket
// lists its positions in ascending order, so the first equal key found at or
// after the position is the one the ordered scan would meet first. Equal keys
// (localised texts may coincide, empty ones above all) stay apart by
// position.
//
// The index holds only hashes, lengths and positions in fixed arrays; the
// keys stay where they are and are read through a callable at lookup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// A hash of the text's bytes, eight at a time (names reach 95 bytes; a
// byte-serial hash would cost more than the rest of a lookup).
inline uint32_t NameHash(const char* text, size_t length) {
    uint64_t hash = 0x9E3779B97F4A7C15ull ^ length;
    size_t at = 0;
    for (; at + 8 <= length; at += 8) {
        uint64_t word;
        std::memcpy(&word, text + at, 8);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
    }
    uint64_t tail = 0;
    std::memcpy(&tail, text + at, length - at);
    hash = (hash ^ tail) * 0xC4CEB9FE1A85EC53ull;
    hash ^= hash >> 29;
    return static_cast<uint32_t>(hash);
}

inline constexpr int kNameIndexMissing = -1;

// Count keys in Buckets buckets (a power of two).
template <size_t Count, size_t Buckets>
class NameIndex {
    static_assert((Buckets & (Buckets - 1)) == 0, "bucket count must be a power of two");
    static_assert(Count < 65536, "positions are 16-bit");
    static constexpr int kCount = static_cast<int>(Count);
    static constexpr int kBuckets = static_cast<int>(Buckets);
    static constexpr uint32_t kMask = static_cast<uint32_t>(Buckets - 1);

public:
    // keyOf(position) gives the key text (zero-terminated) of each position.
    template <typename KeyOf>
    void Build(KeyOf keyOf) {
        uint32_t hashes[Count];
        uint16_t sizes[Buckets] = {};
        for (int pos = 0; pos < kCount; ++pos) {
            const char* key = keyOf(pos);
            hashes[pos] = NameHash(key, std::strlen(key));
            ++sizes[hashes[pos] & kMask];
        }
        bucketStart_[0] = 0;
        for (int b = 0; b < kBuckets; ++b)
            bucketStart_[b + 1] = static_cast<uint16_t>(bucketStart_[b] + sizes[b]);
        uint16_t fill[Buckets];
        for (int b = 0; b < kBuckets; ++b) fill[b] = bucketStart_[b];
        // Positions in ascending order, so each bucket lists them ascending.
        for (int pos = 0; pos < kCount; ++pos) {
            const uint16_t at = fill[hashes[pos] & kMask]++;
            positions_[at] = static_cast<uint16_t>(pos);
            hashes_[at] = hashes[pos];
        }
    }

    // The first position at or after from whose key equals text (length
    // bytes, hash NameHash(text, length)), or kNameIndexMissing.
    template <typename KeyOf>
    int FindFrom(const char* text, size_t length, uint32_t hash, int from, KeyOf keyOf) const {
        const uint32_t bucket = hash & kMask;
        for (int at = bucketStart_[bucket]; at < bucketStart_[bucket + 1]; ++at) {
            if (hashes_[at] != hash || positions_[at] < from) continue;
            const char* key = keyOf(positions_[at]);
            if (std::strncmp(key, text, length) == 0 && key[length] == '\0') return positions_[at];
        }
        return kNameIndexMissing;
    }

private:
    uint16_t bucketStart_[Buckets + 1] = {};
    uint16_t positions_[Count] = {};
    uint32_t hashes_[Count] = {};
};
