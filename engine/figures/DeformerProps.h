// Deformer props: props that bend the meshes of other actors (the magnet and
// the wave), with the magnet's base prop. A deformer acts on each of its
// targets through one DeformerPropChannel at the front of the target's
// channel list; zone props attached to the deformer weight it per vertex.
//
// Links (A -> B: A refers to B, B hears when A goes):
//   zone -> deformer, zone -> each channel, channel -> deformer,
//   deformer -> each channel and each channel's actor (the targets),
//   base prop -> magnet, magnet -> base prop.
#pragma once

#include <cstdint>

#include "engine/figures/Prop.h"
#include "engine/figures/StockPropGeometry.h"
#include "engine/figures/ZoneProps.h"
#include "engine/math/Matrix4.h"
#include "engine/math/Vec3.h"
#include "engine/port/ListMembership.h"
#include "engine/port/ObjList.h"

class BaseProp;
class DeformerProp;
class DeformerPropChannel;

// Deformer props (family 0x4C0000).
class DeformerProp : public Prop {
public:
    DeformerProp(TypeCode code, Scene* inScene, EngineOwner* inOwner) : Prop(code, inScene, inOwner) {}
    // Detaches the zones, unlinks the channels and deletes them from their
    // actors (scene change bit 0x20 when there was one), frees the lists.
    ~DeformerProp() override;

    // Drops a going channel, zone or base prop.
    void RemoveDependant(ListOwnerBase* object) override;
    // A change of a deformer spreads from the scene's root.
    bool HasConformingLink() const override { return true; }

    // Prop defaults, out of the depth cue, custom materials, dynamics
    // locked, no base prop, empty zone and channel lists, no shadow.
    virtual void InitDeformer();
    // The start-up of a new deformer is its kind's own; at least the lists
    // every operation relies on.
    void InitDefaults() override { InitDeformer(); }
    // Moves the target's vertices (its own space, in place) by the channel's
    // value, one weight per vertex; normals may be null. Nothing here.
    virtual void Deform(Vec3* vertices, int32_t count, float value, const Vec3* pivot, const float* weights,
                        Actor* target, const Vec3* normals);

    // The target's channel of this deformer: one in the list, else the
    // target's unbound deformer-prop channel of the deformer's internal name
    // (a channel block read before the target line), adopted with its keys,
    // else a new one (value 1, at the front of the target's channels). It
    // gets one record per zone. Null for
    // an object that is no actor, for the deformer itself, or when the
    // channel cannot be made.
    DeformerPropChannel* DeformActor(SceneObject* target);
    // Attaches a zone prop once (any other object is refused); each channel
    // gets a record for it. False when refused or the list is missing.
    bool AddZone(SceneObject* zone);
    void RemoveZone(ZoneProp* zone);
    void AddDeformerChannel(DeformerPropChannel* channel);
    // Takes the channel out and unlinks it both ways; the channel stays in
    // its actor's list.
    void RemoveDeformerChannel(DeformerPropChannel* channel);
    void AddZoneToChannels(ZoneProp* zone);
    void AddZonesToChannel(DeformerPropChannel* channel);
    void AddZonesToAllChannels();
    // Sets the partner base prop (null clears it); any object that is no
    // base prop is refused. The base prop refers to the deformer.
    bool SetBaseProp(SceneObject* base);
    // The current actor is the deformer, its base prop, one of its zones or
    // one of its targets. False without a current actor.
    bool DependsOnCurrentActor() const;
    // The ten transform channels of a new magnet.
    using Actor::CreateDefaultChannels;
    void CreateDefaultChannels();

    int32_t ZoneCount() const { return zones ? zones->Count() : 0; }
    int32_t ChannelCount() const { return deformerChannels ? deformerChannels->Count() : 0; }
    ZoneProp* ZoneAt(int32_t position) const { return zones ? static_cast<ZoneProp*>(zones->GetAt(position)) : nullptr; }
    DeformerPropChannel* ChannelAt(int32_t position) const {
        return deformerChannels ? static_cast<DeformerPropChannel*>(deformerChannels->GetAt(position)) : nullptr;
    }

    BaseProp* baseProp = nullptr;          // not owned
    ObjList* zones = nullptr;              // owned list of ZoneProps (not owned)
    ObjList* deformerChannels = nullptr;   // owned list; channels belong to their actors
    Actor* lastTarget = nullptr;           // not owned

private:
    // Whether a list holds the object, from an index kept beside it, so that
    // a deformer of many targets or zones stays linear to build and undo.
    bool HoldsChannel(const void* channel) const;
    bool HoldsZone(const void* zone) const;
    // Takes the element at position out of the list and tells its index.
    static void RemoveFrom(ObjList* list, ListMembership& index, int32_t position);

    mutable ListMembership channelIndex_;
    mutable ListMembership zoneIndex_;
};

// The prop that gives a magnet its rest position (MagnetDeformer.cpp).
class BaseProp : public Prop {
public:
    static constexpr TypeCode kCode = kBasePropCode;
    BaseProp(Scene* inScene, EngineOwner* inOwner) : Prop(kCode, inScene, inOwner) {}
    // Forgets a magnet that goes.
    void RemoveDependant(ListOwnerBase* object) override;
    bool HasConformingLink() const override { return true; }
    void BuildBoxGeometry(float, float, float, float, float, float) override { CopyMeshToTrackingBox(this); }
    // Loads the mesh when missing; 0 without one or while props are not drawn.
    int32_t PrepareDraw(const Matrix4* view, bool depthOnly, bool collect, float* nearest, float* farthest) override;
    int32_t ReadParameterList(FileStream*) override { return 0; }
    // The "baseProp" section: the body and the magnet's name; nothing for
    // an untagged base prop under the tagged write.
    int32_t Write(FileStream* stream) override;

    // Prop defaults, out of the depth cue, dynamics locked, no magnet,
    // custom materials, no shadow.
    virtual void InitBaseProp();
    // The start-up every creator of a base prop calls.
    void InitDefaults() override { InitBaseProp(); }
    // base.obj, the end point and the colours of the "base" material.
    void LoadGeometry();
    // The uniform scale, the rotations about y, x and z, the translations.
    using Actor::CreateDefaultChannels;
    void CreateDefaultChannels();
    // Scale 1.6 x the largest extent of the parent's box; translation at
    // the box centre in x and z and at its bottom in y.
    void FitToParent();
    // Names the magnet (null: none); any object that is no deformer prop is
    // refused. The magnet refers to the base prop, so the pointer is cleared
    // when the magnet goes.
    bool SetDeformerProp(SceneObject* object);

    DeformerProp* deformerProp = nullptr;  // the magnet; not owned
};

// Identity + t x (source - identity), element by element.
void BlendMatrixWithIdentity(const Matrix4& source, Matrix4& destination, float t);

// Pulls its targets' vertices along with its motion away from its base prop
// (MagnetDeformer.cpp).
class MagnetDeformerProp : public DeformerProp {
public:
    static constexpr TypeCode kCode = kMagnetDeformerPropCode;
    MagnetDeformerProp(Scene* inScene, EngineOwner* inOwner) : DeformerProp(kCode, inScene, inOwner) {}
    void BuildBoxGeometry(float, float, float, float, float, float) override { CopyMeshToTrackingBox(this); }
    int32_t PrepareDraw(const Matrix4* view, bool depthOnly, bool collect, float* nearest, float* farthest) override;
    int32_t ReadParameterList(FileStream*) override { return 0; }
    // The "magnetDeformerProp" section: the body, then the deformer lines
    // and "transformPerVertex" where the body's groups pass; nothing for an
    // untagged magnet under the tagged write.
    int32_t Write(FileStream* stream) override;

    // InitDeformer, out of the depth cue, dynamics locked, per-vertex mode.
    virtual void InitMagnet();
    // The start-up every creator of a magnet calls: without it the magnet
    // has no channel list and deforms nothing.
    void InitDefaults() override { InitMagnet(); }
    // Whole mode: every vertex moves by its weight along the line to where
    // the magnet's motion relative to its base prop takes it (the value only
    // switches it on). Per-vertex mode: the motion is rebuilt from the
    // channels at each vertex's weight and blended in by the value. Nothing
    // without a base prop or for a value within 1e-5 of 0.
    void Deform(Vec3* vertices, int32_t count, float value, const Vec3* pivot, const float* weights, Actor* target,
                const Vec3* normals) override;
    // localMatrix and geometryMatrix rebuilt with every channel applied at
    // the weight.
    void ApplyChannelsWeighted(float weight);
    // magnet.obj, the end point and the colours of "magnet1" and "magnet2".
    void LoadGeometry();

    uint8_t transformPerVertex = 1;
};

// The wave's noise: a hash of n in 32-bit wrap-around arithmetic, in [0, 1).
double WaveNoise(uint32_t n);
// The three waveforms over cells of x (one unit each, odd cells mirrored),
// bent by stretch (-1 to 1), with frequency and amplitude noise.
double WaveSquare(double x, double stretch, double frequencyNoise, double amplitudeNoise);
double WaveTriangle(double x, double stretch, double frequencyNoise, double amplitudeNoise);
double WaveSmooth(double x, double stretch, double frequencyNoise, double amplitudeNoise);
// Sum of noise terms at the frequencies f, f/2, ... down to 1 (0 for f < 1).
float WaveTurbulence(const Vec3& point, float frequency);

// Wave types: distance from the wave's origin, or along its x axis.
inline constexpr int32_t kWaveRadial = 0;
inline constexpr int32_t kWaveAlongX = 2;

// Pushes its targets' vertices along its y axis by a wave running out from
// its origin (WaveDeformer.cpp). Its channels copy their values into the
// wave fields when they apply.
class WaveDeformerProp : public DeformerProp {
public:
    static constexpr TypeCode kCode = kWaveDeformerPropCode;
    WaveDeformerProp(Scene* inScene, EngineOwner* inOwner) : DeformerProp(kCode, inScene, inOwner) {}
    void BuildBoxGeometry(float, float, float, float, float, float) override { CopyMeshToTrackingBox(this); }
    int32_t PrepareDraw(const Matrix4* view, bool depthOnly, bool collect, float* nearest, float* farthest) override;
    int32_t ReadParameterList(FileStream*) override { return 0; }
    // The "waveDeformerProp" section: the body, then the deformer lines and
    // "waveType" where the body's groups pass; nothing for an untagged wave
    // under the tagged write.
    int32_t Write(FileStream* stream) override;

    // InitDeformer, out of the depth cue, dynamics locked, the wave fields'
    // start values.
    void InitDefaults() override;
    // The nineteen channels of a new wave.
    void CreateParameters();
    // Scale 1.25 x the largest extent of the parent's box, x just before
    // the box, y and z at its centre.
    void FitToParent();
    // wave2Sided.obj, the end point and the colours of "waveTop" and
    // "waveBottom".
    void LoadGeometry();
    // Moves each vertex along the wave's direction by the mix of waveforms
    // at its distance, times 2 x its weight and the amplitude, blended by
    // value. A wavelength of 0 or below displaces nothing.
    void Deform(Vec3* vertices, int32_t count, float value, const Vec3* pivot, const float* weights, Actor* target,
                const Vec3* normals) override;

    int32_t waveType = kWaveRadial;
    float phase = 0.0f;           // twice the phase channel's value
    float frequencyNoise = 0.0f;
    float amplitudeNoise = 0.0f;
    float amplitude = 0.1f;
    float stretch = 0.0f;
    float wavelength = 0.1f;
    float turbulence = 0.0f;
    float offset = 0.5f;
    float squareWeight = 0.0f;
    float sinusoidalWeight = 0.0f;
    float triangularWeight = 0.0f;
};
