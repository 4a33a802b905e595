/*
 * Checks how a light transform carries light directions and positions into object space, and how
 * the view direction is derived, saved and restored. The fixture prepares one directional and one
 * point light; each test then sets a transform and reads the results from the context's transform
 * state and lights. The same transform is given as a Matrix4 and as a Transform34, and both forms
 * must agree. Axis lengths are taken out of the transform, so directions keep unit length and
 * translations are divided by the scale.
 */
#include <gtest/gtest.h>

#include "tests/render/VertexTestSupport.h"

namespace {

// FastInvSqrt keeps about 17 bits.
constexpr float kTolerance = 1e-4f;

// The pointer must give three floats. Comparisons allow for the approximate inverse square root,
// so exact equality would fail.
void ExpectTriple(const float* got, float x, float y, float z) {
    EXPECT_NEAR(got[0], x, kTolerance);
    EXPECT_NEAR(got[1], y, kTolerance);
    EXPECT_NEAR(got[2], z, kTolerance);
}

// Light 0 directional along x, light 1 a point light at (1, 0, 0) with the
// same direction.
class LightTransformTest : public VertexContextTest {
protected:
    void SetUp() override {
        VertexContextTest::SetUp();
        ASSERT_TRUE(context->SetLightCount(2));
        // The length of 2 is deliberate: the tests expect unit directions, so they also cover the
        // normalising.
        const float x[3] = {2.0f, 0.0f, 0.0f};
        const float position[3] = {1.0f, 0.0f, 0.0f};
        for (int32_t i = 0; i < 2; ++i) {
            context->ResetLight(i);
            context->SetLightDirection(i, x);
            context->SetLightPosition(i, position);
        }
        // Only light 1 changes kind, so the two lights differ in whether their position is
        // transformed.
        context->SetLightKind(1, kLightPoint);
    }
    const RenderLight& Light(int32_t i) { return *context->Light(i); }
};

TEST_F(LightTransformTest, UniformScaleAndTurn) {
    // A quarter turn about z (x goes to y), scaled by 2, moved by (2, 4, 6).
    const Matrix4 m{{0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 2, 4, 6, 1}};
    // The same values as the matrix without its fourth column: three axes of three floats, then
    // the translation.
    const Transform34 t{{0, 2, 0, -2, 0, 0, 0, 0, 2, 2, 4, 6}};
    for (int32_t form = 0; form < 2; ++form) {
        SCOPED_TRACE(form == 0 ? "Matrix4" : "Transform34");
        if (form == 0) context->SetLightTransform(m);
        else context->SetLightTransform34(t);
        EXPECT_EQ(context->transformState.nonUniform, 0);
        ExpectTriple(context->transformState.axisLengths, 2.0f, 2.0f, 2.0f);
        ExpectTriple(context->transformState.axisReciprocals, 0.5f, 0.5f, 0.5f);
        ExpectTriple(Light(0).objectDirection, 0.0f, 1.0f, 0.0f);
        ExpectTriple(Light(1).objectDirection, 0.0f, 1.0f, 0.0f);
        // (1, 0, 0) turned, plus the translation over the scale.
        ExpectTriple(Light(1).objectPosition, 1.0f, 3.0f, 3.0f);
        // A directional light's position stays where it was.
        ExpectTriple(Light(0).objectPosition, 0.0f, 0.0f, 0.0f);
    }
}

// Each translation component is divided by its own axis length: (3, 4, 8) over (1, 2, 4) is (3, 2,
// 2), and the point light's (1, 0, 0) added gives (4, 2, 2).
TEST_F(LightTransformTest, NonUniformScale) {
    const Matrix4 m{{1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 4, 0, 3, 4, 8, 1}};
    const Transform34 t{{1, 0, 0, 0, 2, 0, 0, 0, 4, 3, 4, 8}};
    const float diagonal[3] = {1.0f, 1.0f, 1.0f};
    context->SetLightDirection(0, diagonal);
    for (int32_t form = 0; form < 2; ++form) {
        SCOPED_TRACE(form == 0 ? "Matrix4" : "Transform34");
        if (form == 0) context->SetLightTransform(m);
        else context->SetLightTransform34(t);
        EXPECT_EQ(context->transformState.nonUniform, 1);
        ExpectTriple(context->transformState.axisLengths, 1.0f, 2.0f, 4.0f);
        ExpectTriple(context->transformState.axisReciprocals, 1.0f, 0.5f, 0.25f);
        // The axes are normalised: directions keep their unit length.
        const float third = 0.57735026f;
        ExpectTriple(Light(0).objectDirection, third, third, third);
        ExpectTriple(Light(1).objectPosition, 4.0f, 2.0f, 2.0f);
    }
    // Axes within 0.001 of each other count as uniform.
    const Matrix4 near{{1, 0, 0, 0, 0, 1.0009f, 0, 0, 0, 0, 0.9991f, 0, 0, 0, 0, 1}};
    // The second and third axes are each 0.0009 from the first but 0.0018 from each other, and the
    // scale still counts as uniform.
    context->SetLightTransform(near);
    EXPECT_EQ(context->transformState.nonUniform, 0);
}

// The reciprocal of a zero length is set to 0 instead of infinity. The translation of 5 along that
// axis then becomes 0, and the position stays finite.
TEST_F(LightTransformTest, ZeroAxisGivesAZeroReciprocal) {
    const Matrix4 flat{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 5, 1}};
    context->SetLightTransform(flat);
    EXPECT_EQ(context->transformState.axisReciprocals[2], 0.0f);
    EXPECT_EQ(context->transformState.nonUniform, 1);
    ExpectTriple(Light(1).objectPosition, 1.0f, 0.0f, 0.0f);
}

TEST_F(LightTransformTest, ViewDirectionFromMatrixAndTransform34) {
    const Matrix4 m{{1, 0, 0, 0, 0, 1, 0, 0, 0, 3, 4, 0, 9, 9, 9, 1}};
    const Transform34 t{{1, 0, 0, 0, 1, 0, 0, 3, 4, 9, 9, 9}};
    // The direction is the third axis, normalised: (0, 3, 4) has length 5 and gives (0, 0.6, 0.8).
    // The flag negates it, and the translation of 9s has no part in it.
    context->SetViewDirectionFromMatrix(m, false);
    ExpectTriple(context->GetViewDirection(), 0.0f, 0.6f, 0.8f);
    context->SetViewDirectionFromMatrix(m, true);
    ExpectTriple(context->GetViewDirection(), 0.0f, -0.6f, -0.8f);
    context->SetViewDirectionFromTransform34(t, false);
    ExpectTriple(context->GetViewDirection(), 0.0f, 0.6f, 0.8f);
    context->SetViewDirectionFromTransform34(t, true);
    ExpectTriple(context->GetViewDirection(), 0.0f, -0.6f, -0.8f);
    // Set directly, the direction is taken as given.
    const float given[3] = {0.0f, 0.0f, -2.0f};
    context->SetViewDirection(given);
    ExpectTriple(context->GetViewDirection(), 0.0f, 0.0f, -2.0f);
}

TEST_F(LightTransformTest, RestoreStateBringsTheViewDirectionBack) {
    const float saved[3] = {0.0f, 0.6f, 0.8f};
    context->SetViewDirection(saved);
    VertexArrayStore* snapshot = nullptr;
    // SaveState fills the pointer with a snapshot that the caller owns. RestoreState does not
    // consume it, so FreeState has to follow.
    context->SaveState(&snapshot);
    ASSERT_NE(snapshot, nullptr);
    // The third axis is (1, 0, 0), which the negating flag turns into (-1, 0, 0), clearly
    // different from the saved direction.
    const Matrix4 nested{{1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}};
    context->SetViewDirectionFromMatrix(nested, true);
    ExpectTriple(context->GetViewDirection(), -1.0f, 0.0f, 0.0f);
    context->RestoreState(snapshot);
    ExpectTriple(context->GetViewDirection(), 0.0f, 0.6f, 0.8f);
    context->FreeState(&snapshot);
}

}  // namespace
