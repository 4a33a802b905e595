// TargetGeomChannel ("targetGeom"): a morph target. A sparse list of
// per-vertex offsets from an actor's undeformed mesh to a target shape;
// deforming adds weight x offset to every listed vertex. The offsets are
// built by comparing a target vertex set with the mesh, or added one by one
// (the "d" lines of a channel block). A morph whose vertex count no longer
// matches the actor's mesh is hidden and moves nothing.
#pragma once

#include <cstdint>

#include "engine/channels/Channel.h"
#include "engine/scene/TypeCode.h"

struct Geometry;

// A delta component of smaller magnitude counts as zero.
inline constexpr float kSmallestMorphDelta = 1e-6f;

class TargetGeomChannel : public Channel {
public:
    static constexpr TypeCode kCode = kTargetGeomChannelCode;
    TargetGeomChannel() : Channel(kCode, nullptr) {}
    ~TargetGeomChannel() override;

    // Channel::Init, baseActor = actor, no offsets; then the offsets from
    // target when one is given. False when Init fails.
    virtual bool InitWithGeometry(const char* name, int32_t tagValue, int32_t kindNumber, Actor* actor,
                                  uint32_t initialFlags, const Geometry* target);
    // Removes the vertex's entry (later entries move down); nothing when it
    // has none.
    virtual void RemoveDelta(int32_t vertex);
    // Appends an entry (no check for an existing one of that vertex). False
    // when the arrays cannot grow; the entries held stay.
    virtual bool AddDelta(int32_t vertex, const Vec3& offset);
    // Overwrites the vertex's offset; nothing when it has none.
    virtual void SetDelta(int32_t vertex, const Vec3& offset);
    // The vertex's offset, or null when it has none.
    virtual Vec3* GetDelta(int32_t vertex);

    // Offsets from target against the mesh of baseActor (the owner actor when
    // baseActor is unset): an entry for every vertex that differs by at least
    // 1e-6 on some axis. 0 when offsets were built; 1 when nothing was built
    // (null target: all offsets dropped; no actor or mesh, or another vertex
    // count: nothing changes).
    int32_t SetDeltasFromGeometry(const Geometry* target);

    // A morph weight always respects its limits.
    void SetValue(float v) override;
    // Adds weight x offset to each listed vertex when count equals
    // vertexCount; entries whose index lies outside the vertices are skipped.
    void Deform(Vec3* vertices, int32_t count, void* extra) override;
    // Shown when geometry has vertexCount vertices, hidden otherwise.
    void OnGeometryChanged(Geometry* geometry) override;

    Actor* baseActor = nullptr;     // not owned
    Vec3* deltas = nullptr;         // DynArray, parallel to deltaIndices
    int32_t* deltaIndices = nullptr;  // DynArray
    int32_t vertexCount = 0;
    int32_t deltaCount = 0;

    // --- Channel-block reading (engine/scenefile/MorphTargetSubBlocks.cpp) ---
    // The entry count a channel block announced ("indexes"): the sparse "d"
    // lines fill up to it. The arrays grow with the lines read, never ahead
    // to a count from a file; deltaCount stays the number of entries held.
    int32_t announcedCount = 0;

private:
    void FreeDeltas();
    // Both arrays hold n entries, the first deltaCount kept; false (nothing
    // changed) when memory is short.
    bool ResizeEntries(int32_t n);
    int32_t FindEntry(int32_t vertex) const;
    // The used count of both arrays, within their capacity.
    void SetEntryCount(int32_t n);
};
