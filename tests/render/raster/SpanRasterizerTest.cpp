// The polygon set-up, the walk, the clip rectangle and the per-pixel rules
// of the flat and Gouraud rasterisers, with the faults they mend.
#include "render/raster/SpanRasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/ProcessState.h"
#include "render/context/PixelFormat16.h"
#include "render/raster/FixedPoint.h"
#include "render/raster/FlatSpans.h"
#include "render/raster/GouraudSpanRasterizer.h"
#include "render/raster/GouraudSpans.h"
#include "render/raster/SpanContract.h"
#include "render/raster/VectorLerp.h"
#include "tests/render/raster/RasterTestSupport.h"

namespace {

// The arguments of one span call: the two edge indices, then the rows from first up to but not
// including end.
struct SpanCall {
    uint32_t a, b;
    int32_t first, end;
};
// Global because a span is a plain function pointer. Tests that draw several cases clear it before
// each one.
std::vector<SpanCall> g_calls;

// Draws nothing and leaves edgeX alone, so after a draw the record still holds the edge positions
// of the set-up. Returning end tells the walk that all rows were done.
int32_t RecordingSpan(RasterContext*, uint32_t a, uint32_t b, int32_t first, int32_t end) {
    g_calls.push_back({a, b, first, end});
    return end;
}

class SpanRasterizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAllProcessState();
        g_calls.clear();
    }
    void TearDown() override { ResetAllProcessState(); }
};

// A rasteriser drawing into target with the given flags and opacity, the
// spans chosen.
void Prepare(GouraudSpanRasterizer& r, RasterTarget& target, uint32_t flags = 2, uint32_t opacity = 256,
             bool gouraud = false) {
    // The target goes first because the clip rectangle is cut to the target's size.
    r.SetTarget(&target.descriptor);
    r.SetClipRectFrom(nullptr);
    r.depthBuffer = target.depth.data();
    r.rasterFlags = flags;
    r.opacity = opacity;
    // Choosing comes last, as it depends on the target depth, flags, opacity and depth buffer set
    // above. A test that changes one of these later must choose again.
    if (gouraud) r.ChooseSpans();
    else r.SpanRasterizer::ChooseSpans();
}

// Corners run top left, top right, bottom right, bottom left, all at one z, so the depth is the
// same at every pixel.
std::vector<RasterPoint> Rect(float left, float top, float right, float bottom, float z = 0.5f) {
    return {{left, top, z}, {right, top, z}, {right, bottom, z}, {left, bottom, z}};
}

const uint32_t kQuad[] = {0, 1, 2, 3};

struct FieldBits {
    uint32_t r, g, b;
};
const FieldBits kFieldBits[] = {{5, 5, 5}, {5, 6, 5}, {6, 5, 5}, {5, 5, 6}};

// Bounds of the pixels that differ from background.
PortRect Drawn(const RasterTarget& t, uint32_t background) {
    // Starts inside out, so it stays empty when no pixel differs. Right and bottom are exclusive:
    // pixels 2 to 5 give left 2 and right 6.
    PortRect r{t.width, t.height, 0, 0};
    for (int32_t y = 0; y < t.height; ++y)
        for (int32_t x = 0; x < t.width; ++x)
            if (t.Pixel(x, y) != background) {
                r.left = std::min(r.left, x);
                r.top = std::min(r.top, y);
                r.right = std::max(r.right, x + 1);
                r.bottom = std::max(r.bottom, y + 1);
            }
    return r;
}

TEST_F(SpanRasterizerTest, PixelCentresOnEdgesAreDrawn) {
    struct Case {
        const char* label;
        float left, top, right, bottom;
        PortRect drawn;
    };
    const Case cases[] = {
        // Left edge on the centre of pixel 2 includes it; right edge on the
        // centre of pixel 5 includes it. A top vertex on the centre of row 1
        // starts at row 2; a bottom vertex on the centre of row 4 ends after
        // row 4.
        {"edges on centres", 2.5f, 1.5f, 5.5f, 4.5f, {2, 2, 6, 5}},
        // y is quantised to 1/32 first: 1.45 becomes 1.4375, above the centre
        // of row 1.
        {"edges just past centres", 2.51f, 1.45f, 5.49f, 4.51f, {3, 1, 5, 5}},
        {"whole pixels", 2.0f, 1.0f, 6.0f, 5.0f, {2, 1, 6, 5}},
        {"narrower than a pixel between centres", 3.6f, 1.0f, 4.4f, 3.0f, {0, 0, 0, 0}},
    };
    // In the second case x decides without the 1/32 step: 2.51 leaves out pixel 2 and 5.49 leaves
    // out pixel 5. The bottom, 4.51, becomes 4.5, the centre of row 4, so that row is still drawn.
    // In the last case 3.6 to 4.4 holds no pixel centre, so its rows stay empty.
    for (const Case& c : cases) {
        RasterTarget t(12, 8, 32);
        GouraudSpanRasterizer r;
        Prepare(r, t);
        const std::vector<RasterPoint> p = Rect(c.left, c.top, c.right, c.bottom);
        r.SpanRasterizer::DrawPolygon(p.data(), kQuad, 4, 0xFFFFFF);
        const PortRect d = Drawn(t, 0);
        // Drawn returns {12, 8, 0, 0} for an untouched target, which is empty but not equal to the
        // table's {0, 0, 0, 0}, hence the separate check.
        if (c.drawn.IsEmpty()) EXPECT_TRUE(d.IsEmpty()) << c.label;
        else EXPECT_EQ(d, c.drawn) << c.label;
    }
}

TEST_F(SpanRasterizerTest, SpanCallsFollowTheEdges) {
    struct Case {
        const char* label;
        std::vector<RasterPoint> p;
        size_t calls;
        uint32_t topEdge;
    };
    // The walk makes one call for each run of rows between vertices. The first triangle has
    // vertices at y 1, 4 and 9, so it takes two calls; the pentagon's five different heights, 0.5,
    // 3, 4, 9 and 9.5, make four.
    const Case cases[] = {
        {"triangle without a horizontal edge", {{1, 1, 0}, {9, 4, 0}, {3, 9, 0}}, 2, 0},
        {"top vertex later in the order", {{3, 9, 0}, {1, 1, 0}, {9, 4, 0}}, 2, 1},
        {"triangle with a horizontal edge", {{1, 1, 0}, {9, 1, 0}, {3, 9, 0}}, 1, 0},
        {"axis-aligned rectangle", Rect(1, 1, 9, 9), 1, 0},
        // y 2.01 and 2.02 round to the same 1/32 step: a horizontal edge.
        {"near-horizontal edge is skipped", {{1, 2.01f, 0}, {9, 2.02f, 0}, {3, 9, 0}}, 1, 0},
        // Both edges from the top vertex start on the same row: the one
        // earlier in vertex order is the top edge.
        {"top-edge tie keeps the earlier edge", {{5, 1, 0}, {9, 8, 0}, {1, 8, 0}}, 1, 0},
        {"a pentagon", {{5, 0.5f, 0}, {9, 3, 0}, {8, 9, 0}, {2, 9.5f, 0}, {1, 4, 0}}, 4, 0},
    };
    for (const Case& c : cases) {
        RasterTarget t(12, 12, 32);
        GouraudSpanRasterizer r;
        Prepare(r, t);
        // Put in after Prepare, whose chooser would otherwise overwrite it.
        r.currentSpan = &RecordingSpan;
        g_calls.clear();
        std::vector<uint32_t> idx(c.p.size());
        for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<uint32_t>(i);
        r.SpanRasterizer::DrawPolygon(c.p.data(), idx.data(), static_cast<int32_t>(idx.size()), 1);
        EXPECT_EQ(g_calls.size(), c.calls) << c.label;
        EXPECT_EQ(r.topEdge, c.topEdge) << c.label;
        // Each call must begin at the row where the one before ended, or a row would be drawn
        // twice or left out.
        for (size_t i = 1; i < g_calls.size(); ++i)
            EXPECT_EQ(g_calls[i].first, g_calls[i - 1].end) << c.label << ": trapezoids follow each other";
    }
}

TEST_F(SpanRasterizerTest, EdgesAreRoundedToRowCentres) {
    RasterTarget t(40, 80, 32);
    GouraudSpanRasterizer r;
    Prepare(r, t);
    r.currentSpan = &RecordingSpan;
    // A long edge (beyond the reciprocal table) and a short one.
    const RasterPoint p[] = {{2, 0.5f, 0}, {30, 70.5f, 0}, {2, 70.5f, 0}};
    const uint32_t idx[] = {0, 1, 2};
    r.SpanRasterizer::DrawPolygon(p, idx, 3, 1);
    // An assertion that stops the test, because the lines below read the first call.
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].first, 1);
    EXPECT_EQ(g_calls[0].end, 71);
    // Edge 1 (vertex 0 to 1): 28 / 70 pixels per row, computed outside
    // the reciprocal table; x at the centre of row 1 is 2 + 0.4 x 1.
    EXPECT_EQ(r.edgeSlope[1], ToFixed(28.0 / 70.0 * 4096.0));
    // RecordingSpan does not move the edges, so edgeX still belongs to row 1, whose centre is
    // exactly one row below the top vertex. Positions carry 12 fraction bits, hence the 4096.
    EXPECT_EQ(r.edgeX[1], ToFixed(2.4 * 4096.0));
}

TEST_F(SpanRasterizerTest, ClipRejectionAndClamping) {
    struct Case {
        const char* label;
        float left, right;
        bool drawn;
    };
    // The target is 20 wide. Here "drawn" means that the span was called, not that a pixel
    // changed: a polygon touching x = 20 is still walked, though it has no pixel centre inside the
    // clip.
    const Case cases[] = {
        {"all left of the clip", -9, -0.5f, false},
        {"all right of the clip", 20.5f, 30, false},
        {"a vertex exactly on the clip right", 20, 30, true},
        {"straddling", -5, 5, true},
    };
    for (const Case& c : cases) {
        RasterTarget t(20, 10, 32);
        GouraudSpanRasterizer r;
        Prepare(r, t);
        r.currentSpan = &RecordingSpan;
        g_calls.clear();
        const std::vector<RasterPoint> p = Rect(c.left, 1, c.right, 8);
        r.SpanRasterizer::DrawPolygon(p.data(), kQuad, 4, 1);
        EXPECT_EQ(!g_calls.empty(), c.drawn) << c.label;
    }
    RasterTarget t(640, 480, 8);
    GouraudSpanRasterizer r;
    r.SetTarget(&t.descriptor);
    EXPECT_EQ(r.SetClipRect(-5, -5, 10000, 10000), 480);
    PortRect out;
    EXPECT_EQ(r.GetClipRect(&out), &out);
    EXPECT_EQ(out, (PortRect{0, 0, 640, 480}));
    r.SetClipRect(10, 20, 30, 40);
    RasterTarget small(16, 16, 8);
    // Right and bottom drop from 30 and 40 to 16 while left and top stay at 10 and 20. Top then
    // lies below bottom, so this clip rectangle is empty.
    EXPECT_EQ(*r.SetTarget(&small.descriptor), (PortRect{10, 20, 16, 16})) << "only right and bottom meet the size";
    EXPECT_EQ(r.SetTarget(nullptr), nullptr);
    EXPECT_EQ(r.target.depth, 0);
    // Without a target the depth is 0, which matches no span family, so the chooser falls back to
    // the empty span.
    r.ChooseSpans();
    EXPECT_EQ(r.currentSpan, &EmptySpanGouraud) << "an emptied target draws nothing";
}

TEST_F(SpanRasterizerTest, TheSpanContract) {
    GouraudSpanRasterizer r;
    // Pixel 5 with 12 fraction bits, 20480, for both edges, so only the slope or the argument
    // order can decide which is left.
    r.edgeX[0] = 5 << 12;
    r.edgeX[1] = 5 << 12;
    r.edgeSlope[0] = r.edgeSlope[1] = 100;
    EXPECT_EQ(DecideLeft(r, 0, 1).left, 0u) << "equal x and slope: edgeA";
    EXPECT_EQ(DecideLeft(r, 1, 0).left, 1u);
    // The edge with the smaller slope lies further left on the rows below, so edge 1 wins even as
    // the second argument.
    r.edgeSlope[0] = 200;
    EXPECT_EQ(DecideLeft(r, 0, 1).left, 1u) << "equal x: the smaller slope";
    // Stands in for the row callback and fails if it runs. Rows 7 to 7 and 9 to 7 are both empty,
    // and each call must return the end row, 7.
    const auto noRow = [](int32_t, int32_t, int32_t) { ADD_FAILURE() << "no row"; };
    EXPECT_EQ(SpanFrame<kLeftRoundCentre>(&r, 0, 1, 7, 7, noRow), 7);
    EXPECT_EQ(SpanFrame<kLeftRoundCentre>(&r, 0, 1, 9, 7, noRow), 7);
    EXPECT_EQ(r.edgeX[0], 5 << 12) << "no row: the edges stay";
    // The open left rounding leaves out a pixel whose centre is on the edge.
    EXPECT_EQ(FirstPixel((2 << 12) + 2048, 0, kLeftRoundCentre), 2);
    EXPECT_EQ(FirstPixel((2 << 12) + 2048, 0, kLeftRoundOpen), 3);
    // An edge at 5.5, the centre of pixel 5, gives the exclusive end 6, so pixel 5 is still drawn.
    EXPECT_EQ(EndPixel((5 << 12) + 2048, 100), 6);
}

TEST_F(SpanRasterizerTest, DepthTiesFlatFailsGouraudPasses) {
    struct Case {
        const char* label;
        bool gouraud;
        bool redrawn;
    };
    const Case cases[] = {{"flat", false, false}, {"Gouraud", true, true}};
    for (const Case& c : cases) {
        RasterTarget t(12, 10, 32);
        GouraudSpanRasterizer r;
        // Flags 14 write colour and test and write depth, so the first polygon leaves its own
        // depths behind for the second to meet.
        Prepare(r, t, 14, 256, c.gouraud);
        // The same corners serve both draws, so every pixel of the second meets exactly the depth
        // that the first one wrote, on a plane that is not level.
        const std::vector<RasterPoint> p = {{1, 1, 0.25f}, {10, 2, 0.5f}, {9, 9, 0.75f}, {2, 8, 0.5f}};
        const RasterColor grey[] = {{0.5f, 0.5f, 0.5f}};
        const RasterColor red[] = {{0.9f, 0.1f, 0.1f}};
        const uint32_t sameColour[] = {0, 0, 0, 0};
        if (c.gouraud) r.DrawPolygon(p.data(), grey, kQuad, sameColour, 4);
        else r.SpanRasterizer::DrawPolygon(p.data(), kQuad, 4, 0x808080);
        // Copies taken between the two draws; the second is judged against them.
        const std::vector<uint8_t> first = t.colour;
        const std::vector<int32_t> depth = t.depth;
        // Flags 6 test depth without writing it, and opacity 200 selects a blend. The spans chosen
        // for flags 14 no longer fit, so both branches choose again.
        r.rasterFlags = 6;
        r.opacity = 200;
        if (c.gouraud) {
            r.ChooseSpans();
            r.DrawPolygon(p.data(), red, kQuad, sameColour, 4);
        } else {
            r.SpanRasterizer::ChooseSpans();
            r.SpanRasterizer::DrawPolygon(p.data(), kQuad, 4, 0xFF0000);
        }
        // Flat spans need a greater depth, so a tie leaves the pixels alone. Gouraud spans also
        // pass on equal depth, so the red blends in.
        EXPECT_EQ(t.colour != first, c.redrawn) << c.label;
        EXPECT_EQ(t.depth, depth) << c.label << ": ZTest writes no depth";
    }
}

TEST_F(SpanRasterizerTest, PerPixelRules) {
    struct Case {
        const char* label;
        int32_t bits;
        uint32_t flags, opacity;
        uint32_t colour, background, expected;  // at pixel (4, 4)
        int32_t depthAfter;                     // depth buffer starts at 0
    };
    // Depths are z x 2^27, so 0.5 is stored as 67108864.
    const int32_t z = ToFixed(0.5 * 134217728.0);
    // The flags add up from 2 for colour, 4 for the depth test, 8 for the depth write and 16 for
    // the screen door. The downward blend shows the rounding: (100 - 201) x 128 = -12928, shifted
    // right by 8 gives -51, and 201 - 51 = 150; a division towards zero would give 151.
    const Case cases[] = {
        {"8-bit blend midpoint, up", 8, 2, 128, 200, 100, 150, 0},
        {"8-bit blend midpoint, down (arithmetic shift)", 8, 2, 128, 100, 201, 150, 0},
        {"16-bit ignores the upper half of the colour", 16, 2, 256, 0xABCD1234, 0, 0x1234, 0},
        {"8-bit ignores the upper bytes", 8, 2, 256, 0xABCDEF12, 0, 0x12, 0},
        {"blend with opacity 0 leaves the destination", 32, 2, 0, 0xFFFFFF, 0x123456, 0x123456, 0},
        {"screen door with opacity 0 draws nothing", 32, 18, 0, 0xFFFFFF, 0, 0, 0},
        {"screen door with opacity 255 draws everything", 32, 18, 255, 0xFFFFFF, 0, 0xFFFFFF, 0},
        {"opacity 256 with the screen door draws opaquely", 32, 18, 256, 0xFFFFFF, 0, 0xFFFFFF, 0},
        {"depth only on 16 bits leaves the colour", 16, 12, 256, 0x7FFF, 0x1111, 0x1111, z},
        {"depth only on 8 bits even at opacity 0", 8, 8, 0, 0xFF, 0x11, 0x11, z},
        {"flags 4 draw nothing", 32, 4, 256, 0xFFFFFF, 0, 0, 0},
        {"odd flags draw nothing", 32, 3, 256, 0xFFFFFF, 0, 0, 0},
    };
    for (const Case& c : cases) {
        RasterTarget t(10, 10, c.bits);
        t.Fill(c.background);
        GouraudSpanRasterizer r;
        Prepare(r, t, c.flags, c.opacity);
        const std::vector<RasterPoint> p = Rect(1, 1, 9, 9);
        // The rectangle covers pixels 1 to 8 both ways, so (4, 4) lies well inside and edge rules
        // play no part.
        r.SpanRasterizer::DrawPolygon(p.data(), kQuad, 4, c.colour);
        EXPECT_EQ(t.Pixel(4, 4), c.expected) << c.label;
        EXPECT_EQ(t.depth[4 * 10 + 4], c.depthAfter) << c.label;
    }
    // Without a depth buffer flags 14 draw as 2 and flags 12 draw nothing.
    RasterTarget t(10, 10, 32);
    GouraudSpanRasterizer r;
    Prepare(r, t, 14);
    // Prepare has already chosen with the depth buffer in place, so the spans are chosen again
    // after it is taken away.
    r.depthBuffer = nullptr;
    r.SpanRasterizer::ChooseSpans();
    EXPECT_STREQ(FindSpanEntry(FlatSpanTable(), r.currentSpan)->name, "FlatSpanTo32OpaqueNoDepth");
}

TEST_F(SpanRasterizerTest, ScreenDoorZWriteWritesDepthOnlyWherePassing) {
    RasterTarget t(8, 8, 32);
    GouraudSpanRasterizer r;
    Prepare(r, t, 10 | 16, 128);
    // The rectangle covers the whole target and its z of 0.5 is stored as a nonzero depth, so a
    // depth still at 0 means that the pixel was skipped.
    const std::vector<RasterPoint> p = Rect(0, 0, 8, 8, 0.5f);
    r.SpanRasterizer::DrawPolygon(p.data(), kQuad, 4, 0xFFFFFF);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            // The thresholds are on a scale with 12 extra bits, so opacity 128 is shifted up
            // before the comparison. A pixel passes when its threshold is below that.
            const bool passes = kScreenDoorThresholds[DitherIndex(x, y)] < (128u << 12);
            EXPECT_EQ(t.depth[static_cast<size_t>(y * 8 + x)] != 0, passes) << x << ", " << y;
            EXPECT_EQ(t.Pixel(x, y) != 0, passes) << x << ", " << y;
        }
}

TEST_F(SpanRasterizerTest, GreyDithersToItsFiveBitValueInEveryLayout) {
    for (const FieldBits& l : kFieldBits) {
        Set16BitPixelFormat(l.r, l.g, l.b);
        RasterTarget t(8, 8, 16);
        GouraudSpanRasterizer r;
        Prepare(r, t, 2, 256, true);
        const std::vector<RasterPoint> p = Rect(0, 0, 8, 8);
        // A grey of 0.5 is 16 of 32 steps exactly, so a dither offset of less than one step cannot
        // lift it to 17. PackPixel16 takes five-bit values in every layout, even where a field has
        // six bits.
        const RasterColor grey[] = {{0.5f, 0.5f, 0.5f}};
        const uint32_t same[] = {0, 0, 0, 0};
        r.DrawPolygon(p.data(), grey, kQuad, same, 4);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(t.Pixel(x, y), PackPixel16(16, 16, 16)) << x << ", " << y;
    }
}

// Fault: a packed channel of 255 (drawn as 254) plus a large dither offset
// reached 32 in five bits and spilled into the next field.
TEST_F(SpanRasterizerTest, PackedWhiteOn16BitsSaturatesAtEveryDitherPosition) {
    for (const FieldBits& l : kFieldBits) {
        Set16BitPixelFormat(l.r, l.g, l.b);
        for (uint32_t flags : {2u, 2u | 16u}) {
            RasterTarget t(4, 4, 16);
            GouraudSpanRasterizer r;
            // The screen door is chosen only below opacity 256, and 255 still lets every pixel
            // through, so both rounds must fill all 16 pixels.
            Prepare(r, t, flags, flags & 16 ? 255 : 256, true);
            const std::vector<RasterPoint> p = Rect(0, 0, 4, 4);
            const uint32_t white[] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
            r.DrawPolygonPacked(p.data(), white, kQuad, 4);
            for (int32_t y = 0; y < 4; ++y)
                for (int32_t x = 0; x < 4; ++x)
                    EXPECT_EQ(t.Pixel(x, y), PackPixel16(31, 31, 31)) << l.r << l.g << l.b << " at " << x << ", " << y;
        }
    }
}

TEST_F(SpanRasterizerTest, PackedChannelsAreClampedAndIndexedByPosition) {
    RasterTarget t(6, 6, 32);
    GouraudSpanRasterizer r;
    Prepare(r, t, 2, 256, true);
    const std::vector<RasterPoint> p = Rect(0, 0, 6, 6);
    // One colour at all corners makes the planes level, so any pixel shows the clamped channels:
    // red 255 becomes 0xFE, green 1 and blue 0 become 2.
    const uint32_t packed[] = {0x00FF0100, 0x00FF0100, 0x00FF0100, 0x00FF0100};
    const uint32_t reversed[] = {3, 2, 1, 0};
    r.DrawPolygonPacked(p.data(), packed, reversed, 4);
    EXPECT_EQ(t.Pixel(3, 3), 0xFE0202u) << "0 and 1 draw as 2, 255 as 254";
}

TEST_F(SpanRasterizerTest, FourVerticesTakeTheFirstPlaneUnlessDrawnAsAFan) {
    RasterTarget whole(10, 10, 32), fan(10, 10, 32);
    const std::vector<RasterPoint> p = Rect(0, 0, 10, 10);
    // Vertex 3's colour is off the plane of the first three.
    const RasterColor colours[] = {{0.2f, 0.2f, 0.2f}, {0.4f, 0.2f, 0.2f}, {0.4f, 0.4f, 0.2f}, {0.9f, 0.9f, 0.9f}};
    GouraudSpanRasterizer a, b;
    Prepare(a, whole, 2, 256, true);
    Prepare(b, fan, 2, 256, true);
    a.DrawPolygon(p.data(), colours, kQuad, nullptr, 4);
    b.DrawPolygonFan(p.data(), colours, kQuad, nullptr, 4);
    // On the plane of (0, 1, 2) the bottom-left corner is (0.2, 0.4, 0.2).
    // On the plane of (0, 1, 2) red is 0.2 + 0.02 x, green 0.2 + 0.02 y,
    // blue 0.2: vertex 3's colour does not count.
    EXPECT_NEAR(static_cast<double>(whole.Pixel(0, 9) >> 16 & 0xFF), 0.21 * 256, 2);
    EXPECT_NEAR(static_cast<double>(whole.Pixel(0, 9) & 0xFF), 0.2 * 256, 2);
    // Pixel (0, 9) has its centre at (0.5, 9.5), where vertex 3 weighs 0.9 and vertices 0 and 2
    // weigh 0.05 each. Blue is 0.81 + 0.01 + 0.01 = 0.83, about 212 of 256.
    EXPECT_GT(fan.Pixel(0, 9) & 0xFF, 200u) << "the fan's second triangle takes vertex 3";
    // Colour indices of their own.
    RasterTarget indexed(10, 10, 32);
    GouraudSpanRasterizer c;
    Prepare(c, indexed, 2, 256, true);
    // These equal the vertex indices, so the picture must match the one drawn with null, where
    // colours follow the vertex indices.
    const uint32_t colourIndices[] = {0, 1, 2, 3};
    c.DrawPolygon(p.data(), colours, kQuad, colourIndices, 4);
    EXPECT_EQ(indexed.colour, whole.colour);
}

// Fault: more row-covering edges than the edge tables hold wrote past them.
// A polygon of more than 256 corners is drawn as a fan with the planes of
// its first three vertices.
TEST_F(SpanRasterizerTest, APolygonOf300CornersStaysInsideTheEdgeTables) {
    // More than 256, so both rasterisers have to take the fan.
    constexpr int32_t kCorners = 300;
    std::vector<RasterPoint> p;
    std::vector<uint32_t> idx;
    for (int32_t i = 0; i < kCorners; ++i) {
        const double a = 2 * 3.14159265358979 * i / kCorners;
        p.push_back({static_cast<float>(32 + 20 * std::cos(a)), static_cast<float>(32 + 20 * std::sin(a)), 0.5f});
        idx.push_back(static_cast<uint32_t>(i));
    }
    RasterTarget flat(64, 64, 32), gouraud(64, 64, 16);
    GouraudSpanRasterizer a, b;
    Prepare(a, flat, 14);
    a.SpanRasterizer::DrawPolygon(p.data(), idx.data(), kCorners, 0xFFFFFF);
    Prepare(b, gouraud, 14, 256, true);
    const RasterColor grey[] = {{0.5f, 0.5f, 0.5f}};
    // Every corner uses colour 0, as the colour array holds a single entry.
    std::vector<uint32_t> same(kCorners, 0);
    b.DrawPolygon(p.data(), grey, idx.data(), same.data(), kCorners);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            // Distance from the pixel's centre to the circle's centre. The 300 sides stay within
            // about 0.002 of the radius of 20, so only the ring from 19.5 to 20.5, where a pixel
            // may fall either way, goes unchecked.
            const double d = std::hypot(x + 0.5 - 32, y + 0.5 - 32);
            if (d < 19.5) {
                EXPECT_EQ(flat.Pixel(x, y), 0xFFFFFFu) << x << ", " << y;
                EXPECT_EQ(gouraud.Pixel(x, y), PackPixel16(16, 16, 16)) << x << ", " << y;
            }
            if (d > 20.5) {
                EXPECT_EQ(flat.Pixel(x, y), 0u) << x << ", " << y;
            }
        }
}

TEST_F(SpanRasterizerTest, FarOffVerticesDrawInsideTheClip) {
    struct Case {
        const char* label;
        RasterPoint far;
    };
    const Case cases[] = {{"x = 1e12", {1e12f, 10, 0.5f}},
                          {"x = -1e12", {-1e12f, 10, 0.5f}},
                          {"y = 1e12", {10, 1e12f, 0.5f}},
                          {"x = infinity", {INFINITY, 10, 0.5f}},
                          {"y = NaN", {10, NAN, 0.5f}}};
    for (const Case& c : cases) {
        RasterTarget t(16, 16, 32);
        // The flat depth test fails on ties, so a buffer left at 0 would hide pixels whose depth
        // comes out as 0.
        t.FillDepth(-1);
        GouraudSpanRasterizer r;
        Prepare(r, t, 14, 256, true);
        // The clip is narrower than the target on every side, so pixels that spill over it land in
        // the target and can be seen.
        r.SetClipRect(2, 2, 14, 14);
        const RasterPoint p[] = {c.far, {5, 2, 0.5f}, {5, 20, 0.5f}};
        const RasterColor grey[] = {{0.5f, 0.5f, 0.5f}};
        const uint32_t idx[] = {0, 1, 2}, same[] = {0, 0, 0};
        r.DrawPolygon(p, grey, idx, same, 3);
        // Drawn into the same target as the Gouraud polygon, so the bounds below hold for both
        // set-ups.
        r.SpanRasterizer::DrawPolygon(p, idx, 3, 0xFFFFFF);
        const PortRect d = Drawn(t, 0);
        // Drawing nothing is accepted for such corners; what counts is that no pixel lies outside
        // the clip.
        if (!d.IsEmpty()) {
            EXPECT_GE(d.left, 2) << c.label;
            EXPECT_GE(d.top, 2) << c.label;
            EXPECT_LE(d.right, 14) << c.label;
            EXPECT_LE(d.bottom, 14) << c.label;
        }
    }
}

// Fault: the clipped edge set-up had room for six vertices.
TEST_F(SpanRasterizerTest, ClippedEdgesHoldAnyPolygon) {
    RasterTarget t(40, 40, 32);
    GouraudSpanRasterizer r;
    r.SetTarget(&t.descriptor);
    // The star's corners reach from x = 2 to x = 38, so its outline crosses both the left and the
    // right clip side and has to be cut there.
    r.SetClipRect(10, 0, 30, 40);
    std::vector<RasterPoint> star;
    for (int32_t i = 0; i < 12; ++i) {
        const double a = 2 * 3.14159265358979 * i / 12;
        star.push_back({static_cast<float>(20 + 18 * std::cos(a)), static_cast<float>(20 + 18 * std::sin(a)), 0});
    }
    // With null for the indices the corners are taken in array order.
    const int32_t edges = r.BuildClippedEdges(star.data(), nullptr, 12);
    EXPECT_GE(edges, 4);
    for (int32_t i = 0; i < edges; ++i) {
        // Each edge that is kept must cover at least one row; horizontal ones and those between
        // two row centres are left out.
        EXPECT_LT(r.edgeFirstRow[i], r.edgeEndRow[i]);
        // One pixel (4096) of slack on either side: positions from 36864 to 126976 are accepted
        // for a clip of 10 to 30.
        EXPECT_GE(r.edgeX[i], (10 << 12) - 4096) << i;
        EXPECT_LE(r.edgeX[i], (30 << 12) + 4096) << i;
    }
    const std::vector<RasterPoint> leftOnly = Rect(0, 5, 9, 30);
    EXPECT_EQ(r.BuildClippedEdges(leftOnly.data(), kQuad, 4), 0) << "all left of the clip";
    const std::vector<RasterPoint> inside = Rect(12, 5, 28, 30);
    // The top and bottom sides are horizontal and cover no row, which leaves the left and the
    // right side.
    EXPECT_EQ(r.BuildClippedEdges(inside.data(), kQuad, 4), 2) << "a rectangle has two row-covering edges";
    float out[3];
    const float a3[3] = {4, 8, 12}, b3[3] = {0, 0, 0};
    // The output stands between the two inputs, and the factor weighs the first one: 0.25 x 4 +
    // 0.75 x 0 = 1, where weighing the second would give 3.
    LerpVector(a3, out, b3, 0.25f);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[2], 3.0f);
}

}  // namespace
