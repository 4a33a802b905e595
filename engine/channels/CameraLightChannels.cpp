/*
 * Carries channel values into the fields of the owner camera or light. An Apply reads the value
 * through the virtual GetValue, writes the field that the class table parameter selects, and then
 * hands over to Channel::Apply; an owner of another type is left alone. Limits are enforced on the
 * way in, by SetValue. Two classes do more: FocalChannel moves the scale and dolly channels of its
 * camera along with itself, guarded by a flag in the channel state, and ShadowFramingChannel
 * computes its own value from the scene bounds and changes the camera's local matrix.
 */
#include "engine/channels/CameraLightChannels.h"

#include <cmath>
#include <limits>

#include "base/ScopedRestore.h"
#include "engine/actors/Actor.h"
#include "engine/channels/ChannelClassTable.h"
#include "engine/channels/ChannelClasses.h"
#include "engine/channels/ChannelState.h"
#include "engine/figures/Props.h"
#include "engine/math/BoundingBox.h"
#include "engine/math/Matrix4.h"
#include "engine/names/LocalizedNames.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {

constexpr float kInchesPerMillimetre = 0.03937007874015748f;
constexpr double kMillimetresPerInch = 25.4;
constexpr float kSmallestFocal = 0.01f;
constexpr float kLargestFocal = 1000.0f;
constexpr float kFocalFromZero = 0.001f;

// Display names of the camera channels that follow "focal": list 1028 entry 5
// ("scale") and entries 25 to 27 ("dollyX", "dollyY", "dollyZ").
constexpr int16_t kScaleNameEntry = 5;
constexpr int16_t kDollyNameEntries[3] = {25, 26, 27};
constexpr const char* kDollyCanonical[3] = {"dollyX", "dollyY", "dollyZ"};

// A channel without a class table row reads as parameter 0.
int32_t Parameter(const Channel& channel) { return channel.classInfo ? channel.classInfo->parameter : 0; }

// The localised name, or the canonical one before the names are loaded.
const char* DisplayNameOf(int16_t entry, const char* canonical) {
    const char* name = LocalizedName(kChannelNameList, entry);
    return name && name[0] ? name : canonical;
}

}  // namespace

int32_t ChannelValueToInt(float v) {
    if (std::isnan(v)) return 0;
    // As a float, 2147483647 rounds up to 2147483648, so this test catches the first value that
    // the cast could not hold. Casting a float outside the integer's range, or NaN, is undefined,
    // so all three tests must come before the cast.
    if (v >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

Camera* OwnerCamera(const Channel& channel) {
    Actor* a = channel.ownerActor;
    // The type code must match exactly before the downcast; any other actor gives null.
    return a && a->typeCode == kCameraCode ? static_cast<Camera*>(a) : nullptr;
}

Light* OwnerLight(const Channel& channel) {
    Actor* a = channel.ownerActor;
    return a && a->typeCode == kLightCode ? static_cast<Light*>(a) : nullptr;
}

// Lens fields.

void CameraLensChannel::Apply(float weight) {
    const int32_t field = Parameter(*this);
    if (field != kLensAspect) {
        float v = 0.0f;
        GetValue(&v);
        if (Camera* camera = OwnerCamera(*this)) {
            if (field == kLensAperture) camera->aperture = v;
            if (field == kLensHither) camera->hither = v;
            if (field == kLensYon) camera->yon = v;
        }
    }
    Channel::Apply(weight);
}

void PlainValueChannel::Apply(float weight) {
    float v = 0.0f;
    GetValue(&v);
    Channel::Apply(weight);
}

// Focal length.

bool FocalChannel::FindCompanions(Channel** scale, Channel* dolly[3]) const {
    Camera* camera = OwnerCamera(*this);
    *scale = nullptr;
    // The outputs are cleared before the first return because KeyCurrentFrame goes on to use them
    // after a false result. True promises only the scale channel; each dolly may still be null.
    for (int32_t i = 0; i < 3; ++i) dolly[i] = nullptr;
    if (!camera || !camera->IsVorizModel()) return false;
    *scale = camera->FindChannelByDisplayName(DisplayNameOf(kScaleNameEntry, "scale"));
    for (int32_t i = 0; i < 3; ++i)
        dolly[i] = camera->FindChannelByDisplayName(DisplayNameOf(kDollyNameEntries[i], kDollyCanonical[i]));
    return *scale != nullptr;
}

void FocalChannel::GetValue(float* out) {
    Channel::GetValue(out);
    // Negative values read as 0 too.
    if (*out < kSmallestFocal) *out = 0.0f;
}

void FocalChannel::SetValue(float v) {
    ChannelState& state = GetChannelState();
    // Setting the scale or a dolly below may lead back to a focal set; the flag makes such a
    // nested call return without effect. ScopedRestore puts the flag back on every way out.
    if (state.focalSetting) return;
    const ScopedRestore<uint8_t> setting(state.focalSetting, 1);
    float c = 0.0f;
    // The old value is needed for the ratio, so it must be read before Channel::SetValue stores
    // the new one at the end.
    GetValue(&c);
    if (v < kSmallestFocal) v = 0.0f;
    if (v > kLargestFocal) v = kLargestFocal;
    Channel* scale = nullptr;
    Channel* dolly[3];
    // A new value of 0 leaves the scale and dollies alone, as no ratio could be formed with it.
    if (FindCompanions(&scale, dolly) && v != 0.0f) {
        float s0 = 0.0f;
        scale->GetValue(&s0);
        // From an old value of 0 there is no ratio either, so the scale is set straight to the
        // focal length in inches: 50.8 gives about 2.
        if (c < kFocalFromZero) {
            scale->SetValue(v * kInchesPerMillimetre);
        } else {
            if (s0 == 0.0f) s0 = 1.0f;
            // The inverse of r is s0 * v / c, so the scale grows with the focal length. From 50 to
            // 100 with a scale of 2, r is 0.25 and the new scale 4.
            const double r = (c / kMillimetresPerInch) * (1.0 / s0) / (v / kMillimetresPerInch);
            if (r != 0.0) scale->SetValue(static_cast<float>(1.0 / r));
        }
        float s1 = 0.0f;
        // The scale is read back rather than taken from the formula, so the dollies follow the
        // value the channel really reports. In the example above, a dolly at 10 becomes 10 * 2 / 4
        // = 5.
        scale->GetValue(&s1);
        // A scale that reads 0 would make the dollies infinite.
        for (Channel* d : dolly) {
            if (!d || s1 == 0.0f) continue;
            float dv = 0.0f;
            d->GetValue(&dv);
            d->SetValue(dv * s0 / s1);
        }
    }
    Channel::SetValue(v);
}

void FocalChannel::ResetValue() {
    Channel::ResetValue();
    Channel* scale = nullptr;
    Channel* dolly[3];
    // An initial focal length of 0 leaves the scale and dollies as they are.
    if (!FindCompanions(&scale, dolly) || initValue == 0.0f) return;
    float a = 0.0f;
    scale->GetValue(&a);
    scale->ResetValue();
    float b = 0.0f;
    scale->GetValue(&b);
    for (Channel* d : dolly) {
        if (!d || a == 0.0f) continue;
        float dv = 0.0f;
        d->GetValue(&dv);
        d->SetValue(dv * b / a);
    }
}

// SetValue moves the scale and dollies together with the focal length, so a key on the focal
// length alone would record only part of the change.
void FocalChannel::KeyCurrentFrame() {
    Channel::KeyCurrentFrame();
    Channel* scale = nullptr;
    Channel* dolly[3];
    if (!FindCompanions(&scale, dolly)) {
        // The dollies follow on a "voriz" camera even without a scale channel.
        Camera* camera = OwnerCamera(*this);
        if (!camera || !camera->IsVorizModel()) return;
    }
    if (scale) scale->KeyCurrentFrame();
    for (Channel* d : dolly)
        if (d) d->KeyCurrentFrame();
}

void FocalChannel::Apply(float weight) {
    float v = 0.0f;
    // This is the class's own GetValue, so a focal length below 0.01 reaches the camera as 0.
    GetValue(&v);
    if (Camera* camera = OwnerCamera(*this)) camera->focalInches = v * kInchesPerMillimetre;
    Channel::Apply(weight);
}

// Shadow-camera framing.

void ShadowFramingChannel::Apply(float weight) {
    Camera* camera = OwnerCamera(*this);
    if (!camera || !camera->IsLightDepthCamera()) return;
    const BoundingBox& bounds = GetSceneState().SceneBounds;
    const int32_t mode = Parameter(*this);
    // A box whose maximum lies below its minimum is empty. There is nothing to frame then, and
    // neither the channel's value nor the matrix changes.
    if (mode == kFrameCenterY ? bounds.maxY < bounds.minY : bounds.maxX < bounds.minX) return;
    Vec3 corners[8];
    BoxCorners(corners, bounds);
    // All eight corners are turned into the camera's axes and boxed again, because the turned
    // minimum and maximum corners alone would not bound the scene.
    MatTransformPoints(corners, corners, 8, camera->parentRotationInverse);
    BoundingBox b;
    InitBox(b);
    ExtendBoxByPoints(corners, 8, b);
    float m = 0.0f;
    if (mode == kFrameCenterX) m = (b.maxX + b.minX) * 0.5f;
    if (mode == kFrameCenterY) m = (b.maxY + b.minY) * 0.5f;
    if (mode == kFrameScale) {
        // The larger of width and height is used so that both fit: a box 6 wide and 4 high gives
        // 6.
        m = b.maxX - b.minX;
        if (b.maxY - b.minY >= m) m = b.maxY - b.minY;
    }
    SetValue(m);
    Matrix4& l = camera->localMatrix;
    if (mode == kFrameScale) {
        // A factor of 1, like a shift of 0 below, leaves the matrix as it is and returns before
        // Channel::Apply.
        if (m == 1.0f) return;
        // Works on what the matrix already holds, so a second Apply on the same matrix would scale
        // it twice. Column 3 is left out.
        for (int32_t row = 0; row < 4; ++row)
            for (int32_t column = 0; column < 3; ++column) l[row * 4 + column] *= m;
    } else {
        if (m == 0.0f) return;
        const int32_t axis = mode == kFrameCenterX ? 0 : 1;
        // Adding m times column 3 applies a shift after the existing transform. When that column
        // is 0, 0, 0, 1, only the translation in the last row changes, by m.
        for (int32_t row = 0; row < 4; ++row) l[row * 4 + axis] += m * l[row * 4 + 3];
    }
    Channel::Apply(weight);
}

// Light colour.

void LightColourChannel::SetValue(float v) {
    // Only the lower end is limited here: -0.5 is stored as 0, while values above 1 pass. The
    // owner is notified after the value is stored, so it can already read the new one.
    Channel::SetValue(v < 0.0f ? 0.0f : v);
    NotifyOwner(kMessageLightColourChanged, 0);
}

void LightColourChannel::Apply(float weight) {
    float v = 0.0f;
    GetValue(&v);
    if (Light* light = OwnerLight(*this)) {
        const int32_t field = Parameter(*this);
        if (field == kLightIntensity)
            light->intensity = v;
        else if (field == kLightRed)
            light->red = v;
        else if (field == kLightGreen)
            light->green = v;
        else if (field == kLightBlue)
            light->blue = v;
    }
    Channel::Apply(weight);
}

// Shadow settings and the geometry switch: always clamped.

void LightShadowChannel::SetValue(float v) { Channel::SetValue(ClampToLimits(v)); }

void LightShadowChannel::Apply(float weight) {
    float v = 0.0f;
    GetValue(&v);
    if (Light* light = OwnerLight(*this)) {
        // The size is truncated, so 512.9 gives 512; every other parameter value goes to the
        // strength.
        if (Parameter(*this) == kShadowDepthMapSize)
            light->depthMapSize = ChannelValueToInt(v);
        else
            light->shadowStrength = v;
    }
    Channel::Apply(weight);
}

void GeomSwitchChannel::SetValue(float v) { Channel::SetValue(ClampToLimits(v)); }

void GeomSwitchChannel::Apply(float weight) {
    // The limits are renewed at each Apply, before the value is read, because the number of
    // alternate geometries belongs to the actor and may change. With 3 alternates the channel runs
    // from 0 to 3, both included.
    const int32_t n = ownerActor ? ownerActor->AlternateGeomCount() : 0;
    SetMin(0.0f);
    SetMax(static_cast<float>(n));
    SetForceLimits(true);
    float v = 0.0f;
    GetValue(&v);
    // Without alternates nothing is switched, although the limits have been set to 0..0.
    if (n > 0 && ownerActor) ownerActor->SwitchGeometry(ChannelValueToInt(v));
    Channel::Apply(weight);
}

void ValueParmChannel::Apply(float weight) {
    float v = 0.0f;
    GetValue(&v);
    Channel::Apply(weight);
}
