/*
 * Implements a scene light that is either a spot with position, cone and distance falloff, or an
 * infinite light with direction alone. Its settings live in channels, some of them mirrored in
 * fields: CreateDefaultChannels builds or re-purposes the channels when the type changes, and the
 * colour methods look them up and write both sides. UpdateDirection turns the world matrix and the
 * colour fields into position, direction and scaledColor, which Illuminate then reads for shading,
 * so it has to run before shading whenever the light has moved or changed colour. WriteRib exports
 * the same light as RIB text. The drawing methods show an infinite light as an indicator held in
 * front of the current camera, and a spot as an ordinary posed mesh.
 */
#include "engine/figures/Light.h"

#include <algorithm>
#include <cmath>

#include "base/FixedField.h"

#include "engine/channels/Channel.h"
#include "engine/channels/ChannelClassTable.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/GeometryResourceFile.h"
#include "engine/figures/Camera.h"
#include "engine/figures/FiguresState.h"
#include "engine/math/EulerAngles.h"
#include "engine/math/Geometry.h"
#include "engine/math/MaterialRecord.h"
#include "engine/math/MatrixRotation.h"
#include "engine/names/LocalizedNames.h"
#include "engine/port/DynArray.h"
#include "engine/port/IndexedString.h"
#include "engine/scene/EngineOwner.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {

constexpr float kFullComponent = 65535.0f;
constexpr int32_t kEdgesOnlyDisplay = 2;
constexpr float kSpotDistanceFactor = 1.2f;
constexpr float kSpotLift = 0.3f;
constexpr Vec3 kInfiniteTranslation{0.0f, 0.375f, -100.0f};
constexpr float kSpotScale = 1.0f;
constexpr float kInfiniteScale = 0.55f;
constexpr float kIndicatorDistance = 1.1f;
constexpr float kIndicatorDepthCueNear = -1.55f;
constexpr float kIndicatorDepthCueFar = -1.15f;
constexpr float kAngleSnap = 1e-5f;
// An inverted range, near above far, stands for nothing to draw: folding it into another range by
// minimum and maximum leaves that range unchanged as long as its depths lie within these bounds.
constexpr float kEmptyRangeNear = 100000.0f;
constexpr float kEmptyRangeFar = -100000.0f;
// Scene change bit of a channel added to a light with a shadow camera.
constexpr uint32_t kChannelAddedBit = 0x80;

// Kinds of the channels a light's set-up looks for.
constexpr int32_t kKindTranslate[3] = {4, 5, 6};
constexpr int32_t kKindFocal = 12;
constexpr int32_t kKindDepthMapSize = 40;
constexpr int32_t kKindShadowStrength = 41;
constexpr int32_t kKindAutoFocal = 58;
// This table, kColourNames and kColourNameEntries run in parallel and are indexed by the
// LightColorChannel value, intensity first and then red, green, blue. Reordering one of them alone
// would make FindColorChannel's fallbacks disagree.
constexpr int32_t kColourKinds[4] = {29, 23, 24, 25};
constexpr const char* kColourNames[4] = {"INTENSITY", "RED", "GREEN", "BLUE"};
constexpr int16_t kColourNameEntries[4] = {22, 19, 20, 21};
constexpr int16_t kScaleNameEntry = 5;
constexpr int16_t kLightChannelNameList = 3015;

// One row describes a channel for MakeLightChannel to build. minimum and maximum are applied only
// when limited is set, so the zeros in an unlimited row do not pin its value to 0.
struct LightChannelSpec {
    TypeCode code;
    const char* internalName;
    int32_t kind;
    int16_t nameList;
    int16_t nameEntry;
    float value;
    bool limited;
    float minimum;
    float maximum;
    float trackingScale;
    float secondScale;
    bool forceLimits;
};

constexpr LightChannelSpec kDepthMapSizeSpec{0x8000E, "depthMapSize", kKindDepthMapSize, kChannelNameList, 29,
                                             256.0f, false, 0.0f, 0.0f, 1.0f, 1.0f, false};
constexpr LightChannelSpec kShadowStrengthSpec{0x8000F, "shadowStrength", kKindShadowStrength, kChannelNameList, 28,
                                               1.0f, false, 0.0f, 0.0f, 0.01f, 0.01f, false};
// Created in this order, each at the front of the list.
constexpr LightChannelSpec kConeSpecs[4] = {
    {0x8005C, "Dist End", 67, kLightChannelNameList, 7, 0.0f, true, 0.0f, 1000000.0f, 0.01f, 1.0f, true},
    {0x8004C, "Dist Start", 61, kLightChannelNameList, 8, 0.0f, true, 0.0f, 1000000.0f, 0.01f, 1.0f, true},
    {0x8004B, "Angle End", 60, kLightChannelNameList, 9, 70.0f, true, 0.0f, 160.0f, 0.25f, 1.0f, true},
    {0x8004A, "Angle Start", 59, kLightChannelNameList, 10, 0.0f, true, 0.0f, 160.0f, 0.25f, 1.0f, true},
};
constexpr int16_t kAutoFocalNameEntry = 11;

// The text of a string-list entry, or the canonical name when the list has
// none.
struct DisplayName {
    char text[kIndexedStringBytes] = {};
    // Relies on text starting zeroed: if GetIndexedString writes nothing, the first byte is still
    // 0 and the canonical name is copied in.
    DisplayName(int16_t list, int16_t entry, const char* canonical) {
        GetIndexedString(text, list, entry);
        if (!text[0]) CopyToField(text, canonical);
    }
};

// The factory can return an object that is not a channel, so the type code is checked before the
// downcast and a mismatch is deleted. The caller owns the result until a channel list accepts it,
// and must handle null.
Channel* MakeChannel(TypeCode code) {
    SceneObject* made = CreateObjectByType(code, nullptr, nullptr);
    if (made && !IsChannelCode(made->typeCode)) {
        delete made;
        return nullptr;
    }
    return static_cast<Channel*>(made);
}

// Sets the keys and the initial value together, so no key keeps an older value. Existing animation
// on the channel is flattened.
void SetEverywhere(Channel* channel, float value) {
    channel->SetValueAtAllKeys(value);
    channel->SetInitValue(value);
}

// A light channel of the table: localised name, values and limits; not yet
// in a list.
Channel* MakeLightChannel(Actor* owner, const LightChannelSpec& spec) {
    Channel* channel = MakeChannel(spec.code);
    if (!channel) return nullptr;
    const DisplayName name(spec.nameList, spec.nameEntry, spec.internalName);
    channel->Init(name.text, 1, spec.kind, owner, 0);
    channel->SetInternalName(spec.internalName);
    channel->SetName(name.text);
    SetEverywhere(channel, spec.value);
    if (spec.limited) {
        channel->SetMin(spec.minimum);
        channel->SetMax(spec.maximum);
    }
    channel->SetTrackingScale(spec.trackingScale);
    channel->SetSecondScale(spec.secondScale);
    if (spec.forceLimits) channel->SetForceLimits(true);
    return channel;
}

// Hands the channel over to the owner's list, or deletes it if the list refuses it. The pointer
// must not be used after this call; look the channel up again by kind instead.
void AddFirstOrDelete(Actor* owner, Channel* channel) {
    if (channel && !owner->AddChannelFirst(channel)) delete channel;
}

void SetHiddenIfPresent(Channel* channel, bool hidden) {
    if (channel) channel->SetHidden(hidden);
}

// A missing channel reads as 0. Callers for which absence means something else, such as full
// intensity in GetBrightness, test the pointer first.
float ValueOf(Channel* channel) {
    float v = 0.0f;
    if (channel) channel->GetValue(&v);
    return v;
}

// Clamping comes before the conversion because a float outside the range of uint16_t has no
// defined result. The fraction is cut off, not rounded: 0.5 gives 32767.
uint16_t ToComponent(float v) { return static_cast<uint16_t>(std::clamp(v, 0.0f, 1.0f) * kFullComponent); }

// The "scale" channel a light with a shadow camera gets: after the kind-3
// channel, or first.
Channel* EnsureScaleChannel(Light* light, float value) {
    Channel* scale = light->FindChannelByKind(kKindScale);
    if (!scale && light->shadowCamera) {
        const DisplayName name(kChannelNameList, kScaleNameEntry, "scale");
        scale = MakeChannel(kScaleChannelCode);
        if (scale) {
            scale->Init(name.text, 1, kKindScale, light, 0);
            scale->SetInternalName("scale");
            scale->SetMin(0.001f);
            scale->SetTrackingScale(0.004f);
            scale->SetSecondScale(0.004f);
            Channel* anchor = light->FindChannelByKind(kKindRotateZ);
            const bool added = anchor ? light->channels->InsertAfter(scale, anchor) : light->channels->InsertAt(scale, 1);
            // The list did not take ownership, so the channel is deleted here, and the pointer is
            // cleared to keep the code below from touching freed memory.
            if (!added) {
                delete scale;
                scale = nullptr;
            }
        }
        if (light->scene) light->scene->flags |= kChannelAddedBit;
    }
    if (scale) {
        scale->SetHidden(false);
        SetEverywhere(scale, value);
    }
    return scale;
}

Camera* SceneCamera(const Scene* scene) { return scene ? scene->currentCamera : nullptr; }

}  // namespace

Light::Light(Scene* inScene, EngineOwner* inOwner) : Actor(kCode, inScene, inOwner) { MatIdentity(depthMatrix); }

Light::~Light() { FreeDepthMap(); }

// Drops the pointer when the shadow camera leaves, so that later tests of shadowCamera do not
// reach a departed object.
void Light::RemoveDependant(ListOwnerBase* object) {
    Actor::RemoveDependant(object);
    if (object && object == static_cast<ListOwnerBase*>(shadowCamera)) shadowCamera = nullptr;
}

// The shadow camera is cleared before CreateDefaultChannels, so a light reset to defaults gets no
// shadow or scale channels from that call. The cosines at the end describe a cone with half-angles
// of 0 degrees inside and 30 degrees outside, since cos 30 is 0.8660254.
void Light::InitDefaults() {
    Actor::InitDefaults();
    direction = Vec3{0.0f, 0.0f, 1.0f};
    position = Vec3{};
    intensity = red = green = blue = 1.0f;
    depthMapSize = kDefaultDepthMapSize;
    FreeDepthMap();
    shadowCamera = nullptr;
    shadowStrength = 1.0f;
    doShadow = 0;
    lightOn = 1;
    CreateDefaultChannels(kLightInfinite);
    distStart = distEnd = 0.0f;
    displayMode = kEdgesOnlyDisplay;
    cosInnerAngle = 1.0f;
    cosOuterAngle = 0.8660254f;
}

void Light::CreateDefaultChannels(int32_t type) {
    const int32_t oldType = lightType;
    // The new type must be stored before the set-up runs: SetUpSpot ends in SetColor16, whose
    // UpdateLampMaterials returns at once while lightType is still infinite. The old type is kept
    // because SetUpSpot moves the light only when it was infinite before.
    lightType = type;
    if (shadowCamera) {
        if (!FindChannelByKind(kKindDepthMapSize)) AddFirstOrDelete(this, MakeLightChannel(this, kDepthMapSizeSpec));
        if (!FindChannelByKind(kKindShadowStrength))
            AddFirstOrDelete(this, MakeLightChannel(this, kShadowStrengthSpec));
    }
    if (type == kLightSpot)
        SetUpSpot(oldType);
    else if (type == kLightInfinite)
        SetUpInfinite();
}

void Light::SetUpSpot(int32_t oldType) {
    if (scene) scene->ComputeBounds();
    Matrix4 identity;
    UpdateDirection(MatIdentity(identity));
    // direction is a unit vector pointing back toward where the light comes from, so moving out
    // along it puts the spot on the side its rays already came from.
    Vec3 p = direction;
    GiveActorMesh(this, LoadInstalledMesh(kSpotMeshPath));
    SetGeometrySource(kGeometrySourceInstalled, 0, nullptr, 0, 0, kSpotMeshSource);
    const BoundingBox& b = GetSceneState().SceneBounds;
    // Empty bounds leave p one unit from the origin. Otherwise the distance is 1.2 times the
    // largest absolute coordinate: bounds from -2 to 3 give 3.6, and the lift of 0.3 is then added
    // to y.
    if (scene && b.maxX > b.minX) {
        float largest = 0.0f;
        for (float c : {b.minX, b.minY, b.minZ, b.maxX, b.maxY, b.maxZ}) largest = std::max(largest, std::fabs(c));
        Vec3Scale(p, p, kSpotDistanceFactor * largest);
    }
    const float place[3] = {p.x, p.y + kSpotLift, p.z};
    for (int32_t axis = 0; axis < 3; ++axis) {
        Channel* t = FindChannelByKind(kKindTranslate[axis]);
        if (!t) continue;
        t->SetHidden(false);
        // Only a light that was infinite is moved, since its translation was a placeholder.
        // Running the set-up again on a spot keeps the position it has.
        if (oldType == kLightInfinite) SetEverywhere(t, place[axis]);
    }
    EnsureScaleChannel(this, kSpotScale);
    // Channels that survive from an earlier spell as a spot are just unhidden and keep their
    // values. Front insertion reverses the table, so when all four are new the list begins Angle
    // Start, Angle End, Dist Start, Dist End.
    for (const LightChannelSpec& spec : kConeSpecs) {
        if (!FindChannelByKind(spec.kind)) AddFirstOrDelete(this, MakeLightChannel(this, spec));
        SetHiddenIfPresent(FindChannelByKind(spec.kind), false);
    }
    if (Camera* camera = shadowCamera) {
        camera->flags &= ~kActorHidden;
        if (!camera->FindChannelByKind(kKindAutoFocal)) {
            const DisplayName name(kLightChannelNameList, kAutoFocalNameEntry, "AutoFocal");
            if (Channel* autoFocal = MakeChannel(0x80049)) {
                autoFocal->Init(name.text, 1, kKindAutoFocal, camera, kChannelHidden);
                if (!camera->AddChannel(autoFocal, 0)) delete autoFocal;
            }
        }
        // The shadow camera's focal channel is hidden, and its scale and offsets are set to
        // neutral values, 1 and 0, at all keys.
        SetHiddenIfPresent(camera->FindChannelByKind(kKindFocal), true);
        if (Channel* s = camera->FindChannelByKind(kKindScale)) SetEverywhere(s, 1.0f);
        if (Channel* tx = camera->FindChannelByKind(kKindTranslate[0])) SetEverywhere(tx, 0.0f);
        if (Channel* ty = camera->FindChannelByKind(kKindTranslate[1])) SetEverywhere(ty, 0.0f);
        if (Channel* tz = camera->FindChannelByKind(kKindTranslate[2])) {
            tz->SetHidden(true);
            SetEverywhere(tz, 0.0f);
        }
    }
    uint16_t rgb[3];
    // The round trip copies the channel colours into red, green and blue and paints the newly
    // loaded lamp mesh. Raw values are read and the intensity is kept, so intensity is not
    // multiplied into the colour. Values outside 0 to 1 come back clamped.
    GetColor16(rgb, true);
    SetColor16(rgb, true);
}

// The translation is hidden and overwritten, because an infinite light has no position of its own;
// RefreshIndicator later rewrites it to follow the camera. The cone channels are hidden, not
// removed, so their values return if the light becomes a spot again.
void Light::SetUpInfinite() {
    const float place[3] = {kInfiniteTranslation.x, kInfiniteTranslation.y, kInfiniteTranslation.z};
    for (int32_t axis = 0; axis < 3; ++axis) {
        if (Channel* t = FindChannelByKind(kKindTranslate[axis])) {
            t->SetHidden(true);
            SetEverywhere(t, place[axis]);
        }
    }
    for (const LightChannelSpec& spec : kConeSpecs) SetHiddenIfPresent(FindChannelByKind(spec.kind), true);
    EnsureScaleChannel(this, kInfiniteScale);
    if (shadowCamera) {
        if (Channel* focal = shadowCamera->FindChannelByName("focal")) {
            focal->SetHidden(true);
            focal->SetValueAtAllKeys(0.0f);
        }
    }
    LoadGeometryResource(kIndicatorResource);
}

void Light::UpdateDirection(const Matrix4& m) {
    Matrix4 w;
    MatMultiply(worldMatrix, m, w);
    // Carrying both (0, 0, 1) and the origin through the matrix and subtracting them cancels the
    // translation, leaving the turned z axis.
    const Vec3 tip = CarriedBy(Vec3{0.0f, 0.0f, 1.0f}, w);
    position = CarriedBy(Vec3{}, w);
    direction = Vec3Normalized(Vec3Sub(tip, position));
    const Camera* camera = SceneCamera(scene);
    // When the scene is viewed through a camera whose parent is a light, the direction is
    // reversed. LightDirection works from the matrix and does not apply this reversal.
    if (camera && camera->parent && camera->parent->typeCode == kLightCode)
        direction = Vec3{-direction.x, -direction.y, -direction.z};
    // Uses the cached fields, not the channels, in units where full is 65535: red 0.5 at intensity
    // 1 gives 32767.5. A light that is off gets zero, so nothing scaled by this colour
    // contributes.
    if (IsLightOn())
        scaledColor = Vec3{red * intensity * kFullComponent, green * intensity * kFullComponent,
                           blue * intensity * kFullComponent};
    else
        scaledColor = Vec3{};
}

// Tries the localised display name first, then the canonical name, then the kind, so a channel is
// found even if its name is in another language. An index outside 0 to 3 gives null.
Channel* Light::FindColorChannel(LightColorChannel which) const {
    const int32_t i = static_cast<int32_t>(which);
    if (i < 0 || i > 3) return nullptr;
    const char* local = LocalizedName(kChannelNameList, kColourNameEntries[i]);
    if (local && local[0])
        if (Channel* c = FindChannelByDisplayName(local)) return c;
    if (Channel* c = FindChannelByName(kColourNames[i])) return c;
    return FindChannelByKind(kColourKinds[i]);
}

// Components without a channel stay at full. With raw false the result is multiplied by intensity,
// so red 0.5 at intensity 0.5 gives 16383. As a side effect the intensity field is refreshed from
// its channel, even when raw is true.
void Light::GetColor16(uint16_t out[3], bool raw) {
    out[0] = out[1] = out[2] = static_cast<uint16_t>(kFullComponent);
    if (Channel* c = FindColorChannel(kLightIntensityChannel)) intensity = ValueOf(c);
    for (int32_t i = 0; i < 3; ++i) {
        Channel* c = FindColorChannel(static_cast<LightColorChannel>(kLightRedChannel + i));
        if (!c) continue;
        float v = ValueOf(c);
        if (!raw) v *= intensity;
        out[i] = ToComponent(v);
    }
}

void Light::SetColor16(const uint16_t rgb[3], bool keepIntensity) {
    // Without keepIntensity the given colour already holds the full brightness, so intensity goes
    // to 1 to avoid dimming it a second time.
    if (!keepIntensity) {
        if (Channel* c = FindColorChannel(kLightIntensityChannel)) {
            intensity = 1.0f;
            c->SetValue(1.0f);
        }
    }
    float* fields[3] = {&red, &green, &blue};
    for (int32_t i = 0; i < 3; ++i) {
        Channel* c = FindColorChannel(static_cast<LightColorChannel>(kLightRedChannel + i));
        if (!c) continue;
        const float v = static_cast<float>(rgb[i]) * (1.0f / kFullComponent);
        *fields[i] = v;
        c->SetValue(v);
    }
    // The lamp materials are painted from the red, green and blue fields, so this has to follow
    // the loop that sets them.
    UpdateLampMaterials();
    NotifyMovieInfo();
    AfterLoad();
}

namespace {

// The largest colour channel value (red first; a later one only when
// strictly greater).
float LargestColour(const Light& light) {
    float m = 0.0f;
    bool first = true;
    for (int32_t i = 0; i < 3; ++i) {
        Channel* c = light.FindColorChannel(static_cast<LightColorChannel>(kLightRedChannel + i));
        if (!c) continue;
        const float v = ValueOf(c);
        // The first flag lets a negative first value stand instead of losing to the starting 0;
        // with no colour channels the result is 0.
        if (first || v > m) m = v;
        first = false;
    }
    return m;
}

}  // namespace

// Scales the colour so its largest component becomes 1, keeping the hue: (0.5, 0.25, 0) becomes
// (1, 0.5, 0). Passing the previous GetBrightness result as newIntensity keeps the overall
// brightness. A largest value of 0 or less makes the scale 0 and turns the colour black. Channels
// alone are written here, not the red, green, blue and intensity fields.
void Light::NormalizeColor(float newIntensity) {
    const float m = LargestColour(*this);
    const float s = m > 0.0f ? 1.0f / m : 0.0f;
    for (int32_t i = 0; i < 3; ++i)
        if (Channel* c = FindColorChannel(static_cast<LightColorChannel>(kLightRedChannel + i)))
            c->SetValue(ValueOf(c) * s);
    if (Channel* c = FindColorChannel(kLightIntensityChannel)) c->SetValue(newIntensity);
}

float Light::GetBrightness() const {
    Channel* c = FindColorChannel(kLightIntensityChannel);
    const float i = c ? ValueOf(c) : 1.0f;
    return LargestColour(*this) * i;
}

void Light::UpdateLampMaterials() {
    if (lightType == kLightInfinite) return;
    auto colour = [](float* out, float r, float g, float b) {
        out[0] = r;
        out[1] = g;
        out[2] = b;
    };
    MaterialRecord* m = nullptr;
    if (FindMaterial("lampBase", &m) && m) {
        colour(m->KdColor, red, green, blue);
        colour(m->KsColor, 1.0f, 1.0f, 1.0f);
        colour(m->KaColor, 0.0f, 0.0f, 0.0f);
        m->NsExponent = 10.0f;
    }
    m = nullptr;
    if (FindMaterial("lampFlaps", &m) && m) {
        colour(m->KdColor, 0.0f, 0.0f, 0.0f);
        colour(m->KsColor, 0.2f, 0.2f, 0.2f);
        colour(m->KaColor, 0.0f, 0.0f, 0.0f);
        m->NsExponent = 10.0f;
    }
}

void Light::LightDirection(float* x, float* y, float* z, bool inCameraSpace) const {
    Matrix4 m = worldMatrix;
    if (inCameraSpace) {
        Camera* camera = SceneCamera(scene);
        // Camera space has no meaning without a current camera, so a fixed direction along +y is
        // returned.
        if (!camera) {
            *x = 0.0f;
            *y = 1.0f;
            *z = 0.0f;
            return;
        }
        MatMultiply(worldMatrix, camera->viewMatrix, m);
    }
    // Clearing the translation row makes the matrix act on the vector as a pure direction;
    // otherwise the light's position would leak into the result.
    m[12] = m[13] = m[14] = 0.0f;
    const Vec3 d = Vec3Normalized(CarriedBy(Vec3{0.0f, 0.0f, 1.0f}, m));
    *x = d.x;
    *y = d.y;
    *z = d.z;
}

void Light::AimAt(float x, float y, float z, bool inCameraSpace) {
    Vec3 from{0.0f, 0.0f, 1.0f};
    Vec3 to{x, y, z};
    Matrix4 r;
    // Builds the turn that takes the light's own +z axis to the requested direction, the inverse
    // task of LightDirection.
    MatRotateVectorToVector(from, to, r);
    if (inCameraSpace) {
        // r is both input and output, so the multiplication reads from a temporary copy.
        // Multiplying by the camera matrix on the right carries the turned axis from camera space
        // into the world.
        if (Camera* camera = SceneCamera(scene)) MatMultiply(Matrix4(r), camera->vertexWorldMatrix, r);
    }
    int32_t order[3] = {0, 1, 2};
    Channel* rotation[3] = {};
    GetRotationOrder(order, &rotation[0], &rotation[1], &rotation[2]);
    float angles[3] = {};
    MatToEulerOrder(r, angles, order, lastEulerAngles[0], lastEulerAngles[1], lastEulerAngles[2]);
    for (int32_t k = 0; k < 3; ++k) {
        // Tiny values left by the matrix conversion become exactly 0. angles[k] follows the
        // rotation order while rotation is indexed by axis, hence the lookup through order[k].
        float a = angles[k];
        if (a > -kAngleSnap && a < kAngleSnap) a = 0.0f;
        if (Channel* c = rotation[order[k]]) c->SetValue(a);
    }
    PropagateChange();
    SetUpdatePending(1);
}

namespace {

// Distance of an infinite light's RIB position from the origin, along its
// direction.
constexpr double kDistantLightDistance = 100.0;

}  // namespace

int32_t Light::WriteRib(FileStream* file) {
    if (!file) return -1;
    // A light that is off is skipped before the counter moves, so it uses up no light number and
    // still counts as success.
    if (!IsLightOn()) return 0;
    const long number = static_cast<long>(++GetFiguresState().ribLightNumber);
    double colour[3] = {};
    for (int32_t i = 0; i < 3; ++i) {
        Channel* c = FindColorChannel(static_cast<LightColorChannel>(kLightRedChannel + i));
        colour[i] = c ? std::clamp(static_cast<double>(ValueOf(c)), 0.0, 1.0) : 0.0;
    }
    Channel* intensityChannel = FindColorChannel(kLightIntensityChannel);
    const double strength = intensityChannel ? static_cast<double>(ValueOf(intensityChannel)) : 1.0;
    float dx = 0.0f, dy = 0.0f, dz = 0.0f;
    LightDirection(&dx, &dy, &dz, false);
    const double d[3] = {dx, dy, dz};

    file->Printf("Attribute \"light\" \"shadows\" \"%s\"\n", CastsShadows() ? "on" : "off");
    // d points toward the light, so the source sits 100 units out along it and shines at the
    // origin: d = (0, 0, 1) gives from (0, 0, 100) to (0, 0, 0). For the same reason the spot
    // below aims at its position minus d.
    if (lightType == kLightInfinite) {
        file->Printf("LightSource \"distantlight\"  %ld \"lightcolor\" [%f %f %f] \"intensity\" [%f] \"from\" "
                     "[%f %f %f] \"to\"[0 0 0]\n",
                     number, colour[0], colour[1], colour[2], strength, kDistantLightDistance * d[0],
                     kDistantLightDistance * d[1], kDistantLightDistance * d[2]);
    } else {
        // Cone and penumbra from the half-angle cosines the cone channels
        // keep, in radians.
        const double outer = std::acos(static_cast<double>(cosOuterAngle));
        // With the cosines from InitDefaults, inner is 0 and outer is about 0.5236, so the cone
        // angle and the penumbra are both written as 0.5236.
        const double inner = std::acos(static_cast<double>(cosInnerAngle));
        file->Printf("LightSource \"spotlight\"  %ld \"coneangle\" [%f] \"conedeltaangle\" [%f] "
                     "\"beamdistribution\" [5] \"lightcolor\" [%f %f %f] \"intensity\" [%f] ",
                     number, outer, outer - inner, colour[0], colour[1], colour[2], strength);
        // The world position is the translation row of the world matrix.
        const double p[3] = {worldMatrix[12], worldMatrix[13], worldMatrix[14]};
        file->Printf("\"from\" [%f %f %f] \"to\"[%f %f %f]\n", p[0], p[1], p[2], p[0] - d[0], p[1] - d[1],
                     p[2] - d[2]);
    }
    file->Printf("Illuminate %ld 1\n", number);
    return file->HasWriteError() ? -1 : 0;
}

// Writes diffuse and specular light for one point, scaled by scaledColor, and returns 0 for a
// point left dark and 1 otherwise. On each path all six outputs are written, so the pointers must
// be valid even when the light is off.
float Light::Illuminate(const Vec3& normal, const Vec3& point, float* diffuseR, float* diffuseG, float* diffuseB,
                        float* specularR, float* specularG, float* specularB, bool skip, const float* specularTable,
                        int32_t tableSize, bool withSpecular) {
    float* diffuse[3] = {diffuseR, diffuseG, diffuseB};
    float* specular[3] = {specularR, specularG, specularB};
    auto setDiffuse = [&](float f) {
        *diffuse[0] = f * scaledColor.x;
        *diffuse[1] = f * scaledColor.y;
        *diffuse[2] = f * scaledColor.z;
    };
    auto setSpecular = [&](float f) {
        *specular[0] = f * scaledColor.x;
        *specular[1] = f * scaledColor.y;
        *specular[2] = f * scaledColor.z;
    };
    auto dark = [&]() {
        setDiffuse(0.0f);
        setSpecular(0.0f);
        return 0.0f;
    };
    if (skip || !IsLightOn()) return dark();
    const bool hasTable = specularTable && tableSize >= 0;
    auto table = [&](float t) {
        if (!hasTable) return 0.0f;
        const double scaled = static_cast<double>(tableSize) * t;
        if (scaled < 0.0) return specularTable[0];
        // t = 1 reads specularTable[tableSize], so the table must hold tableSize + 1 entries.
        // Values beyond either end use the nearest entry, and without a table the highlight is 0.
        const int32_t index = scaled >= tableSize ? tableSize : static_cast<int32_t>(scaled);
        return specularTable[index];
    };
    Matrix4 view;
    MatIdentity(view);
    if (scene) view = scene->matrices[0];

    float k = 1.0f;
    Vec3 l = direction;
    Vec3 q{};
    bool haveQ = false;
    if (lightType == kLightSpot) {
        q = CarriedBy(point, view);
        haveQ = true;
        const Vec3 toLight = Vec3Sub(position, q);
        const float length = Vec3Length(toLight);
        const float r = length != 0.0f ? 1.0f / length : 0.0f;
        Vec3Scale(l, toLight, r);
        // Cosines shrink as angles grow, so a value at or below the outer cosine lies outside the
        // cone.
        const float c = Vec3Dot(l, direction);
        if (c <= cosOuterAngle) return dark();
        // The test for equal cosines prevents a division by zero and gives a hard edge. Between
        // them the light falls off as a cube: outer 0.5, inner 0.9 and c 0.7 give t = 0.5 and k =
        // 0.125.
        if (!(c >= cosInnerAngle || cosInnerAngle == cosOuterAngle)) {
            const float t = (c - cosOuterAngle) / (cosInnerAngle - cosOuterAngle);
            k = t * t * t;
        }
        // A distEnd of 0 switches distance falloff off. Otherwise light is full up to distStart
        // and falls in a straight line to none at distEnd: with 10 and 20, a distance of 15 halves
        // k.
        if (distEnd != 0.0f && distStart <= distEnd && r != 0.0f) {
            const float d = 1.0f / r;
            if (d > distEnd)
                k = 0.0f;
            else if (d > distStart && distEnd != distStart)
                k *= 1.0f - (d - distStart) / (distEnd - distStart);
        }
    }
    // Wrapped in a lambda so that the shadow lookup runs only on paths where the point can receive
    // light.
    auto shadow = [&]() { return ShadowAt(point); };

    if (withSpecular) {
        if (lightType != kLightSpot) {
            if (!haveQ) q = CarriedBy(point, view);
            l = direction;
        }
        const Vec3 v = Vec3Normalized(Vec3{-q.x, -q.y, kStudioEyeOffset - q.z});
        const Vec3 sum = Vec3Add(v, l);
        // If the eye and light directions are exactly opposite their sum is zero and has no
        // direction, so a fixed one is used instead.
        const Vec3 h = (sum.x == 0.0f && sum.y == 0.0f && sum.z == 0.0f) ? Vec3Normalized(Vec3{0.05f, 1.0f, 0.05f})
                                                                          : Vec3Normalized(sum);
        const float e = std::max(0.0f, Vec3Dot(v, l));
        Vec3 hxn;
        h.Cross(hxn, normal);
        Vec3 inPlane;
        normal.Cross(inPlane, hxn);
        // The two cross products project h onto the plane at right angles to the normal. For a
        // unit normal, qq is the sine of the angle between h and the normal, near 0 when they line
        // up and 1 at right angles.
        const float qq = Vec3Dot(h, Vec3Normalized(inPlane));
        const float s = (qq > 0.0f || e > 0.0f) ? shadow() : 1.0f;
        setDiffuse(s * e * k);
        if (qq > 0.0f)
            setSpecular(table(qq * qq) * s * k * qq * qq);
        else
            setSpecular(0.0f);
        return 1.0f;
    }
    const float e = Vec3Dot(direction, normal);
    float s = 1.0f;
    if (e > 0.0f) {
        s = shadow();
        setDiffuse(s * e * k);
    } else {
        setDiffuse(0.0f);
    }
    // This is the z part of the light direction mirrored about the normal, 2(N.L)N - L, so the
    // highlight is strongest when the reflection points along +z. With the normal and the light
    // both along +z it is 2 - 1 = 1.
    const float rz = 2.0f * e * normal.z - direction.z;
    if (rz > 0.0f) {
        setSpecular(table(rz) * s * k * rz);
        return 1.0f;
    }
    setSpecular(0.0f);
    return e > 0.0f ? 1.0f : 0.0f;
}

int32_t Light::NotifyOwner(int32_t message, int32_t) { return owner ? owner->Reserved4(this, message) : 0; }

// The box dimensions are ignored: the tracking shape is a full copy of the light's geometry,
// replacing the previous copy. Without geometry it becomes null, and RefreshIndicator then deforms
// the real mesh.
void Light::BuildBoxGeometry(float, float, float, float, float, float) {
    FreeGeometry(trackingBox);
    trackingBox = geometry ? CopyGeometry(geometry, 0) : nullptr;
}

int32_t Light::PrepareDraw(const Matrix4* view, bool depthOnly, bool collect, float* nearest, float* farthest) {
    // An ordinary drawing pass refreshes the colour and placement first; the depth range it yields
    // is not needed here and is dropped.
    if (!depthOnly && !collect) {
        float n = 0.0f;
        float f = 0.0f;
        RefreshIndicator(view, &n, &f);
    }
    if (GetSceneState().options.customRenderedDisplay) return 0;
    if (lightType == kLightInfinite && !depthOnly) {
        displayMode = kEdgesOnlyDisplay;
        return EmitPosedMesh();
    }
    return Actor::PrepareDraw(view, depthOnly, collect, nearest, farthest);
}

int32_t Light::EmitPosedMesh() {
    SceneState& state = GetSceneState();
    if (state.options.customRenderedDisplay) return 0;
    if (lightType != kLightInfinite) return Actor::EmitPosedMesh();
    // The depth-cue and ground-shadow settings are shared by the whole scene, so they are saved,
    // replaced while the indicator is emitted, and put back. A return added between the change and
    // the restore would leave other figures drawn with the indicator's settings.
    const uint8_t depthCue = state.options.depthCue;
    const int32_t groundShadows = state.options.groundShadows;
    const float nearest = state.SceneDepthNearest;
    const float farthest = state.SceneDepthFarthest;
    state.options.depthCue = 1;
    state.options.groundShadows = 0;
    state.SceneDepthNearest = kIndicatorDepthCueNear;
    state.SceneDepthFarthest = kIndicatorDepthCueFar;
    const int32_t result = Actor::EmitPosedMesh();
    SceneState& after = GetSceneState();
    after.options.depthCue = depthCue;
    after.options.groundShadows = groundShadows;
    after.SceneDepthNearest = nearest;
    after.SceneDepthFarthest = farthest;
    return result;
}

void Light::GetDepthRange(const Matrix4* view, float* nearest, float* farthest) {
    RefreshIndicator(view ? view : scene ? &scene->matrices[0] : nullptr, nearest, farthest);
}

void Light::RefreshIndicator(const Matrix4* view, float* nearest, float* farthest) {
    // These conditions leave nothing to pose or colour, so the empty range is reported and the
    // channels stay untouched.
    if ((flags & kActorOff) || !geometry || !meshCopy || GetSceneState().options.customRenderedDisplay) {
        *nearest = kEmptyRangeNear;
        *farthest = kEmptyRangeFar;
        return;
    }
    uint16_t c[3];
    GetColor16(c, true);
    const uint16_t m = std::max({c[0], c[1], c[2]});
    // Stretches the colour so its largest component is full, which keeps a dim light's indicator
    // visible: (100, 50, 0) becomes (65535, 32767, 0). Black would divide by zero and gets a grey
    // instead. The largest product, 65535 times 65535, still fits in 32 unsigned bits.
    for (uint16_t& component : c)
        component = m == 0 ? kBlackLightGrey
                           : static_cast<uint16_t>(static_cast<uint32_t>(component) * 65535u / m);
    SetColor(c[0], c[1], c[2]);
    if (lightType != kLightInfinite) {
        Actor::GetDepthRange(view, nearest, farthest);
        return;
    }
    // The point 1.1 units along the camera's -z axis is carried into the world and written at all
    // keys, so the indicator stays in front of the viewer at every frame. This path leaves nearest
    // and farthest as the caller set them.
    if (Camera* camera = SceneCamera(scene)) {
        const Vec3 p = CarriedBy(Vec3{0.0f, 0.0f, -kIndicatorDistance}, camera->vertexWorldMatrix);
        const char* names[3] = {"xtran", "ytran", "ztran"};
        const float values[3] = {p.x, p.y, p.z};
        for (int32_t i = 0; i < 3; ++i)
            if (Channel* t = FindChannelByName(names[i])) t->SetValueAtAllKeys(values[i]);
    }
    // Must follow the translation changes above, so that the deformation below works from the new
    // placement.
    UpdateHierarchy();
    if (trackingBox && GetSceneState().options.boxesAlways)
        DeformBoxForDraw(view);
    else if (updatePending || !trackingBox)
        DeformForDraw(view);
}
