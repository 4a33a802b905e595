/*
 * Tests of edits to a scene: deleting actors and whole figures, resetting a pose, copying
 * materials, saving and restoring state, and attaching hair, plus the helper that trims numbered
 * names. A typical test fills a Scene through the builder helpers, sets the current actor or
 * current figure, calls one Scene method, then checks the lists, the links between actors, and
 * what is picked afterwards. The current actor, the last pick and the progress flags live in
 * global state rather than in the Scene, so they carry over from one scene to the next unless a
 * test or fixture resets them. The hair tests replace the scene-file reader with a function that
 * adds planned actors, so no library file is read.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <string>
#include <vector>

#include "engine/actors/ActorState.h"
#include "engine/channels/Channel.h"
#include "engine/channels/KeyTrack.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/GeometryCache.h"
#include "engine/figures/Camera.h"
#include "engine/math/Geometry.h"
#include "engine/figures/DeformerProps.h"
#include "engine/figures/Light.h"
#include "engine/figures/ZoneProps.h"
#include "engine/names/LocalizedNamesTesting.h"
#include "engine/names/NamesState.h"
#include "engine/math/MaterialRecord.h"
#include "engine/scene/FixedText.h"
#include "engine/scene/SceneState.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/ObjectFactory.h"
#include "tests/engine/scene/SceneBuilders.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

// Fixture for tests that delete through the global current actor. A Scene local to a test body is
// destroyed before TearDown runs, so the global could still point at one of its actors; clearing
// it first means the base TearDown never sees such a pointer.
class SceneEditingTest : public ModelTest {
protected:
    void TearDown() override {
        GetActorState().CurrentActor = nullptr;
        ModelTest::TearDown();
    }
    // Makes actor current and deletes it.
    static void Delete(Scene& scene, Actor* actor) {
        // DeleteCurrentActor takes no argument and works on the global, so the target has to be
        // set first. Nothing is reset afterwards, which lets a test see whether the deletion
        // cleared the current actor or was refused.
        GetActorState().CurrentActor = actor;
        scene.DeleteCurrentActor();
    }
};

// Whether the scene still holds an actor of that internal name.
bool Holds(const Scene& scene, const char* name) { return scene.FindActorByName(name) != nullptr; }

// A magnet with its base prop and the given zones, all at universe level.
MagnetDeformerProp* AddMagnet(Scene& scene, const char* name, std::initializer_list<ZoneProp*> zones) {
    // The checks in this helper are EXPECT, not ASSERT: a failing gtest ASSERT returns without a
    // value, which does not compile in a function that returns a pointer.
    auto* magnet = AddOwnProp<MagnetDeformerProp>(scene, name);
    magnet->InitDefaults();
    // The base's name is derived from the magnet's, so magnet "A" gets "A base". The tests look
    // the base up by exactly this name.
    const std::string baseName = std::string(name) + " base";
    auto* base = AddOwnProp<BaseProp>(scene, baseName.c_str());
    // Magnet and base are linked in both directions, so that deleting either one can find the
    // other.
    EXPECT_TRUE(magnet->SetBaseProp(base));
    EXPECT_TRUE(base->SetDeformerProp(magnet));
    for (ZoneProp* zone : zones) EXPECT_TRUE(magnet->AddZone(zone));
    return magnet;
}

// Walks through the three places an actor can be listed: a figure's own list, the scene's actor
// list and the light list. The steps share one scene, so the counts at the end depend on all
// earlier deletions.
TEST_F(SceneEditingTest, DeletingTheCurrentActorTakesItOutOfItsList) {
    Scene scene(nullptr, nullptr);
    AddUniverseActor(scene, "UNIVERSE");
    Actor* ball = AddUniverseActor(scene, "ball");
    Light* light = AddUniverseActor<Light>(scene, "light");
    Figure* figure = AddFigure(scene, "Figure 1");
    AddPart(figure, "BODY");
    Actor* hip = AddPart(figure, "hip");

    // Without a current actor nothing goes.
    const int32_t before = scene.actors->Count();
    scene.DeleteCurrentActor();
    EXPECT_EQ(scene.actors->Count(), before);
    // A figure's body part (in set-up mode) leaves the figure; the set-up
    // actor is forgotten.
    scene.SetSetupActor(hip);
    // The flag is on only around this one deletion. A body part needs it to be deleted, while the
    // ball and the light further down must go without it.
    scene.flags |= kSceneFigureSetup;
    GetActorState().CurrentActor = hip;
    scene.DeleteCurrentActor();
    scene.flags &= ~kSceneFigureSetup;
    // BODY is what remains of the two parts.
    EXPECT_EQ(figure->actors->Count(), 1);
    EXPECT_EQ(figure->FindActorByInternalName("hip"), nullptr);
    EXPECT_EQ(scene.setupActor, nullptr);
    EXPECT_EQ(CurrentActor(), nullptr);
    // Universe-level actors leave the scene's lists, a light the light list.
    GetActorState().CurrentActor = ball;
    scene.DeleteCurrentActor();
    EXPECT_EQ(scene.FindActorByName("ball"), nullptr);
    GetActorState().CurrentActor = light;
    scene.DeleteCurrentActor();
    EXPECT_EQ(scene.LightCount(), 0);
    // UNIVERSE alone is left: ball and light are gone, and parts of a figure are counted in the
    // figure's list, not here.
    EXPECT_EQ(scene.actors->Count(), 1);
}

// ResetFigurePose does two things that are checked separately: it records the figure as the
// scene's set-up figure, and it makes the key tracks static with rest values, without losing the
// keyed values.
TEST_F(SceneEditingTest, TheSetupFigureIsRememberedInItsResetPose) {
    Scene scene(nullptr, nullptr);
    AddUniverseActor(scene, "UNIVERSE");
    Figure* figure = AddFigure(scene, "Figure 1");
    Actor* hip = AddPart(figure, "hip");
    hip->CreateStandardChannels();
    scene.movieInfo->SetFrameCount(30, 0, false);
    // 0.5 is neither of the two rest values, 0 and 1, so a channel that the reset passes over is
    // noticed.
    for (int32_t kind = 1; kind <= 10; ++kind) hip->FindChannelByKind(kind)->SetValue(0.5f);

    scene.ResetFigurePose(figure);
    EXPECT_EQ(scene.setupFigure, figure);
    for (int32_t kind = 1; kind <= 10; ++kind) {
        Channel* c = hip->FindChannelByKind(kind);
        // The start value -1 matches neither expected result, so a GetValue that writes nothing
        // fails the check.
        float v = -1.0f;
        c->GetValue(&v);
        // Kinds 1 to 6 rest at 0, kinds 7 to 10 at 1.
        EXPECT_EQ(v, kind >= 7 ? 1.0f : 0.0f) << "kind " << kind;
        EXPECT_TRUE(c->keyTrack->IsStatic()) << "kind " << kind;
    }
    // The keys are untouched: the pose comes back with the keys.
    hip->SetKeyTracksStatic(false);
    float v = -1.0f;
    hip->FindChannelByKind(1)->GetValue(&v);
    // With the tracks no longer static, the value is read from the keys again: the 0.5 set before
    // the reset, not the 0 seen during it.
    EXPECT_EQ(v, 0.5f);
    scene.ResetFigurePose(nullptr);
    EXPECT_EQ(scene.setupFigure, nullptr);

    // A figure that goes is forgotten, as is a set-up actor.
    Actor* prop = AddUniverseActor(scene, "prop");
    // Both pointers are set again here, because the null call above has just cleared the set-up
    // figure.
    scene.SetSetupActor(prop);
    scene.ResetFigurePose(figure);
    // The figure leaves the list before it is deleted, so the list never holds a freed pointer.
    // The prop below follows the same order.
    scene.figures->Remove(figure);
    delete figure;
    EXPECT_EQ(scene.setupFigure, nullptr);
    scene.actors->Remove(prop);
    delete prop;
    EXPECT_EQ(scene.setupActor, nullptr);
}

// A refusal has to be complete: the target stays current and stays in the scene, the figure keeps
// both parts, and no new pick is made.
TEST_F(SceneEditingTest, RefusedDeletionsLeaveTheSceneAlone) {
    // Body parts go only in set-up mode, where a figure's root stays; an
    // actor that is neither prop, light, camera nor body part never goes.
    struct Case {
        const char* label;
        const char* name;
        bool setupMode;
    };
    const Case cases[] = {
        {"body part outside set-up mode", "hip", false},
        {"figure root in set-up mode", "BODY", true},
        {"plain actor", "plain", false},
        {"plain actor in set-up mode", "plain", true},
    };
    // Each case builds its own scene, so a deletion that wrongly succeeds cannot affect the next
    // case.
    for (const Case& c : cases) {
        Scene scene(nullptr, nullptr);
        AddUniverseActor(scene, "UNIVERSE");
        // Built by hand with the bare family code, because this case needs an actor that is none
        // of the deletable kinds.
        auto* plain = Named(new Actor(kActorFamily, &scene, nullptr), "plain");
        scene.actors->Append(plain);
        Figure* figure = AddFigure(scene, "Figure 1");
        AddPart(figure, "BODY");
        AddPart(figure, "hip");
        if (c.setupMode) scene.flags |= kSceneFigureSetup;
        // Starts from null so that the check below can tell whether the refused deletion picked
        // something.
        GetSceneState().LastPickedActor = nullptr;
        Actor* target = scene.FindActorByName(c.name);
        Delete(scene, target);
        // A successful deletion leaves no current actor, so finding the target still current shows
        // that the call was refused.
        EXPECT_EQ(CurrentActor(), target) << c.label;
        EXPECT_TRUE(Holds(scene, c.name)) << c.label;
        EXPECT_EQ(figure->actors->Count(), 2) << c.label;
        EXPECT_EQ(GetSceneState().LastPickedActor, nullptr) << c.label;
        // The scene dies at the end of this pass while the global lives on, so it must let go of
        // the target first.
        GetActorState().CurrentActor = nullptr;
    }
}

// Deletes one of two thighs and follows the effects: the hip loses a child and gets a new end
// point, and each reference to the thigh is cleared or moved to another actor.
TEST_F(SceneEditingTest, ABodyPartGoesInSetupModeAndTheBonesFollow) {
    Scene scene(nullptr, nullptr);
    AddUniverseActor(scene, "UNIVERSE");
    Figure* figure = AddFigure(scene, "Figure 1");
    scene.currentFigure = figure;
    Actor* body = AddPart(figure, "BODY");
    Actor* hip = AddPart(figure, "hip");
    Actor* left = AddPart(figure, "lThigh");
    Actor* right = AddPart(figure, "rThigh");
    // The chain is BODY, then hip, with both thighs below the hip. Taking one thigh away leaves
    // the hip with a single child, the case in which its end point follows that child.
    hip->SetParent(body, 0, 0, 0, nullptr, 0, 0);
    left->SetParent(hip, 0, 0, 0, nullptr, 0, 0);
    right->SetParent(hip, 0, 0, 0, nullptr, 0, 0);
    for (Actor* bone : {hip, left, right}) bone->flags |= kActorBoneMesh;
    // Only the surviving thigh gets a distinct origin, so the hip's end point can have these
    // numbers only by taking them from it.
    left->origin = Vec3{0.1f, 0.5f, 0.0f};
    // The default pick and the set-up actor both point at the thigh about to go, so that each has
    // to be replaced or cleared.
    figure->defaultPick = right;
    scene.SetSetupActor(right);
    scene.flags |= kSceneFigureSetup;

    Delete(scene, right);
    EXPECT_FALSE(Holds(scene, "rThigh"));
    EXPECT_EQ(hip->children->Count(), 1);
    // The hip keeps one body-part child, whose origin is its end point now.
    EXPECT_EQ(hip->endPoint.x, 0.1f);
    EXPECT_EQ(hip->endPoint.y, 0.5f);
    EXPECT_EQ(scene.setupActor, nullptr);
    // The default pick was the deleted actor: the figure's first actor.
    EXPECT_EQ(figure->defaultPick, body);
    EXPECT_EQ(GetSceneState().LastPickedActor, body);
    EXPECT_EQ(CurrentActor(), nullptr);
    EXPECT_EQ(GetSceneState().EditInProgressFlag, 0);
}

// Deleting a parent in the middle of a chain must hand its children to the grandparent without
// moving them in world space.
TEST_F(SceneEditingTest, APropsChildrenMoveToItsParentKeepingTheirPlace) {
    Scene scene(nullptr, nullptr);
    Actor* universe = AddUniverseActor(scene, "UNIVERSE");
    scene.rootActor = universe;
    Actor* table = AddUniverseActor(scene, "table");
    Actor* cup = AddUniverseActor(scene, "cup");
    Actor* spoon = AddUniverseActor(scene, "spoon");
    for (Actor* a : {table, cup, spoon}) a->CreateStandardChannels();
    table->SetParent(universe, 0, 0, 0, nullptr, 0, 0);
    cup->SetParent(table, 0, 0, 0, nullptr, 0, 0);
    spoon->SetParent(table, 0, 0, 0, nullptr, 0, 0);
    // The spoon also refers to the table through these two links, which must be redirected along
    // with the ordinary parent.
    spoon->nonInkyParent = table;
    spoon->inkyParent = table;
    // Translations (kinds 4 to 6): the table at y 2, the cup 1 above it.
    table->FindChannelByKind(5)->SetValue(2.0f);
    cup->FindChannelByKind(5)->SetValue(1.0f);
    // World matrices are brought up to date from the channels here; before this call the new
    // translations need not show in them.
    Actor::UpdateSubtree(universe);
    const float cupY = cup->worldMatrix.m[13];
    // Element 13 is the y translation: the table's 2 plus the cup's 1. An ASSERT, because the
    // comparison after the deletion means nothing if the starting place is wrong.
    ASSERT_EQ(cupY, 3.0f);
    // The pick starts on an actor that survives, so finding "chest" picked at the end shows that
    // the deletion chose it anew.
    GetSceneState().LastPickedActor = universe;
    Actor* chest = AddUniverseActor(scene, "chest");

    Delete(scene, table);
    EXPECT_FALSE(Holds(scene, "table"));
    EXPECT_EQ(cup->parent, universe);
    EXPECT_EQ(spoon->parent, universe);
    EXPECT_EQ(spoon->nonInkyParent, universe);
    EXPECT_EQ(spoon->inkyParent, universe);
    Actor::UpdateSubtree(universe);
    // Under the universe the cup's own offset of 1 would put it at y 1, so staying at 3 proves
    // that the table's 2 was carried over. The value is computed afresh, hence the comparison with
    // a small tolerance.
    EXPECT_FLOAT_EQ(cup->worldMatrix.m[13], cupY);
    // Without a current figure the pick is "chest".
    EXPECT_EQ(GetSceneState().LastPickedActor, chest);
}

// Deleting the light removes a second actor as well, the camera it casts shadows with. That camera
// is also the current one here, so the scene has to fall back to the main camera.
TEST_F(SceneEditingTest, ALightTakesItsShadowCameraAndTheMainCameraBecomesCurrent) {
    Scene scene(nullptr, nullptr);
    AddUniverseActor(scene, "UNIVERSE");
    auto* main = AddUniverseActor<Camera>(scene, "MAIN_CAMERA");
    // The main camera must be registered in its slot; being in the actor list under that name is
    // not what the test relies on.
    scene.cameras[kMainCamera] = main;
    auto* light = AddUniverseActor<Light>(scene, "light");
    auto* shadow = AddUniverseActor<Camera>(scene, "shadow");
    shadow->SetParent(light, 0, 0, 0, nullptr, 1, 0);
    light->SetShadowCamera(shadow);
    scene.currentCamera = shadow;

    Delete(scene, light);
    EXPECT_FALSE(Holds(scene, "light"));
    EXPECT_FALSE(Holds(scene, "shadow"));
    EXPECT_EQ(scene.LightCount(), 0);
    EXPECT_EQ(scene.currentCamera, main);
    EXPECT_EQ(CurrentActor(), nullptr);
    EXPECT_EQ(GetSceneState().EditInProgressFlag, 0);
    // Both progress flags are back at 0 even though one call removed two actors.
    EXPECT_EQ(GetSceneState().DeletionInProgress, 0);
}

TEST_F(SceneEditingTest, MagnetsBasePropsAndZonesGoTogether) {
    // Which actors remain after deleting one of two magnets A (zones z1, z2)
    // and B (zone z2). A magnet takes all its zones, even one that another
    // magnet uses; the dependants' own dependants stay.
    struct Case {
        const char* label;
        const char* deleted;
        std::vector<const char*> kept;
        std::vector<const char*> gone;
    };
    const Case cases[] = {
        {"magnet", "A", {"B", "B base"}, {"A", "A base", "z1", "z2"}},
        {"base prop", "A base", {"B", "B base"}, {"A", "z1", "z2"}},
        {"zone of one magnet", "z1", {"B", "B base", "z2"}, {"A", "A base"}},
        {"zone of both magnets", "z2", {"z1"}, {"A", "A base", "B", "B base"}},
    };
    // The zones in a case follow from one rule: whatever depends directly on the deleted actor
    // goes, and the chain stops there. Deleting z2 takes magnets A and B with their bases, yet z1
    // stays, because it belongs to A and A was not the actor asked for.
    for (const Case& c : cases) {
        Scene scene(nullptr, nullptr);
        AddUniverseActor(scene, "UNIVERSE");
        auto* z1 = AddOwnProp<SphereZoneProp>(scene, "z1");
        auto* z2 = AddOwnProp<SphereZoneProp>(scene, "z2");
        AddMagnet(scene, "A", {z1, z2});
        AddMagnet(scene, "B", {z2});
        Delete(scene, scene.FindActorByName(c.deleted));
        EXPECT_FALSE(Holds(scene, c.deleted)) << c.label;
        for (const char* name : c.kept) EXPECT_TRUE(Holds(scene, name)) << c.label << ": " << name;
        for (const char* name : c.gone) EXPECT_FALSE(Holds(scene, name)) << c.label << ": " << name;
        // A magnet that stays lists only zones that stay.
        if (auto* b = static_cast<MagnetDeformerProp*>(scene.FindActorByName("B"))) {
            // Zones are counted from 1. In the first two cases z2 is gone and the lookup gives
            // null, so a pointer to it left in B's list would fail; with an empty list the loop
            // does not run. When z1 is deleted, B still lists z2.
            for (int32_t z = 1; z <= b->ZoneCount(); ++z) EXPECT_EQ(scene.FindActorByName("z2"), b->ZoneAt(z)) << c.label;
            EXPECT_EQ(b->baseProp, scene.FindActorByName("B base")) << c.label;
        }
        EXPECT_EQ(CurrentActor(), nullptr) << c.label;
        EXPECT_EQ(GetSceneState().DeletionInProgress, 0) << c.label;
        EXPECT_EQ(GetSceneState().EditInProgressFlag, 0) << c.label;
    }
}

// Covers links held by actors that stay: a deformer's channel, a dependant entry and a weld
// partner. The hip survives both deletions and is inspected after each.
TEST_F(SceneEditingTest, OtherActorsForgetTheDeletedOne) {
    Scene scene(nullptr, nullptr);
    AddUniverseActor(scene, "UNIVERSE");
    Figure* figure = AddFigure(scene, "Figure 1");
    Actor* hip = AddPart(figure, "hip");
    hip->CreateStandardChannels();
    auto* magnet = AddMagnet(scene, "A", {});
    const int32_t channelsBefore = hip->channels->Count();
    ASSERT_NE(magnet->DeformActor(hip), nullptr);
    // Establishes that the deformer added exactly one channel; otherwise an unchanged count after
    // the deletion would prove nothing.
    ASSERT_EQ(hip->channels->Count(), channelsBefore + 1);
    Actor* ball = AddUniverseActor(scene, "ball");
    hip->AddDependant(ball);
    // The weld is entered directly, in one direction only: the hip names the ball, and the ball
    // does not name the hip.
    hip->weldPartners[0] = ball;
    hip->weldCount = 1;

    Delete(scene, magnet);
    // The deformer's channel on its target goes with it.
    EXPECT_EQ(hip->channels->Count(), channelsBefore);
    Delete(scene, ball);
    EXPECT_FALSE(hip->HasDependant(ball));
    EXPECT_EQ(hip->weldPartners[0], nullptr);
}

// The figure to be deleted carries another figure, a light, cameras and a prop, some by parent and
// some only as a camera target. They must survive with valid links, and the way a link is repaired
// depends on the kind of actor.
TEST_F(SceneEditingTest, DeletingAFigureFreesWhatHangsOnIt) {
    Scene scene(nullptr, nullptr);
    Actor* universe = AddUniverseActor(scene, "UNIVERSE");
    scene.rootActor = universe;
    Figure* gone = AddFigure(scene, "Figure 1");
    Actor* body = AddPart(gone, "BODY");
    Actor* chest = AddPart(gone, "chest");
    Actor* hand = AddPart(gone, "rHand", "right hand");
    chest->SetParent(body, 0, 0, 0, nullptr, 0, 0);
    hand->SetParent(chest, 0, 0, 0, nullptr, 0, 0);
    Figure* kept = AddFigure(scene, "Figure 2");
    Actor* keptBody = AddPart(kept, "BODY:2");
    Actor* keptHip = AddPart(kept, "hip:2");
    // Deliberately not the figure's first actor, so that the pick at the end can be told apart
    // from a fallback to BODY.
    kept->defaultPick = keptHip;
    // The kept figure hangs from the hand, and its hip from the chest.
    keptBody->SetParent(hand, 0, 0, 0, nullptr, 0, 0);
    // The kept figure is attached at two points. Its body can only go to the universe, while its
    // hip can return to its own body.
    keptHip->SetParent(chest, 0, 0, 0, nullptr, 0, 0);
    auto* light = AddUniverseActor<Light>(scene, "light");
    light->SetParent(hand, 0, 0, 0, nullptr, 0, 0);
    auto* lightCamera = AddUniverseActor<Camera>(scene, "lightCamera");
    lightCamera->SetParent(light, 0, 0, 0, nullptr, 0, 0);
    lightCamera->target = chest;
    auto* camera = AddUniverseActor<Camera>(scene, "camera");
    camera->target = hand;
    Actor* ball = AddUniverseActor(scene, "ball");
    ball->SetParent(hand, 0, 0, 0, nullptr, 0, 0);
    scene.currentFigure = gone;
    // The current actor belongs to the figure being deleted, so it can neither stay current nor be
    // picked again.
    GetActorState().CurrentActor = hand;
    // The geometry cache keeps only the meshes still in use.
    GeometryCache cache;
    GetFileIoState().geometryCache = &cache;
    cache.AddFileEntry(NewDefaultGeometry(), "unused", 0, 0, "unused.obj");
    Geometry* used = NewDefaultGeometry();
    cache.AddFileEntry(used, "used", 0, 0, "used.obj");
    cache.EntryAt(1)->referenceCount = 0;
    ball->SetGeometry(used, nullptr, true);  // the ball holds the entry's reference

    scene.DeleteCurrentFigure();
    // The entry "unused" has been dropped by the deletion, and "used" survives through the ball's
    // reference.
    EXPECT_EQ(cache.Count(), 1);
    EXPECT_TRUE(cache.HasFile(0, 0, "used.obj"));
    ball->SetGeometry(nullptr, nullptr, true);  // given back: nothing is held
    EXPECT_EQ(cache.Count(), 0);
    // Locals are destroyed in reverse order, so the cache goes before the scene. Clearing the
    // global here keeps the scene's destruction from reaching a cache that no longer exists.
    GetFileIoState().geometryCache = nullptr;
    EXPECT_EQ(scene.figures->Count(), 1);
    EXPECT_EQ(scene.currentFigure, kept);
    EXPECT_EQ(light->parent, universe);
    // Only the link to the deleted figure is cut: the light moves to the universe, and the camera
    // below it stays where it was.
    EXPECT_EQ(lightCamera->parent, light);
    EXPECT_EQ(lightCamera->target, nullptr);
    EXPECT_EQ(camera->target, nullptr);
    // Unlike the light, the ball ends up with no parent at all rather than under the universe.
    EXPECT_EQ(ball->parent, nullptr);
    EXPECT_EQ(keptBody->parent, universe);
    EXPECT_EQ(keptHip->parent, keptBody);
    // "right hand" is gone: the new figure's default pick.
    EXPECT_EQ(GetSceneState().LastPickedActor, keptHip);
    EXPECT_EQ(CurrentActor(), nullptr);
}

// Two choices are tested together: which remaining figure becomes current, and which actor is
// picked. The pick looks for an actor with the display name of the former current actor, with two
// fallbacks: the next figure's default pick and the localised chest.
TEST_F(SceneEditingTest, TheNextFigureAndPickAfterDeletingAFigure) {
    // Keeps the name change below within this test, so it has to live until the last case has run.
    NamesStateScope names;
    SetLocalizedNameForTesting(1024, 4, "Brust");
    struct Case {
        const char* label;
        int32_t others;       // figures left
        int32_t shown;        // position of the one shown among them (0: none)
        const char* current;  // display name of the current actor (null: none)
        int32_t next;         // position of the next current figure (0: none)
        const char* picked;   // display name of LastPickedActor
    };
    const Case cases[] = {
        {"the shown figure", 2, 2, "ball", 2, "ball"},
        {"none shown: the first, shown", 2, 0, "ball", 1, "ball"},
        {"BODY is never kept", 2, 1, "BODY", 1, "pick 2"},
        {"no figure left: the localised chest", 0, 0, "hand", 0, "Brust"},
        {"no current actor: the localised chest", 1, 1, nullptr, 1, "Brust"},
    };
    // Case "BODY is never kept" traced: figures 2 and 3 remain and the one at position 1 is shown,
    // so "Figure 2" becomes current. The name BODY is not searched for although it still exists,
    // and that figure's default pick "pick 2" is taken.
    for (const Case& c : cases) {
        Scene scene(nullptr, nullptr);
        AddUniverseActor(scene, "UNIVERSE");
        AddUniverseActor(scene, "ball");
        AddUniverseActor(scene, "chest", "Brust");
        Figure* gone = AddFigure(scene, "Figure 1");
        AddPart(gone, "BODY");
        AddPart(gone, "hand");
        for (int32_t i = 0; i < c.others; ++i) {
            // Names run one ahead of positions, because number 1 is the figure being deleted:
            // position 1 holds "Figure 2" with the parts "BODY:2" and "pick:2".
            const std::string n = std::to_string(i + 2);
            Figure* other = AddFigure(scene, ("Figure " + n).c_str());
            AddPart(other, ("BODY:" + n).c_str(), "BODY");
            other->defaultPick = AddPart(other, ("pick:" + n).c_str(), ("pick " + n).c_str());
            // With shown at 0 no position matches and each remaining figure is hidden, which
            // forces the choice of the first one.
            other->SetDisplayOn(i + 1 == c.shown);
        }
        scene.currentFigure = gone;
        GetActorState().CurrentActor = c.current ? scene.FindActorByDisplayName(c.current) : nullptr;

        scene.DeleteCurrentFigure();
        // GetAt counts from 1, which leaves 0 free to mean that no figure is expected.
        Figure* expected = c.next ? static_cast<Figure*>(scene.figures->GetAt(c.next)) : nullptr;
        EXPECT_EQ(scene.currentFigure, expected) << c.label;
        // A hidden figure that becomes current must be switched on as well; the "none shown" case
        // depends on this.
        EXPECT_TRUE(!expected || expected->IsDisplayOn()) << c.label;
        const Actor* picked = GetSceneState().LastPickedActor;
        // Must stop the test on null, since the next line reads the actor's name.
        ASSERT_NE(picked, nullptr) << c.label;
        EXPECT_STREQ(picked->displayName, c.picked) << c.label;
        EXPECT_EQ(CurrentActor(), nullptr) << c.label;
    }
}

TEST(StripNumericSuffixTest, CutsOnlyASeparatorFollowedByDigits) {
    struct Case {
        const char* label;
        const char* name;
        const char* cut;
    };
    const Case cases[] = {
        {"underscore and two digits", "ball_12", "ball"},
        {"blank and a digit", "ball 1", "ball"},
        {"blank, digit and letter", "ball 1a", "ball 1a"},
        {"underscore alone at the end", "ball_", "ball_"},
        {"one letter, underscore, digit", "a_1", "a"},
        {"separator first, then digits", "_12", "_12"},
        {"blank first, then digits", " 7", " 7"},
        {"only the last separator counts", "ball_2 x", "ball_2 x"},
        {"an earlier numeric part stays", "box_2_door_3", "box_2_door"},
        {"no separator", "ball12", "ball12"},
        {"empty", "", ""},
        {"one character", "_", "_"},
        {"two characters", "a_", "a_"},
    };
    // The cut needs a separator that is not the first character and has nothing but digits after
    // it. "box_2_door_3" loses only "_3"; in "ball_2 x" the last separator is the blank, and x is
    // no digit, so the earlier "_2" does not count; "_12" stays because cutting it would leave an
    // empty name.
    for (const Case& c : cases) {
        // StripNumericSuffix shortens the name in place, so each literal is first copied into a
        // writable buffer.
        char name[32] = {};
        CopyFixedText(name, c.name);
        StripNumericSuffix(name);
        EXPECT_STREQ(name, c.cut) << c.label;
    }
    // Null must be accepted; there is no result to compare, and the test passes if the call
    // returns.
    StripNumericSuffix(nullptr);
}

// The same call can write to one of two records named "skin". Each case checks both, so that a
// write to the wrong one shows as well as a missing write.
TEST_F(SceneEditingTest, FigureMaterialsGoToTheRecordsTheActorDrawsWith) {
    // The loaded figure has skin 0.1 and eyes 0.2 (red). The actor's own
    // list and its figure's list each hold skin at 1; eyes is nowhere else.
    struct Case {
        const char* label;
        bool inFigure;
        bool custom;
        // The red values expected after the copy: 0.1 where the loaded colour arrives, 1 where the
        // record is left alone.
        float ownSkin, figureSkin;
    };
    const Case cases[] = {
        {"in a figure: its figure's record", true, false, 1.0f, 0.1f},
        {"custom materials: its own record", true, true, 0.1f, 1.0f},
        {"no figure: its own record", false, false, 0.1f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scene scene(nullptr, nullptr);
        Figure* loaded = AddFigure(scene, "Loaded");
        loaded->AddMaterial("skin")->KdColor[0] = 0.1f;
        loaded->AddMaterial("eyes")->KdColor[0] = 0.2f;
        Figure* home = AddFigure(scene, "Home");
        MaterialRecord* homeSkin = home->AddMaterial("skin");
        Actor* actor = c.inFigure ? static_cast<Actor*>(AddPart(home, "prop")) : AddUniverseActor(scene, "prop");
        // This flag separates the first two cases: the actor is in the figure both times, but with
        // it set the actor draws with its own record.
        if (c.custom) actor->flags |= kActorCustomMaterial;
        actor->materials = CreateMaterialRecord();
        CopyFixedText(actor->materials->name, "skin");

        scene.CopyFigureMaterialsToActor(actor, loaded);
        EXPECT_EQ(actor->materials->KdColor[0], c.ownSkin);
        EXPECT_EQ(homeSkin->KdColor[0], c.figureSkin);
        // Records form a linked list, so a null next means that the list still holds just the
        // skin.
        EXPECT_EQ(actor->materials->next, nullptr);
        EXPECT_EQ(homeSkin->next, nullptr);  // nothing is added for eyes
        EXPECT_STREQ(actor->materials->name, "skin");
        // Either argument may be null; these calls only have to return.
        scene.CopyFigureMaterialsToActor(nullptr, loaded);
        scene.CopyFigureMaterialsToActor(actor, nullptr);
    }
}

// The height preset is saved beside the channel values, and only for the current figure. The test
// restores before a save, after one, and once more with no current figure.
TEST_F(SceneEditingTest, RestoringTheSavedStateBringsBackTheHeightPreset) {
    Scene scene(nullptr, nullptr);
    AddUniverseActor(scene, "UNIVERSE");
    Actor* ball = AddUniverseActor(scene, "ball");
    ball->CreateStandardChannels();
    Figure* figure = AddFigure(scene, "Figure 1");
    Actor* body = AddPart(figure, "BODY");
    body->CreateStandardChannels();
    scene.currentFigure = figure;
    figure->ApplyHeightPreset(1149);
    ASSERT_EQ(figure->HeightPresetId(), 1149);

    // Before any save nothing is applied.
    figure->ApplyHeightPreset(1152);
    scene.RestoreState();
    EXPECT_EQ(figure->HeightPresetId(), 1152);

    figure->ApplyHeightPreset(1149);
    body->FindChannelByKind(4)->SetValue(0.25f);
    ball->FindChannelByKind(5)->SetValue(0.5f);
    scene.SaveState();
    EXPECT_EQ(GetSceneState().HeightPresetOfCurrentFigure, 1149);
    // Preset and channels are all moved away from the saved values, so each match after the
    // restore must come from the restore itself.
    figure->ApplyHeightPreset(1152);
    body->FindChannelByKind(4)->SetValue(2.0f);
    ball->FindChannelByKind(5)->SetValue(3.0f);
    scene.RestoreState();
    EXPECT_EQ(figure->HeightPresetId(), 1149);
    float value = 0.0f;
    body->FindChannelByKind(4)->GetValue(&value);
    // The body's saved 0.25 has to survive the return of the preset, so bringing back 1149 may not
    // overwrite the restored channel.
    EXPECT_EQ(value, 0.25f);
    ball->FindChannelByKind(5)->GetValue(&value);
    EXPECT_EQ(value, 0.5f);

    // Without a current figure the preset is not touched.
    scene.currentFigure = nullptr;
    figure->ApplyHeightPreset(1152);
    scene.RestoreState();
    EXPECT_EQ(figure->HeightPresetId(), 1152);
}

// A scene-file reader for the hair tests: it notes the path and adds the
// planned actors at universe level, as a library read does, then answers
// the planned status.
struct PlannedRead {
    // Filled in by the reader for the test to check; the other two fields go the opposite way,
    // from the test to the reader.
    std::string path;
    std::vector<std::pair<TypeCode, const char*>> adds;
    int32_t status = 0;
};
// ReadAsPlanned has no state of its own and finds its plan here. It uses the pointer unchecked, so
// it may run only between the SetUp and TearDown of AttachHairTest.
PlannedRead* gPlannedRead = nullptr;

int32_t ReadAsPlanned(Scene* scene, const char* path, uint8_t, DualPathSpec*, int32_t) {
    // Assigning a null pointer to a std::string is undefined, so a null path is noted as empty.
    gPlannedRead->path = path ? path : "";
    // Actors are added in the listed order and before the status is returned, so a plan can place
    // a camera ahead of the hair.
    for (const auto& [code, name] : gPlannedRead->adds) {
        // The cast requires a type code that creates an actor; the plans here use only cameras and
        // props.
        auto* actor = static_cast<Actor*>(CreateObjectByType(code, scene, nullptr));
        Named(actor, name);
        scene->AddActor(actor, 0, false);
    }
    return gPlannedRead->status;
}

// Fixture with one ready-made scene: a ball at universe level and a current figure with a BODY but
// no head. The scene is a member, so what one case of a loop leaves behind is still there for the
// next.
class AttachHairTest : public SceneEditingTest {
protected:
    void SetUp() override {
        SceneEditingTest::SetUp();
        GetSceneState().ReadSceneFileHandler = ReadAsPlanned;
        gPlannedRead = &plan_;
        AddUniverseActor(scene_, "UNIVERSE");
        ball_ = AddUniverseActor(scene_, "ball");
        figure_ = AddFigure(scene_, "Figure 1");
        AddPart(figure_, "BODY");
        scene_.currentFigure = figure_;
    }
    void TearDown() override {
        // The plan is a member of the fixture and dies with it, so the global must not keep its
        // address.
        gPlannedRead = nullptr;
        SceneEditingTest::TearDown();
    }
    // The figure's hair, parented to its head when it has one.
    Actor* AddOldHair(Actor* head) {
        auto* hair = Named(new Prop(kPropCode, &scene_, nullptr), "figureHair", "shortHair");
        // The old hair joins the figure even without a head; only the parent link depends on one.
        figure_->AddActor(hair);
        if (head) hair->SetParent(head, 0, 0, 0, nullptr, 0, 0);
        return hair;
    }

    PlannedRead plan_;
    RecordingOwner owner_;
    // The scene is given the owner's address, so owner_ has to stay declared before it: members
    // are constructed in this order and destroyed in reverse.
    Scene scene_{nullptr, &owner_};
    Actor* ball_ = nullptr;
    Figure* figure_ = nullptr;
};

// A new hair replaces the figure's old one: named "figureHair", shown
// without its numeric suffix; with "head" it hangs on it and joins the
// figure, without it stays at universe level. A camera the file adds first
// is passed over.
TEST_F(AttachHairTest, ANewHairReplacesTheOld) {
    // The pass with a head comes first, and the head is deleted at its end, which gives the second
    // pass a figure without one.
    for (bool withHead : {true, false}) {
        SCOPED_TRACE(withHead ? "with head" : "without head");
        Actor* head = withHead ? AddPart(figure_, "head") : nullptr;
        AddOldHair(head);
        plan_.adds = {{kCameraCode, "CAM_9"}, {kPropCode, "longHair_2"}};
        // Cleared beforehand so that the later check reflects this call alone.
        GetSceneState().EditInProgressFlag = 0;
        // With true as the last argument the name is taken as a complete path and reaches the
        // reader unchanged.
        EXPECT_TRUE(scene_.AttachHair(":x:long.hr2", nullptr, true));
        EXPECT_EQ(plan_.path, ":x:long.hr2");
        Actor* hair = figure_->FindActorByInternalName("figureHair");
        // Without a head the new hair is not in the figure, so it is looked up through the scene
        // instead.
        if (!withHead) hair = scene_.FindActorByName("figureHair");
        ASSERT_NE(hair, nullptr);
        // "longHair_2" from the plan is displayed as "longHair", while the internal name is the
        // fixed one used to find the hair again.
        EXPECT_STREQ(hair->displayName, "longHair");
        EXPECT_STREQ(hair->internalName, "figureHair");
        EXPECT_EQ(scene_.FindActorByDisplayName("shortHair"), nullptr);
        if (withHead) {
            EXPECT_EQ(hair->parent, head);
            EXPECT_EQ(hair->figure, figure_);
            EXPECT_FALSE(scene_.actors->Contains(hair));
        } else {
            EXPECT_EQ(hair->figure, nullptr);
            EXPECT_TRUE(scene_.actors->Contains(hair));
        }
        // The ball was there before the read and must not be mistaken for the new hair.
        EXPECT_STREQ(ball_->internalName, "ball");
        EXPECT_EQ(GetSceneState().EditInProgressFlag, 0);
        EXPECT_EQ(owner_.SceneMessageNumbers().back(), 1072);
        // Clear the stage for the next case.
        GetActorState().CurrentActor = hair;
        // Hair that has joined the figure counts as a body part and can be deleted only in set-up
        // mode; at universe level it goes without the flag.
        if (withHead) scene_.flags |= kSceneFigureSetup;
        scene_.DeleteCurrentActor();
        if (head) {
            GetActorState().CurrentActor = head;
            scene_.DeleteCurrentActor();
        }
        scene_.flags &= ~kSceneFigureSetup;
        // The camera from the plan stays in the scene after the hair is attached, and is removed
        // so that the next read does not add a second one of the same name.
        if (Actor* camera = scene_.FindActorByName("CAM_9")) Delete(scene_, camera);
    }
}

// A read that adds no prop, or fails, changes nothing: the old hair stays
// and no prop that was there becomes the hair.
TEST_F(AttachHairTest, AReadThatAddsNoPropChangesNothing) {
    // The old hair's pointer is kept, so the checks can tell that very object from a replacement
    // with the same name.
    Actor* oldHair = AddOldHair(nullptr);
    struct Case {
        const char* label;
        std::vector<std::pair<TypeCode, const char*>> adds;
        int32_t status;
    };
    const Case cases[] = {
        {"nothing added", {}, 0},
        {"a failed read", {}, -1},
        {"only a camera", {{kCameraCode, "CAM_9"}}, 0},
    };
    for (const Case& c : cases) {
        plan_.adds = c.adds;
        plan_.status = c.status;
        // The answer is true even for a failed read, so the return value does not tell whether a
        // hair was attached.
        EXPECT_TRUE(scene_.AttachHair("none.hr2", nullptr, true)) << c.label;
        EXPECT_EQ(figure_->FindActorByInternalName("figureHair"), oldHair) << c.label;
        EXPECT_STREQ(ball_->internalName, "ball") << c.label;
        EXPECT_STREQ(ball_->displayName, "ball") << c.label;
        EXPECT_TRUE(scene_.actors->Contains(ball_)) << c.label;
    }
}

#ifdef VORIZ_PORT_RESOURCE_FILE
// The path: the hair library folder, the sub-folder and the name; a path
// longer than its buffer is cut, never written past.
TEST_F(AttachHairTest, ThePathIsBuiltInTheHairLibrary) {
    // The folder names come from the resource file, so without it the expected paths could not
    // match; hence the ASSERT on the next line.
    PortResourceFileScope resources;
    ASSERT_TRUE(resources.Opened());
    // Declared before the table because one case keeps a pointer into this string.
    const std::string longName(600, 'h');
    struct Case {
        const char* label;
        const char* name;
        const char* subFolder;
        std::string path;
    };
    const Case cases[] = {
        {"with a sub-folder", "long.hr2", "Sub", ":Runtime:Libraries:hair:Sub:long.hr2"},
        {"without", "long.hr2", nullptr, ":Runtime:Libraries:hair:long.hr2"},
        {"a very long name", longName.c_str(), "Sub", (":Runtime:Libraries:hair:Sub:" + longName).substr(0, 511)},
    };
    // The long case traced: the prefix ":Runtime:Libraries:hair:Sub:" has 28 characters, with the
    // name 628, and 511 are kept, so the path ends after 483 of the 600 letters. No actors are
    // planned, so only the path matters here.
    for (const Case& c : cases) {
        // With false as the last argument the name is looked for in the library, and a null
        // sub-folder simply leaves out that level.
        EXPECT_TRUE(scene_.AttachHair(c.name, c.subFolder, false));
        EXPECT_EQ(plan_.path, c.path) << c.label;
    }
}
#endif

}  // namespace
