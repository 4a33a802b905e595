// The colour cache: quantisation, buckets, the ramps, the 16-bit formats,
// a refused block and the bound on its entries.
#include "render/context/ColorCache.h"

#include <gtest/gtest.h>

#include "base/ProcessState.h"
#include "engine/port/PortContext.h"
#include "engine/port/PortMemory.h"
#include "render/context/PixelFormat16.h"
#include "render/raster/RampSpanRasterizer.h"
#include "tests/render/raster/RasterTestSupport.h"

namespace {

class ColorCacheTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAllProcessState(); }
    void TearDown() override { ResetAllProcessState(); }
};

// The key argument is only remembered as the cache's lastKey; an entry's own key is its quantised
// colour.
ColorCacheEntry* LookUp(ColorCache& cache, float r, float g, float b, uint32_t key = 0) {
    const float colour[3] = {r, g, b};
    return cache.Lookup(colour, key);
}

TEST_F(ColorCacheTest, WhiteIsFoundAgainInItsBucket) {
    ColorCache cache;
    ColorCacheEntry* e = LookUp(cache, 1, 1, 1, 42);
    ASSERT_NE(e, nullptr);
    // A hit returns the same entry for a different caller key, yet it still moves lastKey on to
    // 43.
    EXPECT_EQ(LookUp(cache, 1, 1, 1, 43), e);
    EXPECT_EQ(cache.EntryCount(), 1u);
    EXPECT_EQ(e->key, 0xFFFFFFu);
    // The bucket numbers in these tests fit 4r + 2g + b: white gives 7 x 255 = 1785 and black
    // gives 0.
    EXPECT_EQ(cache.BucketHead(1785), e);
    EXPECT_EQ(e->shade()[255], 0x00FFFFFFu);
    EXPECT_EQ(e->highlight()[0], 0x00FFFFFFu);
    EXPECT_EQ(cache.lastEntry, e);
    EXPECT_EQ(cache.lastKey, 43u);
}

TEST_F(ColorCacheTest, QuantisationAndTheTwoRamps) {
    struct Case {
        const char* label;
        float r, g, b;
        uint32_t key;
        size_t index;
        uint32_t shade, highlight;
    };
    // Channels are clamped to 0 .. 1 and floored: 0.5 x 255 = 127.5 becomes 0x7F. For 0xCC6633 at
    // index 200, shade red is 204 x 200 / 256 = 159 = 0x9F. Highlight adds 200 x 127 / 256 = 99,
    // so green is 102 + 99 = 0xC9 and red stops at 0xFF.
    const Case cases[] = {
        {"grey 0.5 floors to 127", 0.5f, 0.5f, 0.5f, 0x7F7F7F, 128, 0x3F3F3F, 0xBEBEBE},
        {"grey 0.5 at the top", 0.5f, 0.5f, 0.5f, 0x7F7F7F, 255, 0x7F7F7F, 0xFDFDFD},
        {"black", 0, 0, 0, 0, 255, 0, 0x7E7E7E},
        {"out of range clamps", -3.0f, 7.0f, 0.2f, 0x00FF33, 2, 0x000100, 0x00FF33},
        {"highlight clamps per channel", 0.8f, 0.4f, 0.2f, 0xCC6633, 200, 0x9F4F27, 0xFFC996},
    };
    for (const Case& c : cases) {
        ColorCache cache;
        const ColorCacheEntry* e = LookUp(cache, c.r, c.g, c.b);
        ASSERT_NE(e, nullptr) << c.label;
        EXPECT_EQ(e->key, c.key) << c.label;
        EXPECT_EQ(static_cast<uint32_t>(e->r << 16 | e->g << 8 | e->b), c.key) << c.label;
        EXPECT_EQ(e->shade()[0], 0u) << c.label;
        EXPECT_EQ(e->shade()[c.index], c.shade) << c.label;
        EXPECT_EQ(e->highlight()[c.index], c.highlight) << c.label;
    }
}

TEST_F(ColorCacheTest, ColoursOfOneBucketChainAsTwoEntries) {
    ColorCache cache;
    // Red 51 x 4 and green 102 x 2 both give bucket 204. The newer entry hangs behind the older
    // one, so finding green means walking past red and comparing keys.
    ColorCacheEntry* red = LookUp(cache, 0.2f, 0, 0);
    ColorCacheEntry* green = LookUp(cache, 0, 0.4f, 0);
    ASSERT_NE(red, nullptr);
    ASSERT_NE(green, nullptr);
    EXPECT_NE(red, green);
    EXPECT_EQ(red->key, 0x330000u);
    EXPECT_EQ(green->key, 0x006600u);
    EXPECT_EQ(cache.BucketHead(204), red);
    EXPECT_EQ(red->next, green);
    EXPECT_EQ(LookUp(cache, 0, 0.4f, 0), green);
    EXPECT_EQ(cache.EntryCount(), 2u);
}

TEST_F(ColorCacheTest, SixteenBitRampsFollowTheFormatInForceWhenMade) {
    ColorCache cache;
    // This entry is made before the format changes, so its 16-bit ramps are packed in the layout a
    // reset leaves in force.
    ColorCacheEntry* made555 = LookUp(cache, 1, 1, 1);
    ASSERT_TRUE(Set16BitPixelFormat(5, 6, 5));
    ColorCacheEntry* made565 = LookUp(cache, 0.6f, 0.6f, 0.6f);
    ASSERT_NE(made565, nullptr);
    for (size_t i = 0; i < 512; ++i) {
        EXPECT_EQ(made565->ramp16[i] & 0x0020, 0) << i;  // green's lowest bit
        const uint32_t v = made565->ramp32[i];
        // Green keeps just its top five bits even in 5-6-5 and is shifted by 6 instead of 5, which
        // leaves bit 5 at 0.
        EXPECT_EQ(made565->ramp16[i], ((v >> 19 & 31) << 11) | ((v >> 11 & 31) << 6) | (v >> 3 & 31)) << i;
    }
    // Made in 5-5-5, kept after the change: white's shade is 0x7FFF.
    EXPECT_EQ(made555->shade16()[255], 0x7FFF);
    EXPECT_EQ(made555->highlight16()[255], 0x7FFF);
    // A hit does not rebuild the ramps, so an entry older than a format change goes on holding
    // pixels in the old layout.
    EXPECT_EQ(LookUp(cache, 1, 1, 1), made555);
    EXPECT_EQ(made555->shade16()[255], 0x7FFF);
}

void* RefuseBlock(int32_t, uint8_t) { return nullptr; }

TEST_F(ColorCacheTest, ARefusedBlockLeavesTheCacheAsItWas) {
    ColorCache cache;
    ColorCacheEntry* kept = LookUp(cache, 0.3f, 0.3f, 0.3f, 7);
    PortMemoryFunctions refusing;
    refusing.NewPointer = &RefuseBlock;
    refusing.DisposePointer = [](void*) {};
    refusing.PointerSize = [](void*) -> int32_t { return 0; };
    refusing.enabled = 1;
    ASSERT_TRUE(SetPortAllocator(&refusing));
    ColorCacheEntry* refused = LookUp(cache, 0.9f, 0.1f, 0.1f, 8);
    // The refusing functions are taken out before the checks and before the cache is destroyed,
    // because their DisposePointer frees nothing.
    PortContextUnregister();
    EXPECT_EQ(refused, nullptr);
    // lastEntry and lastKey may move only once an entry exists; otherwise key 8 would be paired
    // with the colour of key 7.
    EXPECT_EQ(cache.lastEntry, kept);
    EXPECT_EQ(cache.lastKey, 7u);
    EXPECT_EQ(cache.EntryCount(), 1u);
    EXPECT_EQ(LookUp(cache, 0.3f, 0.3f, 0.3f), kept);
}

// An animated colour makes a new entry every frame: the cache starts again
// at its bound, and the ramps of the new entry draw.
TEST_F(ColorCacheTest, TheColourAfterTheBoundClearsTheCacheAndDrawingGoesOn) {
    ColorCache cache;
    uint32_t made = 0;
    // The loops offer at most 256 x 16 = 4096 different colours, so kMaxEntries must not be raised
    // above that without widening them.
    for (uint32_t r = 0; r < 256 && made < ColorCache::kMaxEntries; ++r)
        for (uint32_t g = 0; g < 16 && made < ColorCache::kMaxEntries; ++g, ++made)
            ASSERT_NE(LookUp(cache, static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, 0), nullptr);
    EXPECT_EQ(cache.EntryCount(), ColorCache::kMaxEntries);
    const ColorCacheEntry* first = LookUp(cache, 0, 0, 0);
    EXPECT_EQ(cache.EntryCount(), ColorCache::kMaxEntries);  // found, nothing made
    EXPECT_EQ(first->key, 0u);

    // A miss at the bound clears the whole cache before the new entry is added, so pointers from
    // earlier lookups, such as first, must not be used after this call.
    ColorCacheEntry* next = LookUp(cache, 0.5f, 0.5f, 1.0f, 99);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(cache.EntryCount(), 1u);
    EXPECT_EQ(cache.lastEntry, next);
    EXPECT_EQ(cache.lastKey, 99u);
    EXPECT_EQ(cache.BucketHead(0), nullptr);  // black went with the rest
    EXPECT_EQ(next->key, 0x7F7FFFu);

    RasterTarget t(4, 4, 32);
    RampSpanRasterizer r;
    r.SetTarget(&t.descriptor);
    r.SetClipRectFrom(nullptr);
    r.ramp32 = next->ramp32;
    const RasterPoint p[] = {{0, 0, 0.5f}, {4, 0, 0.5f}, {4, 4, 0.5f}, {0, 4, 0.5f}};
    // Intensity 0.5 falls at the middle of the 512-entry ramp, where the shades end and the
    // highlights begin. Both sides of that border hold the colour itself, so the pixel must equal
    // the entry's key.
    const float i[] = {0.5f, 0.5f, 0.5f, 0.5f};
    const uint32_t idx[] = {0, 1, 2, 3};
    r.DrawPolygonFan(p, i, idx, nullptr, 4);
    EXPECT_EQ(t.Pixel(2, 2), 0x7F7FFFu);
}

}  // namespace
