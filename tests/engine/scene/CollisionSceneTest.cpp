#include "engine/scene/CollisionScene.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "engine/figures/Light.h"
#include "tests/engine/scene/CollisionTestScenes.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

class CollisionSceneTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        GetSceneState().CurrentScene = &scene_;
    }
    void TearDown() override {
        manager_.reset();
        GetSceneState().CurrentScene = nullptr;
        ModelTest::TearDown();
    }
    std::set<std::pair<int32_t, int32_t>> ContactIds() const {
        std::set<std::pair<int32_t, int32_t>> ids;
        for (int32_t k = 0; k < manager_->report->count; ++k)
            ids.insert({manager_->report->contacts[k].id1, manager_->report->contacts[k].id2});
        return ids;
    }

    Scene scene_{nullptr, nullptr};
    std::unique_ptr<CollisionScene> manager_ = std::make_unique<CollisionScene>();
};

TEST_F(CollisionSceneTest, SlotsDoubleWhenFullAndAreReusedAfterARemoval) {
    std::vector<Prop*> props;
    for (int i = 0; i < 101; ++i) {
        props.push_back(AddMeshProp(scene_, ("p" + std::to_string(i)).c_str(), MakeSquare(3.0f * float(i))));
        ASSERT_EQ(manager_->AddActor(props.back()), 0);
        EXPECT_EQ(manager_->slotCapacity, i < 100 ? 100 : 200) << i;
    }
    EXPECT_EQ(manager_->FindActor(props[100]), 100);
    EXPECT_EQ(manager_->objectCount, 101);
    EXPECT_EQ(manager_->AddActor(props[5]), 0);  // already there: keeps its slot
    EXPECT_EQ(manager_->objectCount, 101);

    ASSERT_EQ(manager_->RemoveActor(props[0]), 0);
    EXPECT_EQ(manager_->ObjectAt(0), nullptr);
    EXPECT_EQ(manager_->world.BoxOf(0), nullptr);
    EXPECT_EQ(manager_->objectCount, 100);
    Prop* late = AddMeshProp(scene_, "late", MakeSquare(-10.0f));
    ASSERT_EQ(manager_->AddActor(late), 0);
    EXPECT_EQ(manager_->FindActor(late), 0);
    EXPECT_EQ(manager_->ObjectAt(0)->id, 0);
    Prop* next = AddMeshProp(scene_, "next", MakeSquare(-20.0f));
    ASSERT_EQ(manager_->AddActor(next), 0);
    EXPECT_EQ(manager_->FindActor(next), 101);
}

TEST_F(CollisionSceneTest, LookupsSwitchesAndPairsAnswerForRegisteredActorsOnly) {
    Prop* a = AddMeshProp(scene_, "a", MakeSquare());
    Prop* b = AddMeshProp(scene_, "b", MakeSquare(5.0f));
    Prop* absent = AddMeshProp(scene_, "absent", MakeSquare(9.0f));
    ASSERT_EQ(manager_->AddActor(a), 0);
    ASSERT_EQ(manager_->AddActor(b), 0);
    EXPECT_EQ(manager_->FindActor(nullptr), -1);
    EXPECT_EQ(manager_->FindActor(absent), -1);
    EXPECT_EQ(manager_->FindActor(b), 1);

    EXPECT_EQ(manager_->DisableActor(b), 0);
    EXPECT_EQ(manager_->ObjectAt(1)->active, 0);
    EXPECT_EQ(manager_->EnableActor(b), 0);
    EXPECT_EQ(manager_->ObjectAt(1)->active, 1);

    struct Case {
        const char* label;
        Actor* first;
        Actor* second;
        int32_t result;
    };
    const Case cases[] = {
        {"enable absent", absent, nullptr, kCollisionNotRegistered},
        {"exclude self", a, a, 0},
        {"exclude absent", a, absent, kCollisionNotRegistered},
        {"include absent", absent, b, kCollisionNotRegistered},
    };
    EXPECT_EQ(manager_->EnableActor(absent), kCollisionNotRegistered);
    EXPECT_EQ(manager_->DisableActor(nullptr), kCollisionNotRegistered);
    EXPECT_EQ(manager_->RemoveActor(absent), kCollisionNotRegistered);
    for (const Case& c : cases) {
        if (!c.second) continue;
        EXPECT_EQ(manager_->ExcludePair(c.first, c.second), c.result) << c.label;
        EXPECT_EQ(manager_->IncludePair(c.first, c.second), c.result) << c.label;
    }
    EXPECT_EQ(manager_->excludedPairs.ListOf(0), nullptr);  // self gave nothing
    EXPECT_EQ(manager_->ExcludePair(b, a), 0);
    EXPECT_TRUE(manager_->excludedPairs.Contains(0, 1));
    EXPECT_EQ(manager_->IncludePair(a, b), 0);
    EXPECT_FALSE(manager_->excludedPairs.Contains(0, 1));
}

TEST_F(CollisionSceneTest, ADestroyedActorLeavesAndAManagerUnlinksOnItsEnd) {
    Prop* a = AddMeshProp(scene_, "a", MakeSquare());
    Prop* b = AddMeshProp(scene_, "b", MakeSquare(0.5f));
    ASSERT_EQ(manager_->AddActor(a), 0);
    ASSERT_EQ(manager_->AddActor(b), 0);
    ASSERT_EQ(manager_->ExcludePair(a, b), 0);
    EXPECT_TRUE(a->RefersTo(manager_.get()));
    EXPECT_TRUE(manager_->HasDependant(a));

    scene_.actors->Remove(a);
    delete a;
    EXPECT_EQ(manager_->ObjectAt(0), nullptr);
    EXPECT_EQ(manager_->objectCount, 1);
    EXPECT_EQ(manager_->world.BoxOf(0), nullptr);
    EXPECT_FALSE(manager_->excludedPairs.Contains(0, 1));
    EXPECT_EQ(manager_->Collide(), 0);  // the empty slot is skipped
    EXPECT_EQ(manager_->report->count, 0);

    manager_.reset();
    EXPECT_EQ(b->References() ? b->References()->Count() : 0, 0);
}

// Two props: a 2 x 2 grid at the origin and a quad crossing it in the plane
// x = 0.5 (CollisionTestScenes.h). Along the line x = 0.5, z = 0 the grid's
// triangles cover y in [0, 0.5] and [0.5, 1] (quad 0) and [1, 1.5] and
// [1.5, 2] (quad 2); the quad's triangles cover [1.25, 3.5] and [-1, 1.25].
// So its second triangle touches three grid triangles and its first two:
// five contacts, grid polygons 0 and 2 and quad polygon 0 in contact.
class CollisionPassTest : public CollisionSceneTest {
protected:
    void SetUp() override {
        CollisionSceneTest::SetUp();
        grid = AddMeshProp(scene_, "grid", MakeGrid(2));
        quad = AddMeshProp(scene_, "quad", MakeCrossingQuad());
        MoveTo(quad, 10.0f, 0.0f, 0.0f);
        ASSERT_EQ(manager_->AddActor(grid), 0);
        ASSERT_EQ(manager_->AddActor(quad), 0);
    }
    Prop* grid = nullptr;
    Prop* quad = nullptr;
};

TEST_F(CollisionPassTest, PropsMovedIntoContactAcrossFrames) {
    EXPECT_EQ(manager_->IsPolygonInContact(grid, 0), false);  // no report yet
    EXPECT_EQ(manager_->RecordContactPairs(), kCollisionNoReport);
    ASSERT_EQ(manager_->Collide(), 0);
    EXPECT_EQ(manager_->report->count, 0);
    EXPECT_EQ(manager_->world.candidatePairs.ListOf(0), nullptr);
    const int32_t bvTestsApart = manager_->report->bvTests;

    MoveTo(quad, 0.0f, 0.0f, 0.0f);
    ASSERT_EQ(manager_->Collide(), 0);
    EXPECT_EQ(manager_->report->count, 5);
    EXPECT_EQ(ContactIds(), (std::set<std::pair<int32_t, int32_t>>{{0, 1}}));
    const bool expected[4] = {true, false, true, false};
    for (int32_t p = 0; p < 4; ++p) EXPECT_EQ(manager_->IsPolygonInContact(grid, p), expected[p]) << p;
    EXPECT_TRUE(manager_->IsPolygonInContact(quad, 0));
    EXPECT_FALSE(manager_->IsPolygonInContact(quad, 1));
    EXPECT_FALSE(manager_->IsPolygonInContact(nullptr, 0));
    EXPECT_GT(manager_->report->bvTests, bvTestsApart);
    EXPECT_EQ(manager_->report->triangleTests, 2 * 8);

    ASSERT_EQ(manager_->RecordContactPairs(), 0);
    EXPECT_TRUE(manager_->contactPairs.Contains(1, 0));
    EXPECT_EQ(manager_->contactPairs.ListOf(0)->next, nullptr);

    // Apart again: the contacts are those of the last pass only.
    MoveTo(quad, 0.0f, 0.0f, 5.0f);
    ASSERT_EQ(manager_->Collide(), 0);
    EXPECT_EQ(manager_->report->count, 0);
    EXPECT_FALSE(manager_->IsPolygonInContact(grid, 0));
    EXPECT_EQ(manager_->report->triangleTests, 2 * 8);  // the counters add up
}

TEST_F(CollisionPassTest, ExcludedAndDisabledObjectsAreNotTested) {
    MoveTo(quad, 0.0f, 0.0f, 0.0f);
    struct Case {
        const char* label;
        bool exclude;
        Actor* disabled;
        int32_t contacts;
    };
    const Case cases[] = {
        {"excluded", true, nullptr, 0},
        {"grid disabled", false, nullptr, 5},
        {"first disabled", false, grid, 0},
        {"second disabled", false, quad, 0},
    };
    for (const Case& c : cases) {
        manager_->IncludePair(grid, quad);
        manager_->EnableActor(grid);
        manager_->EnableActor(quad);
        if (c.exclude) manager_->ExcludePair(quad, grid);
        if (c.disabled) manager_->DisableActor(c.disabled);
        ASSERT_EQ(manager_->Collide(), 0) << c.label;
        EXPECT_EQ(manager_->report->count, c.contacts) << c.label;
        // A disabled object's pairs are not candidates.
        EXPECT_EQ(manager_->world.candidatePairs.Contains(0, 1), c.disabled == nullptr) << c.label;
    }
}

TEST_F(CollisionPassTest, TheTreeIsBuiltOnceThenRefitted) {
    // The big grid crosses the quad before and after its move.
    MoveTo(quad, 0.0f, 0.0f, 0.0f);
    Prop* big = AddMeshProp(scene_, "big", MakeGrid(8, -4.0f, -4.0f, 0.0f));  // 128 triangles
    ASSERT_EQ(manager_->AddActor(big), 0);
    ASSERT_EQ(manager_->Collide(), 0);
    CollisionObject* object = manager_->ObjectAt(2);
    ASSERT_NE(object->tree, nullptr);
    const BvNode* root = object->tree;
    const int32_t built = manager_->report->totalBvs;
    EXPECT_GT(built, 1);
    EXPECT_FLOAT_EQ(root->boxMin[2], 0.0f);

    MoveTo(big, 0.0f, 0.0f, 0.5f);
    ASSERT_EQ(manager_->Collide(), 0);
    EXPECT_EQ(object->tree, root);
    EXPECT_EQ(manager_->report->totalBvs, built);  // refitted, not built again
    EXPECT_FLOAT_EQ(root->boxMin[2], 0.5f);
    EXPECT_FLOAT_EQ(root->boxMax[0], 4.0f);
    EXPECT_EQ(object->treeValid, 1);
    EXPECT_FLOAT_EQ(manager_->world.BoxOf(2)->min->z, 0.5f);
    manager_->RefitAllTrees();
    EXPECT_FLOAT_EQ(root->boxMin[2], 0.5f);
}

TEST_F(CollisionPassTest, AGeometrySwitchBetweenPassesRebuildsTheTriangles) {
    MoveTo(quad, 0.0f, 0.0f, 0.0f);
    Prop* big = AddMeshProp(scene_, "big", MakeGrid(8, -4.0f, -4.0f, 0.25f));
    ASSERT_EQ(manager_->AddActor(big), 0);
    ASSERT_EQ(manager_->Collide(), 0);
    EXPECT_EQ(manager_->ObjectAt(2)->mesh->triangleCount, 128);
    EXPECT_TRUE(ContactIds().count({1, 2}));

    // Mid-animation the big grid shows a mesh of 9 vertices: the old
    // triangles would index past its end.
    ASSERT_EQ(big->SetGeometry(MakeGrid(2, -1.0f, -1.0f, 0.25f), nullptr, true), 0);
    MoveTo(big, 0.0f, 0.0f, 0.0f);
    ASSERT_EQ(manager_->Collide(), 0);
    CollisionObject* object = manager_->ObjectAt(2);
    EXPECT_EQ(object->geometry, big->geometry);
    EXPECT_EQ(object->mesh->triangleCount, 8);
    EXPECT_EQ(object->mesh->vertexCount, 9);
    EXPECT_TRUE(ContactIds().count({1, 2}));
    for (int32_t k = 0; k < manager_->report->count; ++k) {
        const CollisionContact& c = manager_->report->contacts[k];
        if (c.id2 == 2) {
            EXPECT_LT(std::max({c.a2, c.b2, c.c2}), 9);
        }
    }
    // The shadow query follows it too.
    EXPECT_EQ(manager_->ShadowFactor(nullptr, Vec3{}), kLit);
}

TEST_F(CollisionPassTest, AnObjectWithoutTrianglesTakesPartInTheBroadPhaseOnly) {
    Prop* lines = AddMeshProp(scene_, "lines", MakeMesh({{0, 0, -1}, {1, 1, 1}, {0, 1, 0}}, {{0, 1}, {1, 2}}));
    ASSERT_EQ(manager_->AddActor(lines), 0);
    ASSERT_EQ(manager_->ObjectAt(2)->mesh, nullptr);
    ASSERT_EQ(manager_->Collide(), 0);
    EXPECT_TRUE(manager_->world.candidatePairs.Contains(0, 2));
    EXPECT_EQ(manager_->report->count, 0);
    EXPECT_EQ(manager_->ObjectAt(2)->tree, nullptr);
    EXPECT_EQ(manager_->ObjectAt(2)->CollidePair(nullptr), kCollisionNoPartner);
    EXPECT_EQ(manager_->ObjectAt(0)->CollidePair(manager_->ObjectAt(2)), kCollisionNoPartner);
}

TEST_F(CollisionSceneTest, FiguresGiveTheirShownBodyPartsAndExcludeNeighbours) {
    Figure* figure = AddFigure(scene_, "Figure 1");
    BodyPartActor* hip = AddPart(figure, "hip");
    BodyPartActor* chest = AddPart(figure, "chest");
    BodyPartActor* neck = AddPart(figure, "neck");  // no mesh
    BodyPartActor* head = AddPart(figure, "head");
    BodyPartActor* hidden = AddPart(figure, "hidden");
    BodyPartActor* off = AddPart(figure, "off");
    BodyPartActor* lArm = AddPart(figure, "lArm");
    BodyPartActor* rArm = AddPart(figure, "rArm");
    Prop* hat = Named(new Prop(kPropCode, &scene_, nullptr), "hat");
    figure->AddActor(hat);  // not a body part
    hat->SetGeometry(MakeSquare(), nullptr, true);
    for (Actor* part : std::initializer_list<Actor*>{hip, chest, head, hidden, off, lArm, rArm})
        ASSERT_EQ(part->SetGeometry(MakeSquare(), nullptr, true), 0);
    hidden->flags |= kActorHidden;
    off->flags |= kActorOff;
    chest->SetParent(hip, 0, 0, 0, nullptr, 0, 0);
    neck->SetParent(chest, 0, 0, 0, nullptr, 0, 0);
    head->SetParent(neck, 0, 0, 0, nullptr, 0, 0);
    lArm->SetParent(chest, 0, 0, 0, nullptr, 0, 0);
    rArm->SetParent(chest, 0, 0, 0, nullptr, 0, 0);

    ASSERT_EQ(manager_->AddFigure(figure, true), 0);
    const Actor* registered[] = {hip, chest, head, lArm, rArm};
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(manager_->FindActor(registered[i]), i);
    for (const Actor* absent : std::initializer_list<const Actor*>{neck, hidden, off, hat})
        EXPECT_EQ(manager_->FindActor(absent), -1);
    EXPECT_EQ(manager_->excludedPairs.ListOf(0), nullptr);  // self-collision allowed

    // head's parent neck has no mesh: head is excluded with chest (neck's
    // parent), hip (chest's parent) and chest's other children, the arms.
    manager_->ExcludeNeighbours(figure);
    const std::set<std::pair<int32_t, int32_t>> excluded = {{0, 1}, {0, 2}, {1, 2}, {2, 3}, {2, 4},
                                                            {1, 3}, {1, 4}, {0, 3}, {0, 4}, {3, 4}};
    std::set<std::pair<int32_t, int32_t>> found;
    for (int32_t lo = 0; lo < 5; ++lo)
        for (const PairNode* n = manager_->excludedPairs.ListOf(lo); n; n = n->next) found.insert({lo, n->hi});
    EXPECT_EQ(found, excluded);

    // Without self-collision every pair of the figure's parts is excluded;
    // including them again clears them.
    CollisionScene second;
    ASSERT_EQ(second.AddFigure(figure, false), 0);
    int32_t pairs = 0;
    for (int32_t lo = 0; lo < 5; ++lo)
        for (const PairNode* n = second.excludedPairs.ListOf(lo); n; n = n->next) ++pairs;
    EXPECT_EQ(pairs, 10);
    second.SetFigurePairs(figure, true);
    for (int32_t lo = 0; lo < 5; ++lo) EXPECT_EQ(second.excludedPairs.ListOf(lo), nullptr);
}

TEST_F(CollisionSceneTest, AFigureOfManyPartsExcludesItsPairsInQuadraticTime) {
    Figure* figure = AddFigure(scene_, "Figure 1");
    constexpr int32_t kParts = 600;
    for (int32_t i = 0; i < kParts; ++i) {
        BodyPartActor* part = AddPart(figure, ("p" + std::to_string(i)).c_str());
        part->SetGeometry(MakeSquare(2.0f * float(i)), nullptr, true);
    }
    ASSERT_EQ(manager_->AddFigure(figure, false), 0);
    EXPECT_EQ(manager_->objectCount, kParts);
    EXPECT_TRUE(manager_->excludedPairs.Contains(kParts - 1, 0));
    EXPECT_TRUE(manager_->excludedPairs.Contains(17, 18));
}

// Shadow queries. The blocker is a 4 x 4 grid (32 triangles, so its tree
// has children) over [0, 4] x [0, 4] at z = 1.
class ShadowTest : public CollisionSceneTest {
protected:
    void SetUp() override {
        CollisionSceneTest::SetUp();
        blocker = AddMeshProp(scene_, "blocker", MakeGrid(4, 0.0f, 0.0f, 1.0f));
        spot = AddUniverseActor<Light>(scene_, "spot");
        PlaceLight(spot, kLightSpot, 2.0f, 2.0f, 10.0f);
        infinite = AddUniverseActor<Light>(scene_, "sun");
        PlaceLight(infinite, kLightInfinite, 0.0f, 0.0f, 0.0f);
    }
    Prop* blocker = nullptr;
    Light* spot = nullptr;
    Light* infinite = nullptr;
};

TEST_F(ShadowTest, KindsCacheAndLastShadowingSlot) {
    manager_->AddSceneActors();
    ASSERT_EQ(manager_->objectCount, 1);
    CollisionMesh* mesh = manager_->ObjectAt(0)->mesh;
    ASSERT_EQ(mesh->hitCacheSize, 2);
    ASSERT_NE(mesh->edgeTable, nullptr);

    // A spot shines from its position, any other kind from 1000 along its
    // local z axis.
    struct Case {
        const char* label;
        Light* light;
        Vec3 point;
        float factor;
        int32_t lastSlot;
    };
    const Case cases[] = {
        {"under, spot", spot, {1.5f, 2.5f, 0.0f}, kShadowed, 0},
        {"beside, spot", spot, {9.0f, 2.0f, 0.0f}, kLit, -1},
        {"under, sun", infinite, {0.5f, 0.5f, -3.0f}, kShadowed, 0},
        {"above, sun", infinite, {0.5f, 0.5f, 3.0f}, kLit, -1},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(manager_->ShadowFactor(c.light, c.point), c.factor) << c.label;
        EXPECT_EQ(manager_->lastShadowingSlot, c.lastSlot) << c.label;
    }
    // The sun's slot (list position 2 - 1) caches its last triangle.
    EXPECT_EQ(manager_->ShadowFactor(infinite, Vec3{0.5f, 0.5f, -3.0f}), kShadowed);
    EXPECT_GE(mesh->hitCache[1], 0);
    const int32_t cached = mesh->hitCache[1];
    EXPECT_EQ(manager_->ShadowFactor(infinite, Vec3{9.5f, 9.5f, -3.0f}), kLit);
    EXPECT_EQ(mesh->hitCache[1], cached);  // kept after a miss
}

TEST_F(ShadowTest, TheLightIsBlockedBeyondItsPosition) {
    manager_->AddSceneActors();
    // The spot under the grid and a point under the spot: the ray toward
    // the spot goes on past it to the grid, which blocks.
    PlaceLight(spot, kLightSpot, 2.0f, 2.0f, -10.0f);
    EXPECT_EQ(manager_->ShadowFactor(spot, Vec3{2.0f, 2.0f, -20.0f}), kShadowed);
}

TEST_F(ShadowTest, LightsOutsideTheCacheAndManagersWithoutOne) {
    // A manager filled without AddSceneActors has no cache and no edge
    // table; a light in no list has slot -1; a light added later indexes
    // past a cache sized before it.
    ASSERT_EQ(manager_->AddActor(blocker), 0);
    Light* loose = new Light(&scene_, nullptr);
    PlaceLight(loose, kLightSpot, 2.0f, 2.0f, 10.0f);
    EXPECT_EQ(manager_->ShadowFactor(loose, Vec3{1.5f, 1.5f, 0.0f}), kShadowed);
    EXPECT_EQ(manager_->ShadowFactor(spot, Vec3{1.5f, 1.5f, 0.0f}), kShadowed);
    EXPECT_EQ(manager_->ObjectAt(0)->mesh->hitCache, nullptr);

    CollisionScene sized;
    sized.AddSceneActors();
    Light* later = AddUniverseActor<Light>(scene_, "later");
    PlaceLight(later, kLightSpot, 2.0f, 2.0f, 10.0f);
    EXPECT_EQ(sized.ShadowFactor(later, Vec3{1.5f, 1.5f, 0.0f}), kShadowed);
    EXPECT_EQ(sized.ShadowFactor(later, Vec3{1.5f, 1.5f, 0.0f}), kShadowed);
    EXPECT_EQ(sized.ShadowFactor(later, Vec3{8.0f, 8.0f, 0.0f}), kLit);
    delete loose;
}

TEST_F(ShadowTest, ObjectsWithoutAMeshAreSkippedAndTreesMadeOnDemand) {
    Prop* lines = AddMeshProp(scene_, "lines", MakeMesh({{1, 1, 5}, {3, 3, 5}}, {{0, 1}}));
    ASSERT_EQ(manager_->AddActor(lines), 0);
    ASSERT_EQ(manager_->AddActor(blocker), 0);
    EXPECT_EQ(manager_->ObjectAt(1)->tree, nullptr);
    EXPECT_EQ(manager_->ShadowFactor(spot, Vec3{1.5f, 1.5f, 0.0f}), kShadowed);
    EXPECT_NE(manager_->ObjectAt(1)->tree, nullptr);
    EXPECT_EQ(manager_->lastShadowingSlot, 1);
    // The last shadowing slot emptied: the query still walks the rest.
    manager_->RemoveActor(blocker);
    EXPECT_EQ(manager_->ShadowFactor(spot, Vec3{1.5f, 1.5f, 0.0f}), kLit);
}

// The query sends the ray in the object's own frame, but the tree boxes
// come from the world vertices: a prop moved 100 along x is not hit where
// it is, and is hit where its base mesh lies when the boxes do not stop it.
TEST_F(ShadowTest, TheRayIsInTheObjectFrameAgainstWorldBoxes) {
    ASSERT_EQ(manager_->AddActor(blocker), 0);
    MoveTo(blocker, 100.0f, 0.0f, 0.0f);
    manager_->ObjectAt(0)->EnsureTree();
    PlaceLight(spot, kLightSpot, 102.0f, 2.0f, 10.0f);
    EXPECT_EQ(manager_->ShadowFactor(spot, Vec3{101.5f, 1.5f, 0.0f}), kLit);
}

TEST_F(ShadowTest, ShadowedTrianglesRecordsSelfShadowing) {
    // Two grids in one prop: 2 x 2 at z = 0 and 2 x 2 at z = 1 over the
    // same square, with the spot above: each of the 8 lower triangles is
    // shadowed by the upper grid, no upper one is.
    Geometry* two = MakeMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {0, 2, 0}, {1, 2, 0},
                    {2, 2, 0}, {0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {0, 1, 1}, {1, 1, 1}, {2, 1, 1}, {0, 2, 1},
                    {1, 2, 1}, {2, 2, 1}},
                   {{0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}, {4, 5, 8, 7}, {9, 10, 13, 12}, {10, 11, 14, 13},
                    {12, 13, 16, 15}, {13, 14, 17, 16}});
    scene_.actors->Remove(blocker);
    delete blocker;
    Prop* stack = AddMeshProp(scene_, "stack", two);
    PlaceLight(spot, kLightSpot, 1.0f, 1.0f, 10.0f);
    // Lights are taken in list order: the spot is first.
    ASSERT_EQ(manager_->AddActor(stack), 0);
    manager_->ShadowedTriangles();
    ASSERT_EQ(manager_->report->count, 8);
    for (int32_t k = 0; k < 8; ++k) {
        const CollisionContact& c = manager_->report->contacts[k];
        EXPECT_EQ(c.id1, 0);
        EXPECT_EQ(c.id2, 0);
        EXPECT_EQ(c.polygon1, c.polygon2);
        EXPECT_LT(c.polygon1, 4);
        EXPECT_EQ(c.a1, c.a2);
    }
}

TEST(CollisionGeometryHelpers, ProjectionLinePlaneAndEdgeSides) {
    Vec3 out;
    ProjectPointOntoPlane(Vec3{1, 2, 3}, Vec3{0, 0, 1}, Vec3{0, 0, 1}, out);
    EXPECT_EQ(out.z, 1.0f);
    EXPECT_EQ(out.x, 1.0f);
    IntersectLinePlane(Vec3{1, 1, 5}, Vec3{0, 0, 2}, Vec3{0, 0, 1}, Vec3{0, 0, -1}, out);
    EXPECT_EQ(out.z, 2.0f);
    const Vec3 n{0, 0, 1}, a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0};
    struct Case {
        const char* label;
        Vec3 p;
        int32_t side;
    };
    const Case cases[] = {{"inside", {0.2f, 0.2f, 0}, 0},
                          {"on an edge", {0.5f, 0, 0}, 0},
                          {"below a b", {0.5f, -1, 0}, 1},
                          {"beyond b c", {1, 1, 0}, 2},
                          {"left of c a", {-1, 0.5f, 0}, 3}};
    for (const Case& k : cases) EXPECT_EQ(TriangleEdgeSide(k.p, n, a, b, c), k.side) << k.label;
}

}  // namespace
