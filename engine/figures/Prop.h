// Props: the plain prop, the curve prop and the mirror actor.
#pragma once

#include <cstdint>

#include "engine/actors/Actor.h"

class Prop : public Actor {
public:
    // The Actor base with the same arguments, then the prop's identity.
    Prop(TypeCode code, Scene* inScene, EngineOwner* inOwner) : Actor(code, inScene, inOwner) {}
    virtual void InitDefaults() override {}
    int32_t kindWord = 0;   // 13 for a prop made by the 3D import
    uint8_t imported = 0;
};

class ZoneChannel;

class CurveProp : public Prop {
public:
    static constexpr TypeCode kCode = kCurvePropCode;
    CurveProp(Scene* inScene, EngineOwner* inOwner) : Prop(kCode, inScene, inOwner) {}
};

// The mirror actor: made without the owner argument.
class MirrorActor : public Actor {
public:
    static constexpr TypeCode kCode = kMirrorActorCode;
    explicit MirrorActor(Scene* inScene) : Actor(kCode, inScene, nullptr) {}
    // Stand-in until the mirror actor is built: records the source matrix.
    virtual void SetFromMatrix(const Matrix4& matrix) { sourceMatrix = &matrix; }
    ZoneChannel* followedChannel = nullptr;  // not owned
    const Matrix4* sourceMatrix = nullptr;   // a sphere matrix of the followed channel
};
