// The point-sampled texture members by hand: the frame's columns, edge
// order, clipping, sets and depth cases through them; the texel as a
// 16-bit pixel in every layout; the fetch and its mip level; and the
// perspective sub-spans by their outcome on the pixels, with the rounding
// by addition.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "render/context/PixelFormat16.h"
#include "render/raster/CpuFeaturesTesting.h"
#include "render/raster/TextureRasterizer.h"
#include "render/spans/TexelStepping.h"
#include "render/spans/tex/TexAlphaPixels.h"
#include "tests/render/raster/TexturedTestSupport.h"
#include "tests/render/spans/LitTexReference.h"
#include "tests/render/spans/LitTexRig.h"
#include "tests/render/spans/TexReference.h"

// Named, not anonymous: the test sources share unity batches.
namespace tex_point_spans_test {

constexpr int32_t kTexel = 1 << 17;  // one texel of u or v
constexpr int32_t kHalf = 2048;      // half a pixel of an edge x

using TexPointSpansTest = LitTexSpansFixture;

// Texel (x, y) holds its column in the low byte and its row in the next,
// under a top byte of 0xA5.
uint32_t NumberedTexel(int32_t x, int32_t y) {
    return 0xA5000000u | (static_cast<uint32_t>(y) << 8) | static_cast<uint32_t>(x);
}
void NumberTexels(LitTexRig& rig, int32_t width, int32_t height) {
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) rig.Texel(x, y) = NumberedTexel(x, y);
}

// A 12 x 4 target over a 16 x 1 texture stepped one texel a column from
// column 0 at pixel 0 (so a pixel shows the texel of its own column), the
// depth plane x + 100 y over stored depths of INT32_MIN.
struct FrameRig : LitTexRig {
    FrameRig() : LitTexRig(32, 12, 4, 16, 1) {
        NumberTexels(*this, 16, 1);
        c.dcdx[3] = kTexel;
        c.dzdx = 1;
        c.dzdy = 100;
    }
};

TEST_F(TexPointSpansTest, FrameColumnsEdgesClippingAndSets) {
    // drawn: one string per row, 'x' where the texel and (if the span
    // writes it) the depth are written, 'z' where only the depth is, '.'
    // where nothing is.
    struct Case {
        const char* label;
        const char* span;
        int32_t rows;
        int32_t xa, stepA, xb, stepB;  // 20.12
        int32_t clipLeft;
        uint32_t opacity;
        std::vector<const char*> drawn;
        int32_t xaAfter, xbAfter;
    };
    const int32_t p = 4096;
    const Case cases[] = {
        {"centres on the left (3.5) and right (7.5) edges are drawn", "Tex32SpanTo32AffinePointOpaqueZWrite", 1,
         3 * p + kHalf, 0, 7 * p + kHalf, 0, 0, 256, {"...xxxxx...."}, 3 * p + kHalf, 7 * p + kHalf},
        {"edges given right first", "Tex32SpanTo32PerspPointOpaqueZTestWrite", 1, 7 * p + kHalf, 0, 3 * p + kHalf,
         0, 0, 256, {"...xxxxx...."}, 7 * p + kHalf, 3 * p + kHalf},
        {"equal x: the smaller step is the left edge", "Tex32SpanTo32AffinePointOpaqueNoDepth", 2, 5 * p + kHalf, p,
         5 * p + kHalf, -p, 0, 256, {".....x......", "....xxx....."}, 7 * p + kHalf, 3 * p + kHalf},
        {"crossing edges draw nothing once crossed, yet step", "Tex32SpanTo32AffinePointOpaqueZWrite", 4,
         2 * p + kHalf, 2 * p, 8 * p + kHalf, -2 * p, 0, 256, {"..xxxxxxx...", "....xxx.....", "............", "............"},
         10 * p + kHalf, kHalf},
        {"clipped on the left: texture and depth start at the clip", "Tex32SpanTo32AffinePointOpaqueZTestWrite", 2,
         kHalf, 0, 9 * p + kHalf, 0, 4, 256, {"....xxxxxx..", "....xxxxxx.."}, kHalf, 9 * p + kHalf},
        {"clipped perspective row", "Tex32SpanTo32PerspPointOpaqueZWrite", 1, -5 * p, 0, 9 * p + kHalf, 0, 4, 256,
         {"....xxxxxx.."}, -5 * p, 9 * p + kHalf},
        {"screen door at 8: nothing", "Tex32SpanTo32AffinePointScreenDoorZWrite", 4, kHalf, 0, 3 * p + kHalf, 0, 0,
         8, {"............", "............", "............", "............"}, kHalf, 3 * p + kHalf},
        {"screen door at 9: the pixel of threshold 8", "Tex32SpanTo32PerspPointScreenDoorZWrite", 4, kHalf, 0,
         3 * p + kHalf, 0, 0, 9, {"x...........", "............", "............", "............"}, kHalf,
         3 * p + kHalf},
        {"screen door at 255: all", "Tex32SpanTo32AffinePointScreenDoorZTestWrite", 4, kHalf, 0, 3 * p + kHalf, 0,
         0, 255, {"xxxx........", "xxxx........", "xxxx........", "xxxx........"}, kHalf, 3 * p + kHalf},
        {"blend at opacity 0: depth but no colour", "Tex32SpanTo32AffinePointBlendZWrite", 2, kHalf, 0,
         3 * p + kHalf, 0, 0, 0, {"zzzz........", "zzzz........"}, kHalf, 3 * p + kHalf},
        {"blend at opacity 0, test and write", "Tex32SpanTo32PerspPointBlendZTestWrite", 1, kHalf, 0, 3 * p + kHalf,
         0, 0, 0, {"zzzz........"}, kHalf, 3 * p + kHalf},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        FrameRig rig;
        // The perspective members see the same texels: q 1, uq one texel
        // (2^-8) a column.
        rig.c.originZF = 1.0f;
        rig.c.dcdxF[3] = 1.0f / 256.0f;
        rig.c.clipRect.left = k.clipLeft;
        rig.c.opacity = k.opacity;
        rig.c.edgeX[0] = k.xa;
        rig.c.edgeSlope[0] = k.stepA;
        rig.c.edgeX[1] = k.xb;
        rig.c.edgeSlope[1] = k.stepB;
        const SpanEntry* entry = FindSpanEntry(TexturedSpanTable(), k.span);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->span(&rig.c, 0, 1, 0, k.rows), k.rows);
        EXPECT_EQ(rig.c.edgeX[0], k.xaAfter);
        EXPECT_EQ(rig.c.edgeX[1], k.xbAfter);
        const bool writesDepth = WritesDepth(entry->axes.depthCase);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 12; ++x) {
                const char d = y < k.rows ? k.drawn[static_cast<size_t>(y)][x] : '.';
                EXPECT_EQ(rig.target.Pixel(x, y), d == 'x' ? NumberedTexel(x, 0) : 0u) << x << ", " << y;
                const bool depth = (d == 'x' && writesDepth) || d == 'z';
                EXPECT_EQ(rig.target.depth[static_cast<size_t>(y * 12 + x)], depth ? x + 100 * y : INT32_MIN)
                    << x << ", " << y;
            }
    }
}

TEST_F(TexPointSpansTest, SixteenBitBlendOfWeightZeroWritesThePixelBack) {
    // 5-5-5 at opacity 1: the weight (1 + (dither entry >> 5)) >> 3 is 1 at
    // the two pixels of each 4 x 4 block whose entries are 240 and 232,
    // else 0. A white texel over red and blue at 31, green at 0 and bit 15
    // set: weight 0 keeps the pixel, bit 15 included; weight 1 moves no
    // field (31 x 1 / 32 rounds down) but clears bit 15.
    Set16BitPixelFormat(5, 5, 5);
    const uint32_t stored = 0x8000u | (31u << 10) | 31u;
    for (const char* span : {"Tex32SpanTo16AffinePointBlendNoDepth", "Tex32SpanTo16PerspPointBlendZTestWrite"}) {
        LitTexRig rig(16, 4, 4, 1, 1);
        rig.Fill(0xFFFFFFFF);
        rig.target.Fill(stored);
        rig.c.originZF = 1.0f;
        rig.c.opacity = 1;
        rig.Draw(span, 0, 4, 0, 4);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) {
                const bool weighted = (x == 2 && y == 1) || (x == 1 && y == 3);
                EXPECT_EQ(rig.target.Pixel(x, y), weighted ? stored & 0x7FFFu : stored) << span << " " << x << ", " << y;
            }
    }
}

TEST_F(TexPointSpansTest, DepthOnlySpansWriteOnlyDepth) {
    const std::vector<std::string> pairs = {
        "Tex32SpanTo32MmxPerspBilinearClamp", "Tex32SpanTo16PerspBilinearClamp",   "Tex32SpanTo32MmxPerspBilinearWrap",
        "Tex32SpanTo16MmxPerspBilinearWrap",  "Tex32SpanTo32PerspBilinearTexAlpha", "Tex32SpanTo16PerspBilinearTexAlpha",
        "Tex32SpanTo32PerspBilinearClamp",    "Tex32SpanTo32PerspBilinearWrap",     "Tex32SpanTo16PerspBilinearWrap",
        "Tex32SpanTo32PerspPointTexAlpha",    "Tex32SpanTo16PerspPointTexAlpha",    "Tex8SpanTo32Persp",
        "Tex8SpanTo16Persp"};
    for (const std::string& group : pairs)
        for (const bool test : {false, true}) {
            const std::string name = group + (test ? "DepthOnlyTestWrite" : "DepthOnlyWrite");
            SCOPED_TRACE(name);
            const int32_t bits = group.find("To32") != std::string::npos ? 32 : 16;
            LitTexRig rig(bits, 6, 2, 1, 1);
            for (uint8_t& b : rig.target.colour) b = 0x5A;
            const std::vector<uint8_t> colour = rig.target.colour;
            rig.target.FillDepth(3);
            rig.target.depth[2] = 50;  // nearer than the plane's 2: a test keeps it
            rig.c.dzdx = 1;
            rig.c.texture = nullptr;  // no texture is read
            rig.Draw(name, 0, 6, 0, 2);
            EXPECT_EQ(rig.target.colour, colour);
            for (int32_t y = 0; y < 2; ++y)
                for (int32_t x = 0; x < 6; ++x) {
                    const int32_t stored = rig.target.depth[static_cast<size_t>(y * 6 + x)];
                    const bool kept = test && (x + 6 * y == 2 || x < 3);
                    const int32_t before = x + 6 * y == 2 ? 50 : 3;
                    EXPECT_EQ(stored, kept ? before : x) << x << ", " << y;
                }
        }
}

TEST_F(TexPointSpansTest, TexelAsSixteenBitPixel) {
    // Each channel's top five bits at the top of its field; the top byte
    // never shows. In 5-5-6 blue fills the top of its six bits as green
    // does in 5-6-5.
    struct Case {
        const char* label;
        uint32_t layout[3];
        uint32_t texel, expected;
    };
    const Case cases[] = {
        {"5-5-5 white", {5, 5, 5}, 0x00FFFFFF, 0x7FFF},
        {"5-6-5 white: every bit but the lowest green", {5, 6, 5}, 0xFFFFFFFF, 0xFFDF},
        {"6-5-5 white: every bit but the lowest red", {6, 5, 5}, 0x00FFFFFF, 0xFBFF},
        {"5-5-6 white: blue at full scale", {5, 5, 6}, 0x00FFFFFF, 0xFFFE},
        {"5-5-6 blue only", {5, 5, 6}, 0x000000FF, 0x003E},
        {"5-5-5 mixed: 6, 10, 15", {5, 5, 5}, 0x12345678, (6u << 10) | (10u << 5) | 15u},
        {"5-6-5 mixed", {5, 6, 5}, 0x12345678, (6u << 11) | (10u << 6) | 15u},
        {"low three bits of each channel dropped", {5, 5, 5}, 0x00070707, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        Set16BitPixelFormat(k.layout[0], k.layout[1], k.layout[2]);
        EXPECT_EQ(ReferenceTexelPixel16(k.texel), k.expected);
        for (const char* span : {"Tex32SpanTo16AffinePointOpaqueNoDepth", "Tex32SpanTo16PerspPointScreenDoorZWrite"}) {
            LitTexRig rig(16, 3, 1, 1, 1);
            rig.Fill(k.texel);
            rig.c.originZF = 1.0f;
            rig.c.opacity = 255;
            rig.Draw(span, 0, 3, 0, 1);
            for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(rig.target.Pixel(x, 0), k.expected) << span << " " << x;
        }
    }
}

TEST_F(TexPointSpansTest, PointSampleThroughTheLevelMasks) {
    // An 8 x 4 level; the columns of pixels 0 to 3 and the row they read.
    const int32_t full = INT32_MAX;
    struct Case {
        const char* label;
        uint32_t level;
        int32_t u, du, v;  // full-size texels x 2^17
        uint32_t columns[4];
        uint32_t row;
    };
    const Case cases[] = {
        {"u 5.5 texels reads column 5", 0, 5 * kTexel + kTexel / 2, 0, 0, {5, 5, 5, 5}, 0},
        {"the same u at level 1 reads column 2", 1, 5 * kTexel + kTexel / 2, 0, 0, {2, 2, 2, 2}, 0},
        {"one step below 0 reads the last column and row", 0, -1, 0, -1, {7, 7, 7, 7}, 3},
        {"u of the mask + 1 texels reads column 0", 0, 8 * kTexel, kTexel, 4 * kTexel, {0, 1, 2, 3}, 0},
        {"far out both ways wraps", 0, full - kTexel / 2, kTexel, -9 * kTexel, {7, 0, 1, 2}, 3},
        // Level 2: u starts at 2^17 - 3 and steps 7 >> 2 = 1 a column (the
        // exact (start + 7k) >> 2 would reach column 1 at pixel 2).
        {"a step's low bits are dropped at every column", 2, 4 * (kTexel - 3), 7, 0, {0, 0, 0, 1}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        for (const char* span : {"Tex32SpanTo32AffinePointOpaqueNoDepth", "Tex32SpanTo32AffinePointBlendZTest"}) {
            LitTexRig rig(32, 4, 1, 8, 4);
            NumberTexels(rig, 8, 4);
            rig.c.mipLevel = k.level;
            rig.c.originC[3] = k.u;
            rig.c.dcdx[3] = k.du;
            rig.c.originC[4] = k.v;
            rig.c.opacity = 255;  // the Blend member: 255/256 of the texel over 0
            rig.Draw(span, 0, 4, 0, 1);
            for (int32_t x = 0; x < 4; ++x) {
                const uint32_t texel = NumberedTexel(static_cast<int32_t>(k.columns[x]), static_cast<int32_t>(k.row));
                // Blended over 0 at 255 each byte b becomes b - 1 (0 stays).
                uint32_t blended = 0;
                for (uint32_t shift = 0; shift < 32; shift += 8) {
                    const uint32_t b = (texel >> shift) & 0xFF;
                    blended |= (b ? b - 1 : 0) << shift;
                }
                const bool blend = std::string(span).find("Blend") != std::string::npos;
                const uint32_t expected = blend ? blended : texel;
                EXPECT_EQ(rig.target.Pixel(x, 0), expected) << span << " " << x;
            }
        }
    }
    // The Opaque set copies the texel's top byte.
    LitTexRig rig(32, 2, 1, 1, 1);
    rig.Fill(0xAB123456);
    rig.c.originZF = 1.0f;
    rig.Draw("Tex32SpanTo32PerspPointOpaqueNoDepth", 0, 2, 0, 1);
    EXPECT_EQ(rig.target.Pixel(1, 0), 0xAB123456u);
}

// A row of the perspective member from pixel first to end - 1 over a 32 x
// 1 texture: q falls from 1 towards 0.5 over 100 pixels while u = uq / q
// grows, so that the sub-span length shows in the pixels.
struct PerspectiveRow {
    LitTexRig rig{32, 130, 1, 32, 1};
    explicit PerspectiveRow(int32_t depthStepX) {
        NumberTexels(rig, 32, 1);
        rig.c.dzdx = depthStepX;
        rig.c.originZF = 1.0f;
        rig.c.dzdxF = -1.0f / 200.0f;
        rig.c.originUF = 2.5f / 256.0f;
        rig.c.dcdxF[3] = 1.0f / 256.0f;
    }
    std::vector<uint32_t> Draw(int32_t first, int32_t end, int32_t clipLeft = 0) {
        rig.c.clipRect.left = clipLeft;
        rig.Draw("Tex32SpanTo32PerspPointOpaqueNoDepth", first, end, 0, 1);
        std::vector<uint32_t> columns;
        for (int32_t x = first; x < end; ++x) columns.push_back(rig.target.Pixel(x, 0) & 0xFF);
        return columns;
    }
    // The columns of the walk with sub-spans of length from pixel start
    // (0 for pixels left of it).
    std::vector<uint32_t> Walk(int32_t first, int32_t end, int32_t length, int32_t start) {
        RasterContext c = rig.c;
        c.dzdx = length == 64 ? 1 : length == 32 ? 32 : length == 16 ? 2048 : 524288;
        std::vector<uint32_t> columns;
        for (int32_t x = first; x < end; ++x)
            columns.push_back(x < start ? 0
                                        : (ReferenceTexelAt(c, true, x, ReferenceRun{0, start, end}, 0, false, true).u >> 17) & 31);
        return columns;
    }
};

TEST_F(TexPointSpansTest, SubSpanLengthFromTheDepthStep) {
    struct Case {
        int32_t depthStepX, length;
    };
    const Case cases[] = {{31, 64},    {-31, 64},    {32, 32},     {2047, 32},    {2048, 16},
                          {524287, 16}, {524288, 8}, {INT32_MIN, 8}, {INT32_MAX, 8}};
    for (const Case& k : cases) {
        SCOPED_TRACE("depthStepX " + std::to_string(k.depthStepX));
        PerspectiveRow row(k.depthStepX);
        const std::vector<uint32_t> drawn = row.Draw(0, 128);
        EXPECT_EQ(drawn, row.Walk(0, 128, k.length, 0));
        for (int32_t other : {64, 32, 16, 8}) {
            if (other != k.length) {
                EXPECT_NE(drawn, row.Walk(0, 128, other, 0)) << other;
            }
        }
    }
}

TEST_F(TexPointSpansTest, RowsOfOneAndOfTwoSubSpans) {
    // The planes of PerspectiveRow in double: q and uq at pixel x.
    const auto q = [](int32_t n) { return 1.0 + double{static_cast<float>(n) * (-1.0f / 200.0f)}; };
    const auto uq = [](int32_t n) { return double{2.5f / 256.0f} + double{static_cast<float>(n) * (1.0f / 256.0f)}; };
    const uint32_t u0 = ReferenceFixBySum(2.5 / 256.0, 0);
    const uint32_t du = static_cast<uint32_t>(static_cast<int32_t>(ReferenceFixBySum(uq(64) * (1.0 / q(64)), 0) - u0) >> 6);
    // 70 pixels: 64, then 6 stepped towards the point 64 pixels past the
    // second sub-span's start (pixel 128).
    {
        PerspectiveRow row(1);
        const std::vector<uint32_t> drawn = row.Draw(0, 70);
        for (int32_t x = 0; x < 64; ++x) EXPECT_EQ(drawn[static_cast<size_t>(x)], ((u0 + static_cast<uint32_t>(x) * du) >> 17) & 31) << x;
        const uint32_t u64 = u0 + 64 * du;
        const double q128 = 1.0 + double{64.0f * (-1.0f / 200.0f)} + double{64.0f * (-1.0f / 200.0f)};
        const double uq128 = uq(64) + double{64.0f * (1.0f / 256.0f)};
        const uint32_t du2 = static_cast<uint32_t>(static_cast<int32_t>(ReferenceFixBySum(uq128 * (1.0 / q128), 0) - u64) >> 6);
        for (int32_t x = 64; x < 70; ++x)
            EXPECT_EQ(drawn[static_cast<size_t>(x)], ((u64 + static_cast<uint32_t>(x - 64) * du2) >> 17) & 31) << x;
        EXPECT_EQ(drawn, row.Walk(0, 70, 64, 0));
    }
    // A depth step of 0 and 100 pixels: one run from the first pixel's
    // values with the 64-pixel slope.
    {
        PerspectiveRow row(0);
        const std::vector<uint32_t> drawn = row.Draw(0, 100);
        for (int32_t x = 0; x < 100; ++x)
            EXPECT_EQ(drawn[static_cast<size_t>(x)], ((u0 + static_cast<uint32_t>(x) * du) >> 17) & 31) << x;
        EXPECT_NE(drawn, row.Walk(0, 100, 64, 0)) << "differs from two sub-spans";
    }
    // Rows of exactly 64 and of 10 pixels: one sub-span aiming 64 pixels on.
    for (int32_t n : {64, 10}) {
        PerspectiveRow row(1);
        const std::vector<uint32_t> drawn = row.Draw(0, n);
        for (int32_t x = 0; x < n; ++x)
            EXPECT_EQ(drawn[static_cast<size_t>(x)], ((u0 + static_cast<uint32_t>(x) * du) >> 17) & 31) << n << ": " << x;
    }
}

TEST_F(TexPointSpansTest, ClippedRowCountsItsSubSpansFromTheClip) {
    // Pixels 0 to 99 clipped at 20: the sub-spans of 32 run 20-51, 52-83,
    // 84-99, not 0-31, 32-63, ...
    PerspectiveRow row(40);
    const std::vector<uint32_t> drawn = row.Draw(0, 100, 20);
    EXPECT_EQ(drawn, row.Walk(0, 100, 32, 20));
    std::vector<uint32_t> fromEdge = row.Walk(0, 100, 32, 0);
    for (size_t x = 0; x < 20; ++x) fromEdge[x] = 0;
    EXPECT_NE(drawn, fromEdge);
}

TEST_F(TexPointSpansTest, QuotientsConvertByTheAddition) {
    // Constant planes, so every pixel reads the column of uq / q. The
    // addition rounds like the nearest rule below 2^26 (in 256 texels);
    // beyond, its last bit is worth two: 2^26 + 8 gives 2^27 (column 1024
    // of a 2048-texel level) where rounding to nearest gives 2^28 (column
    // 0). q of 0 makes an infinity or a NaN, which converts to 0.
    struct Case {
        const char* label;
        float q, uq;
        uint32_t column;
    };
    const Case cases[] = {
        {"5.5 texels", 1.0f, 5.5f / 256.0f, 5},
        {"one 2^-25 below 0", 1.0f, -1.0f / 33554432.0f, 2047},
        {"2^26 + 8", 1.0f, 67108872.0f, 1024},
        {"an infinity", 0.0f, 1.0f, 0},
        {"not a number", 0.0f, 0.0f, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        LitTexRig rig(32, 4, 1, 2048, 1);
        NumberTexels(rig, 256, 1);
        for (int32_t x = 256; x < 2048; ++x) rig.Texel(x, 0) = static_cast<uint32_t>(x);
        rig.c.originZF = k.q;
        rig.c.originUF = k.uq;
        rig.Draw("Tex32SpanTo32PerspPointOpaqueNoDepth", 0, 4, 0, 1);
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(rig.target.Pixel(x, 0) & 0xFFFF, k.column) << x;
    }
    EXPECT_EQ(ReferenceFix(67108872.0, 0) >> 17, 2048u) << "the nearest rule differs there";
}

TEST_F(TexPointSpansTest, TextureRasterizerDrawsTheBoundTexture) {
    // A 16 x 16 texture bound as the renderer binds one, drawn by the
    // rasteriser's own choice (point sampling, no texel alpha) on both
    // steppings and targets: every drawn pixel is a texel of the texture
    // (all four bytes on 32 bits, its 16-bit form on 16), and the
    // triangle is covered.
    ScopedCpuPathForTesting plain(CpuPathForTesting::Plain);
    std::vector<uint32_t> texels(256);
    for (int32_t i = 0; i < 256; ++i) texels[static_cast<size_t>(i)] = 0x80000000u | static_cast<uint32_t>(i * 0x010305);
    ImageDescriptor texture;
    texture.Init(reinterpret_cast<uint8_t*>(texels.data()), 64, 16, 16, 32, 32, 4, 1, 0);
    for (const int32_t bits : {32, 16})
        for (const uint8_t perspective : {uint8_t{0}, uint8_t{1}}) {
            SCOPED_TRACE(std::to_string(bits) + (perspective ? " perspective" : " affine"));
            Set16BitPixelFormat(5, 6, 5);
            std::set<uint32_t> expected;
            for (uint32_t t : texels) expected.insert(bits == 32 ? t : ReferenceTexelPixel16(t));
            RasterTarget target(40, 40, bits);
            target.Fill(1);  // no texel's form
            TextureRasterizer r;
            r.SetTarget(&target.descriptor);
            r.SetClipRectFrom(nullptr);
            r.rasterFlags = kRasterColorWrite;
            r.perspective = perspective;
            TextureRasterizer::SetTexture(r, &texture, 0);
            r.ChooseSpans();
            ASSERT_EQ(SpanName(r.currentSpan), std::string("Tex32SpanTo") + std::to_string(bits) +
                                                   (perspective ? "Persp" : "Affine") + "PointOpaqueNoDepth");
            const RasterPoint points[] = {{4, 4, 0.5f}, {36, 4, 0.5f}, {36, 36, 0.25f}};
            const RasterTexCoord uv[] = {{0, 0}, {1, 0}, {1, 1}};
            const uint32_t indices[] = {0, 1, 2};
            r.DrawPolygonTextured(points, uv, indices, nullptr, 3);
            int32_t drawn = 0;
            for (int32_t y = 0; y < 40; ++y)
                for (int32_t x = 0; x < 40; ++x) {
                    const uint32_t p = target.Pixel(x, y);
                    if (p == 1) continue;
                    ++drawn;
                    ASSERT_TRUE(expected.count(p)) << x << ", " << y << std::hex << ": " << p;
                }
            EXPECT_GT(drawn, 450);
        }
}

}  // namespace tex_point_spans_test

namespace tex_alpha_weight_test {

// The texel weight from a texel's transparency and the polygon's opacity.
TEST(TexelWeightTest, TransparencyAndOpacityGiveTheWeight) {
    struct Case {
        uint32_t transparency, opacity, weight;
    };
    const Case cases[] = {
        {0, 256, 255}, {0, 255, 254}, {0, 128, 127}, {0, 2, 1},   {0, 1, 0},
        {127, 256, 128}, {128, 256, 127}, {255, 256, 0}, {255, 128, 0}, {255, 0, 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(TexelWeight(k.transparency, k.opacity), k.weight) << k.transparency << ", " << k.opacity;
}

}  // namespace tex_alpha_weight_test
