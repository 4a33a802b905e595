/*
 * Passes an actor's vertices to a deformer with one weight per vertex, and turns finger joints
 * when a hand-pose value changes. In the first part, zones enter and leave through AddZone and
 * ForgetZone, and each Deform has UpdateZoneWeights refill the zone buffers and combine them into
 * zoneWeights. That pointer is either an owned buffer or borrowed from a single zone's record, and
 * weightsBorrowed decides whether it may be freed. In the second part, Apply takes the change
 * since resetValue, and HandPoseWalk scales it by a table entry for each named finger part and
 * keys the result.
 */
#include "engine/channels/DeformerPropChannels.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorTreeWalk.h"
#include "engine/actors/ActorKinds.h"
#include "engine/channels/ChannelState.h"
#include "engine/channels/KeyTrack.h"
#include "engine/figures/DeformerProps.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"
#include "engine/math/Geometry.h"
#include "engine/math/GeometryNormals.h"
#include "engine/port/DynArray.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {

constexpr float kDeformerTrackingScale = 0.005f;

int32_t MeshVertexCount(const Geometry* geometry) { return geometry ? geometry->vertexCount : 0; }

// A zero-filled buffer of count floats in place of *buffer (kept when it
// already has that count).
void ZeroedWeights(float*& buffer, int32_t count) {
    // The count is compared exactly, so a buffer that is kept has one float per vertex. Otherwise
    // the old block is freed and buffer may end up null; UpdateZoneWeights tries again for such a
    // record.
    if (buffer && DynArray::Count(buffer) == count) {
        std::fill(buffer, buffer + count, 0.0f);
        return;
    }
    DynArray::Free(buffer);
    buffer = DynArray::CreateOf<float>(std::max(count, 0), 0);
}

}  // namespace

// DeformerPropChannel: links.

bool DeformerPropChannel::Init(const char* name, int32_t tagValue, int32_t kindNumber, Actor* actor,
                               uint32_t initialFlags) {
    const bool made = Channel::Init(name, tagValue, kindNumber, actor, initialFlags);
    // A second Init keeps the existing list and its records. If the list cannot be had, the result
    // still comes from Channel::Init alone, and AddZone does nothing while zones is null.
    if (!zones) {
        zones = new (std::nothrow) ObjList;
        if (!zones) OutOfMemoryFlag() = 1;
    }
    SetValueAtAllKeys(1.0f);
    SetInitValue(1.0f);
    SetTrackingScale(kDeformerTrackingScale);
    return made;
}

DeformerPropChannel::~DeformerPropChannel() {
    if (zones) {
        // Runs from the back because RemoveZone takes the record out of the list, which would
        // shift the positions still to be visited.
        for (int32_t i = zones->Count(); i >= 1; --i)
            if (DeformerZoneRecord* record = ZoneRecordAt(i)) RemoveZone(record->zone);
        delete zones;
        zones = nullptr;
    }
    if (deformerProp) deformerProp->RemoveDeformerChannel(this);
    DropZoneWeights();
    DynArray::Free(vertexNormals);
    vertexNormals = nullptr;
}

void DeformerPropChannel::SetDeformerProp(DeformerProp* prop) {
    deformerProp = prop;
    if (!prop) return;
    // The references let RemoveDependant clear deformerProp when the deformer goes. The owner is
    // entered only if ownerActor is already set, so Init belongs before this call.
    prop->AddReference(this);
    if (ownerActor) prop->AddReference(ownerActor);
    prop->AddDeformerChannel(this);
}

void DeformerPropChannel::RemoveDependant(ListOwnerBase* object) {
    // The object may be part-way through its destruction: compare only.
    if (object && object == static_cast<ListOwnerBase*>(deformerProp)) deformerProp = nullptr;
    ForgetZone(object);
    Channel::RemoveDependant(object);
}

DeformerZoneRecord* DeformerPropChannel::FindZoneRecord(const ZoneProp* zone) const {
    const int32_t at = ZoneRecordPosition(zone);
    return at ? ZoneRecordAt(at) : nullptr;
}

// The set answers for zones without a record, so only a known zone costs a walk. With five records
// the positions are tried in the order 1, 5, 2, 4, 3. Positions start at 1, which leaves 0 free
// for "none".
int32_t DeformerPropChannel::ZoneRecordPosition(const ListOwnerBase* zone) const {
    if (!zones || !zone || !recordedZones_.contains(zone)) return 0;
    // From both ends: zones are added in order and mostly forgotten in that
    // order or the reverse.
    for (int32_t low = 1, high = zones->Count(); low <= high; ++low, --high) {
        if (const auto* record = ZoneRecordAt(low); record && static_cast<const ListOwnerBase*>(record->zone) == zone)
            return low;
        if (const auto* record = ZoneRecordAt(high); record && static_cast<const ListOwnerBase*>(record->zone) == zone)
            return high;
    }
    return 0;
}

// Keeps recordedZones_ and zones in step: each failure after the insert erases the zone again, so
// that a later attempt is not taken for a duplicate. A zone already recorded keeps its first mode.
void DeformerPropChannel::AddZone(ZoneProp* zone, int32_t mode) {
    // Noted first: a set that cannot grow throws before anything changed.
    if (!zones || !zone || !recordedZones_.insert(zone).second) return;
    auto* record = new (std::nothrow) DeformerZoneRecord;
    if (!record) {
        recordedZones_.erase(zone);
        OutOfMemoryFlag() = 1;
        return;
    }
    record->zone = zone;
    record->zoneMode = mode;
    vertexCount = MeshVertexCount(ownerActor ? ownerActor->geometry : nullptr);
    ZeroedWeights(record->weights, vertexCount);
    const int32_t before = zones->Count();
    // An unchanged count means that the list did not take the record, which then still belongs to
    // this method.
    if (zones->Append(record) == before) {
        DynArray::Free(record->weights);
        delete record;
        recordedZones_.erase(zone);
        return;
    }
    zone->AddReference(this);
    // The borrowed buffer belongs to another zone's record, so only the pointer is dropped. With a
    // second zone the combination needs a buffer of its own.
    if (weightsBorrowed) {
        zoneWeights = nullptr;
        weightsBorrowed = 0;
    }
}

void DeformerPropChannel::RemoveZone(ZoneProp* zone) {
    if (!zones || !zone) return;
    // ForgetZone returns early for a zone without a record, so the unlinking below also covers
    // that case. The zone must still be alive here, since it is used after its record is gone.
    ForgetZone(zone);
    zone->UnlinkReference(this);
    UnlinkReference(zone);
    DropZoneWeights();
}

// Works through the base class and address comparison alone, as RemoveDependant hands in any
// object that goes, whether or not it is a zone.
void DeformerPropChannel::ForgetZone(ListOwnerBase* zone) {
    const int32_t at = ZoneRecordPosition(zone);
    if (!at) return;
    DeformerZoneRecord* record = ZoneRecordAt(at);
    zones->RemoveAt(at);
    recordedZones_.erase(zone);
    // Cleared before the record's buffer is freed, so that zoneWeights does not name freed memory
    // during the unlinking that follows.
    if (weightsBorrowed && zoneWeights == record->weights) {
        zoneWeights = nullptr;
        weightsBorrowed = 0;
    }
    DynArray::Free(record->weights);
    delete record;
    zone->UnlinkReference(this);
    UnlinkReference(zone);
    DropZoneWeights();
}

// Weights and normals.

void DeformerPropChannel::DropZoneWeights() {
    // A borrowed buffer is freed with its record; freeing it here as well would free it twice.
    if (!weightsBorrowed) DynArray::Free(zoneWeights);
    zoneWeights = nullptr;
    weightsBorrowed = 0;
}

// Never writes into a borrowed buffer, which would overwrite that zone's own weights. The contents
// are left undefined, so UpdateZoneWeights fills the whole buffer in both of its uses.
bool DeformerPropChannel::OwnZoneWeights() {
    if (weightsBorrowed || !zoneWeights || DynArray::Count(zoneWeights) != vertexCount) {
        DropZoneWeights();
        zoneWeights = DynArray::CreateOf<float>(vertexCount, 0);
    }
    return zoneWeights != nullptr;
}

void DeformerPropChannel::SetKeepNormals(bool keep) {
    keepNormals = keep ? 1 : 0;
    if (keep) {
        // Builds the normals at once if there is a mesh. It also zeroes the zone weights, which
        // does no harm because Deform computes them again before use.
        OnGeometryChanged(ownerActor ? ownerActor->geometry : nullptr);
    } else {
        DynArray::Free(vertexNormals);
        vertexNormals = nullptr;
    }
}

void DeformerPropChannel::OnGeometryChanged(Geometry* geometry) {
    vertexCount = MeshVertexCount(geometry);
    for (int32_t i = 1; i <= ZoneRecordCount(); ++i)
        if (DeformerZoneRecord* record = ZoneRecordAt(i)) ZeroedWeights(record->weights, vertexCount);
    // A borrowed pointer may name a buffer that just moved; the combination
    // is made again before the next deformation.
    DropZoneWeights();
    if (!keepNormals || !geometry) return;
    Vec3* polygonNormals = DynArray::CreateOf<Vec3>(geometry->polygonCount, 0);
    if (!polygonNormals) return;
    ComputePolygonNormals(geometry, polygonNormals);
    // The previous normals are handed in and replaced by whatever comes back. If the polygon
    // normals could not be had, the old ones stay, and Deform passes them on only when their count
    // fits.
    vertexNormals = ComputeVertexNormals(geometry, polygonNormals, vertexNormals);
    DynArray::Free(polygonNormals);
}

void DeformerPropChannel::UpdateZoneWeights(const Geometry* geometry) {
    const int32_t count = MeshVertexCount(geometry);
    vertexCount = count;
    if (!geometry || !geometry->vertices || count <= 0) return;
    for (int32_t i = 1; i <= ZoneRecordCount(); ++i) {
        DeformerZoneRecord* record = ZoneRecordAt(i);
        if (!record) continue;
        if (!record->weights || DynArray::Count(record->weights) != count) {
            // ZeroedWeights is about to free this buffer, so a borrowed pointer to it has to go
            // first.
            if (weightsBorrowed && zoneWeights == record->weights) {
                zoneWeights = nullptr;
                weightsBorrowed = 0;
            }
            ZeroedWeights(record->weights, count);
            if (!record->weights) continue;
        }
        if (record->zone) record->zone->ComputeZoneWeights(geometry->vertices, count, record->weights, ownerActor);
    }

    const int32_t zoneCount = ZoneRecordCount();
    if (zoneCount == 1) {
        DeformerZoneRecord* only = ZoneRecordAt(1);
        // Frees an owned combination left from a time with no zone or several, before the pointer
        // is taken over by the borrowed buffer. If the record has no weights, zoneWeights stays
        // null and Deform stops.
        DropZoneWeights();
        if (only && only->weights) {
            zoneWeights = only->weights;
            weightsBorrowed = 1;
        }
        return;
    }
    if (!OwnZoneWeights()) return;
    if (zoneCount == 0) {
        std::fill(zoneWeights, zoneWeights + count, 1.0f);
        return;
    }
    // Two or more zones: the strongest zone at each vertex.
    std::fill(zoneWeights, zoneWeights + count, 0.0f);
    // Zone weights of 0.3 and 0.8 at a vertex give 0.8, not their sum. As the buffer starts at 0,
    // a negative weight counts as 0 here.
    for (int32_t i = 1; i <= zoneCount; ++i) {
        const DeformerZoneRecord* record = ZoneRecordAt(i);
        if (!record || !record->weights) continue;
        for (int32_t v = 0; v < count; ++v) zoneWeights[v] = std::max(zoneWeights[v], record->weights[v]);
    }
}

void DeformerPropChannel::Deform(Vec3* vertices, int32_t count, void* extra) {
    if (!deformerProp || !ownerActor || !vertices || !(ownerActor->flags & kActorBend)) return;
    const Geometry* mesh = ownerActor->geometry;
    // Weights not built yet (a channel made after its actor's mesh): build
    // them for the mesh now.
    if (vertexCount == 0 && !zoneWeights) vertexCount = MeshVertexCount(mesh);
    // A mesh that changed size without OnGeometryChanged ends here, before a buffer is touched.
    if (count != vertexCount) return;
    // The weights are measured on the mesh's own vertices, not on the array handed in, and afresh
    // at each call. The call also sets vertexCount from the mesh, which is why the count is
    // compared again below.
    UpdateZoneWeights(mesh);
    // The weights must cover every vertex handed in.
    if (count != vertexCount || !zoneWeights || DynArray::Count(zoneWeights) < count) return;
    float v = 0.0f;
    GetValue(&v);
    // Unlike the test for a positive value in a curve channel, this lets negative values through;
    // only the narrow band around 0 is skipped.
    if (v > -kDeformerMinimumValue && v < kDeformerMinimumValue) return;
    const Vec3* normals = vertexNormals && DynArray::Count(vertexNormals) == count ? vertexNormals : nullptr;
    deformerProp->Deform(vertices, count, v, static_cast<const Vec3*>(extra), zoneWeights, ownerActor, normals);
}

// Hand-pose channels.

namespace {

struct HandPoseEntry {
    const char* name;
    HandPoseMode mode;
    float sign;
    float factorBelow;  // factor when d < 0
    float factorAbove;  // factor when d > 0
};

// The turn is sign times factor times d. For a grasp of 10, rIndex1 turns by 9 and lIndex1 by -9;
// for -10 they turn by -10 and 10. For a spread of 10, rIndex1, rMid1, rRing1 and rPinky1 turn by
// 10, 5, -5 and -10. Some names stand under both Grasp and Spread, so an entry is found by mode
// and name together.
constexpr HandPoseEntry kHandPoseEntries[] = {
    {"rIndex1", HandPoseMode::Grasp, 1.0f, 1.0f, 0.9f},  {"rMid1", HandPoseMode::Grasp, 1.0f, 1.0f, 0.9f},
    {"rRing1", HandPoseMode::Grasp, 1.0f, 1.0f, 0.9f},   {"rPinky1", HandPoseMode::Grasp, 1.0f, 1.0f, 0.9f},
    {"rIndex2", HandPoseMode::Grasp, 1.0f, 1.0f, 1.0f},  {"rMid2", HandPoseMode::Grasp, 1.0f, 1.0f, 1.0f},
    {"rRing2", HandPoseMode::Grasp, 1.0f, 1.0f, 1.0f},   {"rPinky2", HandPoseMode::Grasp, 1.0f, 1.0f, 1.0f},
    {"rIndex3", HandPoseMode::Grasp, 1.0f, 0.9f, 1.0f},  {"rMid3", HandPoseMode::Grasp, 1.0f, 0.9f, 1.0f},
    {"rRing3", HandPoseMode::Grasp, 1.0f, 0.9f, 1.0f},   {"rPinky3", HandPoseMode::Grasp, 1.0f, 0.9f, 1.0f},
    {"lIndex1", HandPoseMode::Grasp, -1.0f, 1.0f, 0.9f}, {"lMid1", HandPoseMode::Grasp, -1.0f, 1.0f, 0.9f},
    {"lRing1", HandPoseMode::Grasp, -1.0f, 1.0f, 0.9f},  {"lPinky1", HandPoseMode::Grasp, -1.0f, 1.0f, 0.9f},
    {"lIndex2", HandPoseMode::Grasp, -1.0f, 1.0f, 1.0f}, {"lMid2", HandPoseMode::Grasp, -1.0f, 1.0f, 1.0f},
    {"lRing2", HandPoseMode::Grasp, -1.0f, 1.0f, 1.0f},  {"lPinky2", HandPoseMode::Grasp, -1.0f, 1.0f, 1.0f},
    {"lIndex3", HandPoseMode::Grasp, -1.0f, 0.9f, 1.0f}, {"lMid3", HandPoseMode::Grasp, -1.0f, 0.9f, 1.0f},
    {"lRing3", HandPoseMode::Grasp, -1.0f, 0.9f, 1.0f},  {"lPinky3", HandPoseMode::Grasp, -1.0f, 0.9f, 1.0f},
    {"rThumb1", HandPoseMode::Thumb, -1.0f, 1.0f, 0.9f}, {"rThumb2", HandPoseMode::Thumb, -1.0f, 1.0f, 1.0f},
    {"rThumb3", HandPoseMode::Thumb, -1.0f, 0.9f, 1.0f}, {"lThumb1", HandPoseMode::Thumb, 1.0f, 1.0f, 0.9f},
    {"lThumb2", HandPoseMode::Thumb, 1.0f, 1.0f, 1.0f},  {"lThumb3", HandPoseMode::Thumb, 1.0f, 0.9f, 1.0f},
    {"rIndex1", HandPoseMode::Spread, 1.0f, 1.0f, 1.0f}, {"rMid1", HandPoseMode::Spread, 1.0f, 1.0f, 0.5f},
    {"rRing1", HandPoseMode::Spread, -1.0f, 1.0f, 0.5f}, {"rPinky1", HandPoseMode::Spread, -1.0f, 1.0f, 1.0f},
    {"lIndex1", HandPoseMode::Spread, -1.0f, 1.0f, 1.0f}, {"lMid1", HandPoseMode::Spread, -1.0f, 1.0f, 0.5f},
    {"lRing1", HandPoseMode::Spread, 1.0f, 1.0f, 0.5f},  {"lPinky1", HandPoseMode::Spread, 1.0f, 1.0f, 1.0f},
};

// The rotation channel a pose turns: the last axis of the rotation order
// (finger curl), the y rotation (thumb) or the middle axis (spread).
Channel* PoseChannel(const Actor* actor, HandPoseMode mode) {
    // order holds axis numbers and rotations is indexed by axis, not by place in the order: with
    // order 2, 0, 1 a grasp takes rotations[1] and a spread rotations[0]. The result can be null,
    // which the caller checks.
    int32_t order[3] = {0, 1, 2};
    Channel* rotations[3] = {};
    actor->GetRotationOrder(order, &rotations[0], &rotations[1], &rotations[2]);
    const int32_t axis = mode == HandPoseMode::Thumb ? 1 : mode == HandPoseMode::Grasp ? order[2] : order[1];
    return axis >= 0 && axis < 3 ? rotations[axis] : nullptr;
}

// Adds delta to the channel with limits forced, then keys the current frame.
void TurnBy(Channel* channel, float delta) {
    SceneState& sceneState = GetSceneState();
    // UseLimits is shared scene state, so the old setting is put back as soon as the value is set.
    const uint8_t useLimits = sceneState.UseLimits;
    sceneState.UseLimits = 1;
    float current = 0.0f;
    channel->GetValue(&current);
    channel->SetValue(current + delta);
    sceneState.UseLimits = useLimits;
    if (channel->keyTrack) channel->keyTrack->AddKey(static_cast<int32_t>(CurrentMovieFrame()));
}

}  // namespace

void HandPoseWalk(Actor* actor, float d, HandPoseMode mode) {
    if (!actor || d == 0.0f) return;
    // Children before their parent, with a stack of its own.
    WalkActorTree(actor, AnyActor, [](Actor*) { return true; }, [d, mode](Actor* a) {
        for (const HandPoseEntry& entry : kHandPoseEntries) {
            if (entry.mode != mode || !ActorNameMatches(a, entry.name)) continue;
            const float factor = d < 0.0f ? entry.factorBelow : entry.factorAbove;
            if (Channel* channel = PoseChannel(a, mode)) TurnBy(channel, entry.sign * factor * d);
            // Leaves the lambda for this actor only, at its first matching entry; the walk goes on
            // with the other actors.
            return;
        }
    });
}

bool HandPoseChannelBase::Init(const char* name, int32_t one, int32_t kindNumber, Actor* actor,
                               uint32_t initialFlags) {
    const bool made = Channel::Init(name, one, kindNumber, actor, initialFlags | kChannelHandPoseSetup);
    // Read after Channel::Init, so that the first Apply measures its change from the initial value
    // of this set-up.
    resetValue = initValue;
    return made;
}

void HandPoseChannelBase::Apply(float weight) {
    if (!GetChannelState().driverEdit) return;
    float v = 0.0f;
    GetValue(&v);
    if (v == 0.0f) return;
    // Only the change is applied, because the fingers already hold the earlier turns: from a
    // resetValue of 0, values of 5 and then 8 turn by 5 and then 3. A value of exactly 0 returned
    // above, leaving resetValue as it was and skipping the base apply.
    const float d = v - resetValue;
    // The walks start at the owner's children, so the owner itself is not turned.
    if (ownerActor && ownerActor->children) {
        for (int32_t i = 1; i <= ownerActor->children->Count(); ++i)
            HandPoseWalk(ActorInList(ownerActor->children, i), d, mode);
    }
    // Stored first: the base apply may remove the channel.
    resetValue = v;
    Channel::Apply(weight);
}

// Both values move together, so the next Apply finds no change and the reset itself turns no
// finger.
void HandPoseChannelBase::ResetValue() {
    SetValue(initValue);
    resetValue = initValue;
}
