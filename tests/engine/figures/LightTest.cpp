/*
 * Tests how a light sets up its channels, reports its colour, shades a point, aims itself, draws
 * its indicator and writes itself as RIB text. LightTest supplies coloured lights, a small mesh
 * and a scene with bounds; IlluminateTest builds on it with a spot whose derived fields are filled
 * in by hand, so shading is checked without the update steps. Elsewhere a test typically changes a
 * channel, field or matrix, calls the method that carries the change over, and then reads the
 * result. The scene, the document options and the RIB light number live outside the light, so
 * tests set the parts they depend on and detach local objects they have hooked in.
 */
#include "engine/figures/Light.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/FixedField.h"
#include "engine/channels/KeyTrack.h"
#include "engine/math/Geometry.h"
#include "engine/math/MaterialRecord.h"
#include "engine/math/WorkingCopy.h"
#include "engine/port/DynArray.h"
#include "engine/scene/SceneState.h"
#include "tests/engine/channels/TextCaptureStream.h"
#include "tests/engine/figures/CameraTestSupport.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Adds light and mesh builders to the camera and light fixture, whose scene_ the tests reach into
// directly.
class LightTest : public CameraLightTest {
protected:
    // A light with the colour channels "RED", "GREEN", "BLUE", "INTENSITY".
    Light* ColouredLight(float r, float g, float b, float intensity) {
        Light* light = NewLight("lamp");
        // The defaults come first and the four colour channels are added on top. The requested
        // colour is passed to the channels; this helper does not itself write the fields red,
        // green, blue and intensity.
        light->InitDefaults();
        AddChannelTo(light, 0x80016, "RED", 23, r);
        AddChannelTo(light, 0x80015, "GREEN", 24, g);
        AddChannelTo(light, 0x80014, "BLUE", 25, b);
        AddChannelTo(light, 0x80017, "INTENSITY", 29, intensity);
        return light;
    }
    // A mesh with its working copy, as a drawn light has.
    static void GiveMesh(Actor* actor) {
        Geometry* g = NewDefaultGeometry();
        const Vec3 v[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        int16_t failed = 0;
        // Append returns the array to use from now on, so the result has to be stored back; the
        // old pointer may no longer be valid. The vertex count is a separate field and is set by
        // hand to match the three points.
        g->vertices = static_cast<Vec3*>(DynArray::Append(g->vertices, v, 3, &failed));
        g->vertexCount = 3;
        AddPolygon(g, {0, 1, 2});
        actor->geometry = g;
        // The working copy is built last, from a geometry that already has its vertices and
        // polygon.
        actor->meshCopy = BuildGeometryWorkingCopy(g);
    }
    // A mesh spanning (-2, 0, 0) .. (1, 3, 0.5) so that the scene has bounds.
    void AddBoundsActor() {
        Actor* box = NewActor("box", kPropCode);
        Geometry* g = NewDefaultGeometry();
        // The 3 in the second vertex is the largest coordinate of the scene, the number the spot
        // placement is derived from. Changing it shifts the expected spot position.
        const Vec3 v[3] = {{-2, 0, 0}, {1, 3, 0}, {0, 0, 0.5f}};
        int16_t failed = 0;
        g->vertices = static_cast<Vec3*>(DynArray::Append(g->vertices, v, 3, &failed));
        g->vertexCount = 3;
        AddPolygon(g, {0, 1, 2});
        box->SetGeometry(g, nullptr, false);
    }
    // Reads the current values in the order of the kinds given. The channel pointer is used
    // unchecked, so each kind must already exist on the actor; a missing one crashes instead of
    // failing an expectation.
    static std::vector<float> Values(Actor* actor, std::initializer_list<int32_t> kinds) {
        std::vector<float> out;
        for (int32_t kind : kinds) out.push_back(actor->FindChannelByKind(kind)->value);
        return out;
    }
};

TEST_F(LightTest, NewLightIsAWhiteInfiniteLightWithoutShadows) {
    Light* light = NewLight("lamp");
    light->InitDefaults();
    EXPECT_EQ(light->lightType, kLightInfinite);
    EXPECT_TRUE(light->IsLightOn());
    EXPECT_EQ(light->doShadow, 0);
    EXPECT_FALSE(light->CastsShadows());
    EXPECT_EQ((std::vector<float>{light->red, light->green, light->blue, light->intensity}),
              (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(light->depthMapSize, 256);
    EXPECT_EQ(light->displayMode, 2);
    EXPECT_EQ(light->shadowStrength, 1.0f);
    EXPECT_EQ(light->cosInnerAngle, 1.0f);
    // The default cone has a half angle of 30 degrees, cos 30 = 0.866. The "Angle End" channel
    // made later starts at 70, which is a half angle of 35, so the two defaults differ.
    EXPECT_FLOAT_EQ(light->cosOuterAngle, std::cos(30.0f * static_cast<float>(kPi) / 180.0f));
    EXPECT_VEC3_NEAR(light->direction, 0.0f, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(light->depthMap, nullptr);
    EXPECT_EQ(light->shadowCamera, nullptr);
    // Without a shadow camera no channel of its own is made.
    EXPECT_EQ(light->channels->Count(), 0);
}

// Switching type moves the light only when the type really changes. The transform channels have to
// exist before the switch, because the placement is read back through kinds 4, 5 and 6.
TEST_F(LightTest, SwitchingToSpotPlacesItAndBackToInfiniteHidesTheCone) {
    AddBoundsActor();
    Light* light = NewLight("lamp");
    light->InitDefaults();
    light->CreateTransformChannels("xyz");
    // The qualified call runs Actor's version even if Light overrides the method.
    light->Actor::UpdateHierarchy();

    light->CreateDefaultChannels(kLightSpot);
    EXPECT_EQ(light->lightType, kLightSpot);
    // Along +z by 1.2 times the largest coordinate (3), lifted by 0.3.
    const std::vector<float> spot = Values(light, {4, 5, 6});
    // The largest coordinate is 3, so z is 1.2 * 3 = 3.6, while x stays 0 and y takes the lift of
    // 0.3.
    EXPECT_NEAR(spot[0], 0.0f, 1e-5f);
    EXPECT_NEAR(spot[1], 0.3f, 1e-5f);
    EXPECT_NEAR(spot[2], 3.6f, 1e-5f);
    for (int32_t kind : {4, 5, 6, 59, 60, 61, 67}) EXPECT_FALSE(light->FindChannelByKind(kind)->IsHidden()) << kind;
    EXPECT_EQ(Values(light, {59, 60, 61, 67}), (std::vector<float>{0, 70, 0, 0}));
    // A spot that becomes a spot again stays where it is.
    light->FindChannelByKind(4)->SetValueAtAllKeys(9.0f);
    light->CreateDefaultChannels(kLightSpot);
    EXPECT_EQ(light->FindChannelByKind(4)->value, 9.0f);

    light->CreateDefaultChannels(kLightInfinite);
    // The infinite placement is a fixed position that does not depend on the scene bounds, and it
    // also overwrites the 9 set above.
    EXPECT_EQ(Values(light, {4, 5, 6}), (std::vector<float>{0.0f, 0.375f, -100.0f}));
    for (int32_t kind : {4, 5, 6, 59, 60, 61, 67}) EXPECT_TRUE(light->FindChannelByKind(kind)->IsHidden()) << kind;
}

// Covers names, ranges and order of the channels made for a light that has a shadow camera, and
// what the type switch does to that camera. The camera must be attached before
// CreateDefaultChannels, since the shadow channels and the camera changes depend on it.
TEST_F(LightTest, DefaultChannelsOfALightWithAShadowCamera) {
    PortResourceFileScope resources;
    ASSERT_TRUE(resources.Opened());
    Light* light = NewLight("lamp");
    light->InitDefaults();
    // The loop that follows removes every channel of kind 10, so the "scale" channel found further
    // down must have been made by CreateDefaultChannels.
    light->CreateTransformChannels("xyz");
    while (Channel* s = light->FindChannelByKind(10)) light->RemoveChannel(s);
    Camera* camera = NewCamera("shadow", kCameraModelDepth);
    // The camera starts hidden so that finding the flag cleared later proves the switch to a spot
    // showed it.
    camera->flags |= kActorHidden;
    ASSERT_EQ(camera->SetParent(light, 0, 0, 0, nullptr, 0, 0), 0);
    light->SetShadowCamera(camera);
    // Cleared so that the 0x80 bit checked below can only have been set after this point.
    scene_->flags = 0;

    light->CreateDefaultChannels(kLightSpot);
    struct Row {
        const char* internal;
        const char* display;
        int32_t kind;
        float value;
        float minimum;
        float maximum;
        float trackingScale;
        bool forced;
    };
    // The angles and distances carry ranges of their own and force them; shadow strength and depth
    // map size keep the default range and do not. The order of the rows matters, because it is the
    // expected order in the channel list.
    const Row rows[] = {
        {"Angle Start", "Angle Start", 59, 0.0f, 0.0f, 160.0f, 0.25f, true},
        {"Angle End", "Angle End", 60, 70.0f, 0.0f, 160.0f, 0.25f, true},
        {"Dist Start", "Dist Start", 61, 0.0f, 0.0f, 1000000.0f, 0.01f, true},
        {"Dist End", "Dist End", 67, 0.0f, 0.0f, 1000000.0f, 0.01f, true},
        {"shadowStrength", "Shadow Strength", 41, 1.0f, kChannelDefaultMin, kChannelDefaultMax, 0.01f, false},
        {"depthMapSize", "Depth Map Size", 40, 256.0f, kChannelDefaultMin, kChannelDefaultMax, 1.0f, false},
    };
    for (int32_t i = 0; i < 6; ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.internal);
        // Row i is expected at list position i + 1, so the six new channels take positions 1 to 6,
        // ahead of the transform channels.
        auto* c = static_cast<Channel*>(light->channels->GetAt(i + 1));
        EXPECT_STREQ(c->internalName, row.internal);
        EXPECT_STREQ(c->displayName, row.display);
        EXPECT_EQ(c->kind, row.kind);
        EXPECT_FLOAT_EQ(c->value, row.value);
        EXPECT_FLOAT_EQ(c->initValue, row.value);
        EXPECT_FLOAT_EQ(c->minValue, row.minimum);
        EXPECT_FLOAT_EQ(c->maxValue, row.maximum);
        EXPECT_FLOAT_EQ(c->trackingScale, row.trackingScale);
        EXPECT_EQ(c->ForcesLimits(), row.forced);
        EXPECT_FALSE(c->IsHidden());
    }
    // "scale" right after the z rotation, at 1 for a spot.
    Channel* zrot = light->FindChannelByKind(3);
    // The position is looked up instead of fixed, so the check is about "scale" being the direct
    // neighbour of the z rotation, wherever that stands.
    const int32_t at = light->channels->IndexOf(zrot);
    auto* scale = static_cast<Channel*>(light->channels->GetAt(at + 1));
    EXPECT_EQ(scale->kind, 10);
    EXPECT_FLOAT_EQ(scale->value, 1.0f);
    EXPECT_FLOAT_EQ(scale->minValue, 0.001f);
    EXPECT_NE(scene_->flags & 0x80u, 0u);
    // The shadow camera is shown, frames the cone itself and sits at the
    // light.
    EXPECT_EQ(camera->flags & kActorHidden, 0u);
    Channel* autoFocal = camera->FindChannelByKind(58);
    ASSERT_NE(autoFocal, nullptr);
    EXPECT_TRUE(autoFocal->IsHidden());
    EXPECT_STREQ(autoFocal->displayName, "AutoFocal");
    EXPECT_TRUE(camera->FindChannelByKind(12)->IsHidden());

    light->CreateDefaultChannels(kLightInfinite);
    // The same "scale" channel is reused: its value goes from 1 for a spot to 0.55 for an infinite
    // light.
    EXPECT_FLOAT_EQ(light->FindChannelByKind(10)->value, 0.55f);
    Channel* focal = camera->FindChannelByName("focal");
    EXPECT_TRUE(focal->IsHidden());
    // The value is read from the first key of the track, so the 0 must have reached the key and
    // not just the channel's current value.
    EXPECT_EQ(focal->keyTrack->KeyAt(0)->value, 0.0f);
    // Nothing is made twice.
    const int32_t count = light->channels->Count();
    light->CreateDefaultChannels(kLightSpot);
    EXPECT_EQ(light->channels->Count(), count);
}

// The three conditions are joined by and: each failing row breaks exactly one of them. The passing
// row uses strength 0.5 to show that full strength is not needed.
TEST_F(LightTest, CastsShadowsOnlyWhenOnWithStrengthAndSwitch) {
    struct Case {
        const char* label;
        uint8_t on;
        float strength;
        uint8_t shadow;
        bool casts;
    };
    const Case cases[] = {
        {"on, strength, switch", 1, 0.5f, 1, true},
        {"strength 0", 1, 0.0f, 1, false},
        {"off", 0, 1.0f, 1, false},
        {"switch off", 1, 1.0f, 0, false},
    };
    Light* light = NewLight("lamp");
    for (const Case& c : cases) {
        // One light serves all rows, so each pass sets all three inputs; otherwise a value from
        // the previous row would leak into the next.
        light->SetLightOn(c.on);
        light->shadowStrength = c.strength;
        light->SetShadowsOn(c.shadow);
        EXPECT_EQ(light->CastsShadows(), c.casts) << c.label;
    }
}

TEST_F(LightTest, ColoursInSixteenBits) {
    Light* light = ColouredLight(0.5f, 0.25f, 1.0f, 0.5f);
    uint16_t rgb[3];
    // With true the intensity is left out, and fractions are cut off: 0.5 * 65535 = 32767.5 gives
    // 32767 and 0.25 * 65535 = 16383.75 gives 16383.
    light->GetColor16(rgb, true);
    EXPECT_EQ((std::vector<uint16_t>{rgb[0], rgb[1], rgb[2]}), (std::vector<uint16_t>{32767, 16383, 65535}));
    // With false the intensity of 0.5 is multiplied in, which halves each component: green becomes
    // 0.125 * 65535 = 8191.875, cut to 8191.
    light->GetColor16(rgb, false);
    EXPECT_EQ((std::vector<uint16_t>{rgb[0], rgb[1], rgb[2]}), (std::vector<uint16_t>{16383, 8191, 32767}));
    EXPECT_FLOAT_EQ(light->intensity, 0.5f);

    // 13107 is exactly a fifth of 65535, so blue comes back as 0.2.
    const uint16_t set[3] = {65535, 0, 13107};
    // With true the intensity channel keeps its 0.5. With false, below, it is reset to 1, so that
    // the colour just set is also the effective one.
    light->SetColor16(set, true);
    EXPECT_FLOAT_EQ(light->FindColorChannel(kLightIntensityChannel)->value, 0.5f);
    light->SetColor16(set, false);
    EXPECT_FLOAT_EQ(light->FindColorChannel(kLightIntensityChannel)->value, 1.0f);
    EXPECT_FLOAT_EQ(light->red, 1.0f);
    EXPECT_FLOAT_EQ(light->green, 0.0f);
    EXPECT_FLOAT_EQ(light->blue, 0.2f);
    EXPECT_FLOAT_EQ(light->FindColorChannel(kLightBlueChannel)->value, 0.2f);

    // Missing channels report full components.
    Light* bare = NewLight("bare");
    bare->GetColor16(rgb, false);
    EXPECT_EQ((std::vector<uint16_t>{rgb[0], rgb[1], rgb[2]}), (std::vector<uint16_t>{65535, 65535, 65535}));
}

TEST_F(LightTest, NormalizeColorAndBrightness) {
    Light* light = ColouredLight(0.4f, 0.2f, 0.1f, 2.0f);
    // Brightness is the largest component times the intensity: 0.4 * 2 = 0.8.
    EXPECT_FLOAT_EQ(light->GetBrightness(), 0.8f);
    // Each component is divided by the largest, 0.4, which gives 1, 0.5 and 0.25. The argument
    // becomes the new intensity; the old 2 is not folded into it.
    light->NormalizeColor(0.7f);
    EXPECT_FLOAT_EQ(light->FindColorChannel(kLightRedChannel)->value, 1.0f);
    EXPECT_FLOAT_EQ(light->FindColorChannel(kLightGreenChannel)->value, 0.5f);
    EXPECT_FLOAT_EQ(light->FindColorChannel(kLightBlueChannel)->value, 0.25f);
    EXPECT_FLOAT_EQ(light->FindColorChannel(kLightIntensityChannel)->value, 0.7f);
    // A black light stays black.
    Light* black = ColouredLight(0.0f, 0.0f, 0.0f, 1.0f);
    // The largest component is 0 here, so dividing by it would yield NaN; the colour has to stay
    // 0.
    black->NormalizeColor(1.0f);
    EXPECT_EQ(black->FindColorChannel(kLightRedChannel)->value, 0.0f);
}

// The indicator's colour is a side effect of GetDepthRange, and it only happens when the light has
// a mesh. That is why these cases call a range method and then look at the colour.
TEST_F(LightTest, PreviewColourOfTheIndicator) {
    struct Case {
        const char* label;
        float r, g, b;
        std::vector<uint16_t> colour;
    };
    // The 32766 fits scaling the 16-bit components: 0.5 and 0.25 become 32767 and 16383, and 16383
    // * 65535 / 32767 is just under 32766.5, cut to 32766. Scaling the floats directly would give
    // 32767.
    const Case cases[] = {
        {"black light in grey", 0.0f, 0.0f, 0.0f, {30000, 30000, 30000}},
        {"brightest component full", 0.5f, 0.25f, 0.0f, {65535, 32766, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Light* light = ColouredLight(c.r, c.g, c.b, 1.0f);
        light->lightType = kLightSpot;
        GiveMesh(light);
        float nearest = 0.0f, farthest = 0.0f;
        light->GetDepthRange(nullptr, &nearest, &farthest);
        EXPECT_EQ((std::vector<uint16_t>{light->color[0], light->color[1], light->color[2]}), c.colour);
    }
    // Without a mesh: an empty range and no colour change.
    Light* bare = ColouredLight(0.0f, 0.0f, 0.0f, 1.0f);
    // An arbitrary marker, neither the grey nor a full component, so that any write to the colour
    // would be noticed.
    bare->color[0] = 7;
    float nearest = 0.0f, farthest = 0.0f;
    bare->GetDepthRange(nullptr, &nearest, &farthest);
    // The empty range is inverted, nearest above farthest, so taking the minimum and maximum with
    // a real range gives that range unchanged.
    EXPECT_EQ(nearest, 100000.0f);
    EXPECT_EQ(farthest, -100000.0f);
    EXPECT_EQ(bare->color[0], 7);
}

// GetDepthRange also moves the indicator of an infinite light, by writing its position channels,
// so these and a current camera must be in place before the call.
TEST_F(LightTest, InfiniteIndicatorStaysInFrontOfTheCamera) {
    Camera* camera = NewCamera("cam", kCameraModelReal);
    MatTranslate(1.0f, 2.0f, 3.0f, camera->localMatrix);
    camera->UpdateWorldTransform();
    scene_->currentCamera = camera;
    Light* light = ColouredLight(1.0f, 1.0f, 1.0f, 1.0f);
    light->CreateTransformChannels("xyz");
    GiveMesh(light);
    float nearest = 0.0f, farthest = 0.0f;
    light->GetDepthRange(nullptr, &nearest, &farthest);
    // The camera is not rotated and looks along -z, so 1.1 in front of z = 3 is 1.9, with x and y
    // taken from the camera.
    EXPECT_EQ(Values(light, {4, 5, 6}), (std::vector<float>{1.0f, 2.0f, 3.0f - 1.1f}));
    scene_->currentCamera = nullptr;
}

// Spot at the origin of view space shining along -z (its +z axis is the
// direction), white at full intensity.
class IlluminateTest : public LightTest {
protected:
    // Sets the view-space direction, position, scaled colour and cone cosines directly, the values
    // shading works from. The angle channels hold full angles, so an end of 70 is stored as the
    // cosine of 35.
    Light* Spot() {
        Light* light = NewLight("spot");
        light->lightType = kLightSpot;
        light->direction = Vec3{0.0f, 0.0f, 1.0f};
        light->position = Vec3{};
        light->scaledColor = Vec3{65535.0f, 65535.0f, 65535.0f};
        light->cosInnerAngle = 1.0f;                                            // "Angle Start" 0
        light->cosOuterAngle = static_cast<float>(std::cos(35.0 * kPi / 180));  // "Angle End" 70
        return light;
    }
    struct Result {
        float value;
        float diffuse[3];
        float specular[3];
    };
    static Result Shade(Light* light, const Vec3& normal, const Vec3& point, const float* table, int32_t size,
                        bool withSpecular) {
        // The result starts at zero, so outputs that Illuminate leaves untouched read as 0 in the
        // checks.
        Result r{};
        r.value = light->Illuminate(normal, point, &r.diffuse[0], &r.diffuse[1], &r.diffuse[2], &r.specular[0],
                                    &r.specular[1], &r.specular[2], false, table, size, withSpecular);
        return r;
    }
    // A point in the x-z plane, the given distance from the spot and the given angle away from its
    // -z beam. For 30 degrees at distance 1 it is (0.5, 0, -0.866).
    static Vec3 OffAxis(double degrees, float distance) {
        const double a = degrees * kPi / 180.0;
        return Vec3{static_cast<float>(std::sin(a)) * distance, 0.0f, -static_cast<float>(std::cos(a)) * distance};
    }
    const float table_[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};  // tableSize 4 + 1 entries
};

TEST_F(IlluminateTest, ConeFactorThirtyDegreesOffAxis) {
    Light* light = Spot();
    const Vec3 up{0.0f, 0.0f, 1.0f};
    // The factor grows from 0 at the outer cosine to 1 at the inner one and is then cubed. Here t
    // = (0.8660 - 0.8192) / (1 - 0.8192) = 0.259, its cube is 0.0174, and the diffuse red is about
    // 1141 of 65535.
    const double t = (std::cos(30.0 * kPi / 180) - std::cos(35.0 * kPi / 180)) / (1.0 - std::cos(35.0 * kPi / 180));
    const auto k = static_cast<float>(t * t * t);
    Result r = Shade(light, up, OffAxis(30.0, 1.0f), nullptr, 0, false);
    // The return value is not weakened by the cone: it stays 1 inside while the colour outputs
    // carry the factor, and drops to 0 outside.
    EXPECT_EQ(r.value, 1.0f);
    EXPECT_NEAR(r.diffuse[0], k * 65535.0f, 0.5f);
    EXPECT_EQ(r.specular[0], 0.0f);  // no table
    // With a table its last entry (index tableSize) is read at t = 1.
    r = Shade(light, up, OffAxis(30.0, 1.0f), table_, 4, false);
    EXPECT_NEAR(r.specular[1], k * 65535.0f, 0.5f);
    // Outside the cone nothing.
    r = Shade(light, up, OffAxis(40.0, 1.0f), table_, 4, false);
    EXPECT_EQ(r.value, 0.0f);
    EXPECT_EQ(r.diffuse[2], 0.0f);
    EXPECT_EQ(r.specular[2], 0.0f);
}

TEST_F(IlluminateTest, DistanceFalloff) {
    struct Case {
        const char* label;
        float distance;
        float factor;
    };
    // The falloff is linear from start 0.5 to end 2: at distance 1 it is (2 - 1) / (2 - 0.5) =
    // 2/3. All points lie on the axis, where the cone factor is 1, so only the distance counts.
    const Case cases[] = {{"before the start", 0.25f, 1.0f},
                          {"a third of the way", 1.0f, 2.0f / 3.0f},
                          {"past the end", 3.0f, 0.0f}};
    Light* light = Spot();
    light->distStart = 0.5f;
    light->distEnd = 2.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Result r = Shade(light, Vec3{0.0f, 0.0f, 1.0f}, OffAxis(0.0, c.distance), nullptr, 0, false);
        EXPECT_NEAR(r.diffuse[0], c.factor * 65535.0f, 0.5f);
    }
}

TEST_F(IlluminateTest, SpecularTowardsTheStudioEye) {
    Light* light = Spot();
    light->lightType = kLightInfinite;
    // The half vector lies in the surface plane of a normal along x.
    Result r = Shade(light, Vec3{1.0f, 0.0f, 0.0f}, Vec3{0.0f, 0.0f, -1.0f}, table_, 4, true);
    EXPECT_EQ(r.value, 1.0f);
    EXPECT_NEAR(r.diffuse[0], 65535.0f, 0.5f);
    EXPECT_NEAR(r.specular[0], 65535.0f, 0.5f);
    // Without a table there is no specular part even when specular is asked for; the table pointer
    // must be checked before it is read.
    r = Shade(light, Vec3{1.0f, 0.0f, 0.0f}, Vec3{0.0f, 0.0f, -1.0f}, nullptr, 0, true);
    EXPECT_EQ(r.specular[0], 0.0f);
    // Off or skipped: nothing.
    light->SetLightOn(0);
    r = Shade(light, Vec3{1.0f, 0.0f, 0.0f}, Vec3{0.0f, 0.0f, -1.0f}, table_, 4, true);
    EXPECT_EQ(r.value, 0.0f);
    EXPECT_EQ(r.diffuse[0], 0.0f);
}

TEST_F(LightTest, UpdateDirectionAndColourScale) {
    Light* light = NewLight("lamp");
    light->InitDefaults();
    // A quarter turn about y takes the light's +z axis to +x, which is the direction expected
    // below. Element 13 is the y translation and becomes the position.
    MatRotateAxis('y', kPi / 2, light->worldMatrix);
    light->worldMatrix[13] = 4.0f;
    light->intensity = 0.5f;
    Matrix4 identity;
    light->UpdateDirection(MatIdentity(identity));
    EXPECT_VEC3_NEAR(light->direction, 1.0f, 0.0f, 0.0f, 1e-5f);
    EXPECT_VEC3_NEAR(light->position, 0.0f, 4.0f, 0.0f, 1e-5f);
    // The scaled colour has switch and intensity already worked in: 1 * 0.5 * 65535 = 32767.5.
    // Once the light is off it is black, as the last check shows.
    EXPECT_FLOAT_EQ(light->scaledColor.x, 0.5f * 65535.0f);
    light->SetLightOn(0);
    light->UpdateDirection(identity);
    EXPECT_EQ(light->scaledColor.y, 0.0f);
}

TEST_F(LightTest, AimAtTurnsTheAxis) {
    Light* light = NewLight("lamp");
    light->InitDefaults();
    light->CreateTransformChannels("xyz");
    light->Actor::UpdateHierarchy();
    struct Case {
        const char* label;
        Vec3 aim;
    };
    // The aims need not have unit length: (0, -1, -1) is expected back as (0, -0.707, -0.707).
    // "Up" covers an aim along the vertical axis.
    for (const Case& c : {Case{"along x", {1, 0, 0}}, Case{"up", {0, 1, 0}}, Case{"down and back", {0, -1, -1}}}) {
        SCOPED_TRACE(c.label);
        light->AimAt(c.aim.x, c.aim.y, c.aim.z, false);
        // The hierarchy has to be updated between aiming and reading, so that LightDirection sees
        // the new orientation.
        light->Actor::UpdateHierarchy();
        float x = 0, y = 0, z = 0;
        light->LightDirection(&x, &y, &z, false);
        const Vec3 want = Vec3Normalized(c.aim);
        EXPECT_VEC3_NEAR((Vec3{x, y, z}), want.x, want.y, want.z, 1e-3f);  // table sines
    }
    // In camera space without a current camera: straight up.
    float x = 0, y = 0, z = 0;
    light->LightDirection(&x, &y, &z, true);
    EXPECT_VEC3_NEAR((Vec3{x, y, z}), 0.0f, 1.0f, 0.0f, 0.0f);
}

TEST_F(LightTest, LampMaterialsFollowASpotsColour) {
    Light* light = ColouredLight(0.5f, 0.25f, 1.0f, 1.0f);
    MaterialRecord* base = CreateMaterialRecord();
    MaterialRecord* flaps = CreateMaterialRecord();
    CopyToField(base->name, "lampBase");
    CopyToField(flaps->name, "lampFlaps");
    base->next = flaps;
    light->materials = base;
    // The fields are set to the same colour as the channels, because the material update is called
    // here without any step that would carry the channels over.
    light->red = 0.5f;
    light->green = 0.25f;
    light->blue = 1.0f;
    light->UpdateLampMaterials();  // an infinite light's indicator is left alone
    // The green of a new record is still 1; had the infinite light been applied, it would read
    // 0.25.
    EXPECT_EQ(base->KdColor[1], 1.0f);
    light->lightType = kLightSpot;
    light->UpdateLampMaterials();
    EXPECT_EQ((std::vector<float>{base->KdColor[0], base->KdColor[1], base->KdColor[2]}),
              (std::vector<float>{0.5f, 0.25f, 1.0f}));
    EXPECT_EQ(base->NsExponent, 10.0f);
    // The flaps take fixed values and not the light's colour: specular 0.2 and diffuse 0, where
    // the light's red is 0.5.
    EXPECT_EQ((std::vector<float>{flaps->KsColor[0], flaps->KdColor[0]}), (std::vector<float>{0.2f, 0.0f}));
}

// Records the document options a mesh is handed over with.
class OptionsSink : public CountingSink {
public:
    int32_t AddPosedMesh(const char* a, const char* b, const char* c, const char* d, const char* e, Geometry* g,
                         const Vec3* p, const Vec3* n) override {
        // Copied at the moment of the call, before forwarding to the counting base, because
        // PrepareDraw puts the options back before it returns.
        seen = GetSceneState().options;
        return CountingSink::AddPosedMesh(a, b, c, d, e, g, p, n);
    }
    EngineDocumentOptions seen;
};

// PrepareDraw changes the shared options only while the mesh is handed over. The starting values
// are the opposite of the forced ones, so both the forcing and the restoring can be seen.
TEST_F(LightTest, InfiniteLightDrawsItsIndicatorWithDepthCueForcedOn) {
    OptionsSink sink;
    scene_->meshSink = &sink;
    Light* light = ColouredLight(1.0f, 1.0f, 1.0f, 1.0f);
    GiveMesh(light);
    // Display mode 5 is not kept: an infinite light is put back to mode 2 while it is prepared.
    light->displayMode = 5;
    SceneState& state = GetSceneState();
    state.options.depthCue = 0;
    state.options.groundShadows = 1;
    state.options.groundDisplay = 1;
    state.SceneDepthNearest = 3.0f;
    EXPECT_EQ(light->PrepareDraw(nullptr, false, true, nullptr, nullptr), 0);
    EXPECT_EQ(light->displayMode, 2);
    ASSERT_EQ(sink.meshes, 1);
    EXPECT_EQ(sink.seen.depthCue, 1) << "depth cue forced on for the indicator";
    EXPECT_EQ(sink.seen.groundShadows, 0) << "no ground shadow for the indicator";
    EXPECT_EQ(sink.seen.groundDisplay, 1) << "the ground display is not the ground-shadow option";
    EXPECT_EQ(state.options.depthCue, 0);  // restored
    EXPECT_EQ(state.options.groundShadows, 1);
    EXPECT_EQ(state.options.groundDisplay, 1);
    EXPECT_EQ(state.SceneDepthNearest, 3.0f);
    // With custom rendered display on, both calls still report success but hand over no mesh, so
    // the count stays at 1.
    state.options.customRenderedDisplay = 1;
    EXPECT_EQ(light->PrepareDraw(nullptr, false, true, nullptr, nullptr), 0);
    EXPECT_EQ(light->EmitPosedMesh(), 0);
    EXPECT_EQ(sink.meshes, 1);
    // The sink is a local object while the scene belongs to the fixture, so the pointer must be
    // cleared before the sink goes out of scope.
    scene_->meshSink = nullptr;

    // Its tracking box is a copy of the mesh.
    light->BuildBoxGeometry(1, 1, 1, 0, 0, 0);
    ASSERT_NE(light->trackingBox, nullptr);
    EXPECT_NE(light->trackingBox, light->geometry);
    EXPECT_EQ(light->trackingBox->vertexCount, 3);
}

TEST_F(LightTest, DestroyingALightFreesItsDepthMaps) {
    Light* light = NewLight("lamp");
    light->depthMap = DynArray::CreateOf<float>(257 * 257, 0);
    light->depthLevels = DynArray::CreateOf<float*>(2, 0);
    // The levels are separate arrays inside an array, so the destructor has to free each level
    // before the outer one; depthLevelCount tells it how many there are.
    light->depthLevels[0] = DynArray::CreateOf<float>(16, 0);
    light->depthLevels[1] = DynArray::CreateOf<float>(4, 0);
    light->depthLevelCount = 2;
    // The sanitizer pass reports what this leaves allocated.
    scene_->UnregisterLight(light);
    scene_->actors->RemoveAt(scene_->actors->IndexOf(light));
    delete light;
}

// NotifyOwner passes the light itself and the first code on to Reserved4 and returns its answer.
// The second argument, 99, is not among what Reserved4 receives. The return value 3 shows that the
// result is not replaced by a plain success code.
TEST_F(LightTest, NotificationsGoToTheOwnersLightOperation) {
    struct Owner : EngineOwner {
        int32_t Reserved4(void* first, int32_t second) override {
            seen = first;
            code = second;
            return 3;
        }
        void* seen = nullptr;
        int32_t code = 0;
    } owner;
    Light* light = NewLight("lamp");
    light->owner = &owner;
    EXPECT_EQ(light->NotifyOwner(12, 99), 3);
    EXPECT_EQ(owner.seen, light);
    EXPECT_EQ(owner.code, 12);
    // The owner is a local object, so the light, which is not deleted here, must not go on
    // pointing to it.
    light->owner = nullptr;
}

// --- RIB statements ---------------------------------------------------------

std::string Rib(Light* light) {
    TextCaptureStream stream;
    EXPECT_EQ(light->WriteRib(&stream), 0);
    return stream.text;
}

// An infinite light turned a quarter about y (+z to +x): it shines from 100
// times that direction towards the origin. The colour is limited to 0 .. 1
// (0.5, 2 -> 1, -1 -> 0), the intensity is not.
TEST_F(LightTest, AnInfiniteLightShinesFromAHundredTimesItsDirection) {
    Light* light = ColouredLight(0.5f, 2.0f, -1.0f, 3.0f);
    light->worldMatrix = QuarterTurn('y');
    const std::string rib = Rib(light);
    // The text is compared exactly only up to the position; the coordinates are checked on their
    // own below. The number 1 needs the run's light counter to stand at 0 when the test starts.
    EXPECT_EQ(rib.substr(0, rib.find("\"from\"")),
              "Attribute \"light\" \"shadows\" \"off\"\n"
              "LightSource \"distantlight\"  1 \"lightcolor\" [0.500000 1.000000 0.000000] \"intensity\" [3.000000] ");
    float x = 0, y = 0, z = 0;
    light->LightDirection(&x, &y, &z, false);
    EXPECT_NEAR(x, 1.0f, 1e-6f);
    EXPECT_NE(rib.find("\"from\" [100.000000 0.000000 "), std::string::npos) << rib;
    EXPECT_NE(rib.find("] \"to\"[0 0 0]\nIlluminate 1 1\n"), std::string::npos) << rib;

    // Without colour channels: black, at intensity 1.
    Light* bare = NewLight("bare");
    // The light must be on, since one that is off writes nothing. Missing colour channels give
    // black here, unlike GetColor16, which reports full components for them.
    bare->lightOn = 1;
    EXPECT_NE(Rib(bare).find("\"lightcolor\" [0.000000 0.000000 0.000000] \"intensity\" [1.000000]"),
              std::string::npos);
}

// "Angle Start" 20 and "Angle End" 70 keep the cosines of the half angles
// 10 and 35 degrees: the cone is acos(cos 35) = 0.610865 radians and the
// delta 35 - 10 = 25 degrees = 0.436332. The spot at (1, 2, 3) points along
// its +z axis, so it shines from there towards (1, 2, 3) - (0, 0, 1).
TEST_F(LightTest, ASpotWritesItsConeInRadians) {
    Light* light = ColouredLight(1, 1, 1, 1);
    light->CreateDefaultChannels(kLightSpot);
    light->FindChannelByKind(59)->SetValue(20.0f);
    light->FindChannelByKind(60)->SetValue(70.0f);
    // Carries the two angle channels into the stored cosines that WriteRib works from; without it
    // the new angles would not reach the text.
    light->ApplyChannelTransforms();
    // The matrix is set directly and last, so the written position is (1, 2, 3) and not the place
    // CreateDefaultChannels gave the spot.
    light->worldMatrix = Translation(1, 2, 3);
    EXPECT_EQ(Rib(light),
              "Attribute \"light\" \"shadows\" \"off\"\n"
              "LightSource \"spotlight\"  1 \"coneangle\" [0.610865] \"conedeltaangle\" [0.436332] "
              "\"beamdistribution\" [5] \"lightcolor\" [1.000000 1.000000 1.000000] \"intensity\" [1.000000] "
              "\"from\" [1.000000 2.000000 3.000000] \"to\"[1.000000 2.000000 2.000000]\n"
              "Illuminate 1 1\n");
}

TEST_F(LightTest, TheShadowsAttributeFollowsCastsShadows) {
    const struct {
        const char* label;
        uint8_t doShadow;
        float strength;
        const char* line;
    } cases[] = {
        {"shadows on", 1, 1.0f, "Attribute \"light\" \"shadows\" \"on\"\n"},
        {"shadow strength 0", 1, 0.0f, "Attribute \"light\" \"shadows\" \"off\"\n"},
        {"shadows off", 0, 1.0f, "Attribute \"light\" \"shadows\" \"off\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Light* light = ColouredLight(1, 1, 1, 1);
        light->SetShadowsOn(c.doShadow);
        light->shadowStrength = c.strength;
        const std::string rib = Rib(light);
        // Cuts out the first line with its newline. If there were no newline, npos + 1 wraps to 0
        // and the empty result fails the comparison.
        EXPECT_EQ(rib.substr(0, rib.find('\n') + 1), c.line);
    }
}

// The light number counts every light written in the run: the third light
// written, in another file, gets 3; a light that is off writes nothing and
// takes no number.
TEST_F(LightTest, LightNumbersRunOnAcrossFiles) {
    Light* first = ColouredLight(1, 1, 1, 1);
    Light* dark = ColouredLight(1, 1, 1, 1);
    Light* second = ColouredLight(1, 1, 1, 1);
    dark->SetLightOn(0);
    TextCaptureStream one;
    EXPECT_EQ(first->WriteRib(&one), 0);
    EXPECT_EQ(dark->WriteRib(&one), 0);
    EXPECT_EQ(second->WriteRib(&one), 0);
    EXPECT_NE(one.text.find("\"distantlight\"  1 "), std::string::npos);
    EXPECT_NE(one.text.find("Illuminate 1 1\n"), std::string::npos);
    EXPECT_NE(one.text.find("\"distantlight\"  2 "), std::string::npos);
    EXPECT_NE(one.text.find("Illuminate 2 1\n"), std::string::npos);
    // The two lit lights account for all six writes, three each; the dark one in between adds
    // none.
    EXPECT_EQ(one.writes, 6);
    TextCaptureStream other;
    EXPECT_EQ(first->WriteRib(&other), 0);
    EXPECT_NE(other.text.find("\"distantlight\"  3 "), std::string::npos);
    EXPECT_NE(other.text.find("Illuminate 3 1\n"), std::string::npos);
    EXPECT_EQ(GetFiguresState().ribLightNumber, 3);
    // A null stream fails with -1 before a number is taken, so the counter is still 3 afterwards.
    EXPECT_EQ(first->WriteRib(nullptr), -1);
    EXPECT_EQ(GetFiguresState().ribLightNumber, 3);
}

}  // namespace
