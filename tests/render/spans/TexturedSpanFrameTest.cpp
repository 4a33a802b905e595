// The textured frame through a test-only pixel policy whose colour is the
// red plane itself: every set and depth case on both targets against the
// reference, and the edge cases of the sets and depth cases by hand.
#include "render/spans/TexturedSpanFrame.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>

#include "base/ProcessState.h"
#include "render/context/PixelFormat16.h"
#include "tests/render/spans/TexturedHarness.h"

namespace {

// The colour of a pixel is the value of the red plane there (its low 16
// field bits on a 16-bit target): a constant colour with zero steps, and a
// check that every row starts from the origin at its first drawn pixel.
template <SpanAxes A>
class PlanePixels {
public:
    explicit PlanePixels(const RasterContext& c)
        : c_(c), mask_(A.bits == 32 ? 0xFFFFFFFFu : FieldBits16()), step_(static_cast<uint32_t>(c.dcdx[0])) {}
    void StartRow(int32_t x, int32_t y) { value_ = ChannelAt(c_, 0, x, y); }
    uint32_t Source(int32_t, int32_t) const { return value_ & mask_; }
    void Step() { value_ += step_; }

    static uint32_t FieldBits16() {
        const PixelFormat16& f = Current16BitPixelFormat();
        return (f.redMask | f.greenMask | f.blueMask) & 0xFFFF;
    }

private:
    const RasterContext& c_;
    uint32_t mask_;
    uint32_t step_;
    uint32_t value_ = 0;
};

uint32_t PlaneRule(const RasterContext& c, int32_t x, int32_t y, int32_t bits) {
    const uint32_t v = ReferencePlane(c.originC[0], c.dcdx[0], c.dcdy[0], x, y, c.originX, c.originY);
    return bits == 32 ? v : v & PlanePixels<SpanAxes{}>::FieldBits16();
}

struct FrameSpan {
    SpanAxes axes;
    SpanFunction span;
};

template <int32_t Bits, size_t I>
constexpr FrameSpan MakeFrameSpan() {
    constexpr int32_t kColour = kSpanSetCount * kColorCaseCount;
    constexpr SpanGroupKey group{SpanFamily::LitTex, Bits, false, I >= kColour, SpanFilter::Point};
    constexpr SpanAxes axes =
        I < kColour ? SpanAxes{group, static_cast<SpanSet>(I / kColorCaseCount),
                               static_cast<DepthCase>(I % kColorCaseCount)}
                    : SpanAxes{group, SpanSet::Opaque,
                               I == kColour ? DepthCase::DepthOnlyWrite : DepthCase::DepthOnlyTestWrite};
    if constexpr (WritesColor(axes.depthCase)) return {axes, &TexturedSpan<axes, PlanePixels<axes>>};
    else return {axes, &TexturedSpan<axes, NoTexturedPixels>};
}
template <int32_t Bits, size_t... I>
constexpr std::array<FrameSpan, sizeof...(I)> MakeFrameSpans(std::index_sequence<I...>) {
    return {MakeFrameSpan<Bits, I>()...};
}
constexpr size_t kFrameSpans = kSpanSetCount * kColorCaseCount + 2;
const auto kFrame32 = MakeFrameSpans<32>(std::make_index_sequence<kFrameSpans>());
const auto kFrame16 = MakeFrameSpans<16>(std::make_index_sequence<kFrameSpans>());

SpanFunction FrameSpanOf(int32_t bits, SpanSet set, DepthCase depthCase) {
    for (const FrameSpan& f : bits == 32 ? kFrame32 : kFrame16)
        if (f.axes.depthCase == depthCase && (f.axes.set == set || !WritesColor(depthCase))) return f.span;
    return nullptr;
}

const char* SetName(SpanSet s) { return s == SpanSet::Opaque ? "Opaque" : s == SpanSet::Blend ? "Blend" : "ScreenDoor"; }
const char* CaseName(DepthCase c) {
    static const char* const names[] = {"NoDepth", "ZTest", "ZWrite", "ZTestWrite", "DepthOnlyWrite",
                                        "DepthOnlyTestWrite"};
    return names[static_cast<int32_t>(c)];
}

class TexturedSpanFrameTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAllProcessState(); }
    void TearDown() override { ResetAllProcessState(); }
};

TEST_F(TexturedSpanFrameTest, EverySetAndCaseMatchesTheReference) {
    int64_t compared = 0;
    for (const auto* spans : {&kFrame32, &kFrame16})
        for (const FrameSpan& f : *spans) {
            const int32_t bits = f.axes.bits;
            const TexturedPixelRule rule = [bits](const RasterContext& c, int32_t x, int32_t y, const ReferenceRun&) {
                return PlaneRule(c, x, y, bits);
            };
            const std::string label = std::string("frame ") + std::to_string(bits) + " " + SetName(f.axes.set) +
                                      CaseName(f.axes.depthCase);
            compared += CompareTexturedSpan(label, f.span, f.axes, rule, HarnessRounds(150), 108);
        }
    EXPECT_GT(compared, 100000);
}

// A 4 x 4 block at the origin of a 32-bit target, drawn with one colour.
struct Block {
    RasterTarget target{4, 4, 32};
    RasterContext c;

    Block() {
        c.target = target.descriptor;
        c.clipRect = {0, 0, 4, 4};
        c.depthBuffer = target.depth.data();
        c.edgeX[0] = 0;       // left edge at x 0
        c.edgeX[1] = 4 << 12;  // right edge at x 4: columns 0 to 3
        c.originC[0] = 0x123456;
    }
    int32_t Draw(SpanSet set, DepthCase depthCase, uint32_t opacity, int32_t firstRow = 0, int32_t endRow = 4) {
        c.opacity = opacity;
        return FrameSpanOf(32, set, depthCase)(&c, 0, 1, firstRow, endRow);
    }
    int32_t Drawn() const {
        int32_t n = 0;
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) n += target.Pixel(x, y) == 0x123456 ? 1 : 0;
        return n;
    }
};

TEST_F(TexturedSpanFrameTest, ScreenDoorCoverageByOpacity) {
    struct Row {
        uint32_t opacity;
        int32_t pixels;
    };
    // 82, not 72: opacities 73 to 82 still admit four of sixteen.
    const Row rows[] = {{256, 16}, {255, 16}, {249, 16}, {248, 15}, {128, 8}, {83, 5}, {82, 4},
                        {73, 4},   {72, 4},   {57, 4},   {56, 3},   {9, 1},   {8, 0},  {0, 0}};
    for (const Row& r : rows) {
        Block b;
        b.Draw(SpanSet::ScreenDoor, DepthCase::NoDepth, r.opacity);
        EXPECT_EQ(b.Drawn(), r.pixels) << "opacity " << r.opacity;
    }
    // At 128 the eight pixels whose thresholds are 8, 24, 40, 56, 82, 88,
    // 104 and 120.
    Block b;
    b.Draw(SpanSet::ScreenDoor, DepthCase::NoDepth, 128);
    const int32_t drawn[4][4] = {{1, 0, 1, 0}, {0, 1, 0, 1}, {0, 1, 0, 1}, {1, 0, 1, 0}};
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(b.target.Pixel(x, y) == 0x123456, drawn[y][x] == 1) << x << ", " << y;
}

TEST_F(TexturedSpanFrameTest, ScreenDoorWritesDepthOnlyWhereItDraws) {
    Block b;
    b.target.FillDepth(-1000);
    b.Draw(SpanSet::ScreenDoor, DepthCase::ZWrite, 57);
    int32_t written = 0;
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            const bool drawn = b.target.Pixel(x, y) == 0x123456;
            EXPECT_EQ(b.target.depth[static_cast<size_t>(y * 4 + x)] == 0, drawn) << x << ", " << y;
            written += drawn ? 1 : 0;
        }
    EXPECT_EQ(written, 4);
}

TEST_F(TexturedSpanFrameTest, BlendAtOpacityZeroWritesDepthButNoColour) {
    Block b;
    b.target.Fill(0xA0B0C0D0);
    b.target.FillDepth(-5);
    b.c.originZ = 77;
    b.Draw(SpanSet::Blend, DepthCase::ZWrite, 0);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(b.target.Pixel(x, y), 0xA0B0C0D0u);
            EXPECT_EQ(b.target.depth[static_cast<size_t>(y * 4 + x)], 77);
        }
    // Per byte d + floor((s - d) x a / 256), towards minus infinity: a zero
    // source over four 255 bytes at opacity 1 gives 254 in each.
    Block down;
    down.c.originC[0] = 0;
    down.target.Fill(0xFFFFFFFF);
    down.Draw(SpanSet::Blend, DepthCase::NoDepth, 1);
    EXPECT_EQ(down.target.Pixel(2, 2), 0xFEFEFEFEu);
}

TEST_F(TexturedSpanFrameTest, EqualDepthPassesTheTest) {
    for (DepthCase dc : {DepthCase::ZTest, DepthCase::ZTestWrite}) {
        Block b;
        b.c.originZ = 500;
        b.target.FillDepth(500);
        b.target.depth[5] = 501;  // (1, 1) is nearer: it fails
        b.Draw(SpanSet::Opaque, dc, 256);
        EXPECT_EQ(b.Drawn(), 15) << CaseName(dc);
        EXPECT_NE(b.target.Pixel(1, 1), 0x123456u) << CaseName(dc);
    }
}

TEST_F(TexturedSpanFrameTest, NoRowsLeaveEverythingAlone) {
    for (int32_t endRow : {2, 1}) {
        Block b;
        b.c.edgeSlope[0] = 100;
        b.c.edgeSlope[1] = -100;
        for (const FrameSpan& f : kFrame32) {
            b.c.opacity = 128;
            EXPECT_EQ(f.span(&b.c, 0, 1, 2, endRow), endRow);
        }
        EXPECT_EQ(b.c.edgeX[0], 0);
        EXPECT_EQ(b.c.edgeX[1], 4 << 12);
        EXPECT_EQ(b.Drawn(), 0);
        for (int32_t z : b.target.depth) EXPECT_EQ(z, 0);
    }
}

TEST_F(TexturedSpanFrameTest, ClipLeftDoesNotShiftTheStartValues) {
    // Red and depth planes stepping by one per column: the first pixel
    // right of the clip holds the values of its own column.
    for (int32_t clipLeft : {0, 3}) {
        Block b;
        b.c.clipRect.left = clipLeft;
        b.c.originC[0] = 1000;
        b.c.dcdx[0] = 1;
        b.c.dzdx = 1;
        b.c.dcdy[0] = 16;
        b.c.dzdy = 16;
        b.target.FillDepth(-1);
        b.Draw(SpanSet::Opaque, DepthCase::ZWrite, 256);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) {
                const bool drawn = x >= clipLeft;
                EXPECT_EQ(b.target.Pixel(x, y), drawn ? 1000u + static_cast<uint32_t>(x + 16 * y) : 0u);
                EXPECT_EQ(b.target.depth[static_cast<size_t>(y * 4 + x)], drawn ? x + 16 * y : -1);
            }
    }
}

TEST_F(TexturedSpanFrameTest, DepthOnlySpansNeverTouchColour) {
    for (DepthCase dc : {DepthCase::DepthOnlyWrite, DepthCase::DepthOnlyTestWrite})
        for (int32_t bits : {32, 16}) {
            RasterTarget t(5, 3, bits);
            for (uint8_t& byte : t.colour) byte = 0x5A;
            t.FillDepth(10);
            t.depth[1] = 20;  // nearer than the plane: the test keeps it
            RasterContext c;
            c.target = t.descriptor;
            c.clipRect = {0, 0, 5, 3};
            c.depthBuffer = t.depth.data();
            c.edgeX[0] = -8 << 12;
            c.edgeX[1] = 9 << 12;
            c.originZ = 15;
            const std::vector<uint8_t> colour = t.colour;
            EXPECT_EQ(FrameSpanOf(bits, SpanSet::Opaque, dc)(&c, 1, 0, 0, 3), 3);
            EXPECT_EQ(t.colour, colour) << CaseName(dc) << " " << bits;
            EXPECT_EQ(t.depth[1], dc == DepthCase::DepthOnlyWrite ? 15 : 20) << CaseName(dc);
            EXPECT_EQ(t.depth[0], 15);
            EXPECT_EQ(t.depth[14], 15);
        }
}

TEST_F(TexturedSpanFrameTest, EdgesOrderAndCentresOnTheEdges) {
    // The same pixels whichever edge comes first; a centre exactly on
    // either edge is drawn.
    for (bool swapped : {false, true}) {
        RasterTarget t(8, 1, 32);
        RasterContext c;
        c.target = t.descriptor;
        c.clipRect = {0, 0, 8, 1};
        c.originC[0] = 7;
        c.edgeX[3] = (2 << 12) + 2048;  // the centre of column 2
        c.edgeX[4] = (5 << 12) + 2048;  // the centre of column 5
        FrameSpanOf(32, SpanSet::Opaque, DepthCase::NoDepth)(&c, swapped ? 4 : 3, swapped ? 3 : 4, 0, 1);
        for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(t.Pixel(x, 0), x >= 2 && x <= 5 ? 7u : 0u) << x;
    }
}

}  // namespace
