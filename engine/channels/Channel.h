// Channel: a named, animatable float parameter owned by an actor: initial
// value, limits (clamped to when forced), two scale factors, a key track,
// a static value, value operations and a flags word.
//
// First form: the fields and the operations the scene core calls, with the
// least behaviour: values come from the key track by linear interpolation;
// value operations combine by their arithmetic; no channel deforms vertices
// yet. Splines, propagation and the per-class behaviour of the channel
// family come with the channel work.
#pragma once

#include <cstdint>

#include "engine/math/Vec3.h"
#include "engine/port/ObjList.h"
#include "engine/scene/SceneObject.h"

class Actor;
class KeyTrack;
class ValueOperation;

// Channel flag bits.
inline constexpr uint32_t kChannelHidden = 0x1;
inline constexpr uint32_t kChannelHandPoseSetup = 0x8;
inline constexpr uint32_t kChannelTagged = 0x40;
inline constexpr uint32_t kChannelTwinCopy = 0x100;
inline constexpr uint32_t kChannelHasStaticValue = 0x200;
inline constexpr uint32_t kChannelMadeStaticBySetup = 0x800;

inline constexpr float kChannelDefaultMin = -100000.0f;
inline constexpr float kChannelDefaultMax = 100000.0f;

class Channel : public SceneObject {
public:
    // The family start with no scene; limits ±100000, scales 1, no track.
    Channel(TypeCode code, EngineOwner* owner);
    // Deletes the channel's value operations and releases its key track.
    ~Channel() override;

    // Owner actor and its scene, both names, the second argument, the kind
    // number and the flags; limits and scales reset; a new key track with
    // one key at frame 0, value 0. False when the track cannot be made.
    virtual bool Init(const char* name, int32_t one, int32_t kind, Actor* actor, uint32_t initialFlags);

    // The current value with the value operations applied (not while the
    // scene reads values for copying).
    void GetValue(float* out) const;
    // Sets the value, clamped to the limits when they are forced.
    void SetValue(float v);
    void SetMin(float v) { minValue = v; }
    void SetMax(float v) { maxValue = v; }
    void SetInitValue(float v) { initValue = v; }
    void SetName(const char* name);
    void SetTrackingScale(float v) { trackingScale = v; }
    void SetSecondScale(float v) { secondScale = v; }
    void SetHidden(bool hidden);
    bool IsHidden() const { return (flags & kChannelHidden) != 0; }

    // With forced limits, clamps every key to the limits and marks the owner
    // actor changed.
    void ClampKeysToLimits();
    // Flag 0x200: value = static value.
    void ApplyStaticValue();
    void ClearStaticValue() { flags &= ~kChannelHasStaticValue; }
    // value = the track's value at the current frame, or the static value
    // while the track's static flag is set.
    void UpdateValueFromKeys();
    // Every key takes the value (clamped like SetValue); the current value
    // too. Nothing without a track.
    void SetValueAtAllKeys(float v);
    // Keys the track's value at the current frame and marks the owner actor
    // changed.
    void StoreKeyAtCurrentFrame();
    // Appends op unless one with the same source, or the same three source
    // names, is there; links both ways. False when refused.
    bool AddValueOperation(ValueOperation* op);
    // Unlinks op from the list (called by an operation that goes).
    void DetachValueOperation(ValueOperation* op);

    // Refresh operations that the actor's after-load passes call.
    virtual void AfterLoadRefresh() { UpdateValueFromKeys(); }
    virtual void AfterLoadRefresh2() { UpdateValueFromKeys(); }

    virtual void DeformVertices(Vec3* vertices, int32_t count, const Vec3* pivot);
    virtual bool UsesActor(const Actor* actor) const;
    virtual void ValueEditedHook() {}
    virtual float DisplayScale() const { return 1.0f; }

    int32_t kind = 0;
    int32_t initArgument = 0;
    Actor* ownerActor = nullptr;
    uint32_t flags = 0;
    float minValue = kChannelDefaultMin;
    float maxValue = kChannelDefaultMax;
    uint8_t forceLimits = 0;
    float trackingScale = 1.0f;
    float secondScale = 1.0f;
    float initValue = 0.0f;
    float value = 0.0f;
    float staticValue = 0.0f;
    KeyTrack* keyTrack = nullptr;     // shared, use-counted
    ObjList* valueOperations = nullptr;  // owned with its operations; made on demand

protected:
    mutable uint8_t applyingOperations = 0;
    float Clamp(float v) const;
};

// Current frame of the current movie settings (0 without).
float CurrentMovieFrame();
