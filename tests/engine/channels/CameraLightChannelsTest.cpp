/*
 * Exercises the channels that drive a camera or a light: a channel holds a keyed value, and its
 * Apply writes that value into a field or matrix of the actor that owns it. The base fixture
 * builds a 30-frame scene with one camera and one light and hangs channels on them by type code.
 * On top of it, FocalTest adds the scale and dolly channels that a change of focal length carries
 * along, and FramingTest parents a depth camera to a light and sets the scene bounds that the
 * framing channels read. The bounds sit in shared scene state, so they must be set before a
 * framing channel is applied.
 */
#include "engine/channels/CameraLightChannels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

#include "engine/actors/ActorGeometrySource.h"
#include "engine/channels/ChannelClasses.h"
#include "engine/channels/ChannelState.h"
#include "engine/math/MathStateTesting.h"
#include "engine/channels/KeyTrack.h"
#include "engine/figures/Props.h"
#include "engine/math/MatrixRotation.h"
#include "engine/names/LocalizedNamesTesting.h"
#include "engine/names/NamesState.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

class CameraLightChannelsTest : public ModelTest {
public:
    void SetUp() override {
        ModelTest::SetUp();
        scene_ = std::make_unique<Scene>(nullptr, nullptr);
        scene_->movieInfo->SetFrameCount(30, 0, false);
        camera_ = static_cast<Camera*>(CreateObjectByType(kCameraCode, scene_.get(), nullptr));
        light_ = static_cast<Light*>(CreateObjectByType(kLightCode, scene_.get(), nullptr));
        scene_->actors->Append(camera_);
        scene_->actors->Append(light_);
    }
    // The type code picks the class and kind is handed to Init separately, so the two must be kept
    // in step by the caller. The factory gets no scene here; the channel is tied to one through
    // its owner. A failed Init is reported with EXPECT, since ASSERT cannot be used in a function
    // that returns a value.
    Channel* Add(Actor* owner, TypeCode code, const char* name, int32_t kind) {
        auto* c = static_cast<Channel*>(CreateObjectByType(code, nullptr, nullptr));
        EXPECT_TRUE(c->Init(name, 1, kind, owner, 0));
        owner->AddChannel(c, 0);
        return c;
    }
    // Reads through GetValue, so keys and limits take part, whereas the value field is just the
    // number last stored.
    static float Value(Channel* c) {
        float v = 0.0f;
        c->GetValue(&v);
        return v;
    }

    MathStateScope mathState_;  // the sine table of the rotations
    // Declared before scene_, as mathState_ is. Members are destroyed in reverse order, so the
    // scene is torn down while both scopes are still in place.
    ChannelStateScope channelState_;
    std::unique_ptr<Scene> scene_;
    Camera* camera_ = nullptr;
    Light* light_ = nullptr;
};

TEST_F(CameraLightChannelsTest, ApplyCopiesTheValueIntoItsOwnerField) {
    struct Case {
        const char* label;
        bool onCamera;
        TypeCode code;
        int32_t kind;
        float value;
        // Takes both actors and ignores one, so that camera and light rows fit in a single table.
        std::function<float(const Camera&, const Light&)> field;
        float expected;
    };
    // The focal row is converted on the way: 50.8 / 25.4 = 2 inches. The aspect row expects the
    // field to stay at 1 although 3 is set, and the depth map size drops its fraction, 255.9 to
    // 255.
    const Case cases[] = {
        {"focal", true, 0x80010, 12, 50.8f, [](const Camera& c, const Light&) { return c.focalInches; }, 2.0f},
        {"aperture", true, 0x80008, 13, 0.7f, [](const Camera& c, const Light&) { return c.aperture; }, 0.7f},
        {"hither", true, 0x80012, 14, 0.25f, [](const Camera& c, const Light&) { return c.hither; }, 0.25f},
        {"yon", true, 0x80013, 15, 40.0f, [](const Camera& c, const Light&) { return c.yon; }, 40.0f},
        {"aspect writes nothing", true, 0x80009, 11, 3.0f, [](const Camera& c, const Light&) { return c.aspect; }, 1.0f},
        {"kdRed", false, 0x80016, 23, 0.2f, [](const Camera&, const Light& l) { return l.red; }, 0.2f},
        {"kdGreen", false, 0x80015, 24, 0.3f, [](const Camera&, const Light& l) { return l.green; }, 0.3f},
        {"kdBlue", false, 0x80014, 25, 0.4f, [](const Camera&, const Light& l) { return l.blue; }, 0.4f},
        {"kdIntensity", false, 0x80017, 29, 1.5f, [](const Camera&, const Light& l) { return l.intensity; }, 1.5f},
        {"depthMapStrength", false, 0x8000F, 41, 0.6f, [](const Camera&, const Light& l) { return l.shadowStrength; }, 0.6f},
        {"depthMapSize truncates", false, 0x8000E, 40, 255.9f,
         [](const Camera&, const Light& l) { return static_cast<float>(l.depthMapSize); }, 255.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        // One branch has to be cast, because Camera* and Light* have no common type for the
        // conditional operator.
        Actor* owner = k.onCamera ? static_cast<Actor*>(camera_) : light_;
        Channel* c = Add(owner, k.code, k.label, k.kind);
        c->SetValue(k.value);
        // The flag makes the channel leave its actor after the walk, so an empty list below shows
        // that the apply ran to its end and leaves the owner bare for the next row. The pointer c
        // must not be used after the walk.
        c->flags |= kChannelDeleteAfterApply;
        owner->ApplyChannelTransforms();
        EXPECT_FLOAT_EQ(k.field(*camera_, *light_), k.expected);
        EXPECT_EQ(owner->channels->Count(), 0);  // every one runs the base apply
    }
    // On an owner of the other kind nothing is written.
    Channel* red = Add(camera_, 0x80016, "kdRed", 23);
    red->SetValue(0.9f);
    red->Apply(1.0f);
    // 0.2 is what the kdRed row left behind; a write through the wrong owner would show as 0.9.
    EXPECT_FLOAT_EQ(light_->red, 0.2f);
}

TEST_F(CameraLightChannelsTest, ColourChannelsClampBelowAndNotify) {
    RecordingOwner owner;
    Channel* red = Add(light_, 0x80016, "RED", 23);
    red->owner = &owner;
    // No limit is set or forced on this channel, so the floor at 0 comes from the colour class
    // itself.
    red->SetValue(-0.5f);
    EXPECT_EQ(Value(red), 0.0f);
    red->SetValue(1.5f);
    EXPECT_EQ(Value(red), 1.5f);  // no upper clamp
    // Two sets give two messages, and the clamped one counts as well. This is an ASSERT because
    // the next lines index the first element.
    ASSERT_EQ(owner.objectMessages.size(), 2u);
    EXPECT_EQ(owner.objectMessages[0].object, red);
    EXPECT_EQ(owner.objectMessages[0].message, kMessageLightColourChanged);
    EXPECT_EQ(owner.objectMessages[0].argument, 0);
    Channel* quiet = Add(light_, 0x80017, "INTENSITY", 29);
    quiet->SetValue(-1.0f);  // without an owner object nothing is sent
    EXPECT_EQ(Value(quiet), 0.0f);
    EXPECT_EQ(owner.objectMessages.size(), 2u);
}

// A plain channel clamps when its own force flag or the scene-wide switch is on. These classes
// clamp in SetValue with neither set up here: with limits 1 and 4, 9 becomes 4 and -2 becomes 1.
TEST_F(CameraLightChannelsTest, ShadowAndSwitchChannelsAlwaysClamp) {
    for (TypeCode code : {0x8000Eu, 0x8000Fu, 0x80011u}) {
        SCOPED_TRACE(testing::Message() << std::hex << code);
        Channel* c = Add(light_, code, "c", 40);
        c->SetMin(1.0f);
        c->SetMax(4.0f);
        c->SetValue(9.0f);
        EXPECT_EQ(Value(c), 4.0f);
        c->SetValue(-2.0f);
        EXPECT_EQ(Value(c), 1.0f);
        // Opening the lower side lets -2 through unchanged, so the per-side switches still count
        // for classes that clamp by themselves.
        c->SetClampMin(0);
        c->SetValue(-2.0f);
        EXPECT_EQ(Value(c), -2.0f);
    }
}

// A value operation can give NaN or infinity; the integer conversions stay
// defined: NaN is 0, the rest is clamped to the 32-bit range.
TEST_F(CameraLightChannelsTest, IntegerFieldsFromAnyFloat) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        int32_t expected;
    };
    // Fractions are cut towards zero, so -3.7 gives -3 and not -4. 3.0e9 lies above the largest
    // 32-bit value 2147483647 and saturates like infinity.
    const Case cases[] = {{255.9f, 255},
                          {-3.7f, -3},
                          {std::nanf(""), 0},
                          {inf, std::numeric_limits<int32_t>::max()},
                          {-inf, std::numeric_limits<int32_t>::min()},
                          {3.0e9f, std::numeric_limits<int32_t>::max()},
                          {-3.0e9f, std::numeric_limits<int32_t>::min()}};
    Channel* size = Add(light_, 0x8000E, "depthMapSize", 40);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.value);
        EXPECT_EQ(ChannelValueToInt(k.value), k.expected);
        // The key is written directly because SetValue clamps for this class and could change the
        // raw number before Apply converts it.
        size->keyTrack->SetKey(0, k.value);
        size->Apply(1.0f);
        EXPECT_EQ(light_->depthMapSize, k.expected);
    }
}

TEST_F(CameraLightChannelsTest, GeomSwitchTakesItsLimitsFromTheAlternates) {
    Channel* geom = Add(light_, 0x80011, "geomChan", 43);
    // With no alternates the range is empty: the maximum stays 0 and the actor keeps alternate 0,
    // its own geometry, whatever is keyed.
    geom->SetValue(2.7f);
    geom->Apply(1.0f);  // no alternates: only read
    EXPECT_EQ(geom->maxValue, 0.0f);
    EXPECT_TRUE(geom->ForcesLimits());
    EXPECT_EQ(light_->currentAlternate, 0);

    // Alternates whose files cannot be loaded: the switch keeps the own mesh.
    for (const char* block : {"first", "second"}) {
        auto* record = new AlternateGeom;
        std::strcpy(record->blockName, block);
        light_->AddAlternateGeom(record);
    }
    // Two alternates make the range 0 to 2, where 0 stands for the own mesh. The key still holds
    // 2.7; the forced limit brings it down to 2 when it is read.
    geom->keyTrack->SetKey(0, 2.7f);
    geom->Apply(1.0f);
    EXPECT_EQ(geom->minValue, 0.0f);
    EXPECT_EQ(geom->maxValue, 2.0f);
    EXPECT_EQ(Value(geom), 2.0f);
    EXPECT_EQ(light_->currentAlternate, 0);
    geom->keyTrack->SetKey(0, std::nanf(""));
    geom->Apply(1.0f);
    EXPECT_EQ(light_->currentAlternate, 0);  // NaN selects the actor's own geometry
}

// Starts from a one-inch focal length (25.4), scale 1 and dollies 1, 2 and 3, so that the effect
// of a later change can be read off as a plain ratio.
class FocalTest : public CameraLightChannelsTest {
protected:
    void SetUp() override {
        CameraLightChannelsTest::SetUp();
        camera_->SetModel(kCameraModelVoriz);
        focal_ = Add(camera_, 0x80010, "focal", 12);
        scale_ = Add(camera_, kScaleChannelCode, "scale", 10);
        for (int i = 0; i < 3; ++i) {
            static const char* names[3] = {"dollyX", "dollyY", "dollyZ"};
            // Relies on the type codes of the X, Y and Z translations being consecutive, and on
            // their kinds being 4, 5 and 6.
            dolly_[i] = Add(camera_, kTranslateXChannelCode + static_cast<TypeCode>(i), names[i], 4 + i);
            dolly_[i]->SetValue(static_cast<float>(i + 1));
        }
        scale_->SetValue(1.0f);
        // Comes last on purpose. The focal channel starts at 0, so this set gives the scale 25.4 /
        // 25.4 = 1 and leaves the dollies alone; from here on changes work by ratio.
        focal_->SetValue(25.4f);
    }
    Channel* focal_ = nullptr;
    Channel* scale_ = nullptr;
    Channel* dolly_[3] = {};
};

TEST_F(FocalTest, ScaleAndDolliesFollowOnAVorizCamera) {
    // Doubling the focal length doubles the scale and halves the dollies: 1, 2, 3 become 0.5, 1,
    // 1.5.
    focal_->SetValue(50.8f);
    EXPECT_FLOAT_EQ(Value(scale_), 2.0f);
    EXPECT_FLOAT_EQ(Value(dolly_[0]), 0.5f);
    EXPECT_FLOAT_EQ(Value(dolly_[1]), 1.0f);
    EXPECT_FLOAT_EQ(Value(dolly_[2]), 1.5f);
    EXPECT_EQ(GetChannelState().focalSetting, 0);

    // Too small: 0 and nothing follows; too large: 1000.
    focal_->SetValue(0.005f);
    EXPECT_EQ(Value(focal_), 0.0f);
    EXPECT_FLOAT_EQ(Value(scale_), 2.0f);
    focal_->SetValue(5000.0f);
    EXPECT_EQ(focal_->value, 1000.0f);

    // Keyed at 0.009 it reads 0: a parallel camera.
    focal_->keyTrack->SetKey(0, 0.009f);
    focal_->Apply(1.0f);
    EXPECT_EQ(camera_->focalInches, 0.0f);

    // From 0 the scale is set from the new focal length.
    focal_->SetValue(254.0f);
    // The old focal length reads 0, so there is no ratio to apply and the scale is computed afresh
    // as 254 / 25.4 = 10.
    EXPECT_FLOAT_EQ(Value(scale_), 10.0f);
}

TEST_F(FocalTest, NothingFollowsOnOtherCameras) {
    // The focal value itself is still stored on another camera model; just the companions stay
    // where they were.
    camera_->SetModel(kCameraModelReal);
    focal_->SetValue(50.8f);
    EXPECT_FLOAT_EQ(Value(scale_), 1.0f);
    EXPECT_FLOAT_EQ(Value(dolly_[0]), 1.0f);
    EXPECT_FLOAT_EQ(Value(focal_), 50.8f);
}

TEST_F(FocalTest, CompanionsFoundByTheirLocalisedNames) {
    NamesStateScope names;
    SetLocalizedNameForTesting(1028, 5, "Maßstab");
    focal_->SetValue(50.8f);  // "scale" is no longer the camera's scale
    EXPECT_FLOAT_EQ(Value(scale_), 1.0f);
    // SetName changes the display name and not the internal one, so the companion is looked up by
    // display name. Going from 50.8 to 25.4 then halves the scale from 1 to 0.5.
    scale_->SetName("Maßstab");
    focal_->SetValue(25.4f);
    EXPECT_FLOAT_EQ(Value(scale_), 0.5f);
}

TEST_F(FocalTest, ResetAndKeyingCarryTheCompanions) {
    focal_->SetValue(50.8f);  // scale 2, dollies halved
    focal_->SetInitValue(25.4f);
    scale_->SetInitValue(1.0f);
    // The dollies were given no initial value here, yet they return to 1. They are carried by the
    // focal ratio and not reset on their own.
    focal_->ResetValue();
    EXPECT_FLOAT_EQ(Value(focal_), 25.4f);
    EXPECT_FLOAT_EQ(Value(scale_), 1.0f);
    EXPECT_FLOAT_EQ(Value(dolly_[0]), 1.0f);  // times 1 / 2 and back

    scene_->movieInfo->SetCurrentFrame(9.0f, 0, false);
    focal_->KeyCurrentFrame();
    for (Channel* c : {focal_, scale_, dolly_[0], dolly_[1], dolly_[2]})
        EXPECT_GE(c->keyTrack->IndexOfFrame(9), 0) << c->displayName;
}

// Gives the framing channels what they need: a depth camera, a parent light of type 0 and a box
// that is not empty. Taking one of these away must turn them off.
class FramingTest : public CameraLightChannelsTest {
public:
    void SetUp() override {
        CameraLightChannelsTest::SetUp();
        camera_->SetModel(kCameraModelDepth);
        camera_->SetParent(light_, 0, 0, 0, nullptr, 0, 0);
        light_->lightType = 0;
        BoundingBox& box = GetSceneState().SceneBounds;
        box = {-1.0f, 0.0f, -2.0f, 3.0f, 1.0f, 2.0f};
    }
    Channel* Framing(TypeCode code, int32_t kind) { return Add(camera_, code, "frame", kind); }
};

TEST_F(FramingTest, ChannelsFitTheSceneBox) {
    struct Case {
        TypeCode code;
        int32_t kind;
        float value;
        int element;  // of localMatrix that shows it
        float shown;
    };
    // For the box of x -1 to 3 and y 0 to 1 the centres are 1 and 0.5, shown in the translation
    // elements 12 and 13. The scale is 4, the larger of the x and y extents.
    const Case cases[] = {{0x8000A, 37, 1.0f, 12, 1.0f}, {0x8000B, 38, 0.5f, 13, 0.5f}, {0x8000C, 39, 4.0f, 0, 4.0f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << k.code);
        Channel* c = Framing(k.code, k.kind);
        // Starts from identity so that the checked element shows the effect of this one channel.
        MatIdentity(camera_->localMatrix);
        c->Apply(1.0f);
        EXPECT_FLOAT_EQ(Value(c), k.value);
        EXPECT_FLOAT_EQ(camera_->localMatrix[k.element], k.shown);
        camera_->RemoveChannel(c);
    }

    // The box is taken in the light's frame: a quarter turn about z swaps
    // the x and y extents.
    MatRotateAxis('z', 0.5 * 3.14159265358979, camera_->parentRotationInverse);
    Channel* scale = Framing(0x8000C, 39);
    Channel* centre = Framing(0x8000A, 37);
    MatIdentity(camera_->localMatrix);
    scale->Apply(1.0f);
    centre->Apply(1.0f);
    EXPECT_NEAR(Value(scale), 4.0f, 1e-5f);
    // After the turn the y range 0 to 1 lies along x as -1 to 0, so the centre is -0.5. The larger
    // extent is 4 either way round.
    EXPECT_NEAR(Value(centre), -0.5f, 1e-5f);
}

TEST_F(FramingTest, NothingWithoutADepthCameraOrABox) {
    struct Case {
        const char* label;
        std::function<void(FramingTest&)> setUp;
        TypeCode code;
    };
    const Case cases[] = {
        {"not a depth camera", [](FramingTest& t) { t.camera_->SetModel(kCameraModelVoriz); }, 0x8000C},
        {"parent is a spot light", [](FramingTest& t) { t.light_->lightType = 1; }, 0x8000A},
        {"empty box on x", [](FramingTest&) { InitBox(GetSceneState().SceneBounds); }, 0x8000A},
        {"empty box on y", [](FramingTest&) { GetSceneState().SceneBounds.maxY = -5.0f; }, 0x8000B},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        // Run again for each row: it builds a new scene, camera and light and restores the box, so
        // what one row breaks does not reach the next.
        SetUp();
        k.setUp(*this);
        Channel* c = Framing(k.code, 37);
        // 7 is a marker. A channel that has nothing to fit must leave its own value as well as the
        // matrix untouched.
        c->SetValue(7.0f);
        MatIdentity(camera_->localMatrix);
        c->Apply(1.0f);
        EXPECT_EQ(Value(c), 7.0f);
        // Indices 0, 5, 10 and 15 are the diagonal of the 4x4 matrix, so this is a check for
        // identity.
        for (int i = 0; i < 16; ++i) EXPECT_EQ(camera_->localMatrix[i], (i % 5 == 0) ? 1.0f : 0.0f);
    }
}

}  // namespace
