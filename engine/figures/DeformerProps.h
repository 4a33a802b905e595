// Deformer props with their base prop, and zone props.
#pragma once

#include <cstdint>

#include "engine/figures/Prop.h"
#include "engine/port/ObjList.h"

class DeformerProp;

// The prop that a magnet deformer is attached to.
class BaseProp : public Prop {
public:
    static constexpr TypeCode kCode = kBasePropCode;
    BaseProp(Scene* inScene, EngineOwner* inOwner) : Prop(kCode, inScene, inOwner) {}
    void RemoveDependant(ListOwnerBase* object) override;
    DeformerProp* magnet = nullptr;
};

// Deformer props (family 0x4C0000): a partner base prop and zones.
class DeformerProp : public Prop {
public:
    DeformerProp(TypeCode code, Scene* inScene, EngineOwner* inOwner) : Prop(code, inScene, inOwner) {}
    ~DeformerProp() override;
    void RemoveDependant(ListOwnerBase* object) override;
    // Adds a zone when absent; false when the list cannot grow.
    bool AddZone(Actor* zone);
    // Stand-in until the deformer work: letting the deformer act on the
    // actor is not built yet.
    void DeformActor(Actor*) {}
    void EmptyStep() {}
    BaseProp* partner = nullptr;
    ObjList* zones = nullptr;  // not owned; made on demand
};

class MagnetDeformerProp : public DeformerProp {
public:
    static constexpr TypeCode kCode = kMagnetDeformerPropCode;
    MagnetDeformerProp(Scene* inScene, EngineOwner* inOwner) : DeformerProp(kCode, inScene, inOwner) {}
};

class WaveDeformerProp : public DeformerProp {
public:
    static constexpr TypeCode kCode = kWaveDeformerPropCode;
    WaveDeformerProp(Scene* inScene, EngineOwner* inOwner) : DeformerProp(kCode, inScene, inOwner) {}
};

// Zone props (family 0x8C0000).
class ZoneProp : public Prop {
public:
    ZoneProp(TypeCode code, Scene* inScene, EngineOwner* inOwner) : Prop(code, inScene, inOwner) {}
};

class SphereZoneProp : public ZoneProp {
public:
    static constexpr TypeCode kCode = kSphereZonePropCode;
    SphereZoneProp(Scene* inScene, EngineOwner* inOwner) : ZoneProp(kCode, inScene, inOwner) {}
};

class Spheres2ZoneProp : public ZoneProp {
public:
    static constexpr TypeCode kCode = kSpheres2ZonePropCode;
    Spheres2ZoneProp(Scene* inScene, EngineOwner* inOwner) : ZoneProp(kCode, inScene, inOwner) {}
};
