// The collision pass end to end: props read from a scene file, collision
// switched on, one evaluation.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "engine/actors/Actor.h"
#include "engine/scene/CollisionScene.h"
#include "engine/scene/Scene.h"
#include "tests/engine/scenefile/SceneFileTestSupport.h"

namespace {

class CollisionSceneFileTest : public SceneFileTest {};

// Three props of inline geometry:
// - "grid": the 3 x 3 vertices (i, j, 0), i, j in 0..2, as four quads;
//   quad (i, j) is polygon 2j + i, fanned into (c0 c1 c2) and (c0 c2 c3).
// - "quad": one quad in the plane x = 0.5, (y, z) corners (-1, -1),
//   (3.5, -1), (3.5, 1), (-1, 1); fanned into T1 = (-1,-1) (3.5,-1) (3.5,1)
//   and T2 = (-1,-1) (3.5,1) (-1,1).
// - "far": a unit square at x = 50, touching nothing.
// Along the line x = 0.5, z = 0 the grid's triangles of x <= 1 cover y in
// [0, 0.5] and [0.5, 1] (quad 0) and [1, 1.5] and [1.5, 2] (quad 2); those
// of quads 1 and 3 lie at x >= 1 and never reach the plane x = 0.5. The
// diagonal of "quad" runs from (y, z) = (-1, -1) to (3.5, 1) and crosses
// z = 0 at y = -1 + 4.5 / 2 = 1.25, so T2 covers y in [-1, 1.25] and T1
// [1.25, 3.5]. T2 then meets three grid triangles ([0, 0.5], [0.5, 1],
// [1, 1.5]) and T1 two ([1, 1.5], [1.5, 2]): five contacts, all between
// the grid (slot 0, the first prop added) and the quad (slot 1), naming
// grid polygons 0 and 2 and quad polygon 0. The grid's box and the quad's
// overlap; the far square's box meets neither.
constexpr char kCollidingProps[] =
    "{\nversion\n{\nnumber 4.01\n}\n"
    "prop grid\n{\ngeomCustom\n{\nnumbVerts 9\n"
    "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 0 1 0\nv 1 1 0\nv 2 1 0\nv 0 2 0\nv 1 2 0\nv 2 2 0\n"
    "f 1 2 5 4\nf 2 3 6 5\nf 4 5 8 7\nf 5 6 9 8\n}\n}\n"
    "prop quad\n{\ngeomCustom\n{\nnumbVerts 4\n"
    "v 0.5 -1 -1\nv 0.5 3.5 -1\nv 0.5 3.5 1\nv 0.5 -1 1\nf 1 2 3 4\n}\n}\n"
    "prop far\n{\ngeomCustom\n{\nnumbVerts 4\n"
    "v 50 0 0\nv 51 0 0\nv 51 1 0\nv 50 1 0\nf 1 2 3 4\n}\n}\n"
    "doc\n{\naddActor grid\naddActor quad\naddActor far\n}\n}\n";

TEST_F(CollisionSceneFileTest, PropsOfASceneFileTouchInFiveTrianglePairs) {
    ASSERT_EQ(ReadText(kCollidingProps), 0);
    Scene& scene = *scene_;
    Actor* grid = scene.FindActorByName("grid");
    Actor* quad = scene.FindActorByName("quad");
    Actor* far = scene.FindActorByName("far");
    ASSERT_TRUE(grid && quad && far);

    scene.collisionOn = 1;
    scene.UpdateAll();
    EXPECT_EQ(scene.Evaluate(&scene.matrices[0], false, false, true), 0);

    CollisionScene* inUse = scene.collisionScenes[0];
    ASSERT_NE(inUse, nullptr);
    EXPECT_EQ(inUse, scene.collisionScenes[2]);  // the mesh scene
    EXPECT_EQ(inUse->FindActor(grid), 0);
    EXPECT_EQ(inUse->FindActor(quad), 1);
    EXPECT_EQ(inUse->FindActor(far), 2);
    EXPECT_EQ(scene.CollisionContactCount(), 5);
    std::set<std::pair<int32_t, int32_t>> polygons;
    for (int32_t k = 0; k < inUse->report->count; ++k) {
        const CollisionContact& c = inUse->report->contacts[k];
        EXPECT_EQ(c.id1, 0);
        EXPECT_EQ(c.id2, 1);
        polygons.insert({c.polygon1, c.polygon2});
    }
    EXPECT_EQ(polygons, (std::set<std::pair<int32_t, int32_t>>{{0, 0}, {2, 0}}));
    const bool gridTouches[4] = {true, false, true, false};
    for (int32_t p = 0; p < 4; ++p) EXPECT_EQ(inUse->IsPolygonInContact(grid, p), gridTouches[p]) << p;
    EXPECT_TRUE(inUse->IsPolygonInContact(quad, 0));
    EXPECT_FALSE(inUse->IsPolygonInContact(far, 0));
}

}  // namespace
