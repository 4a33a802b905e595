/*
 * Checks the guide meshes a figure builds from canonType, its height in heads, and from the
 * geometry of its hip and chest. Each build call returns 1 and leaves a mesh with its working
 * copy, or returns 0 and leaves both pointers null, even if an earlier build had filled them.
 */
#include <gtest/gtest.h>

#include "engine/figures/Figure.h"
#include "engine/math/Geometry.h"
#include "engine/math/WorkingCopy.h"
#include "engine/names/LocalizedNamesTesting.h"
#include "engine/names/NamesState.h"
#include "tests/engine/figures/FigureTestSupport.h"

namespace {

class FigureGuidesTest : public FigureModelTest {};

TEST_F(FigureGuidesTest, BoxAndHeadGuidesFollowTheHeadCount) {
    Figure* f = NewFigure("Figure 1");
    // In these cases there is one rectangle more than the head count rounded up: 6.3 gives 7 + 1 =
    // 8, and 8 gives 9. The box top is 0.0875 per head, so 9 gives 0.7875, except for the 4-head
    // row, which is lower. With a count ending in one half, the first step is half a head.
    struct Case {
        float canonType;
        float boxTop;
        int32_t rectangles;
        float head;
        float halfWidth;
        float secondHeight;
    } cases[] = {
        {8.0f, 0.7f, 9, 0.08495145f, 0.08495145f * 1.16666f, 0.08495145f},
        {4.0f, 0.2333331f, 5, 0.058333274f, 0.058333274f, 0.058333274f},
        {9.0f, 0.7875f, 10, 0.0875f, 0.0875f * 1.3333f, 0.0875f},
        {7.5f, 7.5f * 0.0875f, 9, 0.08225f, 0.08225f, 0.5f * 0.08225f},
        {8.5f, 8.5f * 0.0875f, 10, 0.0875f, 0.0875f * 1.16666f, 0.5f * 0.0875f},
        {6.3f, 6.3f * 0.0875f, 8, 0.0875f, 0.0875f, 0.0875f},
    };
    for (const Case& c : cases) {
        f->canonType = c.canonType;
        ASSERT_EQ(f->BuildGuideBox(), 1);
        ASSERT_EQ(f->BuildHeadGuides(), 1);
        const Geometry* box = f->guideBoxGeometry;
        ASSERT_EQ(box->vertexCount, 8);
        EXPECT_EQ(box->polygonCount, 12);
        EXPECT_FLOAT_EQ(box->vertices[2].y, c.boxTop) << c.canonType;
        EXPECT_FLOAT_EQ(box->vertices[0].y, 0.0f);
        const Geometry* heads = f->headGuideGeometry;
        EXPECT_EQ(heads->vertexCount, 4 * c.rectangles) << c.canonType;
        EXPECT_EQ(heads->polygonCount, 4 * c.rectangles) << c.canonType;
        // Vertices come four to a rectangle, so vertex 4 starts the second one and its height is
        // the first step.
        EXPECT_FLOAT_EQ(heads->vertices[4].y, c.secondHeight) << c.canonType;
        EXPECT_FLOAT_EQ(heads->vertices[1].x, c.halfWidth) << c.canonType;
        EXPECT_FLOAT_EQ(heads->vertices[0].z, 0.75f * c.head) << c.canonType;
        // The last two rectangles are compared because their gap is a whole head even where the
        // first step is half of one.
        const int32_t last = heads->vertexCount - 4;
        EXPECT_NEAR(heads->vertices[last].y - heads->vertices[last - 4].y, c.head, 1e-6f) << c.canonType;
        EXPECT_NE(f->guideBoxCopy, nullptr);
        EXPECT_NE(f->headGuideCopy, nullptr);
    }
}

TEST_F(FigureGuidesTest, AFailedBuildLeavesNeitherMeshNorCopy) {
    Figure* f = NewFigure("Figure 1");
    // NewFigure has already built the guides, so the failed builds below have something old to
    // drop.
    ASSERT_NE(f->guideBoxCopy, nullptr);
    {
        RefusingArrays refusing;
        EXPECT_EQ(f->BuildGuideBox(), 0);
        EXPECT_EQ(f->BuildHeadGuides(), 0);
    }
    EXPECT_EQ(f->guideBoxGeometry, nullptr);
    EXPECT_EQ(f->guideBoxCopy, nullptr);
    EXPECT_EQ(f->headGuideGeometry, nullptr);
    EXPECT_EQ(f->headGuideCopy, nullptr);
    EXPECT_EQ(f->BuildGuideBox(), 1);
}

TEST_F(FigureGuidesTest, AHugeHeadCountFailsInsteadOfRunningOn) {
    Figure* f = NewFigure("Figure 1");
    // So many heads would need more rectangles than memory can hold, so the build must refuse
    // before it starts adding them.
    f->canonType = 1e30f;
    EXPECT_EQ(f->BuildHeadGuides(), 0);
    EXPECT_EQ(f->headGuideGeometry, nullptr);
    EXPECT_EQ(f->headGuideCopy, nullptr);
}

TEST_F(FigureGuidesTest, HipAndShoulderMarksSitOnTheirParts) {
    // The parts are found by their localised display names.
    NamesStateScope names;
    SetLocalizedNameForTesting(1024, 6, "Hip");
    SetLocalizedNameForTesting(1024, 4, "Chest");
    Figure* f = NewFigure("Figure 1");
    // Without a matching part the build fails and leaves the mark null.
    EXPECT_EQ(f->BuildHipMark(), 0);  // no hip
    EXPECT_EQ(f->hipMarkGeometry, nullptr);
    Actor* root = NewRoot(f);
    Actor* hip = NewPart(f, "Hip", root);
    hip->geometry = PointMesh({{0.0f, 0.9f, 0.0f}, {0.1f, 1.05f, 0.0f}});
    Actor* chest = NewPart(f, "Chest", hip);
    chest->geometry = PointMesh({{0.0f, 1.1f, 0.0f}, {0.0f, 1.4f, 0.0f}});
    ASSERT_EQ(f->BuildHipMark(), 1);
    ASSERT_EQ(f->BuildShoulderMark(), 1);
    struct Case {
        const Geometry* mark;
        // The highest y among the part's points: 1.05 of 0.9 and 1.05 for the hip, 1.4 of 1.1 and
        // 1.4 for the chest.
        float top;
    } cases[] = {{f->hipMarkGeometry, 1.05f}, {f->shoulderMarkGeometry, 1.4f}};
    for (const Case& c : cases) {
        ASSERT_EQ(c.mark->vertexCount, 4);
        EXPECT_EQ(c.mark->polygonCount, 4);
        for (int32_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(c.mark->vertices[i].y, c.top);
        // The mark's size does not come from the part: the chest points have no width at all, yet
        // its mark also reaches x = 0.1.
        EXPECT_FLOAT_EQ(c.mark->vertices[1].x, 0.1f);
        EXPECT_FLOAT_EQ(c.mark->vertices[2].z, -0.03f);
    }
    EXPECT_NE(f->hipMarkCopy, nullptr);
    EXPECT_NE(f->shoulderMarkCopy, nullptr);
}

}  // namespace
