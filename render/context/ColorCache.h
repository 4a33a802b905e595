// ColorCache: the shade ramps of the intensity-ramp display mode, one entry
// per quantised material colour, kept in a hash table of 2048 buckets.
//
// An entry holds 512 shades of its colour at 32 bits (0x00RRGGBB) and the
// same shades at 16 bits: entries 0 to 255 (shade) run from black up to the
// colour, 256 to 511 (highlight) from the colour towards white. The ramp
// rasteriser indexes the 512 shades by intensity >> 16.
//
// Lookup quantises each component (clamped to 0..1) to q = floor(c x 255),
// c x 255 first rounded to a multiple of 1/65536; the bucket is 4 qr + 2 qg
// + qb (0 to 1785, the buckets above stay empty) and the key qr << 16 | qg
// << 8 | qb. A miss makes an entry from a port pointer block and appends it
// to its bucket's chain; the 16-bit shades use the 16-bit pixel format in
// force at that moment and keep it.
//
// The cache is bounded: when it holds kMaxEntries entries, the next new
// colour clears it first (as Clear does) and starts again. A ramp taken
// from an entry is valid until the next Lookup or Clear.
//
// lastEntry and lastKey (the caller's key of the last successful lookup)
// let a caller skip the lookup while its colour stays the same; Clear
// resets lastEntry, never lastKey. A refused block makes Lookup answer null
// and changes nothing.
#pragma once

#include <cstdint>

inline constexpr int32_t kColorRampHalf = 256;
inline constexpr int32_t kColorRampSize = 2 * kColorRampHalf;

struct ColorCacheEntry {
    int32_t r = 0, g = 0, b = 0;           // the quantised colour, 0..255 each
    uint32_t key = 0;                      // r << 16 | g << 8 | b
    uint32_t ramp32[kColorRampSize] = {};  // shade, then highlight
    uint16_t ramp16[kColorRampSize] = {};  // the same in the 16-bit format
    ColorCacheEntry* next = nullptr;       // next entry of the same bucket

    uint32_t* shade() { return ramp32; }
    uint32_t* highlight() { return ramp32 + kColorRampHalf; }
    uint16_t* shade16() { return ramp16; }
    uint16_t* highlight16() { return ramp16 + kColorRampHalf; }
    const uint32_t* shade() const { return ramp32; }
    const uint32_t* highlight() const { return ramp32 + kColorRampHalf; }
    const uint16_t* shade16() const { return ramp16; }
    const uint16_t* highlight16() const { return ramp16 + kColorRampHalf; }
};

// Fills the four ramps of an entry from packed 0x00RRGGBB values, each
// channel on its own: shade[i] = from + ((to - from) x i >> 8) (from at 0,
// to at 255); highlight[i] = min(to + (highlight x (i >> 1) >> 8), 255)
// (to at 0 and 1); the 16-bit ramps pack the top five bits of each channel
// of the 32-bit value in the current 16-bit pixel format.
void BuildColorRamps(ColorCacheEntry* entry, uint32_t from, uint32_t to, uint32_t highlight);

class ColorCache {
public:
    static constexpr int32_t kBucketCount = 2048;
    static constexpr uint32_t kMaxEntries = 4096;

    ColorCache() = default;
    ColorCache(const ColorCache&) = delete;
    ColorCache& operator=(const ColorCache&) = delete;
    ~ColorCache() { Clear(); }

    // The entry of colour (red, green, blue, each 0..1); key is the
    // caller's own value for this colour, only stored in lastKey. Null when
    // a new entry cannot be had.
    ColorCacheEntry* Lookup(const float colour[3], uint32_t key);
    // Frees every entry; lastEntry becomes null.
    void Clear();

    uint32_t EntryCount() const { return entryCount_; }
    // The first entry of a bucket's chain (null for an empty bucket or an
    // index out of range).
    const ColorCacheEntry* BucketHead(int32_t bucket) const;

    ColorCacheEntry* lastEntry = nullptr;
    uint32_t lastKey = 0;

private:
    ColorCacheEntry* buckets_[kBucketCount] = {};
    uint32_t entryCount_ = 0;
};
