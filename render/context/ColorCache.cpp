/*
 * Reduces a float colour to a packed 24-bit key, finds or builds the entry with that key, and
 * hands out its ramps. Lookup walks one bucket's chain and compares full keys; on a miss it builds
 * the entry in a raw block and links it at the chain's tail. The entries are constructed by hand
 * in those blocks, so Clear has to destroy and dispose of them by hand too. Changing the 16-bit
 * pixel format does not touch entries already built.
 */
#include "render/context/ColorCache.h"

#include <new>

#include "engine/port/PortMemory.h"
#include "render/context/PixelFormat16.h"
#include "render/raster/FixedPoint.h"

namespace {

constexpr double kQuantiseScale = 255.0;
constexpr double kQuantiseFraction = 65536.0;  // c x 255 is rounded to 1/65536 first
constexpr int32_t kLastShade = kColorRampHalf - 1;

// floor(c x 255) of c clamped to 0..1 (NaN counts as 0).
int32_t Quantise(float c) {
    double v = c;
    // Comparisons with NaN are false, so the negated test catches NaN as well; v < 0.0 would let
    // it through.
    if (!(v > 0.0)) v = 0.0;
    if (v > 1.0) v = 1.0;
    // The product carries 16 fraction bits, which the shift drops: 0.5 gives 127.5 x 65536 =
    // 8355840, and that shifted is 127.
    return ToFixed(v * kQuantiseScale * kQuantiseFraction) >> 16;
}

int32_t ChannelOf(uint32_t packed, int32_t shift) { return static_cast<int32_t>((packed >> shift) & 0xFFu); }

// One channel of the two 32-bit ramps at step i.
int32_t ShadeChannel(int32_t from, int32_t to, int32_t i) {
    if (i == 0) return from;
    // Needed because the formula falls short at the end: from 0 to 255 at step 255 gives 65025 >>
    // 8 = 254.
    if (i == kLastShade) return to;
    return from + (((to - from) * i) >> 8);
}
int32_t HighlightChannel(int32_t to, int32_t highlight, int32_t i) {
    // The halved step peaks at 127, so a highlight of 255 adds at most 32385 >> 8 = 126: the ramp
    // of black ends at mid grey, not white.
    const int32_t h = i > 1 ? (highlight * (i >> 1)) >> 8 : 0;
    return to + h < 255 ? to + h : 255;
}

uint16_t Pack16(uint32_t v) { return PackPixel16((v >> 19) & 31u, (v >> 11) & 31u, (v >> 3) & 31u); }

}  // namespace

void BuildColorRamps(ColorCacheEntry* entry, uint32_t from, uint32_t to, uint32_t highlight) {
    if (!entry) return;
    for (int32_t i = 0; i < kColorRampHalf; ++i) {
        uint32_t shade = 0, lighter = 0;
        for (int32_t shift = 0; shift <= 16; shift += 8) {
            const int32_t t = ChannelOf(to, shift);
            shade |= static_cast<uint32_t>(ShadeChannel(ChannelOf(from, shift), t, i)) << shift;
            lighter |= static_cast<uint32_t>(HighlightChannel(t, ChannelOf(highlight, shift), i)) << shift;
        }
        const size_t k = static_cast<size_t>(i);
        entry->shade()[k] = shade;
        entry->highlight()[k] = lighter;
        entry->shade16()[k] = Pack16(shade);
        entry->highlight16()[k] = Pack16(lighter);
    }
}

ColorCacheEntry* ColorCache::Lookup(const float colour[3], uint32_t key) {
    if (!colour) return nullptr;
    const int32_t qr = Quantise(colour[0]), qg = Quantise(colour[1]), qb = Quantise(colour[2]);
    const uint32_t packed = static_cast<uint32_t>(qr << 16 | qg << 8 | qb);
    // Different colours can share a bucket: (1, 0, 0) and (0, 2, 0) both land in 4, which is why
    // the chain walk compares the packed key.
    const size_t bucket = static_cast<size_t>(4 * qr + 2 * qg + qb);
    ColorCacheEntry* found = nullptr;
    ColorCacheEntry* tail = nullptr;
    for (ColorCacheEntry* e = buckets_[bucket]; e; e = e->next) {
        if (e->key == packed) {
            found = e;
            break;
        }
        tail = e;
    }
    if (!found) {
        void* block = PortNewBlock(static_cast<int32_t>(sizeof(ColorCacheEntry)), 0);
        if (!block) return nullptr;
        // The bound: the block is had before the cache is cleared, so a
        // refused block leaves everything as it was.
        if (entryCount_ >= kMaxEntries) {
            Clear();
            // The old tail was freed by Clear; the new entry must become the head of its bucket.
            tail = nullptr;
        }
        found = new (block) ColorCacheEntry;
        found->r = qr;
        found->g = qg;
        found->b = qb;
        BuildColorRamps(found, 0x000000, packed, 0xFFFFFF);
        found->key = packed;
        if (tail)
            tail->next = found;
        else
            buckets_[bucket] = found;
        ++entryCount_;
    }
    lastEntry = found;
    lastKey = key;
    return found;
}

void ColorCache::Clear() {
    for (ColorCacheEntry*& head : buckets_) {
        ColorCacheEntry* e = head;
        while (e) {
            // Read before the block is disposed of, since the link lives inside it.
            ColorCacheEntry* next = e->next;
            e->~ColorCacheEntry();
            PortDisposeBlock(e);
            e = next;
        }
        head = nullptr;
    }
    entryCount_ = 0;
    lastEntry = nullptr;
}

const ColorCacheEntry* ColorCache::BucketHead(int32_t bucket) const {
    if (bucket < 0 || bucket >= kBucketCount) return nullptr;
    return buckets_[bucket];
}
