/*
 * Stores a morph as a sparse list and adds it to a mesh in proportion to the channel's value. The
 * arrays deltas and deltaIndices run in parallel: entry k of one is the offset for the vertex
 * numbered in entry k of the other, and deltaCount says how many are in use. The list is filled in
 * one go by comparing a target mesh with the base mesh, or entry by entry through AddDelta. Deform
 * reads it, and works on a mesh with exactly vertexCount vertices.
 */
#include "engine/channels/MorphChannel.h"

#include <cmath>
#include <cstring>

#include "engine/actors/Actor.h"
#include "engine/math/Geometry.h"
#include "engine/port/DynArray.h"

namespace {

// Vertices closer than this to the mesh on every axis carry no offset.
constexpr float kSmallestOffset = kSmallestMorphDelta;

}  // namespace

TargetGeomChannel::~TargetGeomChannel() { FreeDeltas(); }

// Clearing the pointers and the count makes a repeated call harmless and lets a refill start at
// entry 0.
void TargetGeomChannel::FreeDeltas() {
    if (deltas) DynArray::Free(deltas);
    if (deltaIndices) DynArray::Free(deltaIndices);
    deltas = nullptr;
    deltaIndices = nullptr;
    deltaCount = 0;
}

// baseActor has to be set before the target is measured, since the offsets are taken against its
// mesh. The result reports on Init alone, not on whether the target was accepted.
bool TargetGeomChannel::InitWithGeometry(const char* name, int32_t tagValue, int32_t kindNumber, Actor* actor,
                                         uint32_t initialFlags, const Geometry* target) {
    const bool made = Channel::Init(name, tagValue, kindNumber, actor, initialFlags);
    baseActor = actor;
    FreeDeltas();
    if (target) SetDeltasFromGeometry(target);
    return made;
}

// Makes room for n entries but leaves deltaCount to the caller. Both new arrays are obtained
// before the old ones are freed, so a failure returns false with the existing entries intact.
bool TargetGeomChannel::ResizeEntries(int32_t n) {
    if (deltas && deltaIndices && DynArray::Capacity(deltas) >= n && DynArray::Capacity(deltaIndices) >= n) {
        SetEntryCount(n);
        return true;
    }
    // Room for about half as many again, so that one-by-one adds stay cheap.
    const int32_t spare = n / 2 + 8;
    // For n = 20 the spare is 20 / 2 + 8 = 18 entries.
    auto* newDeltas = DynArray::CreateWithGrowStepOf<Vec3>(n, spare);
    auto* newIndices = DynArray::CreateWithGrowStepOf<int32_t>(n, spare);
    if (!newDeltas || !newIndices) {
        if (newDeltas) DynArray::Free(newDeltas);
        if (newIndices) DynArray::Free(newIndices);
        return false;
    }
    const int32_t kept = deltaCount < n ? deltaCount : n;
    // On the first add there are no old arrays to copy from, and kept is 0.
    if (kept > 0) {
        std::memcpy(newDeltas, deltas, sizeof(Vec3) * static_cast<size_t>(kept));
        std::memcpy(newIndices, deltaIndices, sizeof(int32_t) * static_cast<size_t>(kept));
    }
    if (deltas) DynArray::Free(deltas);
    if (deltaIndices) DynArray::Free(deltaIndices);
    deltas = newDeltas;
    deltaIndices = newIndices;
    return true;
}

void TargetGeomChannel::SetEntryCount(int32_t n) {
    // Within the capacity the arrays stay where they are.
    if (void* d = DynArray::Resize(deltas, n)) deltas = static_cast<Vec3*>(d);
    if (void* i = DynArray::Resize(deltaIndices, n)) deltaIndices = static_cast<int32_t*>(i);
}

// A linear search that returns the first match. Nothing in AddDelta stops a vertex from being
// entered twice; the lookups then reach the first entry, while Deform adds both.
int32_t TargetGeomChannel::FindEntry(int32_t vertex) const {
    for (int32_t k = 0; k < deltaCount; ++k)
        if (deltaIndices[k] == vertex) return k;
    return -1;
}

bool TargetGeomChannel::AddDelta(int32_t vertex, const Vec3& offset) {
    const Vec3 copy = offset;  // offset may lie in the arrays that move
    if (!ResizeEntries(deltaCount + 1)) return false;
    deltas[deltaCount] = copy;
    deltaIndices[deltaCount] = vertex;
    ++deltaCount;
    return true;
}

// Closes the gap in both arrays so that the pairs stay aligned and in order: removing entry 1 of 5
// moves three entries down. A vertex without an entry is ignored.
void TargetGeomChannel::RemoveDelta(int32_t vertex) {
    const int32_t k = FindEntry(vertex);
    if (k < 0) return;
    const auto later = static_cast<size_t>(deltaCount - k - 1);
    std::memmove(deltas + k, deltas + k + 1, sizeof(Vec3) * later);
    std::memmove(deltaIndices + k, deltaIndices + k + 1, sizeof(int32_t) * later);
    --deltaCount;
    SetEntryCount(deltaCount);
}

// Changes an existing entry; a vertex that has none is not added.
void TargetGeomChannel::SetDelta(int32_t vertex, const Vec3& offset) {
    if (Vec3* d = GetDelta(vertex)) *d = offset;
}

// The pointer leads into the array itself, so do not keep it across a call that adds, removes or
// refills entries, which may move or free the storage.
Vec3* TargetGeomChannel::GetDelta(int32_t vertex) {
    const int32_t k = FindEntry(vertex);
    return k >= 0 ? &deltas[k] : nullptr;
}

// Returns 0 on success and 1 otherwise. A null target empties the channel yet also returns 1,
// whereas a missing mesh or a different vertex count returns before anything is changed.
int32_t TargetGeomChannel::SetDeltasFromGeometry(const Geometry* target) {
    if (!target) {
        vertexCount = 0;
        FreeDeltas();
        return 1;
    }
    // A channel made by Init (as the reader makes it) measures against its
    // owner's mesh.
    const Actor* base = baseActor ? baseActor : ownerActor;
    const Geometry* mesh = base ? base->geometry : nullptr;
    if (!mesh || !mesh->vertices || !target->vertices) return 1;
    if (target->vertexCount != mesh->vertexCount) return 1;
    SetHidden(false);
    vertexCount = target->vertexCount;
    const Vec3* t = target->vertices;
    const Vec3* b = mesh->vertices;
    // One axis reaching the threshold is enough, and the offset is then stored in full, small
    // components included.
    auto differs = [&](int32_t i) {
        return std::fabs(t[i].x - b[i].x) >= kSmallestOffset || std::fabs(t[i].y - b[i].y) >= kSmallestOffset ||
               std::fabs(t[i].z - b[i].z) >= kSmallestOffset;
    };
    // The first pass counts and the second fills arrays of exactly that size, so both must use the
    // same test.
    int32_t count = 0;
    for (int32_t i = 0; i < vertexCount; ++i)
        if (differs(i)) ++count;
    FreeDeltas();
    // A target that matches the mesh is a success with no entries and no arrays.
    if (count == 0) return 0;
    deltas = DynArray::CreateWithGrowStepOf<Vec3>(count, 0);
    deltaIndices = DynArray::CreateWithGrowStepOf<int32_t>(count, 0);
    if (!deltas || !deltaIndices) {
        FreeDeltas();
        return 1;
    }
    for (int32_t i = 0; i < vertexCount; ++i) {
        if (!differs(i)) continue;
        deltas[deltaCount] = {t[i].x - b[i].x, t[i].y - b[i].y, t[i].z - b[i].z};
        deltaIndices[deltaCount] = i;
        ++deltaCount;
    }
    return 0;
}

void TargetGeomChannel::SetValue(float v) {
    SetForceLimits(true);
    Channel::SetValue(v);
}

// Offsets are added to whatever the vertices already hold, so the effects of several morphs add
// up. With a value of 0.5, an offset of 2 along x moves the vertex by 1. A mesh of another size is
// left as it is.
void TargetGeomChannel::Deform(Vec3* vertices, int32_t count, void*) {
    SetForceLimits(true);
    if (!vertices || count != vertexCount) return;
    float w = 0.0f;
    GetValue(&w);
    if (w == 0.0f) return;
    const auto limit = static_cast<uint32_t>(count);
    const int32_t* indices = deltaIndices;
    const Vec3* offsets = deltas;
    for (int32_t k = 0; k < deltaCount; ++k) {
        // Indices come from files: one outside the mesh (negative ones wrap
        // past the limit) is skipped.
        const auto i = static_cast<uint32_t>(indices[k]);
        if (i >= limit) continue;
        Vec3& p = vertices[i];
        p.x += w * offsets[k].x;
        p.y += w * offsets[k].y;
        p.z += w * offsets[k].z;
    }
}

// The entries are kept while the channel is hidden, so a later geometry with the matching vertex
// count brings it back unchanged. A null geometry hides it.
void TargetGeomChannel::OnGeometryChanged(Geometry* geometry) {
    SetHidden(!(geometry && geometry->vertexCount == vertexCount));
}
