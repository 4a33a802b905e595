/*
 * Checks how vertex normals become shade-table coordinates under different transforms. The fixture
 * binds four normals, a compute call writes one pair per normal into the context's second array,
 * and the helpers read the pairs back from there. In the plain case u is 0.5 + 0.5 x and v is 0.5
 * - 0.5 y. With a reflection depth set, the same call prepares the stored transform instead and
 * leaves the pairs alone.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "render/pipeline/VertexShading.h"
#include "tests/render/VertexTestSupport.h"

namespace {

// Normals (0, 0, 1), (1, 0, 0), (0, 1, 0) and (1, 0, 1).
class ShadeCoordsTest : public VertexContextTest {
protected:
    void SetUp() override {
        VertexContextTest::SetUp();
        context->SetNormalSource(normals, 3, 4);
    }
    const float* Coordinates() const { return Floats(Arrays().second); }
    void ExpectPair(int32_t i, float u, float v, float tolerance = 1e-5f) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(Coordinates()[2 * i], u, tolerance);
        EXPECT_NEAR(Coordinates()[2 * i + 1], v, tolerance);
    }
    // The last normal, (1, 0, 1), is longer than 1 but is used as given: its x of 1 still reaches
    // u = 1, where normalising would give about 0.854.
    void ExpectIdentityCoordinates() {
        ExpectPair(0, 0.5f, 0.5f);
        ExpectPair(1, 1.0f, 0.5f);
        ExpectPair(2, 0.5f, 0.0f);
        ExpectPair(3, 1.0f, 0.5f);
    }
    const float normals[12] = {0, 0, 1, 1, 0, 0, 0, 1, 0, 1, 0, 1};
};

TEST_F(ShadeCoordsTest, IdentityMapsNormalsFromTheCentre) {
    ASSERT_TRUE(context->ComputeShadeCoords34(Transform34{}));
    ExpectIdentityCoordinates();
}

// The common factor 2 is divided out, since otherwise x = 1 would land at 0.5 + 0.5 x 2 = 1.5. The
// translation has no effect on normals.
TEST_F(ShadeCoordsTest, UniformScaleGivesTheIdentitysCoordinates) {
    const Transform34 doubled{{2, 0, 0, 0, 2, 0, 0, 0, 2, 7, 8, 9}};
    ASSERT_TRUE(context->ComputeShadeCoords34(doubled));
    ExpectIdentityCoordinates();
}

TEST_F(ShadeCoordsTest, NonUniformScaleNormalisesEachNormal) {
    const Transform34 stretched{{1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}};
    ASSERT_TRUE(context->ComputeShadeCoords34(stretched));
    // (0, 0, 2) normalised is the centre; (1, 0, 2) / sqrt(5) reaches
    // 0.5 + 0.5 / sqrt(5) across.
    ExpectPair(0, 0.5f, 0.5f, 2e-3f);
    ExpectPair(1, 1.0f, 0.5f, 2e-3f);
    ExpectPair(2, 0.5f, 0.0f, 2e-3f);
    ExpectPair(3, 0.5f + 0.5f / std::sqrt(5.0f), 0.5f, 2e-3f);
}

TEST_F(ShadeCoordsTest, MatrixReducesToItsXYAndDepthOrWColumns) {
    // Affine: x, y and z columns; the w column is zero.
    const Matrix4 affine{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 5, 5, 1}};
    context->ComputeShadeCoords(affine);
    ExpectIdentityCoordinates();
    // A projection (element 11 is 1): its w column replaces the z column,
    // whose values would otherwise turn the normals.
    const Matrix4 projection{{1, 0, 3, 0, 0, 1, 7, 0, 0, 0, 9, 1, 0, 0, 0, 0}};
    // The w column is (0, 0, 1), so the result is the identity's; the z column (3, 7, 9) must not
    // be used.
    context->ComputeShadeCoords(projection);
    ExpectIdentityCoordinates();
}

TEST_F(ShadeCoordsTest, ReflectionDepthPreparesTheStoredTransformOnly) {
    const Matrix4 scaled{{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 1, 1, 1}};
    const float positions[12] = {};
    context->SetVertexSource(positions, 3, 4);
    ASSERT_TRUE(context->SetObjectTransform(scaled, one, zero, false));
    ASSERT_TRUE(context->ReserveVertices(4, 4, 0, 0));
    auto* second = static_cast<float*>(Arrays().second->data);
    // A marker value that the compute call must leave untouched.
    for (int32_t i = 0; i < 8; ++i) second[i] = 0.25f;
    context->SetFloatOption(kOptionReflectionDepth, 0.5f);
    ASSERT_TRUE(context->ComputeShadeCoords34(Transform34{}));
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(Coordinates()[i], 0.25f) << i;
    const float* t = context->transformState.storedTransform;
    // The column lengths 2, 3 and 4 are divided out, leaving ones at elements 0, 4 and 8 of the 3
    // x 3 part.
    for (int32_t i = 0; i < 9; ++i) EXPECT_NEAR(t[i], i % 4 == 0 ? 1.0f : 0.0f, 1e-4f) << i;
    // The translation stays.
    EXPECT_EQ(t[9], 1.0f);
    EXPECT_NE(HalfVectorScales(), nullptr);
}

TEST_F(ShadeCoordsTest, FailuresAnswerFalse) {
    context->SetNormalSource(nullptr, 3, 4);
    EXPECT_FALSE(context->ComputeShadeCoords34(Transform34{}));
    context->SetNormalSource(normals, 3, 4);
    // Without the sphere-map table there is nothing to prepare.
    context->SetFloatOption(kOptionReflectionDepth, 0.5f);
    // Reserved before the allowance drops to 0, so that the failure comes from the table and not
    // from the vertex arrays.
    ASSERT_TRUE(context->ReserveVertices(0, 4, 0, 0));
    MovingPortBlocks::allowance = 0;
    EXPECT_FALSE(context->ComputeShadeCoords34(Transform34{}));
}

// Source and destination are the same array, so each length must be taken before its column is
// overwritten. The first column, (3, 4, 0), has length 5 and becomes (0.6, 0.8, 0).
TEST(NormalizeTransformColumnsTest, ColumnsToUnitLengthTranslationKept) {
    float t[12] = {3, 0, 1, 4, 2, 0, 0, 0, 0, 7, 8, 9};
    NormalizeTransformColumns(t, t);
    const float expected[12] = {0.6f, 0, 1, 0.8f, 1, 0, 0, 0, 0, 7, 8, 9};
    for (int32_t i = 0; i < 12; ++i) EXPECT_NEAR(t[i], expected[i], 1e-4f) << i;
}

}  // namespace
