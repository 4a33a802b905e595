// The channels that connect an actor to something outside itself:
// - DeformerPropChannel ("deformerPropChan"): sits at the front of the
//   channel list of each actor a deformer prop deforms; keeps one weight
//   buffer per zone of the deformer, combines them per vertex and hands the
//   owner's vertices to the deformer with its value as the blend;
// - the hand-pose channels ("handGrasp", "thumbGrasp", "handSpread"): while
//   a driver edit is under way, a change of value curls the fingers, curls
//   the thumb or spreads the fingers by keying the finger parts' rotations.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "engine/channels/Channel.h"
#include "engine/scene/TypeCode.h"

class DeformerProp;
class ZoneProp;
struct Geometry;

// Below this magnitude a deformer-prop channel leaves the mesh alone.
inline constexpr float kDeformerMinimumValue = 0.00001f;

// One zone of a deformer-prop channel.
struct DeformerZoneRecord {
    ZoneProp* zone = nullptr;   // not owned
    float* weights = nullptr;   // DynArray, one per vertex, owned
    int32_t zoneMode = 1;       // written back with the zone
};

class DeformerPropChannel : public Channel {
public:
    static constexpr TypeCode kCode = kDeformerPropChannelCode;
    DeformerPropChannel() : Channel(kCode, nullptr) {}
    // Every zone removed, the channel out of its deformer, buffers freed.
    ~DeformerPropChannel() override;

    // Channel::Init, a new zone list, value 1 at every key, initValue 1,
    // tracking scale 0.005.
    bool Init(const char* name, int32_t tag, int32_t kind, Actor* actor, uint32_t initialFlags) override;
    // Drops a going deformer or zone.
    void RemoveDependant(ListOwnerBase* object) override;
    // With the owner's bend flag, a deformer and vertex count equal to the
    // one the weights were built for: the zone weights refreshed, then the
    // deformer's Deform with the channel's value (nothing near 0). extra is
    // the pivot (a Vec3).
    void Deform(Vec3* vertices, int32_t count, void* extra) override;
    // Every zone buffer sized to the mesh; the normals rebuilt while kept.
    void OnGeometryChanged(Geometry* geometry) override;
    // Names the deformer; with one, the deformer refers to this channel and
    // to the owner, and enters the channel in its list.
    void SetDeformerProp(DeformerProp* prop);
    // A record (zone, zero weights sized to the owner's mesh, mode), once per
    // zone; the zone refers to this channel.
    void AddZone(ZoneProp* zone, int32_t mode);
    void RemoveZone(ZoneProp* zone);
    // RemoveZone for an object that may be part-way through its
    // destruction: compared and unlinked only.
    void ForgetZone(ListOwnerBase* zone);
    // Keeps per-vertex normals of the owner's mesh for the deformer.
    void SetKeepNormals(bool keep);
    // Every zone's weights from the mesh, then the combination: none gives
    // 1 everywhere, one lends its buffer, two or more take the per-vertex
    // maximum (a vertex inside any zone is deformed as much as its strongest
    // zone says).
    virtual void UpdateZoneWeights(const Geometry* geometry);

    int32_t ZoneRecordCount() const { return zones ? zones->Count() : 0; }
    DeformerZoneRecord* ZoneRecordAt(int32_t position) const {
        return zones ? static_cast<DeformerZoneRecord*>(zones->GetAt(position)) : nullptr;
    }
    DeformerZoneRecord* FindZoneRecord(const ZoneProp* zone) const;

    ObjList* zones = nullptr;              // owned, with its records
    DeformerProp* deformerProp = nullptr;  // linked both ways
    int32_t vertexCount = 0;
    float* zoneWeights = nullptr;   // DynArray; owned unless weightsBorrowed
    Vec3* vertexNormals = nullptr;  // DynArray, owned
    uint8_t weightsBorrowed = 0;
    uint8_t keepNormals = 0;

private:
    void DropZoneWeights();
    // An owned zoneWeights of vertexCount floats (contents undefined); false
    // when it cannot be had.
    bool OwnZoneWeights();

    // The zones that have a record (one each): a channel of many zones adds
    // and forgets each without a walk of the records.
    std::unordered_set<const ListOwnerBase*> recordedZones_;
    // Position of zone's record, 0 when it has none.
    int32_t ZoneRecordPosition(const ListOwnerBase* zone) const;
};

// What a hand-pose channel does to the owner's finger parts.
enum class HandPoseMode : uint8_t { Grasp, Thumb, Spread };

// The hand-pose walks: children first, then the actor itself by name; d = 0
// or a null actor does nothing.
void HandPoseWalk(Actor* actor, float d, HandPoseMode mode);

class HandPoseChannelBase : public Channel {
public:
    HandPoseChannelBase(TypeCode code, HandPoseMode poseMode) : Channel(code, nullptr), mode(poseMode) {}
    // Channel::Init with the driver bit; the last applied value starts at
    // the initial value.
    bool Init(const char* name, int32_t one, int32_t kindNumber, Actor* actor, uint32_t initialFlags) override;
    // During a driver edit only: turns the fingers by the change since the
    // last applied value (a value of 0 is skipped), then the base apply.
    void Apply(float weight) override;
    // initValue, which also becomes the last applied value.
    void ResetValue() override;
    const HandPoseMode mode;
};

// "handGrasp" (0x80038), "thumbGrasp" (0x80039), "handSpread" (0x8003A).
template <TypeCode Code>
class HandPoseChannel : public HandPoseChannelBase {
public:
    static constexpr TypeCode kCode = Code;
    HandPoseChannel()
        : HandPoseChannelBase(Code, Code == kHandGraspChannelCode    ? HandPoseMode::Grasp
                                    : Code == kThumbGraspChannelCode ? HandPoseMode::Thumb
                                                                     : HandPoseMode::Spread) {}
};
