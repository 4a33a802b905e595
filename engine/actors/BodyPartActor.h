// BodyPartActor: the "actor" of a figure (type 0x00040003). It adds no
// fields; it replaces only the destructor and the owner notification.
#pragma once

#include "engine/actors/Actor.h"

class BodyPartActor : public Actor {
public:
    static constexpr TypeCode kCode = kBodyPartCode;
    BodyPartActor(Scene* inScene, EngineOwner* inOwner) : Actor(kCode, inScene, inOwner) {}
    ~BodyPartActor() override;
    // The owner's first operation with (this, message): the argument is
    // not passed on. 0 without owner (ActorMaterials.cpp).
    int32_t NotifyOwner(int32_t message, int32_t argument) override;
};
