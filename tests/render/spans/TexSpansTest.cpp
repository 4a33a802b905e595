// The texture family as registered: every registered member against the
// reference, the names against the member table, the depth-only pairs and
// the selectors that hand them out, and every texture selector after
// registration.
#include "render/spans/tex/TexSpans.h"
#include "render/spans/tex/TexAlphaSpans.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "render/raster/SpanSelectors.h"
#include "render/spans/LaneKernels.h"
#include "tests/render/raster/TexturedTestSupport.h"
#include "tests/render/spans/LitTexRig.h"
#include "tests/render/spans/TexturedHarness.h"

// Named, not anonymous: the test sources share unity batches.
namespace tex_spans_test {

using TexSpansTest = LitTexSpansFixture;

// Two placeholder functions count as empty, recognised by address. The tests skip rows that hold
// them, so a row without a drawing span is neither compared nor asked for a name or function of
// its own.
bool IsEmpty(SpanFunction span) { return span == &EmptySpanTextured || span == &EmptySpanBadTexture; }
bool IsTexFamily(SpanFamily f) { return f == SpanFamily::Tex32 || f == SpanFamily::Tex8; }

TEST_F(TexSpansTest, RegisteredMembersMatchTheReference) {
    int64_t compared = 0;
    uint32_t seed = 112;
    for (const SpanEntry& row : TexturedSpanTable()) {
        // Counted before the skip, so a row's seed depends only on its place in the table: the
        // first row draws with 113 whether or not it is compared. Filling in an empty row leaves
        // the trapezoids of the others as they were.
        ++seed;
        if (!IsTexFamily(row.axes.family) || IsEmpty(row.span)) continue;
        // The MMX members have an SSE2 body beside the portable one
        // (compared in SimdBodiesMatchThePortableBodies).
        if (!row.axes.mmx) {
            EXPECT_EQ(row.simd, nullptr) << row.name << ": one body";
        }
        // Stays empty for a depth-only member, which writes no colour and so needs no rule. For a
        // member that writes colour, an empty rule is a failure, and the loop moves on so that the
        // remaining rows are still compared.
        TexturedPixelRule rule;
        if (WritesColor(row.axes.depthCase)) {
            rule = TexturedPixelRuleOf(row.axes);
            if (!rule) {
                ADD_FAILURE() << row.name << " is registered but has no reference rule";
                continue;
            }
        }
        compared += CompareTexturedSpan(row.name, row.span, row.axes, rule, HarnessRounds(40), seed);
    }
    // Guards against a pass in which nothing was compared. The harness returns the target width
    // times the rows drawn, summed over the rounds, so a table whose rows were all skipped would
    // leave 0 here.
    EXPECT_GT(compared, 100000);
}

TEST_F(TexSpansTest, SimdBodiesMatchThePortableBodies) {
    int64_t compared = 0;
    uint32_t seed = 1130;
    for (const SpanEntry& row : TexturedSpanTable()) {
        ++seed;
        // Depth-only members are left out here; the comparison with the reference still covers
        // them.
        if (!IsTexFamily(row.axes.family) || !row.axes.mmx || IsEmpty(row.span) || !WritesColor(row.axes.depthCase))
            continue;
#if VORIZ_LANE_KERNELS_SSE2
        // With the SSE2 kernels built, a missing second body ends the test. Without them a null
        // body is allowed and the row is passed over, which is why the lower bound on the count
        // sits under the same condition.
        ASSERT_NE(row.simd, nullptr) << row.name;
#endif
        if (row.simd != nullptr)
            compared += CompareTexturedBodies(row.name, row.span, row.simd, row.axes, HarnessRounds(20), seed);
    }
#if VORIZ_LANE_KERNELS_SSE2
    EXPECT_GT(compared, 10000);
#endif
}

TEST_F(TexSpansTest, RegisteredNamesAreTheMemberTable) {
    std::ifstream file(VORIZ_SPAN_TESTS "/TexSpanNames.txt");
    // Fatal, because an unopened file would read as an empty list and report every registered name
    // as a difference.
    ASSERT_TRUE(file) << "the checked-in list of names";
    // A set, so the order of the lines and repeats in the file do not matter. Blank lines are
    // dropped; other lines are compared exactly as they stand.
    std::set<std::string> listed;
    for (std::string line; std::getline(file, line);)
        if (!line.empty()) listed.insert(line);
    std::set<std::string> registered;
    std::set<SpanFunction> functions;
    for (const SpanEntry& row : TexturedSpanTable())
        if (IsTexFamily(row.axes.family) && !IsEmpty(row.span)) {
            // The set would swallow a repeated name and the final comparison would not notice it,
            // so each insertion must be new.
            EXPECT_TRUE(registered.insert(row.name).second) << row.name;
            EXPECT_TRUE(functions.insert(row.span).second) << row.name << ": a function of its own";
        }
    // Equality works both ways: a member registered without being listed fails, and so does a
    // listed name with no registered span.
    EXPECT_EQ(registered, listed);
}

// The depth-only pairs and the selectors that return them.
struct DepthPair {
    // For example, Tex8SpanTo32Persp with DepthOnlyWrite gives Tex8SpanTo32PerspDepthOnlyWrite.
    const char* group;  // the pair's names are the group's and the case
    std::vector<const char*> selectors;
};
// Affine selectors share the perspective pair, and the plain point selectors share the texel-alpha
// one. Nine bilinear rows of two selectors, two point rows of four and two 8-bit rows of two make
// the 30 that the test below counts.
const DepthPair kDepthPairs[] = {
    {"Tex32SpanTo32MmxPerspBilinearClamp",
     {"SelectTex32SpansTo32MmxPerspBilinearClamp", "SelectTex32SpansTo32MmxAffineBilinearClamp"}},
    {"Tex32SpanTo16PerspBilinearClamp",
     {"SelectTex32SpansTo16PerspBilinearClamp", "SelectTex32SpansTo16AffineBilinearClamp"}},
    {"Tex32SpanTo32MmxPerspBilinearWrap",
     {"SelectTex32SpansTo32MmxPerspBilinearWrap", "SelectTex32SpansTo32MmxAffineBilinearWrap"}},
    {"Tex32SpanTo16MmxPerspBilinearWrap",
     {"SelectTex32SpansTo16MmxPerspBilinearWrap", "SelectTex32SpansTo16MmxAffineBilinearWrap"}},
    {"Tex32SpanTo32PerspBilinearTexAlpha",
     {"SelectTex32SpansTo32PerspBilinearTexAlpha", "SelectTex32SpansTo32AffineBilinearTexAlpha"}},
    {"Tex32SpanTo16PerspBilinearTexAlpha",
     {"SelectTex32SpansTo16PerspBilinearTexAlpha", "SelectTex32SpansTo16AffineBilinearTexAlpha"}},
    {"Tex32SpanTo32PerspBilinearClamp",
     {"SelectTex32SpansTo32PerspBilinearClamp", "SelectTex32SpansTo32AffineBilinearClamp"}},
    {"Tex32SpanTo32PerspBilinearWrap",
     {"SelectTex32SpansTo32PerspBilinearWrap", "SelectTex32SpansTo32AffineBilinearWrap"}},
    {"Tex32SpanTo16PerspBilinearWrap",
     {"SelectTex32SpansTo16PerspBilinearWrap", "SelectTex32SpansTo16AffineBilinearWrap"}},
    {"Tex32SpanTo32PerspPointTexAlpha",
     {"SelectTex32SpansTo32PerspPointTexAlpha", "SelectTex32SpansTo32AffinePointTexAlpha",
      "SelectTex32SpansTo32PerspPoint", "SelectTex32SpansTo32AffinePoint"}},
    {"Tex32SpanTo16PerspPointTexAlpha",
     {"SelectTex32SpansTo16PerspPointTexAlpha", "SelectTex32SpansTo16AffinePointTexAlpha",
      "SelectTex32SpansTo16PerspPoint", "SelectTex32SpansTo16AffinePoint"}},
    {"Tex8SpanTo32Persp", {"SelectTex8SpansTo32Persp", "SelectTex8SpansTo32Affine"}},
    {"Tex8SpanTo16Persp", {"SelectTex8SpansTo16Persp", "SelectTex8SpansTo16Affine"}},
};

TEST_F(TexSpansTest, DepthOnlyPairsComeFromExactlyTheirSelectors) {
    // Which pair each texture selector gives for flags 8 and 12 (with the
    // screen-door bit too, at any opacity).
    std::map<std::string, std::string> pairOfSelector;
    for (const DepthPair& pair : kDepthPairs)
        for (const char* selector : pair.selectors)
            EXPECT_TRUE(pairOfSelector.emplace(selector, pair.group).second) << selector << " listed twice";
    int32_t depth = 0;
    int32_t selectors = 0;
    for (const SpanSelectorEntry& selector : SpanSelectorTable()) {
        if (!IsTexFamily(SpanGroupAxesOf(selector.group).family)) continue;
        ++selectors;
        ASSERT_NE(selector.select, nullptr) << selector.name;
        const auto found = pairOfSelector.find(selector.name);
        // Fatal, since the entry is dereferenced below to build the expected name.
        ASSERT_NE(found, pairOfSelector.end()) << selector.name << " is in no row of the pair table";
        // 12 is 8 with the depth test bit 4 added. Two flag words, with and without bit 16, at
        // three opacities make 12 calls for each selector.
        for (const auto& [flags, caseName] : {std::pair{8u, "DepthOnlyWrite"}, std::pair{12u, "DepthOnlyTestWrite"}})
            for (uint32_t extra : {0u, 16u})
                for (uint32_t opacity : {0u, 128u, 256u}) {
                    RasterContext c;
                    c.depthBuffer = &depth;
                    c.rasterFlags = flags | extra;
                    c.opacity = opacity;
                    const std::string expected = found->second + caseName;
                    const SpanEntry* row = FindSpanEntry(TexturedSpanTable(), expected.c_str());
                    ASSERT_NE(row, nullptr) << expected;
                    EXPECT_FALSE(IsEmpty(row->span)) << expected;
                    EXPECT_EQ(selector.select(&c), row->span) << selector.name << " flags " << (flags | extra);
                }
    }
    EXPECT_EQ(selectors, 30);
    // Together with the count above and the lookup of each selector, this catches a row that names
    // a selector no longer in the selector table.
    EXPECT_EQ(pairOfSelector.size(), 30u);
}

TEST_F(TexSpansTest, SelectorsReturnTheRegisteredMembers) {
    // Every texture selector over every flag word, opacity and depth
    // buffer: the span named by the selection rules, a built one for the
    // point and bilinear groups, the texel-alpha and mask groups and the
    // depth-only
    // cases.
    int32_t depth = 0;
    for (const SpanSelectorEntry& selector : SpanSelectorTable()) {
        const SpanGroupAxes& axes = SpanGroupAxesOf(selector.group);
        if (!IsTexFamily(axes.family)) continue;
        const bool built = IsTexPointGroup(axes) || IsTexBilinearGroup(axes) || IsTexAlphaPointGroup(axes) ||
                           IsTexAlphaBilinearGroup(axes) || IsTexMaskGroup(axes);
        // All 64 combinations of the six low flag bits, five opacities on both sides of 256, and a
        // depth buffer or none: 640 calls for each selector.
        for (uint32_t flags = 0; flags < 64; ++flags)
            for (uint32_t opacity : {0u, 1u, 255u, 256u, 300u})
                for (bool depthBuffer : {false, true}) {
                    RasterContext c;
                    c.opacity = opacity;
                    c.depthBuffer = depthBuffer ? &depth : nullptr;
                    c.rasterFlags = flags;
                    const std::string expected = ExpectedSelectedSpan(selector, flags, opacity, depthBuffer);
                    const SpanEntry* row = FindSpanEntry(TexturedSpanTable(), expected.c_str());
                    ASSERT_NE(row, nullptr) << expected;
                    ASSERT_EQ(selector.select(&c), row->span)
                        << selector.name << " flags " << flags << " opacity " << opacity << ": expected " << expected;
                    // Here the empty span is the right answer, because the flags ask for nothing
                    // to be drawn, so it says nothing about whether the group is built.
                    if (expected == "EmptySpanTextured") continue;
                    const bool depthOnly = !WritesColor(row->axes.depthCase);
                    // Checked in both directions: a built group or depth-only case must not give a
                    // placeholder, and any other group must. Registering spans for a further group
                    // therefore means extending the condition for built as well.
                    EXPECT_EQ(IsEmpty(row->span), !built && !depthOnly) << expected;
                }
    }
}

// Flags and names are written out here, so these cases do not depend on ExpectedSelectedSpan,
// which the sweep above relies on.
TEST_F(TexSpansTest, PointSelectorsByHand) {
    int32_t depth = 0;
    RasterContext c;
    c.depthBuffer = &depth;
    // The name must be in the table, because the entry found is dereferenced at once.
    const auto span = [](const char* name) { return FindSpanEntry(TexturedSpanTable(), name)->span; };
    struct Case {
        uint32_t flags, opacity;
        SpanFunction (*select)(RasterContext*);
        const char* expected;
    };
    // Bit 2 asks for colour, 4 for the depth test, 8 for the depth write and 16 for the screen
    // door. Flags 6 at opacity 255 blend with a depth test. Flags 26 at 300 give the opaque span,
    // as the screen door matters only below 256. Flags 4 alone write neither colour nor depth,
    // hence the empty span.
    const Case cases[] = {
        {2, 256, &SelectTex32SpansTo32AffinePoint, "Tex32SpanTo32AffinePointOpaqueNoDepth"},
        {14 | 16, 128, &SelectTex32SpansTo16PerspPoint, "Tex32SpanTo16PerspPointScreenDoorZTestWrite"},
        {6, 255, &SelectTex32SpansTo32PerspPoint, "Tex32SpanTo32PerspPointBlendZTest"},
        {10 | 16, 300, &SelectTex32SpansTo16AffinePoint, "Tex32SpanTo16AffinePointOpaqueZWrite"},
        {8, 128, &SelectTex32SpansTo16AffinePoint, "Tex32SpanTo16PerspPointTexAlphaDepthOnlyWrite"},
        {12, 256, &SelectTex32SpansTo32PerspPoint, "Tex32SpanTo32PerspPointTexAlphaDepthOnlyTestWrite"},
        {4, 256, &SelectTex32SpansTo32AffinePoint, "EmptySpanTextured"},
    };
    for (const Case& k : cases) {
        // One context serves every case, so both fields that vary are set before each call.
        c.rasterFlags = k.flags;
        c.opacity = k.opacity;
        EXPECT_EQ(k.select(&c), span(k.expected)) << k.expected;
    }
    // Without a depth buffer the depth bits go: flags 14 draw NoDepth.
    c.depthBuffer = nullptr;
    c.rasterFlags = 14;
    c.opacity = 256;
    EXPECT_EQ(SelectTex32SpansTo32PerspPoint(&c), span("Tex32SpanTo32PerspPointOpaqueNoDepth"));
}

}  // namespace tex_spans_test
