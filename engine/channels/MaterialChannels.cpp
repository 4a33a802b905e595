/*
 * Carries channel values into other objects: material records, a light's cone and distances, a
 * shadow camera's focal length. The material and light channels fetch their value with GetValue,
 * convert it to what the receiver stores and write it there, while the auto-focal channel works
 * the other way and derives its value from the light's outer cone. A material channel keeps the
 * record it once found by name, so later loads and applies skip the search. The point-at and
 * run-time link setters keep references paired as their objects change.
 */
#include "engine/channels/MaterialChannels.h"

#include <cmath>

#include "engine/actors/Actor.h"
#include "engine/channels/CameraLightChannels.h"
#include "engine/channels/ChannelClassTable.h"
#include "engine/figures/Figure.h"
#include "engine/figures/Props.h"
#include "engine/math/MaterialRecord.h"
#include "engine/names/LocalizedNames.h"
#include "engine/scene/Scene.h"

namespace {

// Turns a full angle in degrees into half that angle in radians: 90 becomes 0.7854, which is 45
// degrees.
constexpr double kHalfDegreesToRadians = 3.14159265358979323846 / 360.0;
constexpr double kFiveDegrees = 0.08726646259971647;
constexpr double kMillimetresPerInch = 25.4;
constexpr float kInchesPerMillimetre = 0.03937007874015748f;

// The localised name of the camera's focal channel: list 1028 entry 15.
constexpr int16_t kFocalNameEntry = 15;
constexpr const char* kFocalName = "focal";

// The colour set of a colour field (0 to 14) of record.
float* ColourSet(MaterialRecord& record, int32_t field) {
    // The quotient picks the set and callers take field % 3 as the component: field 7 is KaColor,
    // component 1.
    switch (field / 3) {
        case 0: return record.KdColor;
        case 1: return record.KsColor;
        case 2: return record.KaColor;
        case 3: return record.TextureColor;
        default: return record.ReflectionColor;
    }
}

// The single value of a field from 15 to 20.
float& SingleValue(MaterialRecord& record, int32_t field) {
    switch (field) {
        case 15: return record.NsExponent;
        case 16: return record.bumpStrength;
        case 17: return record.reflectionStrength;
        case 18: return record.tMin;
        case 19: return record.tMax;
        default: return record.tExpo;
    }
}

}  // namespace

// Material channels.

int32_t MaterialChannel::Field() const { return classInfo ? classInfo->parameter : 0; }

// A failed search leaves material null, so the next call tries again. An actor flagged for custom
// materials is searched alone, without falling back to its figure.
bool MaterialChannel::FindMaterial() {
    if (material) return true;
    const Actor* actor = ownerActor;
    if (!actor) return false;
    MaterialRecord* found = nullptr;
    if (actor->flags & kActorCustomMaterial)
        actor->FindMaterial(materialName, &found);
    else if (actor->figure)
        actor->figure->FindMaterial(materialName, &found);
    material = found;
    return material != nullptr;
}

// A component of 0.5 with multiplier 0.8 loads as 0.4. The three channels of a set share that
// multiplier and Apply resets it to 1, so load all three before applying any of them.
void MaterialChannel::LoadFromMaterial() {
    if (!FindMaterial()) return;
    const int32_t field = Field();
    float v = 0.0f;
    if (IsColour()) {
        const float* set = ColourSet(*material, field);
        v = set[field % 3] * set[3];
    } else {
        v = SingleValue(*material, field);
    }
    SetValue(v);
}

void MaterialChannel::SetValue(float v) { Channel::SetValue(v < 0.0f ? 0.0f : v); }

void MaterialChannel::Apply(float) {
    if ((flags & kChannelSuppressApply) || !FindMaterial()) return;
    float v = 0.0f;
    GetValue(&v);
    const int32_t field = Field();
    if (IsColour()) {
        float* set = ColourSet(*material, field);
        set[field % 3] = v;
        set[3] = 1.0f;
    } else {
        SingleValue(*material, field) = v;
    }
    Channel::Apply(1.0f);
}

// Light cone.

void LightConeChannel::Apply(float) {
    Light* light = OwnerLight(*this);
    if (!light) return;
    float v = 0.0f;
    GetValue(&v);
    // The absolute value keeps the cosine from going negative past a full angle of 180: 240
    // degrees gives cos 120 = -0.5, stored as 0.5.
    const auto halfAngleCosine = [v] { return static_cast<float>(std::fabs(std::cos(v * kHalfDegreesToRadians))); };
    switch (typeCode) {
        case 0x8004A: light->cosInnerAngle = halfAngleCosine(); break;
        case 0x8004B: light->cosOuterAngle = halfAngleCosine(); break;
        case 0x8004C: light->distStart = v; break;
        case 0x8005C: light->distEnd = v; break;
        default: break;
    }
}

// Auto focal.

void AutoFocalChannel::Apply(float) {
    Camera* camera = OwnerCamera(*this);
    if (!camera || camera->model != kCameraModelDepth) return;
    Actor* parent = camera->parent;
    if (!parent || parent->typeCode != kLightCode) return;
    const auto* light = static_cast<const Light*>(parent);
    // This case returns early, so the camera's hidden flag, its focalInches and its focal channels
    // keep what they had.
    if (light->lightType == 0) {
        SetValueAtAllKeys(0.0f);
        Channel::Apply(1.0f);
        return;
    }
    // cosOuterAngle already describes the half angle, so acos gives it back directly. With a half
    // angle of 40 degrees the margin makes 45, the tangent is 1, and an aspect of 1 yields 25.4 /
    // 2 = 12.7 mm, or 0.5 in focalInches.
    const double a = std::acos(static_cast<double>(light->cosOuterAngle)) + kFiveDegrees;
    const double t = std::tan(a);
    const float f = t != 0.0 ? static_cast<float>(camera->aspect * kMillimetresPerInch / (2.0 * t)) : 0.0f;
    const char* localName = LocalizedName(kChannelNameList, kFocalNameEntry);
    // The channel may carry the localised name or the plain one, so both are tried.
    if (localName && localName[0]) {
        if (Channel* focal = camera->FindChannelByName(localName)) focal->SetValueAtAllKeys(f);
    }
    if (Channel* focal = camera->FindChannelByName(kFocalName)) focal->SetValueAtAllKeys(f);
    camera->flags &= ~kActorHidden;
    SetValueAtAllKeys(f);
    camera->focalInches = f * kInchesPerMillimetre;
    Channel::Apply(1.0f);
}

// Point at.

void PointAtChannel::SetTarget(Actor* actor) {
    // The old target must be unlinked while the pointer still names it.
    if (target) target->UnlinkReference(this);
    target = actor;
    if (target) target->AddReference(this);
    SetHidden(target == nullptr);
}

void PointAtChannel::Apply(float weight) {
    float v = 0.0f;
    GetValue(&v);  // the owner reads the weight in its own pass
    Channel::Apply(weight);
}

// Run-time links.

RuntimeLinkChannel::~RuntimeLinkChannel() {
    SetLink(link1, nullptr);
    SetLink(link2, nullptr);
    SetLink(link3, nullptr);
    SetLink(link4, nullptr);
}

// With the same object passed again at a count of 1, the count goes to 2 and back to 1, so Release
// does not run. The link is overwritten before the old object is released, so it no longer points
// there when Release runs.
void RuntimeLinkChannel::SetLink(RuntimeLinkObject*& link, RuntimeLinkObject* object) {
    RuntimeLinkObject* old = link;
    if (object) ++object->useCount;  // before the release, for the same object
    link = object;
    if (old && --old->useCount <= 0) old->Release();
}
