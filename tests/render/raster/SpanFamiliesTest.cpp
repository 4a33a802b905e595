// Every flat and Gouraud span against the reference evaluator, and the
// choosers over every target depth, flag word, opacity and depth buffer.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/ProcessState.h"
#include "render/context/PixelFormat16.h"
#include "render/raster/FlatSpans.h"
#include "render/raster/GouraudSpanRasterizer.h"
#include "render/raster/GouraudSpans.h"
#include "tests/render/raster/RasterTestSupport.h"

namespace {

// The span under test, called through a wrapper that first runs the
// reference on copies of the buffers and the record, then compares.
struct Comparison {
    // A span is a plain function pointer with no room for extra data, so the wrapper finds its
    // subject in this global record, which RunAgainstReference fills before it draws.
    SpanFunction span = nullptr;
    ReferenceSpan axes;
    // Points at the current round's local target, so it has to be set again in each round before
    // drawing.
    RasterTarget* target = nullptr;
    std::string label;
    // Compared before and after a draw to show that the polygon reached the span at all.
    int32_t calls = 0;
    int32_t pixelsCompared = 0;
} g_comparison;

// Has the signature of a span, so the rasteriser calls it once for each trapezoid. Each call
// compares on its own, starting from whatever the earlier trapezoids left in the target.
int32_t ComparingSpan(RasterContext* c, uint32_t edgeA, uint32_t edgeB, int32_t firstRow, int32_t endRow) {
    Comparison& k = g_comparison;
    ++k.calls;
    // Both copies must be taken before the span runs: it changes the pixels, the depths and the
    // edge positions that the reference has to start from.
    RasterTarget expected(*k.target);
    const RasterContext before = *c;
    const ReferenceResult r = ReferenceDraw(before, k.axes, edgeA, edgeB, firstRow, endRow,
                                            expected.descriptor.firstRow, expected.depth.data());
    const int32_t returned = k.span(c, edgeA, edgeB, firstRow, endRow);
    EXPECT_EQ(returned, r.returned) << k.label;
    // The edge positions left in the record are part of a span's result, just like the pixels.
    EXPECT_EQ(c->edgeX[edgeA], r.edgeXA) << k.label << " edge A";
    EXPECT_EQ(c->edgeX[edgeB], r.edgeXB) << k.label << " edge B";
    for (int32_t y = 0; y < expected.height; ++y)
        for (int32_t x = 0; x < expected.width; ++x) {
            // The whole target is compared, not just the trapezoid, so a write outside the rows or
            // the clip rectangle also fails.
            ++k.pixelsCompared;
            if (expected.Pixel(x, y) != k.target->Pixel(x, y)) {
                ADD_FAILURE() << k.label << ": colour at (" << x << ", " << y << ") " << std::hex
                              << k.target->Pixel(x, y) << " expected " << expected.Pixel(x, y);
                // One differing pixel ends the comparison, depth included, which keeps a broken
                // span from flooding the log. The span's own return value still goes back so that
                // the walk can go on.
                return returned;
            }
        }
    EXPECT_EQ(expected.depth, k.target->depth) << k.label << ": depth";
    return returned;
}

struct Layout {
    const char* name;
    uint32_t r, g, b;
};
// The widths add up to 15 or 16 bits. Each field takes the sixth bit once, so a shift or mask
// fixed to one layout shows up in another.
const Layout kLayouts[] = {{"5-5-5", 5, 5, 5}, {"5-6-5", 5, 6, 5}, {"6-5-5", 6, 5, 5}, {"5-5-6", 5, 5, 6}};

class SpanFamiliesTest : public ::testing::Test {
protected:
    // Set16BitPixelFormat sets a layout that outlives the test's own objects, so the state is
    // reset on both sides of each test.
    void SetUp() override { ResetAllProcessState(); }
    void TearDown() override { ResetAllProcessState(); }
};

// The generator is taken by reference so that each call moves it on. The mapping to floats is left
// to the standard library, so polygons may differ between libraries for the same seed.
float Uniform(std::mt19937& rng, float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(rng);
}

// Random polygons (triangles and quads, some crossing the clip rectangle)
// drawn through the rasteriser with the span under test made current.
void RunAgainstReference(const SpanEntry& entry, int32_t targetBits, const char* layout) {
    const ReferenceSpan axes = ReferenceSpanNamed(entry.name);
    ASSERT_TRUE(axes.known) << entry.name;
    // Seeded afresh for each span and layout, so a failing round repeats the same way whichever
    // spans ran before it.
    std::mt19937 rng(12345);
    const uint32_t opacities[] = {0, 1, 100, 128, 255, 256};
    // The variations go by remainders of the round. Round 7, for example, is a quad (odd), clipped
    // (7 % 4 = 3), at opacity 1 (7 % 6 = 1) and, for a Gouraud span, drawn from packed colours (7
    // % 5 = 2).
    for (int32_t round = 0; round < 24; ++round) {
        RasterTarget target(23, 17, targetBits, round % 3 != 1);
        for (uint8_t& b : target.colour) b = static_cast<uint8_t>(rng());
        // A z of 1.0 is 1 << 27 in the depth buffer, so random depths below that lie in the
        // polygon's own range and a depth test can go either way.
        for (int32_t& z : target.depth) z = static_cast<int32_t>(rng() % (1u << 27));
        GouraudSpanRasterizer rasterizer;
        rasterizer.SetTarget(&target.descriptor);
        if (round % 4 == 3) rasterizer.SetClipRect(3, 2, 19, 14);
        else rasterizer.SetClipRectFrom(nullptr);
        rasterizer.depthBuffer = target.depth.data();
        rasterizer.opacity = opacities[static_cast<size_t>(round) % 6];
        rasterizer.depthBias = static_cast<int32_t>(rng() % 1000) - 500;
        // ChooseSpans is not called here, since it would replace the wrapper. The target must
        // therefore have the depth that the entry's span expects.
        rasterizer.currentSpan = &ComparingSpan;
        g_comparison.span = entry.span;
        g_comparison.axes = axes;
        g_comparison.target = &target;
        g_comparison.label = std::string(entry.name) + " on " + std::to_string(targetBits) + " bits " + layout +
                             ", round " + std::to_string(round);
        const int32_t n = round % 2 == 0 ? 3 : 4;
        RasterPoint p[4];
        RasterColor colours[4];
        uint32_t packed[4];
        const float cx = Uniform(rng, 4, 19), cy = Uniform(rng, 3, 14);
        // Colours on one gentle plane, so that the plane of the first three
        // vertices keeps every pixel of a quad within the channel range.
        float base[3], perX[3], perY[3];
        for (int32_t k = 0; k < 3; ++k) {
            base[k] = Uniform(rng, 0.3f, 0.7f);
            perX[k] = Uniform(rng, -0.02f, 0.02f);
            perY[k] = Uniform(rng, -0.02f, 0.02f);
        }
        // Each corner keeps to its own sector. With four corners a sector is 90 degrees and the
        // corner lies 9 to 72 degrees into it, so neighbouring corners never share an angle.
        for (int32_t i = 0; i < n; ++i) {
            // Convex: corners at increasing angles around a centre.
            const float angle = (static_cast<float>(i) + Uniform(rng, 0.1f, 0.8f)) * 6.2831853f / static_cast<float>(n);
            const float radius = Uniform(rng, 3, 12);
            p[i] = {cx + radius * std::cos(angle), cy + radius * std::sin(angle), Uniform(rng, 0.0f, 1.0f)};
            float c[3];
            packed[i] = 0;
            for (int32_t k = 0; k < 3; ++k) {
                c[k] = base[k] + perX[k] * (p[i].x - cx) + perY[k] * (p[i].y - cy);
                // Channel 0 is shifted up twice and ends in bits 16 to 23. The added 0.5 rounds to
                // nearest: 0.5 gives 127.5 + 0.5 = 128.
                packed[i] = packed[i] << 8 | static_cast<uint32_t>(c[k] * 255.0f + 0.5f);
            }
            colours[i] = {c[0], c[1], c[2]};
        }
        const uint32_t indices[4] = {0, 1, 2, 3};
        const int32_t callsBefore = g_comparison.calls;
        // The call names the base class because the Gouraud DrawPolygon, with other parameters,
        // hides the flat one.
        if (!axes.gouraud) rasterizer.SpanRasterizer::DrawPolygon(p, indices, n, static_cast<uint32_t>(rng()));
        else if (round % 5 == 2) rasterizer.DrawPolygonPacked(p, packed, indices, n);
        else rasterizer.DrawPolygon(p, colours, indices, nullptr, n);
        // Without a call nothing would have been compared and the round would pass unseen.
        EXPECT_GT(g_comparison.calls, callsBefore) << g_comparison.label << ": drawn";
        // The empty-row call of the contract.
        RasterContext before = rasterizer;
        // Calls the span directly, not through the wrapper. With first row equal to end row it
        // must return that row and leave the edge where it was.
        EXPECT_EQ(entry.span(&rasterizer, 0, 1, 5, 5), 5) << entry.name;
        EXPECT_EQ(rasterizer.edgeX[0], before.edgeX[0]) << entry.name;
    }
}

TEST_F(SpanFamiliesTest, EveryFlatSpanMatchesTheReference) {
    for (const SpanEntry& entry : FlatSpanTable()) {
        const ReferenceSpan axes = ReferenceSpanNamed(entry.name);
        if (axes.empty) continue;
        if (!axes.writesColor) {
            // The depth-only pair serves every target.
            for (int32_t bits : {32, 16, 8}) RunAgainstReference(entry, bits, "");
        } else if (axes.bits == 16) {
            for (const Layout& l : kLayouts) {
                // The layout has to be set before the run, as both the span and the reference work
                // on 16-bit pixels under it.
                Set16BitPixelFormat(l.r, l.g, l.b);
                RunAgainstReference(entry, 16, l.name);
            }
        } else {
            RunAgainstReference(entry, axes.bits, "");
        }
    }
    EXPECT_GT(g_comparison.pixelsCompared, 0);
}

TEST_F(SpanFamiliesTest, EveryGouraudSpanMatchesTheReference) {
    for (const SpanEntry& entry : GouraudSpanTable()) {
        const ReferenceSpan axes = ReferenceSpanNamed(entry.name);
        if (axes.empty) continue;
        if (axes.bits == 16) {
            for (const Layout& l : kLayouts) {
                Set16BitPixelFormat(l.r, l.g, l.b);
                RunAgainstReference(entry, 16, l.name);
            }
        } else {
            // Gouraud spans exist for 16 and 32 bits only, so what is left here is 32.
            RunAgainstReference(entry, 32, "");
        }
    }
}

TEST_F(SpanFamiliesTest, TablesNameEverySpanOnce) {
    struct Family {
        const char* label;
        std::span<const SpanEntry> table;
        size_t rows;
    };
    // Flat: 3 depths x 3 opacity sets x 4 depth modes = 36, plus 2 depth-only spans and the empty
    // one, 39. Gouraud: 2 x 3 x 4 = 24, plus 2 depth-only spans for each of 2 depths and the empty
    // one, 29.
    const Family families[] = {{"flat", FlatSpanTable(), 39}, {"Gouraud", GouraudSpanTable(), 29}};
    for (const Family& f : families) {
        EXPECT_EQ(f.table.size(), f.rows) << f.label;
        for (size_t i = 0; i < f.table.size(); ++i) {
            EXPECT_TRUE(ReferenceSpanNamed(f.table[i].name).known) << f.table[i].name;
            for (size_t j = i + 1; j < f.table.size(); ++j) {
                EXPECT_STRNE(f.table[i].name, f.table[j].name);
                // Addresses must differ too, because the chooser test turns a chosen span back
                // into its name by address.
                EXPECT_NE(f.table[i].span, f.table[j].span) << f.table[i].name << " " << f.table[j].name;
            }
        }
    }
    EXPECT_NE(FindSpanEntry(FlatSpanTable(), "FlatSpanTo32DepthOnlyWrite"), nullptr);
    EXPECT_NE(FindSpanEntry(GouraudSpanTable(), "GouraudSpanTo16DepthOnlyTestWrite"), nullptr);
}

// The name a chooser must pick, worked out from the rules apart from the
// code: by target, the flags (depth bits dropped without a depth buffer),
// the opacity.
std::string ExpectedSpan(bool gouraud, int32_t bits, uint32_t flags, uint32_t opacity, bool depthBuffer) {
    const std::string empty = gouraud ? "EmptySpanGouraud" : "EmptySpanFlat";
    const std::string family = gouraud ? "GouraudSpan" : "FlatSpan";
    if (!(bits == 32 || bits == 16 || (!gouraud && bits == 8))) return empty;
    // Clears the test bit (4) and the write bit (8): 14 becomes 2, while 12 becomes 0 and ends at
    // the empty span.
    if (!depthBuffer) flags &= ~12u;
    std::string set = "Opaque";
    if (opacity < 256 && (flags & 2)) set = (flags & 16) ? "ScreenDoor" : "Blend";
    // The screen door bit has done its work in the set name and is dropped, so 18 goes on as 2.
    // Bit 1 stays, which sends odd flags to the default case.
    flags &= ~16u;
    const std::string to = "To" + std::to_string(bits);
    switch (flags) {
    case 2: return family + to + set + "NoDepth";
    case 6: return family + to + set + "ZTest";
    case 10: return family + to + set + "ZWrite";
    case 14: return family + to + set + "ZTestWrite";
    // Depth-only names carry no opacity set. The flat pair goes by its To32 name for every target
    // depth.
    case 8: return family + (gouraud ? to : "To32") + "DepthOnlyWrite";
    case 12: return family + (gouraud ? to : "To32") + "DepthOnlyTestWrite";
    default: return empty;
    }
}

TEST_F(SpanFamiliesTest, ChoosersPickByDepthFlagsOpacityAndDepthBuffer) {
    int32_t depthStore = 0;
    int32_t checked = 0;
    for (bool gouraud : {false, true})
        for (int32_t bits : {8, 16, 24, 32})
            for (uint32_t flags = 0; flags < 32; ++flags)
                for (uint32_t opacity : {0u, 1u, 255u, 256u})
                    for (bool withDepth : {false, true}) {
                        GouraudSpanRasterizer r;
                        r.target.depth = bits;
                        r.rasterFlags = flags;
                        r.opacity = opacity;
                        // One integer is enough as a depth buffer, since nothing is drawn and only
                        // the choice is checked.
                        r.depthBuffer = withDepth ? &depthStore : nullptr;
                        if (gouraud) r.ChooseSpans();
                        else r.SpanRasterizer::ChooseSpans();
                        const SpanEntry* chosen =
                            FindSpanEntry(gouraud ? GouraudSpanTable() : FlatSpanTable(), r.currentSpan);
                        ASSERT_NE(chosen, nullptr);
                        EXPECT_EQ(chosen->name, ExpectedSpan(gouraud, bits, flags, opacity, withDepth))
                            << "depth " << bits << " flags " << flags << " opacity " << opacity << " depth buffer "
                            << withDepth;
                        ++checked;
                    }
    EXPECT_EQ(checked, 2 * 4 * 32 * 4 * 2);
}

TEST_F(SpanFamiliesTest, AHookThatChoosesKeepsTheChoosersOut) {
    GouraudSpanRasterizer r;
    r.target.depth = 32;
    r.chooseHook = [](RasterContext* c) {
        // The Gouraud chooser has an empty span of its own, so finding the flat one afterwards
        // shows that the hook's choice stood.
        c->currentSpan = &EmptySpanFlat;
        return int32_t{1};
    };
    r.ChooseSpans();
    EXPECT_EQ(r.currentSpan, &EmptySpanFlat);
    // A hook that returns 0 declines, and the chooser picks by the usual rules.
    r.chooseHook = [](RasterContext*) { return int32_t{0}; };
    r.ChooseSpans();
    EXPECT_STREQ(FindSpanEntry(GouraudSpanTable(), r.currentSpan)->name, "GouraudSpanTo32OpaqueNoDepth");
}

}  // namespace
