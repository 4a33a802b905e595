// The polygon filler: its edge set-up, Gouraud planes, the two depth modes,
// the targets it refuses, and polygons larger than its edge tables.
#include "render/raster/PolygonFiller.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "base/ProcessState.h"
#include "render/context/RenderState.h"

namespace {

constexpr int32_t kFillSide = 32;
constexpr int32_t kFillHalfDepth = 1 << 26;  // 1/2 in 2^-27

class PolygonFillerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAllProcessState();
        filler = CurrentPolygonFiller();
        ASSERT_NE(filler, nullptr);
        pixels.assign(kFillSide * kFillSide, kBackground);
        depth.assign(kFillSide * kFillSide, INT_MIN);
        target.Init(reinterpret_cast<uint8_t*>(pixels.data()), kFillSide * 4, kFillSide, kFillSide, 32, 32, 4, 1, 0);
        ASSERT_NE(filler->SetTarget(&target), nullptr);
        filler->SetClipRect(0, 0, kFillSide, kFillSide);
        filler->SetDepthBuffer(depth.data());
    }
    void TearDown() override { ResetAllProcessState(); }

    static size_t At(int32_t x, int32_t y) { return static_cast<size_t>(y * kFillSide + x); }
    uint32_t Pixel(int32_t x, int32_t y) const { return pixels[At(x, y)]; }
    int32_t Depth(int32_t x, int32_t y) const { return depth[At(x, y)]; }
    int32_t Drawn() const {
        int32_t n = 0;
        for (uint32_t p : pixels) n += p != kBackground ? 1 : 0;
        return n;
    }
    // The axis-aligned rectangle (x0, y0) to (x1, y1) at one depth and one
    // colour.
    void Rectangle(float x0, float y0, float x1, float y1, float z, RasterColor c) {
        const RasterPoint p[4] = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
        const RasterColor colours[4] = {c, c, c, c};
        filler->DrawGouraudPolygon(p, colours, corners, 4);
    }

    static constexpr uint32_t kBackground = 0xFF123456u;
    const uint32_t corners[4] = {0, 1, 2, 3};
    PolygonFiller* filler = nullptr;
    std::vector<uint32_t> pixels;
    std::vector<int32_t> depth;
    ImageDescriptor target;
};

TEST_F(PolygonFillerTest, OneInstanceInTheRenderState) {
    EXPECT_EQ(CurrentPolygonFiller(), filler);
    EXPECT_EQ(filler->mode, kFillerModeDepth);
    EXPECT_EQ(filler->textureScalePair[0], 1.0f);
}

// Corners 0 to 2 on one line (D = 0): zero gradients, so every pixel takes
// the colour and depth (plus the bias) of corner 0's pixel.
TEST_F(PolygonFillerTest, CollinearFirstCornersFillWithTheOriginValues) {
    filler->SetDepthBias(5);
    const RasterPoint p[5] = {{2, 2, 0.5f}, {6, 2, 0.25f}, {10, 2, 0.125f}, {10, 10, 0.75f}, {2, 10, 0.3f}};
    const RasterColor c[5] = {{0.5f, 0.25f, 0.75f}, {1, 1, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const uint32_t indices[5] = {0, 1, 2, 3, 4};
    filler->DrawGouraudPolygon(p, c, indices, 5);
    EXPECT_EQ(Drawn(), 64);
    for (int32_t y = 2; y < 10; ++y) {
        for (int32_t x = 2; x < 10; ++x) {
            EXPECT_EQ(Pixel(x, y), 0x8040C0u) << x << "," << y;
            EXPECT_EQ(Depth(x, y), kFillHalfDepth + 5) << x << "," << y;
        }
    }
}

// Mode 14 writes where the stored depth is less than the new one, strictly;
// mode 2 writes colour everywhere and leaves the depth buffer.
TEST_F(PolygonFillerTest, DepthModes) {
    struct Case {
        const char* what;
        int32_t mode;
        int32_t stored;
        bool written;
        int32_t depthAfter;
    };
    const Case cases[] = {
        {"14, stored farther", kFillerModeDepth, kFillHalfDepth - 1, true, kFillHalfDepth},
        {"14, stored equal", kFillerModeDepth, kFillHalfDepth, false, kFillHalfDepth},
        {"14, stored nearer", kFillerModeDepth, kFillHalfDepth + 1, false, kFillHalfDepth + 1},
        {"2, stored nearer", kFillerModeColor, kFillHalfDepth + 1, true, kFillHalfDepth + 1},
        {"2, stored farther", kFillerModeColor, INT_MIN, true, INT_MIN},
        {"any other mode", 7, INT_MIN, false, INT_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::fill(pixels.begin(), pixels.end(), kBackground);
        std::fill(depth.begin(), depth.end(), c.stored);
        filler->mode = c.mode;
        Rectangle(4, 4, 8, 8, 0.5f, {0.25f, 0.5f, 1.0f});
        EXPECT_EQ(Drawn(), c.written ? 16 : 0);
        EXPECT_EQ(Pixel(5, 5), c.written ? 0x4080FFu : kBackground);
        EXPECT_EQ(Depth(5, 5), c.depthAfter);
        EXPECT_EQ(Depth(0, 0), c.stored) << "outside the polygon";
    }
}

// Both span ends round at + 2048: a pixel whose centre lies on the left
// edge is left out, one whose centre lies on the right edge drawn... up to
// the exclusive end; rows likewise start below a centre on the top edge.
TEST_F(PolygonFillerTest, EdgesRoundToPixelCentres) {
    struct Case {
        const char* what;
        float left, right;
        int32_t first, end;
    };
    const Case cases[] = {
        {"left at k + 0.5 starts at k + 1", 2.5f, 6.0f, 3, 6},
        {"left just before k + 0.5 starts at k", 2.49f, 6.0f, 2, 6},
        {"right at k + 0.5 ends after k", 2.0f, 6.5f, 2, 7},
        {"left past the clip", -3.0f, 4.0f, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::fill(pixels.begin(), pixels.end(), kBackground);
        std::fill(depth.begin(), depth.end(), INT_MIN);
        Rectangle(c.left, 4.5f, c.right, 8.5f, 0.5f, {1, 1, 1});
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 12; ++x)
                EXPECT_EQ(Pixel(x, y) != kBackground, x >= c.first && x < c.end && y >= 5 && y < 9) << x << "," << y;
    }
}

// A slanted right edge: corner (8.5, 8) below (0.5, 0); the x at each row
// centre is y + 1, so row y holds pixels 1 to y.
TEST_F(PolygonFillerTest, SlantedEdgeStepsOnePixelARow) {
    const RasterPoint p[3] = {{0.5f, 0, 0.5f}, {8.5f, 8, 0.5f}, {0.5f, 8, 0.5f}};
    const RasterColor c[3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    const uint32_t indices[3] = {0, 1, 2};
    filler->DrawGouraudPolygon(p, c, indices, 3);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x)
            EXPECT_EQ(Pixel(x, y) != kBackground, y < 8 && x >= 1 && x <= y) << x << "," << y;
}

// Red rises by 1/16 a pixel from 0 at x = 0; DrawPolygon draws with those
// gradients, and with zero ones before any Gouraud set-up.
TEST_F(PolygonFillerTest, DrawPolygonUsesTheLastGouraudGradients) {
    filler->mode = kFillerModeColor;
    const RasterPoint square[4] = {{8, 2, 0.5f}, {12, 2, 0.5f}, {12, 3, 0.5f}, {8, 3, 0.5f}};
    filler->DrawPolygon(square, corners, 4);
    for (int32_t x = 8; x < 12; ++x) EXPECT_EQ(Pixel(x, 2), 0u) << "zero planes, x " << x;

    const RasterPoint p[3] = {{0, 0, 0.5f}, {16, 0, 0.5f}, {0, 16, 0.5f}};
    const RasterColor c[3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}};
    const uint32_t indices[3] = {0, 1, 2};
    filler->DrawGouraudPolygon(p, c, indices, 3);
    // At a pixel centre x + 0.5 red is (x + 0.5) / 16: 2^20 + x x 2^21.
    EXPECT_EQ(filler->Record().originC[0], 1 << 20);
    EXPECT_EQ(filler->Record().dcdx[0], 1 << 21);
    const RasterPoint further[4] = {{8, 20, 0.5f}, {12, 20, 0.5f}, {12, 21, 0.5f}, {8, 21, 0.5f}};
    filler->DrawPolygon(further, corners, 4);
    for (int32_t x = 8; x < 12; ++x) EXPECT_EQ(Pixel(x, 20), static_cast<uint32_t>(8 + 16 * x) << 16) << x;
}

// A channel at 1.0 or beyond is 255 and one below 0 is 0; neither spills
// into its neighbour.
TEST_F(PolygonFillerTest, ChannelsSaturateToTheirByte) {
    struct Case {
        const char* what;
        RasterColor colour;
        uint32_t pixel;
    };
    const Case cases[] = {{"white", {1, 1, 1}, 0xFFFFFFu},
                          {"past 1", {1.5f, 0.5f, 2.0f}, 0xFF80FFu},
                          {"below 0", {-0.25f, 0.5f, -1.0f}, 0x008000u}};
    filler->mode = kFillerModeColor;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rectangle(4, 4, 8, 8, 0.5f, c.colour);
        EXPECT_EQ(Pixel(5, 5), c.pixel);
    }
}

TEST_F(PolygonFillerTest, DrawsNothingWithoutA32BitTargetOrTheDepthBufferItNeeds) {
    std::vector<uint16_t> pixels16(kFillSide * kFillSide, 0x1234);
    ImageDescriptor target16;
    target16.Init(reinterpret_cast<uint8_t*>(pixels16.data()), kFillSide * 2, kFillSide, kFillSide, 16, 16, 2, 1, 10);
    EXPECT_EQ(filler->SetTarget(&target16), nullptr);
    for (int32_t mode : {kFillerModeDepth, kFillerModeColor}) {
        filler->mode = mode;
        Rectangle(4, 4, 8, 8, 0.5f, {1, 1, 1});
    }
    for (uint16_t p : pixels16) ASSERT_EQ(p, 0x1234);
    EXPECT_EQ(Drawn(), 0);

    ASSERT_NE(filler->SetTarget(&target), nullptr);
    filler->SetClipRect(0, 0, kFillSide, kFillSide);
    filler->SetDepthBuffer(nullptr);
    filler->mode = kFillerModeDepth;
    Rectangle(4, 4, 8, 8, 0.5f, {1, 1, 1});
    EXPECT_EQ(Drawn(), 0) << "mode 14 without a depth buffer";
    filler->mode = kFillerModeColor;
    Rectangle(4, 4, 8, 8, 0.5f, {1, 1, 1});
    EXPECT_EQ(Drawn(), 16) << "mode 2 needs none";

    // Too few corners or no arrays: the vertex count back, nothing drawn.
    EXPECT_EQ(filler->DrawPolygon(nullptr, corners, 4), 4);
    EXPECT_EQ(filler->DrawGouraudPolygon(nullptr, nullptr, corners, 2), 2);
}

TEST_F(PolygonFillerTest, ClipRectangleStaysInsideTheTarget) {
    filler->SetClipRect(-5, -5, 1000, 1000);
    EXPECT_EQ(filler->ClipRect(), (PortRect{0, 0, kFillSide, kFillSide}));
    filler->SetClipRect(4, 4, 8, 8);
    filler->mode = kFillerModeColor;
    Rectangle(-100, -100, 100, 100, 0.5f, {1, 1, 1});
    EXPECT_EQ(Drawn(), 16);
}

TEST_F(PolygonFillerTest, TextureFieldsFollowTheDescriptorAndScaleFactors) {
    ImageDescriptor texture;
    texture.Init(nullptr, 256, 64, 32, 32, 32, 4, 1, 0);
    filler->useTexture = 1;
    filler->textureScaleFactors[0] = 2.0f;
    filler->SetTexture(&texture);
    EXPECT_EQ(filler->textureWidthMask, 63u);
    EXPECT_EQ(filler->textureHeightMask, 31u);
    EXPECT_EQ(filler->textureScalePair[0], 31.5f);
    EXPECT_EQ(filler->textureScalePair[1], 7.75f);
    filler->SetTexture(nullptr);
    EXPECT_EQ(filler->texture.valid, 0);
    EXPECT_EQ(filler->useTexture, 0);
}

// 300 corners on a circle of radius 14 round (16, 16), more than the edge
// tables hold: drawn as the fan (0, k - 1, k), the same pixels as those
// triangles drawn one by one, and the whole disc.
TEST_F(PolygonFillerTest, PolygonBeyondTheEdgeTablesIsDrawnAsItsFan) {
    constexpr int32_t kCorners = 300;
    std::vector<RasterPoint> p;
    std::vector<RasterColor> c(kCorners, RasterColor{0.25f, 0.5f, 1.0f});
    std::vector<uint32_t> indices;
    for (int32_t k = 0; k < kCorners; ++k) {
        const double a = 2.0 * 3.14159265358979323846 * k / kCorners;
        p.push_back({static_cast<float>(16.0 + 14.0 * std::cos(a)), static_cast<float>(16.0 + 14.0 * std::sin(a)), 0.5f});
        indices.push_back(static_cast<uint32_t>(k));
    }
    filler->mode = kFillerModeColor;
    filler->DrawGouraudPolygon(p.data(), c.data(), indices.data(), kCorners);
    const std::vector<uint32_t> whole = pixels;

    std::fill(pixels.begin(), pixels.end(), kBackground);
    for (int32_t k = 2; k < kCorners; ++k) {
        const uint32_t triangle[3] = {0, static_cast<uint32_t>(k - 1), static_cast<uint32_t>(k)};
        filler->DrawGouraudPolygon(p.data(), c.data(), triangle, 3);
    }
    EXPECT_EQ(whole, pixels);
    for (int32_t y = 0; y < kFillSide; ++y) {
        for (int32_t x = 0; x < kFillSide; ++x) {
            const double r = std::hypot(x + 0.5 - 16.0, y + 0.5 - 16.0);
            if (r < 13.5) {
                EXPECT_EQ(whole[At(x, y)], 0x4080FFu) << x << "," << y;
            } else if (r > 14.5) {
                EXPECT_EQ(whole[At(x, y)], kBackground) << x << "," << y;
            }
        }
    }
}

}  // namespace
