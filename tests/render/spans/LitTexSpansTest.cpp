// The lit-texture family as registered: every registered member (each
// body) against the reference, the names against the member table, the
// groups still pending, and the selectors after registration.
#include "render/spans/lit/LitTexSpans.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "base/ProcessState.h"
#include "render/context/RenderState.h"
#include "render/raster/SpanBodiesTesting.h"
#include "render/raster/SpanFamilies.h"
#include "render/raster/SpanSelectors.h"
#include "render/spans/LaneKernels.h"
#include "tests/render/raster/TexturedTestSupport.h"
#include "tests/render/spans/TexturedHarness.h"

namespace {

class LitTexSpansTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAllProcessState();
        RegisterSpanFamilies();
    }
    void TearDown() override { ResetAllProcessState(); }
};

bool IsEmpty(SpanFunction span) { return span == &EmptySpanTextured || span == &EmptySpanBadTexture; }

// Every registered body of the rows that Takes accepts against the
// reference: the portable bodies, and the SSE2 ones where a row has one.
template <class Takes>
void CompareRegisteredBodies(Takes takes, bool simd) {
    int64_t compared = 0;
    uint32_t seed = 1;
    for (const SpanEntry& row : TexturedSpanTable()) {
        ++seed;
        const SpanFunction body = simd ? row.simd : row.portable;
        if (!body || IsEmpty(body) || !takes(row)) continue;
        TexturedPixelRule rule;
        if (WritesColor(row.axes.depthCase)) {
            rule = TexturedPixelRuleOf(row.axes);
            if (!rule) {
                ADD_FAILURE() << row.name << " is registered but its family has no reference rule";
                continue;
            }
        }
        compared += CompareTexturedSpan(std::string(row.name) + (simd ? " (SSE2)" : ""), body, row.axes, rule,
                                        HarnessRounds(40), seed);
    }
    if (!simd) {
        EXPECT_GT(compared, 0);
    }
}

TEST_F(LitTexSpansTest, PortableBodiesOn32BitTargetsMatchTheReference) {
    CompareRegisteredBodies([](const SpanEntry& row) { return row.axes.bits == 32; }, false);
}

TEST_F(LitTexSpansTest, PortableBodiesOn16BitTargetsMatchTheReference) {
    CompareRegisteredBodies([](const SpanEntry& row) { return row.axes.bits == 16; }, false);
}

TEST_F(LitTexSpansTest, SimdBodiesMatchTheReference) {
    CompareRegisteredBodies([](const SpanEntry&) { return true; }, true);
}

TEST_F(LitTexSpansTest, SimdBodiesEqualThePortableOnesByteForByte) {
    // Every MMX colour member has both bodies where the compiler targets
    // SSE2; they draw the same trapezoids alike, apart from any reference.
    int32_t members = 0;
    uint32_t seed = 1000;
    for (const SpanEntry& row : TexturedSpanTable()) {
        ++seed;
        if (row.axes.family != SpanFamily::LitTex || !row.axes.mmx || !WritesColor(row.axes.depthCase)) continue;
        EXPECT_FALSE(IsEmpty(row.portable)) << row.name;
#if VORIZ_LANE_KERNELS_SSE2
        ASSERT_NE(row.simd, nullptr) << row.name;
        ++members;
        EXPECT_GT(CompareTexturedBodies(row.name, row.portable, row.simd, row.axes, HarnessRounds(60), seed), 0)
            << row.name;
#endif
    }
#if VORIZ_LANE_KERNELS_SSE2
    EXPECT_EQ(members, 120);
#endif
}

TEST_F(LitTexSpansTest, RegisteredNamesAreTheMemberTable) {
    std::ifstream file(VORIZ_SPAN_TESTS "/LitTexSpanNames.txt");
    ASSERT_TRUE(file) << "the checked-in list of names";
    std::set<std::string> listed;
    for (std::string line; std::getline(file, line);)
        if (!line.empty()) listed.insert(line);
    EXPECT_EQ(listed.size(), 286u);
    std::set<std::string> registered;
    for (const SpanEntry& row : TexturedSpanTable())
        if (std::string(row.name).starts_with("LitTexSpan")) {
            EXPECT_TRUE(registered.insert(row.name).second) << row.name;
            EXPECT_EQ(row.axes.family, SpanFamily::LitTex) << row.name;
        }
    EXPECT_EQ(registered, listed);
}

// The groups whose colour members are still EmptySpanTextured: each span
// issue took its own groups off the list as its kernels joined, and none is
// left.
const std::vector<const char*> kPendingGroups;

TEST_F(LitTexSpansTest, PendingGroupsKeepTheEmptySpanAndNoOthers) {
    const std::set<std::string> pending(std::begin(kPendingGroups), std::end(kPendingGroups));
    EXPECT_EQ(pending.size(), std::size(kPendingGroups));
    for (int32_t g = 0; g < kSpanGroupCount; ++g) {
        const SpanGroup group = static_cast<SpanGroup>(g);
        const std::string name(SpanGroupAxesOf(group).name);
        const bool isPending = pending.count(name) != 0;
        for (int32_t s = 0; s < kSpanSetCount; ++s)
            for (int32_t c = 0; c < kColorCaseCount; ++c) {
                const SpanEntry& row = TexturedSpanTable()[static_cast<size_t>(
                    SpanGroupRow(group, static_cast<SpanSet>(s), static_cast<DepthCase>(c)))];
                EXPECT_EQ(row.span == &EmptySpanTextured, isPending) << row.name;
            }
        // Every lit-texture depth-only pair is built.
        if (SpanGroupAxesOf(group).family == SpanFamily::LitTex && OwnsDepthPair(group))
            for (DepthCase dc : {DepthCase::DepthOnlyWrite, DepthCase::DepthOnlyTestWrite}) {
                const SpanEntry& row = TexturedSpanTable()[static_cast<size_t>(SpanGroupRow(group, SpanSet::Opaque, dc))];
                EXPECT_FALSE(IsEmpty(row.span)) << row.name;
                EXPECT_EQ(row.simd, nullptr) << row.name << ": depth-only spans have one body";
            }
    }
}

TEST_F(LitTexSpansTest, SelectorsReturnTheRegisteredMembers) {
    int32_t depth = 0;
    int32_t selectors = 0;
    for (const SpanSelectorEntry& selector : SpanSelectorTable()) {
        if (SpanGroupAxesOf(selector.group).family != SpanFamily::LitTex) continue;
        ++selectors;
        for (uint32_t flags = 0; flags < 64; ++flags)
            for (uint32_t opacity : {0u, 1u, 255u, 256u, 300u})
                for (bool depthBuffer : {false, true}) {
                    RasterContext c;
                    c.opacity = opacity;
                    c.depthBuffer = depthBuffer ? &depth : nullptr;
                    c.rasterFlags = flags;
                    uint32_t given = flags;
                    if (selector.selectInSet && !depthBuffer) given &= ~12u;
                    const SpanFunction chosen =
                        selector.select ? selector.select(&c) : selector.selectInSet(&c, given & ~16u);
                    const std::string expected = ExpectedSelectedSpan(
                        selector, given & (selector.select ? ~0u : ~16u), opacity, depthBuffer);
                    const SpanEntry* row = FindSpanEntry(TexturedSpanTable(), expected.c_str());
                    ASSERT_NE(row, nullptr) << expected;
                    ASSERT_EQ(chosen, row->span)
                        << selector.name << " flags " << flags << " opacity " << opacity << " depth " << depthBuffer
                        << ": expected " << expected;
                }
    }
    EXPECT_EQ(selectors, 24);
}

TEST_F(LitTexSpansTest, NamedSelectorCases) {
    int32_t depth = 0;
    RasterContext c;
    const auto row = [](const char* name) { return FindSpanEntry(TexturedSpanTable(), name)->span; };
    // Flags 14 without a depth buffer: the NoDepth member of the set.
    c.rasterFlags = 14;
    c.opacity = 128;
    EXPECT_EQ(SelectLitTexSpansTo16PerspPoint(&c), row("LitTexSpanTo16PerspPointBlendNoDepth"));
    // 1 or 32 added to a valid case: nothing.
    c.depthBuffer = &depth;
    for (uint32_t flags : {2u | 1u, 6u | 32u, 8u | 1u, 12u | 32u, 14u | 32u | 16u}) {
        c.rasterFlags = flags;
        EXPECT_EQ(SelectLitTexSpansTo32MmxPerspPoint(&c), &EmptySpanTextured) << flags;
    }
    // Opacity 300 is opaque.
    c.rasterFlags = 2 | 16;
    c.opacity = 300;
    EXPECT_EQ(SelectLitTexSpansTo32PerspBilinearWrap(&c), row("LitTexSpanTo32PerspBilinearWrapOpaqueNoDepth"));
    // An affine selector's depth-only pair is its perspective partner's
    // pointer, a built span.
    for (uint32_t flags : {8u, 12u}) {
        c.rasterFlags = flags;
        for (const auto& [affine, perspective] :
             {std::pair{&SelectLitTexSpansTo16AffineBilinearClamp, &SelectLitTexSpansTo16PerspBilinearClamp},
              std::pair{&SelectLitTexSpansTo32MmxAffinePoint, &SelectLitTexSpansTo32MmxPerspPoint},
              std::pair{&SelectLitTexSpansTo16MmxAffineBilinearWrap, &SelectLitTexSpansTo16MmxPerspBilinearWrap}}) {
            EXPECT_EQ(affine(&c), perspective(&c)) << flags;
            EXPECT_FALSE(IsEmpty(affine(&c))) << flags;
        }
        EXPECT_EQ(SelectLitTexSpansTo32AffinePointOpaque(&c, flags), SelectLitTexSpansTo32PerspPoint(&c));
    }
    // The MMX and plain pairs are distinct functions.
    c.rasterFlags = 8;
    EXPECT_NE(SelectLitTexSpansTo32MmxPerspPoint(&c), SelectLitTexSpansTo32PerspPoint(&c));
}

TEST_F(LitTexSpansTest, PortableControlPicksThePortableBodies) {
    // A row with an SSE2 body draws with it unless the control asks for
    // the portable one; the control is reset with the state record.
    SpanGroupSpans spans;
    spans.color[0][0] = &EmptySpanBadTexture;  // stand-ins for two bodies
    spans.colorSimd[0][0] = &EmptySpanTextured;
    RegisterSpanGroup(SpanGroup::LitTexSpanTo32MmxPerspPoint, spans);
    const auto span = [] { return FindSpanEntry(TexturedSpanTable(), "LitTexSpanTo32MmxPerspPointOpaqueNoDepth")->span; };
    EXPECT_EQ(span(), &EmptySpanTextured);
    {
        ScopedPortableSpanBodies portable;
        EXPECT_EQ(span(), &EmptySpanBadTexture);
        RegisterSpanGroup(SpanGroup::LitTexSpanTo32MmxPerspPoint, spans);
        EXPECT_EQ(span(), &EmptySpanBadTexture);
        EXPECT_TRUE(CurrentRenderState().portableSpanBodiesForTesting);
    }
    EXPECT_EQ(span(), &EmptySpanTextured);
    SetPortableSpanBodiesForTesting(true);
    ResetAllProcessState();
    EXPECT_FALSE(CurrentRenderState().portableSpanBodiesForTesting);
}

}  // namespace
