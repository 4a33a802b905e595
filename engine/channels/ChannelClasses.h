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
#include "engine/channels/MaterialChannels.h"
#include "engine/channels/MorphChannel.h"
#include "engine/channels/TransformChannels.h"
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

// "waveLength" and the other wave parameters: values a wave deformer reads.
class WaveChannel : public Channel {
public:
    using Channel::Channel;
};

// "handGrasp", "thumbGrasp", "handSpread": Init adds the driver bit 0x8.
template <TypeCode Code>
class HandPoseChannel : public Channel {
public:
    static constexpr TypeCode kCode = Code;
    HandPoseChannel() : Channel(Code, nullptr) {}
    bool Init(const char* name, int32_t one, int32_t kindNumber, Actor* actor, uint32_t initialFlags) override {
        return Channel::Init(name, one, kindNumber, actor, initialFlags | kChannelHandPoseSetup);
    }
};

// "deformerPropChan": makes a deformer prop act on the owner actor.
class DeformerPropChannel : public Channel {
public:
    static constexpr TypeCode kCode = kDeformerPropChannelCode;
    DeformerPropChannel() : Channel(kCode, nullptr) {}
    void RemoveDependant(ListOwnerBase* object) override;
    DeformerProp* deformer = nullptr;
};

// "valueParm": a parameter that only drives value operations; it reads its
// value when it applies.
class ValueParmChannel : public Channel {
public:
    static constexpr TypeCode kCode = kValueParmChannelCode;
    ValueParmChannel() : Channel(kCode, nullptr) {}
    void Apply(float weight) override;
};
