// The ramp and toon spans against their evaluator on random polygons, and
// the two choosers.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "base/ProcessState.h"
#include "render/context/PixelFormat16.h"
#include "render/raster/FlatSpans.h"
#include "render/raster/RampSpans.h"
#include "render/raster/ToonSpanRasterizer.h"
#include "tests/render/raster/RasterTestSupport.h"

namespace {

// A toon rasteriser (so that both the ramp and the toon fields exist) whose
// trapezoids run the span under test after the evaluator, then compare.
class ComparingRamp : public ToonSpanRasterizer {
public:
    SpanFunction span = nullptr;
    ReferenceSpan axes;
    RasterTarget* target = nullptr;
    std::string label;
    int32_t calls = 0;

    // The evaluator must go first: it reads edgeX as it stands before the call, and the span then
    // moves the edges on. It draws into a copy of the target, so both start from the same pixels
    // and depths, including what earlier trapezoids of the polygon left.
    int32_t DrawSpans(uint32_t edgeA, uint32_t edgeB, int32_t firstRow, int32_t endRow) override {
        ++calls;
        RasterTarget expected(*target);
        const ReferenceResult r = ReferenceRampDraw(*this, axes, edgeA, edgeB, firstRow, endRow,
                                                    expected.descriptor.firstRow, expected.depth.data());
        const int32_t returned = span(this, edgeA, edgeB, firstRow, endRow);
        EXPECT_EQ(returned, r.returned) << label;
        // For a toon span without a depth buffer the edges are not compared; the return value and
        // the untouched buffers still are.
        if (!axes.toon || depthBuffer) {
            EXPECT_EQ(edgeX[edgeA], r.edgeXA) << label << " edge A";
            EXPECT_EQ(edgeX[edgeB], r.edgeXB) << label << " edge B";
        }
        // The whole buffer is compared, row padding included, so a write past the end of a row
        // fails too.
        EXPECT_EQ(expected.colour, target->colour) << label << ": colour";
        EXPECT_EQ(expected.depth, target->depth) << label << ": depth";
        return returned;
    }
};

class RampSpansTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAllProcessState(); }
    void TearDown() override { ResetAllProcessState(); }
};

// One entry for each index from 0 to 511. CompareOnRandomPolygons refills both ramps at its start.
uint32_t g_ramp32[512];
uint16_t g_ramp16[512];

void CompareOnRandomPolygons(SpanFunction span, const ReferenceSpan& axes, bool withDepth, const std::string& name) {
    // The fixed seed repeats the same rounds on every run, so the round number in a failure label
    // is enough to find the case again.
    std::mt19937 rng(777);
    for (uint32_t i = 0; i < 512; ++i) {
        g_ramp32[i] = static_cast<uint32_t>(rng()) & 0xFFFFFFu;
        g_ramp16[i] = static_cast<uint16_t>(rng());
    }
    const auto uniform = [&rng](float low, float high) { return std::uniform_real_distribution<float>(low, high)(rng); };
    // The cases turn on the round number: every third is bottom-up, every fourth has a narrower
    // clip rectangle, every sixth has intensities out of range, and odd rounds draw quads. The
    // pattern repeats after 12 rounds; round 11 has both the clip and the wide intensities.
    for (int32_t round = 0; round < 24; ++round) {
        RasterTarget target(23, 17, axes.bits, round % 3 != 1);
        for (uint8_t& b : target.colour) b = static_cast<uint8_t>(rng());
        for (int32_t& z : target.depth) z = static_cast<int32_t>(rng() % (1u << 27));
        ComparingRamp r;
        r.SetTarget(&target.descriptor);
        if (round % 4 == 3) r.SetClipRect(3, 2, 19, 14);
        else r.SetClipRectFrom(nullptr);
        r.depthBuffer = withDepth ? target.depth.data() : nullptr;
        // The cast comes before the subtraction, so the bias runs from -500 to 499 instead of
        // wrapping as unsigned.
        r.depthBias = static_cast<int32_t>(rng() % 1000) - 500;
        r.ramp32 = g_ramp32;
        r.ramp16 = g_ramp16;
        r.toneA = static_cast<uint32_t>(rng());
        r.toneB = static_cast<uint32_t>(rng());
        r.toneC = static_cast<uint32_t>(rng());
        // DrawSpans calls this pointer directly, so no chooser takes part. The span, axes, target
        // and label must all be set before the polygon is drawn.
        r.span = span;
        r.axes = axes;
        r.target = &target;
        r.label = name + " round " + std::to_string(round);
        const int32_t n = round % 2 == 0 ? 3 : 4;
        RasterPoint p[4];
        float intensity[4];
        // The centre stays inside the 23 by 17 target, but a radius of up to 12 pushes corners
        // over its borders, which brings clipping into play.
        const float cx = uniform(4, 19), cy = uniform(3, 14);
        for (int32_t i = 0; i < n; ++i) {
            // Each corner gets its own nth of the turn and lies between 0.1 and 0.8 of it, so
            // corners follow in order and never share an angle. For a quad, neighbours are 27 to
            // 153 degrees apart.
            const float angle = (static_cast<float>(i) + uniform(0.1f, 0.8f)) * 6.2831853f / static_cast<float>(n);
            const float radius = uniform(3, 12);
            p[i] = {cx + radius * std::cos(angle), cy + radius * std::sin(angle), uniform(0.0f, 1.0f)};
            // Past the ends now and then: the index is held to the ramp.
            intensity[i] = round % 6 == 5 ? uniform(-0.2f, 1.2f) : uniform(0.0f, 0.999f);
        }
        const uint32_t indices[4] = {0, 1, 2, 3};
        if (n == 4) r.DrawPolygonFan(p, intensity, indices, nullptr, n);
        else r.DrawPolygon(p, intensity, indices, nullptr, n);
        // Without this, a polygon that never reached DrawSpans would pass with nothing compared.
        EXPECT_GT(r.calls, 0) << r.label;
    }
}

TEST_F(RampSpansTest, EveryRampSpanMatchesTheEvaluator) {
    ASSERT_EQ(RampSpanTable().size(), 4u);
    for (const SpanEntry& entry : RampSpanTable()) {
        const ReferenceSpan axes = ReferenceSpanNamed(entry.name);
        ASSERT_TRUE(axes.known && axes.ramp) << entry.name;
        // The evaluator copies 16-bit ramp entries unchanged, so the result must not depend on the
        // layout in force.
        for (uint32_t green : {5u, 6u}) {
            Set16BitPixelFormat(5, green, 5);
            CompareOnRandomPolygons(entry.span, axes, axes.testsDepth, entry.name);
        }
    }
}

TEST_F(RampSpansTest, ToonSpansMatchTheEvaluatorInEveryLayout) {
    const uint32_t layouts[][3] = {{5, 5, 5}, {5, 6, 5}, {6, 5, 5}, {5, 5, 6}};
    for (int32_t bits : {32, 16})
        for (const auto& l : layouts)
            for (bool withDepth : {true, false}) {
                Set16BitPixelFormat(l[0], l[1], l[2]);
                // The axes are set by hand because ReferenceSpanNamed knows no toon names.
                // testsDepth can stay false, since the evaluator tests and writes depth for every
                // toon span; with no depth buffer it expects an unchanged target.
                ReferenceSpan axes;
                axes.known = axes.toon = true;
                axes.bits = bits;
                CompareOnRandomPolygons(ToonSpanFor(bits, withDepth), axes, withDepth,
                                        "toon " + std::to_string(bits) + (withDepth ? " depth" : " no depth"));
            }
}

// The expected span depends on the target's bits and the depth buffer alone. Looping over flags,
// opacity and both choosers shows that none of them alters the choice.
TEST_F(RampSpansTest, ChoosersPickByTargetDepthAndDepthBuffer) {
    int32_t depthStore = 0;
    for (bool toon : {false, true})
        for (int32_t bits : {8, 16, 24, 32})
            for (bool withDepth : {false, true})
                for (uint32_t flags : {0u, 2u, 14u, 30u})
                    for (uint32_t opacity : {0u, 128u, 256u}) {
                        ToonSpanRasterizer r;
                        r.target.depth = bits;
                        r.depthBuffer = withDepth ? &depthStore : nullptr;
                        r.rasterFlags = flags;
                        r.opacity = opacity;
                        // The qualified call below bypasses the override, so the same object type
                        // serves to test both choosers.
                        if (toon) r.ChooseSpans();
                        else r.RampSpanRasterizer::ChooseSpans();
                        std::string expected = "EmptySpanFlat";
                        if (bits == 32 || bits == 16)
                            expected = "RampSpanTo" + std::to_string(bits) + (withDepth ? "ZTestWrite" : "NoDepth");
                        const SpanEntry* chosen = FindSpanEntry(RampSpanTable(), r.currentSpan);
                        // A span that is neither in the table nor EmptySpanFlat becomes "?", which
                        // matches no expected name.
                        EXPECT_EQ(chosen ? chosen->name : (r.currentSpan == &EmptySpanFlat ? "EmptySpanFlat" : "?"),
                                  expected)
                            << "toon " << toon << " depth " << bits << " buffer " << withDepth << " flags " << flags;
                    }
}

// The hooks are lambdas without captures, so they count their calls here; each case sets it back
// to zero.
int32_t g_hookAsked = 0;

TEST_F(RampSpansTest, TheToonChooserAsksADecliningHookTwice) {
    const auto declining = [](RasterContext*) {
        ++g_hookAsked;
        return int32_t{0};
    };
    // EmptySpanFlat is not in the ramp table, so a failed lookup afterwards shows that the hook's
    // choice was kept.
    const auto choosing = [](RasterContext* c) {
        ++g_hookAsked;
        c->currentSpan = &EmptySpanFlat;
        return int32_t{1};
    };
    struct Case {
        bool toon;
        ChooseHook hook;
        int32_t asked;
        bool rampChosen;
    };
    const Case cases[] = {{false, declining, 1, true}, {true, declining, 2, true}, {false, choosing, 1, false},
                          {true, choosing, 1, false}};
    for (const Case& c : cases) {
        ToonSpanRasterizer r;
        r.target.depth = 32;
        r.chooseHook = c.hook;
        g_hookAsked = 0;
        if (c.toon) r.ChooseSpans();
        else r.RampSpanRasterizer::ChooseSpans();
        EXPECT_EQ(g_hookAsked, c.asked) << c.toon;
        EXPECT_EQ(FindSpanEntry(RampSpanTable(), r.currentSpan) != nullptr, c.rampChosen) << c.toon;
    }
}

}  // namespace
