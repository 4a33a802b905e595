#include "render/raster/LineRasterizer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/ProcessState.h"
#include "render/context/PixelFormat16.h"
#include "render/context/RenderState.h"
#include "render/raster/SpanContract.h"
#include "tests/render/raster/LineTestSupport.h"

namespace {

class LineRasterizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAllProcessState();
        RecordedPlots().clear();
    }
    void TearDown() override { ResetAllProcessState(); }
};

constexpr int32_t kHalfDepth = 1 << 26;  // depth 0.5 in 2^-27
constexpr uint8_t kForms[2] = {0, 1};     // plain, smooth

// Points.

// The 13-pixel spot of a white point on black, by target depth and
// smoothing: the 3 x 3 block gets the colour, the four outer pixels a
// quarter (32-bit) or 9/32 (16-bit) of the way, or the colour unsmoothed.
TEST_F(LineRasterizerTest, PointIsAThirteenPixelSpot) {
    struct Case {
        int32_t bits;
        uint8_t smoothing;
        uint32_t block, outer;
    };
    const Case cases[] = {
        {32, 1, 0xFFFFFF, 0x3F3F3F},
        {32, 0, 0xFFFFFF, 0xFFFFFF},
        {16, 1, 0x7FFF, 8u << 10 | 8u << 5 | 8u},
        {16, 0, 0x7FFF, 0x7FFF},
    };
    for (const Case& c : cases) {
        LineCanvas<> k(20, 20, c.bits);
        k.r.smoothing = c.smoothing;
        k.r.DrawPoint(10.5f, 7.5f, 0.0f);
        for (int32_t y = 6; y <= 8; ++y)
            for (int32_t x = 9; x <= 11; ++x) EXPECT_EQ(k.Pixel(x, y), c.block) << c.bits << " " << x << "," << y;
        const int32_t outer[4][2] = {{10, 5}, {10, 9}, {8, 7}, {12, 7}};
        for (const auto& o : outer) EXPECT_EQ(k.Pixel(o[0], o[1]), c.outer) << c.bits << " " << o[0] << "," << o[1];
        EXPECT_EQ(k.CountChanged(0), 13) << c.bits;
    }
}

// A point needs two pixels to the left and top of its centre pixel and
// three to the right and bottom edges (exclusive); closer ones are dropped
// whole.
TEST_F(LineRasterizerTest, PointsNearTheClipEdgesAreDroppedWhole) {
    struct Case {
        float x, y;
        bool drawn;
    };
    const Case cases[] = {
        {5.5f, 10.5f, false},  // x = left + 1
        {6.5f, 10.5f, true},   // x = left + 2: leftmost pixel on column left
        {17.5f, 10.5f, true},  // x = right - 3
        {18.5f, 10.5f, false},
        {10.5f, 3.5f, false},
        {10.5f, 4.5f, true},
        {10.5f, 15.5f, true},  // y = bottom - 3
        {10.5f, 16.5f, false},
        {1e9f, 10.5f, false},
    };
    for (const Case& c : cases) {
        LineCanvas<> k(24, 24, 32);
        k.r.clipRect = {4, 2, 20, 18};
        k.r.DrawPoint(c.x, c.y, 0.0f);
        EXPECT_EQ(k.CountChanged(0), c.drawn ? 13 : 0) << c.x << "," << c.y;
    }
    LineCanvas<> k(24, 24, 32);
    k.r.clipRect = {4, 2, 20, 18};
    k.r.DrawPoint(6.5f, 10.5f, 0.0f);
    EXPECT_NE(k.Pixel(4, 10), 0u);
}

// d = round(depth x 2^27) + depth offset + 600; the point is dropped only
// when every entry of its 3 x 3 block is nearer, else the nine get d.
TEST_F(LineRasterizerTest, PointDepthBlock) {
    LineCanvas<> k(20, 20, 32, true);
    k.r.depthOffset = 40;
    const int32_t d = kHalfDepth + 40 + LineDepthBias;
    k.target.FillDepth(d + 1);
    k.r.DrawPoint(10.5f, 10.5f, 0.5f);
    EXPECT_EQ(k.CountChanged(0), 0);

    k.target.depth[11 * 20 + 11] = d;  // one entry equal
    k.r.DrawPoint(10.5f, 10.5f, 0.5f);
    EXPECT_EQ(k.CountChanged(0), 13);
    for (int32_t y = 9; y <= 11; ++y)
        for (int32_t x = 9; x <= 11; ++x) EXPECT_EQ(k.Depth(x, y), d) << x << "," << y;
    EXPECT_EQ(k.Depth(10, 8), d + 1);  // outer pixels: neither tested nor written
    EXPECT_EQ(k.Depth(12, 10), d + 1);
}

TEST_F(LineRasterizerTest, Point2DIgnoresTheDepthBuffer) {
    LineCanvas<> k(20, 20, 32, true);
    k.target.FillDepth(INT32_MAX);
    int32_t* const attached = k.r.depthBuffer;
    k.r.DrawPoint2D(10.5f, 10.5f);
    EXPECT_EQ(k.CountChanged(0), 13);
    EXPECT_EQ(k.Depth(10, 10), INT32_MAX);
    EXPECT_EQ(k.r.depthBuffer, attached);
}

struct PickCall {
    uint32_t id;
    int64_t depth;
    int32_t x, y;
    void* context;
};
std::vector<PickCall>& Picks() {
    static std::vector<PickCall> calls;
    return calls;
}
void RecordPick(uint32_t id, int64_t depth, int32_t x, int32_t y, void* context) {
    Picks().push_back({id, depth, x, y, context});
}

// With the pick flag, a point whose 2 x 2 box overlaps the clip rectangle
// is reported (first identifier, depth offset + depth in 2^-27 as 64 bits,
// truncated x and y) and nothing is drawn.
TEST_F(LineRasterizerTest, PickedPointIsReportedNotDrawn) {
    Picks().clear();
    LineCanvas<> k(20, 20, 32, true);
    int32_t context = 0;
    k.r.pickFlag = 1;
    k.r.pickId[0] = 7;
    k.r.pickId[1] = 9;
    k.r.PickCallback = RecordPick;
    k.r.pickContext = &context;
    k.r.depthOffset = -100;
    k.r.DrawPoint(5.7f, 6.2f, 0.25f);
    k.r.DrawPoint(-5.0f, 6.0f, 0.25f);  // box wholly left of the clip
    k.r.DrawPoint(0.5f, 6.0f, 0.25f);   // box overlaps although the point would be dropped
    ASSERT_EQ(Picks().size(), 2u);
    EXPECT_EQ(Picks()[0].id, 7u);
    EXPECT_EQ(Picks()[0].depth, (int64_t{1} << 25) - 100);
    EXPECT_EQ(Picks()[0].x, 5);
    EXPECT_EQ(Picks()[0].y, 6);
    EXPECT_EQ(Picks()[0].context, &context);
    EXPECT_EQ(Picks()[1].x, 0);
    EXPECT_EQ(k.CountChanged(0), 0);

    // A screen line reports its clipped first end point with depth 0.
    Picks().clear();
    k.r.depthOffset = 0;
    k.r.DrawLine2D(-5.0f, 5.5f, 8.5f, 5.5f);
    ASSERT_EQ(Picks().size(), 1u);
    EXPECT_EQ(Picks()[0].depth, 0);
    EXPECT_EQ(Picks()[0].x, 0);
    EXPECT_EQ(Picks()[0].y, 5);
    // Depth lines are reported too, also when wholly inside the window.
    const float a[3] = {4.5f, 4.5f, 0.5f}, b[3] = {9.5f, 6.5f, 0.5f};
    k.r.DrawLine(a, b);
    ASSERT_EQ(Picks().size(), 2u);
    EXPECT_EQ(Picks()[1].depth, int64_t{kHalfDepth});
    EXPECT_EQ(k.CountChanged(0), 0);
}

// Shade levels.

TEST_F(LineRasterizerTest, ShadeLevels) {
    LineRasterizer a, reference;
    EXPECT_EQ(a.SetShadeLevels(300), 31u);  // behaves as 256
    EXPECT_EQ(a.shadeLevelCount, 256u);
    EXPECT_EQ(std::memcmp(a.ShadeRamp, reference.ShadeRamp, sizeof a.ShadeRamp), 0);
    EXPECT_EQ(std::memcmp(a.ShadeRamp5, reference.ShadeRamp5, sizeof a.ShadeRamp5), 0);
    EXPECT_EQ(a.ShadeRamp[256], 255);
    EXPECT_EQ(a.ShadeRamp[255], 255);
    EXPECT_EQ(a.ShadeRamp5[32], 31);

    a.ShadeRamp[5] = 99;  // the same count again changes nothing
    EXPECT_EQ(a.SetShadeLevels(256), 256u);
    EXPECT_EQ(a.ShadeRamp[5], 99);

    EXPECT_EQ(a.SetShadeLevels(128), 16u);
    EXPECT_EQ(a.ShadeRamp[256], 128);
    EXPECT_EQ(a.ShadeRamp[255], 127);
    EXPECT_EQ(a.ShadeRamp[5], 2);
    EXPECT_EQ(a.ShadeRamp5[32], 16);
    EXPECT_EQ(a.ShadeRamp5[31], 15);
}

// A smooth vertical line through pixel centres covers its column fully:
// full coverage is level 255 of 256 at 256 levels, and at the preview's 128
// levels the pixel moves half-way to the colour.
TEST_F(LineRasterizerTest, PreviewShadeLevelsMoveACoveredPixelHalfWay) {
    struct Case {
        uint32_t levels;
        uint32_t covered;
    };
    for (const Case c : {Case{256, 0xFEFEFE}, Case{128, 0x7F7F7F}}) {
        LineCanvas<> k(12, 12, 32);
        k.r.SetShadeLevels(c.levels);
        k.r.DrawLine2D(5.5f, 2.0f, 5.5f, 10.0f);
        for (int32_t y = 2; y < 10; ++y) EXPECT_EQ(k.Pixel(5, y), c.covered) << c.levels << " row " << y;
        EXPECT_EQ(k.CountChanged(0), 8) << c.levels;
    }
}

// Screen lines.

TEST_F(LineRasterizerTest, CoincidentEndsDrawNothing) {
    for (uint8_t smooth : kForms) {
        LineCanvas<> k(12, 12, 32, true);
        k.r.smoothing = smooth;
        const float p[3] = {5.5f, 5.5f, 0.5f};
        k.r.DrawLine2D(5.5f, 5.5f, 5.5f, 5.5f);
        k.r.DrawLine(p, p);
        k.r.DrawLineAttr(p, p, p, p);
        EXPECT_EQ(k.CountChanged(0), 0) << int(smooth);
    }
}

// The smooth form walks a y-major line row by row: the first pixels it
// covers share a row. A 45-degree line is y-major; a slightly flatter one
// is x-major and its first pixels share a column.
TEST_F(LineRasterizerTest, FortyFiveDegreeLinesAreYMajor) {
    LineCanvas<> k(20, 20, 32);
    k.r.PlotCallback = RecordPlot;
    k.r.DrawLine2D(3.5f, 3.5f, 10.5f, 10.5f);
    ASSERT_GE(RecordedPlots().size(), 2u);
    EXPECT_EQ(RecordedPlots()[0].y, RecordedPlots()[1].y);
    EXPECT_NE(RecordedPlots()[0].x, RecordedPlots()[1].x);
    RecordedPlots().clear();
    k.r.DrawLine2D(3.5f, 3.5f, 10.6f, 10.5f);
    ASSERT_GE(RecordedPlots().size(), 2u);
    EXPECT_EQ(RecordedPlots()[0].x, RecordedPlots()[1].x);
}

// Half width 0.5: a vertical smooth line on a pixel boundary covers the
// two columns beside it at half weight; its last row (frac(e) = 0) is
// visited with weight 0 and keeps its colour.
TEST_F(LineRasterizerTest, VerticalSmoothLineOnABoundaryCoversTwoColumnsAtHalfWeight) {
    LineCanvas<> k(12, 12, 32);
    k.r.DrawLine2D(5.0f, 2.0f, 5.0f, 10.0f);
    EXPECT_EQ(k.r.halfWidth, 32768);
    for (int32_t y = 2; y < 10; ++y) {
        EXPECT_EQ(k.Pixel(4, y), 0x7F7F7Fu) << y;
        EXPECT_EQ(k.Pixel(5, y), 0x7F7F7Fu) << y;
    }
    EXPECT_EQ(k.CountChanged(0), 16);
}

// A smooth line ending on a pixel boundary still visits row floor(e): the
// left and right pixels are handed over at level 0, the middle one not.
TEST_F(LineRasterizerTest, SmoothLineEndingOnABoundaryVisitsItsLastRowAtWeightZero) {
    LineCanvas<> k(20, 20, 32);
    k.r.PlotCallback = RecordPlot;
    k.r.DrawLine2D(0.0f, 2.0f, 8.0f, 10.0f);
    std::vector<PlotCall> last;
    for (const PlotCall& c : RecordedPlots())
        if (c.y == 10) last.push_back(c);
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0], (PlotCall{7, 10, 0, 0}));
    EXPECT_EQ(last[1], (PlotCall{9, 10, 0, 0}));
    // The row before has all three.
    int32_t before = 0;
    for (const PlotCall& c : RecordedPlots()) before += c.y == 9;
    EXPECT_EQ(before, 3);
}

// Stipple mask 4 on a 20-row line draws rows 0-3, 8-11 and 16-19 counted
// from its first row.
TEST_F(LineRasterizerTest, StippleMaskFourDashesTwentyRows) {
    for (uint8_t smooth : kForms) {
        LineCanvas<> k(30, 30, 32);
        k.r.smoothing = smooth;
        k.r.stippleMask = 4;
        k.r.DrawLine2D(5.5f, 3.0f, 5.5f, 22.99f);
        for (int32_t i = 0; i < 20; ++i) {
            const bool on = (i & 4) == 0;
            EXPECT_EQ(k.Pixel(5, 3 + i) != 0, on) << int(smooth) << " row " << i;
        }
    }
}

// PlotCallback receives every pixel (x, y, level, user word) and nothing
// is written; a plain line below 255 levels hands ShadeRamp[n].
TEST_F(LineRasterizerTest, PlotCallbackReplacesTheWrites) {
    LineCanvas<> k(12, 12, 32);
    k.r.smoothing = 0;
    k.r.PlotCallback = RecordPlot;
    k.r.plotUserWord = 77;
    k.r.DrawLine2D(2.5f, 2.5f, 2.5f, 5.5f);
    const std::vector<PlotCall> expected = {{2, 2, 255, 77}, {2, 3, 255, 77}, {2, 4, 255, 77}, {2, 5, 255, 77}};
    EXPECT_EQ(RecordedPlots(), expected);
    RecordedPlots().clear();
    k.r.SetShadeLevels(128);
    k.r.DrawLine2D(2.5f, 2.5f, 2.5f, 2.5f + 1.0f);
    ASSERT_EQ(RecordedPlots().size(), 2u);
    EXPECT_EQ(RecordedPlots()[0].level, 64);
    // Points hand over their 13 pixels at ShadeRamp[255].
    RecordedPlots().clear();
    k.r.DrawPoint(6.5f, 6.5f, 0.0f);
    ASSERT_EQ(RecordedPlots().size(), 13u);
    EXPECT_EQ(RecordedPlots()[0], (PlotCall{5, 5, 127, 77}));
    EXPECT_EQ(RecordedPlots()[12], (PlotCall{8, 6, 127, 77}));
    EXPECT_EQ(k.CountChanged(0), 0);
}

// A plain line below 255 levels blends with weight ShadeRamp[n].
TEST_F(LineRasterizerTest, PlainScreenLineBelowFullLevelsBlends) {
    LineCanvas<> k(12, 12, 32);
    k.r.smoothing = 0;
    k.r.SetShadeLevels(128);
    k.r.DrawLine2D(2.5f, 2.5f, 2.5f, 5.5f);
    EXPECT_EQ(k.Pixel(2, 3), 0x3F3F3Fu);
}

// Depth lines.

// On 32-bit targets the line depth gets the +600 bias, on 16-bit ones not;
// both pass where the stored depth is at most theirs.
TEST_F(LineRasterizerTest, DepthLineBiasAndEqualDepth) {
    struct Case {
        int32_t bits;
        int32_t surface;
        bool drawn;
    };
    const Case cases[] = {
        {32, kHalfDepth + 600, true},
        {32, kHalfDepth + 601, false},
        {16, kHalfDepth, true},  // a line on a surface of equal depth
        {16, kHalfDepth + 1, false},
    };
    const float a[3] = {2.5f, 5.5f, 0.5f}, b[3] = {12.5f, 5.5f, 0.5f};
    for (const Case& c : cases)
        for (uint8_t smooth : kForms) {
            LineCanvas<> k(16, 12, c.bits, true);
            k.r.smoothing = smooth;
            k.r.depthWrite = 1;
            k.target.FillDepth(c.surface);
            k.r.DrawLine(a, b);
            EXPECT_EQ(k.CountChanged(0) > 0, c.drawn) << c.bits << " " << int(smooth);
            if (c.drawn) {
                EXPECT_EQ(k.Depth(5, 5), kHalfDepth + (c.bits == 32 ? 600 : 0)) << c.bits;
            }
        }
}

TEST_F(LineRasterizerTest, DepthLineWithoutDepthBufferIsTheScreenLine) {
    const float lines[][4] = {{2.3f, 1.7f, 13.6f, 9.2f}, {7.5f, 1.2f, 3.1f, 10.9f}, {0.2f, 5.5f, 15.9f, 5.5f}};
    for (uint8_t smooth : kForms)
        for (const auto& l : lines) {
            LineCanvas<> a(16, 12, 32), b(16, 12, 32);
            a.r.smoothing = b.r.smoothing = smooth;
            const float p[3] = {l[0], l[1], 0.5f}, q[3] = {l[2], l[3], 0.5f};
            a.r.DrawLine(p, q);
            b.r.DrawLine2D(l[0], l[1], l[2], l[3]);
            EXPECT_EQ(a.target.colour, b.target.colour) << int(smooth) << " " << l[0];
            EXPECT_GT(a.CountChanged(0), 0);
        }
}

// A smooth depth line within one row draws its first pair in that row and
// its last pair in the row below.
TEST_F(LineRasterizerTest, SmoothDepthLineWithinOneRowDrawsTwoRows) {
    LineCanvas<> k(12, 12, 32, true);
    k.target.FillDepth(INT32_MIN);
    const float a[3] = {5.3f, 4.2f, 0.5f}, b[3] = {5.6f, 4.8f, 0.5f};
    k.r.DrawLine(a, b);
    int32_t changed[12] = {};
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 12; ++x) changed[y] += k.Pixel(x, y) != 0;
    EXPECT_GT(changed[4], 0);
    EXPECT_GT(changed[5], 0);
    EXPECT_EQ(k.CountChanged(0), changed[4] + changed[5]);
}

// Without depth writes, every pixel of a plain x-major line is tested
// against its own entry.
TEST_F(LineRasterizerTest, PlainXMajorDepthLineTestsEachPixel) {
    LineCanvas<> k(16, 12, 32, true);
    k.r.smoothing = 0;
    for (int32_t x = 0; x < 16; ++x) k.target.depth[static_cast<size_t>(5 * 16 + x)] = x % 2 ? INT32_MAX : 0;
    const float a[3] = {2.5f, 5.5f, 0.5f}, b[3] = {12.5f, 5.5f, 0.5f};
    k.r.DrawLine(a, b);
    for (int32_t x = 2; x <= 12; ++x) EXPECT_EQ(k.Pixel(x, 5), x % 2 ? 0u : 0xFFFFFFu) << x;
    EXPECT_EQ(k.Depth(4, 5), 0);
}

// A smooth depth line walks whole rows from its start, so its last pair can
// lie a row past its end (a start late in its row, an end rounded up into
// the next), and a slope from the quick reciprocal can be a little steeper
// than the line: a line ending on the inset window's edge can reach a row
// or column outside the target. Those pixels are dropped. Each target is
// drawn into a buffer one guard row taller above and below, and neither
// guard row is touched (the lines run 21 pixels each way; the table makes
// their slope 1.0015).
TEST_F(LineRasterizerTest, SmoothDepthLinesStayInsideTheTarget) {
    struct Case {
        bool xMajor;
        float a[2], b[2];
    };
    const Case cases[] = {
        {true, {5.99998665f, 22.0f}, {26.9999943f, 1.0f}},   // past the top
        {true, {5.99998665f, 1.0f}, {26.9999943f, 22.0f}},   // past the bottom
        {false, {22.0f, 5.99998665f}, {1.0f, 26.9999943f}},  // past the left
        {false, {1.0f, 5.99998665f}, {22.0f, 26.9999943f}},  // past the right
    };
    for (const Case& c : cases) {
        const int32_t width = c.xMajor ? 32 : 24, height = c.xMajor ? 24 : 32;
        LineCanvas<> k(width, height + 2, 32, true);
        k.target.FillDepth(INT32_MIN);
        k.target.descriptor.firstRow += k.target.descriptor.rowStep;
        k.target.descriptor.height = height;
        k.r.depthBuffer = k.target.depth.data() + width;
        k.r.clipRect = {0, 0, width, height};
        k.r.depthWrite = 1;
        const float a[3] = {c.a[0], c.a[1], 0.5f}, b[3] = {c.b[0], c.b[1], 0.5f};
        k.r.DrawLine(a, b);
        int32_t drawn = 0;
        for (int32_t row = 0; row < height + 2; ++row)
            for (int32_t x = 0; x < width; ++x) {
                uint32_t pixel = 0;
                std::memcpy(&pixel, &k.target.colour[static_cast<size_t>(row * k.target.descriptor.pitch + 4 * x)],
                            sizeof pixel);
                const bool touched = k.target.depth[static_cast<size_t>(row * width + x)] != INT32_MIN || pixel != 0;
                if (row == 0 || row == height + 1) {
                    EXPECT_FALSE(touched) << c.a[0] << "," << c.a[1] << " guard row " << row << " x " << x;
                } else if (touched) {
                    ++drawn;
                }
            }
        EXPECT_GT(drawn, 21) << c.a[0] << "," << c.a[1];
        // Within the target nothing wraps: on the y-major lines a column
        // past the edge would land at the other end of a row in the lower
        // half, which the line never comes near.
        if (!c.xMajor) {
            const int32_t farColumn = c.b[0] < 2.0f ? width - 1 : 0;
            for (int32_t y = height / 2; y < height; ++y) EXPECT_EQ(k.Depth(farColumn, y + 1), INT32_MIN) << y;
        }
    }
}

// Attribute lines.

// Colour mode: start values are clamped to [0, 2^25 - 1].
TEST_F(LineRasterizerTest, AttributeLineClampsItsStartColour) {
    LineCanvas<> k(12, 12, 32);
    k.r.smoothing = 0;
    const float p[3] = {3.5f, 2.0f, 0.0f}, q[3] = {3.5f, 8.0f, 0.0f};
    const float c[3] = {1.5f, -0.5f, 0.5f};
    k.r.DrawLineAttr(p, c, q, c);
    for (int32_t y = 2; y <= 7; ++y) EXPECT_EQ(k.Pixel(3, y), 0xFF0080u) << y;
}

// Regression: a plain line's last row lies up to one step past its end,
// where a colour falling to 0 had stepped below 0 and a garbage colour was
// written. Each row's channels are kept within [0, 2^25 - 1].
TEST_F(LineRasterizerTest, PlainAttributeLinePastItsEndKeepsChannelsInRange) {
    LineCanvas<> k(12, 12, 32);
    k.target.Fill(0x123456);
    k.r.smoothing = 0;
    const float p[3] = {3.5f, 0.9f, 0.0f}, q[3] = {3.5f, 2.1f, 0.0f};
    const float red[3] = {1.0f, 0.0f, 0.0f}, black[3] = {0.0f, 0.0f, 0.0f};
    k.r.DrawLineAttr(p, red, q, black);
    EXPECT_EQ(k.Pixel(3, 0), 0xFF0000u);
    EXPECT_EQ(k.Pixel(3, 1), 0x2A0000u);  // (2^25 - 1 - 27962027) >> 17
    EXPECT_EQ(k.Pixel(3, 2), 0x000000u);

    // The smooth form clamps its last row too: row 2 is covered by
    // frac(2.1) = 25/256 and blends toward black.
    LineCanvas<> s(12, 12, 32);
    s.target.Fill(0x123456);
    s.r.DrawLineAttr(p, red, q, black);
    EXPECT_EQ(s.Pixel(3, 2), Blend32(0x000000, 0x123456, 25));
}

// On 16-bit targets each channel adds the pixel's ordered-dither threshold:
// 0.52 (17448304 in 2^-25) gives 17 where the threshold exceeds 92 << 12.
TEST_F(LineRasterizerTest, AttributeLineDithersOn16Bits) {
    LineCanvas<> k(12, 12, 16);
    k.r.smoothing = 0;
    const float p[3] = {3.5f, 4.0f, 0.0f}, q[3] = {3.5f, 8.0f, 0.0f};
    const float c[3] = {0.52f, 0.52f, 0.52f};
    k.r.DrawLineAttr(p, c, q, c);
    const PixelFormat16& f = Current16BitPixelFormat();
    // Column 3: thresholds 216, 82, 24, 136 for rows 4 to 7.
    const uint32_t levels[4] = {17, 16, 16, 17};
    for (int32_t y = 4; y < 8; ++y) EXPECT_EQ(k.Pixel(3, y), f.Pack(levels[y - 4], levels[y - 4], levels[y - 4])) << y;
}

// Texture mode reads texel ((v >> 17) & v mask, (u >> 17) & u mask): one
// texel per column here, wrapping after four.
TEST_F(LineRasterizerTest, AttributeLineReadsTheTexture) {
    RasterTarget texture(4, 1, 32);
    const uint32_t texels[4] = {0x110000, 0x220000, 0x330000, 0x440000};
    for (int32_t x = 0; x < 4; ++x) std::memcpy(texture.descriptor.PixelAddress(x, 0), &texels[x], 4);
    for (int32_t bits : {32, 16}) {
        LineCanvas<> k(12, 8, bits);
        k.r.smoothing = 0;
        k.r.SetTexture(&texture.descriptor, kLineTextureSlot);
        ASSERT_EQ(k.r.texture, &texture.descriptor);
        const float points[6] = {0.0f, 3.5f, 0.0f, 4.0f, 3.5f, 0.0f};
        const float uv[4] = {0.0f, 0.0f, 1.0f, 0.0f};
        k.r.DrawLineTextureByIndex(points, uv, 0, 1);
        for (int32_t x = 0; x <= 4; ++x) {
            const uint32_t t = texels[x % 4];
            const uint32_t expected = bits == 32 ? t : Current16BitPixelFormat().Pack((t >> 19) & 31, 0, 0);
            EXPECT_EQ(k.Pixel(x, 3), expected) << bits << " column " << x;
        }
        EXPECT_EQ(k.r.texture, &texture.descriptor);  // the base texture again
    }
}

// Only power-of-two textures are used; a 100 x 64 one leaves the rasteriser
// without a texture, and its lines draw in colour mode.
TEST_F(LineRasterizerTest, TextureSidesMustBePowersOfTwo) {
    RasterTarget good(4, 2, 32), wide(100, 64, 32);
    LineCanvas<> k(12, 8, 32);
    k.r.SetTexture(&good.descriptor, kLineTextureSlot);
    EXPECT_EQ(k.r.uMask, 3u);
    EXPECT_EQ(k.r.vMask, 1u);
    k.r.SetTexture(&wide.descriptor, kLineTextureSlot);
    EXPECT_EQ(k.r.texture, nullptr);
    EXPECT_EQ(k.r.savedTexture, nullptr);
    k.r.SetTexture(&good.descriptor, 1);  // other slots: nothing
    EXPECT_EQ(k.r.texture, nullptr);
    k.r.smoothing = 0;
    const float p[3] = {0.0f, 3.5f, 0.0f}, q[3] = {4.0f, 3.5f, 0.0f};
    const float c[3] = {1.0f, 0.0f, 0.0f};
    k.r.DrawLineAttr(p, c, q, c);
    EXPECT_EQ(k.Pixel(2, 3), 0xFF0000u);
}

TEST_F(LineRasterizerTest, SetColorQuantisesEachChannel) {
    LineRasterizer r;
    const float c[3] = {1.0f, 0.5f, -0.2f};
    r.SetColor(c);
    EXPECT_EQ(r.colour, 0xFF8000u);
    const float d[3] = {0.99999f, 1.0f / 256.0f, 1e30f};  // 0.99999 rounds to 1/65536 first
    r.SetColor(d);
    EXPECT_EQ(r.colour, 0xFF01FFu);
    r.SetColor(nullptr);
    EXPECT_EQ(r.colour, 0xFF01FFu);
}

TEST_F(LineRasterizerTest, SlopeReciprocalComesFromTheTableBelowSixtyFour) {
    EXPECT_FLOAT_EQ(SlopeReciprocalTable[0], 16.0f / -1023.5f);
    // d = 2: bucket 1056, 1 / 2.03125.
    EXPECT_FLOAT_EQ(SlopeReciprocal(2.0f), 16.0f / 32.5f);
    EXPECT_FLOAT_EQ(SlopeReciprocal(-2.0f), 16.0f / -31.5f);
    EXPECT_FLOAT_EQ(SlopeReciprocal(100.0f), 0.01f);
}

}  // namespace
