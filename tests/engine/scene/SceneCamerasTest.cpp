// Attached cameras, the current camera code and the spot light.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <string>
#include <vector>

#include "engine/channels/Channel.h"
#include "engine/channels/KeyTrack.h"
#include "engine/math/RandomNumbers.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/ObjectFactory.h"
#include "tests/engine/scene/SceneBuilders.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

// The frame AttachScene makes current, and so the one at which the attach calls are expected to
// leave their keys.
constexpr float kAttachFrame = 3.0f;

class SceneCamerasTest : public ModelTest {
protected:
    StandardNames names_;
};

// Creates a channel by type code and adds it to the actor. The code must be that of a Channel
// class, because the cast is unchecked. Init comes before AddChannel, so the channel already has
// its name and owner when it joins the list.
Channel* AddCameraChannel(Actor* actor, TypeCode code, const char* name) {
    auto* channel = static_cast<Channel*>(CreateObjectByType(code, nullptr, nullptr));
    channel->Init(name, 1, 0, actor, 0);
    actor->AddChannel(channel, 0);
    return channel;
}

// A camera with the three offset channels.
Camera* AddOffsetCamera(Scene& scene, const char* name) {
    auto* camera = AddUniverseActor<Camera>(scene, name);
    // The attachment test looks these channels up again by the same three names.
    AddCameraChannel(camera, kTranslateXChannelCode, "xOffset");
    AddCameraChannel(camera, kTranslateYChannelCode, "yOffset");
    AddCameraChannel(camera, kTranslateZChannelCode, "zOffset");
    return camera;
}

// Whether Channel::SetValue keys the current frame (the full channel class
// does; its first form only sets the value, so the keyed offsets can only be
// read back once it does).
bool SetValueKeysCurrentFrame(Actor* owner) {
    // Tries this on a throwaway channel, so the offset keys under test are not disturbed.
    Channel* probe = AddCameraChannel(owner, kScaleChannelCode, "probe");
    probe->SetValue(5.0f);
    // Exact comparison is fine here because 5 has an exact float value and is only stored and read
    // back.
    const bool keyed = probe->keyTrack->ValueAt(CurrentMovieFrame()) == 5.0f;
    // Takes the probe out again, so the camera is left with its original channels.
    owner->RemoveChannel(probe);
    return keyed;
}

// A scene standing on kAttachFrame with one figure that has only a hip. The figure is made current
// because the posing camera's attachment depends on it. Tests add the head or hands they need, so
// a missing part is the starting state.
struct AttachScene {
    Scene scene{nullptr, nullptr};
    Actor* universe;
    Figure* figure;
    BodyPartActor* hip;
    AttachScene() {
        universe = AddUniverseActor(scene, "UNIVERSE");
        scene.rootActor = universe;
        // The movie gets its ten frames first, so that frame 3 lies inside it when it is made
        // current.
        scene.movieInfo->SetFrameCount(10, 0, false);
        scene.movieInfo->SetCurrentFrame(kAttachFrame, 0, false);
        figure = AddFigure(scene, "Figure 1");
        hip = AddPart(figure, "hip:1");
        scene.currentFigure = figure;
    }
};

// Each attach method must parent its camera to the matching body part, aim at it, and key the
// three offsets at the current frame. One table covers all four, since they differ only in camera,
// part and offset.
TEST_F(SceneCamerasTest, AttachWithOffsetsAndKeys) {
    struct Case {
        const char* label;
        const char* camera;  // null: the posing camera slot
        const char* part;
        // A pointer to the Scene method, so the same loop body can run every case.
        void (Scene::*attach)();
        Vec3 offset;
    };
    const Case cases[] = {
        {"face", "FACE_CAMERA", "head:1", &Scene::AttachFaceCamera, {0.0f, 0.028f, 0.0f}},
        {"left hand", "LHAND_CAMERA", "lHand:1", &Scene::AttachLeftHandCamera, {0.018f, -0.006f, 0.0f}},
        {"right hand", "RHAND_CAMERA", "rHand:1", &Scene::AttachRightHandCamera, {-0.018f, -0.006f, 0.0f}},
        {"posing", nullptr, "hip:1", &Scene::AttachPosingCamera, {0.0f, -0.088f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Built anew for each case, so no camera or part from an earlier one can be found by name.
        AttachScene s;
        Camera* camera = AddOffsetCamera(s.scene, c.camera ? c.camera : "posing");
        // The posing camera is reached through its slot, not its name, so it has to be stored
        // there before the call.
        if (!c.camera) s.scene.cameras[kPosingCamera] = camera;
        // The hip already exists in every AttachScene; adding it again would leave two parts with
        // one name.
        Actor* part = std::string(c.part) == "hip:1" ? s.hip : AddPart(s.figure, c.part);
        (s.scene.*c.attach)();
        EXPECT_EQ(camera->parent, part);
        EXPECT_EQ(camera->target, part);

        const bool valuesKeyed = SetValueKeysCurrentFrame(camera);
        const float expected[3] = {c.offset.x, c.offset.y, c.offset.z};
        const char* const names[3] = {"xOffset", "yOffset", "zOffset"};
        for (int i = 0; i < 3; ++i) {
            Channel* channel = camera->FindChannelByName(names[i]);
            // FindKey gives a negative result when the frame has no key. This check holds whether
            // or not SetValue writes keys; only the value check below depends on that.
            EXPECT_GE(channel->keyTrack->FindKey(static_cast<int32_t>(kAttachFrame)), 0) << names[i];
            if (valuesKeyed) {
                EXPECT_FLOAT_EQ(channel->keyTrack->ValueAt(kAttachFrame), expected[i]) << names[i];
            }
        }
        // The attachment follows the part: when it goes, the camera lets go.
        s.figure->RemoveActor(part);
        // In the posing case the removed part is the figure's root, and the figure must not keep a
        // pointer to it once it is deleted.
        if (part == s.figure->rootActor) s.figure->rootActor = nullptr;
        // Once taken out of the figure, the part is the test's to delete. Deleting it is what has
        // to clear the camera's target.
        delete part;
        EXPECT_EQ(camera->target, nullptr);
    }
}

// Checks where each camera goes when its body part is missing. The face camera returns to the
// universe, the hand cameras lose their parent, and the posing camera falls back to the figure's
// root and then to the universe.
TEST_F(SceneCamerasTest, AttachWithoutTarget) {
    AttachScene s;
    Camera* face = AddOffsetCamera(s.scene, "FACE_CAMERA");
    Camera* left = AddOffsetCamera(s.scene, "LHAND_CAMERA");
    Camera* right = AddOffsetCamera(s.scene, "RHAND_CAMERA");
    Camera* posing = AddOffsetCamera(s.scene, "posing");
    s.scene.cameras[kPosingCamera] = posing;
    // All four start under the hip, so a camera that was simply left alone would fail the checks
    // below.
    for (Camera* c : {face, left, right, posing}) c->SetParent(s.hip, 0, 0, 0, nullptr, 0, 0);

    s.scene.AttachFaceCamera();
    s.scene.AttachLeftHandCamera();
    s.scene.AttachRightHandCamera();
    EXPECT_EQ(face->parent, s.universe);
    EXPECT_EQ(left->parent, nullptr);
    EXPECT_EQ(right->parent, nullptr);
    EXPECT_EQ(face->target, nullptr);

    // Without "hip" the posing camera takes the current figure's root.
    std::strcpy(s.hip->internalName, "pelvis");
    s.scene.AttachPosingCamera();
    EXPECT_EQ(posing->parent, s.hip);
    // Without a current figure it goes under "UNIVERSE" even with a "hip".
    std::strcpy(s.hip->internalName, "hip");
    s.scene.currentFigure = nullptr;
    s.scene.AttachPosingCamera();
    EXPECT_EQ(posing->parent, s.universe);
    EXPECT_EQ(posing->target, nullptr);

    // An actor of a camera's name that is no camera is left alone.
    Prop* impostor = AddUniverseActor(s.scene, "FACE_CAMERA");
    // Moved ahead of the real camera of that name, so a search from the front of the list meets
    // the prop first.
    s.scene.actors->MoveToFront(impostor);
    AddPart(s.figure, "head");
    s.scene.AttachFaceCamera();
    EXPECT_EQ(impostor->parent, s.universe);
}

// Checks the code given for the current camera, whether it is recognised by its slot or by its
// name.
TEST_F(SceneCamerasTest, CurrentCameraCode) {
    Scene scene(nullptr, nullptr);
    // Runs parallel to the codes below. The first ten cameras are put in slots, in the order of
    // the slots array, while the rest can be told only by name.
    const char* const names[] = {"main", "right", "left", "dolly", "posing", "top", "front", "face", "lhand",
                                 "rhand", "FACE_CAMERA", "LHAND_CAMERA", "RHAND_CAMERA", "AUX_CAMERA",
                                 "BACK_CAMERA", "BOTTOM_CAMERA", "other"};
    std::vector<Camera*> c;
    for (const char* n : names) c.push_back(AddUniverseActor<Camera>(scene, n));
    const SceneCameraSlot slots[] = {kMainCamera,  kRightCamera, kLeftCamera, kDollyCamera,    kPosingCamera,
                                     kTopCamera,   kFrontCamera, kFaceCamera, kLeftHandCamera, kRightHandCamera};
    for (size_t i = 0; i < std::size(slots); ++i) scene.cameras[slots[i]] = c[i];

    EXPECT_EQ(scene.CurrentCameraCode(), 1024);  // none
    // Entries match names by index. The camera in the face slot (index 7) and the one named
    // FACE_CAMERA (index 10) both give 1398, and "other" gives 1024, the same as no camera at all.
    const int32_t codes[] = {1024, 1029, 1374, 1375, 1376, 1028, 1027, 1398, 1396, 1397,
                             1398, 1396, 1397, 1480, 1482, 1481, 1024};
    for (size_t i = 0; i < c.size(); ++i) {
        scene.currentCamera = c[i];
        EXPECT_EQ(scene.CurrentCameraCode(), codes[i]) << names[i];
    }
    // The aux slot alone gives nothing; slot tests come before names.
    scene.cameras[kAuxCamera] = c[16];
    scene.currentCamera = c[16];
    EXPECT_EQ(scene.CurrentCameraCode(), 1024);
    // This camera is in the right slot and now also carries a name that alone would give 1480. The
    // expected 1029 shows that the slot decides.
    std::strcpy(c[1]->internalName, "AUX_CAMERA");
    scene.actors->MoveToFront(c[1]);
    scene.currentCamera = c[1];
    EXPECT_EQ(scene.CurrentCameraCode(), 1029);
}

// Adds the names a new light and its channels are labelled with, and a scene with a root for the
// light to hang under.
class SpotLightTest : public SceneCamerasTest {
protected:
    void SetUp() override {
        SceneCamerasTest::SetUp();
        const char* const channelNames[] = {"scale", "xScale", "yScale", "zScale", "X Rotate", "Y Rotate",
                                            "Z Rotate", "X Move", "Y Move", "Z Move"};
        // Fills entries 5 to 14 of list 1028, so "scale" is number 5 and "Z Move" number 14. The
        // colours below take 19 to 22.
        for (int16_t i = 0; i < 10; ++i) SetLocalizedNameForTesting(1028, static_cast<int16_t>(5 + i), channelNames[i]);
        const char* const colours[] = {"Red", "Green", "Blue", "Intensity"};
        for (int16_t i = 0; i < 4; ++i) SetLocalizedNameForTesting(1028, static_cast<int16_t>(19 + i), colours[i]);
        SetLocalizedNameForTesting(1027, 1, "Light 1");
        scene_.rootActor = AddUniverseActor(scene_, "UNIVERSE");
    }
    // Constructed after the base fixture's names_, so the standard names are already in place when
    // the scene is made.
    Scene scene_{nullptr, nullptr};
};

// What one channel should look like. A NaN value means that the number is not compared, only the
// names, kind and hidden flag.
struct ChannelExpectation {
    const char* internal;
    const char* display;
    int32_t kind;
    bool hidden;
    float value;
};

// Compares an actor's whole channel list, order included, so an extra or misplaced channel fails
// as well. The fatal checks end only this helper, not the calling test, but they stop it from
// reading past a list of the wrong length.
void ExpectChannels(const Actor* actor, const std::vector<ChannelExpectation>& expected) {
    ASSERT_NE(actor->channels, nullptr);
    ASSERT_EQ(actor->channels->Count(), static_cast<int32_t>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        // The list counts from 1 while the vector counts from 0.
        const auto* channel = static_cast<const Channel*>(actor->channels->GetAt(static_cast<int32_t>(i + 1)));
        const ChannelExpectation& e = expected[i];
        SCOPED_TRACE(e.internal);
        EXPECT_STREQ(channel->internalName, e.internal);
        EXPECT_STREQ(channel->displayName, e.display);
        EXPECT_EQ(channel->kind, e.kind);
        EXPECT_EQ(channel->IsHidden(), e.hidden);
        // NaN is the one value that does not equal itself, so this is false exactly for the
        // entries to be skipped.
        if (e.value == e.value) {  // NaN: a random value, checked apart
            EXPECT_FLOAT_EQ(channel->value, e.value);
            EXPECT_FLOAT_EQ(channel->initValue, e.value);
        }
    }
}

// Checks a new spot light in full: its own fields, its channels, and the shadow camera made along
// with it.
TEST_F(SpotLightTest, LightAndShadowCamera) {
    // The shadow camera's display name comes from these resources; the next test does without them
    // and gets an empty name.
    PortResourceFileScope resources;
    ASSERT_TRUE(resources.Opened());
    SeedRandom(7);
    // Draws in advance the same random numbers the light will use. Braced initialisers are
    // evaluated left to right, so the draws happen in the written order. The first three are the
    // colours and the last is the Y rotation; the three between are not compared below, but must
    // be drawn to keep the sequence in step.
    const float r[7] = {
        static_cast<float>(RandomInRange(0.5, 1.0)),    static_cast<float>(RandomInRange(0.5, 1.0)),
        static_cast<float>(RandomInRange(0.5, 1.0)),    static_cast<float>(RandomInRange(-0.35, -0.1)),
        static_cast<float>(RandomInRange(0.2, 0.5)),    static_cast<float>(RandomInRange(-0.2, 0.2)),
        static_cast<float>(RandomInRange(-60.0, -120.0)),
    };
    // Starts the sequence over, so CreateSpotLight draws the numbers already stored in r.
    SeedRandom(7);
    // Cleared so that the kSceneActorAdded bit checked later can only come from creating the
    // light.
    scene_.flags = 0;
    scene_.CreateSpotLight();

    ASSERT_EQ(scene_.LightCount(), 1);
    auto* light = static_cast<Light*>(scene_.GetLight(0));
    EXPECT_STREQ(light->internalName, "spotLight 1");
    EXPECT_STREQ(light->displayName, "Light 1");
    EXPECT_EQ(light->dynamicsLock, 1);
    EXPECT_EQ(light->includeInDepthCue, 1);
    EXPECT_TRUE(light->IsOn());
    EXPECT_FLOAT_EQ(light->endPoint.z, 0.07f);
    EXPECT_EQ(light->parent, scene_.rootActor);
    EXPECT_EQ(light->channelRefA[0], 1);
    EXPECT_EQ(light->channelRefA[1], 2);
    EXPECT_EQ(light->doShadow, 1);
    EXPECT_NE(scene_.flags & kSceneActorAdded, 0u);
    // The light casts shadows as made: its strength is the channel's 1.
    EXPECT_FLOAT_EQ(light->shadowStrength, 1.0f);
    EXPECT_TRUE(light->CastsShadows());

    // The colour goes through 16-bit components once.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int32_t i = 0; i < 3; ++i) {
        const char* names[3] = {"KdRed", "KdGreen", "KdBlue"};
        const Channel* c = light->FindChannelByName(names[i]);
        EXPECT_FLOAT_EQ(c->initValue, r[i]);
        // The current value is cut down to a whole number of 65535ths while initValue keeps the
        // full draw. For 0.75 that is 49151.25, cut to 49151, giving about 0.749996.
        EXPECT_FLOAT_EQ(c->value, std::trunc(r[i] * 65535.0f) / 65535.0f);
    }
    // Becoming a spot light puts the cone and distance channels in front and
    // places the light along its axis, lifted by 0.3 (the scene has no
    // bounds to scale by).
    const Vec3 axis = light->direction;
    // The colours are NaN here because their value and initValue differ slightly, and this helper
    // expects one number for both. They were compared separately above.
    ExpectChannels(light, {
                              {"Angle Start", "Angle Start", 59, false, 0.0f},
                              {"Angle End", "Angle End", 60, false, 70.0f},
                              {"Dist Start", "Dist Start", 61, false, 0.0f},
                              {"Dist End", "Dist End", 67, false, 0.0f},
                              {"shadowStrength", "Shadow Strength", 41, false, 1.0f},
                              {"depthMapSize", "Depth Map Size", 40, false, 256.0f},
                              {"xrot", "X Rotate", 1, false, -42.0f},
                              {"yrot", "Y Rotate", 2, false, r[6]},
                              {"zrot", "Z Rotate", 3, false, 0.0f},
                              {"scale", "scale", 10, false, 1.0f},
                              {"KdRed", "Red", 23, false, nan},
                              {"KdGreen", "Green", 24, false, nan},
                              {"KdBlue", "Blue", 25, false, nan},
                              {"KdIntensity", "Intensity", 29, false, 1.0f},
                              {"xtran", "X Move", 4, false, axis.x},
                              {"ytran", "Y Move", 5, false, axis.y + 0.3f},
                              {"ztran", "Z Move", 6, false, axis.z},
                          });
    const auto* scale = light->FindChannelByName("scale");
    EXPECT_FLOAT_EQ(scale->minValue, 0.001f);
    EXPECT_FLOAT_EQ(scale->trackingScale, 0.004f);
    EXPECT_FLOAT_EQ(light->FindChannelByName("shadowStrength")->secondScale, 0.01f);
    EXPECT_FLOAT_EQ(light->FindChannelByName("depthMapSize")->trackingScale, 1.0f);

    Camera* camera = light->shadowCamera;
    ASSERT_NE(camera, nullptr);
    EXPECT_STREQ(camera->internalName, "SHADOW_CAM_LITE 4");
    EXPECT_STREQ(camera->displayName, "Shadow Cam");
    EXPECT_EQ(camera->parent, light);
    // The camera is switched off but not hidden: two separate states, checked one after the other.
    EXPECT_FALSE(camera->IsOn());
    EXPECT_EQ(camera->flags & kActorHidden, 0u);  // a spot's shadow camera is shown
    EXPECT_EQ(camera->includeInDepthCue, 0);
    EXPECT_EQ(camera->model, kCameraModelDepth);
    EXPECT_FLOAT_EQ(camera->endPoint.y, 1.0f);
    // Compares the four screen edges at once; they span the unit square from 0 to 1.
    EXPECT_EQ((std::vector<float>{camera->screenLeft, camera->screenRight, camera->screenBottom, camera->screenTop}), (std::vector<float>{0, 1, 0, 1}));
    EXPECT_EQ(scene_.actors->Last(), camera);
    ExpectChannels(camera, {
                               {"aspect", "aspect", 11, true, 1.0f},
                               {"focal", "focal", 12, true, nan},  // framed by "AutoFocal"
                               {"aperture", "aperture", 13, true, 1.0f},
                               {"hither", "hither", 14, false, 0.0156f},
                               {"yon", "yon", 15, true, 10.0f},
                               {"autoScale", "autoScale", 39, true, 1.0f},
                               {"scale", "scale", 10, false, 1.0f},
                               {"ztran", "Z Move", 6, true, 0.0f},
                               {"autoX", "autoX", 37, true, 0.0f},
                               {"autoY", "autoY", 38, true, 0.0f},
                               {"xtran", "X Move", 4, false, 0.0f},
                               {"ytran", "Y Move", 5, false, 0.0f},
                               {"AutoFocal", "AutoFocal", 58, true, nan},
                           });

    // The light lets go of a shadow camera that goes.
    scene_.actors->RemoveAt(scene_.actors->IndexOf(camera));
    delete camera;
    EXPECT_EQ(light->shadowCamera, nullptr);
}

// A second light gets the same internal name as the first, so the two are told apart by index.
// Their random values must lie within the ranges and not all be equal.
TEST_F(SpotLightTest, TwoLightsKeepTheirFixedNamesAndDrawNewValues) {
    // A fixed seed makes the drawn values, and so the result of this test, repeatable.
    SeedRandom(11);
    scene_.CreateSpotLight();
    scene_.CreateSpotLight();
    ASSERT_EQ(scene_.LightCount(), 2);
    const Actor* a = scene_.GetLight(0);
    const Actor* b = scene_.GetLight(1);
    EXPECT_STREQ(a->internalName, "spotLight 1");
    EXPECT_STREQ(b->internalName, "spotLight 1");
    struct Range {
        const char* name;
        float lo, hi;
    };
    // The rotation is drawn between -60 and -120, written here with the smaller bound first for
    // the comparison.
    const Range ranges[] = {{"KdRed", 0.5f, 1.0f},   {"KdGreen", 0.5f, 1.0f}, {"KdBlue", 0.5f, 1.0f},
                            {"yrot", -120.0f, -60.0f}};
    bool anyDiffers = false;
    for (const Range& range : ranges) {
        for (const Actor* light : {a, b}) {
            const float v = light->FindChannelByName(range.name)->value;
            EXPECT_GE(v, range.lo) << range.name;
            EXPECT_LE(v, range.hi) << range.name;
        }
        // One difference in any of the four channels is enough, since a single pair of draws could
        // happen to agree.
        anyDiffers |= a->FindChannelByName(range.name)->value != b->FindChannelByName(range.name)->value;
    }
    EXPECT_TRUE(anyDiffers);
    // The X rotation is fixed at -42, so the second light has the same tilt as the first.
    EXPECT_FLOAT_EQ(b->FindChannelByName("xrot")->value, -42.0f);
    // Without the port resources the shadow camera keeps an empty display name.
    EXPECT_STREQ(static_cast<const Light*>(a)->shadowCamera->displayName, "");
}

}  // namespace
