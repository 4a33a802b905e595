/*
 * Drives a PosedMeshCollector with small quad meshes and checks what reaches the host callback and
 * which return codes come back. A test usually builds a scene, hands meshes in through Add, and
 * calls Finish to push out the group still held. RecordingCallback copies what the host is given
 * and plays back scripted answers, so both the merged meshes and the handling of refusals can be
 * checked. The scene matters as much as the arguments, because grouped names and parents are
 * expected to come from its actors. The last test replaces the direct calls with a real evaluate
 * and emit pass, with the collector set as the scene's mesh sink.
 */
#include "engine/scene/PosedMeshCollector.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/math/Geometry.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/ObjectFactory.h"
#include "tests/engine/scene/PassDoubles.h"
#include "tests/engine/scene/SceneBuilders.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

// One host call, held as copies, so it stays readable after the collector and its merged mesh are
// gone. An absent figure name and an empty one both give an empty figure string; hasFigure tells
// them apart.
struct MeshCall {
    std::string internal, display, parentInternal, parentDisplay, figure;
    bool hasFigure;
    int32_t vertices, polygons, visiblePolygons;
    std::vector<Vec3> positions;
};

class RecordingCallback : public HostMeshCallback {
public:
    // Records the call before choosing the answer, so a call the host refuses still appears in
    // calls and counts towards its size.
    int32_t TakeMesh(const char* internalName, const char* displayName, const char* parentInternalName,
                     const char* parentDisplayName, const char* figureName, Geometry* mesh, Vec3* positions,
                     Vec3*) override {
        // A std::string must not be built from a null pointer, so a missing figure name is turned
        // into an empty string here.
        MeshCall call{internalName, displayName, parentInternalName, parentDisplayName, figureName ? figureName : "",
                      figureName != nullptr, mesh->vertexCount, mesh->polygonCount, 0, {}};
        // Counts the polygons that have corners and whose lowest flag bit is clear. The tests use
        // this figure for triangulated meshes, where one quad is expected to count as two.
        for (int32_t p = 0; p < mesh->polygonCount; ++p) {
            const GeometryPolygon* polygon = GeometryPolygonAt(mesh, p);
            if (!(polygon->flags & 1u) && polygon->cornerCount > 0) ++call.visiblePolygons;
        }
        // The posed positions are the mesh's vertices; the per-vertex array
        // beside them is the actor's business (its normals).
        static_cast<void>(positions);
        if (mesh->vertices) call.positions.assign(mesh->vertices, mesh->vertices + mesh->vertexCount);
        calls.push_back(call);
        // With no script left the host accepts the mesh by returning 0, so a test need only list
        // answers up to its last refusal.
        return answers.empty() ? 0 : TakeAnswer();
    }
    // Takes the oldest answer off the script. The list must not be empty, which TakeMesh checks
    // before calling.
    int32_t TakeAnswer() {
        const int32_t a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    std::vector<MeshCall> calls;
    // Return values for the coming host calls, used in order, one per call. Calls that never reach
    // the host use none up.
    std::vector<int32_t> answers;
};

// A quad at height y, flagged as emitted.
struct Quad {
    Geometry* mesh;
    // Builds a unit square in the plane z = 0 with its first corner at (x, y). Quad(2) spans
    // heights 2 to 3, and its first vertex has y = 2, which is how the tests recognise a mesh
    // after merging.
    explicit Quad(float y, float x = 0.0f) : mesh(NewGeometry(32)) {
        const Vec3 corners[4] = {{x, y, 0}, {x + 1, y, 0}, {x + 1, y + 1, 0}, {x, y + 1, 0}};
        AddPolygonWithVertices(mesh, corners, 0, 4, kPolygonFaceOutline, nullptr);
        // This bit lets the collector take the mesh. The first test clears it again to show that
        // such a mesh is skipped.
        mesh->flags |= 1u;
    }
    // Frees the mesh only while the quad still owns it; after GiveTo the actor has it, and freeing
    // it here too would release it twice.
    ~Quad() {
        if (owned) FreeGeometry(mesh);
    }
    // The actor owns its mesh from here on.
    void GiveTo(Actor* actor) {
        actor->SetGeometry(mesh, nullptr, false);
        owned = false;
    }
    bool owned = true;
    // A copy would hold the same mesh pointer with owned set, and both destructors would free it.
    Quad(const Quad&) = delete;
    Quad& operator=(const Quad&) = delete;
};

class PosedMeshCollectorTest : public ModelTest {
protected:
    // A member of the fixture, so the standard names are in place before a test body builds its
    // scene.
    StandardNames names_;
    RecordingCallback callback_;
};

// Hands a mesh in with display names made by adding "!" to the internal ones. A grouped call that
// reports "Ball" rather than "ball!" therefore took the name from the scene's actor. The joined
// strings are temporaries that live only until AddPosedMesh returns.
int32_t Add(MeshSink& sink, const char* name, const char* parent, const char* figure, Geometry* mesh) {
    return sink.AddPosedMesh(name, (std::string(name) + "!").c_str(), parent, (std::string(parent) + "!").c_str(),
                             figure, mesh, mesh->vertices, nullptr);
}

// Without kCollectGroup each accepted mesh causes one host call during AddPosedMesh itself, with
// the names passed through as given, and the host's answer is returned to the caller.
TEST_F(PosedMeshCollectorTest, WithoutGroupingEachMeshGoesStraightToTheHost) {
    Scene scene(nullptr, nullptr);
    // No counts are passed, since nothing is held back for grouping in this mode.
    PosedMeshCollector collector(nullptr, &scene, &callback_, kCollectTriangulate, 3);
    EXPECT_EQ(collector.optionA, 0);
    EXPECT_EQ(collector.optionB, 1);
    Quad a(0), b(2);
    // The second answer is a refusal, expected back unchanged from the second AddPosedMesh call.
    callback_.answers = {0, -1};
    EXPECT_EQ(collector.AddPosedMesh("hip", "Hip", "UNIVERSE", "Universe", "Figure 1", a.mesh, a.mesh->vertices, nullptr), 0);
    EXPECT_EQ(collector.AddPosedMesh("ball", "Ball", "UNIVERSE", "Universe", nullptr, b.mesh, b.mesh->vertices, nullptr), -1);
    ASSERT_EQ(callback_.calls.size(), 2u);
    const MeshCall& first = callback_.calls[0];
    EXPECT_EQ(first.internal, "hip");
    EXPECT_EQ(first.display, "Hip");
    EXPECT_EQ(first.parentInternal, "UNIVERSE");
    EXPECT_EQ(first.parentDisplay, "Universe");
    EXPECT_EQ(first.figure, "Figure 1");
    EXPECT_EQ(first.visiblePolygons, 2);  // triangulated
    EXPECT_FALSE(callback_.calls[1].hasFigure);
    EXPECT_EQ(callback_.calls[1].positions[0].y, 2.0f);
    // The source mesh is not touched.
    EXPECT_EQ(a.mesh->polygonCount, 1);

    // A mesh without the emitted bit is no error: the call returns 0, and the host's call count
    // stays at two.
    Quad off(0);
    off.mesh->flags &= ~1u;
    EXPECT_EQ(Add(collector, "off", "UNIVERSE", nullptr, off.mesh), 0);
    EXPECT_EQ(callback_.calls.size(), 2u);
    EXPECT_EQ(collector.Finish(), 0);
}

// A scene with a universe root and two figures of three parts each. The ":1" and ":2" endings keep
// the part names distinct between the figures. AddPart makes each hip the figure's root, because
// it is the first part added.
struct TwoFigures {
    Scene scene{nullptr, nullptr};
    Prop* universe;
    Figure* f1;
    Figure* f2;
    TwoFigures() {
        universe = AddUniverseActor(scene, "UNIVERSE", "Universe");
        scene.rootActor = universe;
        f1 = AddFigure(scene, "Figure 1");
        f2 = AddFigure(scene, "Figure 2");
        for (const char* n : {"hip:1", "chest:1", "head:1"}) AddPart(f1, n);
        for (const char* n : {"hip:2", "chest:2", "head:2"}) AddPart(f2, n);
    }
};

// Parts of one figure are held and merged until a part of another figure or Finish ends the group,
// so six parts give two host calls.
TEST_F(PosedMeshCollectorTest, GroupingGivesOneMeshPerFigure) {
    TwoFigures s;
    // The first count is the room for figure parts, the second the room for universe props. Six
    // parts fit here, and no props are expected.
    HostMeshCounts counts{6, 0};
    PosedMeshCollector collector(&counts, &s.scene, &callback_, kCollectGroup | kCollectWeld, 3);
    // Quad cannot be copied, yet this compiles because C++17 constructs each element directly in
    // the array.
    Quad parts[6] = {Quad(0), Quad(1), Quad(2), Quad(0), Quad(1), Quad(2)};
    const char* names[6] = {"hip:1", "chest:1", "head:1", "hip:2", "chest:2", "head:2"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Add(collector, names[i], "UNIVERSE", i < 3 ? "Figure 1" : "Figure 2", parts[i].mesh), 0);
    EXPECT_EQ(callback_.calls.size(), 1u);  // the first figure flushed when the second began
    EXPECT_EQ(collector.Finish(), 0);
    ASSERT_EQ(callback_.calls.size(), 2u);
    for (int f = 0; f < 2; ++f) {
        const MeshCall& call = callback_.calls[static_cast<size_t>(f)];
        EXPECT_EQ(call.internal, f == 0 ? "hip:1" : "hip:2");
        EXPECT_EQ(call.figure, f == 0 ? "Figure 1" : "Figure 2");
        EXPECT_EQ(call.parentInternal, "UNIVERSE");
        EXPECT_EQ(call.parentDisplay, "Universe");
        // Three quads of four vertices and one polygon each. The quads touch, the first ending at
        // height 1 where the second begins, yet all 12 vertices are expected even with
        // kCollectWeld.
        EXPECT_EQ(call.vertices, 12);
        EXPECT_EQ(call.polygons, 3);
    }
    EXPECT_EQ(collector.Finish(), 0);  // nothing pending: no call
    EXPECT_EQ(callback_.calls.size(), 2u);
}

// A prop parented to another prop is merged into the one directly below the universe, whatever
// order the two arrive in, while an unrelated prop gets its own call.
TEST_F(PosedMeshCollectorTest, PropUnderPropMergesIntoTheUpperOne) {
    TwoFigures s;
    Quad ballMesh(0), hatMesh(5), boxMesh(9);
    Prop* ball = AddUniverseActor(s.scene, "ball", "Ball");
    Prop* hat = AddUniverseActor(s.scene, "hat", "Hat");
    Prop* box = AddUniverseActor(s.scene, "box", "Box");
    ballMesh.GiveTo(ball);
    hatMesh.GiveTo(hat);
    boxMesh.GiveTo(box);
    // Puts the hat under the ball in the scene itself, to match the parent name given to Add
    // later.
    hat->SetParent(ball, 0, 0, 0, nullptr, 0, 0);
    // Room for three props, which hat, ball and box fill exactly, so a fourth has nowhere to go.
    HostMeshCounts counts{6, 3};
    PosedMeshCollector collector(&counts, &s.scene, &callback_, kCollectGroup | kCollectTriangulate, 3);
    // The hat comes first: it still joins the ball's group.
    EXPECT_EQ(Add(collector, "hat", "ball", nullptr, hatMesh.mesh), 0);
    EXPECT_EQ(Add(collector, "ball", "UNIVERSE", nullptr, ballMesh.mesh), 0);
    EXPECT_EQ(Add(collector, "box", "UNIVERSE", nullptr, boxMesh.mesh), 0);
    Quad overflow(0);
    EXPECT_EQ(Add(collector, "extra", "UNIVERSE", nullptr, overflow.mesh), -1);  // beyond the arrays
    // The refused fourth prop does not spoil the three already held; they are still delivered and
    // Finish succeeds.
    EXPECT_EQ(collector.Finish(), 0);
    ASSERT_EQ(callback_.calls.size(), 2u);
    EXPECT_EQ(callback_.calls[0].internal, "ball");
    EXPECT_EQ(callback_.calls[0].display, "Ball");
    EXPECT_EQ(callback_.calls[0].parentInternal, "UNIVERSE");
    EXPECT_FALSE(callback_.calls[0].hasFigure);
    // Two quads of four vertices give 8, and each quad split into two triangles gives the 4
    // visible polygons below.
    EXPECT_EQ(callback_.calls[0].vertices, 8);
    EXPECT_EQ(callback_.calls[0].visiblePolygons, 4);
    EXPECT_EQ(callback_.calls[0].positions[0].y, 0.0f);  // the ball first, then the hat
    // The ball fills vertices 0 to 3, so index 4 is the hat's first corner, at its height of 5.
    EXPECT_EQ(callback_.calls[0].positions[4].y, 5.0f);
    EXPECT_EQ(callback_.calls[1].internal, "box");
    EXPECT_FALSE(collector.UniverseGroupPending());
}

// Props naming one OBJ file share its mesh: a prop under another joins the
// upper one's group by its own slot, not by the first slot of that mesh.
TEST_F(PosedMeshCollectorTest, PropsSharingAMeshEachKeepTheirSlot) {
    TwoFigures s;
    Quad shared(0);
    Prop* ball = AddUniverseActor(s.scene, "ball", "Ball");
    Prop* box = AddUniverseActor(s.scene, "box", "Box");
    Prop* hat = AddUniverseActor(s.scene, "hat", "Hat");
    shared.GiveTo(ball);
    // Only the pointer is shared. The ball was given the mesh through GiveTo and stays its single
    // owner.
    box->geometry = shared.mesh;
    hat->geometry = shared.mesh;
    hat->SetParent(ball, 0, 0, 0, nullptr, 0, 0);
    HostMeshCounts counts{6, 3};
    PosedMeshCollector collector(&counts, &s.scene, &callback_, kCollectGroup, 3);
    // The box comes between the ball and the hat.
    EXPECT_EQ(Add(collector, "ball", "UNIVERSE", nullptr, shared.mesh), 0);
    EXPECT_EQ(Add(collector, "box", "UNIVERSE", nullptr, shared.mesh), 0);
    EXPECT_EQ(Add(collector, "hat", "ball", nullptr, shared.mesh), 0);
    EXPECT_EQ(collector.Finish(), 0);
    // Three props but two groups: the hat goes with the ball although the box was added between
    // them and has the same mesh pointer.
    ASSERT_EQ(callback_.calls.size(), 2u);
    EXPECT_EQ(callback_.calls[0].internal, "ball");
    EXPECT_EQ(callback_.calls[0].vertices, 8);  // the ball and the hat
    EXPECT_EQ(callback_.calls[1].internal, "box");
    EXPECT_EQ(callback_.calls[1].vertices, 4);
    // The borrowed pointers are cleared before the scene is destroyed, leaving the ball as the
    // only actor that still refers to the mesh.
    box->geometry = nullptr;  // the ball's
    hat->geometry = nullptr;
}

// A chain of props thousands deep under one universe prop, all sharing its
// mesh and handed over deepest first, beside another universe prop of that
// mesh: the chain joins the top one's group, the other keeps its own.
TEST_F(PosedMeshCollectorTest, ADeepChainOfPropsSharingAMeshJoinsItsTop) {
    constexpr int32_t kDepth = 3000;
    TwoFigures s;
    Quad shared(0);
    Prop* top = AddUniverseActor(s.scene, "top", "Top");
    Prop* box = AddUniverseActor(s.scene, "box", "Box");
    shared.GiveTo(top);
    box->geometry = shared.mesh;
    std::vector<Prop*> chain;
    std::vector<std::string> names;
    for (int32_t i = 0; i < kDepth; ++i) {
        // The name can be passed on as a raw pointer even though the vector may later move its
        // strings, because Named copies the characters into the actor.
        names.push_back("link" + std::to_string(i));
        Prop* link = AddUniverseActor(s.scene, names.back().c_str());
        link->geometry = shared.mesh;
        // Each link hangs under the one before it and link0 under the top, so the last link is
        // 3000 parent steps away from the top.
        link->SetParent(i == 0 ? top : chain.back(), 0, 0, 0, nullptr, 0, 0);
        chain.push_back(link);
    }
    // Exactly enough prop slots: 3000 links plus the top and the box.
    HostMeshCounts counts{0, kDepth + 2};
    PosedMeshCollector collector(&counts, &s.scene, &callback_, kCollectGroup, 3);
    EXPECT_EQ(Add(collector, "box", "UNIVERSE", nullptr, shared.mesh), 0);
    // Runs from link2999 down to link0, so each link arrives before its parent, and the top comes
    // last of all.
    for (int32_t i = kDepth - 1; i >= 0; --i)
        EXPECT_EQ(Add(collector, names[static_cast<size_t>(i)].c_str(),
                      i == 0 ? "top" : names[static_cast<size_t>(i - 1)].c_str(), nullptr, shared.mesh),
                  0);
    EXPECT_EQ(Add(collector, "top", "UNIVERSE", nullptr, shared.mesh), 0);
    EXPECT_EQ(collector.Finish(), 0);
    ASSERT_EQ(callback_.calls.size(), 2u);
    EXPECT_EQ(callback_.calls[0].internal, "box");
    EXPECT_EQ(callback_.calls[0].vertices, 4);
    EXPECT_EQ(callback_.calls[1].internal, "top");
    // The top and its 3000 links at four vertices each make 12004. A link lost or put in the box's
    // group would change this number or the box's 4.
    EXPECT_EQ(callback_.calls[1].vertices, 4 * (kDepth + 1));
    box->geometry = nullptr;  // the top's
    for (Prop* link : chain) link->geometry = nullptr;
}

// Checks which parent is reported for a figure attached to another one, first by conforming and
// then by plain parenting. In both cases the parent's display name is the other figure's name, not
// that of the body part.
TEST_F(PosedMeshCollectorTest, ConformedFigureParentNames) {
    TwoFigures s;
    // These lists count from 1, so item 1 is the hip and item 2 the chest, in the order TwoFigures
    // added them.
    Actor* hip2 = static_cast<Actor*>(s.f2->actors->GetAt(1));
    Actor* chest1 = static_cast<Actor*>(s.f1->actors->GetAt(2));
    hip2->conformTarget = chest1;
    HostMeshCounts counts{6, 0};
    PosedMeshCollector collector(&counts, &s.scene, &callback_, kCollectGroup, 3);
    Quad q(0);
    // The caller names UNIVERSE as the parent, but the conform target is expected to win, and the
    // host is told chest:1.
    EXPECT_EQ(Add(collector, "hip:2", "UNIVERSE", "Figure 2", q.mesh), 0);
    EXPECT_EQ(collector.Finish(), 0);
    ASSERT_EQ(callback_.calls.size(), 1u);
    EXPECT_EQ(callback_.calls[0].parentInternal, "chest:1");
    EXPECT_EQ(callback_.calls[0].parentDisplay, "Figure 1");

    // Parented into another figure without conforming: the parent and its
    // figure's name.
    hip2->conformTarget = nullptr;
    hip2->SetParent(chest1, 0, 0, 0, nullptr, 0, 0);
    EXPECT_EQ(Add(collector, "hip:2", "chest:1", "Figure 2", q.mesh), 0);
    EXPECT_EQ(collector.Finish(), 0);
    ASSERT_EQ(callback_.calls.size(), 2u);
    EXPECT_EQ(callback_.calls[1].parentInternal, "chest:1");
    EXPECT_EQ(callback_.calls[1].parentDisplay, "Figure 1");

    // A group whose figure and parent name find no actor is dropped with -1.
    EXPECT_EQ(Add(collector, "hip:9", "nobody", "Figure 9", q.mesh), 0);
    EXPECT_EQ(collector.Finish(), -1);
    EXPECT_FALSE(collector.FigureGroupPending());
    // The failed group is gone, so a second Finish has nothing to do and does not repeat the
    // error.
    EXPECT_EQ(collector.Finish(), 0);
    EXPECT_EQ(callback_.calls.size(), 2u);
}

// A refused or overfull group must not block the ones after it. Each failure is reported once, the
// group is let go, and collecting starts again with empty slots.
TEST_F(PosedMeshCollectorTest, FailuresDropTheGroupAndLaterGroupsGoOn) {
    TwoFigures s;
    Quad ballMesh(0);
    Prop* ball = AddUniverseActor(s.scene, "ball");
    ballMesh.GiveTo(ball);
    // Room for two figure parts and one prop, so that the third part of Figure 1 overflows.
    HostMeshCounts counts{2, 1};
    PosedMeshCollector collector(&counts, &s.scene, &callback_, kCollectGroup, 3);
    Quad a(0), b(1), c(2);
    // The answers meet the flushes in this order: the ball's group is refused, Figure 1 is
    // refused, Figure 2 is accepted.
    callback_.answers = {-1, -1, 0};
    EXPECT_EQ(Add(collector, "ball", "UNIVERSE", nullptr, ballMesh.mesh), 0);
    // The universe flush fails (-6 inside), so this part is refused ...
    EXPECT_EQ(Add(collector, "hip:1", "UNIVERSE", "Figure 1", a.mesh), -1);
    EXPECT_FALSE(collector.UniverseGroupPending());
    // ... but the group was dropped, so figures are collected again.
    EXPECT_EQ(Add(collector, "hip:1", "UNIVERSE", "Figure 1", a.mesh), 0);
    EXPECT_EQ(Add(collector, "chest:1", "UNIVERSE", "Figure 1", b.mesh), 0);
    EXPECT_EQ(Add(collector, "head:1", "UNIVERSE", "Figure 1", c.mesh), -1);  // beyond two parts
    EXPECT_EQ(collector.Finish(), -3);                                         // host refused the figure
    EXPECT_FALSE(collector.FigureGroupPending());
    // Figure 2 fits again after the overflow, so the part count applies to one group and not to
    // the collector's lifetime.
    EXPECT_EQ(Add(collector, "hip:2", "UNIVERSE", "Figure 2", a.mesh), 0);
    EXPECT_EQ(collector.Finish(), 0);
    // All three flushes reached the host, the two refused ones included.
    ASSERT_EQ(callback_.calls.size(), 3u);
    EXPECT_EQ(callback_.calls[2].figure, "Figure 2");
}

// Destroying a collector drops what it still holds without calling the host; only an explicit
// Finish, or a new group starting, delivers a mesh.
TEST_F(PosedMeshCollectorTest, HeldGroupsAreFreedWithTheCollector) {
    TwoFigures s;
    HostMeshCounts counts{3, 2};
    Quad a(0), b(1);
    {
        PosedMeshCollector collector(&counts, &s.scene, &callback_, kCollectGroup, 3);
        EXPECT_EQ(Add(collector, "hip:1", "UNIVERSE", "Figure 1", a.mesh), 0);
        EXPECT_EQ(Add(collector, "chest:1", "UNIVERSE", "Figure 1", b.mesh), 0);
    }
    {
        PosedMeshCollector collector(&counts, &s.scene, &callback_, kCollectGroup, 3);
        // With no figure name the mesh goes to the universe group. An unknown name is passed over
        // there and Finish returns 0, unlike a figure group that finds no actor, which gives -1.
        EXPECT_EQ(Add(collector, "nobody", "UNIVERSE", nullptr, a.mesh), 0);
        EXPECT_EQ(collector.Finish(), 0);  // an object that cannot be found is skipped
    }
    EXPECT_TRUE(callback_.calls.empty());
}

// A prop and a body part posed by the frame: each vertex rises by the
// current frame when the transform is brought up to date.
template <class Base>
class FramePosed : public Base {
public:
    // Forwards whatever the base needs, since a body part takes a scene and an owner while a prop
    // takes its type code first.
    template <class... Args>
    explicit FramePosed(Args&&... args) : Base(std::forward<Args>(args)...) {}
    // Works from the stored rest positions rather than the current ones, so repeated updates do
    // not add up. A vertex resting at y = 3 stands at 7 on frame 4, however often this runs.
    void UpdateTransform() override {
        // An update may come before the actor has a mesh or a scene with a movie; then there is
        // nothing to pose, and rest stays empty for a later call.
        if (!this->geometry || !this->scene || !this->scene->movieInfo) return;
        // The rest pose is taken once, before the first displacement. The mesh must keep at least
        // this many vertices from then on, because the loop below runs over rest.
        if (rest.empty()) rest.assign(this->geometry->vertices, this->geometry->vertices + this->geometry->vertexCount);
        const float frame = this->scene->movieInfo->GetCurrentFrame();
        for (size_t i = 0; i < rest.size(); ++i) {
            this->geometry->vertices[i] = rest[i];
            this->geometry->vertices[i].y += frame;
        }
    }
    std::vector<Vec3> rest;
};

// Factory hook that supplies the frame-posed classes for body parts and props. It returns null for
// any other type code.
SceneObject* MakePosedObject(TypeCode code, Scene* scene, EngineOwner* owner) {
    switch (code) {
        case kBodyPartCode: return new FramePosed<BodyPartActor>(scene, owner);
        case kPropCode: return new FramePosed<Prop>(kPropCode, scene, owner);
        default: return nullptr;
    }
}

TEST_F(PosedMeshCollectorTest, SceneBuiltInCodeIsEvaluatedAtTwoFramesAndCollected) {
    // The hook is part of the global scene state. It has to be set before the first make call, or
    // the actors would not be the frame-posed kind, and it is cleared at the end of the test.
    GetSceneState().ObjectFactoryHook = MakePosedObject;
    Scene scene(nullptr, nullptr);
    ASSERT_EQ(scene.movieInfo->SetFrameCount(10, 0, false), 0);
    auto make = [&](TypeCode code, const char* name) {
        auto* actor = static_cast<Actor*>(CreateObjectByType(code, &scene, nullptr));
        Named(actor, name);
        return actor;
    };
    Actor* universe = make(kPropCode, "UNIVERSE");
    scene.actors->Append(universe);
    scene.rootActor = universe;
    // The numbers are heights at frame 0: ball 0, hat 3, hip 0 and chest 1. The body quads also
    // sit at x = 5, apart from the props.
    Quad ballMesh(0), hatMesh(3), hipMesh(0, 5), chestMesh(1, 5);
    Actor* ball = make(kPropCode, "ball");
    Actor* hat = make(kPropCode, "hat");
    scene.AddActor(ball, 1, false);
    scene.AddActor(hat, 1, false);
    hat->SetParent(ball, 0, 0, 0, nullptr, 0, 0);
    ballMesh.GiveTo(ball);
    hatMesh.GiveTo(hat);
    ASSERT_EQ(scene.NewFigure(), 1);
    Figure* figure = scene.currentFigure;
    Actor* hip = make(kBodyPartCode, "hip");
    Actor* chest = make(kBodyPartCode, "chest");
    figure->AddActor(hip);
    figure->AddActor(chest);
    figure->rootActor = hip;
    chest->SetParent(hip, 0, 0, 0, nullptr, 0, 0);
    hipMesh.GiveTo(hip);
    chestMesh.GiveTo(chest);
    // The names already differ, and the checks below still expect plain "ball" and "hip".
    scene.MakeAllActorNamesUnique();

    HostMeshCounts counts{2, 2};
    Matrix4 identity;
    MatIdentity(identity);
    for (float frame : {0.0f, 4.0f}) {
        callback_.calls.clear();
        // The frame must be set before UpdateAll, since the actors read it while updating their
        // transforms.
        scene.movieInfo->SetCurrentFrame(frame, 0, false);
        scene.UpdateAll();
        PosedMeshCollector collector(&counts, &scene, &callback_, kCollectGroup | kCollectWeld | kCollectTriangulate, 3);
        // The scene only borrows the sink. It is unset after the emit pass, before the collector
        // goes out of scope at the end of the loop body.
        scene.meshSink = &collector;
        ASSERT_EQ(scene.Evaluate(&identity, false, false, false), 0);
        ASSERT_EQ(scene.EmitPosedMeshes(false), 0);
        scene.meshSink = nullptr;
        ASSERT_EQ(collector.Finish(), 0);

        ASSERT_EQ(callback_.calls.size(), 2u) << frame;
        const MeshCall& props = callback_.calls[0];
        EXPECT_EQ(props.internal, "ball");
        EXPECT_EQ(props.parentInternal, "UNIVERSE");
        EXPECT_EQ(props.vertices, 8);
        EXPECT_EQ(props.visiblePolygons, 4);
        EXPECT_EQ(props.positions[0].y, frame);
        // The hat's first corner, after the ball's four vertices: 3 at frame 0 and 7 at frame 4.
        EXPECT_EQ(props.positions[4].y, 3.0f + frame);
        const MeshCall& body = callback_.calls[1];
        EXPECT_EQ(body.internal, "hip");
        EXPECT_EQ(body.figure, "Figure 1");
        EXPECT_EQ(body.parentInternal, "UNIVERSE");
        EXPECT_EQ(body.visiblePolygons, 4);
        EXPECT_EQ(body.positions[0].y, frame);
        // The chest follows the hip in the merged mesh, so this is 1 at frame 0 and 5 at frame 4.
        EXPECT_EQ(body.positions[4].y, 1.0f + frame);
    }
    // The actors' own meshes are not consumed.
    EXPECT_EQ(ballMesh.mesh->polygonCount, 1);

    // An actor that is off (and its mesh) is left out; the others still come.
    hat->SetOn(false);
    callback_.calls.clear();
    PosedMeshCollector collector(&counts, &scene, &callback_, kCollectGroup, 3);
    scene.meshSink = &collector;
    // Emits again without a new update or evaluation, so the pass works from the state left by
    // frame 4.
    ASSERT_EQ(scene.EmitPosedMeshes(false), 0);
    scene.meshSink = nullptr;
    ASSERT_EQ(collector.Finish(), 0);
    ASSERT_EQ(callback_.calls.size(), 2u);
    // Only the ball's four vertices are left in the props group, where there were 8 with the hat.
    EXPECT_EQ(callback_.calls[0].vertices, 4);
    GetSceneState().ObjectFactoryHook = nullptr;
}

}  // namespace
