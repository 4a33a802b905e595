/*
 * Exercises the path from an actor's own mesh to what a mesh sink receives: PrepareDraw deforms
 * the vertices into the actor's mesh copy, and its emitting call hands vertices, normals and flags
 * to the scene's sink, where the tests inspect them. The mesh copy is shared state: a draw with a
 * view matrix leaves draw-space values there and raises kActorGeometryChanged, and world geometry
 * is recomputed when that flag is set. Other tests cover bounds, face normals, baking morphs and
 * seams welded between body parts. The draw helpers call SetUpdatePending first, so that a matrix
 * changed just before is taken up.
 */
#include <cstring>
#include <vector>

#include "engine/actors/ActorMeshSupport.h"
#include "engine/actors/ActorState.h"
#include "engine/channels/MorphChannel.h"
#include "engine/figures/Props.h"
#include "engine/math/BoundingBox.h"
#include "engine/math/WorkingCopy.h"
#include "tests/engine/actors/ActorMeshTestSupport.h"
#include "tests/engine/actors/ActorTestSupport.h"
#include "tests/engine/scene/SceneBuilders.h"

namespace {

class ActorDeformTest : public ActorModelTest {
protected:
    void SetUp() override {
        ActorModelTest::SetUp();
        scene_->meshSink = &sink_;
        MatIdentity(identity_);
    }
    // sink_ belongs to the fixture, so the scene drops its pointer before the base tear-down runs.
    void TearDown() override {
        scene_->meshSink = nullptr;
        ActorModelTest::TearDown();
    }
    // A prop with a unit square, drawn once then emitted.
    Actor* PropWithSquare(const char* name, float x = 0.0f) {
        Actor* a = NewActor(name, kPropCode);
        EXPECT_EQ(a->SetGeometry(MakeSquare(x), nullptr, false), 0);
        return a;
    }
    // Runs the two passes in order: the first deforms with an identity view, the second gets no
    // matrix and emits. The caller receives the second pass's result; a failure in the first is
    // recorded and emission still goes ahead.
    int32_t DrawAndEmit(Actor* a) {
        a->SetUpdatePending(1);
        EXPECT_EQ(a->PrepareDraw(&identity_, false, false, nullptr, nullptr), 0);
        return a->PrepareDraw(nullptr, false, true, nullptr, nullptr);
    }
    // A morph that lifts vertex 0 by (0, 0, 2) at weight 1.
    Channel* LiftMorph(Actor* a) {
        auto* morph = static_cast<TargetGeomChannel*>(
            static_cast<Channel*>(CreateObjectByType(kTargetGeomChannelCode, scene_.get(), nullptr)));
        morph->Init("lift", 1, Actor::kMorphTargetKind, a, 0);
        morph->vertexCount = a->geometry->vertexCount;
        morph->AddDelta(0, Vec3{0, 0, 2});
        a->AddChannel(morph, 0);
        morph->SetValue(1.0f);
        return morph;
    }

    RecordingMeshSink sink_;
    Matrix4 identity_;
};

TEST_F(ActorDeformTest, TheWorldBranchHandsWorldVerticesWithTheirOwnNormals) {
    Actor* a = PropWithSquare("ball");
    MatTranslate(0, 0, 5, a->vertexWorldMatrix);
    a->displayMode = 5;  // SHADED: the world branch computes normals
    ASSERT_EQ(DrawAndEmit(a), 0);
    ASSERT_EQ(sink_.calls.size(), 1u);
    const auto& call = sink_.calls[0];
    EXPECT_EQ(call.internal, "ball");
    EXPECT_FALSE(call.hasParent);  // no "UNIVERSE" in this scene
    EXPECT_FALSE(call.hasFigure);
    EXPECT_EQ(call.vertices[2].x, 1.0f);
    EXPECT_EQ(call.vertices[2].z, 5.0f);
    ASSERT_EQ(call.polygonNormals.size(), 1u);
    EXPECT_EQ(call.polygonNormals[0].z, 1.0f);
    EXPECT_EQ(call.vertexNormals[3].z, 1.0f);
    // Bit 0 is set for an actor that is on; the off body part further down is emitted with it
    // clear.
    EXPECT_EQ(call.meshFlags & 1u, 1u);
    // The mesh keeps its own vertices after the call.
    EXPECT_EQ(a->geometry->vertices[2].z, 0.0f);
    // The second array holds the world vertices; the flag says so.
    EXPECT_EQ(a->meshCopy->secondPositions[0].z, 5.0f);
    EXPECT_EQ(a->flags & kActorGeometryChanged, 0u);
}

TEST_F(ActorDeformTest, NormalsSkippedByTheDisplayModeAreComputedForTheCollector) {
    Actor* a = PropWithSquare("card");
    a->displayMode = 1;  // WIREFRAME: the world branch leaves the normals alone
    // Turned a quarter about x: the square's normal becomes -y.
    a->vertexWorldMatrix = QuarterTurn('x');
    // If the emission passed the array on as it stands, vertex normal 0 would arrive with y = 7
    // rather than -1.
    a->meshCopy->vertexNormals[0] = Vec3{7, 7, 7};  // stale
    ASSERT_EQ(DrawAndEmit(a), 0);
    ASSERT_EQ(sink_.calls.size(), 1u);
    const auto& call = sink_.calls[0];
    EXPECT_NEAR(call.polygonNormals[0].y, -1.0f, 1e-6f);
    for (const Vec3& n : call.vertexNormals) EXPECT_NEAR(n.y, -1.0f, 1e-6f);
}

TEST_F(ActorDeformTest, TheProjectionBranchKeepsWAndProjectedPoints) {
    Actor* a = PropWithSquare("ball");
    scene_->flags |= kSceneDeforming;  // projected points wanted
    Matrix4 view;
    MatIdentity(view);
    view[11] = 1.0f;  // w = z + 1
    // The vertices land at z = 1, so w is 2 and vertex 2, at (1, 1, 1), projects to 0.5 after the
    // division.
    MatTranslate(0, 0, 1, a->vertexWorldMatrix);
    a->SetUpdatePending(1);
    ASSERT_EQ(a->PrepareDraw(&view, false, false, nullptr, nullptr), 0);
    const auto* w = static_cast<const float*>(a->meshCopy->actorArrays[kCopyWValues]);
    const auto* points = static_cast<const Vec3*>(a->meshCopy->actorArrays[kCopyProjectedPoints]);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(w[2], 2.0f);
    EXPECT_EQ(points[2].x, 0.5f);
    EXPECT_EQ(points[2].z, 0.5f);
    EXPECT_EQ(a->flags & kActorGeometryChanged, kActorGeometryChanged);  // draw-space values
    a->FreeProjectedPoints();
    EXPECT_EQ(a->meshCopy->actorArrays[kCopyProjectedPoints], nullptr);
}

TEST_F(ActorDeformTest, OffActorsAndTheScenesCamera) {
    StandardNames names;
    Figure* figure = AddFigure(*scene_, "Figure 1");
    Actor* part = AddPart(figure, "hip");
    ASSERT_EQ(part->SetGeometry(MakeSquare(), nullptr, false), 0);
    Actor* prop = PropWithSquare("ball");
    part->SetOn(false);
    prop->SetOn(false);
    // Both calls answer 0, so a skipped actor counts as success. Being part of a figure is what
    // makes the difference: the off hip still reaches the sink, the off prop does not.
    EXPECT_EQ(DrawAndEmit(part), 0);
    EXPECT_EQ(DrawAndEmit(prop), 0);
    ASSERT_EQ(sink_.calls.size(), 1u);  // the prop without figure is skipped entirely
    EXPECT_EQ(sink_.calls[0].internal, "hip");
    EXPECT_TRUE(sink_.calls[0].hasFigure);
    EXPECT_EQ(sink_.calls[0].meshFlags & 1u, 0u);  // emitted, marked left out

    auto* camera = AddUniverseActor<Camera>(*scene_, "cam");
    ASSERT_EQ(camera->SetGeometry(MakeSquare(), nullptr, false), 0);
    scene_->currentCamera = camera;
    EXPECT_EQ(DrawAndEmit(camera), 0);
    EXPECT_EQ(sink_.calls.size(), 1u);
    scene_->currentCamera = nullptr;

    float lo = 0.0f, hi = 0.0f;
    prop->SetOn(true);
    // With the second argument true the pass reports the depth range. An off actor adds nothing,
    // which leaves the inverted range 100000 to -100000 that a first real depth would replace on
    // both ends.
    part->PrepareDraw(&identity_, true, false, &lo, &hi);
    EXPECT_EQ(lo, 100000.0f);
    EXPECT_EQ(hi, -100000.0f);
    MatTranslate(0, 0, -3, prop->vertexWorldMatrix);
    prop->SetUpdatePending(1);
    prop->PrepareDraw(&identity_, true, false, &lo, &hi);
    EXPECT_EQ(lo, -3.0f);
    EXPECT_EQ(hi, -3.0f);
}

TEST_F(ActorDeformTest, BoxesAlwaysDeformsAndEmitsTheTrackingBox) {
    Actor* a = NewActor("ball", kPropCode);
    ASSERT_EQ(a->SetGeometry(MakeSquare(), nullptr, true), 0);
    GetSceneState().options.boxesAlways = 1;
    ASSERT_EQ(DrawAndEmit(a), 0);
    ASSERT_EQ(sink_.calls.size(), 1u);
    EXPECT_EQ(sink_.calls[0].vertices.size(), 8u);
    EXPECT_EQ(sink_.calls[0].polygonNormals.size(), 6u);
    // The option lives in shared scene state. Clearing it brings back the square's 4 vertices in
    // place of the box's 8 corners and 6 faces.
    GetSceneState().options.boxesAlways = 0;
    sink_.calls.clear();
    ASSERT_EQ(DrawAndEmit(a), 0);
    EXPECT_EQ(sink_.calls[0].vertices.size(), 4u);
}

TEST_F(ActorDeformTest, EmissionFailuresAreReported) {
    Actor* a = PropWithSquare("ball");
    sink_.answer = 3;
    EXPECT_EQ(DrawAndEmit(a), -1);
    EXPECT_EQ(a->EmitPosedMesh(), -1);
    sink_.answer = 0;
    sink_.optionA = 1;  // rest pose wanted
    {
        // Arrays are refused while this object lives, so the block ends the refusal before the
        // later checks. The failed copy must leave the mesh as it was, which vertex 1 confirms.
        RefusingArrays refuse;
        EXPECT_EQ(a->EmitPosedMesh(), -1);  // the rest-pose copy cannot be made
        EXPECT_EQ(a->geometry->vertices[1].x, 1.0f);
    }
    // Nothing to emit: no collector, no edges.
    scene_->meshSink = nullptr;
    EXPECT_EQ(a->EmitPosedMesh(), 0);
    scene_->meshSink = &sink_;
    Actor* dots = NewActor("dots", kPropCode);
    Geometry* points = MakeMesh({{0, 0, 0}}, {});
    // One polygon of kind kPolygonPoints with a single corner gives a mesh with a vertex but no
    // edge. Emitting it succeeds with 0 and makes no sink call.
    int32_t corner = 0;
    AddGeometryPolygon(points, &corner, 1, nullptr, 0, kPolygonPoints, nullptr, 0, nullptr, 0);
    ASSERT_EQ(dots->SetGeometry(points, nullptr, false), 0);
    sink_.calls.clear();
    EXPECT_EQ(DrawAndEmit(dots), 0);
    EXPECT_TRUE(sink_.calls.empty());
}

TEST_F(ActorDeformTest, RestPoseVerticesWithAndWithoutMorphs) {
    Actor* a = PropWithSquare("ball");
    LiftMorph(a);
    MatTranslate(10, 0, 0, a->vertexWorldMatrix);
    // optionA asks for the rest pose and optionB for morphs on top of it. Posed, vertex 0 gets the
    // lift and the matrix, (0, 0, 0) to (10, 0, 2); the rest pose drops both, and with morphs the
    // lift of 2 returns without the 10.
    const struct {
        const char* label;
        int16_t restPose, morphs;
        float x0, z0;
    } cases[] = {
        {"posed", 0, 0, 10.0f, 2.0f},
        {"rest pose", 1, 0, 0.0f, 0.0f},
        {"rest pose with morphs", 1, 1, 0.0f, 2.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        sink_.calls.clear();
        sink_.optionA = c.restPose;
        sink_.optionB = c.morphs;
        ASSERT_EQ(DrawAndEmit(a), 0);
        ASSERT_EQ(sink_.calls.size(), 1u);
        EXPECT_EQ(sink_.calls[0].vertices[0].x, c.x0);
        EXPECT_EQ(sink_.calls[0].vertices[0].z, c.z0);
        // The normals belong to the vertices handed: lifting vertex 0 tilts
        // the polygon only where the morph applies.
        const bool tilted = c.z0 != 0.0f;
        EXPECT_EQ(sink_.calls[0].polygonNormals[0].z < 0.99f, tilted);
    }
}

TEST_F(ActorDeformTest, WorldBoundsLeaveOutGroundLightsCamerasAndShadowlessActors) {
    Actor* ball = PropWithSquare("ball", 2.0f);
    Actor* ground = PropWithSquare("GROUND", -50.0f);
    auto* light = AddUniverseActor<Light>(*scene_, "lite");
    auto* camera = AddUniverseActor<Camera>(*scene_, "cam");
    Actor* shy = PropWithSquare("shy", 30.0f);
    ASSERT_EQ(light->SetGeometry(MakeSquare(40.0f), nullptr, false), 0);
    ASSERT_EQ(camera->SetGeometry(MakeSquare(60.0f), nullptr, false), 0);
    shy->flags &= ~kActorCastsShadow;
    // One box gathers all five calls. The ball spans x 2 to 3; the others, starting at -50, 30, 40
    // and 60, would stretch it if counted.
    BoundingBox box;
    for (Actor* a : {ball, ground, static_cast<Actor*>(light), static_cast<Actor*>(camera), shy})
        a->GetWorldBounds(&box);
    EXPECT_EQ(box.minX, 2.0f);
    EXPECT_EQ(box.maxX, 3.0f);

    // An off "GROUND" is still deformed (its second array is rebuilt).
    ground->SetOn(false);
    MatTranslate(0, 7, 0, ground->vertexWorldMatrix);
    ground->GetWorldBounds(&box);
    EXPECT_EQ(ground->meshCopy->secondPositions[0].y, 7.0f);
    EXPECT_EQ(box.maxX, 3.0f);
    // Another off actor is not.
    ball->SetOn(false);
    // An off ball is skipped before deforming, so the move to y = 9 does not reach its second
    // array.
    MatTranslate(0, 9, 0, ball->vertexWorldMatrix);
    ball->GetWorldBounds(&box);
    EXPECT_NE(ball->meshCopy->secondPositions[0].y, 9.0f);
}

TEST_F(ActorDeformTest, FaceNormalsOfLinesPointsAndShortPolygons) {
    Geometry* g = MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, -2}, {5, 5, 5}}, {{0, 1}, {0, 1, 2}, {0, 2, 1}});
    int32_t one = 3;
    AddGeometryPolygon(g, &one, 1, nullptr, 0, kPolygonPoints, nullptr, 0, nullptr, 0);
    // Corners outside the vertices handed get the default too.
    const int32_t outside[3] = {0, 1, 4};
    AddGeometryPolygon(g, outside, 3, nullptr, 0, kPolygonFaceOutline, nullptr, 0, nullptr, 0);
    std::vector<Vec3> normals(5);
    std::vector<uint8_t> away(5, 9);
    // Four of the five vertices are handed over, putting vertex 4 out of range. The faces lie at z
    // = -1 with the eye at the origin, so a normal of +z faces the eye and the reversed winding
    // gives -1 and away = 1.
    Vec3 shifted[4] = {{0, 0, -1}, {1, 0, -1}, {1, 1, -1}, {0, 0, -2}};
    Actor::ComputeFaceNormals(g, shifted, 4, true, normals.data(), away.data());
    const struct {
        const char* label;
        int32_t polygon;
        float z;
        uint8_t away;
    } cases[] = {{"two corners", 0, 1.0f, 0},      {"front face toward the eye", 1, 1.0f, 0},
                 {"reversed face", 2, -1.0f, 1},   {"points", 3, 1.0f, 0},
                 {"corner beyond the vertices", 4, 1.0f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(normals[static_cast<size_t>(c.polygon)].z, c.z);
        EXPECT_EQ(away[static_cast<size_t>(c.polygon)], c.away);
    }
    FreeGeometry(g);
}

TEST_F(ActorDeformTest, RebuiltWorldGeometryIsReusedUntilTheNextDraw) {
    Actor* a = PropWithSquare("ball");
    MatTranslate(0, 0, 4, a->vertexWorldMatrix);
    Vec3* first = a->RebuildDeformedGeometry();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first[0].z, 4.0f);  // the first call computes
    // Moving the actor does not invalidate the copy; the raised flag below does. Until then the
    // same array comes back with z = 4.
    MatTranslate(0, 0, 8, a->vertexWorldMatrix);
    EXPECT_EQ(a->RebuildDeformedGeometry(), first);
    EXPECT_EQ(first[0].z, 4.0f);  // not recomputed
    a->flags |= kActorGeometryChanged;  // a draw pass overwrote the copy
    EXPECT_EQ(a->RebuildDeformedGeometry()[0].z, 8.0f);
    Vec3* box = a->RebuildDeformedBoxGeometry();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box[0].z, 8.0f);

    // Puts the world vertices in the mesh's place until EndWorldVertices restores the original z
    // of 0. A second end without a begin changes nothing.
    a->BeginWorldVertices();
    EXPECT_EQ(a->geometry->vertices[0].z, 8.0f);
    a->EndWorldVertices();
    EXPECT_EQ(a->geometry->vertices[0].z, 0.0f);
    a->EndWorldVertices();  // nothing stands in
    EXPECT_EQ(a->geometry->vertices[0].z, 0.0f);
}

TEST_F(ActorDeformTest, TheScratchArrayOutlivesTheActorsThatUsedIt) {
    Actor* first = PropWithSquare("first");
    Actor* second = PropWithSquare("second");
    ASSERT_EQ(DrawAndEmit(first), 0);
    Vec3* scratch = GetActorState().ScratchVertices;
    ASSERT_NE(scratch, nullptr);
    // ScratchVertices sits in the shared actor state, not in the actor, so deleting an actor that
    // used it must not free it: the second actor is still to be drawn.
    scene_->actors->RemoveAt(scene_->actors->IndexOf(first));
    delete first;
    EXPECT_EQ(GetActorState().ScratchVertices, scratch);
    // Shifted by 1, the unit square spans x 1 to 2 with centre 1.5. The nine outputs are minima,
    // maxima and centre, three of each.
    MatTranslate(1, 0, 0, second->vertexWorldMatrix);
    ASSERT_EQ(DrawAndEmit(second), 0);
    float v[9];
    second->GetBounds(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[3], 2.0f);
    EXPECT_EQ(v[6], 1.5f);
}

TEST_F(ActorDeformTest, BoundsOfAnActorWithoutMeshLeaveTheCentreAlone) {
    Actor* a = NewActor("empty", kPropCode);
    float v[9] = {0, 0, 0, 0, 0, 0, 7, 7, 7};
    a->GetBounds(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
    EXPECT_EQ(v[0], 100000.0f);
    EXPECT_EQ(v[5], -100000.0f);
    EXPECT_EQ(v[6], 7.0f);
}

TEST_F(ActorDeformTest, MorphFromDeformersTakesDeformersAndMorphsOnly) {
    Actor* a = NewActor("card", kPropCode);
    ASSERT_EQ(a->SetGeometry(MakeSquare(), nullptr, false), 0);
    auto* lift = static_cast<TargetGeomChannel*>(
        static_cast<Channel*>(CreateObjectByType(kTargetGeomChannelCode, scene_.get(), nullptr)));
    lift->Init("lift", 1, Actor::kMorphTargetKind, a, 0);
    lift->vertexCount = 4;
    // At weight 0.5 the baked delta is 3 * 0.5 = 1.5. Vertices that did not move get no entry,
    // hence a single delta for vertex 1.
    lift->AddDelta(1, Vec3{0, 0, 3});
    a->AddChannel(lift, 0);
    lift->SetValue(0.5f);
    // A taper would move every vertex; it is left out.
    Channel* taper = static_cast<Channel*>(CreateObjectByType(0x8001A, scene_.get(), nullptr));
    ASSERT_NE(taper, nullptr);
    taper->Init("taper", 1, 26, a, 0);
    a->AddChannel(taper, 1);
    taper->SetValue(0.9f);
    // Cleared so that the dirty bit checked below can only come from the baking.
    scene_->flags = 0;
    a->CreateMorphFromDeformers("baked");
    auto* baked = static_cast<TargetGeomChannel*>(a->FindChannelByName("baked"));
    ASSERT_NE(baked, nullptr);
    ASSERT_EQ(baked->deltaCount, 1);
    EXPECT_EQ(baked->deltaIndices[0], 1);
    EXPECT_EQ(baked->deltas[0].z, 1.5f);
    EXPECT_EQ(scene_->flags & kSceneDirtyBit8, kSceneDirtyBit8);
    EXPECT_EQ(a->geometry->vertices[1].z, 0.0f);  // the mesh is untouched
}

// Two body parts of a bending figure: the chest's vertices 0 and 1 are
// welded to the hip's vertices 3 and 2.
class ActorSeamTest : public ActorDeformTest {
protected:
    void SetUp() override {
        ActorDeformTest::SetUp();
        figure_ = AddFigure(*scene_, "Figure 1");
        hip_ = AddPart(figure_, "hip");
        chest_ = AddPart(figure_, "chest");
        // The hip covers y 0 to 1 and the chest 1 to 2, so hip vertices 3 and 2 coincide with
        // chest vertices 0 and 1 along y = 1.
        ASSERT_EQ(hip_->SetGeometry(MakeSquare(0, 0), nullptr, false), 0);
        ASSERT_EQ(chest_->SetGeometry(MakeSquare(0, 1), nullptr, false), 0);
        hip_->displayMode = chest_->displayMode = 5;
    }
    // The map is indexed by chest vertex and holds hip vertices; -1 marks a vertex without
    // partner.
    void Weld(const std::vector<int32_t>& map) { SetWeld(chest_, 0, hip_, map); }
    // The hip goes first, since the chest's welded vertices take their positions from it. An
    // ASSERT that fails here leaves this helper, not the test that called it.
    void DrawBoth() {
        hip_->SetUpdatePending(1);
        chest_->SetUpdatePending(1);
        ASSERT_EQ(hip_->PrepareDraw(&identity_, false, false, nullptr, nullptr), 0);
        ASSERT_EQ(chest_->PrepareDraw(&identity_, false, false, nullptr, nullptr), 0);
    }
    StandardNames names_;
    Figure* figure_ = nullptr;
    Actor* hip_ = nullptr;
    Actor* chest_ = nullptr;
};

TEST_F(ActorSeamTest, WeldedVerticesFollowTheirPartner) {
    Weld({3, 2, -1, -1});
    MatTranslate(0, -0.25f, 0, hip_->vertexWorldMatrix);  // the hip moves away: the seam stays closed
    DrawBoth();
    // Hip vertex 3 moves from y = 1 to 0.75 and chest vertex 0 goes with it; unwelded vertex 2
    // stays at 2.
    EXPECT_EQ(chest_->meshCopy->positions[0].y, 0.75f);
    EXPECT_EQ(chest_->meshCopy->positions[1].y, 0.75f);
    EXPECT_EQ(chest_->meshCopy->positions[2].y, 2.0f);
    EXPECT_EQ(chest_->weldNormalsDone, 1);
    // A partner that is off leaves the seam alone.
    hip_->SetOn(false);
    DrawBoth();
    EXPECT_EQ(chest_->meshCopy->positions[0].y, 1.0f);
}

TEST_F(ActorSeamTest, StaleMapsAreReadWithinBothMeshes) {
    const struct {
        const char* label;
        std::vector<int32_t> map;
        float y0, y1;
    } cases[] = {
        {"entries beyond the partner's vertices", {3, 4000, -1, 9}, 1.0f, 1.0f},
        {"negative entries", {-7, 2, -1, -1}, 1.0f, 1.0f},
        {"a map shorter than the mesh", {3}, 1.0f, 1.0f},
        {"a map longer than the mesh", {3, 2, -1, -1, 0, 1, 2, 3, 0}, 1.0f, 1.0f},
    };
    MatTranslate(0, -0.5f, 0, hip_->vertexWorldMatrix);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Weld(c.map);
        DrawBoth();
        // A usable entry pulls the vertex to the hip's 1 - 0.5 = 0.5; entries outside the hip's
        // four vertices, or missing from a short map, leave it at 1. Extra entries in a long map
        // are ignored.
        const bool firstWelded = c.map.size() > 0 && c.map[0] == 3;
        const bool secondWelded = c.map.size() > 1 && c.map[1] == 2;
        EXPECT_EQ(chest_->meshCopy->positions[0].y, firstWelded ? 0.5f : c.y0);
        EXPECT_EQ(chest_->meshCopy->positions[1].y, secondWelded ? 0.5f : c.y1);
    }
    // The partner's mesh shrinks without a rebuild of the map.
    ASSERT_EQ(hip_->SetGeometry(MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}}), nullptr, false), 0);
    Weld({3, 2, -1, -1});
    DrawBoth();
    EXPECT_EQ(chest_->meshCopy->positions[0].y, 1.0f);  // vertex 3 is gone
    EXPECT_EQ(chest_->meshCopy->positions[1].y, 0.5f);
}

}  // namespace
