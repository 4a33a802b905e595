// Whole polygons through the shade-table rasteriser against the reference:
// the same scene drawn twice, once with the spans the chooser picks and
// once with the reference evaluator standing in for each of them, must
// leave the same colour and depth buffers byte for byte. The set-up, the
// walk and the fan split are the rasteriser's in both; what differs is
// every pixel the spans write.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/ProcessState.h"

#include "render/context/PixelFormat16.h"
#include "render/context/RenderState.h"
#include "render/raster/CpuFeaturesTesting.h"
#include "render/raster/SpanFamilies.h"
#include "render/spans/shade/ShadeSpans.h"
#include "render/spans/shade/ShadedTextureRasterizer.h"
#include "tests/render/raster/RasterTestSupport.h"
#include "tests/render/raster/TexturedTestSupport.h"
#include "tests/render/spans/LitTexRig.h"
#include "tests/render/spans/TexturedReference.h"

namespace {

using ShadedRasterizerOracleTest = LitTexSpansFixture;

// The reference standing in for one span field: the axes of the span it
// replaces.
struct OracleField {
    SpanAxes axes;
    TexturedPixelRule rule;
};
OracleField gOracleFields[3];  // current, perspective, affine

template <int kField>
int32_t OracleSpan(RasterContext* c, uint32_t edgeA, uint32_t edgeB, int32_t firstRow, int32_t endRow) {
    const OracleField& f = gOracleFields[kField];
    const ReferenceResult r =
        TexturedReferenceDraw(*c, f.axes, f.rule, edgeA, edgeB, firstRow, endRow, c->target.firstRow, c->depthBuffer);
    c->edgeX[edgeA] = r.edgeXA;
    c->edgeX[edgeB] = r.edgeXB;
    return r.returned;
}

// Replaces a chosen span by the reference of its row; false when the span
// is no named colour row.
bool StandIn(SpanFunction chosen, int field, SpanFunction* slot) {
    const SpanEntry* row = FindSpanEntry(ShadeSpanTable(), chosen);
    if (!row || chosen == &EmptySpanShaded) return false;
    gOracleFields[field] = OracleField{row->axes, TexturedPixelRuleOf(row->axes)};
    if (!gOracleFields[field].rule) return false;
    static constexpr SpanFunction kSpans[3] = {&OracleSpan<0>, &OracleSpan<1>, &OracleSpan<2>};
    *slot = kSpans[field];
    return true;
}

constexpr int32_t kOracleWidth = 40;
constexpr int32_t kOracleHeight = 30;

// Triangles over and past the target's sides, one with a horizontal top
// edge, a sliver, a five-corner polygon and a six-corner fan with their own
// shade indices; depths cross so that the depth test decides.
const RasterPoint kOraclePoints[] = {
    {-6.3f, -4.2f, 0.30f}, {31.7f, 3.1f, 0.55f},  {9.2f, 26.8f, 0.80f},   // 0-2 over the top left
    {4.5f, 6.5f, 0.90f},   {36.0f, 6.5f, 0.20f},  {22.4f, 35.0f, 0.45f},  // 3-5 flat top, past the bottom
    {12.1f, 1.2f, 0.60f},  {13.9f, 28.7f, 0.62f}, {12.6f, 28.9f, 0.61f},  // 6-8 a sliver
    {24.0f, 10.0f, 0.70f}, {38.5f, 12.5f, 0.35f}, {43.0f, 22.0f, 0.50f},  // 9-13 a polygon past the right
    {33.0f, 29.5f, 0.65f}, {22.5f, 24.0f, 0.40f},
    {8.0f, 18.0f, 0.50f},  {14.0f, 15.2f, 0.75f}, {17.6f, 20.1f, 0.25f},  // 14-19 a fan
    {15.3f, 27.4f, 0.85f}, {6.2f, 29.9f, 0.35f},  {1.1f, 22.3f, 0.55f},
};
const RasterShadeCoord kOracleShade[] = {
    {0.05f, 0.10f}, {0.95f, 0.20f}, {0.40f, 0.90f}, {0.70f, 0.30f}, {0.10f, 0.60f}, {0.85f, 0.85f},
    {0.50f, 0.00f}, {0.52f, 0.99f}, {0.48f, 0.97f}, {0.33f, 0.44f}, {0.66f, 0.11f}, {0.99f, 0.55f},
    {0.12f, 0.88f}, {0.25f, 0.75f}, {0.60f, 0.60f}, {0.20f, 0.30f}, {0.75f, 0.15f}, {0.90f, 0.95f},
    {0.05f, 0.70f}, {0.45f, 0.45f},
};
const RasterTexCoord kOracleTexCoords[] = {
    {0.0f, 0.0f},   {2.5f, 0.3f},   {0.7f, 1.9f},   {0.1f, 0.2f},  {1.4f, 0.1f},   {0.9f, 1.6f},  {0.3f, 0.0f},
    {0.4f, 1.0f},   {0.35f, 1.05f}, {-0.6f, 0.2f},  {0.2f, -0.4f}, {0.9f, 0.3f},   {0.4f, 0.95f}, {-0.1f, 0.8f},
    {0.50f, 0.50f}, {0.75f, 0.30f}, {0.95f, 0.65f}, {0.70f, 1.1f}, {0.25f, 1.05f}, {0.05f, 0.7f},
};
const uint32_t kOracleTriangles[][3] = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}};
const uint32_t kOraclePolygon[] = {9, 10, 11, 12, 13};
const uint32_t kOracleFan[] = {14, 15, 16, 17, 18, 19};
// The fan's shade and texture corners, taken in another order.
const uint32_t kOracleFanOthers[] = {19, 14, 16, 15, 18, 17};

void DrawOracleScene(ShadedTextureRasterizer& r, bool textured) {
    for (const auto& t : kOracleTriangles) {
        if (textured) r.DrawShadedTexturedPolygon(kOraclePoints, kOracleShade, kOracleTexCoords, t, nullptr, nullptr, 3);
        else r.DrawShadedPolygon(kOraclePoints, kOracleShade, t, nullptr, 3);
    }
    if (textured) {
        r.DrawShadedTexturedPolygon(kOraclePoints, kOracleShade, kOracleTexCoords, kOraclePolygon, nullptr, nullptr, 5);
        r.DrawShadedTexturedFan(kOraclePoints, kOracleShade, kOracleTexCoords, kOracleFan, kOracleFanOthers,
                                kOracleFanOthers, 6);
    } else {
        r.DrawShadedPolygon(kOraclePoints, kOracleShade, kOraclePolygon, nullptr, 5);
        r.DrawShadedFan(kOraclePoints, kOracleShade, kOracleFan, kOracleFanOthers, 6);
    }
}

struct OracleConfig {
    int32_t bits;
    uint32_t greenBits;  // of the 16-bit layout
    bool mmx, bilinear, textured, perspective;
    uint32_t flags, opacity;
};

// Draws the scene with the chosen spans and with their references, and
// compares the two targets.
void CompareSceneWithOracle(const OracleConfig& k, uint32_t seed) {
    ResetAllProcessState();
    RegisterSpanFamilies();
    if (k.bits == 16) Set16BitPixelFormat(5, k.greenBits, 5);
    ScopedCpuPathForTesting path(k.mmx ? CpuPathForTesting::Mmx : CpuPathForTesting::Plain);
    std::mt19937 engine(seed);
    const auto rng = [&engine] { return static_cast<uint32_t>(engine()); };
    std::vector<uint32_t> shadeTable(256 * 256);
    for (uint32_t& e : shadeTable) e = rng();
    // A 16 x 8 texture with padded rows.
    constexpr int32_t kTexPitch = 16 * 4 + 8;
    std::vector<uint8_t> texels(kTexPitch * 8);
    for (uint8_t& b : texels) b = static_cast<uint8_t>(rng());
    ImageDescriptor texture;
    texture.Init(texels.data(), kTexPitch, 16, 8, 32, 32, 4, 1, 0);

    RasterTarget drawn(kOracleWidth, kOracleHeight, k.bits);
    const uint32_t fields = k.bits == 16 ? 0x7FFFu | (k.greenBits == 6 ? 0x8000u : 0u) : 0xFFFFFFFFu;
    for (int32_t y = 0; y < kOracleHeight; ++y)
        for (int32_t x = 0; x < kOracleWidth; ++x) {
            const uint32_t v = rng() & fields;
            std::memcpy(drawn.descriptor.PixelAddress(x, y), &v, static_cast<size_t>(k.bits / 8));
        }
    // Stored depths within the planes' range (2^27 a unit): some pixels pass, some not.
    for (int32_t& z : drawn.depth) z = static_cast<int32_t>(rng() % 0x6000000u) + 0x2000000;
    const RasterTarget before(drawn);
    RasterTarget expected(drawn);

    ShadedTextureRasterizer rasterizers[2];
    RasterTarget* targets[2] = {&drawn, &expected};
    const RasterColor colour{0.9f, 0.55f, 0.3f};
    for (int32_t i = 0; i < 2; ++i) {
        ShadedTextureRasterizer& r = rasterizers[i];
        r.SetTarget(&targets[i]->descriptor);
        const PortRect clip{1, 2, kOracleWidth - 3, kOracleHeight - 1};
        r.SetClipRectFrom(&clip);
        r.depthBuffer = targets[i]->depth.data();
        r.rasterFlags = k.flags;
        r.opacity = k.opacity;
        r.bilinear = k.bilinear ? 1 : 0;
        r.perspective = k.perspective ? 1 : 0;
        r.shadeImage.Init(reinterpret_cast<uint8_t*>(shadeTable.data()), 1024, 256, 256, 32, 32, 4, 1, 0);
        TextureRasterizer::SetTexture(r, &texture, 0);
        r.ChooseSpans();
        r.SetColor(&colour);
    }
    ShadedTextureRasterizer& oracle = rasterizers[1];
    if (k.textured) {
        SpanFunction& stepping = k.perspective ? oracle.perspectiveSpan : oracle.affineSpan;
        ASSERT_TRUE(StandIn(stepping, k.perspective ? 1 : 2, &stepping)) << SpanName(stepping);
    } else {
        ASSERT_TRUE(StandIn(oracle.currentSpan, 0, &oracle.currentSpan)) << SpanName(oracle.currentSpan);
    }
    DrawOracleScene(rasterizers[0], k.textured);
    DrawOracleScene(oracle, k.textured);

    int32_t differences = 0, changed = 0;
    for (int32_t y = 0; y < kOracleHeight; ++y)
        for (int32_t x = 0; x < kOracleWidth; ++x) {
            changed += drawn.Pixel(x, y) != before.Pixel(x, y);
            if (drawn.Pixel(x, y) != expected.Pixel(x, y) && ++differences <= 5)
                ADD_FAILURE() << "colour at (" << x << ", " << y << ") " << std::hex << drawn.Pixel(x, y)
                              << " expected " << expected.Pixel(x, y);
        }
    EXPECT_EQ(drawn.colour, expected.colour) << "colour or padding";
    EXPECT_EQ(drawn.depth, expected.depth);
    EXPECT_GT(changed, 100) << "the scene drew";
}

// Opaque, blended and screen-door sets with each depth case.
const uint32_t kOracleStates[][2] = {{14, 256}, {14, 100}, {30, 200}, {2, 256}, {6, 256}, {10, 180}};

TEST_F(ShadedRasterizerOracleTest, UntexturedTrianglesAndFansMatchTheReference) {
    uint32_t seed = 11;
    for (const auto& [bits, green] : {std::pair{32, 5u}, std::pair{16, 5u}, std::pair{16, 6u}})
        for (const bool mmx : {false, true})
            for (const bool bilinear : {false, true})
                for (const auto& [flags, opacity] : kOracleStates) {
                    SCOPED_TRACE(testing::Message() << bits << "-bit (green " << green << ")" << (mmx ? " mmx" : "")
                                                    << (bilinear ? " bilinear" : "") << " flags " << flags
                                                    << " opacity " << opacity);
                    CompareSceneWithOracle({bits, green, mmx, bilinear, false, false, flags, opacity}, ++seed);
                }
}

TEST_F(ShadedRasterizerOracleTest, TexturedTrianglesAndFansMatchTheReference) {
    uint32_t seed = 101;
    for (const auto& [bits, green] : {std::pair{32, 5u}, std::pair{16, 5u}, std::pair{16, 6u}})
        for (const bool perspective : {false, true})
            for (const bool bilinear : {false, true})
                for (const auto& [flags, opacity] : kOracleStates) {
                    SCOPED_TRACE(testing::Message() << bits << "-bit (green " << green << ")"
                                                    << (perspective ? " perspective" : " affine")
                                                    << (bilinear ? " bilinear" : "") << " flags " << flags
                                                    << " opacity " << opacity);
                    CompareSceneWithOracle({bits, green, false, bilinear, true, perspective, flags, opacity}, ++seed);
                }
}

}  // namespace
