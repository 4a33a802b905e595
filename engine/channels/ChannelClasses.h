// The channel classes outside the transform, camera and light families
// (those are in TransformChannels.h and CameraLightChannels.h, included
// here): waves, light cones, the auto-focal channel, morph targets, hand
// poses, deformer-prop, value, point-at, run-time link and material
// channels (the morph, light-cone, auto-focal, point-at, link and material
// classes are in MorphChannel.h and MaterialChannels.h, included here).
// Each type code has its class; the class table
// (ChannelClassTable.cpp) makes them. Classes without behaviour of their own
// yet have the base behaviour.
#pragma once

#include <cstdint>

#include "engine/channels/CameraLightChannels.h"
#include "engine/channels/Channel.h"
#include "engine/channels/DeformerPropChannels.h"
#include "engine/channels/MaterialChannels.h"
#include "engine/channels/MorphChannel.h"
#include "engine/channels/TransformChannels.h"
#include "engine/channels/WaveChannels.h"
#include "engine/scene/TypeCode.h"

class DeformerProp;
struct Geometry;
struct MaterialRecord;

// A class of its family made for one type code.
template <class Family, TypeCode Code>
class CodedChannel : public Family {
public:
    static constexpr TypeCode kCode = Code;
    CodedChannel() : Family(Code, nullptr) {}
};

// "valueParm": a parameter that only drives value operations; it reads its
// value when it applies.
class ValueParmChannel : public Channel {
public:
    static constexpr TypeCode kCode = kValueParmChannelCode;
    ValueParmChannel() : Channel(kCode, nullptr) {}
    void Apply(float weight) override;
};
