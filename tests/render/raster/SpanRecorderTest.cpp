// The span recorder: hits, the two nearest depths and row extents, against
// the evaluator and in the cases that show each rule, with the faults it
// mends.
#include "render/raster/SpanRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "base/ProcessState.h"
#include "engine/port/PortContext.h"
#include "engine/port/PortMemory.h"
#include "render/raster/FixedPoint.h"
#include "render/raster/RecordSpans.h"
#include "tests/render/raster/RasterTestSupport.h"

namespace {

// Process state is reset before and after each test, so a test neither inherits an allocator or
// other setting from an earlier one nor leaves its own behind.
class SpanRecorderTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAllProcessState(); }
    void TearDown() override { ResetAllProcessState(); }
};

// A two-layer depth buffer laid out as the render context makes it:
// bottom-up 64-bit pixels, every depth 0.
struct TwoLayerBuffer {
    // The descriptor is given the address of this vector's storage, so words must be built first,
    // which the member order ensures, and must not be resized afterwards.
    std::vector<int32_t> words;
    ImageDescriptor descriptor;
    TwoLayerBuffer(int32_t w, int32_t h) : words(static_cast<size_t>(w) * static_cast<size_t>(h) * 2, 0) {
        // A pixel is two int32_t values, hence the row stride of w * 8 bytes and the factor 2 in
        // the size of words.
        descriptor.Init(reinterpret_cast<uint8_t*>(words.data()), w * 8, w, h, 64, 64, 8, 0, 0);
    }
    // Goes through the descriptor so that the bottom-up row order is dealt with in one place.
    // Element 0 is the nearest depth and element 1 the second nearest.
    const int32_t* Pair(int32_t x, int32_t y) const {
        return reinterpret_cast<const int32_t*>(descriptor.PixelAddress(x, y));
    }
};

// Points a recorder at a target with a null clip rectangle. ChooseSpans comes last because it
// picks currentSpan from mode. The recorder keeps raw pointers into the target, which must
// therefore outlive the drawing.
void AimRecorder(SpanRecorder& r, RasterTarget& t, uint8_t mode, bool withDepth = true) {
    r.SetTarget(&t.descriptor);
    r.SetClipRectFrom(nullptr);
    r.depthBuffer = withDepth ? t.depth.data() : nullptr;
    r.mode = mode;
    r.ChooseSpans();
}

const uint32_t kRecordTriangle[] = {0, 1, 2};

// Copies the hits out, so the result stays valid when the recorder's own list later grows. With a
// count of zero the list pointer is not used at all.
std::vector<HitRecord> HitsOf(const SpanRecorder& r) {
    return r.HitCount() ? std::vector<HitRecord>(r.Hits(), r.Hits() + r.HitCount()) : std::vector<HitRecord>{};
}

// The recorder, its spans run after the evaluator and compared with it.
struct RecordComparison {
    SpanFunction span = nullptr;
    int32_t mode = 0;
    RasterTarget* target = nullptr;
    std::string label;
    // Counts wrapper calls in the current round, so that a round which compared nothing can be
    // told from one that passed.
    int32_t calls = 0;
} g_record;

// Stands in for the real span in currentSpan. A span function is a plain function pointer with no
// room for test data, so the real span, target and label come from g_record. The cast holds only
// because the test installs this function on a SpanRecorder. The checks are EXPECT because gtest's
// ASSERT cannot be used in a function that returns a value.
int32_t ComparingRecordSpan(RasterContext* c, uint32_t edgeA, uint32_t edgeB, int32_t firstRow, int32_t endRow) {
    RecordComparison& k = g_record;
    ++k.calls;
    const auto& r = static_cast<const SpanRecorder&>(*c);
    // The state before the span is copied first, and the evaluator then applies its result to that
    // copy.
    RecordOutcome expected = RecordOutcomeOf(r, k.target->depth, k.target->width, k.target->height);
    // Must run before the real span, which advances edgeX and changes the hits and depths the
    // evaluator starts from.
    const ReferenceResult e = ReferenceRecord(r, k.mode, edgeA, edgeB, firstRow, endRow, &expected);
    const int32_t returned = k.span(c, edgeA, edgeB, firstRow, endRow);
    const RecordOutcome actual = RecordOutcomeOf(r, k.target->depth, k.target->width, k.target->height);
    EXPECT_EQ(returned, e.returned) << k.label;
    EXPECT_EQ(c->edgeX[edgeA], e.edgeXA) << k.label;
    EXPECT_EQ(c->edgeX[edgeB], e.edgeXB) << k.label;
    EXPECT_EQ(actual.hitWords, expected.hitWords) << k.label;
    EXPECT_EQ(actual.pairs, expected.pairs) << k.label;
    EXPECT_EQ(actual.extents, expected.extents) << k.label;
    EXPECT_EQ(actual.minRow, expected.minRow) << k.label;
    EXPECT_EQ(actual.maxRow, expected.maxRow) << k.label;
    EXPECT_EQ(actual.depth, expected.depth) << k.label;
    // The real result goes back to the caller, so drawing continues as it would without the
    // wrapper.
    return returned;
}

TEST_F(SpanRecorderTest, EveryRecordSpanMatchesTheEvaluator) {
    // Fixes the table at three entries, so a lost entry cannot quietly shorten the loop below.
    ASSERT_EQ(RecordSpanTable().size(), 3u);
    // The fixed seed makes a failure repeatable. The generator runs on through all entries and
    // rounds, so an extra draw anywhere changes all later polygons.
    std::mt19937 rng(4242);
    const auto uniform = [&rng](float low, float high) { return std::uniform_real_distribution<float>(low, high)(rng); };
    for (const SpanEntry& entry : RecordSpanTable()) {
        const ReferenceSpan axes = ReferenceSpanNamed(entry.name);
        ASSERT_TRUE(axes.known) << entry.name;
        // The remainders by 2, 3, 4 and 5 mix the options. Round 3 has the small clip rectangle,
        // allHits and a depth buffer; round 4 has no depth buffer; round 19 is the one round with
        // the small clip rectangle and no depth buffer.
        for (int32_t round = 0; round < 24; ++round) {
            RasterTarget target(23, 17, 32, round % 3 != 1);
            // Vertex depth 1.0 corresponds to 1 << 27, so the random contents span the same range
            // as the polygons and depth tests go both ways.
            for (int32_t& z : target.depth) z = static_cast<int32_t>(rng() % (1u << 27));
            TwoLayerBuffer layers(23, 17);
            for (int32_t& w : layers.words) w = static_cast<int32_t>(rng() % (1u << 27));
            SpanRecorder r;
            AimRecorder(r, target, static_cast<uint8_t>(axes.recordMode), round % 5 != 4);
            // Has to follow AimRecorder, which sets the clip rectangle anew.
            if (round % 4 == 3) r.SetClipRect(3, 2, 19, 14);
            r.allHits = static_cast<uint8_t>(round % 2);
            r.pickId1 = 0x1000u + static_cast<uint32_t>(round);
            r.pickId2 = 0x2000u;
            r.twoLayerDepth = &layers.descriptor;
            r.depthBias = static_cast<int32_t>(rng() % 1000) - 500;
            // Replaces the span that ChooseSpans picked inside AimRecorder, so it must come after
            // that call. The span under test is reached through g_record instead.
            r.currentSpan = &ComparingRecordSpan;
            g_record = {entry.span, axes.recordMode, &target, std::string(entry.name) + " round " + std::to_string(round), 0};
            // Two polygons over the same place, so that depth tests and the
            // two layers see both orders.
            for (int32_t polygon = 0; polygon < 2; ++polygon) {
                // Even rounds draw a triangle and then a quad, odd rounds the reverse.
                const int32_t n = (round + polygon) % 2 == 0 ? 3 : 4;
                RasterPoint p[4];
                const float cx = uniform(4, 19), cy = uniform(3, 14);
                for (int32_t i = 0; i < n; ++i) {
                    // Each vertex gets its own sector of the circle, and the offset of 0.1 to 0.8
                    // keeps neighbours at least 0.3 of a sector apart. For a triangle that is 36
                    // degrees, so vertices stay in angular order and do not coincide.
                    const float angle =
                        (static_cast<float>(i) + uniform(0.1f, 0.8f)) * 6.2831853f / static_cast<float>(n);
                    // With centres from 4 to 19 across and radii up to 12, vertices can fall well
                    // outside the 23 by 17 target, which brings clipping into the comparison.
                    const float radius = uniform(3, 12);
                    p[i] = {cx + radius * std::cos(angle), cy + radius * std::sin(angle), uniform(0.0f, 1.0f)};
                }
                const uint32_t indices[4] = {0, 1, 2, 3};
                r.DrawPolygon(p, indices, n, 0);
            }
            // Without this a round whose polygons never reached a span would pass with nothing
            // compared.
            EXPECT_GT(g_record.calls, 0) << g_record.label;
        }
    }
}

// Modes 0 and 2 have spans of their own; the values 3 and 255 show that other modes fall back to
// the span of mode 1.
TEST_F(SpanRecorderTest, ChooserPicksBySpanMode) {
    const struct {
        uint8_t mode;
        const char* name;
    } cases[] = {{0, "RecordSpanMode0"}, {1, "RecordSpanMode1"}, {2, "RecordSpanMode2"}, {3, "RecordSpanMode1"},
                 {255, "RecordSpanMode1"}};
    for (const auto& c : cases) {
        SpanRecorder r;
        r.mode = c.mode;
        // The flags and opacity are held at 0 so that mode is the only thing that differs between
        // cases.
        r.rasterFlags = 0;
        r.opacity = 0;
        r.ChooseSpans();
        const SpanEntry* chosen = FindSpanEntry(RecordSpanTable(), r.currentSpan);
        ASSERT_NE(chosen, nullptr);
        // The conversion to int makes a failure print the mode as a number, since a uint8_t would
        // be streamed as a character.
        EXPECT_STREQ(chosen->name, c.name) << int{c.mode};
    }
}

TEST_F(SpanRecorderTest, ASubPixelTriangleIsTheHitOfItsFirstVertex) {
    RasterTarget t(10, 10, 32);
    SpanRecorder r;
    AimRecorder(r, t, 1);
    r.pickId1 = 7;
    r.pickId2 = 9;
    r.depthBias = 5;
    // All three vertices round to pixel (4, 4), for example 3.6 to 4 and 4.48 to 4, so the
    // triangle spans no row and still has to give a hit. Depth 0.25 becomes 1 << 25, to which the
    // bias of 5 is added.
    const RasterPoint inside[] = {{3.6f, 4.4f, 0.25f}, {3.9f, 4.45f, 0.25f}, {3.7f, 4.48f, 0.25f}};
    r.DrawPolygon(inside, kRecordTriangle, 3, 0);
    ASSERT_EQ(r.HitCount(), 1u);
    const HitRecord h = r.Hits()[0];
    EXPECT_EQ(h.pickId1, 7u);
    EXPECT_EQ(h.pickId2, 9u);
    EXPECT_EQ(h.x, 4);
    EXPECT_EQ(h.y, 4);
    EXPECT_EQ(h.depth, (1 << 25) + 5);
    // Outside the clip rectangle, or in another mode, nothing.
    const RasterPoint outside[] = {{10.2f, 4.4f, 0.25f}, {10.3f, 4.45f, 0.25f}, {10.25f, 4.48f, 0.25f}};
    r.DrawPolygon(outside, kRecordTriangle, 3, 0);
    // Only mode changes here and ChooseSpans is not called, so the missing hit comes from drawing
    // reading mode itself and not from another span.
    r.mode = 0;
    r.DrawPolygon(inside, kRecordTriangle, 3, 0);
    EXPECT_EQ(r.HitCount(), 1u);
}

TEST_F(SpanRecorderTest, WithoutAllHitsATriangleGivesOneHitPerTrapezoid) {
    RasterTarget t(20, 20, 32);
    SpanRecorder r;
    AimRecorder(r, t, 1);
    // The middle vertex at y = 8 splits the triangle into one trapezoid from row 1 and another
    // from row 8. Each is one span call, and each call gives one hit.
    const RasterPoint p[] = {{2.0f, 1.0f, 0.5f}, {17.0f, 8.0f, 0.5f}, {6.0f, 18.0f, 0.5f}};
    r.DrawPolygon(p, kRecordTriangle, 3, 0);
    const std::vector<HitRecord> hits = HitsOf(r);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].y, 1);  // the first row of each trapezoid
    EXPECT_EQ(hits[1].y, 8);
    // Without a depth buffer allHits does not apply either.
    r.depthBuffer = nullptr;
    // The count goes on from 2, so 4 means two more hits, one per trapezoid, and not one per
    // pixel.
    r.allHits = 1;
    r.DrawPolygon(p, kRecordTriangle, 3, 0);
    EXPECT_EQ(r.HitCount(), 4u);
}

TEST_F(SpanRecorderTest, AllHitsRecordsANearerPolygonDrawnSecond) {
    const RasterPoint far[] = {{1, 1, 0.2f}, {5, 1, 0.2f}, {5, 5, 0.2f}, {1, 5, 0.2f}};
    const RasterPoint near[] = {{1, 1, 0.6f}, {5, 1, 0.6f}, {5, 5, 0.6f}, {1, 5, 0.6f}};
    const uint32_t quad[] = {0, 1, 2, 3};
    // The corners at 1 and 5 cover pixels 1 to 4 each way, which makes 4 * 4 = 16.
    const int32_t square = 16;
    struct Case {
        const char* label;
        const RasterPoint* first;
        const RasterPoint* second;
        uint32_t hits;
    };
    // A larger depth is nearer. Far then near passes the test twice, for 32 hits; near then far
    // gives 16, since the first polygon's stored depths reject the second.
    const Case cases[] = {{"far then near", far, near, 2 * square}, {"near then far", near, far, square}};
    for (const Case& c : cases) {
        RasterTarget t(8, 8, 32);
        SpanRecorder r;
        AimRecorder(r, t, 1);
        r.allHits = 1;
        r.pickId1 = 1;
        r.DrawPolygon(c.first, quad, 4, 0);
        r.pickId1 = 2;
        r.DrawPolygon(c.second, quad, 4, 0);
        EXPECT_EQ(r.HitCount(), c.hits) << c.label;
        // The last hit belongs to the nearer polygon in both orders. Widening 0.6f keeps the exact
        // vertex value; the double 0.6 would come out about 3 depth units lower.
        EXPECT_EQ(r.Hits()[r.HitCount() - 1].depth, ToFixed(double{0.6f} * kDepthOne)) << c.label;  // the nearer
    }
}

TEST_F(SpanRecorderTest, AnEmptyRunStillGivesItsHit) {
    RasterTarget t(10, 10, 32);
    SpanRecorder r;
    AimRecorder(r, t, 1);
    // Both edges at x = 3.5: first and end pixel are both 4.
    r.edgeX[0] = r.edgeX[1] = 3 * 4096 + 2048;
    // Zero slopes keep both edges in place, so rows 2 to 5 are all equally empty and the single
    // hit comes from the first of them.
    r.edgeSlope[0] = r.edgeSlope[1] = 0;
    // Calls the span directly on edges 0 and 1. It returns the end row, 6, even though no pixel
    // was covered.
    EXPECT_EQ(r.currentSpan(&r, 0, 1, 2, 6), 6);
    ASSERT_EQ(r.HitCount(), 1u);
    EXPECT_EQ(r.Hits()[0].x, 4);
    EXPECT_EQ(r.Hits()[0].y, 2);
    // A reversed run (both edges left of the clip rectangle: first pixel 0,
    // end pixel -3) is no run.
    r.edgeX[0] = r.edgeX[1] = -3 * 4096;
    // The end pixel is (-12288 + 2048) / 4096 = -2.5, rounded down to -3. It lies below the first
    // pixel, unlike the equal ends above, so no hit is added.
    r.currentSpan(&r, 0, 1, 2, 6);
    EXPECT_EQ(r.HitCount(), 1u);
}

TEST_F(SpanRecorderTest, TwoLayersKeepTheTwoNearestInAnyOrder) {
    const float depths[] = {0.3f, 0.7f, 0.5f};
    // Must start sorted, because next_permutation returns false after the last ordering and would
    // otherwise skip earlier ones. Three entries give six orders.
    int32_t order[] = {0, 1, 2};
    do {
        RasterTarget t(6, 6, 32);
        TwoLayerBuffer layers(6, 6);
        SpanRecorder r;
        AimRecorder(r, t, 2);
        r.twoLayerDepth = &layers.descriptor;
        for (int32_t k : order) {
            const float z = depths[k];
            const RasterPoint p[] = {{0, 0, z}, {6, 0, z}, {6, 6, z}, {0, 6, z}};
            const uint32_t quad[] = {0, 1, 2, 3};
            r.DrawPolygon(p, quad, 4, 0);
        }
        const std::string label = std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]);
        // For the order 0.3, 0.7, 0.5 the pair goes from (0.3, 0) to (0.7, 0.3) to (0.7, 0.5): a
        // new nearest pushes the old one back, and a middle depth replaces only the second.
        EXPECT_EQ(layers.Pair(2, 3)[0], ToFixed(double{0.7f} * kDepthOne)) << label;
        EXPECT_EQ(layers.Pair(2, 3)[1], ToFixed(double{0.5f} * kDepthOne)) << label;
        EXPECT_EQ(t.depth, std::vector<int32_t>(36, 0)) << label;  // the depth buffer is not written
        EXPECT_EQ(r.HitCount(), 0u);
    } while (std::next_permutation(order, order + 3));
}

// Display mode 13 sets mode 2 whether or not a two-layer buffer exists, and
// a buffer made for a smaller frame is too short for the target: both
// record nothing (run under AddressSanitizer, a write past the buffer or
// through the null pointer fails the run).
TEST_F(SpanRecorderTest, TwoLayersRecordNothingWithoutAFittingBuffer) {
    struct Case {
        const char* label;
        int32_t width, height;  // 0: no buffer
    };
    // Width and height each fall short alone and then together, so a check of one dimension would
    // not be enough to pass.
    const Case cases[] = {{"no buffer", 0, 0}, {"narrower", 4, 8}, {"shorter", 10, 3}, {"smaller", 4, 3}};
    for (const Case& c : cases) {
        RasterTarget t(10, 8, 32);
        // The no-buffer case still builds a 1 by 1 buffer so that the constructor gets a real
        // size; the recorder is handed a null pointer instead.
        TwoLayerBuffer layers(c.width ? c.width : 1, c.height ? c.height : 1);
        const std::vector<int32_t> before = layers.words;
        SpanRecorder r;
        AimRecorder(r, t, 2);
        r.twoLayerDepth = c.width ? &layers.descriptor : nullptr;
        const RasterPoint p[] = {{0, 0, 0.5f}, {10, 0, 0.5f}, {10, 8, 0.5f}, {0, 8, 0.5f}};
        const uint32_t quad[] = {0, 1, 2, 3};
        r.DrawPolygon(p, quad, 4, 0);
        EXPECT_EQ(layers.words, before) << c.label;
    }
    // A buffer of the target's size takes every pixel.
    RasterTarget t(10, 8, 32);
    TwoLayerBuffer fits(10, 8);
    SpanRecorder r;
    AimRecorder(r, t, 2);
    r.twoLayerDepth = &fits.descriptor;
    const RasterPoint p[] = {{0, 0, 0.5f}, {10, 0, 0.5f}, {10, 8, 0.5f}, {0, 8, 0.5f}};
    const uint32_t quad[] = {0, 1, 2, 3};
    r.DrawPolygon(p, quad, 4, 0);
    EXPECT_EQ(fits.Pair(0, 0)[0], 1 << 26);
    // Pixel (9, 7) is the last column and row, so an exact fit must not be refused or cut short.
    // Depth 0.5 is 1 << 26.
    EXPECT_EQ(fits.Pair(9, 7)[0], 1 << 26);
}

TEST_F(SpanRecorderTest, RowExtentsAndTheirBounds) {
    RasterTarget t(12, 12, 32);
    SpanRecorder r;
    AimRecorder(r, t, 0);
    // These are the empty bounds: any real row is below the one and above the other, so the first
    // recorded row replaces both.
    EXPECT_EQ(r.minRow, INT32_MAX);
    EXPECT_EQ(r.maxRow, INT32_MIN);
    const RasterPoint p[] = {{2.5f, 3.0f, 0.5f}, {9.5f, 3.0f, 0.5f}, {9.5f, 7.0f, 0.5f}, {2.5f, 7.0f, 0.5f}};
    const uint32_t quad[] = {0, 1, 2, 3};
    r.DrawPolygon(p, quad, 4, 0);
    EXPECT_EQ(r.minRow, 3);
    // maxRow is exclusive: rows 3 to 6 are covered and row 7 has no extent.
    EXPECT_EQ(r.maxRow, 7);
    // An ASSERT, because the loop below dereferences the extents of rows 3 to 6.
    ASSERT_NE(r.RowExtentOf(6), nullptr);
    EXPECT_EQ(r.RowExtentOf(7), nullptr);
    for (int32_t y = 3; y < 7; ++y) {
        // Both ends round at + 2048: the centre 2.5 on the left edge is out.
        EXPECT_EQ(r.RowExtentOf(y)->first, 3) << y;
        // The end is exclusive too. 9.5 rounds to 10, so the run is pixels 3 to 9.
        EXPECT_EQ(r.RowExtentOf(y)->end, 10) << y;
    }
    EXPECT_EQ(r.RowExtentOf(2)->first, 0);  // grown with zeros
    EXPECT_EQ(r.HitCount(), 0u);
}

TEST_F(SpanRecorderTest, AListThatCannotGrowDropsTheRecord) {
    RasterTarget t(10, 10, 32);
    SpanRecorder r;
    AimRecorder(r, t, 1);
    const RasterPoint p[] = {{2, 2, 0.5f}, {8, 2, 0.5f}, {8, 8, 0.5f}, {2, 8, 0.5f}};
    const uint32_t quad[] = {0, 1, 2, 3};
    r.DrawPolygon(p, quad, 4, 0);
    ASSERT_EQ(r.HitCount(), 1u);
    // Kept as a copy, to compare after the refused appends.
    const HitRecord first = r.Hits()[0];
    PortMemoryFunctions refusing;
    refusing.NewPointer = [](int32_t, uint8_t) -> void* { return nullptr; };
    refusing.ResizePointer = [](void*, int32_t, uint8_t) -> void* { return nullptr; };
    refusing.DisposePointer = [](void*) {};
    refusing.PointerSize = [](void*) -> int32_t { return 0; };
    refusing.enabled = 1;
    // From here to PortContextUnregister each allocation or resize through the port fails. The hit
    // already held was stored before that.
    ASSERT_TRUE(SetPortAllocator(&refusing));
    r.DrawPolygon(p, quad, 4, 0);
    // The result is only saved here and checked once the refusing allocator is gone.
    const bool appended = r.AppendHit(HitRecord{1, 2, 3, 4, 5});
    r.mode = 0;
    // Mode 0 fills the row extents, a different list from the hits, so this draws the same quad
    // against a second list that cannot grow.
    r.ChooseSpans();
    r.DrawPolygon(p, quad, 4, 0);
    // Comes before the checks because a failing ASSERT leaves the test at once and would skip it.
    PortContextUnregister();
    EXPECT_FALSE(appended);
    ASSERT_EQ(r.HitCount(), 1u);
    EXPECT_EQ(r.Hits()[0].x, first.x);
    EXPECT_EQ(r.RowExtentOf(2), nullptr);  // mode 0 stopped
    // The bounds must not move for a row whose extent could not be stored.
    EXPECT_EQ(r.minRow, INT32_MAX);
    // With room again the next hit lands.
    r.mode = 1;
    r.ChooseSpans();
    // The count goes from 1 to 2, which shows that a refused append does not stop later ones.
    r.DrawPolygon(p, quad, 4, 0);
    EXPECT_EQ(r.HitCount(), 2u);
}

}  // namespace
