#include "engine/scene/CollisionObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "engine/actors/ActorGeometrySource.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/GeometryCache.h"
#include "engine/scene/CollisionScene.h"
#include "tests/engine/actors/ActorFilesTestSupport.h"
#include "tests/engine/scene/CollisionTestScenes.h"

namespace {

class CollisionObjectFilesTest : public ActorFilesTest {
protected:
    void SetUp() override {
        ActorFilesTest::SetUp();
        GetFileIoState().geometryCache = &cache_;
        GetSceneState().CurrentScene = scene_.get();
    }
    void TearDown() override {
        GetSceneState().CurrentScene = nullptr;
        GetFileIoState().geometryCache = nullptr;
        ActorFilesTest::TearDown();
    }
    // Every contact's triangle of object id names vertices of that object's
    // current geometry.
    static void ExpectContactsInside(const CollisionReport& report, int32_t id, int32_t vertexCount) {
        for (int32_t k = 0; k < report.count; ++k) {
            const CollisionContact& c = report.contacts[k];
            if (c.id1 == id) {
                EXPECT_LT(std::max({c.a1, c.b1, c.c1}), vertexCount);
            }
            if (c.id2 == id) {
                EXPECT_LT(std::max({c.a2, c.b2, c.c2}), vertexCount);
            }
        }
    }
    GeometryCache cache_;
};

// A prop switches its mesh between passes, as its geometry channel does in
// mid-animation: the 8 x 8 grid (81 vertices, 128 triangles) becomes the
// triangle (0 0 0) (2 0 0) (0 2 0) of an OBJ alternate and back. The
// crossing quad (plane x = 0.5) meets the triangle along y in [0, 1.5],
// which both its triangles cover in part (split at y = 1.25): 2 contacts.
TEST_F(CollisionObjectFilesTest, AGeometrySwitchInMidAnimationRebuildsTheTriangles) {
    const std::string tri = VorizFile("tri.obj", kTriangleObj);
    Actor* switching = NewProp("switching");
    ASSERT_EQ(switching->SetGeometry(MakeGrid(8, -4.0f, -4.0f, 0.0f), nullptr, true), 0);
    auto* record = new AlternateGeom;
    std::strcpy(record->blockName, "tri");
    std::strcpy(record->path, tri.c_str());
    switching->AddAlternateGeom(record);
    Actor* quad = NewProp("quad");
    ASSERT_EQ(quad->SetGeometry(MakeCrossingQuad(), nullptr, true), 0);

    CollisionScene manager;
    ASSERT_EQ(manager.AddActor(switching), 0);
    ASSERT_EQ(manager.AddActor(quad), 0);
    ASSERT_EQ(manager.Collide(), 0);
    CollisionObject* object = manager.ObjectAt(0);
    EXPECT_EQ(object->mesh->triangleCount, 128);
    const int32_t onTheGrid = manager.report->count;
    EXPECT_GT(onTheGrid, 2);

    switching->SwitchGeometry(1);
    ASSERT_EQ(switching->geometry->vertexCount, 3);
    MoveTo(switching, 0.0f, 0.0f, 0.0f);
    ASSERT_EQ(manager.Collide(), 0);
    EXPECT_EQ(object->geometry, switching->geometry);
    EXPECT_EQ(object->mesh->triangleCount, 1);
    EXPECT_EQ(manager.report->count, 2);
    ExpectContactsInside(*manager.report, 0, 3);
    EXPECT_EQ(manager.ShadowFactor(nullptr, Vec3{}), kLit);

    switching->SwitchGeometry(0);
    MoveTo(switching, 0.0f, 0.0f, 0.0f);
    ASSERT_EQ(manager.Collide(), 0);
    EXPECT_EQ(object->mesh->triangleCount, 128);
    EXPECT_EQ(manager.report->count, onTheGrid);
    ExpectContactsInside(*manager.report, 0, 81);
}

}  // namespace
