// Channels that write their value into something other than the actor's
// transform: material channels (one colour component or value of a material
// record), the light-cone channels (a spot light's cone and distance
// falloff), the auto-focal channel of a light's shadow camera, the point-at
// channel (the actor the owner aims at) and the run-time link channel.
#pragma once

#include <cstdint>

#include "engine/channels/Channel.h"
#include "engine/scene/TypeCode.h"

struct MaterialRecord;

// Material channels (0x280061 to 0x280075). The class table row's parameter
// picks the driven value: 0-2 diffuse, 3-5 specular, 6-8 ambient, 9-11
// texture colour, 12-14 reflection colour (red, green, blue), 15 NsExponent,
// 16 bumpStrength, 17 reflectionStrength, 18 tMin, 19 tMax, 20 tExpo.
// Values are absolute: applying writes the value into the component and
// sets its colour set's fourth component (the multiplier) to 1.
class MaterialChannel : public Channel {
public:
    MaterialChannel(TypeCode code, EngineOwner* engineOwner) : Channel(code, engineOwner) {}

    // True once material is known; otherwise looks materialName up in the
    // owner's own records (customMaterial actors) or its figure's.
    bool FindMaterial();
    // The record's effective value (component x multiplier for colours) as
    // the channel value; nothing when the material cannot be found.
    virtual void LoadFromMaterial();
    // Negative values are stored as 0.
    void SetValue(float v) override;
    // The value into the record (nothing under suppressApply or without the
    // material), then the base Apply(1.0).
    void Apply(float weight) override;
    // Index of the driven value (0 to 20).
    int32_t Field() const;
    // True for the fifteen colour channels.
    bool IsColour() const { return Field() < kColourFieldCount; }

    static constexpr int32_t kColourFieldCount = 15;

    char materialName[kObjectNameBytes] = {};
    MaterialRecord* material = nullptr;  // not owned
};

template <TypeCode Code>
class MaterialChannelOf : public MaterialChannel {
public:
    static constexpr TypeCode kCode = Code;
    MaterialChannelOf() : MaterialChannel(Code, nullptr) {}
};

// "liteFalloffStart", "liteFalloffEnd" (full cone angles in degrees; the
// light keeps the cosine of the half angle), "liteAttenStart",
// "liteAttenEnd" (distances). Only a light owner is written to; the base
// Apply does not run.
class LightConeChannel : public Channel {
public:
    using Channel::Channel;
    void Apply(float weight) override;
};

// "camAutoFocal": the focal length with which a light's shadow camera
// (a depth camera whose parent is the light) frames the light's cone with a
// 5-degree margin; 0 (a parallel projection) under an infinite light.
class AutoFocalChannel : public Channel {
public:
    static constexpr TypeCode kCode = 0x80049;
    AutoFocalChannel() : Channel(kCode, nullptr) {}
    void Apply(float weight) override;
};

// "pointAtParm": names the actor the owner turns toward; its value is the
// weight of the turn, which the owner applies in its own pass. Hidden while
// it has no target. The target refers to the channel, so the channel hears
// when it goes.
class PointAtChannel : public Channel {
public:
    static constexpr TypeCode kCode = kPointAtChannelCode;
    PointAtChannel() : Channel(kCode, nullptr) {}
    void SetTarget(Actor* actor);
    void RemoveDependant(ListOwnerBase* object) override;
    void Apply(float weight) override;
    bool UsesActor(const Actor* actor) const override { return actor && actor == target; }
    Actor* target = nullptr;  // not owned
};

// A shared object that run-time link channels count their uses of; Release
// runs when the last use goes.
class RuntimeLinkObject {
public:
    virtual ~RuntimeLinkObject() = default;
    virtual void Release() = 0;
    int32_t useCount = 0;
};

// Holds four shared objects at run time; applies, deforms and writes
// nothing.
class RuntimeLinkChannel : public Channel {
public:
    static constexpr TypeCode kCode = kRuntimeLinkChannelCode;
    RuntimeLinkChannel() : Channel(kCode, nullptr) {}
    // Releases all four links.
    ~RuntimeLinkChannel() override;
    void Apply(float) override {}
    void Deform(Vec3*, int32_t, void*) override {}
    void WriteBlock(FileStream*) override {}
    // Each drops a use of the link's old object and adds one to the new.
    void SetLink1(RuntimeLinkObject* object) { SetLink(link1, object); }
    void SetLink2(RuntimeLinkObject* object) { SetLink(link2, object); }
    void SetLink3(RuntimeLinkObject* object) { SetLink(link3, object); }
    void SetLink4(RuntimeLinkObject* object) { SetLink(link4, object); }
    RuntimeLinkObject* link1 = nullptr;
    RuntimeLinkObject* link2 = nullptr;
    RuntimeLinkObject* link3 = nullptr;
    RuntimeLinkObject* link4 = nullptr;

private:
    static void SetLink(RuntimeLinkObject*& link, RuntimeLinkObject* object);
};
