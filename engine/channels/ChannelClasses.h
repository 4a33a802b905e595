// The channel classes outside the transform, camera and light families
// (those are in TransformChannels.h and CameraLightChannels.h, included
// here): waves, light cones, the auto-focal channel, morph targets, hand
// poses, deformer-prop, value, point-at, run-time link and material
// channels. Each type code has its class; the class table
// (ChannelClassTable.cpp) makes them. Classes without behaviour of their own
// yet have the base behaviour.
#pragma once

#include <cstdint>

#include "engine/channels/CameraLightChannels.h"
#include "engine/channels/Channel.h"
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

// "liteFalloffStart", "liteFalloffEnd", "liteAttenStart", "liteAttenEnd":
// the cone and distance falloff of a spot light.
class LightConeChannel : public Channel {
public:
    using Channel::Channel;
};

// "camAutoFocal": the focal length that frames a spot light's cone.
class AutoFocalChannel : public Channel {
public:
    static constexpr TypeCode kCode = 0x80049;
    AutoFocalChannel() : Channel(kCode, nullptr) {}
};

// "targetGeom": a morph target. First form: holds its target geometry and
// deltas; deforming comes with the morph-target work.
class TargetGeomChannel : public Channel {
public:
    static constexpr TypeCode kCode = kTargetGeomChannelCode;
    TargetGeomChannel() : Channel(kCode, nullptr) {}
    Geometry* targetGeometry = nullptr;
    Vec3* deltas = nullptr;
    int32_t deltaCount = 0;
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

// "pointAtParm": turns the owner toward a target actor.
class PointAtChannel : public Channel {
public:
    static constexpr TypeCode kCode = kPointAtChannelCode;
    PointAtChannel() : Channel(kCode, nullptr) {}
    void RemoveDependant(ListOwnerBase* object) override;
    Actor* target = nullptr;
};

// Links an actor's vertices to another actor at run time.
class RuntimeLinkChannel : public Channel {
public:
    static constexpr TypeCode kCode = kRuntimeLinkChannelCode;
    RuntimeLinkChannel() : Channel(kCode, nullptr) {}
    Actor* linkedActor = nullptr;
};

// The material channels (0x280061 to 0x280075): a material record's value.
class MaterialChannel : public Channel {
public:
    MaterialChannel(TypeCode code, EngineOwner* engineOwner) : Channel(code, engineOwner) {}
    char materialName[kObjectNameBytes] = {};
    MaterialRecord* material = nullptr;
};

template <TypeCode Code>
class MaterialChannelOf : public MaterialChannel {
public:
    static constexpr TypeCode kCode = Code;
    MaterialChannelOf() : MaterialChannel(Code, nullptr) {}
};
