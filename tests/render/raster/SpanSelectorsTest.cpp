/*
 * Checks which span function is picked for a given mix of raster flags, opacity and depth buffer.
 * Where spans must be told apart, the group rows of the process-wide span table are first filled
 * with recording spans, so that a selector's result can be turned back into a row name and
 * compared with the expected one. The tests go from the shape of the tables, through registration,
 * to a sweep of all low flag values and then to single cases with literal names. Registration
 * outlives a test, so the fixture resets it before and after.
 */
#include "render/raster/SpanSelectors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "base/ProcessState.h"
#include "render/raster/SpanGroups.h"
#include "tests/render/raster/TexturedTestSupport.h"

namespace {

class SpanSelectorsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAllProcessState(); }
    void TearDown() override { ResetAllProcessState(); }
};

// Selectors come in two kinds: one reads the flags from the context, the other takes them as an
// argument and belongs to a single opacity set. For the second kind context.rasterFlags keeps
// whatever an earlier call left there, so a set selector must go by its argument.
SpanFunction Select(const SpanSelectorEntry& selector, RasterContext& context, uint32_t flags) {
    if (selector.select) {
        context.rasterFlags = flags;
        return selector.select(&context);
    }
    return selector.selectInSet(&context, flags);
}

// With 54 selectors over 52 groups, some group has more than one selector; the two set sizes at
// the end prove that no selector name repeats and no group is left without one.
TEST_F(SpanSelectorsTest, TheListHoldsFiftyTwoGroupsAndFiftyFourSelectors) {
    EXPECT_EQ(kSpanGroupCount, 52);
    ASSERT_EQ(SpanSelectorTable().size(), 54u);
    std::set<std::string> groups, selectors;
    for (const SpanSelectorEntry& s : SpanSelectorTable()) {
        selectors.insert(s.name);
        groups.insert(std::string(SpanGroupAxesOf(s.group).name));
        EXPECT_EQ(GroupOfSelector(s.name), SpanGroupAxesOf(s.group).name) << s.name;
        // Exactly one of the two pointers is set. Select relies on this when it calls selectInSet
        // without a null check.
        EXPECT_NE(s.select == nullptr, s.selectInSet == nullptr) << s.name;
    }
    EXPECT_EQ(selectors.size(), 54u);
    EXPECT_EQ(groups.size(), 52u);
    const SpanGroupAxes& a = SpanGroupAxesOf(SpanGroup::Tex32SpanTo16MmxAffineBilinearWrap);
    EXPECT_EQ(a.name, "Tex32SpanTo16MmxAffineBilinearWrap");
    EXPECT_EQ(a.family, SpanFamily::Tex32);
    EXPECT_EQ(a.bits, 16);
    EXPECT_TRUE(a.mmx);
    EXPECT_FALSE(a.perspective);
    EXPECT_EQ(a.filter, SpanFilter::Bilinear);
    EXPECT_EQ(a.addressing, SpanAddressing::Wrap);
    EXPECT_FALSE(a.texAlpha);
}

TEST_F(SpanSelectorsTest, RowsAreNamedOnceAndRegistrationFillsEachRow) {
    const auto rows = TexturedSpanTable();
    ASSERT_EQ(rows.size(), static_cast<size_t>(kTexturedSpanRows));
    std::set<std::string> names;
    for (const SpanEntry& e : rows) {
        EXPECT_TRUE(names.insert(e.name).second) << e.name;
        // Before registration the rows already hold callable spans: the bad-texture row has its
        // own, the others share the textured empty one.
        EXPECT_EQ(e.span, std::string(e.name) == "EmptySpanBadTexture" ? &EmptySpanBadTexture : &EmptySpanTextured)
            << e.name;
    }
    EXPECT_NE(FindSpanEntry(rows, "Tex32SpanTo32MmxPerspBilinearWrapDepthOnlyWrite"), nullptr);
    EXPECT_NE(FindSpanEntry(rows, "Tex8SpanTo16AffineBlendZTestWrite"), nullptr);
    // No Opaque spans in the TexAlpha and Tex8 groups; no own pair in an
    // Affine group or a Tex32 point group without TexAlpha.
    EXPECT_EQ(FindSpanEntry(rows, "Tex8SpanTo32PerspOpaqueNoDepth"), nullptr);
    EXPECT_EQ(FindSpanEntry(rows, "Tex32SpanTo32PerspPointTexAlphaOpaqueZTest"), nullptr);
    EXPECT_EQ(FindSpanEntry(rows, "LitTexSpanTo32AffinePointDepthOnlyWrite"), nullptr);
    EXPECT_EQ(FindSpanEntry(rows, "Tex32SpanTo32PerspPointDepthOnlyWrite"), nullptr);

    RegisterRecordingSpans();
    // Row i of the table must hold recording span i, since SpanName finds a name from that
    // pairing. The table is fetched again here to see the state after registration.
    for (int32_t i = 0; i < kGroupSpanRows; ++i)
        EXPECT_EQ(TexturedSpanTable()[static_cast<size_t>(i)].span, RecordingSpanOfRow(i)) << rows[static_cast<size_t>(i)].name;
    // A null span registers the empty span; a fresh state record starts
    // empty again.
    RegisterSpanGroup(SpanGroup::Tex8SpanTo32Persp, SpanGroupSpans{});
    EXPECT_EQ(FindSpanEntry(TexturedSpanTable(), "Tex8SpanTo32PerspBlendZTest")->span, &EmptySpanTextured);
    EXPECT_EQ(FindSpanEntry(TexturedSpanTable(), "Tex8SpanTo32PerspDepthOnlyWrite")->span, &EmptySpanTextured);
    ResetAllProcessState();
    // This row still held a recording span after the Tex8SpanTo32Persp registration above, so
    // finding the empty span here shows the effect of the reset.
    EXPECT_EQ(FindSpanEntry(TexturedSpanTable(), "Tex8SpanTo16PerspBlendZTest")->span, &EmptySpanTextured);
}

// Runs 54 x 32 x 3 x 2 = 10368 combinations. Opacity 255 is the last value that still blends and
// 256 the first that counts as opaque, so both sides of that limit are covered.
TEST_F(SpanSelectorsTest, EverySelectorFlagsOpacityAndDepthBuffer) {
    RegisterRecordingSpans();
    int32_t depth = 0;
    RasterContext context;
    for (const SpanSelectorEntry& selector : SpanSelectorTable())
        for (uint32_t flags = 0; flags < 32; ++flags)
            for (uint32_t opacity : {0u, 255u, 256u})
                for (bool depthBuffer : {false, true}) {
                    context.opacity = opacity;
                    context.depthBuffer = depthBuffer ? &depth : nullptr;
                    uint32_t given = flags;
                    // A set selector's caller clears the depth bits without a
                    // depth buffer.
                    if (selector.selectInSet && !depthBuffer) given &= ~12u;
                    // An assertion rather than an expectation, so that one wrong rule stops at its
                    // first combination instead of reporting thousands.
                    ASSERT_EQ(SpanName(Select(selector, context, given)),
                              ExpectedSelectedSpan(selector, given, opacity, depthBuffer))
                        << selector.name << " flags " << given << " opacity " << opacity << " depth " << depthBuffer;
                }
}

TEST_F(SpanSelectorsTest, NamedEdgeCases) {
    RegisterRecordingSpans();
    int32_t depth = 0;
    RasterContext context;
    context.depthBuffer = &depth;
    struct Case {
        const char* label;
        SpanSelector select;
        uint32_t flags, opacity;
        bool depthBuffer;
        const char* span;
    };
    // Bit 2 asks for colour, 4 for the depth test, 8 for the depth write and 16 for the screen
    // door. The flags are matched as a whole value: 15 and 46 both contain the drawable 14, yet
    // the extra bit gives the empty span. Flags 4 would test depth but write nothing, so they are
    // empty too.
    const Case cases[] = {
        {"flags 4", &SelectTex32SpansTo32PerspPoint, 4, 256, true, "EmptySpanTextured"},
        {"bit 0", &SelectLitTexSpansTo16AffinePoint, 15, 256, true, "EmptySpanTextured"},
        {"a bit above 16", &SelectTex8SpansTo32Persp, 14 | 32, 256, true, "EmptySpanTextured"},
        {"Tex32 point without alpha borrows the TexAlpha pair", &SelectTex32SpansTo32AffinePoint, 12, 256, true,
         "Tex32SpanTo32PerspPointTexAlphaDepthOnlyTestWrite"},
        {"Tex8 opaque draws with Blend", &SelectTex8SpansTo16Affine, 14, 256, true,
         "Tex8SpanTo16AffineBlendZTestWrite"},
        {"an affine group uses its perspective pair", &SelectTex32SpansTo32MmxAffineBilinearWrap, 8, 0, true,
         "Tex32SpanTo32MmxPerspBilinearWrapDepthOnlyWrite"},
        {"blend set, case 6", &SelectTex32SpansTo32MmxAffineBilinearWrap, 6, 128, true,
         "Tex32SpanTo32MmxAffineBilinearWrapBlendZTest"},
        {"screen door", &SelectLitTexSpansTo32PerspPoint, 30, 255, true, "LitTexSpanTo32PerspPointScreenDoorZTestWrite"},
        {"opacity 256 ignores the screen-door bit", &SelectLitTexSpansTo32PerspPoint, 30, 256, true,
         "LitTexSpanTo32PerspPointOpaqueZTestWrite"},
        {"without a depth buffer 14 draws NoDepth", &SelectTex32SpansTo16AffinePointTexAlpha, 14, 256, false,
         "Tex32SpanTo16AffinePointTexAlphaBlendNoDepth"},
        {"without a depth buffer 12 draws nothing", &SelectTex32SpansTo16PerspBilinearWrap, 12, 256, false,
         "EmptySpanTextured"},
    };
    for (const Case& c : cases) {
        context.rasterFlags = c.flags;
        context.opacity = c.opacity;
        context.depthBuffer = c.depthBuffer ? &depth : nullptr;
        EXPECT_EQ(SpanName(c.select(&context)), c.span) << c.label;
    }
    // The last case left the context without a depth buffer, yet flags 6 still give a
    // depth-testing span: a set selector trusts the flags passed in, and its caller must have
    // removed the depth bits.
    EXPECT_EQ(SpanName(SelectLitTexSpansTo32AffinePointBlend(&context, 6)), "LitTexSpanTo32AffinePointBlendZTest");
    EXPECT_EQ(SpanName(SelectLitTexSpansTo32AffinePointOpaque(&context, 12)),
              "LitTexSpanTo32PerspPointDepthOnlyTestWrite");
    // The screen-door set is already chosen by the function called, so bit 16 must be stripped
    // from the flags first; 30 is no case of this set.
    EXPECT_EQ(SpanName(SelectLitTexSpansTo32AffinePointScreenDoor(&context, 14 | 16)), "EmptySpanTextured");
    EXPECT_EQ(SpanName(SelectTex8SpansTo32Persp(nullptr)), "EmptySpanTextured");
}

TEST_F(SpanSelectorsTest, UnregisteredGroupsSelectTheEmptySpan) {
    RasterContext context;
    EXPECT_EQ(SelectLitTexSpansTo32MmxPerspBilinearClamp(&context), &EmptySpanTextured);
    RasterContext* none = nullptr;
    // An empty span returns its end row, here 9, without needing a context.
    EXPECT_EQ(EmptySpanTextured(none, 0, 1, 3, 9), 9);
    EXPECT_EQ(EmptySpanBadTexture(none, 0, 1, 3, 9), 9);
}

}  // namespace
