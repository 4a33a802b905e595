// The vertex transform and projection: parallel and perspective matrices
// with the viewport folded in, the near-plane flag, single points, depth
// scales and the screen bounds of boxes. Expected values are worked by
// hand from the coefficients.
#include <gtest/gtest.h>

#include <limits>

#include "render/context/RenderContext.h"
#include "tests/render/VertexTestSupport.h"

namespace {

using TransformTest = VertexContextTest;

void ExpectTriple(const float* actual, float x, float y, float z, const char* what) {
    EXPECT_EQ(actual[0], x) << what;
    EXPECT_EQ(actual[1], y) << what;
    EXPECT_EQ(actual[2], z) << what;
}

// w column (0, 0, 0, 1): no divide, the third value 1/Z. Matrix: x * 2,
// y * 3, translation (1, 2, 5); offset (10, 20); depth scale 8 on z.
// Z = (z + 5) * 8 + 0.000001, and 0.000001 vanishes next to 40.
TEST_F(TransformTest, AWColumnOfZerosProjectsInParallel) {
    const Matrix4 m{{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 1, 2, 5, 1}};
    const float points[] = {1, 1, 1, -2, 0.5f, 3, 0, 0, -4.9375f};
    context->SetVertexSource(points, 3, 3);
    ASSERT_TRUE(context->SetObjectTransform(m, one, Vec3{10, 20, 0}, false));
    EXPECT_TRUE(context->IsParallelProjection());
    const float* eye = context->GetEyeVertices();
    const float* projected = context->GetScreenVertices();
    struct Case {
        const char* name;
        float x, y, depth;
    };
    const Case cases[] = {
        {"(1, 1, 1)", 13.0f, 25.0f, 48.0f},
        {"(-2, 0.5, 3)", 7.0f, 23.5f, 64.0f},
        {"(0, 0, -4.9375)", 11.0f, 22.0f, 0.5f},
    };
    for (int32_t i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        ExpectTriple(eye + 3 * i, c.x, c.y, c.depth, c.name);
        ExpectTriple(projected + 3 * i, c.x, c.y, 1.0f / c.depth, c.name);
    }
    EXPECT_TRUE(context->IsNearClipping());  // the last depth is 0.5
    // The stored transform is columns 0, 1 and 2.
    const float stored[12] = {2, 0, 0, 0, 3, 0, 0, 0, 1, 1, 2, 5};
    for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(context->transformState.storedTransform[i], stored[i]) << i;
    EXPECT_EQ(context->raster.softwareKind, 1);
}

// Perspective (w = z) with everything folded in: scale (4, 4, 1) times the
// viewport scale (2, 3, 1) = (8, 12, 1); offset (100, 50) + viewport offset
// (10, 20) + sample shift (0.5, 0.25) = (110.5, 70.25); zoom 2 makes
// (16, 24) and (221, 140.5); depth scale 8 makes V (128, 192, 8). The
// offset folds into row 2: 221 x 8 = 1768, 140.5 x 8 = 1124.
TEST_F(TransformTest, PerspectiveFoldsViewportSampleShiftAndZoom) {
    const float viewportScale[3] = {2, 3, 1};
    const float viewportOffset[3] = {10, 20, 0};
    context->SetViewportScale(viewportScale);
    context->SetViewportOffset(viewportOffset);
    context->buffers.sampleShift[0] = 0.5f;
    context->buffers.sampleShift[1] = 0.25f;
    context->transformState.viewportZoom = 2.0f;
    const float points[] = {1, 2, 4, 0, 0, 1, -3, 1, 2};
    context->SetVertexSource(points, 3, 3);
    ASSERT_TRUE(context->SetObjectTransform(perspective, Vec3{4, 4, 1}, Vec3{100, 50, 0}, false));
    EXPECT_FALSE(context->IsParallelProjection());
    EXPECT_FALSE(context->IsNearClipping());
    const float* eye = context->GetEyeVertices();
    const float* projected = context->GetScreenVertices();
    // (1, 2, 4): W 32, X 128 + 4 x 1768 = 7200, Y 2 x 192 + 4 x 1124 = 4880.
    ExpectTriple(eye, 7200.0f, 4880.0f, 32.0f, "(1, 2, 4) eye");
    ExpectTriple(projected, 225.0f, 152.5f, 0.03125f, "(1, 2, 4)");
    // (0, 0, 1): the screen offset itself.
    ExpectTriple(eye + 3, 1768.0f, 1124.0f, 8.0f, "(0, 0, 1) eye");
    ExpectTriple(projected + 3, 221.0f, 140.5f, 0.125f, "(0, 0, 1)");
    // (-3, 1, 2): W 16, X -384 + 3536 = 3152, Y 192 + 2248 = 2440.
    ExpectTriple(projected + 6, 197.0f, 152.5f, 0.0625f, "(-3, 1, 2)");
    // The stored transform is columns 0, 1 and 3.
    const float stored[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(context->transformState.storedTransform[i], stored[i]) << i;
    // The pipelines took the zero vector.
    EXPECT_EQ(Pipeline().offsetVector[0], 0.0f);
}

// W = 0.0625 x 8 = 0.5 is nearer than 1.0: the clipping pipeline draws.
TEST_F(TransformTest, OneVertexNearerThanTheNearDistanceChoosesClipping) {
    const float points[] = {0, 0, 4, 1, 0, 0.0625f, 0, 1, 4};
    const uint32_t triangle[3] = {0, 1, 2};
    context->SetVertexSource(points, 3, 3);
    ASSERT_TRUE(context->SetObjectTransform(perspective, one, zero, false));
    EXPECT_EQ(context->GetEyeVertices()[5], 0.5f);
    EXPECT_TRUE(context->IsNearClipping());
    CountDraws();
    EXPECT_TRUE(context->DrawTriangleList(triangle, 1, nullptr));
    EXPECT_EQ(clipping.draws, 1);
    EXPECT_EQ(direct.draws, 0);

    const float far[] = {0, 0, 4, 1, 0, 0.125f, 0, 1, 4};  // W exactly 1.0
    context->SetVertexSource(far, 3, 3);
    ASSERT_TRUE(context->SetObjectTransform(perspective, one, zero, false));
    EXPECT_FALSE(context->IsNearClipping());
    EXPECT_TRUE(context->DrawTriangleList(triangle, 1, nullptr));
    EXPECT_EQ(direct.draws, 1);
}

TEST_F(TransformTest, KeepLastEyeOnlyWritesTheFirstEntry) {
    const float points[] = {1, 0, 0, 2, 0, 0, 3, 0, 0};
    context->SetVertexSource(points, 3, 3);
    ASSERT_TRUE(context->SetObjectTransform(identity, one, zero, true));
    const float* eye = context->GetEyeVertices();
    EXPECT_EQ(eye[0], 3.0f);
    EXPECT_EQ(eye[3], 0.0f);
    EXPECT_EQ(eye[6], 0.0f);
    const float* projected = context->GetScreenVertices();
    EXPECT_EQ(projected[0], 1.0f);
    EXPECT_EQ(projected[3], 2.0f);
    EXPECT_EQ(projected[6], 3.0f);
}

TEST_F(TransformTest, PerVertexFloatsReachTheShadingPointCount) {
    const float points[] = {0, 0, 4, 1, 0, 4};
    const float normals[15] = {};
    context->SetVertexSource(points, 3, 2);
    context->SetNormalSource(normals, 3, 5);
    ASSERT_TRUE(context->SetObjectTransform(perspective, one, zero, false));
    const float* floats = context->vertexArrays.boundFloats;
    EXPECT_EQ(context->vertexArrays.boundFloatCount, 9u);
    for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(floats[i], i < 5 ? -88.0f : 0.0f) << i;
}

// T = (1 .. 9 | 10, 11, 40), depth scale 1; the point (1, 0, 0).
// Parallel: Z = 3 + 40 (+ 0.000001, lost). Perspective: W = 3 + 40. Either
// way the stored transform is T itself.
TEST_F(TransformTest, TwelveFloatTransformsExpandByTheProjectionFlag) {
    context->SetDepthScale(1.0f);
    Transform34 t;
    const float values[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 40};
    for (int32_t i = 0; i < 12; ++i) t.m[i] = values[i];
    const float points[] = {1, 0, 0, 0, 0, 0};
    context->SetVertexSource(points, 3, 2);

    context->SetParallelProjection(1);
    ASSERT_TRUE(context->SetObjectTransform34(t, one, zero, true));
    EXPECT_TRUE(context->IsParallelProjection());
    const float* eye = context->GetEyeVertices();
    const float* projected = context->GetScreenVertices();
    ExpectTriple(eye, 10.0f, 11.0f, 40.0f, "parallel, the last point into the first entry");
    EXPECT_EQ(eye[3], 0.0f);
    ExpectTriple(projected, 11.0f, 13.0f, 1.0f / 43.0f, "parallel (1, 0, 0)");
    for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(context->transformState.storedTransform[i], values[i]) << i;

    context->SetParallelProjection(0);
    ASSERT_TRUE(context->SetObjectTransform34(t, one, zero, true));  // the keep flag is dropped
    EXPECT_FALSE(context->IsParallelProjection());
    eye = context->GetEyeVertices();
    projected = context->GetScreenVertices();
    ExpectTriple(eye, 11.0f, 13.0f, 43.0f, "perspective (1, 0, 0) eye");
    ExpectTriple(eye + 3, 10.0f, 11.0f, 40.0f, "perspective (0, 0, 0) eye");
    const float q = 1.0f / 43.0f;
    ExpectTriple(projected, 11.0f * q, 13.0f * q, q, "perspective (1, 0, 0)");
    for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(context->transformState.storedTransform[i], values[i]) << i;
}

TEST_F(TransformTest, SinglePointsInBothProjections) {
    struct Case {
        const char* name;
        uint8_t parallel;
        float point[3];
        float dx, dy;
        float expected[3];
    };
    const Case cases[] = {
        {"perspective", 0, {4, 6, 2}, 0, 0, {2, 3, 0.5f}},
        {"perspective, offset", 0, {4, 6, 2}, 1, -1, {3, 2, 0.5f}},
        {"parallel", 1, {4, 6, 2}, 0, 0, {4, 6, 0.5f}},
        {"parallel, offset", 1, {4, 6, 2}, 0.5f, 2, {4.5f, 8, 0.5f}},
        {"parallel at z = 0", 1, {4, 6, 0}, 0, 0, {4, 6, 0}},
    };
    for (const Case& c : cases) {
        context->SetParallelProjection(c.parallel);
        float out[3] = {-1, -1, -1};
        if (c.dx == 0 && c.dy == 0) context->ProjectPoint(c.point, out);
        else context->ProjectPointOffset(c.point, c.dx, c.dy, out);
        ExpectTriple(out, c.expected[0], c.expected[1], c.expected[2], c.name);
    }
}

TEST_F(TransformTest, DepthScaleAndItsReciprocal) {
    EXPECT_EQ(context->ReciprocalScaledDepth(0.0f), 0.0f);
    EXPECT_EQ(context->ReciprocalScaledDepth(0.5f), 0.25f);  // 1 / (0.5 x 8)
    context->SetDepthScale(0.01f);
    EXPECT_EQ(context->GetDepthScale(), 0.03125f);
    EXPECT_EQ(context->transformState.depthScaleInv, 32.0f);
    context->SetDepthScale(0.5f);
    EXPECT_EQ(context->transformState.depthScaleInv, 2.0f);
    context->SetDepthScale(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(context->GetDepthScale(), 0.03125f);
}

// Boxes under w = z with depth scale 1, so that eye space is the box's own.
class BoxTest : public TransformTest {
protected:
    void SetUp() override {
        TransformTest::SetUp();
        context->SetDepthScale(1.0f);
    }
    static void ExpectBox(const ScreenBox& box, const float (&expected)[6], const char* what) {
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(box.min[i], expected[i]) << what << " min " << i;
            EXPECT_EQ(box.max[i], expected[3 + i]) << what << " max " << i;
        }
    }
};

TEST_F(BoxTest, ABoxBehindTheViewerIsInvisible) {
    ScreenBox box;
    box.Set(5, 5, 5, 6, 6, 6);
    EXPECT_FALSE(context->ProjectBox(perspective, one, zero, Vec3{-1, -1, -5}, Vec3{1, 1, -2}, &box));
    ExpectBox(box, {0, 0, 0, 0, 0, 0}, "behind");
    EXPECT_FALSE(context->ProjectBox(perspective, one, zero, Vec3{-1, -1, -5}, Vec3{1, 1, -2}, nullptr));
}

TEST_F(BoxTest, ABoxInFrontGivesItsCornersBounds) {
    ScreenBox box;
    ASSERT_TRUE(context->ProjectBox(perspective, one, zero, Vec3{-1, -2, 2}, Vec3{1, 2, 4}, &box));
    ExpectBox(box, {-0.5f, -1, 0.25f, 0.5f, 1, 0.5f}, "in front");
    // The same transform as 12 floats, expanded for perspective.
    Transform34 t;
    ScreenBox box34;
    ASSERT_TRUE(context->ProjectBox34(t, one, zero, Vec3{-1, -2, 2}, Vec3{1, 2, 4}, &box34));
    ExpectBox(box34, {-0.5f, -1, 0.25f, 0.5f, 1, 0.5f}, "in front, 12 floats");
    // The vertex arrays are not touched.
    EXPECT_EQ(context->GetEyeVertices(), nullptr);
}

// Corners at z = 2.5 project to x / 2.5; the four at z = 0.5 are nearer
// than 1 and add where their edges to the far corners cross z = 1
// (t = 0.25): the points (x, y, 1) of the near face's corners. Turned into
// a diamond (x + y, y - x), each of the four bounds comes from one
// crossing alone, so a wrong neighbour shows.
TEST_F(BoxTest, ABoxStraddlingTheNearDistanceIncludesItsEdgeCrossings) {
    const float q = 1.0f / 2.5f;
    const Matrix4 diamond{{1, -1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0}};
    struct Case {
        const char* name;
        const Matrix4* m;
        Vec3 a, b;
        float expected[6];
        float farCornerX;  // corner 0 alone
    };
    const Case cases[] = {
        {"upright", &perspective, {-1, -2, 0.5f}, {3, 1, 2.5f}, {-1, -2, q, 3, 1, 1}, 3.0f * q},
        {"diamond", &diamond, {-1, -1, 0.5f}, {1, 1, 2.5f}, {-2, -2, q, 2, 2, 1}, 2.0f * q},
    };
    for (const Case& c : cases) {
        ScreenBox box;
        context->SetParallelProjection(1);
        ASSERT_TRUE(context->ProjectBox(*c.m, one, zero, c.a, c.b, &box)) << c.name;
        ExpectBox(box, c.expected, c.name);
        EXPECT_TRUE(context->IsParallelProjection()) << c.name;  // set from the matrix only for the call
        EXPECT_EQ(context->transformState.boxOut2[0][0], c.farCornerX) << c.name;
    }
}

}  // namespace
