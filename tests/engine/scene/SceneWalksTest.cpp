/*
 * Tests the walks over a scene's universe-level actors and its figures' parts, and the small
 * callbacks and channel operations that go with them. Each test builds a scene, runs the
 * operations and compares names, counts, flags or channel values. Names turns a list into strings
 * for comparison, while AddChannel and ValueOf set up and read the channels. List positions count
 * from 1. The pass log, the lights option and the state of the Alt key live outside any one scene,
 * so the tests that depend on them set them first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/channels/Channel.h"
#include "engine/scene/ObjectFactory.h"
#include "platform/win32/Win32InputTesting.h"
#include "tests/engine/scene/PassDoubles.h"
#include "tests/engine/scene/SceneBuilders.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

class SceneWalksTest : public ModelTest {
protected:
    StandardNames names_;
};

// Returns the internal names in list order. Positions run from 1 up to and including Count(), and
// a null list gives an empty result. The entries are cast without a check, so the list may hold
// only scene objects.
std::vector<std::string> Names(const ObjList* list) {
    std::vector<std::string> out;
    for (int32_t i = 1; list && i <= list->Count(); ++i) out.push_back(static_cast<SceneObject*>(list->GetAt(i))->internalName);
    return out;
}

// Two figures of three parts, four universe-level actors (one a light).
struct TwoFigureScene {
    Scene scene{nullptr, nullptr};
    Figure* first;
    Figure* second;
    // The order of the additions is what the walk test expects back, and tests address the actors
    // by position: 2 is the ball and 3 the camera. Both figures exist before either gets its
    // parts, and the number after the colon tells their parts apart.
    TwoFigureScene() {
        AddUniverseActor(scene, "UNIVERSE");
        AddUniverseActor(scene, "ball");
        AddUniverseActor<Camera>(scene, "cam");
        AddUniverseActor<Light>(scene, "light");
        first = AddFigure(scene, "Figure 1");
        second = AddFigure(scene, "Figure 2");
        for (const char* n : {"hip:1", "chest:1", "head:1"}) AddPart(first, n);
        for (const char* n : {"hip:2", "chest:2", "head:2"}) AddPart(second, n);
    }
};

// Makes a channel with the given limits and value and adds it to the actor. The type code is the
// same whatever the kind, so the tests tell channels apart by name and by kind alone. The returned
// pointer stays valid for reading the channel after it has been added.
Channel* AddChannel(Actor* actor, const char* name, int32_t kind, float lo, float hi, float value) {
    auto* channel = static_cast<Channel*>(CreateObjectByType(kRotateXChannelCode, actor->scene, nullptr));
    channel->Init(name, 1, kind, actor, 0);
    channel->kind = kind;
    channel->minValue = lo;
    channel->maxValue = hi;
    channel->SetValue(value);
    actor->AddChannel(channel, 1);
    return channel;
}

// GetValue writes through a pointer; the 0 is what comes back if it writes nothing.
float ValueOf(Channel* channel) {
    float v = 0.0f;
    channel->GetValue(&v);
    return v;
}

TEST_F(SceneWalksTest, OrderCountsAndCollections) {
    TwoFigureScene s;
    std::vector<std::string> order;
    // A lambda without captures can be passed as a plain function pointer, so the vector has to
    // travel through the void pointer.
    s.scene.ForEachActor([](Actor* a, void* out) { static_cast<std::vector<std::string>*>(out)->push_back(a->internalName); },
                         &order);
    EXPECT_EQ(order, (std::vector<std::string>{"UNIVERSE", "ball", "cam", "light", "hip:1", "chest:1", "head:1", "hip:2",
                                               "chest:2", "head:2"}));
    // Four universe-level actors and two figures of three parts: 4 + 2 x 3 = 10.
    EXPECT_EQ(s.scene.CountActors(), 10);
    EXPECT_EQ(s.scene.CountChannels(), 0);
    // One channel sits on a body part and one on a universe-level actor, so a count of 2 shows
    // that both walks are included.
    AddChannel(static_cast<Actor*>(s.first->actors->GetAt(1)), "xrot", 1, -1, 1, 0);
    AddChannel(static_cast<Actor*>(s.scene.actors->GetAt(2)), "xrot", 1, -1, 1, 0);
    EXPECT_EQ(s.scene.CountChannels(), 2);

    // The caller owns the returned list and deletes it. Deleting the list leaves the actors alone,
    // as the later walks still use them. Without a current figure only the universe-level actors
    // are collected.
    ObjList* active = s.scene.CollectActiveActors();
    EXPECT_EQ(Names(active), (std::vector<std::string>{"UNIVERSE", "ball", "cam", "light"}));
    delete active;
    s.scene.currentFigure = s.second;
    active = s.scene.CollectActiveActors();
    // The four universe-level actors and the three parts of the current figure; the parts of the
    // first figure are left out.
    EXPECT_EQ(active->Count(), 7);
    EXPECT_EQ(Names(active).back(), "head:2");
    delete active;
    ObjList* all = s.scene.CollectAllActors();
    EXPECT_EQ(Names(all), order);
    delete all;

    s.scene.HideAllCameras();
    // Position 3 is the camera and position 2 the ball: only the camera is turned off.
    EXPECT_FALSE(static_cast<Actor*>(s.scene.actors->GetAt(3))->IsOn());
    EXPECT_TRUE(static_cast<Actor*>(s.scene.actors->GetAt(2))->IsOn());

    // Position 2 is the chest, below the hip. The hip itself is the root of the figure, and the
    // ball is no body part at all.
    EXPECT_TRUE(IsNonRootBodyPart(static_cast<Actor*>(s.first->actors->GetAt(2))));
    EXPECT_FALSE(IsNonRootBodyPart(static_cast<Actor*>(s.first->actors->GetAt(1))));
    EXPECT_FALSE(IsNonRootBodyPart(static_cast<Actor*>(s.scene.actors->GetAt(2))));
}

TEST_F(SceneWalksTest, InsertActorAfterTheFirstNonCamera) {
    {
        Scene scene(nullptr, nullptr);
        AddUniverseActor(scene, "root");
        AddUniverseActor<Camera>(scene, "camera");
        AddUniverseActor(scene, "prop");
        scene.InsertActor(Named(new Prop(kPropCode, &scene, nullptr), "new"), 0);
        // The first actor that is no camera is "root", so the new one goes right behind it and
        // ahead of the camera.
        EXPECT_EQ(Names(scene.actors), (std::vector<std::string>{"root", "new", "camera", "prop"}));
    }
    {
        Scene scene(nullptr, nullptr);
        AddUniverseActor<Camera>(scene, "c1");
        AddUniverseActor<Camera>(scene, "c2");
        auto* light = Named(new Light(&scene, nullptr), "new");
        scene.InsertActor(light, 0);
        scene.RegisterLight(light);
        // With nothing but cameras in the list there is no actor to follow, and the new one goes
        // to the front.
        EXPECT_EQ(Names(scene.actors), (std::vector<std::string>{"new", "c1", "c2"}));
        // Inserting and then registering counts the light once.
        EXPECT_EQ(scene.LightCount(), 1);
    }
}

TEST_F(SceneWalksTest, CopyChannelValueFactorsKindsAndAltLimits) {
    Scene scene(nullptr, nullptr);
    Figure* figure = AddFigure(scene, "Figure 1");
    Actor* left = AddPart(figure, "lHand");
    Actor* right = AddPart(figure, "rHand");
    // The two channels have different limits, so a copy of the limits cannot be mistaken for
    // limits left alone.
    Channel* source = AddChannel(left, "bend", 7, -30, 60, 20);
    Channel* target = AddChannel(right, "bend", 7, -5, 5, 0);
    AddChannel(right, "twist", 8, -5, 5, 0);

    scene.CopyChannelValue("lHand", "bend", "rHand:1", "bend", -1.0f, -1);
    // 20 x -1 = -20, which is stored as it is although the target's limits are -5 and 5. The
    // target part is found as "rHand:1" although it is named "rHand".
    EXPECT_EQ(ValueOf(target), -20.0f);
    EXPECT_EQ(target->minValue, -5.0f);  // Alt not held: limits stay

    Win32SetKeyDown(0x12, true);  // VK_MENU
    scene.CopyChannelValue("lHand", "bend", "rHand", "bend", -1.0f, -1);
    // With Alt held the limits come along. A factor of -1 mirrors -30 .. 60 to -60 .. 30: the two
    // ends are negated and change places, so that the minimum stays below the maximum.
    EXPECT_EQ(target->minValue, -60.0f);
    EXPECT_EQ(target->maxValue, 30.0f);
    scene.CopyChannelValue("lHand", "bend", "rHand", "bend", 2.0f, -1);
    EXPECT_EQ(ValueOf(target), 40.0f);
    // A factor of 2 doubles the value, 20 to 40, but the limits arrive unscaled as -30 and 60.
    EXPECT_EQ(target->minValue, -30.0f);
    EXPECT_EQ(target->maxValue, 60.0f);
    // The key state is kept outside the scene, so it is released here before the copies that
    // follow.
    Win32SetKeyDown(0x12, false);

    // kind -1 and a missing source channel: nothing changes.
    scene.CopyChannelValue("lHand", "nothing", "rHand", "bend", 1.0f, -1);
    EXPECT_EQ(ValueOf(target), 40.0f);
    // A named channel of another kind falls back to the channels of that kind.
    scene.CopyChannelValue("lHand", "bend", "rHand", "twist", 0.5f, 7);
    // "twist" is of kind 8 and kind 7 was asked for, so the copy lands on "bend", the part's
    // channel of kind 7: 20 x 0.5 = 10.
    EXPECT_EQ(ValueOf(target), 10.0f);
    // Missing parts and set-up mode change nothing.
    scene.CopyChannelValue("nobody", "bend", "rHand", "bend", 1.0f, -1);
    scene.flags |= kSceneFigureSetup;
    scene.CopyChannelValue("lHand", "bend", "rHand", "bend", 1.0f, -1);
    EXPECT_EQ(ValueOf(target), 10.0f);
    scene.flags &= ~kSceneFigureSetup;
    // Back at 0 after all the calls above, including those that changed nothing.
    EXPECT_EQ(scene.readingValues, 0);

    scene.NegateChannelValue("rHand", "bend", -1);
    EXPECT_EQ(ValueOf(target), -10.0f);
    scene.NegateChannelValue("rHand", "nothing", 7);  // by kind
    EXPECT_EQ(ValueOf(target), 10.0f);
    // Neither the copies nor the negations touch the channel that was read.
    EXPECT_EQ(ValueOf(source), 20.0f);
}

TEST_F(SceneWalksTest, CallbacksAndSmallMembers) {
    Scene scene(nullptr, nullptr);
    // The pass log is shared between tests, so entries left by an earlier one have to go first.
    PassLog().clear();
    Figure* figure = AddFigure(scene, "Figure 1");
    AddPart<RecordingPart>(figure, "hip:1");
    AddPart<RecordingPart>(figure, "tail:1");
    AddPart<RecordingPart>(figure, "lHand:1");
    ForEachStandardPartRefresh(figure->actors);
    // "tail:1" is not a standard part name and is passed over; the other two match with their
    // figure suffix.
    EXPECT_EQ(PassLog(), (std::vector<std::string>{"hip:1:propagate", "lHand:1:propagate"}));

    Light* light = AddUniverseActor<Light>(scene, "light");
    Prop* prop = AddUniverseActor(scene, "ball", "abdomen");
    prop->origin = {1, 2, 3};
    GetSceneState().options.lightsOption = 0;
    scene.actors->ForEach(LightsOptionCallback);
    EXPECT_FALSE(light->IsOn());
    EXPECT_TRUE(prop->IsOn());
    GetSceneState().options.lightsOption = 1;
    scene.actors->ForEach(LightsOptionCallback);
    EXPECT_TRUE(light->IsOn());

    // The callbacks set the flag on a match and leave it alone otherwise, so the caller has to
    // start it at 0. It is reset below so that the second callback cannot pass on the first one's
    // result.
    uint8_t found = 0;
    FindPropCallback(light, &found);
    EXPECT_EQ(found, 0);
    FindPropCallback(prop, &found);
    EXPECT_EQ(found, 1);
    found = 0;
    prop->geometrySourceKind = 5;
    FindGeometryKind5Callback(prop, &found);
    EXPECT_EQ(found, 1);
    EXPECT_TRUE(DifferentObjects(prop, light));
    EXPECT_FALSE(DifferentObjects(prop, prop));

    // Starts with a value the prop does not have, so an origin that was never written would fail
    // the check. The prop is found by its second name, "abdomen", not by "ball".
    Vec3 origin{9, 9, 9};
    scene.UniverseAbdomenOrigin(&origin);
    EXPECT_EQ(origin.y, 2.0f);
    EXPECT_EQ(scene.CurrentCameraMatrix(), nullptr);
    auto* camera = AddUniverseActor<Camera>(scene, "cam");
    scene.currentCamera = camera;
    // The result points at the matrix inside the camera and is no copy, so it is only good for as
    // long as the camera exists.
    EXPECT_EQ(scene.CurrentCameraMatrix(), &camera->vertexWorldMatrix);

    figure->SetDisplayOn(false);
    scene.figures->ForEach(ShowFigureCallback);
    EXPECT_TRUE(figure->IsDisplayOn());
}

}  // namespace
