// The concrete channel classes that the object factory makes, one class per
// type code. Classes that carry nothing of their own yet are instances of
// PlainChannel; later work gives them their behaviour.
#pragma once

#include <cstdint>

#include "engine/channels/Channel.h"
#include "engine/scene/TypeCode.h"

class DeformerProp;
struct Geometry;
struct MaterialRecord;

// A channel class known by its code alone. DisplayScale: 100 for
// "kdIntensity" and "propagatingScaleX/Y/Z", 10 for "taperX/Y/Z".
template <TypeCode Code>
class PlainChannel : public Channel {
public:
    PlainChannel() : Channel(Code, nullptr) {}
    static constexpr TypeCode kCode = Code;
    float DisplayScale() const override {
        if constexpr (Code == 0x80017 || (Code >= 0x80021 && Code <= 0x80023)) return 100.0f;
        if constexpr (Code >= 0x8001A && Code <= 0x8001C) return 10.0f;
        return 1.0f;
    }
};

// Channels with a constructor of their own, each giving its code.
#define VORIZ_CODED_CHANNEL(Name, Code)            \
    class Name : public Channel {                  \
    public:                                        \
        static constexpr TypeCode kCode = Code;    \
        Name() : Channel(Code, nullptr) {}         \
    };
VORIZ_CODED_CHANNEL(PropagatingScaleChannel, kPropagatingScaleChannelCode)
VORIZ_CODED_CHANNEL(ScaleChannel, kScaleChannelCode)
VORIZ_CODED_CHANNEL(RotateXChannel, kRotateXChannelCode)
VORIZ_CODED_CHANNEL(RotateYChannel, kRotateYChannelCode)
VORIZ_CODED_CHANNEL(RotateZChannel, kRotateZChannelCode)
VORIZ_CODED_CHANNEL(ScaleXChannel, kScaleXChannelCode)
VORIZ_CODED_CHANNEL(ScaleYChannel, kScaleYChannelCode)
VORIZ_CODED_CHANNEL(ScaleZChannel, kScaleZChannelCode)
VORIZ_CODED_CHANNEL(TranslateXChannel, kTranslateXChannelCode)
VORIZ_CODED_CHANNEL(TranslateYChannel, kTranslateYChannelCode)
VORIZ_CODED_CHANNEL(TranslateZChannel, kTranslateZChannelCode)
#undef VORIZ_CODED_CHANNEL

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

// "valueParm": a parameter that only drives value operations.
class ValueParmChannel : public Channel {
public:
    static constexpr TypeCode kCode = kValueParmChannelCode;
    ValueParmChannel() : Channel(kCode, nullptr) {}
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
    explicit MaterialChannel(TypeCode code) : Channel(code, nullptr) {}
    char materialName[kObjectNameBytes] = {};
    MaterialRecord* material = nullptr;
};

template <TypeCode Code>
class MaterialChannelOf : public MaterialChannel {
public:
    static constexpr TypeCode kCode = Code;
    MaterialChannelOf() : MaterialChannel(Code) {}
};
