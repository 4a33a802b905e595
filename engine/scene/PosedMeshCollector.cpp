/*
 * Copies the posed meshes it is given and passes them to a host callback, one at a time or merged
 * in groups. Without grouping, AddPosedMesh does it all in one call; with grouping it stores the
 * copies and Finish merges them. Parts with a figure name gather until the name changes, which
 * flushes them; objects without one gather until Finish sorts them into trees with the help of the
 * scene's actors. One counter and a pending mark for each kind track what is held. The caller must
 * end with Finish, since the destructor frees a pending group without sending it.
 */
#include "engine/scene/PosedMeshCollector.h"

#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorTreeWalk.h"
#include "engine/figures/Figure.h"
#include "engine/math/Geometry.h"
#include "engine/math/GeometryMaterials.h"
#include "engine/math/GeometryMerge.h"
#include "engine/math/GeometryWeld.h"
#include "engine/math/Triangulate.h"
#include "engine/port/DynArray.h"
#include "engine/scene/FixedText.h"
#include "engine/scene/Scene.h"

namespace {

template <class T>
T* NewArray(int32_t count, int32_t elementSize) {
    return static_cast<T*>(DynArray::Create(count, elementSize, 0));
}

template <class T>
void FreeArray(T*& array) {
    if (array) DynArray::Free(const_cast<void*>(static_cast<const void*>(array)));
    array = nullptr;
}

// A DynArray copy of count Vec3 (zeros where source is null).
Vec3* CopyVectors(const Vec3* source, int32_t count) {
    // Since a null source still gives an array, a null result means only that the allocation
    // failed; AddPosedMesh relies on this.
    auto* copy = NewArray<Vec3>(count, static_cast<int32_t>(sizeof(Vec3)));
    if (copy && source && count > 0) std::memcpy(copy, source, sizeof(Vec3) * static_cast<size_t>(count));
    return copy;
}

void FreePart(Geometry*& mesh, Vec3*& positions, Vec3*& normals) {
    if (mesh) FreeGeometry(mesh);
    mesh = nullptr;
    FreeArray(positions);
    FreeArray(normals);
}

// Holds the three copies of one mesh until they are sent or stored. There is no destructor, so
// each early return must call Free; once the pointers are in the collector's arrays, those own
// them and Free must not be called.
struct PartCopy {
    Geometry* mesh = nullptr;
    Vec3* positions = nullptr;
    Vec3* normals = nullptr;
    void Free() { FreePart(mesh, positions, normals); }
};

// The stored slots by source mesh and name. Actors may share one mesh (props
// naming one OBJ file), so a slot is an actor's when its name is the actor's
// too. Each list rises, with a cursor past the slots already taken.
class SlotIndex {
public:
    SlotIndex(const Geometry* const* sources, const char* names, int32_t count) {
        slots_.reserve(static_cast<size_t>(count));
        for (int32_t s = 0; s < count; ++s) {
            const std::string_view name(names + static_cast<size_t>(s) * kObjectNameBytes);
            // The key views the name inside names rather than copying it, so that array must
            // outlive the index, and each name must end in a null byte within its
            // kObjectNameBytes.
            slots_[Key{sources[s], name}].list.push_back(s);
        }
    }
    // The first slot not taken of the mesh and name, now taken; or -1.
    int32_t Take(const Geometry* mesh, const char* name, bool* taken) {
        const auto it = slots_.find(Key{mesh, name});
        if (it == slots_.end()) return -1;
        // FinishUniverseGroup also marks slots by itself, so the cursor may stand on one already
        // taken. With the list {2, 5} and slot 2 marked there, the cursor moves on and 5 is
        // returned; the next call gives -1.
        Slots& slots = it->second;
        while (slots.next < slots.list.size() && taken[slots.list[slots.next]]) ++slots.next;
        if (slots.next == slots.list.size()) return -1;
        const int32_t s = slots.list[slots.next++];
        taken[s] = true;
        return s;
    }

private:
    struct Key {
        const Geometry* mesh;
        std::string_view name;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return std::hash<const Geometry*>()(k.mesh) * 31u ^ std::hash<std::string_view>()(k.name);
        }
    };
    struct Slots {
        std::vector<int32_t> list;
        size_t next = 0;
    };
    std::unordered_map<Key, Slots, KeyHash> slots_;
};

// Adds the descendants of actor that have a stored slot of their own mesh,
// depth first in child order.
void AddDescendants(const Actor* actor, SlotIndex& index, int32_t* group, int32_t* groupSize, bool* taken) {
    WalkActorTree(const_cast<Actor*>(actor), AnyActor, [&](const Actor* a) {
        // The caller has already put the starting actor's slot in the group.
        if (a == actor || !a->geometry) return true;
        char name[kObjectNameBytes];
        // Cut to the same size as the stored names, so that an overlong name still matches its
        // slot.
        CopyFixedText(name, sizeof name, a->internalName);
        const int32_t s = index.Take(a->geometry, name, taken);
        // A slot can be taken once only, so a group never needs more room than there are slots.
        if (s >= 0) group[(*groupSize)++] = s;
        return true;
    });
}

}  // namespace

PosedMeshCollector::PosedMeshCollector(const HostMeshCounts* host, Scene* scene, HostMeshCallback* callback,
                                       uint32_t options, int32_t cornerLimit)
    : options_(options), cornerLimit_(cornerLimit), callback_(callback), scene_(scene), host_(host) {
    optionA = 0;
    optionB = 1;
    // Without grouping, or without the host's counts, the arrays stay null; a grouping collector
    // then answers -1 to each mesh it would have to store.
    if (!(options_ & kCollectGroup) || !host_) return;
    const int32_t pointer = static_cast<int32_t>(sizeof(void*));
    figureCapacity_ = host_->figurePartCount > 0 ? host_->figurePartCount : 0;
    universeCapacity_ = host_->universePropCount > 0 ? host_->universePropCount : 0;
    // Failed allocations are not reported here; AddPosedMesh checks the arrays before it stores
    // anything.
    partMeshes_ = NewArray<Geometry*>(figureCapacity_, pointer);
    partPositions_ = NewArray<Vec3*>(figureCapacity_, pointer);
    partNormals_ = NewArray<Vec3*>(figureCapacity_, pointer);
    objectMeshes_ = NewArray<Geometry*>(universeCapacity_, pointer);
    objectSources_ = NewArray<const Geometry*>(universeCapacity_, pointer);
    objectNames_ = NewArray<char>(universeCapacity_, kObjectNameBytes);
    objectPositions_ = NewArray<Vec3*>(universeCapacity_, pointer);
    objectNormals_ = NewArray<Vec3*>(universeCapacity_, pointer);
}

PosedMeshCollector::~PosedMeshCollector() {
    if (!(options_ & kCollectGroup)) return;
    if (figurePending_) FreeFigureParts();
    if (universePending_) FreeUniverseSlots();
    FreeArray(partMeshes_);
    FreeArray(partPositions_);
    FreeArray(partNormals_);
    FreeArray(objectMeshes_);
    FreeArray(objectSources_);
    FreeArray(objectNames_);
    FreeArray(objectPositions_);
    FreeArray(objectNormals_);
}

void PosedMeshCollector::FreeFigureParts() {
    for (int32_t i = 0; i < collectedCount_ && i < figureCapacity_; ++i)
        FreePart(partMeshes_[i], partPositions_[i], partNormals_[i]);
    collectedCount_ = 0;
    figurePending_ = 0;
}

void PosedMeshCollector::FreeUniverseSlots() {
    for (int32_t i = 0; i < collectedCount_ && i < universeCapacity_; ++i) {
        FreePart(objectMeshes_[i], objectPositions_[i], objectNormals_[i]);
        // Only the reference is cleared: the source mesh was never owned here.
        objectSources_[i] = nullptr;
    }
    collectedCount_ = 0;
    universePending_ = 0;
}

int32_t PosedMeshCollector::AddPosedMesh(const char* internalName, const char* displayName,
                                         const char* parentInternalName, const char* parentDisplayName,
                                         const char* figureName, Geometry* mesh, const Vec3* positions,
                                         const Vec3* normals) {
    if (!mesh || !(mesh->flags & 1u)) return 0;
    PartCopy part;
    // A copy lets triangulation change the mesh without touching the caller's, and lets a stored
    // group outlive this call.
    part.mesh = CopyGeometry(mesh, kCopyGeometryFlags | kCopyGeometryRecords);
    if (!part.mesh) return -1;
    // There is one position for each vertex, but one normal for each polygon.
    part.positions = CopyVectors(positions, part.mesh->vertexCount);
    part.normals = CopyVectors(normals, part.mesh->polygonCount);
    if (!part.positions || !part.normals) {
        part.Free();
        return -1;
    }

    if (!(options_ & kCollectGroup)) {
        // The normals go by address because splitting polygons changes how many are needed.
        if (options_ & kCollectTriangulate) TriangulateGeometry(part.mesh, cornerLimit_, &part.normals);
        // The host's answer is returned unchanged here, whereas the group flushes count only -1 as
        // a failure.
        const int32_t status =
            callback_ ? callback_->TakeMesh(internalName, displayName, parentInternalName, parentDisplayName,
                                            figureName, part.mesh, part.positions, part.normals)
                      : 0;
        // The copies end here, so the host must not keep these pointers after TakeMesh returns.
        part.Free();
        return status;
    }

    if (!figureName) {
        if (!objectMeshes_ || !objectSources_ || !objectNames_ || !objectPositions_ || !objectNormals_ ||
            collectedCount_ >= universeCapacity_) {
            part.Free();
            return -1;
        }
        universePending_ = 1;
        const int32_t at = collectedCount_++;
        objectMeshes_[at] = part.mesh;
        // Kept as an identity to compare with an actor's geometry: the copy has an address of its
        // own, which no actor refers to.
        objectSources_[at] = mesh;
        CopyFixedText(objectNames_ + static_cast<size_t>(at) * kObjectNameBytes, kObjectNameBytes, internalName);
        objectPositions_[at] = part.positions;
        objectNormals_[at] = part.normals;
        return 0;
    }

    if (!partMeshes_ || !partPositions_ || !partNormals_) {
        part.Free();
        return -1;
    }
    // A part of the figure just flushed starts a new group too: stored
    // without the pending mark it would never be flushed nor freed.
    if (std::strcmp(figureName, currentFigureKey_) != 0 || !figurePending_) {
        // For parts of figures A, A and B, the third call sends the two parts of A as one mesh
        // before B is stored. Pending universe objects are flushed here as well, as both kinds use
        // the same counter. If the flush fails, the new part is refused.
        if (Finish() != 0) {
            part.Free();
            return -1;
        }
        figurePending_ = 1;
        collectedCount_ = 0;
        CopyFixedText(currentFigureKey_, figureName);
        CopyFixedText(groupFigureName_, figureName);
        // Taken from the first part of the group only. The internal name is the fallback for
        // finding the group's actor when no figure with a root actor is found by name.
        CopyFixedText(groupParentInternal_, parentInternalName);
        CopyFixedText(groupParentDisplay_, parentDisplayName);
    }
    if (collectedCount_ >= figureCapacity_) {
        part.Free();
        return -1;
    }
    const int32_t at = collectedCount_++;
    partMeshes_[at] = part.mesh;
    partPositions_[at] = part.positions;
    partNormals_[at] = part.normals;
    return 0;
}

int32_t PosedMeshCollector::Finish() {
    if (universePending_) return FinishUniverseGroup();
    if (figurePending_) return FinishFigureGroup();
    return 0;
}

// Goes through the slots in stored order. Each one whose actor sits directly under the scene's
// root gathers the slots of its descendants, and that group is merged and sent. The work arrays
// have count entries, enough for one group that holds everything. A status other than 0 ends the
// loop, and the arrays are freed on the way out.
int32_t PosedMeshCollector::FinishUniverseGroup() {
    const int32_t count = collectedCount_;
    if (universeCapacity_ < count) return -1;
    const int32_t pointer = static_cast<int32_t>(sizeof(void*));
    auto* groupMeshes = NewArray<Geometry*>(count, pointer);
    if (!groupMeshes) return -2;
    auto* groupPositions = NewArray<Vec3*>(count, pointer);
    if (!groupPositions) {
        FreeArray(groupMeshes);
        return -3;
    }
    auto* groupNormals = NewArray<Vec3*>(count, pointer);
    if (!groupNormals) {
        FreeArray(groupMeshes);
        FreeArray(groupPositions);
        return -4;
    }
    auto* slots = NewArray<int32_t>(count, static_cast<int32_t>(sizeof(int32_t)));
    auto* taken = NewArray<bool>(count, static_cast<int32_t>(sizeof(bool)));
    int32_t status = 0;
    if (!slots || !taken) status = -2;
    std::optional<SlotIndex> index;
    try {
        // The standard containers throw when memory runs out; the catch turns that into a status
        // so that the work arrays are still freed. The optional lets the index be built inside the
        // try block and used after it.
        if (status == 0) index.emplace(objectSources_, objectNames_, count);
    } catch (const std::bad_alloc&) {
        status = -2;
    }

    for (int32_t s = 0; status == 0 && s < count; ++s) {
        if (taken[s]) continue;
        Actor* actor = scene_ ? scene_->FindActorByName(objectNames_ + static_cast<size_t>(s) * kObjectNameBytes)
                              : nullptr;
        // Only children of the root start a group. A deeper object met first is left untaken: if B
        // (slot 0) is a child of A (slot 1), slot 0 is passed over, then slot 1 gathers slots 1
        // and 0. A slot whose actor is not found is passed over too.
        if (!actor || !actor->parent || actor->parent->parent) continue;
        int32_t groupSize = 0;
        // Marked before the descent, so that a descendant with the same mesh and name cannot take
        // this slot.
        taken[s] = true;
        slots[groupSize++] = s;
        AddDescendants(actor, *index, slots, &groupSize, taken);
        // The merge reads three parallel arrays, so entry g of each must come from the same slot.
        for (int32_t g = 0; g < groupSize; ++g) {
            groupMeshes[g] = objectMeshes_[slots[g]];
            groupPositions[g] = objectPositions_[slots[g]];
            groupNormals[g] = objectNormals_[slots[g]];
        }
        Geometry* merged = nullptr;
        Vec3* mergedPositions = nullptr;
        Vec3* mergedNormals = nullptr;
        if (MergeGeometries(groupSize, groupMeshes, &merged, groupPositions, &mergedPositions, groupNormals,
                            &mergedNormals, false, false) < 0 ||
            !merged) {
            status = -5;
            break;
        }
        if (options_ & kCollectTriangulate) TriangulateGeometry(merged, cornerLimit_, &mergedNormals);
        const char* parentInternal = actor->parent->internalName;
        const char* parentDisplay = actor->parent->displayName;
        const int32_t answer = callback_ ? callback_->TakeMesh(actor->internalName, actor->displayName, parentInternal,
                                                               parentDisplay, nullptr, merged, mergedPositions,
                                                               mergedNormals)
                                         : 0;
        FreeGeometryWithMaterials(merged);
        FreeArray(mergedPositions);
        FreeArray(mergedNormals);
        if (answer == -1) {
            // The group is dropped so that later groups still reach the host.
            FreeUniverseSlots();
            // The status also ends the loop, which must not go on to read the slots just cleared.
            status = -6;
        }
    }
    FreeArray(groupMeshes);
    FreeArray(groupPositions);
    FreeArray(groupNormals);
    FreeArray(slots);
    FreeArray(taken);
    // After -6 the objects are already gone; after the other failures they stay pending for a
    // later Finish or the destructor.
    if (status == 0) FreeUniverseSlots();
    return status;
}

// Merges first, because vertices of neighbouring parts can be welded only once they are in one
// mesh, and triangulates last. The result is then named after an actor of the scene. When the
// merge or the weld fails, the parts stay held and pending; the later exits free them.
int32_t PosedMeshCollector::FinishFigureGroup() {
    Geometry* merged = nullptr;
    Vec3* mergedPositions = nullptr;
    Vec3* mergedNormals = nullptr;
    if (MergeGeometries(collectedCount_, partMeshes_, &merged, partPositions_, &mergedPositions, partNormals_,
                        &mergedNormals, false, false) < 0 ||
        !merged)
        return -1;
    auto freeMerged = [&] {
        FreeGeometryWithMaterials(merged);
        FreeArray(mergedPositions);
        FreeArray(mergedNormals);
    };
    // Only figure groups are welded; universe objects and ungrouped meshes are sent without this
    // step.
    if ((options_ & kCollectWeld) && MergeCoincidentVerticesAll(merged, nullptr, nullptr) != 0) {
        freeMerged();
        return -2;
    }
    if (options_ & kCollectTriangulate) TriangulateGeometry(merged, cornerLimit_, &mergedNormals);

    Actor* actor = nullptr;
    if (scene_) {
        Figure* figure = scene_->FindFigureByDisplayName(groupFigureName_);
        actor = figure ? figure->rootActor : nullptr;
        if (!actor) actor = scene_->FindActorByName(groupParentInternal_);
    }
    if (!actor) {
        // Nothing to name the group by: it is dropped.
        freeMerged();
        FreeFigureParts();
        return -1;
    }

    const char* parentInternal = "";
    const char* parentDisplay = "";
    const Actor* p = actor->parent;
    const Actor* target = actor->conformTarget;
    // A parent with the actor's own internal name counts as none, and both parent names stay
    // empty.
    if (p && std::strcmp(p->internalName, actor->internalName) != 0) {
        // A parent in the same figure, or one without a figure when there is no conform target,
        // gives both of its own names. Failing that, a target that belongs to a figure gives its
        // internal name with that figure's display name: an actor conforming to "hip" of figure
        // "F" reports "hip" and "F". In the remaining case the parent's internal name goes with
        // the display name of its figure, or with an empty one.
        if (p->figure == actor->figure || (!p->figure && !target)) {
            parentInternal = p->internalName;
            parentDisplay = p->displayName;
        } else if (target && target->figure) {
            parentInternal = target->internalName;
            parentDisplay = target->figure->displayName;
        } else {
            parentInternal = p->internalName;
            parentDisplay = p->figure ? p->figure->displayName : "";
        }
    }
    const int32_t answer = callback_ ? callback_->TakeMesh(actor->internalName, actor->displayName, parentInternal,
                                                           parentDisplay, groupFigureName_, merged, mergedPositions,
                                                           mergedNormals)
                                     : 0;
    freeMerged();
    // After a failure too the parts go, so that later figures still reach
    // the host.
    FreeFigureParts();
    // Any answer but -1 counts as delivered, and so does having no callback.
    return answer == -1 ? -3 : 0;
}
