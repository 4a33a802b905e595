// Transform channels: the rotation, translation, scale, propagating-scale,
// taper and origin-offset channels that build an actor's localMatrix and
// geometryMatrix. One class per family; the axis comes from the class table
// row (0 x, 1 y, 2 z, kAxisUniform for "scale" and "propagatingScale"). The
// per-axis names are thin subclasses so that each type code keeps its class.
//
// Actor::ApplyChannelTransforms resets both matrices to identity and calls
// Apply(1.0) on every channel in list order; each channel multiplies its
// matrix in on the right (row vectors: it acts after the channels before it).
#pragma once

#include <cstdint>

#include "engine/channels/Channel.h"

class TransformChannel : public Channel {
public:
    using Channel::Channel;
    // 0 x, 1 y, 2 z, kAxisUniform.
    int32_t Axis() const;
};

// "rotateX/Y/Z": localMatrix := localMatrix x R(value x weight degrees).
class RotateChannel : public TransformChannel {
public:
    using TransformChannel::TransformChannel;
    void Apply(float weight) override;
    void GetValue(float* out) override;
    // Skipped while the track is in quaternion mode.
    void MarkKeysChanged() override;

    // The key tracks of the actor's three rotation channels (by axis) and
    // their edit serials when ResampleRotationKeys filled the cache.
    const KeyTrack* resampleTracks[3] = {};
    uint32_t resampleSerials[3] = {};

protected:
    float TrackValue(float frame) override;

private:
    // True when the cache holds frame and no key of the three rotation
    // channels was edited since it was filled; a stale cache is dropped from
    // all three channels.
    bool CacheHolds(int32_t frame);
};

// "translateX/Y/Z": localMatrix := localMatrix x T(value x weight).
class TranslateChannel : public TransformChannel {
public:
    using TransformChannel::TransformChannel;
    void Apply(float weight) override;
    // 0 while the actor's second chain is not engaged and the actor is in
    // inverse-kinematics mode.
    void GetValue(float* out) override;
};

// "scale", "scaleX/Y/Z" (geometryMatrix) and "propagatingScale",
// "propagatingScaleX/Y/Z" (localMatrix): columns times
// s = (value - 1) x weight + 1. Values of 0 or below are set as 0.001.
class ScaleFamilyChannel : public TransformChannel {
public:
    using TransformChannel::TransformChannel;
    void Apply(float weight) override;
    void SetValue(float v) override;
    // 0.001 for a value of exactly 0 (scale) or of 0 or below (propagating).
    void GetValue(float* out) override;
    bool Propagates() const;
};

// "taperX/Y/Z": squeezes the two other coordinates by the distance along the
// axis from the actor's originCopy; Apply keeps the actor's origin in place.
class TaperChannel : public TransformChannel {
public:
    using TransformChannel::TransformChannel;
    void Apply(float weight) override;
    void Deform(Vec3* vertices, int32_t count, void* extra) override;
    void Hook5() override {}
};

// "xOffsetA"/"xOffsetB" and siblings: the "A" channel (kinds 17, 19, 21)
// moves the actor's origin to its value and shifts both matrices by minus
// it; the "B" channel shifts them back by the actor's origin. The value is
// kept in `value` only; keys are never read.
class OriginOffsetChannel : public TransformChannel {
public:
    using TransformChannel::TransformChannel;
    void Apply(float weight) override;
    void SetValue(float v) override;
    void GetValue(float* out) override { *out = value; }
    void ResetValue() override { value = initValue; }
    void CaptureInitValue() override { initValue = value; }
    // Consumes the old record (one number per frame, min, max and, from
    // version 1.1, the value) and stores nothing.
    int32_t ReadLegacyValues(FileStream* stream) override;
    bool IsFirstOfPair() const;
};

#define VORIZ_TRANSFORM_CHANNEL(Name, Family, Code)  \
    class Name : public Family {                     \
    public:                                          \
        static constexpr TypeCode kCode = Code;      \
        Name() : Family(Code, nullptr) {}            \
    };
VORIZ_TRANSFORM_CHANNEL(RotateXChannel, RotateChannel, kRotateXChannelCode)
VORIZ_TRANSFORM_CHANNEL(RotateYChannel, RotateChannel, kRotateYChannelCode)
VORIZ_TRANSFORM_CHANNEL(RotateZChannel, RotateChannel, kRotateZChannelCode)
VORIZ_TRANSFORM_CHANNEL(TranslateXChannel, TranslateChannel, kTranslateXChannelCode)
VORIZ_TRANSFORM_CHANNEL(TranslateYChannel, TranslateChannel, kTranslateYChannelCode)
VORIZ_TRANSFORM_CHANNEL(TranslateZChannel, TranslateChannel, kTranslateZChannelCode)
VORIZ_TRANSFORM_CHANNEL(ScaleXChannel, ScaleFamilyChannel, kScaleXChannelCode)
VORIZ_TRANSFORM_CHANNEL(ScaleYChannel, ScaleFamilyChannel, kScaleYChannelCode)
VORIZ_TRANSFORM_CHANNEL(ScaleZChannel, ScaleFamilyChannel, kScaleZChannelCode)
VORIZ_TRANSFORM_CHANNEL(ScaleChannel, ScaleFamilyChannel, kScaleChannelCode)
VORIZ_TRANSFORM_CHANNEL(PropagatingScaleXChannel, ScaleFamilyChannel, 0x80021)
VORIZ_TRANSFORM_CHANNEL(PropagatingScaleYChannel, ScaleFamilyChannel, 0x80022)
VORIZ_TRANSFORM_CHANNEL(PropagatingScaleZChannel, ScaleFamilyChannel, 0x80023)
VORIZ_TRANSFORM_CHANNEL(PropagatingScaleChannel, ScaleFamilyChannel, kPropagatingScaleChannelCode)
VORIZ_TRANSFORM_CHANNEL(TaperXChannel, TaperChannel, 0x8001A)
VORIZ_TRANSFORM_CHANNEL(TaperYChannel, TaperChannel, 0x8001B)
VORIZ_TRANSFORM_CHANNEL(TaperZChannel, TaperChannel, 0x8001C)
VORIZ_TRANSFORM_CHANNEL(XOffsetChannel, OriginOffsetChannel, 0x8001E)
VORIZ_TRANSFORM_CHANNEL(YOffsetChannel, OriginOffsetChannel, 0x8001F)
VORIZ_TRANSFORM_CHANNEL(ZOffsetChannel, OriginOffsetChannel, 0x80020)
#undef VORIZ_TRANSFORM_CHANNEL

// Resamples the rotation keys of actor through quaternions into the resample
// caches of its three rotation channels for window frames from frame.
bool ResampleRotationKeys(Actor* actor, int32_t frame, int32_t window);
