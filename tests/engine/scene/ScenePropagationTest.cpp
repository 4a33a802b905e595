/*
 * Checks which actors a scene update reaches, in what order, and that each is reached once.
 * Recording actors write entries of the form "name:step" into a shared log while the scene runs a
 * pass; the tests mark something as changed, then filter and compare the log. The passes run
 * inside the marking call, so the log can be read straight after it. Because the log outlives a
 * test, the fixture empties it before each one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/engine/scene/PassDoubles.h"
#include "tests/engine/scene/SceneBuilders.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

class ScenePropagationTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        PassLog().clear();
    }
};

// A link holder that is not an engine object.
class PlainLink : public ListOwnerBase {};

// Keeps the update entries alone and strips the 7 characters of ":update": "chest:update" gives
// "chest", while "UNIVERSE:pointAt" is dropped. Order and repeats survive, so a double update is
// visible.
std::vector<std::string> Updated() {
    std::vector<std::string> out;
    for (const std::string& e : PassLog())
        if (e.size() > 7 && e.compare(e.size() - 7, 7, ":update") == 0) out.push_back(e.substr(0, e.size() - 7));
    return out;
}

// By parent the chain is hip, chest, head, hat; by reference the follower points at the chest and
// the chest at the leader. The ball, the camera and "hip:2" have no link to the chest, so they
// show whether a pass spreads too far.
struct PropagationScene {
    Scene scene{nullptr, nullptr};
    RecordingPart* universe;
    RecordingPart *hip, *chest, *head, *hip2;
    RecordingProp *ball, *hat, *follower, *leader;
    RecordingCamera* camera;
    PropagationScene() {
        universe = Named(new RecordingPart(&scene, nullptr), "UNIVERSE");
        scene.actors->Append(universe);
        scene.rootActor = universe;
        Figure* figure = AddFigure(scene, "Figure 1");
        Figure* other = AddFigure(scene, "Figure 2");
        hip = AddPart<RecordingPart>(figure, "hip");
        chest = AddPart<RecordingPart>(figure, "chest");
        head = AddPart<RecordingPart>(figure, "head");
        hip2 = AddPart<RecordingPart>(other, "hip:2");
        chest->SetParent(hip, 0, 0, 0, nullptr, 0, 0);
        head->SetParent(chest, 0, 0, 0, nullptr, 0, 0);
        ball = AddUniverseActor<RecordingProp>(scene, "ball");
        hat = AddUniverseActor<RecordingProp>(scene, "hat");
        // A prop outside the figure hangs from a part inside it, so an update has to cross that
        // border.
        hat->SetParent(head, 0, 0, 0, nullptr, 0, 0);
        follower = AddUniverseActor<RecordingProp>(scene, "follower");
        follower->AddReference(chest);  // follower depends on chest
        leader = AddUniverseActor<RecordingProp>(scene, "leader");
        chest->AddReference(leader);  // chest refers to leader
        camera = AddUniverseActor<RecordingCamera>(scene, "cam");
    }
    // True if some actor still carries the mark of a walk; a finished pass must leave none. The |=
    // keeps an earlier hit when later actors are unmarked.
    bool AnyVisited() const {
        bool any = false;
        scene.ForEachActor([](Actor* a, void* out) { *static_cast<bool*>(out) |= (a->flags & kActorUpdateMarkB) != 0; },
                           &any);
        return any;
    }
};

TEST_F(ScenePropagationTest, OnlyTheChangedActorAndWhatDependsOnItParentsFirst) {
    PropagationScene s;
    PlainLink plain;
    s.chest->AddReference(&plain);  // skipped: not an engine object
    s.hip->flags &= ~kActorUpdateMarkA;  // new actors carry the mark
    s.scene.MarkActorChanged(s.chest);
    const std::vector<std::string> updated = Updated();
    std::vector<std::string> sorted = updated;
    std::sort(sorted.begin(), sorted.end());
    // Compared sorted because the place of follower and leader is not fixed; the parent chain is
    // checked separately below. The leader belongs here although the chest refers to it, so links
    // are followed in both directions, but the parent hip stays out.
    EXPECT_EQ(sorted, (std::vector<std::string>{"chest", "follower", "hat", "head", "leader"}));
    auto at = [&](const char* n) { return std::find(updated.begin(), updated.end(), n) - updated.begin(); };
    EXPECT_LT(at("chest"), at("head"));
    EXPECT_LT(at("head"), at("hat"));
    EXPECT_EQ(PassLog().back(), "UNIVERSE:pointAt");
    EXPECT_FALSE(s.AnyVisited());
    EXPECT_TRUE(s.ball->flags & kActorUpdateMarkA);  // active actors keep the update mark
    EXPECT_FALSE(s.hip->flags & kActorUpdateMarkA);  // not in the current figure: not active
    // Declared after the scene, plain is destroyed first, so the link is taken out while both ends
    // exist.
    s.chest->UnlinkReference(&plain);
}

TEST_F(ScenePropagationTest, CyclesAreWalkedOncePerActor) {
    PropagationScene s;
    // The chest already refers to the leader, so this closes a loop, and the follower below gains
    // a second route. A walk that did not remember its visits would repeat actors or never end.
    s.leader->AddReference(s.chest);  // leader <-> chest both ways
    s.follower->AddReference(s.leader);
    s.scene.MarkActorChanged(s.leader);
    std::vector<std::string> updated = Updated();
    std::sort(updated.begin(), updated.end());
    EXPECT_EQ(updated, (std::vector<std::string>{"chest", "follower", "hat", "head", "leader"}));
    EXPECT_FALSE(s.AnyVisited());
}

TEST_F(ScenePropagationTest, FromRootUpdatesEverythingOnce) {
    PropagationScene s;
    s.scene.UpdateAll();
    const std::vector<std::string> updated = Updated();
    // The root, four body parts and five props, the camera among them: 1 + 4 + 5 = 10.
    EXPECT_EQ(updated.size(), 10u);
    EXPECT_EQ(updated.front(), "UNIVERSE");
    EXPECT_EQ(std::count(PassLog().begin(), PassLog().end(), "Figure 1:transforms"), 0);  // plain figures
    EXPECT_FALSE(s.AnyVisited());
}

TEST_F(ScenePropagationTest, CameraPathFlagsEveryActor) {
    PropagationScene s;
    s.scene.currentCamera = s.camera;
    // Cleared first, so that a flag seen later was set by the pass.
    s.scene.ForEachActor([](Actor* a, void*) { a->updatePending = 0; }, nullptr);
    s.scene.PropagateChanges(false, true, false);
    // The camera alone is updated; the other actors are merely flagged as pending.
    EXPECT_EQ(Updated(), (std::vector<std::string>{"cam"}));
    EXPECT_EQ(s.hip2->updatePending, 1);
    EXPECT_EQ(s.ball->updatePending, 1);
    EXPECT_EQ(s.hip->updatePending, 1);
    EXPECT_FALSE(s.AnyVisited());
    // A hidden figure is not flagged.
    PassLog().clear();
    s.scene.ForEachActor([](Actor* a, void*) { a->updatePending = 0; }, nullptr);
    // Lists count from 1, so this is "Figure 1", which holds the hip. The ball belongs to no
    // figure and is still flagged.
    static_cast<Figure*>(s.scene.figures->GetAt(1))->SetDisplayOn(false);
    s.scene.MarkActorChanged(s.camera);
    EXPECT_EQ(s.hip->updatePending, 0);
    EXPECT_EQ(s.ball->updatePending, 1);
}

TEST_F(ScenePropagationTest, MaintenancePasses) {
    PropagationScene s;
    s.scene.SetAllActorsMarked(true);
    EXPECT_TRUE(s.hip2->flags & kActorIncluded);
    EXPECT_TRUE(s.ball->flags & kActorIncluded);
    s.scene.SetAllActorsMarked(false);
    EXPECT_FALSE(s.ball->flags & kActorIncluded);
    s.scene.MarkFigureChanged(nullptr);
    s.scene.MarkActorChanged(nullptr);
    // Null arguments are ignored, and marking all actors as included has run no update either.
    EXPECT_TRUE(Updated().empty());
    s.scene.MarkFigureChanged(static_cast<Figure*>(s.scene.figures->GetAt(2)));
    EXPECT_EQ(Updated(), (std::vector<std::string>{"hip:2"}));
    EXPECT_EQ(s.scene.CollideActors(), 0);
    s.scene.EmptyArrayTable();
    s.scene.FreeArrayTable();
    EXPECT_EQ(s.scene.perActorTable, nullptr);
}

}  // namespace
