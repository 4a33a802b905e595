// Ramp and toon polygons drawn whole, compared with reference grids
// (tolerance 0) and checked pixel by pixel where a rule shows in one pixel.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <utility>
#include <string>

#include "base/ProcessState.h"
#include "render/context/ColorCache.h"
#include "render/context/PixelFormat16.h"
#include "render/raster/ToonSpanRasterizer.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/render/raster/RasterTestSupport.h"

namespace {

class RampImagesTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAllProcessState(); }
    void TearDown() override { ResetAllProcessState(); }
};

// The raw pixel values as a picture: 32-bit pixels as they are, 16-bit
// values in the low half, so a grid shows every bit.
Picture RawPicture(const RasterTarget& t) {
    Picture p;
    p.width = t.width;
    p.height = t.height;
    for (int32_t y = 0; y < t.height; ++y)
        for (int32_t x = 0; x < t.width; ++x) p.pixels.push_back(0xFF000000 | (t.Pixel(x, y) & 0xFFFFFF));
    return p;
}

// A ramp whose entry i is i (0x000..0x1FF): the pixels show the index.
struct IndexRamp {
    std::array<uint32_t, 512> r32{};
    std::array<uint16_t, 512> r16{};
    IndexRamp() {
        for (uint32_t i = 0; i < 512; ++i) {
            r32[i] = i;
            r16[i] = static_cast<uint16_t>(i);
        }
    }
};

void Aim(RampSpanRasterizer& r, RasterTarget& t, bool withDepth) {
    r.SetTarget(&t.descriptor);
    r.SetClipRectFrom(nullptr);
    r.depthBuffer = withDepth ? t.depth.data() : nullptr;
}

const uint32_t kRampQuad[] = {0, 1, 2, 3};

// A ramp or a toon rasteriser (their DrawSpans differ) with the index ramp
// and, for the toon, the three tones set.
std::unique_ptr<RampSpanRasterizer> RampOrToon(bool toon, const IndexRamp& ramp, uint32_t tones) {
    std::unique_ptr<RampSpanRasterizer> r;
    if (toon) {
        auto t = std::make_unique<ToonSpanRasterizer>();
        t->toneA = t->toneB = t->toneC = tones;
        r = std::move(t);
    } else {
        r = std::make_unique<RampSpanRasterizer>();
    }
    r->ramp32 = ramp.r32.data();
    r->ramp16 = ramp.r16.data();
    return r;
}

// The square (left, top)-(right, bottom) at depth z with one intensity.
void DrawSquare(RampSpanRasterizer& r, float left, float top, float right, float bottom, float intensity,
                float z = 0.5f) {
    const RasterPoint p[] = {{left, top, z}, {right, top, z}, {right, bottom, z}, {left, bottom, z}};
    const float i[] = {intensity, intensity, intensity, intensity};
    r.DrawPolygonFan(p, i, kRampQuad, nullptr, 4);
}

TEST_F(RampImagesTest, HalfIntensityDrawsTheFirstHighlightEntry) {
    ColorCache cache;
    const float colour[3] = {0.8f, 0.4f, 0.2f};
    const ColorCacheEntry* entry = cache.Lookup(colour, 1);
    ASSERT_NE(entry, nullptr);
    RasterTarget t(8, 6, 32);
    RampSpanRasterizer r;
    Aim(r, t, true);
    r.ramp32 = entry->ramp32;
    r.ramp16 = entry->ramp16;
    const RasterPoint p[] = {{0.3f, 0.2f, 0.5f}, {7.8f, 1.1f, 0.5f}, {2.5f, 5.9f, 0.5f}};
    const float i[] = {0.5f, 0.5f, 0.5f};
    const uint32_t idx[] = {0, 1, 2};
    r.DrawPolygon(p, i, idx, nullptr, 3);
    EXPECT_EQ(t.Pixel(3, 2), entry->highlight()[0]);
    EXPECT_EQ(t.Pixel(3, 2), 0xCC6633u);
    EXPECT_MATCHES_REFERENCE(RawPicture(t), "020-ramp-half-intensity.txt", 0);
}

// Four squares side by side at 0.2499, 0.25, 0.5 and 0.78125: toneA,
// toneB, toneC, white.
TEST_F(RampImagesTest, ToonTonesAndWhiteOn32BitsAndEach16BitLayout) {
    struct Case {
        const char* reference;
        int32_t bits;
        uint32_t green;
        uint32_t white;
    };
    const Case cases[] = {{"021-toon-tones-32.txt", 32, 0, 0xFFFFFF},
                          {"022-toon-tones-16-555.txt", 16, 5, 0x7FFF},
                          {"023-toon-tones-16-565.txt", 16, 6, 0xFFFF}};
    const float intensities[] = {0.2499f, 0.25f, 0.5f, 0.78125f};
    for (const Case& c : cases) {
        if (c.green) Set16BitPixelFormat(5, c.green, 5);
        RasterTarget t(16, 4, c.bits);
        ToonSpanRasterizer r;
        Aim(r, t, true);
        r.toneA = c.bits == 32 ? 0x202020 : PackPixel16(4, 4, 4);
        r.toneB = c.bits == 32 ? 0x606060 : PackPixel16(12, 12, 12);
        r.toneC = c.bits == 32 ? 0xA0A0A0 : PackPixel16(20, 20, 20);
        for (int32_t k = 0; k < 4; ++k)
            DrawSquare(r, 4.0f * static_cast<float>(k), 0, 4.0f * static_cast<float>(k + 1), 4, intensities[k]);
        const uint32_t expected[] = {r.toneA, r.toneB, r.toneC, c.white};
        for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(t.Pixel(4 * k + 1, 1), expected[k]) << c.reference << " " << k;
        EXPECT_MATCHES_REFERENCE(RawPicture(t), c.reference, 0);
    }
}

TEST_F(RampImagesTest, WithoutADepthBufferRampDrawsEveryPixelAndToonNothing) {
    IndexRamp ramp;
    for (int32_t bits : {32, 16})
        for (bool toon : {false, true}) {
            RasterTarget t(6, 6, bits);
            t.Fill(0x1234);
            std::unique_ptr<RampSpanRasterizer> r = RampOrToon(toon, ramp, 0x77);
            Aim(*r, t, false);
            // The equal depth of a redraw does not matter without a buffer.
            for (int32_t pass = 0; pass < 2; ++pass) DrawSquare(*r, 0, 0, 6, 6, 0.25f);
            for (int32_t y = 0; y < 6; ++y)
                for (int32_t x = 0; x < 6; ++x)
                    EXPECT_EQ(t.Pixel(x, y), toon ? 0x1234u : 128u) << bits << " toon " << toon << " " << x << ", " << y;
        }
}

TEST_F(RampImagesTest, AnEqualDepthFailsTheTest) {
    IndexRamp ramp;
    for (bool toon : {false, true})
        for (int32_t bits : {32, 16}) {
            RasterTarget t(6, 6, bits);
            std::unique_ptr<RampSpanRasterizer> r = RampOrToon(toon, ramp, 0x55);
            Aim(*r, t, true);
            DrawSquare(*r, 0, 0, 6, 6, 0.25f);
            const RasterTarget first(t);
            r->ramp32 = ramp.r32.data() + 1;
            r->ramp16 = ramp.r16.data() + 1;
            if (toon) {
                auto& t2 = static_cast<ToonSpanRasterizer&>(*r);
                t2.toneA = t2.toneB = t2.toneC = 0x66;
            }
            DrawSquare(*r, 0, 0, 6, 6, 0.25f);
            EXPECT_EQ(t.colour, first.colour) << "toon " << toon << " bits " << bits;
            // A hair nearer passes.
            DrawSquare(*r, 0, 0, 6, 6, 0.25f, 0.5001f);
            EXPECT_NE(t.colour, first.colour) << "toon " << toon << " bits " << bits;
        }
}

// Intensities 0.25 at corners 0, 1, 2 and 0.75 at corner 3: the triangle
// (0, 1, 2) is flat at index 128, (0, 2, 3) rises towards corner 3. One
// plane over the quad would tilt the upper half too.
TEST_F(RampImagesTest, AFanGivesEachTriangleItsOwnIntensityPlane) {
    IndexRamp ramp;
    RasterTarget t(9, 9, 32);
    RampSpanRasterizer r;
    Aim(r, t, true);
    r.ramp32 = ramp.r32.data();
    const RasterPoint p[] = {{0.5f, 0.5f, 0.5f}, {8.5f, 0.5f, 0.5f}, {8.5f, 8.5f, 0.5f}, {0.5f, 8.5f, 0.5f}};
    const float i[] = {0.25f, 0.25f, 0.25f, 0.75f};
    r.DrawPolygonFan(p, i, kRampQuad, nullptr, 4);
    EXPECT_EQ(t.Pixel(7, 1), 128u);
    EXPECT_EQ(t.Pixel(5, 2), 128u);
    // (1, 7): 6/8 of the way from the diagonal to corner 3: 0.25 + 0.5 x 6/8.
    EXPECT_EQ(t.Pixel(1, 7), 320u);
    EXPECT_MATCHES_REFERENCE(RawPicture(t), "024-ramp-fan-two-planes.txt", 0);
}

// Two triangles sharing the vertical edge x = 4.5 through pixel centres:
// the pixels of column 4 belong to the left triangle only, so either
// drawing order gives the same picture.
TEST_F(RampImagesTest, TrianglesSharingAVerticalEdgeDrawItsPixelsOnce) {
    const std::array<uint32_t, 512> left = [] {
        std::array<uint32_t, 512> a{};
        a.fill(0x111111);
        return a;
    }();
    const std::array<uint32_t, 512> right = [] {
        std::array<uint32_t, 512> a{};
        a.fill(0x222222);
        return a;
    }();
    const RasterPoint p[] = {{0.5f, 0.5f, 0.5f}, {4.5f, 0.5f, 0.5f}, {4.5f, 8.5f, 0.5f},
                             {8.5f, 8.5f, 0.5f}, {8.5f, 0.5f, 0.5f}};
    const uint32_t leftTriangle[] = {0, 1, 2}, rightTriangle[] = {1, 4, 3, 2};
    const float i[] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    RasterTarget pictures[2] = {RasterTarget(10, 10, 32), RasterTarget(10, 10, 32)};
    for (int32_t order = 0; order < 2; ++order) {
        RampSpanRasterizer r;
        Aim(r, pictures[order], false);
        for (int32_t k = 0; k < 2; ++k) {
            const bool drawLeft = (k == 0) == (order == 0);
            r.ramp32 = drawLeft ? left.data() : right.data();
            r.DrawPolygon(p, i, drawLeft ? leftTriangle : rightTriangle, nullptr, drawLeft ? 3 : 4);
        }
    }
    EXPECT_EQ(pictures[0].colour, pictures[1].colour);
    for (int32_t y = 1; y < 8; ++y) {
        EXPECT_EQ(pictures[0].Pixel(4, y), 0x111111u) << y;
        EXPECT_EQ(pictures[0].Pixel(5, y), 0x222222u) << y;
    }
    EXPECT_MATCHES_REFERENCE(RawPicture(pictures[0]), "025-ramp-shared-vertical-edge.txt", 0);
}

}  // namespace
