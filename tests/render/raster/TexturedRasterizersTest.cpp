/*
 * Tests the textured rasterizers from the choice of a span to the drawn polygon. Target, texture,
 * depth buffer, flags and CPU path are set first; ChooseSpans then fills perspectiveSpan and
 * affineSpan, and drawing takes one of them as currentSpan by the perspective byte. Recording
 * spans and a sentinel show which function was picked, called or left alone. Further tests compare
 * gradient set-up, in float and fixed point, with values worked by hand, and cover mip selection,
 * texture masks, fan splitting and the pixel helpers. Spans, modulation tables and the CPU path
 * are process state, which is why set-up comes before choosing.
 */
#include "render/raster/TextureRasterizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ProcessState.h"
#include "render/image/MipChain.h"
#include "render/raster/CpuFeaturesTesting.h"
#include "render/raster/MipLevel.h"
#include "render/raster/ShadeModulationTables.h"
#include "render/raster/SpanGroups.h"
#include "tests/render/ImageTestSupport.h"
#include "tests/render/raster/RasterTestSupport.h"
#include "tests/render/raster/TexturedTestSupport.h"

namespace {

class TexturedRasterizersTest : public ::testing::Test {
protected:
    // The log of span calls is emptied as well, so that a test counts its own calls only.
    void SetUp() override {
        ResetAllProcessState();
        RecordedSpanCalls().clear();
    }
    void TearDown() override { ResetAllProcessState(); }
};

// A span's group: its name without the set and case of flags 14 at
// opacity 256 (Opaque, or Blend where the Blend spans serve).
std::string GroupOf(SpanFunction span) {
    // Turns "LitTexSpanTo32PerspPointOpaqueZTestWrite" into "LitTexSpanTo32PerspPoint". The prefix
    // test keeps Gouraud and flat names whole, although they can end in the same suffix; the empty
    // spans match no suffix and also come back unchanged.
    std::string name = SpanName(span);
    for (const char* suffix : {"OpaqueZTestWrite", "BlendZTestWrite"})
        if (name.ends_with(suffix) && (name.starts_with("LitTex") || name.starts_with("Tex")))
            return name.substr(0, name.size() - std::string(suffix).size());
    return name;
}

// The tables below fill this by position, so the perspective name must stay first.
struct Picked {
    std::string perspective, affine;
};

// The LitTex chooser's table, by path, filter and addressing, for 32- and
// 16-bit targets.
Picked ExpectedLitTex(int32_t target, bool bilinear, bool clamp, bool mmx) {
    struct Row {
        bool mmx, bilinear, clamp;
        Picked to32, to16;
    };
    // A 16-bit target has no MMX group for bilinear clamp, so the first row names the same plain
    // groups as the fourth. The other MMX rows name MMX groups for both depths.
    const Row rows[] = {
        {true, true, true, {"LitTexSpanTo32MmxPerspBilinearClamp", "LitTexSpanTo32MmxAffineBilinearClamp"},
         {"LitTexSpanTo16PerspBilinearClamp", "LitTexSpanTo16AffineBilinearClamp"}},
        {true, true, false, {"LitTexSpanTo32MmxPerspBilinearWrap", "LitTexSpanTo32MmxAffineBilinearWrap"},
         {"LitTexSpanTo16MmxPerspBilinearWrap", "LitTexSpanTo16MmxAffineBilinearWrap"}},
        {true, false, false, {"LitTexSpanTo32MmxPerspPoint", "LitTexSpanTo32MmxAffinePoint"},
         {"LitTexSpanTo16MmxPerspPoint", "LitTexSpanTo16MmxAffinePoint"}},
        {false, true, true, {"LitTexSpanTo32PerspBilinearClamp", "LitTexSpanTo32AffineBilinearClamp"},
         {"LitTexSpanTo16PerspBilinearClamp", "LitTexSpanTo16AffineBilinearClamp"}},
        {false, true, false, {"LitTexSpanTo32PerspBilinearWrap", "LitTexSpanTo32AffineBilinearWrap"},
         {"LitTexSpanTo16PerspBilinearWrap", "LitTexSpanTo16AffineBilinearWrap"}},
        {false, false, false, {"LitTexSpanTo32PerspPoint", "LitTexSpanTo32AffinePoint"},
         {"LitTexSpanTo16PerspPoint", "LitTexSpanTo16AffinePoint"}},
    };
    // Clamp counts only together with bilinear. With point filtering and clamp set, the right side
    // becomes false and the point row matches, so no separate point-clamp row is needed.
    for (const Row& r : rows)
        if (r.mmx == mmx && r.bilinear == bilinear && r.clamp == (bilinear && clamp))
            return target == 32 ? r.to32 : r.to16;
    // No span has this name, so a combination missing from the table fails the comparison instead
    // of passing unseen.
    return {"?", "?"};
}

// The texture chooser's table for 32-bit textures.
Picked ExpectedTex32(int32_t target, bool bilinear, bool clamp, bool alpha, bool mmx) {
    struct Row {
        bool bilinear, alpha, mmx, clamp;  // mmx and clamp as they matter
        Picked to32, to16;
    };
    const Row rows[] = {
        {true, false, true, true, {"Tex32SpanTo32MmxPerspBilinearClamp", "Tex32SpanTo32MmxAffineBilinearClamp"},
         {"Tex32SpanTo16PerspBilinearClamp", "Tex32SpanTo16AffineBilinearClamp"}},
        {true, false, true, false, {"Tex32SpanTo32MmxPerspBilinearWrap", "Tex32SpanTo32MmxAffineBilinearWrap"},
         {"Tex32SpanTo16MmxPerspBilinearWrap", "Tex32SpanTo16MmxAffineBilinearWrap"}},
        {true, false, false, true, {"Tex32SpanTo32PerspBilinearClamp", "Tex32SpanTo32AffineBilinearClamp"},
         {"Tex32SpanTo16PerspBilinearClamp", "Tex32SpanTo16AffineBilinearClamp"}},
        {true, false, false, false, {"Tex32SpanTo32PerspBilinearWrap", "Tex32SpanTo32AffineBilinearWrap"},
         {"Tex32SpanTo16PerspBilinearWrap", "Tex32SpanTo16AffineBilinearWrap"}},
    };
    // Texture alpha is looked at before clamp and CPU path, as the TexAlpha groups have neither an
    // MMX nor a clamp variant.
    if (bilinear && alpha)
        return target == 32 ? Picked{"Tex32SpanTo32PerspBilinearTexAlpha", "Tex32SpanTo32AffineBilinearTexAlpha"}
                            : Picked{"Tex32SpanTo16PerspBilinearTexAlpha", "Tex32SpanTo16AffineBilinearTexAlpha"};
    if (!bilinear && alpha)
        return target == 32 ? Picked{"Tex32SpanTo32PerspPointTexAlpha", "Tex32SpanTo32AffinePointTexAlpha"}
                            : Picked{"Tex32SpanTo16PerspPointTexAlpha", "Tex32SpanTo16AffinePointTexAlpha"};
    // Point filtering of 32-bit textures also ignores the CPU path, unlike the LitTex chooser,
    // which has MMX point groups.
    if (!bilinear)
        return target == 32 ? Picked{"Tex32SpanTo32PerspPoint", "Tex32SpanTo32AffinePoint"}
                            : Picked{"Tex32SpanTo16PerspPoint", "Tex32SpanTo16AffinePoint"};
    // Reached only for bilinear without alpha, which is what all four rows describe; that is why
    // those two columns are not compared.
    for (const Row& r : rows)
        if (r.mmx == mmx && r.clamp == clamp) return target == 32 ? r.to32 : r.to16;
    return {"?", "?"};
}

// A marker that no chooser picks: finding it afterwards proves that a span pointer was not
// written. It returns the end row like a real span, so calling it would be harmless.
int32_t SentinelSpan(RasterContext*, uint32_t, uint32_t, int32_t, int32_t endRow) { return endRow; }

// One combination of inputs for a chooser. Both chooser tests walk the same cases and skip or
// ignore what their rasterizer has no option for.
struct ChooserCase {
    int32_t textureBits;  // 0: none
    int32_t targetBits;
    bool bilinear, clamp, alpha;
    CpuPathForTesting path;
};

std::string Label(const ChooserCase& c) {
    return "texture " + std::to_string(c.textureBits) + " target " + std::to_string(c.targetBits) + " bilinear " +
           std::to_string(c.bilinear) + " clamp " + std::to_string(c.clamp) + " alpha " + std::to_string(c.alpha) +
           " path " + std::to_string(static_cast<int>(c.path));
}

// Visits 4 x 4 x 2 x 2 x 2 x 3 = 384 cases. The 8- and 24-bit targets are there for the empty
// spans, and MmxFamily5 because the expected tables treat it like the plain path, not like Mmx.
template <class Visit>
void ForEveryChooserCase(Visit&& visit) {
    for (int32_t textureBits : {0, 8, 16, 32})
        for (int32_t targetBits : {8, 16, 24, 32})
            for (bool bilinear : {false, true})
                for (bool clamp : {false, true})
                    for (bool alpha : {false, true})
                        for (CpuPathForTesting path :
                             {CpuPathForTesting::Plain, CpuPathForTesting::Mmx, CpuPathForTesting::MmxFamily5})
                            visit(ChooserCase{textureBits, targetBits, bilinear, clamp, alpha, path});
}

// Brings a rasterizer to the state just before ChooseSpans. It keeps plain pointers to the texture
// and the depth word, so both must outlive it; the callers therefore declare them ahead of the
// rasterizer.
template <class Rasterizer>
void Prepare(Rasterizer& r, const ChooserCase& c, RasterTarget& target, TestImage& texture, int32_t* depth) {
    SetCpuPathForTesting(c.path);
    r.SetTarget(&target.descriptor);
    r.depthBuffer = depth;
    r.bilinear = c.bilinear;
    r.clamp = c.clamp;
    r.texture = c.textureBits ? &texture.d : nullptr;
    // Both pointers start at the marker, so a test can tell a span the chooser stored from one it
    // left alone.
    r.perspectiveSpan = r.affineSpan = &SentinelSpan;
}

TEST_F(TexturedRasterizersTest, TrueColourChooserPicksItsGroups) {
    RegisterRecordingSpans();
    int32_t depth = 0;
    ForEveryChooserCase([&](const ChooserCase& c) {
        if (c.alpha) return;  // no such option
        SCOPED_TRACE(Label(c));
        RasterTarget target(4, 4, c.targetBits);
        // With no texture wanted the image is still built, at 32 bits, because 0 is no pixel size;
        // Prepare then passes a null texture.
        TestImage texture(8, 8, c.textureBits ? c.textureBits : 32);
        TrueColorTextureRasterizer r;
        Prepare(r, c, target, texture, &depth);
        r.ChooseSpans();
        const bool mmx = c.path == CpuPathForTesting::Mmx;
        if (c.textureBits == 0) {
            // Without a texture this rasterizer falls back to Gouraud spans, which exist here for
            // 32- and 16-bit targets only.
            const std::string gouraud = c.targetBits == 32 || c.targetBits == 16
                                            ? "GouraudSpanTo" + std::to_string(c.targetBits) + "OpaqueZTestWrite"
                                            : "EmptySpanGouraud";
            EXPECT_EQ(SpanName(r.currentSpan), gouraud);
            // The fallback is stored in all three pointers. Drawing picks between the perspective
            // and affine span, so a stale one there would be called for an untextured polygon.
            EXPECT_EQ(r.perspectiveSpan, r.currentSpan);
            EXPECT_EQ(r.affineSpan, r.currentSpan);
            return;
        }
        Picked expected;
        // The texture depth is judged before the target depth: an 8-bit texture on a 24-bit target
        // gives the bad-texture span, not the textured empty one. The true-colour chooser takes
        // 32-bit textures only.
        if (c.textureBits != 32) expected = {"EmptySpanBadTexture", "EmptySpanBadTexture"};
        else if (c.targetBits != 32 && c.targetBits != 16) expected = {"EmptySpanTextured", "EmptySpanTextured"};
        else expected = ExpectedLitTex(c.targetBits, c.bilinear, c.clamp, mmx);
        EXPECT_EQ(GroupOf(r.perspectiveSpan), expected.perspective);
        EXPECT_EQ(GroupOf(r.affineSpan), expected.affine);
        EXPECT_EQ(r.currentSpan, r.perspectiveSpan);
        // The perspective byte starts at 1, so the first choice made the perspective span current.
        // A second choice with 0 must switch to the affine one.
        r.perspective = 0;
        r.ChooseSpans();
        EXPECT_EQ(r.currentSpan, r.affineSpan);
    });
}

TEST_F(TexturedRasterizersTest, TextureChooserPicksItsGroups) {
    RegisterRecordingSpans();
    int32_t depth = 0;
    ForEveryChooserCase([&](const ChooserCase& c) {
        SCOPED_TRACE(Label(c));
        RasterTarget target(4, 4, c.targetBits);
        TestImage texture(8, 8, c.textureBits ? c.textureBits : 32);
        TextureRasterizer r;
        Prepare(r, c, target, texture, &depth);
        r.textureAlpha = c.alpha;
        r.ChooseSpans();
        const bool mmx = c.path == CpuPathForTesting::Mmx;
        if (c.textureBits == 0) {
            // Flat spans also cover 8-bit targets, so 24 bits is the one depth left with the empty
            // span.
            const std::string flat = c.targetBits == 24
                                         ? "EmptySpanFlat"
                                         : "FlatSpanTo" + std::to_string(c.targetBits) + "OpaqueZTestWrite";
            EXPECT_EQ(SpanName(r.currentSpan), flat);
            // In contrast to the true-colour chooser, the untextured case sets just currentSpan
            // and leaves the textured pair as it was.
            EXPECT_EQ(r.perspectiveSpan, &SentinelSpan);
            EXPECT_EQ(r.affineSpan, &SentinelSpan);
            return;
        }
        Picked expected;
        // 8-bit textures are valid for this chooser, which leaves 16 bits as the bad depth. As
        // above, this comes before the check of the target.
        if (c.textureBits == 16) expected = {"EmptySpanBadTexture", "EmptySpanBadTexture"};
        else if (c.targetBits != 32 && c.targetBits != 16) expected = {"EmptySpanTextured", "EmptySpanTextured"};
        else if (c.textureBits == 8)
            expected = c.targetBits == 32 ? Picked{"Tex8SpanTo32Persp", "Tex8SpanTo32Affine"}
                                          : Picked{"Tex8SpanTo16Persp", "Tex8SpanTo16Affine"};
        else expected = ExpectedTex32(c.targetBits, c.bilinear, c.clamp, c.alpha, mmx);
        // GroupOf strips the Blend suffix for Tex8, which has no Opaque spans, so both kinds
        // compare by group name alone.
        EXPECT_EQ(GroupOf(r.perspectiveSpan), expected.perspective);
        EXPECT_EQ(GroupOf(r.affineSpan), expected.affine);
        EXPECT_EQ(r.currentSpan, r.perspectiveSpan);
    });
}

// This group is split into separate selectors for opaque, blend and screen door, so the chooser
// has to pick the set and clean the flags itself. The cases cover those decisions.
TEST_F(TexturedRasterizersTest, PlainThirtyTwoBitAffinePointPicksItsSetDirectly) {
    RegisterRecordingSpans();
    // Fixes the CPU path for this scope, so the expected names do not depend on the machine that
    // runs the test.
    ScopedCpuPathForTesting plain(CpuPathForTesting::Plain);
    RasterTarget target(4, 4, 32);
    TestImage texture(8, 8, 32);
    int32_t depth = 0;
    struct Case {
        const char* label;
        uint32_t flags, opacity;
        bool depthBuffer;
        const char* affine;
    };
    // Without a depth buffer the bits 4 and 8 drop out: 30 becomes 18, a screen-door draw with no
    // depth, while 12 becomes 0 and draws nothing. Depth-only drawing has no affine spans of its
    // own and borrows those of the perspective group.
    const Case cases[] = {
        {"opaque", 14, 256, true, "LitTexSpanTo32AffinePointOpaqueZTestWrite"},
        {"blend", 14, 128, true, "LitTexSpanTo32AffinePointBlendZTestWrite"},
        {"screen door", 30, 128, true, "LitTexSpanTo32AffinePointScreenDoorZTestWrite"},
        {"screen door bit at opacity 256", 30, 256, true, "LitTexSpanTo32AffinePointOpaqueZTestWrite"},
        {"no depth buffer", 30, 0, false, "LitTexSpanTo32AffinePointScreenDoorNoDepth"},
        {"depth only", 12, 0, true, "LitTexSpanTo32PerspPointDepthOnlyTestWrite"},
        {"depth only without a depth buffer", 12, 256, false, "EmptySpanTextured"},
        {"flags 4", 4, 256, true, "EmptySpanTextured"},
    };
    for (const Case& c : cases) {
        // A new rasterizer for each case keeps a span chosen earlier from hiding a choice that was
        // not made.
        TrueColorTextureRasterizer r;
        r.SetTarget(&target.descriptor);
        r.texture = &texture.d;
        r.rasterFlags = c.flags;
        r.opacity = c.opacity;
        r.depthBuffer = c.depthBuffer ? &depth : nullptr;
        r.ChooseSpans();
        EXPECT_EQ(SpanName(r.affineSpan), c.affine) << c.label;
    }
}

TEST_F(TexturedRasterizersTest, ChoosersAskTheHookFirst) {
    RasterTarget target(4, 4, 32);
    TestImage texture(8, 8, 32);
    TrueColorTextureRasterizer lit;
    TextureRasterizer plain;
    // TextureRasterizer derives from the true-colour one, so one loop can drive both choosers
    // through the base pointer.
    for (TrueColorTextureRasterizer* r : {&lit, static_cast<TrueColorTextureRasterizer*>(&plain)}) {
        r->SetTarget(&target.descriptor);
        r->texture = &texture.d;
        // A nonzero result means that the hook has dealt with the choice, so the chooser must
        // return with all three span pointers untouched.
        r->chooseHook = [](RasterContext*) { return int32_t{1}; };
        r->perspectiveSpan = r->affineSpan = r->currentSpan = &SentinelSpan;
        r->ChooseSpans();
        EXPECT_EQ(r->perspectiveSpan, &SentinelSpan);
        EXPECT_EQ(r->affineSpan, &SentinelSpan);
        EXPECT_EQ(r->currentSpan, &SentinelSpan);
    }
    // The true-colour chooser refreshes the modulation tables first.
    EXPECT_NE(PublishedShadeModulation().blue32, nullptr);
}

// The triangle of the hand-worked planes: C is the base, A the origin
// vertex; dxA = 0, dyA = -8, dxB = 8, dyB = -8, so a = b = 1/8, c = 0,
// d = -1/8. A lies at (0.75, 0.25): origin pixel (1, 0), fx = 0.75,
// fy = 0.25.
const RasterPoint kA{0.75f, 0.25f, 1.0f}, kB{8.75f, 0.25f, 1.0f}, kC{0.75f, 8.25f, 1.0f};
// u grows from A to B and v from A to C. The base triangle is axis-aligned, so u changes in x
// alone and v in y alone, which makes a swapped axis show up at once.
const RasterTexCoord kTA{0, 0}, kTB{1, 0}, kTC{0, 1};

TEST_F(TexturedRasterizersTest, AffineSetUpGivesTheHandWorkedPlanes) {
    TrueColorTextureRasterizer r;
    r.perspective = 0;
    // The offset shifts the value at the origin, not the step per pixel: dcdxF[3] stays 1/8 while
    // originUF gains 0.25. v has no offset and serves as the comparison.
    r.uOffset = 0.25f;
    // Red differs at B only, so it steps in x alone; green and blue are constant and must come out
    // without a gradient.
    const RasterColor cA{0.25f, 0.5f, 0.5f}, cB{0.75f, 0.5f, 0.5f}, cC{0.25f, 0.5f, 0.5f};
    r.SetupTexturedGradients(kA, kB, kC, cA, cB, cC, kTA, kTB, kTC);
    // Values are taken at the pixel centre. For pixel 1 that is x = 1.5, which is 0.75 right of A;
    // for row 0 it is y = 0.5, which is 0.25 below A.
    EXPECT_EQ(r.originX, 1);
    EXPECT_EQ(r.originY, 0);
    // u steps 1/8 a pixel in x, v 1/8 a row; texel x 2^17 = 2^22.
    EXPECT_EQ(r.dcdxF[3], 0.125f);
    EXPECT_EQ(r.dcdyF[3], 0.0f);
    EXPECT_EQ(r.dcdxF[4], 0.0f);
    EXPECT_EQ(r.dcdyF[4], 0.125f);
    EXPECT_EQ(r.dcdx[3], 4194304);
    EXPECT_EQ(r.dcdy[4], 4194304);
    // u at the origin: 0.25 + 0.75 / 8; v: 0.25 / 8.
    EXPECT_EQ(r.originUF, 0.34375f);
    // The fixed-point value here is the float times 2^25: 0.34375 x 33554432 = 11534336. Colours
    // use the same scale, so green at 0.5 gives 16777216.
    EXPECT_EQ(r.originC[3], 11534336);
    EXPECT_EQ(r.originVF, 0.03125f);
    EXPECT_EQ(r.originC[4], 1048576);
    // Red steps 0.5 / 8 in x; at the origin 0.25 + 0.75 / 16.
    EXPECT_EQ(r.dcdx[0], 2097152);
    EXPECT_EQ(r.dcdy[0], 0);
    EXPECT_EQ(r.originC[0], 9961472);
    EXPECT_EQ(r.originC[1], 16777216);
    EXPECT_EQ(r.dzdx, 0);
    // Depth has a scale of its own, 2^27, so z = 1 becomes 134217728.
    EXPECT_EQ(r.originZ, 134217728);
    EXPECT_EQ(r.originZF, 1.0f);
}

TEST_F(TexturedRasterizersTest, PerspectiveSetUpInterpolatesUTimesZ) {
    TextureRasterizer r;  // perspective byte 1 as built
    // Only z differs from the triangle of the affine test, so any change in the u and v planes
    // comes from the multiplication by z.
    const RasterPoint a{kA.x, kA.y, 1.0f}, b{kB.x, kB.y, 0.5f}, c{kC.x, kC.y, 0.5f};
    r.SetupTextureGradients(a, b, c, kTA, kTB, kTC);
    // u z: 0, 0.5, 0 -> 1/16 in x; v z: 0, 0, 0.5 -> 1/16 in y.
    EXPECT_EQ(r.dcdxF[3], 0.0625f);
    EXPECT_EQ(r.dcdyF[3], 0.0f);
    EXPECT_EQ(r.dcdxF[4], 0.0f);
    EXPECT_EQ(r.dcdyF[4], 0.0625f);
    EXPECT_EQ(r.dcdx[3], 2097152);
    EXPECT_EQ(r.dcdy[4], 2097152);
    // z: 1, 0.5, 0.5 -> -1/16 in both.
    EXPECT_EQ(r.dzdxF, -0.0625f);
    EXPECT_EQ(r.dzdyF, -0.0625f);
    EXPECT_EQ(r.dzdx, -8388608);
    // At the origin z is 1 - (0.75 + 0.25) / 16 = 0.9375.
    EXPECT_EQ(r.originZF, 0.9375f);
    EXPECT_EQ(r.originZ, 125829120);
    // u z is 0.75 / 16 = 0.046875. Dividing by z gives back the true u, 0.046875 / 0.9375 = 0.05,
    // which is why both planes must be taken at the same point.
    EXPECT_EQ(r.originUF, 0.046875f);
    EXPECT_EQ(r.originC[3], 1572864);
    EXPECT_EQ(r.originVF, 0.015625f);
    EXPECT_EQ(r.originC[4], 524288);
}

TEST_F(TexturedRasterizersTest, ADegenerateSetUpGivesZeroGradients) {
    TextureRasterizer r;
    // The three corners lie on the line x = y, so the area is zero and the plane equations have no
    // solution. The set-up must then avoid the division and use zero steps, which leaves the depth
    // of the first corner, 1, at the origin.
    const RasterPoint a{1, 1, 1}, b{2, 2, 0.5f}, c{3, 3, 0.25f};
    r.SetupTextureGradients(a, b, c, kTA, kTB, kTC);
    EXPECT_EQ(r.dcdx[3], 0);
    EXPECT_EQ(r.dcdy[4], 0);
    EXPECT_EQ(r.dzdx, 0);
    EXPECT_EQ(r.originZF, 1.0f);
}

// Choosing stores both spans; each draw reads the perspective byte anew and calls the matching
// one. Changing the byte between polygons therefore needs no new choice.
TEST_F(TexturedRasterizersTest, PolygonsWalkWithTheSpanOfThePerspectiveByte) {
    RegisterRecordingSpans();
    ScopedCpuPathForTesting plain(CpuPathForTesting::Plain);
    RasterTarget target(16, 16, 32);
    TestImage texture32(16, 16, 32), texture8(16, 16, 8);
    const RasterPoint positions[] = {{1, 1, 1}, {12, 3, 1}, {4, 12, 1}};
    const RasterColor colors[] = {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}};
    const RasterTexCoord uv[] = {{0, 0}, {1, 0}, {0, 1}};
    const uint32_t indices[] = {0, 1, 2};

    // Reading the log also empties it, so each expectation sees just the calls made since the one
    // before.
    const auto spansCalled = [] {
        std::vector<std::string> names;
        for (const RecordedSpanCall& call : RecordedSpanCalls()) names.push_back(SpanName(RecordingSpanOfRow(call.row)));
        RecordedSpanCalls().clear();
        return names;
    };
    TrueColorTextureRasterizer lit;
    lit.SetTarget(&target.descriptor);
    lit.SetClipRect(0, 0, 16, 16);
    // lit gets a depth buffer and tex below does not, which is why one draws with ZTestWrite and
    // the other with NoDepth under the same default flags.
    lit.depthBuffer = target.depth.data();
    TextureRasterizer::SetTexture(lit, &texture32.d, 0);
    lit.ChooseSpans();
    lit.DrawPolygon(positions, colors, uv, indices, nullptr, nullptr, 3);
    // Two calls for one triangle: the corner at row 3 breaks one side, so the rows above and below
    // it are walked as separate sections.
    const std::vector<std::string> persp(2, "LitTexSpanTo32PerspPointOpaqueZTestWrite");
    EXPECT_EQ(spansCalled(), persp);
    lit.perspective = 0;  // no re-choosing
    lit.DrawPolygon(positions, colors, uv, indices, nullptr, nullptr, 3);
    const std::vector<std::string> affine(2, "LitTexSpanTo32AffinePointOpaqueZTestWrite");
    EXPECT_EQ(spansCalled(), affine);

    TextureRasterizer tex;
    tex.SetTarget(&target.descriptor);
    tex.SetClipRect(0, 0, 16, 16);
    TextureRasterizer::SetTexture(tex, &texture8.d, 0);
    tex.ChooseSpans();
    tex.DrawPolygonTextured(positions, uv, indices, nullptr, 3);
    EXPECT_EQ(spansCalled(), std::vector<std::string>(2, "Tex8SpanTo32PerspBlendNoDepth"));
    tex.perspective = 0;
    tex.DrawPolygonTextured(positions, uv, indices, nullptr, 3);
    EXPECT_EQ(spansCalled(), std::vector<std::string>(2, "Tex8SpanTo32AffineBlendNoDepth"));
    // A polygon outside the clip rectangle draws nothing and leaves the
    // span alone.
    const RasterPoint outside[] = {{-9, 1, 1}, {-5, 3, 1}, {-7, 9, 1}};
    // All corners have a negative x and the clip rectangle starts at 0. The marker shows that the
    // polygon is rejected before a span is made current.
    tex.currentSpan = &SentinelSpan;
    tex.DrawPolygonTextured(outside, uv, indices, nullptr, 3);
    EXPECT_TRUE(spansCalled().empty());
    EXPECT_EQ(tex.currentSpan, &SentinelSpan);
}

// Counts the polygons that reach DrawPolygonTextured.
class CountingTextureRasterizer : public TextureRasterizer {
public:
    using TextureRasterizer::DrawPolygonTextured;
    // Replaces the drawing by a record of the corners. The index values are copied, since the
    // caller's arrays need only last for the call, and the positions are never read.
    void DrawPolygonTextured(const RasterPoint*, const RasterTexCoord*, const uint32_t* indices,
                             const uint32_t* texIndices, int32_t n) override {
        std::vector<uint32_t> corners(indices, indices + n);
        calls.push_back(corners);
        // A null list is recorded as an empty one, so calls and texCalls keep the same length and
        // entry i of both belongs to polygon i.
        texCalls.push_back(texIndices ? std::vector<uint32_t>(texIndices, texIndices + n) : std::vector<uint32_t>{});
    }
    std::vector<std::vector<uint32_t>> calls, texCalls;
};

TEST_F(TexturedRasterizersTest, AWholePolygonIsDrawnOnceElseAsAFan) {
    const RasterPoint positions[5] = {};
    const RasterTexCoord uv[5] = {};
    // The indices lie outside the five vertices on purpose of being recognisable: they are just
    // recorded here, not used to look up a vertex.
    const uint32_t indices[] = {10, 11, 12, 13, 14};
    const uint32_t texIndices[] = {20, 21, 22, 23, 24};
    CountingTextureRasterizer whole;
    // With the byte set, the polygon is passed on in one piece with all five corners.
    whole.wholePolygon = 1;
    whole.DrawPolygonTexturedFan(positions, uv, indices, texIndices, 5);
    ASSERT_EQ(whole.calls.size(), 1u);
    EXPECT_EQ(whole.calls[0], (std::vector<uint32_t>{10, 11, 12, 13, 14}));
    CountingTextureRasterizer fan;
    // By default n corners become n - 2 triangles that share the first corner, here 3 triangles
    // that all start with 10.
    fan.DrawPolygonTexturedFan(positions, uv, indices, texIndices, 5);
    ASSERT_EQ(fan.calls.size(), 3u);
    EXPECT_EQ(fan.calls[0], (std::vector<uint32_t>{10, 11, 12}));
    EXPECT_EQ(fan.calls[1], (std::vector<uint32_t>{10, 12, 13}));
    EXPECT_EQ(fan.calls[2], (std::vector<uint32_t>{10, 13, 14}));
    // Texture indices are split in the same pattern as the corners. If they were not, a triangle
    // would take its texture coordinates from another corner.
    EXPECT_EQ(fan.texCalls[2], (std::vector<uint32_t>{20, 23, 24}));
    CountingTextureRasterizer noTexIndices;
    // A missing texture list must stay missing for each triangle, including the later ones.
    noTexIndices.DrawPolygonTexturedFan(positions, uv, indices, nullptr, 4);
    ASSERT_EQ(noTexIndices.calls.size(), 2u);
    EXPECT_TRUE(noTexIndices.texCalls[1].empty());
}

TEST_F(TexturedRasterizersTest, MipLevelFromTheLargestTexelGradient) {
    TestImage texture(256, 256, 32), bump(64, 64, 32);
    MipChain chain(&texture.d), bumpChain(&bump.d);
    ASSERT_TRUE(chain.valid);
    // LevelCount is also the number of the last level: sizes 256 down to 2 are levels 0 to 7, and
    // 64 down to 2 are levels 0 to 5.
    ASSERT_EQ(chain.LevelCount(), 7u);
    ASSERT_EQ(bumpChain.LevelCount(), 5u);
    TextureRasterizer r;
    TextureRasterizer::SetTexture(r, &texture.d, 0);
    SelectMipLevel(r);  // no chain: nothing
    EXPECT_EQ(r.texture, &texture.d);
    r.textureChain = &chain;
    struct Case {
        const char* label;
        float gradient;  // of u in x, v in y
        bool bump;
        uint32_t level, mask, bumpWidth;
    };
    // The largest gradient times 0.75 is split into mantissa and exponent e, and the level is e +
    // LevelCount, held between 0 and LevelCount. For 64/256 that is 0.1875 = 1.5 x 2^-3, so level
    // -3 + 7 = 4 and bump level -3 + 5 = 2, which is 64 >> 2 = 16 wide. With e = -6 the bump chain
    // would get -1 and stays at 0.
    const Case cases[] = {
        {"8/256: m = 3/128, e = -6, level 1", 8.0f / 256, false, 1, 127, 0},
        {"1/256: e = -9, level 0", 1.0f / 256, false, 0, 255, 0},
        {"zero gradients: level 0", 0.0f, false, 0, 255, 0},
        {"large gradients clamp to the last level", 1000.0f, false, 7, 1, 0},
        {"the bump chain with e = -3: levels 4 and 2", 64.0f / 256, true, 4, 15, 16},
        {"the bump chain with e = -6: levels 1 and 0", 8.0f / 256, true, 1, 127, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        r.secondChain = c.bump ? &bumpChain : nullptr;
        // Cleared for each case, so that a non-null pointer later must come from this selection.
        r.secondTexture = nullptr;
        r.dcdxF[3] = c.gradient;
        r.dcdyF[3] = 0;
        r.dcdxF[4] = 0;
        r.dcdyF[4] = -c.gradient;  // the sign does not matter
        SelectMipLevel(r);
        EXPECT_EQ(r.mipLevel, c.level);
        EXPECT_EQ(chain.currentLevel, static_cast<int32_t>(c.level));
        // Selecting replaces the texture pointer by the chain's descriptor for the level. The
        // chain remembers the level as well, so rasterizer and chain must agree.
        EXPECT_EQ(r.texture, chain.currentDescriptor);
        EXPECT_EQ(r.texture->width, 256 >> c.level);
        EXPECT_EQ(r.uMask, c.mask);
        EXPECT_EQ(r.vMask, c.mask);
        // The working masks shrink with the level, for example 256 >> 4 = 16 gives 15, while the
        // full mask keeps the size of the base texture.
        EXPECT_EQ(r.uMaskFull, 255u);
        if (c.bump) {
            ASSERT_NE(r.secondTexture, nullptr);
            EXPECT_EQ(r.secondTexture->width, static_cast<int32_t>(c.bumpWidth));
        }
    }
    // The set-up selects the level itself.
    r.secondChain = nullptr;
    r.perspective = 0;
    const RasterTexCoord far[] = {{0, 0}, {4, 0}, {0, 4}};  // 4 x 256 texels over 8 pixels
    r.SetupTextureGradients(kA, kB, kC, far[0], far[1], far[2]);
    EXPECT_EQ(r.mipLevel, 5u);  // m = 0.5 x 0.75, e = -2
}

TEST_F(TexturedRasterizersTest, TextureBookkeeping) {
    TestImage texture(64, 64, 32), second(32, 16, 32);
    TextureRasterizer r;
    // Slot 1 is the second texture. As long as there is no first one, the masks and units are
    // taken from it.
    TextureRasterizer::SetTexture(r, &second.d, 1);
    EXPECT_EQ(r.secondTexture, &second.d);
    EXPECT_EQ(r.texture, nullptr);
    EXPECT_EQ(r.uMaskFull, 31u);
    EXPECT_EQ(r.uMask, 31u);
    EXPECT_EQ(r.vMask, 15u);
    // Units are size x scale / 256: 32 / 256 = 0.125 and 16 / 256 = 0.0625.
    EXPECT_EQ(r.uUnits, 0.125f);
    EXPECT_EQ(r.vUnits, 0.0625f);
    r.uScale = 2.0f;
    // Writing uScale does not change the units by itself; they follow when this is called: 2 x 32
    // / 256 = 0.25.
    TextureRasterizer::UpdateTextureScale(r);
    EXPECT_EQ(r.uUnits, 0.25f);
    // The first texture takes over from the second, and the scale of 2 is kept: 2 x 64 / 256 =
    // 0.5.
    TextureRasterizer::SetTexture(r, &texture.d, 0);
    EXPECT_EQ(r.vMaskFull, 63u);
    EXPECT_EQ(r.uUnits, 0.5f);
    // The order matters for the mask below. Clearing slot 0 falls back to the 32 wide second
    // texture, giving 31 again instead of 63; clearing slot 1 then leaves that value in place.
    TextureRasterizer::SetTexture(r, nullptr, 0);
    TextureRasterizer::SetTexture(r, nullptr, 1);
    EXPECT_EQ(r.uMask, 31u);  // nothing left to take them from
    EXPECT_EQ(r.wholePolygon, 0);
    EXPECT_EQ(r.textureAlpha, 0);
    EXPECT_EQ(r.perspective, 1);
}

TEST_F(TexturedRasterizersTest, UncalledHelpers) {
    struct Shift {
        uint32_t size;
        int32_t shift;
    };
    // For powers of two from 2 to 4096 the result is 32 - log2(size), so 256 gives 24. Zero, sizes
    // that are no power of two and 8192, which is above the range, all give 32.
    for (const Shift& s : {Shift{256, 24}, Shift{3, 32}, Shift{2, 31}, Shift{4096, 20}, Shift{8192, 32}, Shift{1, 32},
                           Shift{0, 32}, Shift{6, 32}})
        EXPECT_EQ(TextureLog2Shift(s.size), s.shift) << s.size;

    // The mask picks alternate bytes, which leaves a free byte above each channel for its product
    // with a weight of up to 256.
    constexpr uint32_t kMask = 0x00FF00FF;
    EXPECT_EQ(BlendBilinear(0x11223344, 0x55667788, 0x11223344, 0x55667788, 128, 128, kMask), 0x11223344u);
    // Halfway from 0 to 0xC8 is 0x64, which equals the other pair, so the second weight cannot
    // change the result.
    EXPECT_EQ(BlendBilinear(0, 0x00C8C8C8, 0x00646464, 0x00646464, 128, 128, kMask), 0x00646464u);
    // A falling channel borrows within its lane only.
    EXPECT_EQ(BlendBilinear(0x10FF2000, 0x10002000, 0, 0, 64, 0, kMask), 0x10BF2000u);
    // A second weight of 256 is the full one: the result comes wholly from the last two pixels,
    // which are 0.
    EXPECT_EQ(BlendBilinear(0x10FF2000, 0x10002000, 0, 0, 64, 256, kMask), 0u);
}

TEST_F(TexturedRasterizersTest, ClearToHorizonClearsAtOrAboveTheHorizon) {
    RasterTarget target(8, 8, 32);
    target.Fill(0xFFFFFFFF);
    TextureRasterizer r;
    r.SetTarget(&target.descriptor);
    r.SetClipRect(0, 0, 8, 8);
    // Edge positions carry 12 fraction bits, so these are columns 2 and 5. Zero slopes keep both
    // edges upright.
    r.edgeX[0] = 2 << 12;
    r.edgeX[1] = 5 << 12;
    r.edgeSlope[0] = r.edgeSlope[1] = 0;
    // Every horizon starts at row 0: only row 0 is at or above it.
    EXPECT_EQ(r.ClearToHorizon(0, 1, 0, 3), 0);
    // The left column is included and the right one is not, so columns 2, 3 and 4 of row 0 are
    // zero. The fill with ones makes any stray write visible.
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(target.Pixel(x, y), y == 0 && x >= 2 && x < 5 ? 0u : 0xFFFFFFFFu) << x << " " << y;
    EXPECT_EQ(r.edgeX[0], 2 << 12);
    EXPECT_EQ(r.edgeX[1], 5 << 12);
    // A 16-bit target is never written.
    RasterTarget target16(8, 8, 16);
    target16.Fill(0xFFFF);
    r.SetTarget(&target16.descriptor);
    r.ClearToHorizon(0, 1, 0, 3);
    // Column 3 of row 0 is a pixel that the same call cleared on the 32-bit target.
    EXPECT_EQ(target16.Pixel(3, 0), 0xFFFFu);
}

}  // namespace
