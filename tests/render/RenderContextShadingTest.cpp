#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/pipeline/ShadingTables.h"
#include "render/pipeline/VertexShading.h"
#include "tests/render/VertexTestSupport.h"

namespace {

// A table lookup keeps about 10 bits.
constexpr float kTableTolerance = 2e-3f;

struct Colour {
    float c[3];
};

// Six vertices on the plane z = 1 with normals (0, 0, 1), one directional
// light along +z with colour 0.9, no specular term, ambient 0.1: a vertex
// facing the light with material 0.5 is lit 0.5 x 0.9 + 0.1 = 0.55.
class ShadingTest : public VertexContextTest {
protected:
    static constexpr int32_t kPoints = 6;
    void SetUp() override {
        VertexContextTest::SetUp();
        for (int32_t i = 0; i < kPoints; ++i) {
            positions.insert(positions.end(), {static_cast<float>(i), 0.0f, 1.0f});
            normals.insert(normals.end(), {0.0f, 0.0f, 1.0f});
        }
        context->SetVertexSource(positions.data(), 3, kPoints);
        context->SetNormalSource(normals.data(), 3, kPoints);
        const float up[3] = {0.0f, 0.0f, 1.0f};
        context->SetLightDirection(0, up);
        context->SetSpecular(10.0f, 0.0f);
        Transform();
    }
    // The identity (parallel) object transform, and the lights into it.
    void Transform() {
        ASSERT_TRUE(context->SetObjectTransform(identity, one, zero, false));
        context->SetLightTransform(identity);
    }
    Colour Shade(const float* normal, const float* material = kGrey, int32_t vertex = 0) {
        Colour out{{-1.0f, -1.0f, -1.0f}};
        context->ShadeVertex(out.c, vertex, normal, material);
        return out;
    }
    float* ShadedColours() { return static_cast<float*>(Arrays().colors->data); }
    float* PointFloats() { return static_cast<float*>(Arrays().floats->data); }
    float* Projected() { return static_cast<float*>(Arrays().projected->data); }
    void AddLight(const float* direction) {
        const int32_t i = static_cast<int32_t>(context->LightCount());
        ASSERT_TRUE(context->SetLightCount(i + 1));
        context->ResetLight(i);
        context->SetLightDirection(i, direction);
        context->SetLightTransform(identity);
    }

    static constexpr float kGrey[3] = {0.5f, 0.5f, 0.5f};
    static constexpr float kUp[3] = {0.0f, 0.0f, 1.0f};
    static constexpr float kDown[3] = {0.0f, 0.0f, -1.0f};
    std::vector<float> positions;
    std::vector<float> normals;
};

void ExpectColour(const Colour& got, float r, float g, float b, float tolerance = 1e-5f) {
    EXPECT_NEAR(got.c[0], r, tolerance);
    EXPECT_NEAR(got.c[1], g, tolerance);
    EXPECT_NEAR(got.c[2], b, tolerance);
}

void ExpectGrey(const Colour& got, float v, float tolerance = 1e-5f) { ExpectColour(got, v, v, v, tolerance); }

TEST_F(ShadingTest, DiffuseAndAmbient) {
    ExpectGrey(Shade(kUp), 0.55f);
    // A normal of length 0.5 is used as given: half the diffuse light.
    const float shortNormal[3] = {0.0f, 0.0f, 0.5f};
    ExpectGrey(Shade(shortNormal), 0.325f);
}

TEST_F(ShadingTest, LightWithItsOffFlagAddsNothingButStillCountsForIntensity) {
    context->SetLightEnabled(0, 0);
    ExpectGrey(Shade(kUp), 0.1f);
    // 0.1 + 0.9, held to 1, halved.
    EXPECT_NEAR(context->ComputeIntensity(0, kUp), 0.5f, 1e-6f);
}

TEST_F(ShadingTest, NormalFacingAwayGetsTheAmbientPartClampedBelow) {
    ExpectGrey(Shade(kDown), 0.1f);
    const float none[3] = {0.0f, 0.0f, 0.0f};
    context->SetAmbientLight(none);
    ExpectGrey(Shade(kDown), 0.01953125f);
}

TEST_F(ShadingTest, TwoSidedLightingLightsBackFacesWithTheNegatedNormal) {
    context->SetTwoSidedLighting(1);
    ExpectGrey(Shade(kDown), 0.55f);
    context->SetTwoSidedLighting(0);
    ExpectGrey(Shade(kDown), 0.1f);
}

TEST_F(ShadingTest, SpecularTermOnAndOff) {
    const float materialSpecular[3] = {0.5f, 0.5f, 0.5f};
    const float lightSpecular[3] = {0.4f, 0.4f, 0.4f};
    context->SetSpecularColor(materialSpecular);
    context->SetLightSpecular(0, lightSpecular);
    // L - 2 (N.L) N = (0, 0, -1) against the view (0, 0, -0.5): e = 0.5,
    // q = 10 - 5 + 0.5; 0.5 x 0.4 x 0.5 / 5.5 added.
    const float view[3] = {0.0f, 0.0f, -0.5f};
    context->SetViewDirection(view);
    context->SetSpecular(10.0f, 1.0f);
    ExpectGrey(Shade(kUp), 0.55f + 0.1f / 5.5f);
    // Off with strength 0, and with a black specular colour.
    context->SetSpecular(10.0f, 0.0f);
    ExpectGrey(Shade(kUp), 0.55f);
    context->SetSpecular(10.0f, 1.0f);
    const float black[3] = {};
    context->SetSpecularColor(black);
    ExpectGrey(Shade(kUp), 0.55f);
    // A highlight facing away adds nothing.
    context->SetSpecularColor(materialSpecular);
    const float away[3] = {0.0f, 0.0f, 0.5f};
    context->SetViewDirection(away);
    ExpectGrey(Shade(kUp), 0.55f);
}

TEST_F(ShadingTest, NonUniformScaleRenormalisesTheNormal) {
    // Axis lengths (1, 2, 1): the normal (0, 0.5, 0.5) becomes (0, 1, 0.5),
    // normalised, and meets the light at 0.5 / sqrt(1.25).
    const Matrix4 stretch{{1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    context->SetLightTransform(stretch);
    EXPECT_EQ(context->transformState.nonUniform, 1);
    const float normal[3] = {0.0f, 0.5f, 0.5f};
    ExpectGrey(Shade(normal), 0.45f * 0.5f / std::sqrt(1.25f) + 0.1f, kTableTolerance);
    // Flag clear: the normal is used as given.
    context->SetLightTransform(identity);
    EXPECT_EQ(context->transformState.nonUniform, 0);
    ExpectGrey(Shade(normal), 0.45f * 0.5f + 0.1f);
}

TEST_F(ShadingTest, LitTextureModeHalvesWithTheKindFlag) {
    AddLight(kUp);  // two lights: diffuse 1.8
    const float white[3] = {1.0f, 1.0f, 1.0f};
    context->SetDisplayMode(6);
    ASSERT_EQ(context->raster.softwareKind, 1);
    // (min(1.8, 1) + 0.1) x 0.5.
    ExpectGrey(Shade(kUp, white), 0.55f);
    // Without the flag, as in every other mode: 1.9, clamped.
    context->raster.softwareKind = 0;
    ExpectGrey(Shade(kUp, white), kShadeChannelHigh);
    context->SetDisplayMode(0);
    context->raster.softwareKind = 1;
    ExpectGrey(Shade(kUp, white), kShadeChannelHigh);
}

TEST_F(ShadingTest, DepthCue) {
    const float fog[3] = {0.1f, 0.2f, 0.3f};
    context->SetFogColor(fog);
    context->SetFogEnabled(1);
    context->SetFogRange(0.0f, 4.0f);
    // Reciprocal depth 0.0625 times the depth-scale reciprocal 8: z = 0.5.
    Projected()[2] = 0.0625f;
    struct Row {
        const char* label;
        int32_t mode;
        float density;
        uint8_t nearClipping;
        int32_t displayMode;
        float expected[3];
    } const rows[] = {
        // Linear: f = (1/z - 0) x 0.25 = 0.5; halfway to the fog colour.
        {"linear", 2, 2.0f, 0, 0, {0.325f, 0.375f, 0.425f}},
        // Near clipping takes z itself: f = 0.125.
        {"linear, near clipping", 2, 2.0f, 1, 0, {0.49375f, 0.50625f, 0.51875f}},
        // Mode 6 fogs towards fog x 0.5 + 0.5 = (0.55, 0.6, 0.65).
        {"linear, lit texture", 2, 2.0f, 0, 6, {0.55f, 0.575f, 0.6f}},
        // Other modes: f = z x density = 0.5 keeps half the colour.
        {"exponential", 1, 1.0f, 0, 0, {0.325f, 0.375f, 0.425f}},
        // density / z with near clipping: 0.25 / 0.5.
        {"exponential, near clipping", 1, 0.25f, 1, 0, {0.325f, 0.375f, 0.425f}},
        // f = 1 or more leaves the colour.
        {"exponential, f = 1", 1, 2.0f, 0, 0, {0.55f, 0.55f, 0.55f}},
        {"exponential, near clipping, f = 2", 1, 1.0f, 1, 0, {0.55f, 0.55f, 0.55f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        context->SetFogMode(row.mode);
        context->SetFogDensity(row.density);
        context->transformState.nearClipping = row.nearClipping;
        context->raster.displayMode = row.displayMode;
        context->raster.softwareKind = 0;
        ExpectColour(Shade(kUp), row.expected[0], row.expected[1], row.expected[2]);
    }
    // Behind the viewer (z <= 0) there is no depth cue.
    context->SetFogMode(2);
    context->transformState.nearClipping = 0;
    context->raster.displayMode = 0;
    Projected()[2] = -0.0625f;
    ExpectGrey(Shade(kUp), 0.55f);
}

TEST_F(ShadingTest, ClampBounds) {
    const float bright[3] = {5.0f, 5.0f, 5.0f};
    context->SetLightColor(0, bright);
    ExpectGrey(Shade(kUp), 0.96484375f);
    const float negative[3] = {-1.0f, -1.0f, -1.0f};
    context->SetAmbientLight(negative);
    ExpectGrey(Shade(kDown), 0.01953125f);
}

TEST_F(ShadingTest, PointAndSpotLightsReadTheVertexPosition) {
    // A point light 2 above vertex 1 (at (1, 0, 1)), no attenuation: the
    // direction to it is (0, 0, 2), weighted by r = 1/2.
    context->SetLightKind(0, kLightPoint);
    context->SetLightAttenuation(0, kAttenuationNone);
    const float above[3] = {1.0f, 0.0f, 3.0f};
    context->SetLightPosition(0, above);
    context->SetLightTransform(identity);
    ExpectGrey(Shade(kUp, kGrey, 1), 0.55f, kTableTolerance);
    // Inverse distance: 0.45 x 0.5 more.
    context->SetLightAttenuation(0, 0);
    ExpectGrey(Shade(kUp, kGrey, 1), 0.1f + 0.45f * 0.5f, kTableTolerance);
    // A vertex past the bound positions is not lit.
    Colour untouched = Shade(kUp, kGrey, kPoints);
    ExpectGrey(untouched, -1.0f);
}

TEST_F(ShadingTest, ComputeIntensityAgainstHandWorkedValues) {
    // d = 0.5: 0.1 + 0.45, halved.
    const float half[3] = {0.0f, 0.0f, 0.5f};
    EXPECT_NEAR(context->ComputeIntensity(0, half), 0.275f, 1e-6f);
    // Specular: (D - 2 d N) = (0, 0, 0.5) against the view (0, 0, 1):
    // e = 0.5, q = 5.5; 0.5 x 1 x 0.4 x 0.5 / 5.5 added.
    const float materialSpecular[3] = {0.5f, 0.5f, 0.5f};
    const float lightSpecular[3] = {0.4f, 0.4f, 0.4f};
    context->SetSpecularColor(materialSpecular);
    context->SetLightSpecular(0, lightSpecular);
    context->SetViewDirection(kUp);
    context->SetSpecular(10.0f, 1.0f);
    EXPECT_NEAR(context->ComputeIntensity(0, half), 0.275f + 0.1f / 5.5f, 1e-6f);
    context->SetSpecular(10.0f, 0.0f);
    // Two-sided: |d|.
    const float back[3] = {0.0f, 0.0f, -0.5f};
    EXPECT_NEAR(context->ComputeIntensity(0, back), 0.05f, 1e-6f);
    context->SetTwoSidedLighting(1);
    EXPECT_NEAR(context->ComputeIntensity(0, back), 0.275f, 1e-6f);
    context->SetTwoSidedLighting(0);
    // A light of type 7 is no light here.
    context->SetLightKind(0, 7);
    EXPECT_NEAR(context->ComputeIntensity(0, half), 0.05f, 1e-6f);
    context->SetLightKind(0, 0);
    // Clamped to [1/128, 0.96484375].
    const float none[3] = {};
    context->SetAmbientLight(none);
    EXPECT_EQ(context->ComputeIntensity(0, back), 0.0078125f);
    context->SetSpecular(10.0f, 100.0f);
    context->SetSpecularColor(materialSpecular);
    EXPECT_EQ(context->ComputeIntensity(0, half), 0.96484375f);
}

// A point light at the origin of the object frame, met at distances along x.
class AttenuationTest : public ShadingTest {
protected:
    float At(float distance, float* falloff, const uint32_t* mantissas) {
        const float p[3] = {distance, 0.0f, 0.0f};
        float L[3];
        return Light().LightAttenuation(L, *falloff, p, mantissas);
    }
    const RenderLight& Light() { return *context->Light(0); }
};

TEST_F(AttenuationTest, EachMode) {
    context->SetLightKind(0, kLightPoint);
    const float origin[3] = {};
    context->SetLightPosition(0, origin);
    context->SetLightTransform(identity);
    const uint32_t* table = InvSqrtMantissas();
    struct Row {
        int32_t mode;
        float distance;
        float falloff;
    } const rows[] = {
        {0, 2.0f, 0.5f},   {1, 2.0f, 0.25f}, {2, 2.0f, 1.0f},   {7, 4.0f, 0.25f},
        {3, 3.0f, 0.0f},   {3, 2.0f, 0.0f},  {3, 1.5f, 0.5f},   {3, 0.5f, 1.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "mode " << row.mode << " at " << row.distance);
        context->SetLightAttenuation(0, row.mode);
        float falloff = -1.0f;
        const float r = At(row.distance, &falloff, table);
        // 1/r in the linear range carries the table's error times the
        // distance.
        EXPECT_NEAR(falloff, row.falloff, 2.0f * kTableTolerance);
        // The range's end gives 0 for both.
        EXPECT_NEAR(r, row.falloff == 0.0f && row.mode == 3 ? 0.0f : 1.0f / row.distance, kTableTolerance);
    }
}

TEST_F(AttenuationTest, SpotConeSoftEdge) {
    context->SetLightKind(0, kLightSpot);
    context->SetLightAttenuation(0, kAttenuationNone);
    const float origin[3] = {};
    const float along[3] = {1.0f, 0.0f, 0.0f};
    context->SetLightPosition(0, origin);
    context->SetLightDirection(0, along);
    context->SetLightSpotCone(0, 0.5f, 0.8f);
    context->SetLightTransform(identity);
    // The point sits at unit distance where L meets the axis at cosine c.
    const auto at = [&](float c, float* falloff, const uint32_t* table) {
        const float p[3] = {-c, -std::sqrt(1.0f - c * c), 0.0f};
        float L[3];
        return Light().LightAttenuation(L, *falloff, p, table);
    };
    float falloff = 0.0f;
    // t = (0.65 - 0.5) / 0.3 = 0.5: r x 0.125.
    EXPECT_NEAR(at(0.65f, &falloff, nullptr), 0.125f, 1e-5f);
    EXPECT_EQ(falloff, 1.0f);
    EXPECT_NEAR(at(0.65f, &falloff, InvSqrtMantissas()), 0.125f, kTableTolerance);
    EXPECT_NEAR(at(0.9f, &falloff, nullptr), 1.0f, 1e-5f);
    EXPECT_EQ(at(0.4f, &falloff, nullptr), 0.0f);
    EXPECT_EQ(falloff, 0.0f);
}

// The shading-model table through the functions SetShadingModel installs.
class ShadingModelTest : public ShadingTest {
protected:
    void Colours(const uint32_t* indices, int32_t n, const float* colour) {
        context->shading.lighting.colorFunction(context, indices, n, colour);
    }
    void Intensities(const uint32_t* indices, int32_t n) {
        context->shading.lighting.intensityFunction(context, indices, n, nullptr);
    }
    Colour ShadedAt(uint32_t sp) {
        const float* c = ShadedColours() + 3 * sp;
        return Colour{{c[0], c[1], c[2]}};
    }
    static constexpr uint32_t kCorners[3] = {0, 1, 2};
};

TEST_F(ShadingModelTest, TableOfModels) {
    struct Row {
        int32_t model;
        VertexColorFunction colour;
        VertexIntensityFunction intensity;
    } const rows[] = {
        {0, &ShadeVerticesByColorKey, &ShadeIntensitiesOnce}, {1, &ShadeVerticesOnce, &ShadeIntensitiesOnce},
        {2, &CopyVertexColors, &SetHalfIntensities},          {3, &ShadeVerticesAlways, &ShadeIntensitiesAlways},
        {4, &ShadeNothing, &ShadeNothing},                    {5, &ShadeVerticesAlways, &ShadeIntensitiesAlways},
        {1000, &ShadeVerticesAlways, &ShadeIntensitiesAlways}, {-1, &ShadeVerticesAlways, &ShadeIntensitiesAlways},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.model);
        context->SetShadingModel(row.model);
        EXPECT_EQ(context->GetShadingModel(), row.model);
        EXPECT_EQ(context->shading.lighting.colorFunction, row.colour);
        EXPECT_EQ(context->shading.lighting.intensityFunction, row.intensity);
    }
}

TEST_F(ShadingModelTest, ColourKeyLightsASharedPointOncePerTransform) {
    context->SetShadingModel(0);
    const uint32_t shared[3] = {5, 5, 5};
    context->SetCornerIndicesB(shared);
    const uint32_t before = context->shading.shadeVertexCalls;
    Colours(kCorners, 3, kGrey);
    EXPECT_EQ(context->shading.shadeVertexCalls - before, 1u);
    ExpectGrey(ShadedAt(5), 0.55f);
    Colours(kCorners, 3, kGrey);
    EXPECT_EQ(context->shading.shadeVertexCalls - before, 1u);
    // Another colour is another key.
    const float red[3] = {1.0f, 0.0f, 0.0f};
    Colours(kCorners, 3, red);
    EXPECT_EQ(context->shading.shadeVertexCalls - before, 2u);
    ExpectColour(ShadedAt(5), kShadeChannelHigh, 0.1f, 0.1f);
    // The key is the point's float, B x 4096 + G x 64 + R.
    EXPECT_EQ(PointFloats()[5], 1.0f);
    // A new transform lights it again.
    Transform();
    Colours(kCorners, 3, red);
    EXPECT_EQ(context->shading.shadeVertexCalls - before, 3u);
}

TEST_F(ShadingModelTest, ModelOneLightsOnce) {
    context->SetShadingModel(1);
    const uint32_t before = context->shading.shadeVertexCalls;
    Colours(kCorners, 3, kGrey);
    Colours(kCorners, 3, kGrey);
    EXPECT_EQ(context->shading.shadeVertexCalls - before, 3u);
    EXPECT_EQ(PointFloats()[0], 0.0f);
    EXPECT_EQ(PointFloats()[3], RenderContext::kUnshadedFloat);
    // Without an index list the corners are 0 to n - 1.
    Colours(nullptr, 4, kGrey);
    EXPECT_EQ(context->shading.shadeVertexCalls - before, 4u);
}

TEST_F(ShadingModelTest, AlwaysLightsAtEveryCall) {
    context->SetShadingModel(3);
    const uint32_t before = context->shading.shadeVertexCalls;
    Colours(kCorners, 3, kGrey);
    Colours(kCorners, 3, kGrey);
    EXPECT_EQ(context->shading.shadeVertexCalls - before, 6u);
}

TEST_F(ShadingModelTest, ModelTwoCopiesColoursAndHalvesIntensities) {
    context->SetShadingModel(2);
    const float colour[3] = {0.2f, 0.4f, 0.6f};
    Colours(kCorners, 3, colour);
    for (uint32_t sp : kCorners) ExpectColour(ShadedAt(sp), 0.2f, 0.4f, 0.6f);
    Intensities(kCorners, 3);
    for (uint32_t sp : kCorners) EXPECT_EQ(PointFloats()[sp], 0.5f);
    EXPECT_EQ(PointFloats()[3], RenderContext::kUnshadedFloat);
    // Client colours win over the argument; with neither, the default
    // vertex colour.
    std::vector<float> client(3 * kPoints, 0.25f);
    context->SetColorSource(client.data(), 3, kPoints);
    Colours(kCorners, 3, colour);
    ExpectGrey(ShadedAt(1), 0.25f);
    context->SetColorSource(nullptr, 3, 0);
    Colours(kCorners, 3, nullptr);
    ExpectGrey(ShadedAt(1), 0.5f);
}

TEST_F(ShadingModelTest, ModelFourDoesNothing) {
    context->SetShadingModel(4);
    for (int32_t i = 0; i < 3 * kPoints; ++i) ShadedColours()[i] = 0.75f;
    Colours(kCorners, 3, kGrey);
    Intensities(kCorners, 3);
    for (uint32_t sp : kCorners) {
        ExpectGrey(ShadedAt(sp), 0.75f);
        EXPECT_EQ(PointFloats()[sp], RenderContext::kUnshadedFloat);
    }
}

TEST_F(ShadingModelTest, IntensitiesOnceAndAlways) {
    const float half[3] = {0.0f, 0.0f, 0.5f};
    for (int32_t i = 0; i < kPoints; ++i) normals[3 * static_cast<size_t>(i) + 2] = 0.5f;
    context->SetShadingModel(1);
    Intensities(kCorners, 3);
    EXPECT_NEAR(PointFloats()[1], 0.275f, 1e-6f);
    // Lit already: a changed light changes nothing until the next transform.
    const float dim[3] = {0.1f, 0.1f, 0.1f};
    context->SetLightColor(0, dim);
    Intensities(kCorners, 3);
    EXPECT_NEAR(PointFloats()[1], 0.275f, 1e-6f);
    context->SetShadingModel(3);
    Intensities(kCorners, 3);
    EXPECT_NEAR(PointFloats()[1], context->ComputeIntensity(1, half), 1e-7f);
    EXPECT_NEAR(PointFloats()[1], (0.1f + 0.05f) * 0.5f, 1e-6f);
}

TEST_F(ShadingModelTest, EachCornersShadingPointHoldsItsColour) {
    // Three corners on vertices 0, 1, 2 with shading points 3, 4, 5 and
    // client colours red, green and blue.
    std::vector<float> client(3 * kPoints, 0.0f);
    for (size_t v = 0; v < 3; ++v) client[3 * v + v] = 1.0f;
    context->SetColorSource(client.data(), 3, kPoints);
    const uint32_t points[3] = {3, 4, 5};
    context->SetCornerIndicesB(points);
    for (int32_t model : {0, 1, 3}) {
        SCOPED_TRACE(model);
        Transform();
        context->SetShadingModel(model);
        Colours(kCorners, 3, nullptr);
        ExpectColour(ShadedAt(3), kShadeChannelHigh, 0.1f, 0.1f);
        ExpectColour(ShadedAt(4), 0.1f, kShadeChannelHigh, 0.1f);
        ExpectColour(ShadedAt(5), 0.1f, 0.1f, kShadeChannelHigh);
        // The vertices' own floats are left alone.
        for (uint32_t v : kCorners) EXPECT_EQ(PointFloats()[v], RenderContext::kUnshadedFloat);
        Transform();
        Intensities(kCorners, 3);
        for (uint32_t sp : points) EXPECT_NEAR(PointFloats()[sp], 0.5f, 1e-6f);
    }
    context->SetShadingModel(2);
    Colours(kCorners, 3, nullptr);
    ExpectColour(ShadedAt(4), 0.0f, 1.0f, 0.0f);
    Intensities(kCorners, 3);
    for (uint32_t sp : points) EXPECT_EQ(PointFloats()[sp], 0.5f);
}

TEST_F(ShadingModelTest, CornersPastTheBoundArraysAreSkipped) {
    context->SetShadingModel(3);
    const uint32_t far[3] = {0, 1, 1000000};
    const uint32_t before = context->shading.shadeVertexCalls;
    Colours(far, 3, kGrey);
    EXPECT_EQ(context->shading.shadeVertexCalls - before, 2u);
    const uint32_t farPoints[3] = {0, 1000000, 2};
    context->SetCornerIndicesB(farPoints);
    Colours(kCorners, 3, kGrey);
    Intensities(kCorners, 3);
    context->SetShadingModel(2);
    Colours(kCorners, 3, kGrey);
    Intensities(kCorners, 3);
    EXPECT_EQ(context->shading.shadeVertexCalls - before, 4u);
}

// One vertex with one normal, its eye-space position written after an
// identity transform (the stored transform is then the identity).
class ReflectionTest : public VertexContextTest {
protected:
    struct Pair {
        float u, v;
    };
    void SetUp() override {
        VertexContextTest::SetUp();
        context->SetVertexSource(position, 3, 1);
        context->SetNormalSource(normal, 3, 1);
        ASSERT_TRUE(context->SetObjectTransform(identity, one, zero, false));
        ASSERT_EQ(BuildHalfVectorScaleTable(), 0);
    }
    Pair Reflect(const float (&eye)[3], const float (&n)[3], float depthFactor) {
        auto* eyeOut = static_cast<float*>(Arrays().eye->data);
        for (int32_t k = 0; k < 3; ++k) {
            eyeOut[k] = eye[k];
            normal[k] = n[k];
        }
        static_cast<float*>(Arrays().floats->data)[0] = RenderContext::kUnshadedFloat;
        const uint32_t corner = 0;
        ComputeReflectionCoordinates(context, &corner, nullptr, 1, depthFactor);
        const float* uv = Floats(Arrays().second);
        return Pair{uv[0], uv[1]};
    }
    // The sphere-map scale entry i, worked out in double precision.
    static double Entry(int32_t i) {
        const double t = i / 512.0 - 1.0;
        return 1.0 / std::sqrt((1.0 - t * t) + (t - 1.00001) * (t - 1.00001));
    }
    float position[3] = {};
    float normal[3] = {};
    static constexpr float kCentre[3] = {300.0f, 200.0f, 1.0f};
};

TEST_F(ReflectionTest, StraightOnIsTheCentre) {
    const Pair p = Reflect(kCentre, {0.0f, 0.0f, 1.0f}, 1.0f);
    EXPECT_NEAR(p.u, 0.5f, 1e-6f);
    EXPECT_NEAR(p.v, 0.5f, 1e-6f);
}

TEST_F(ReflectionTest, EyeOffsetScaleAndDepthFactor) {
    // v = (400 x 0.00125, 400 x -0.00125, 2 x 0.5) = (0.5, -0.5, 1); r =
    // (0.5, -0.5, -1); g = 1/sqrt(1.5); r.z g = -0.8164966, whose scale
    // 1/sqrt(1 - t^2 + (t - 1.00001)^2) = 0.5246454, times g = 0.4283690.
    const Pair p = Reflect({700.0f, 600.0f, 2.0f}, {0.0f, 0.0f, 1.0f}, 0.5f);
    EXPECT_NEAR(p.u, 0.6070922f, 1e-5f);
    EXPECT_NEAR(p.v, 0.6070922f, 1e-5f);
}

TEST_F(ReflectionTest, Index1023TakesTheLastEntryAlone) {
    // v = (0, 0, 1) and a unit normal with n.z^2 = 0.00075 reflect to
    // r.z = 0.9985: index 1023, where the next word is the size exponent.
    const float nz = std::sqrt(0.00075f);
    const float nx = std::sqrt(1.0f - 0.00075f);
    const Pair p = Reflect(kCentre, {nx, 0.0f, nz}, 1.0f);
    const double rx = -2.0 * nz * nx;
    EXPECT_NEAR(p.u, (Entry(1023) * rx + 1.0) * 0.5, 1e-4);
    EXPECT_NEAR(p.v, 0.5f, 1e-6f);
}

TEST_F(ReflectionTest, NormalsAreUsedAsGiven) {
    // Length 0.5 along (0.6, 0, 0.8): r = (-0.24, 0, 0.68), scale 1.249994.
    const Pair half = Reflect(kCentre, {0.3f, 0.0f, 0.4f}, 1.0f);
    EXPECT_NEAR(half.u, 0.3500007f, 1e-4f);
    EXPECT_NEAR(half.v, 0.5f, 1e-6f);
    // Length 2 at 50 degrees from z: r.z = 1 - 8 cos^2 = -2.31, held to
    // -1 (entry 0); r.x = -8 cos sin.
    const float c = std::cos(0.87266463f), s = std::sin(0.87266463f);
    const Pair twice = Reflect(kCentre, {2.0f * s, 0.0f, 2.0f * c}, 1.0f);
    EXPECT_NEAR(twice.u, (Entry(0) * -8.0 * c * s + 1.0) * 0.5, 1e-4);
    EXPECT_NEAR(twice.v, 0.5f, 1e-6f);
}

TEST_F(ReflectionTest, RoundingPastMinusOneStaysInTheTable) {
    // Nearly straight on with a normal a few steps longer than 1: r.z g
    // falls far enough below -1 that r.z g + 5 drops under 4, where the
    // mantissa index would jump to 2047, beyond the table's block. Held to
    // -1 it is entry 0; the small tilt makes the scale show in u.
    float nz = 1.0f;
    const float g = FastInvSqrt(1.0f);
    while ((1.0f - 2.0f * nz * nz) * g + 5.0f >= 4.0f) nz = std::nextafter(nz, 2.0f);
    ASSERT_LT(nz, 1.00001f);
    const Pair p = Reflect(kCentre, {0.01f, 0.0f, nz}, 1.0f);
    const double rx = -2.0 * nz * 0.01;
    EXPECT_NEAR(p.u, (Entry(0) * rx + 1.0) * 0.5, 1e-5);
    EXPECT_NEAR(p.v, 0.5f, 1e-6f);
}

TEST_F(ReflectionTest, RoundingPastOneIsIndex1024) {
    // A normal across the eye vector reflects it unchanged: r.z g = |v| g,
    // which FastInvSqrt carries a step above 1 for some lengths.
    float z = 1.0f;
    while (z * FastInvSqrt(z * z) <= 1.0f && z < 2.0f) z = std::nextafter(z, 2.0f);
    ASSERT_LT(z, 2.0f);
    const Pair p = Reflect({300.0f, 200.0f, z}, {1.0f, 0.0f, 0.0f}, 1.0f);
    EXPECT_EQ(p.u, 0.5f);
    EXPECT_EQ(p.v, 0.5f);
}

TEST_F(ReflectionTest, EachShadingPointOnceUntilItsFloatIsReset) {
    Reflect(kCentre, {0.0f, 0.0f, 1.0f}, 1.0f);
    EXPECT_EQ(Floats(Arrays().floats)[0], 0.0f);
    auto* uv = static_cast<float*>(Arrays().second->data);
    uv[0] = uv[1] = 7.0f;
    const uint32_t corner = 0;
    ComputeReflectionCoordinates(context, &corner, nullptr, 1, 1.0f);
    EXPECT_EQ(uv[0], 7.0f);
    // A corner past the bound vertices is skipped.
    const uint32_t far = 5;
    ComputeReflectionCoordinates(context, &far, nullptr, 1, 1.0f);
    ComputeReflectionCoordinates(context, &corner, &far, 1, 1.0f);
    EXPECT_EQ(uv[0], 7.0f);
}

}  // namespace
