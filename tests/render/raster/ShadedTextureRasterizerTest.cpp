/*
 * Tests the shaded rasteriser from colour setup through span choice and polygon walking to
 * finished pixels. Setup tests use ShadeSetupRig, which places a recording span in the span
 * fields, so the draw calls fill gShadeCalls with trapezoids and touch no target. Chooser tests
 * set target depth, flags, opacity, filter and processor path, then compare the chosen function
 * with the span registered under an assembled name. The image tests run the whole path: bind
 * target and table, set flags, choose spans, set the colour and draw. The choice must follow the
 * state it reads, because the span fields keep their old values until the next one.
 */
#include "render/spans/shade/ShadedTextureRasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/ProcessState.h"
#include "render/context/RenderState.h"
#include "render/raster/CpuFeaturesTesting.h"
#include "render/raster/ShadeModulationTables.h"
#include "render/raster/SpanFamilies.h"
#include "render/raster/SpanGroups.h"
#include "render/spans/shade/ShadeSelectors.h"
#include "render/spans/shade/ShadeSpans.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/render/raster/RasterTestSupport.h"

namespace {

// The published modulation tables are process state, so both ends of a test reset it and no test
// depends on the order of the others.
class ShadedTextureRasterizerTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAllProcessState(); }
    void TearDown() override { ResetAllProcessState(); }
};

// Takes five-bit levels, 0 to 31, and checks them as row offsets: level x 256 for the 32-bit table
// and level x 128 for the 16-bit one.
void ExpectRows(const ShadedTextureRasterizer& r, int32_t red, int32_t green, int32_t blue) {
    EXPECT_EQ(r.shadeRow32[0], red * 256);
    EXPECT_EQ(r.shadeRow32[1], green * 256);
    EXPECT_EQ(r.shadeRow32[2], blue * 256);
    EXPECT_EQ(r.shadeRow16[0], red * 128);
    EXPECT_EQ(r.shadeRow16[1], green * 128);
    EXPECT_EQ(r.shadeRow16[2], blue * 128);
}

// The lanes are in blue, green, red order, followed by a fourth that belongs to no colour channel;
// the tint case below shows it.
void ExpectLanes(const ShadedTextureRasterizer& r, uint16_t l0, uint16_t l1, uint16_t l2, uint16_t l3) {
    EXPECT_EQ(r.colorMultiplier[0], l0);
    EXPECT_EQ(r.colorMultiplier[1], l1);
    EXPECT_EQ(r.colorMultiplier[2], l2);
    EXPECT_EQ(r.colorMultiplier[3], l3);
}

TEST_F(ShadedTextureRasterizerTest, ConstructionSetsTheInitialColour) {
    // A channel is scaled by 256, truncated, limited to 255 and then shifted right by 3: 0.8 gives
    // 204.8, then 204, then level 25.
    const ShadedTextureRasterizer r;
    // (1.0, 0.5, 0.8): channels 255, 128, 204.
    ExpectRows(r, 31, 16, 25);
    EXPECT_EQ(r.shadeRow32[0], 7936);
    EXPECT_EQ(r.shadeRow16[2], 3200);
    ExpectLanes(r, 256, 256, 256, 256);
    EXPECT_EQ(r.perspective, 1);
    EXPECT_EQ(r.tintTexels, 0);
    EXPECT_EQ(r.wholePolygon, 0);
    EXPECT_EQ(r.textureAlpha, 0);
    EXPECT_EQ(r.shadeTableLog2, 8u);
    EXPECT_FALSE(r.shadeImage.valid);
}

TEST_F(ShadedTextureRasterizerTest, SetColorKeepsTheColourInItsDerivedForms) {
    ShadedTextureRasterizer r;
    const RasterColor white{1.0f, 1.0f, 1.0f};
    r.SetColor(&white);
    ExpectRows(r, 31, 31, 31);
    const RasterColor outOfRange{2.0f, -0.5f, 0.0f};
    r.SetColor(&outOfRange);
    // Out-of-range channels are clamped: 2.0 ends as 255 and level 31, -0.5 as 0.
    ExpectRows(r, 31, 0, 0);
    r.SetColor(nullptr);  // nothing changes
    ExpectRows(r, 31, 0, 0);
    // Just below a multiple of 1/8: 0.1249 x 256 = 31.97 gives 31, row 3.
    const RasterColor low{0.1249f, 0.0f, 0.0f};
    r.SetColor(&low);
    EXPECT_EQ(r.shadeRow32[0], 3 * 256);

    r.tintTexels = 1;
    ExpectLanes(r, 256, 256, 256, 256);  // until the next SetColor
    const RasterColor tint{1.0f, 0.0f, 0.5f};
    r.SetColor(&tint);
    // With tinting, each colour lane is the channel byte plus one: blue 0.5 gives 128 + 1, green 0
    // gives 1, and red 1.0 gives 255 + 1. The fourth lane is 0.
    ExpectLanes(r, 129, 1, 256, 0);
    r.tintTexels = 0;
    r.SetColor(&tint);
    ExpectLanes(r, 256, 256, 256, 256);
}

TEST_F(ShadedTextureRasterizerTest, WithoutTargetOrShadeTableNothingIsDrawn) {
    ShadedTextureRasterizer r;
    r.ChooseSpans();
    EXPECT_EQ(r.currentSpan, &EmptySpanShaded);
    EXPECT_EQ(r.perspectiveSpan, &EmptySpanShaded);
    EXPECT_EQ(r.affineSpan, &EmptySpanShaded);
    EXPECT_NE(PublishedShadeModulation().blue16, nullptr);
    // These marks would be overwritten by edge setup, so finding them afterwards shows that no
    // trapezoid was begun.
    r.edgeX[0] = 123;
    r.edgeX[1] = 456;
    // A span answers the row it reached; the empty one returns its end row, so a caller sees the
    // trapezoid as done although no edge moved.
    EXPECT_EQ(EmptySpanShaded(&r, 0, 1, 2, 7), 7);
    EXPECT_EQ(r.DrawSpans(0, 1, 2, 9), 9);
    EXPECT_EQ(r.edgeX[0], 123);
    EXPECT_EQ(r.edgeX[1], 456);
    const RasterPoint positions[3] = {{0, 0, 1}, {5, 0, 1}, {0, 5, 1}};
    const RasterShadeCoord shade[3] = {};
    const RasterTexCoord uv[3] = {};
    const uint32_t indices[3] = {0, 1, 2};
    // The shade image was never initialised, so the four draw calls must return before any edge is
    // written.
    r.DrawShadedPolygon(positions, shade, indices, nullptr, 3);
    r.DrawShadedFan(positions, shade, indices, nullptr, 3);
    r.DrawShadedTexturedPolygon(positions, shade, uv, indices, nullptr, nullptr, 3);
    r.DrawShadedTexturedFan(positions, shade, uv, indices, nullptr, nullptr, 3);
    EXPECT_EQ(r.edgeX[0], 123);
}

// A span that records each call and the edges it was handed.
struct ShadeSpanCall {
    uint32_t a, b;
    int32_t first, end;
    int32_t xA, xB;
    int32_t sAtOrigin;
};
// Shared by all rigs: constructing a ShadeSetupRig clears it, so calls needed later must be copied
// before the next rig is made.
std::vector<ShadeSpanCall> gShadeCalls;

// The edges are read but not stepped, so recorded x values are compared only with those of another
// draw through this same span or with the first trapezoid's start.
int32_t RecordShadeSpan(RasterContext* c, uint32_t a, uint32_t b, int32_t first, int32_t end) {
    gShadeCalls.push_back({a, b, first, end, c->edgeX[a], c->edgeX[b], c->originC[0]});
    return end;
}

// A rasteriser with a usable shade table, a 32-bit texture, the recording
// span in every span field and the clip rectangle (0, 0, 64, 64).
struct ShadeSetupRig {
    // The descriptors point into these vectors and r points at textureImage, so a rig must stay in
    // place for as long as it draws.
    std::vector<uint32_t> table = std::vector<uint32_t>(256 * 256);
    std::vector<uint32_t> texels = std::vector<uint32_t>(16);
    ImageDescriptor textureImage;
    ShadedTextureRasterizer r;
    ShadeSetupRig() {
        // The rasteriser accepts only a 32-bit table of 256 by 256; the pitch is therefore 256 x 4
        // = 1024 bytes.
        r.shadeImage.Init(reinterpret_cast<uint8_t*>(table.data()), 1024, 256, 256, 32, 32, 4, 1, 0);
        textureImage.Init(reinterpret_cast<uint8_t*>(texels.data()), 16, 4, 4, 32, 32, 4, 1, 0);
        r.texture = &textureImage;
        r.clipRect = PortRect{0, 0, 64, 64};
        // Setting the fields directly bypasses ChooseSpans; calling it on a rig would replace the
        // recorder.
        r.currentSpan = r.perspectiveSpan = r.affineSpan = &RecordShadeSpan;
        gShadeCalls.clear();
    }
};

const uint32_t kTri[3] = {0, 1, 2};

TEST_F(ShadedTextureRasterizerTest, ShadedPolygonSetupBuildsEdgesAndCallsTheSpanPerTrapezoid) {
    struct Case {
        const char* what;
        RasterPoint p[3];
        int32_t calls;
        int32_t firstRow;  // of the first call; -1 with no call
    };
    // A triangle is split at its middle vertex, so the general one gives two calls and a flat top
    // or bottom leaves one. The row limits fit y being rounded to sixteenths: 10.49 x 16 = 167.84
    // becomes 168, which is 10.5 and starts row 11, while 10.46 x 16 = 167.36 becomes 167 and
    // still starts row 10.
    const Case cases[] = {
        {"all left of clipLeft", {{-5, 1, 1}, {-1, 9, 1}, {-3, 20, 1}}, 0, -1},
        {"all right of clipRight", {{65, 1, 1}, {70, 9, 1}, {80, 20, 1}}, 0, -1},
        {"a vertex on clipRight keeps it", {{64, 1, 1}, {70, 9, 1}, {80, 20, 1}}, 2, 1},
        {"horizontal top edge", {{2, 2, 1}, {20, 2, 1}, {10, 20, 1}}, 1, 2},
        {"general triangle", {{2, 2, 1}, {20, 8, 1}, {10, 20, 1}}, 2, 2},
        {"y 10.49 starts at row 11", {{2, 10.49f, 1}, {20, 12, 1}, {10, 20, 1}}, 2, 11},
        {"y 10.5 starts at row 11", {{2, 10.5f, 1}, {20, 12, 1}, {10, 20, 1}}, 2, 11},
        {"y 10.46 starts at row 10", {{2, 10.46f, 1}, {20, 12, 1}, {10, 20, 1}}, 2, 10},
        {"above clipTop starts at clipTop", {{2, -10, 1}, {20, 12, 1}, {10, 20, 1}}, 2, 0},
    };
    const RasterShadeCoord shade[3] = {{0.25f, 0.5f}, {0.75f, 0.5f}, {0.5f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShadeSetupRig rig;
        rig.r.DrawShadedPolygon(c.p, shade, kTri, nullptr, 3);
        ASSERT_EQ(static_cast<int32_t>(gShadeCalls.size()), c.calls);
        if (c.calls) {
            EXPECT_EQ(gShadeCalls[0].first, c.firstRow);
        }
    }
}

TEST_F(ShadedTextureRasterizerTest, EdgeAboveClipTopIsAdvancedToTheClipRow) {
    ShadeSetupRig rig;
    // Edge from (0, -8) to (16, 8): at the centre of row 0 (y 0.5), x is 8.5.
    const RasterPoint p[3] = {{0, -8, 1}, {16, 8, 1}, {0, 8, 1}};
    const RasterShadeCoord shade[3] = {};
    rig.r.DrawShadedPolygon(p, shade, kTri, nullptr, 3);
    ASSERT_EQ(gShadeCalls.size(), 1u);
    const ShadeSpanCall& call = gShadeCalls[0];
    EXPECT_EQ(call.first, 0);
    // The bottom edge lies on y 8 and the end row is exclusive, so rows 0 to 7 are covered.
    EXPECT_EQ(call.end, 8);
    // Either edge may be handed over first, so the two x values are sorted before they are
    // compared.
    const int32_t right = std::max(call.xA, call.xB), left = std::min(call.xA, call.xB);
    // The edge moves one pixel per row, and the 8.5 rows from y -8 to 0.5 give x 8.5, stored with
    // 12 fraction bits as 34816.
    EXPECT_EQ(right, static_cast<int32_t>(8.5 * 4096));
    EXPECT_EQ(left, 0);
}

TEST_F(ShadedTextureRasterizerTest, ShadeIndicesChooseTheShadeCoordinates) {
    const RasterPoint p[3] = {{0, 0, 1}, {16, 0, 1}, {0, 16, 1}};
    const RasterShadeCoord shade[6] = {{0, 0}, {0, 0}, {0, 0}, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}};
    const uint32_t shadeIndices[3] = {3, 4, 5};
    // Both rigs write to the same call list, so this test compares only the plane fields, which
    // belong to each rasteriser.
    ShadeSetupRig own, byVertex;
    own.r.DrawShadedPolygon(p, shade, kTri, shadeIndices, 3);
    byVertex.r.DrawShadedPolygon(p, shade, kTri, nullptr, 3);
    EXPECT_EQ(own.r.originC[0], 1 << 24);  // s 0.5, 25 fraction bits
    EXPECT_EQ(own.r.dcdx[0], 0);
    EXPECT_EQ(byVertex.r.originC[0], 0);
}

TEST_F(ShadedTextureRasterizerTest, FanDrawsEachTriangleWithItsOwnPlanes) {
    // A pentagon whose s is the vertex number / 8: the fan walks each
    // triangle as slot 18 alone does, and leaves the last one's planes.
    const RasterPoint p[5] = {{10, 0, 1}, {20, 8, 1}, {16, 20, 1}, {4, 20, 1}, {0, 8, 1}};
    RasterShadeCoord shade[5];
    for (int32_t i = 0; i < 5; ++i) shade[i] = {static_cast<float>(i) / 8, 0};
    const uint32_t indices[5] = {0, 1, 2, 3, 4};
    ShadeSetupRig fan;
    fan.r.DrawShadedFan(p, shade, indices, nullptr, 5);
    std::vector<int32_t> stepsX;
    // The copy must be taken here, because each rig built in the loop clears the shared list.
    std::vector<ShadeSpanCall> fanCalls = gShadeCalls;
    std::vector<ShadeSpanCall> expected;
    for (int32_t k = 2; k < 5; ++k) {
        ShadeSetupRig one;
        // The triangles are (0, 1, 2), (0, 2, 3) and (0, 3, 4), drawn in that order, which the
        // call-by-call comparison relies on.
        const uint32_t tri[3] = {0, static_cast<uint32_t>(k - 1), static_cast<uint32_t>(k)};
        one.r.DrawShadedPolygon(p, shade, tri, nullptr, 3);
        stepsX.push_back(one.r.dcdx[0]);
        expected.insert(expected.end(), gShadeCalls.begin(), gShadeCalls.end());
    }
    ASSERT_EQ(fanCalls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(fanCalls[i].first, expected[i].first);
        EXPECT_EQ(fanCalls[i].end, expected[i].end);
        EXPECT_EQ(fanCalls[i].xA, expected[i].xA);
        EXPECT_EQ(fanCalls[i].xB, expected[i].xB);
    }
    EXPECT_EQ(fan.r.dcdx[0], stepsX.back());
    // The first and last triangles have different planes, without which the check above could not
    // tell whose were left behind.
    EXPECT_NE(stepsX[0], stepsX[2]);
}

TEST_F(ShadedTextureRasterizerTest, TexturedPolygonUsesTheSteppingSpanAndRestoresTheMainOne) {
    for (const uint8_t perspective : {uint8_t{1}, uint8_t{0}}) {
        ShadeSetupRig rig;
        // The main span is made the silent one and the two stepping fields keep the recorder, so a
        // recorded call proves that a stepping span ran. Both fields hold the same function, so
        // the test does not tell them apart.
        rig.r.currentSpan = &EmptySpanShaded;
        rig.r.perspective = perspective;
        const RasterPoint p[3] = {{0, 0, 1}, {16, 0, 1}, {0, 16, 1}};
        const RasterShadeCoord shade[3] = {};
        const RasterTexCoord uv[3] = {};
        rig.r.DrawShadedTexturedPolygon(p, shade, uv, kTri, nullptr, nullptr, 3);
        EXPECT_EQ(gShadeCalls.size(), 1u);
        EXPECT_EQ(rig.r.currentSpan, &EmptySpanShaded);
    }
}

TEST_F(ShadedTextureRasterizerTest, UnusableShadeTableOrTextureDrawsNothing) {
    const RasterPoint p[3] = {{0, 0, 1}, {16, 0, 1}, {0, 16, 1}};
    const RasterShadeCoord shade[3] = {};
    const RasterTexCoord uv[3] = {};
    std::vector<uint32_t> small(256 * 256);
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas cannot capture; the storage for replacement
        // tables is passed in instead.
        void (*spoil)(ShadeSetupRig&, uint32_t* memory);
        // Set where only the texture is spoiled: the untextured calls would still draw then and
        // are left out.
        bool textureOnly;
    };
    const Case cases[] = {
        {"no table", [](ShadeSetupRig& g, uint32_t*) { g.r.shadeImage = ImageDescriptor{}; }, false},
        {"8-bit table",
         [](ShadeSetupRig& g, uint32_t* m) {
             g.r.shadeImage.Init(reinterpret_cast<uint8_t*>(m), 256, 256, 256, 8, 8, 1, 1, 0);
         },
         false},
        {"128 x 128 table",
         [](ShadeSetupRig& g, uint32_t* m) {
             g.r.shadeImage.Init(reinterpret_cast<uint8_t*>(m), 512, 128, 128, 32, 32, 4, 1, 0);
         },
         false},
        {"256 x 128 table",
         [](ShadeSetupRig& g, uint32_t* m) {
             g.r.shadeImage.Init(reinterpret_cast<uint8_t*>(m), 1024, 256, 128, 32, 32, 4, 1, 0);
         },
         false},
        {"log2 other than 8", [](ShadeSetupRig& g, uint32_t*) { g.r.shadeTableLog2 = 7; }, false},
        {"no texture", [](ShadeSetupRig& g, uint32_t*) { g.r.texture = nullptr; }, true},
        {"8-bit texture",
         [](ShadeSetupRig& g, uint32_t*) {
             g.textureImage.Init(reinterpret_cast<uint8_t*>(g.texels.data()), 4, 4, 4, 8, 8, 1, 1, 0);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShadeSetupRig rig;
        c.spoil(rig, small.data());
        rig.r.edgeX[0] = 77;
        if (!c.textureOnly) {
            rig.r.DrawShadedPolygon(p, shade, kTri, nullptr, 3);
            rig.r.DrawShadedFan(p, shade, kTri, nullptr, 3);
        }
        rig.r.DrawShadedTexturedPolygon(p, shade, uv, kTri, nullptr, nullptr, 3);
        rig.r.DrawShadedTexturedFan(p, shade, uv, kTri, nullptr, nullptr, 3);
        EXPECT_TRUE(gShadeCalls.empty());
        EXPECT_EQ(rig.r.edgeX[0], 77);
        // The textured calls swap the current span while they draw, so a refusal must not leave it
        // changed.
        EXPECT_EQ(rig.r.currentSpan, &RecordShadeSpan);
    }
    // Binding a usable table afterwards draws again, without a new choice.
    ShadeSetupRig rig;
    rig.r.shadeImage = ImageDescriptor{};
    rig.r.DrawShadedPolygon(p, shade, kTri, nullptr, 3);
    EXPECT_TRUE(gShadeCalls.empty());
    rig.r.shadeImage.Init(reinterpret_cast<uint8_t*>(rig.table.data()), 1024, 256, 256, 32, 32, 4, 1, 0);
    rig.r.DrawShadedPolygon(p, shade, kTri, nullptr, 3);
    EXPECT_EQ(gShadeCalls.size(), 1u);
    // Likewise a usable texture after none.
    gShadeCalls.clear();
    rig.r.texture = nullptr;
    rig.r.DrawShadedTexturedPolygon(p, shade, uv, kTri, nullptr, nullptr, 3);
    EXPECT_TRUE(gShadeCalls.empty());
    rig.r.texture = &rig.textureImage;
    rig.r.DrawShadedTexturedPolygon(p, shade, uv, kTri, nullptr, nullptr, 3);
    EXPECT_EQ(gShadeCalls.size(), 1u);
}

TEST_F(ShadedTextureRasterizerTest, CornerCountsOutsideTheTablesAreSafe) {
    // One element only, although kTri names three: the low counts must be refused before any shade
    // coordinate is read.
    const RasterShadeCoord shade[1] = {};
    const RasterPoint few[3] = {{0, 0, 1}, {16, 0, 1}, {0, 16, 1}};
    for (const int32_t n : {0, 1, 2}) {
        ShadeSetupRig rig;
        rig.r.DrawShadedPolygon(few, shade, kTri, nullptr, n);
        rig.r.DrawShadedFan(few, shade, kTri, nullptr, n);
        EXPECT_TRUE(gShadeCalls.empty()) << n;
    }
    // 257 corners on a circle: drawn as the fan (0, k - 1, k) with the
    // planes of the first three.
    constexpr int32_t kCorners = 257;
    std::vector<RasterPoint> ring(kCorners);
    std::vector<uint32_t> indices(kCorners);
    for (size_t i = 0; i < ring.size(); ++i) {
        // The circle has radius 30 around (32, 32), so it spans 2 to 62 and the clip rectangle
        // removes nothing.
        const double a = 6.283185307179586 * static_cast<double>(i) / kCorners;
        ring[i] = {static_cast<float>(32 + 30 * std::cos(a)), static_cast<float>(32 + 30 * std::sin(a)), 1};
        indices[i] = static_cast<uint32_t>(i);
    }
    // The coordinates are all zero, so the polygon's single set of shade planes equals that of
    // every fan triangle.
    std::vector<RasterShadeCoord> shades(kCorners);
    ShadeSetupRig big;
    big.r.DrawShadedPolygon(ring.data(), shades.data(), indices.data(), nullptr, kCorners);
    const std::vector<ShadeSpanCall> bigCalls = gShadeCalls;
    ShadeSetupRig fan;
    fan.r.DrawShadedFan(ring.data(), shades.data(), indices.data(), nullptr, kCorners);
    // Without this check two empty lists would pass as equal.
    ASSERT_FALSE(bigCalls.empty());
    ASSERT_EQ(bigCalls.size(), gShadeCalls.size());
    for (size_t i = 0; i < bigCalls.size(); ++i) {
        EXPECT_EQ(bigCalls[i].first, gShadeCalls[i].first);
        EXPECT_EQ(bigCalls[i].xA, gShadeCalls[i].xA);
    }
}

// The span of the shade span table or of the textured groups under name.
SpanFunction ShadeChoiceSpan(const char* name) {
    if (const SpanEntry* e = FindSpanEntry(ShadeSpanTable(), name)) return e->span;
    if (const SpanEntry* e = FindSpanEntry(CurrentRenderState().spanGroups.Rows(), name)) return e->span;
    ADD_FAILURE() << "no span named " << name;
    return nullptr;
}

TEST_F(ShadedTextureRasterizerTest, ChooserFillsTheThreeFieldsByBumpPathAndFilter) {
    RegisterSpanFamilies();
    // No span is run here, so the buffer need not match a target; it only has to be non-null.
    int32_t depth[4] = {};
    // Depth-only flags make the fields show the path and filter that chose
    // them; colour flags show the main span's group.
    struct Case {
        bool bump, mmx, bilinear;
        const char* mainDepthOnly;  // without the target token: "Mmx" or ""
        const char* pairDepthOnly;  // the pair of the textured fields, with %d for the target
    };
    // Bump forces the point filter on the main span, while the textured pair still follows the
    // bilinear flag. With depth-only flags the perspective and affine fields receive the same
    // function, so one name serves both, even where it says Affine or Persp.
    const Case cases[] = {
        {true, true, true, "BumpShadeTexSpanTo%dMmxAffinePointDepthOnlyWrite", "Tex32SpanTo%dMmxPerspBilinearWrapDepthOnlyWrite"},
        {true, true, false, "BumpShadeTexSpanTo%dMmxAffinePointDepthOnlyWrite", "BumpShadeTexSpanTo%dMmxAffinePointDepthOnlyWrite"},
        {true, false, true, "Tex32SpanTo%dPerspPointTexAlphaDepthOnlyWrite", "Tex32SpanTo%dPerspBilinearWrapDepthOnlyWrite"},
        {true, false, false, "Tex32SpanTo%dPerspPointTexAlphaDepthOnlyWrite", "Tex32SpanTo%dPerspPointTexAlphaDepthOnlyWrite"},
        {false, true, true, "Tex32SpanTo%dMmxPerspBilinearWrapDepthOnlyWrite", "Tex32SpanTo%dMmxPerspBilinearWrapDepthOnlyWrite"},
        {false, true, false, "BumpShadeTexSpanTo%dMmxAffinePointDepthOnlyWrite", "BumpShadeTexSpanTo%dMmxAffinePointDepthOnlyWrite"},
        {false, false, true, "Tex32SpanTo%dPerspBilinearWrapDepthOnlyWrite", "Tex32SpanTo%dPerspBilinearWrapDepthOnlyWrite"},
        {false, false, false, "Tex32SpanTo%dPerspPointTexAlphaDepthOnlyWrite", "Tex32SpanTo%dPerspPointTexAlphaDepthOnlyWrite"},
    };
    ImageDescriptor bumpMap;
    for (const Case& c : cases) {
        for (const int32_t bits : {32, 16, 8}) {
            SCOPED_TRACE(testing::Message() << c.bump << c.mmx << c.bilinear << " target " << bits);
            // Made before the rasteriser and kept for the whole pass, so that each choice below
            // sees the same processor path.
            ScopedCpuPathForTesting path(c.mmx ? CpuPathForTesting::Mmx : CpuPathForTesting::Plain);
            ShadedTextureRasterizer r;
            r.target.depth = bits;
            r.depthBuffer = depth;
            r.secondTexture = c.bump ? &bumpMap : nullptr;
            r.bilinear = c.bilinear ? 1 : 0;
            r.rasterFlags = kRasterDepthWrite;
            const SpanFunction answer = r.ChooseShadeSpans();
            // The return value is the current span with a second texture bound and the affine one
            // without.
            EXPECT_EQ(answer, c.bump ? r.currentSpan : r.affineSpan);
            if (bits == 8) {
                EXPECT_EQ(r.currentSpan, &EmptySpanShaded);
                EXPECT_EQ(r.perspectiveSpan, &EmptySpanShaded);
                // The two-target affine selector runs and answers the empty span.
                EXPECT_EQ(r.affineSpan, &EmptySpanShaded);
                // No span serves 8 bits, so leaving here also avoids looking up names that have no
                // row.
                continue;
            }
            char mainName[96], pairName[96];
            std::snprintf(mainName, sizeof mainName, c.mainDepthOnly, bits);
            std::snprintf(pairName, sizeof pairName, c.pairDepthOnly, bits);
            EXPECT_EQ(r.currentSpan, ShadeChoiceSpan(mainName));
            EXPECT_EQ(r.perspectiveSpan, ShadeChoiceSpan(pairName));
            EXPECT_EQ(r.affineSpan, ShadeChoiceSpan(pairName));
            // Colour flags: the main span is the Shade group's.
            r.rasterFlags = kRasterColorWrite | kRasterDepthTest | kRasterDepthWrite;
            // The fields still hold the depth-only spans until this call; changing the flags alone
            // does not renew them.
            r.ChooseSpans();
            // For 16 bits on the Mmx path, bilinear and without bump, this builds
            // ShadeSpanTo16MmxBilinearOpaqueZTestWrite.
            const std::string shadeName = std::string("ShadeSpanTo") + std::to_string(bits) +
                                          (c.mmx ? "Mmx" : "") + (c.bilinear && !c.bump ? "Bilinear" : "Point") +
                                          "OpaqueZTestWrite";
            EXPECT_EQ(r.currentSpan, ShadeChoiceSpan(shadeName.c_str()));
            EXPECT_NE(r.currentSpan, &EmptySpanShaded);
            if (!c.bump && !c.mmx) {
                // The plain textured fields take the shade-textured rows.
                const std::string texName = "ShadeTexSpanTo" + std::to_string(bits) + "%s" +
                                            (c.bilinear ? "Bilinear" : "Point") + "OpaqueZTestWrite";
                char persp[96], affine[96];
                std::snprintf(persp, sizeof persp, texName.c_str(), "Persp");
                std::snprintf(affine, sizeof affine, texName.c_str(), "Affine");
                EXPECT_EQ(r.perspectiveSpan, ShadeChoiceSpan(persp));
                EXPECT_EQ(r.affineSpan, ShadeChoiceSpan(affine));
            }
        }
    }
}

TEST_F(ShadedTextureRasterizerTest, EverySelectorFollowsTheSelectionRule) {
    RegisterSpanFamilies();
    int32_t depth[4] = {};
    struct Case {
        uint32_t opacity;
        uint32_t flags;
        bool depthBuffer;
        const char* expect;  // set and case, "DepthOnlyWrite", or nullptr for the empty span
    };
    // Opacity 256 and 0xFFFFFFFF both count as opaque, so the value is compared unsigned; at 255
    // the flag bit 16 turns blending into the screen door. With flags 14 and no depth buffer the
    // depth case falls back to NoDepth, whereas flags 12 then give the empty span. Depth-only rows
    // ignore the opacity.
    const Case cases[] = {
        {255, 30, true, "ScreenDoorZTestWrite"},
        {256, 30, true, "OpaqueZTestWrite"},
        {255, 14, true, "BlendZTestWrite"},
        {0, 2, true, "BlendNoDepth"},
        {0xFFFFFFFFu, 2, true, "OpaqueNoDepth"},
        {256, 14, false, "OpaqueNoDepth"},
        {256, 12, false, nullptr},
        {256, 4, true, nullptr},
        {256, 3, true, nullptr},
        {256, 34, true, nullptr},
        {256, 258, true, nullptr},
        {256, 18, true, "OpaqueNoDepth"},
        {100, 8, true, "DepthOnlyWrite"},
        {100, 24, true, "DepthOnlyWrite"},
    };
    for (const ShadeSelectorEntry& selector : ShadeSelectorTable()) {
        for (const int32_t bits : {32, 16, 8}) {
            ShadedTextureRasterizer r;
            r.target.depth = bits;
            // A selector with bits in its key ignores the target depth; one with 0 follows the
            // target, so only these change with the loop.
            const int32_t served = selector.key.bits ? selector.key.bits : bits;
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << selector.name << " target " << bits << " opacity " << c.opacity
                                                << " flags " << c.flags);
                r.opacity = c.opacity;
                r.rasterFlags = c.flags;
                r.depthBuffer = c.depthBuffer ? depth : nullptr;
                const SpanFunction got = selector.select(&r);
                if (served == 8 || !c.expect) {
                    EXPECT_EQ(got, &EmptySpanShaded);
                    continue;
                }
                const std::string expect = c.expect;
                if (expect == "DepthOnlyWrite") {
                    // Depth-only spans have no name built here. The case is instead asked again
                    // with plain depth write at opacity 256, and the equal answer shows that
                    // neither opacity 100 nor flag 16 changed it. Overwriting these fields of r
                    // does not disturb later cases, since each sets them afresh.
                    r.rasterFlags = kRasterDepthWrite;
                    r.opacity = 256;
                    EXPECT_EQ(got, selector.select(&r));
                    EXPECT_NE(got, &EmptySpanShaded);
                    continue;
                }
                const std::string filter = selector.key.filter == SpanFilter::Bilinear ? "Bilinear" : "Point";
                const std::string path = selector.key.mmx ? "Mmx" : "";
                // Names of the Shade family carry no Persp or Affine part, and their rows must
                // exist: ShadeChoiceSpan fails on a missing one.
                if (selector.key.family == ShadeSelectorFamily::Shade) {
                    const std::string name = "ShadeSpanTo" + std::to_string(served) + path + filter + expect;
                    EXPECT_EQ(got, ShadeChoiceSpan(name.c_str()));
                    continue;
                }
                const std::string name =
                    std::string(selector.key.family == ShadeSelectorFamily::ShadeTex ? "ShadeTexSpanTo"
                                                                                     : "BumpShadeTexSpanTo") +
                    std::to_string(served) + path + (selector.key.perspective ? "Persp" : "Affine") + filter + expect;
                // Called directly because a missing row is a valid outcome for the bump and Mmx
                // groups, where ShadeChoiceSpan would report a failure.
                const SpanEntry* row = FindSpanEntry(ShadeSpanTable(), name.c_str());
                if (selector.key.family == ShadeSelectorFamily::ShadeTex && !selector.key.mmx) {
                    // The plain shade-textured groups are built.
                    ASSERT_NE(row, nullptr) << name;
                    EXPECT_NE(got, &EmptySpanShaded);
                }
                // A group whose rows are not in the table answers the empty span.
                EXPECT_EQ(got, row ? row->span : &EmptySpanShaded);
            }
        }
    }
    // Adding or removing a selector must change this count as well.
    EXPECT_EQ(ShadeSelectorTable().size(), 31u);
}

// A pentagon drawn as one polygon through slot 18 and as its fan through
// slot 19 covers the same pixels; with a uniform shade table every covered
// pixel takes one colour, so the two images agree exactly, on 32- and
// 16-bit targets. A refused table leaves the target untouched.
TEST_F(ShadedTextureRasterizerTest, PolygonAndFanDrawTheSameImageThroughTheChosenSpans) {
    RegisterSpanFamilies();
    constexpr int32_t kSide = 32;
    const RasterPoint p[5] = {{16, 2, 1}, {29, 12, 1}, {24, 28, 1}, {8, 28, 1}, {3, 12, 1}};
    const RasterShadeCoord shade[5] = {{0.1f, 0.2f}, {0.9f, 0.1f}, {0.5f, 0.5f}, {0.3f, 0.8f}, {0.7f, 0.6f}};
    const uint32_t indices[5] = {0, 1, 2, 3, 4};
    std::vector<uint32_t> table(256 * 256, 0x00C08040u);
    struct Target {
        int32_t bits, bytes, format;
    };
    for (const Target t : {Target{32, 4, 0}, Target{16, 2, 10}}) {
        SCOPED_TRACE(t.bits);
        std::vector<uint8_t> images[3];
        // Way 0 draws the polygon, way 1 the fan, and way 2 repeats the polygon with a table that
        // is refused.
        for (int32_t way = 0; way < 3; ++way) {
            std::vector<uint8_t>& pixels = images[way];
            pixels.assign(static_cast<size_t>(kSide * kSide * t.bytes), 0);
            ImageDescriptor target;
            target.Init(pixels.data(), kSide * t.bytes, kSide, kSide, t.bits, t.bits, t.bytes, 1, t.format);
            ShadedTextureRasterizer r;
            r.SetTarget(&target);
            r.SetClipRectFrom(nullptr);
            r.rasterFlags = kRasterColorWrite;
            r.shadeImage.Init(reinterpret_cast<uint8_t*>(table.data()), 1024, 256, 256, 32, 32, 4, 1, 0);
            // Only the height changes, so the refusal must come from the size and not from a
            // missing image.
            if (way == 2) r.shadeImage.height = 128;  // refused
            r.ChooseSpans();
            const RasterColor white{1.0f, 1.0f, 1.0f};
            r.SetColor(&white);
            if (way == 1) r.DrawShadedFan(p, shade, indices, nullptr, 5);
            else r.DrawShadedPolygon(p, shade, indices, nullptr, 5);
        }
        EXPECT_EQ(images[0], images[1]);
        const auto written = std::count_if(images[0].begin(), images[0].end(), [](uint8_t b) { return b != 0; });
        // The pentagon has an area of 466 pixels, so 300 leaves a wide margin. A 32-bit pixel is
        // counted with three bytes, as its fourth may stay 0, giving a limit of 900; a 16-bit
        // pixel is counted with one, giving 300.
        EXPECT_GT(written, 300 * (t.bytes - 1));
        EXPECT_TRUE(std::all_of(images[2].begin(), images[2].end(), [](uint8_t b) { return b == 0; }));
    }
}

// A small scene of overlapping triangles and a fan on a 32-bit target with
// the depth test, through the chosen spans (plain path): untextured through
// the Shade spans, and textured through the perspective bilinear
// shade-textured ones. The shade table runs red along its columns and
// green down its rows, so the pictures show the shade coordinates.
TEST_F(ShadedTextureRasterizerTest, ASmallSceneMatchesItsReferencePictures) {
    RegisterSpanFamilies();
    ScopedCpuPathForTesting path(CpuPathForTesting::Plain);
    std::vector<uint32_t> table(256 * 256);
    for (uint32_t row = 0; row < 256; ++row)
        for (uint32_t column = 0; column < 256; ++column) table[row * 256 + column] = column << 16 | row << 8 | 0x60;
    // A 4 x 4 texture of four colours in quarters.
    std::vector<uint32_t> texels(16);
    for (uint32_t i = 0; i < 16; ++i) {
        // Entry 6 is row 1, column 2: (1 / 2) x 2 + 2 / 2 = 1 selects 0xFF4040, and entry 13, row
        // 3, column 1, selects index 2.
        const uint32_t quarter = ((i / 4) / 2) * 2 + (i % 4) / 2;
        const uint32_t colours[4] = {0xFFFFFF, 0xFF4040, 0x40FF40, 0x4040FF};
        texels[i] = colours[quarter];
    }
    ImageDescriptor texture;
    texture.Init(reinterpret_cast<uint8_t*>(texels.data()), 16, 4, 4, 32, 32, 4, 1, 0);
    // The points, shade coordinates and texture coordinates are parallel arrays of ten: the draws
    // pass null for the separate index lists, so one index picks from all three.
    const RasterPoint p[] = {{1.5f, 1.0f, 0.4f},  {22.0f, 3.5f, 0.6f},  {8.0f, 17.0f, 0.8f},   // a triangle
                             {4.0f, 12.0f, 0.9f}, {12.0f, 5.0f, 0.5f},  {23.5f, 16.5f, 0.3f},  // one through it
                             {18.0f, 8.0f, 0.2f}, {21.0f, 0.5f, 0.95f}, {23.8f, 9.0f, 0.95f},  // a fan
                             {19.0f, 17.5f, 0.95f}};
    const RasterShadeCoord shade[] = {{0.0f, 0.0f}, {1.0f, 0.1f}, {0.3f, 1.0f}, {0.9f, 0.9f}, {0.2f, 0.2f},
                                      {0.6f, 0.0f}, {0.5f, 0.5f}, {0.1f, 0.9f}, {0.9f, 0.7f}, {0.4f, 0.1f}};
    const RasterTexCoord uv[] = {{0.0f, 0.0f}, {2.0f, 0.0f}, {0.0f, 2.0f}, {0.0f, 1.0f}, {1.0f, 0.0f},
                                 {1.0f, 1.0f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
    // The fan uses corner 6 as its hub and gives the triangles (6, 7, 8) and (6, 8, 9).
    const uint32_t first[] = {0, 1, 2}, second[] = {3, 4, 5}, fan[] = {6, 7, 8, 9};
    for (const bool textured : {false, true}) {
        SCOPED_TRACE(textured);
        // A fresh target for each pass keeps the first picture's colour and depth out of the
        // second.
        RasterTarget t(24, 18, 32);
        t.FillDepth(0);
        ShadedTextureRasterizer r;
        r.SetTarget(&t.descriptor);
        r.SetClipRectFrom(nullptr);
        r.depthBuffer = t.depth.data();
        r.rasterFlags = kRasterFlagsDefault;
        r.bilinear = 1;
        r.shadeImage.Init(reinterpret_cast<uint8_t*>(table.data()), 1024, 256, 256, 32, 32, 4, 1, 0);
        TextureRasterizer::SetTexture(r, &texture, 0);
        // Target, depth buffer, flags and filter are set before this call because the choice reads
        // them; setting one later would leave the old spans in place.
        r.ChooseSpans();
        const RasterColor colour{1.0f, 0.8f, 0.6f};
        r.SetColor(&colour);
        if (textured) {
            r.DrawShadedTexturedPolygon(p, shade, uv, first, nullptr, nullptr, 3);
            r.DrawShadedTexturedPolygon(p, shade, uv, second, nullptr, nullptr, 3);
            r.DrawShadedTexturedFan(p, shade, uv, fan, nullptr, nullptr, 4);
        } else {
            r.DrawShadedPolygon(p, shade, first, nullptr, 3);
            r.DrawShadedPolygon(p, shade, second, nullptr, 3);
            r.DrawShadedFan(p, shade, fan, nullptr, 4);
        }
        const std::string reference =
            textured ? "261-shade-textured-triangles-32.txt" : "260-shade-table-triangles-32.txt";
        EXPECT_MATCHES_REFERENCE(PictureOfRasterTarget(t), reference, 0);
    }
}

}  // namespace
