/*
 * Finds collisions between registered actors and tests points for shadow, with one CollisionObject
 * per actor in a table of slots. The slot number is also the object's id in the broad-phase world,
 * the pair lists and the contacts. A pass refreshes matrices and boxes, sweeps for overlapping
 * boxes, skips excluded pairs and runs the triangle tests, which fill the shared report. Contact
 * queries and RecordContactPairs read that report, so they describe the latest pass. The shadow
 * tests use the same meshes and trees, with rays carried through each actor's inverse matrix.
 */
#include "engine/scene/CollisionScene.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/figures/Figure.h"
#include "engine/figures/Light.h"
#include "engine/math/CollisionTriangleBuilder.h"
#include "engine/math/GeometryGroups.h"
#include "engine/port/ObjList.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "engine/scene/TypeCode.h"

namespace {

constexpr char kUniverseName[] = "UNIVERSE";
// Lights other than spots are aimed at from a point this far along their local z axis instead of
// from their own origin.
constexpr float kFarLightDistance = 1000.0f;

Actor* ActorIn(const ObjList* list, int32_t position) {
    return list ? static_cast<Actor*>(list->GetAt(position)) : nullptr;
}

Vec3 TransformPoint(const Vec3& p, const Matrix4& m) {
    Vec3 out;
    MatTransformPoints(&p, &out, 1, m);
    return out;
}

Vec3 Cross(const Vec3& a, const Vec3& b) {
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

uint64_t PolygonKey(int32_t slot, int32_t polygon) {
    // The slot takes the high 32 bits and the polygon the low 32: slot 2, polygon 5 gives
    // 0x200000005. Passing through uint32_t keeps a negative polygon from spreading its sign bits
    // over the slot.
    return (static_cast<uint64_t>(static_cast<uint32_t>(slot)) << 32) | static_cast<uint32_t>(polygon);
}

bool IsUniverse(const Actor* actor) { return std::strcmp(actor->internalName, kUniverseName) == 0; }

}  // namespace

CollisionScene::CollisionScene() = default;

CollisionScene::~CollisionScene() {
    for (int32_t i = 0; i < slotCapacity; ++i) delete slots[i];
    delete[] slots;
    delete report;
}

bool CollisionScene::MakeReport() {
    if (!report) report = new (std::nothrow) CollisionReport;
    return report != nullptr;
}

// Finds the lowest empty slot but does not claim it: it counts as taken once AddActor stores an
// object there, so a failed add has nothing to undo in the table. No slot below firstFree_ is
// empty, which is why RemoveSlot must pull it back when it frees a lower one. With 8 slots all
// full, the table grows to 16 and slot 8 is returned.
bool CollisionScene::TakeSlot(int32_t& slot) {
    if (!slots) {
        slots = new (std::nothrow) CollisionObject*[kCollisionInitialSlots]();
        if (!slots) return false;
        slotCapacity = kCollisionInitialSlots;
        firstFree_ = 0;
    }
    while (firstFree_ < slotCapacity && slots[firstFree_]) ++firstFree_;
    if (firstFree_ < slotCapacity) {
        slot = firstFree_;
        return true;
    }
    // Doubling a larger capacity would overflow int32_t.
    if (slotCapacity > INT32_MAX / 2) return false;
    const int32_t grown = slotCapacity * 2;
    // The trailing parentheses zero the array, and a null entry is what marks a slot as empty.
    auto* bigger = new (std::nothrow) CollisionObject*[static_cast<size_t>(grown)]();
    if (!bigger) return false;
    std::copy(slots, slots + slotCapacity, bigger);
    delete[] slots;
    slots = bigger;
    slot = slotCapacity;
    firstFree_ = slotCapacity;
    slotCapacity = grown;
    return true;
}

int32_t CollisionScene::AddActor(Actor* actor) {
    if (!actor) return kCollisionNotRegistered;
    // Adding a registered actor again succeeds and keeps its slot, its exclusions and its active
    // flag.
    if (FindActor(actor) >= 0) return kCollisionDone;
    // Building the triangles hides the mesh's "backface" polygons: the
    // actor's own mesh, not one it shares.
    if (!useTrackingBoxes && actor->geometry &&
        FindGeometryGroupIndex(actor->geometry, kBackfaceGroup) != kNoGeometryGroup && !actor->OwnGeometry())
        return kCollisionNoMemory;
    int32_t slot = -1;
    if (!TakeSlot(slot)) return kCollisionNoMemory;
    try {
        // Any rehash for the new entry happens here, while running out of memory can still be
        // reported with nothing registered.
        slotOf_.reserve(slotOf_.size() + 1);
    } catch (const std::bad_alloc&) {
        return kCollisionNoMemory;
    }

    Matrix4 identity;
    MatIdentity(identity);
    // An actor outside a scene has no view matrix to deform with, so identity takes its place. The
    // deformation runs before the object is made, so the triangles, world vertices and bounds
    // below are read from its result.
    const Matrix4* view = actor->scene ? &actor->scene->matrices[0] : &identity;
    if (useTrackingBoxes)
        actor->DeformBoxForDraw(view);
    else
        actor->DeformForDraw(view);
    // Ties the actor to this scene, so that its destruction reaches RemoveDependant and the slot
    // does not keep a pointer to a dead actor.
    actor->AddReference(this);

    Geometry* used = useTrackingBoxes ? actor->trackingBox : actor->geometry;
    auto* object = new (std::nothrow) CollisionObject(slot, used, this, true);
    CollisionBox* box = object ? NewCollisionBox() : nullptr;
    if (!object || !box) {
        delete object;
        return kCollisionNoMemory;
    }
    object->active = 1;
    object->actor = actor;
    object->SetWorldVertices(object->FetchWorldVertices());

    actor->GetBounds(&box->min->x, &box->min->y, &box->min->z, &box->max->x, &box->max->y, &box->max->z, nullptr,
                     nullptr, nullptr);
    // Until the world accepts the box, it belongs to this function, which must free it on failure.
    if (!world.AddObject(slot, box)) {
        DeleteCollisionBox(box);
        delete object;
        return kCollisionNoMemory;
    }
    // Table, map and count change together, after the world has accepted the box; the error
    // returns above leave all three untouched.
    slots[slot] = object;
    slotOf_.emplace(static_cast<const ListOwnerBase*>(actor), slot);
    ++objectCount;
    return kCollisionDone;
}

int32_t CollisionScene::FindActor(const Actor* actor) const {
    if (!actor) return -1;
    // Keyed by the base-class address because that is what RemoveDependant receives during the
    // actor's destruction. Insertions and lookups must use the same cast, or the addresses might
    // not match.
    const auto found = slotOf_.find(static_cast<const ListOwnerBase*>(actor));
    return found == slotOf_.end() ? -1 : found->second;
}

int32_t CollisionScene::EnableActor(Actor* actor) {
    const int32_t slot = FindActor(actor);
    if (slot < 0) return kCollisionNotRegistered;
    slots[slot]->active = 1;
    return kCollisionDone;
}

int32_t CollisionScene::DisableActor(Actor* actor) {
    const int32_t slot = FindActor(actor);
    if (slot < 0) return kCollisionNotRegistered;
    // Only the flag changes. The triangles, the tree, the box and the excluded pairs stay, so
    // EnableActor restores the actor without registering it again.
    slots[slot]->active = 0;
    return kCollisionDone;
}

int32_t CollisionScene::IncludePair(Actor* a, Actor* b) {
    const int32_t i = FindActor(a);
    const int32_t j = FindActor(b);
    if (i < 0 || j < 0) return kCollisionNotRegistered;
    excludedPairs.Remove(i, j);
    return kCollisionDone;
}

int32_t CollisionScene::ExcludePair(Actor* a, Actor* b) {
    const int32_t i = FindActor(a);
    const int32_t j = FindActor(b);
    if (i < 0 || j < 0) return kCollisionNotRegistered;
    if (i != j) excludedPairs.Add(i, j);
    return kCollisionDone;
}

int32_t CollisionScene::RemoveActor(Actor* actor) {
    const int32_t slot = FindActor(actor);
    if (slot < 0) return kCollisionNotRegistered;
    RemoveSlot(static_cast<const ListOwnerBase*>(actor));
    return kCollisionDone;
}

// Slot numbers are reused, so everything filed under this one goes with the object. An exclusion
// or box left behind would be inherited by the next actor given the slot. The key is used for
// lookup and not dereferenced, which lets a dying actor be removed.
void CollisionScene::RemoveSlot(const ListOwnerBase* key) {
    const auto found = slotOf_.find(key);
    if (found == slotOf_.end()) return;
    const int32_t slot = found->second;
    delete slots[slot];
    slots[slot] = nullptr;
    slotOf_.erase(found);
    firstFree_ = std::min(firstFree_, slot);
    --objectCount;
    excludedPairs.RemoveAll(slot);
    world.RemoveObject(slot);
}

void CollisionScene::RemoveDependant(ListOwnerBase* object) {
    // Called from the actor's destruction: only its address is used.
    RemoveSlot(object);
    ListOwnerBase::RemoveDependant(object);
}

int32_t CollisionScene::AddFigure(Figure* figure, bool allowSelf) {
    if (!figure || !figure->actors) return kCollisionDone;
    const ObjList* list = figure->actors;
    // ObjList positions run from 1 to Count().
    for (int32_t i = 1; i <= list->Count(); ++i) {
        Actor* actor = ActorIn(list, i);
        if (!actor || actor->GetTypeCode() != kBodyPartCode || (actor->flags & (kActorOff | kActorHidden))) continue;
        if (!(useTrackingBoxes ? actor->trackingBox : actor->geometry)) continue;
        AddActor(actor);
    }
    // Covers all of the figure's registered actors, including those added by earlier calls, not
    // just the ones added here.
    if (!allowSelf) SetFigurePairs(figure, false);
    return kCollisionDone;
}

void CollisionScene::SetFigurePairs(Figure* figure, bool include) {
    if (!figure || !figure->actors) return;
    // Every pair of different registered actors; a pair of absent ones
    // changes nothing. The slots are walked in order so that each list
    // insertion lands at the front of its list and each removal takes it
    // from there: O(pairs) in all.
    std::vector<int32_t> taken;
    const ObjList* list = figure->actors;
    try {
        for (int32_t i = 1; i <= list->Count(); ++i) {
            const int32_t slot = FindActor(ActorIn(list, i));
            if (slot >= 0) taken.push_back(slot);
        }
    } catch (const std::bad_alloc&) {
        return;
    }
    std::sort(taken.begin(), taken.end());
    // An actor listed twice would otherwise pair a slot with itself.
    taken.erase(std::unique(taken.begin(), taken.end()), taken.end());
    const size_t n = taken.size();
    // For slots 2, 5 and 9, excluding adds (2,9), (2,5), (5,9), with partners descending so each
    // goes in at the front; including removes (2,5), (2,9), (5,9).
    for (size_t lo = 0; lo < n; ++lo) {
        if (include) {
            for (size_t hi = lo + 1; hi < n; ++hi) excludedPairs.Remove(taken[lo], taken[hi]);
        } else {
            for (size_t hi = n; hi-- > lo + 1;) excludedPairs.Add(taken[lo], taken[hi]);
        }
    }
}

// Excludes each actor from its inky and non-inky parents, its parent, its grandparent and its
// parent's other children. Actors that are not registered need no check here, since ExcludePair
// leaves the lists alone for them.
void CollisionScene::ExcludeNeighbours(Figure* figure) {
    if (!figure || !figure->actors) return;
    const ObjList* list = figure->actors;
    for (int32_t i = 1; i <= list->Count(); ++i) {
        Actor* a = ActorIn(list, i);
        if (!a) continue;
        if (a->nonInkyParent) ExcludePair(a, a->nonInkyParent);
        if (a->inkyParent) ExcludePair(a, a->inkyParent);
        Actor* p = a->parent;
        if (!p) continue;
        // A hidden parent, or one without geometry, is replaced by its own parent, one step up at
        // most. For a hand under a hidden wrist, the forearm counts as the parent, so the
        // exclusions cover the forearm, the forearm's parent and the forearm's children, the wrist
        // among them.
        if (!p->geometry || (p->flags & kActorHidden)) p = p->parent;
        if (!p) continue;
        ExcludePair(a, p);
        if (p->parent) ExcludePair(a, p->parent);
        if (const ObjList* children = p->children) {
            for (int32_t k = 1; k <= children->Count(); ++k) {
                Actor* child = ActorIn(children, k);
                if (child && child != a) ExcludePair(a, child);
            }
        }
    }
}

void CollisionScene::BroadPhase() {
    for (int32_t i = 0; i < slotCapacity; ++i) {
        CollisionObject* object = slots[i];
        if (object && object->actor && object->active) object->UpdateBounds(world);
    }
    // Exactly the overlapping pairs of registered boxes, found in spatial
    // order rather than by testing every pair; pairs with an object that
    // takes no part are dropped.
    world.SweepAndPrune();
    for (int32_t i = 0; i < slotCapacity; ++i) {
        CollisionObject* object = slots[i];
        // A disabled object keeps its box in the world with its last extents, so the sweep can
        // still pair it. Its pairs are taken out here instead, and the box is ready when the
        // object is enabled again.
        if (world.BoxOf(i) && !(object && object->actor && object->active)) world.candidatePairs.RemoveAll(i);
    }
}

int32_t CollisionScene::Collide() {
    if (!MakeReport()) return kCollisionDone;
    report->BeginPass();
    // The new number makes the contact index stale even when this pass ends with the same array
    // and the same count as the last.
    ++pass_;
    for (int32_t i = 0; i < slotCapacity; ++i) {
        CollisionObject* object = slots[i];
        if (!object || !object->actor || !object->active) continue;
        object->SetMatrix(object->actor->worldMatrix);
        // Marks the tree as out of date without touching it. The update waits for CollidePair, so
        // objects without a candidate partner cost no refit.
        object->treeValid = 0;
    }
    BroadPhase();
    for (int32_t i = 0; i < slotCapacity; ++i) {
        CollisionObject* first = slots[i];
        if (!first || !first->active) continue;
        // Both lists are ordered by rising hi, so one forward walk through each is enough. With
        // candidates 5, 7, 9 and exclusions 4, 7, the walk passes 4 and tests 5, skips 7, then
        // runs out of exclusions and tests 9. A list out of order would let excluded pairs
        // through.
        const PairNode* excluded = excludedPairs.ListOf(i);
        for (const PairNode* partner = world.candidatePairs.ListOf(i); partner; partner = partner->next) {
            while (excluded && excluded->hi < partner->hi) excluded = excluded->next;
            if (excluded && excluded->hi == partner->hi) continue;
            CollisionObject* second = ObjectAt(partner->hi);
            if (second && second->active) first->CollidePair(second);
        }
    }
    return kCollisionDone;
}

void CollisionScene::RebuildContactIndex() {
    indexedContacts_ = report->contacts;
    indexedCount_ = report->count;
    indexedPass_ = pass_;
    contactPolygons_.clear();
    try {
        for (int32_t k = 0; k < report->count; ++k) {
            const CollisionContact& c = report->contacts[k];
            contactPolygons_.insert(PolygonKey(c.id1, c.polygon1));
            // A contact within a single object is indexed by polygon1 alone, the same rule the
            // linear search in IsPolygonInContact follows. Both must agree, or the answer would
            // depend on memory.
            if (c.id2 != c.id1) contactPolygons_.insert(PolygonKey(c.id2, c.polygon2));
        }
    } catch (const std::bad_alloc&) {
        contactPolygons_.clear();
        // Marks the index as unusable, which sends queries to the linear search. As -1 never
        // equals the report's count, the next query tries to build the index again.
        indexedCount_ = -1;
    }
}

bool CollisionScene::IsPolygonInContact(const Actor* actor, int32_t polygon) {
    const int32_t slot = FindActor(actor);
    if (!report || slot < 0) return false;
    // The index is built on the first query and kept until the pass, the array or the count
    // changes; the count catches contacts appended since. Sorting the contacts in place does not
    // upset it, as a set of keys has no order.
    if (indexedPass_ != pass_ || indexedContacts_ != report->contacts || indexedCount_ != report->count)
        RebuildContactIndex();
    if (indexedCount_ < 0) {
        for (int32_t k = 0; k < report->count; ++k) {
            const CollisionContact& c = report->contacts[k];
            if (c.id1 == slot ? c.polygon1 == polygon : c.id2 == slot && c.polygon2 == polygon) return true;
        }
        return false;
    }
    return contactPolygons_.count(PolygonKey(slot, polygon)) != 0;
}

int32_t CollisionScene::RecordContactPairs() {
    if (!report) return kCollisionNoReport;
    contactPairs.Clear();
    // The last argument is an inclusive index, which would be -1 for an empty report. Sorting
    // moves the contacts within the report, so a contact index kept from before this call may name
    // another one afterwards.
    if (report->count > 0) SortContacts(report->contacts, 0, report->count - 1);
    for (int32_t k = 0; k < report->count; ++k) contactPairs.Add(report->contacts[k].id1, report->contacts[k].id2);
    return kCollisionDone;
}

void CollisionScene::AddSceneActors() {
    Scene* scene = GetSceneState().CurrentScene;
    if (!scene) return;
    if (const ObjList* figures = scene->figures) {
        for (int32_t i = 1; i <= figures->Count(); ++i) {
            auto* figure = static_cast<Figure*>(figures->GetAt(i));
            // Passing true adds no exclusions, so parts of one figure may still collide with each
            // other.
            if (figure && figure->IsDisplayOn()) AddFigure(figure, true);
        }
    }
    if (const ObjList* actors = scene->actors) {
        for (int32_t i = 1; i <= actors->Count(); ++i) {
            Actor* actor = ActorIn(actors, i);
            if (!actor || (actor->flags & (kActorOff | kActorHidden)) || IsUniverse(actor) ||
                !actor->IsKind(kPropFamily))
                continue;
            AddActor(actor);
        }
    }
    const int32_t lightCount = scene->lights ? scene->lights->Count() : 0;
    for (int32_t i = 0; i < slotCapacity; ++i) {
        CollisionObject* object = slots[i];
        if (!object || !object->mesh) continue;
        // The cache is sized by the number of lights because ShadowFactor addresses it by a
        // light's position in the scene's list, less one.
        object->mesh->ResizeHitCache(lightCount);
        object->EnsureTree();
        // EnsureTree can replace the mesh, or drop it without a successor, when the actor's
        // geometry has changed, so the pointer is read afresh.
        if (object->mesh) object->mesh->BuildNeighbours();
    }
}

// Refits each tree over the vertices it already refers to. Nothing is fetched from the actor and
// treeValid is left alone, so a tree marked stale is still updated by the next EnsureTree.
void CollisionScene::RefitAllTrees() {
    for (int32_t i = 0; i < slotCapacity; ++i)
        if (slots[i] && slots[i]->tree) slots[i]->tree->Refit();
}

// Here slot is the light's place in the hit cache, not an object's slot. The active flag is not
// consulted, so a disabled actor still casts shadows.
bool CollisionScene::ShadowedBy(CollisionObject* object, Actor* light, const Vec3& worldPoint,
                                const Vec3& worldLight, int32_t slot) {
    (void)light;
    if (!object || !object->actor) return false;
    // An object without triangles blocks nothing; one without a tree gets
    // one first.
    if (!object->mesh) return false;
    if (!object->tree) object->EnsureTree();
    // Tested again because EnsureTree may have dropped the mesh.
    if (!object->mesh) return false;
    Actor* actor = object->actor;
    actor->UpdateInverseWorldMatrix();
    const Vec3 o = TransformPoint(worldPoint, actor->inverseVertexWorldMatrix);
    const Vec3 l = TransformPoint(worldLight, actor->inverseVertexWorldMatrix);
    // The direction comes from the two transformed points; sending it through the matrix as a
    // point would add the translation to it.
    const Vec3 d = Vec3Normalized(Vec3Sub(l, o));
    // The cached test comes first, and the tree is searched only when it misses.
    if (object->mesh->CachedRayHit(o, d, slot)) return true;
    return object->tree && object->tree->ShadowTest(o, d, slot);
}

float CollisionScene::ShadowFactor(Actor* light, const Vec3& point) {
    if (!light) return kLit;
    const Scene* scene = GetSceneState().CurrentScene;
    // List positions start at 1, so the first light gets slot 0. Without a light list the slot is
    // -1.
    const int32_t slot = (scene && scene->lights ? scene->lights->IndexOf(light) : 0) - 1;
    light->UpdateHierarchy();
    light->UpdateWorldTransform();
    // The type code is checked before the cast, so lightType is read only from an actor that says
    // it is a light.
    const bool spot = light->GetTypeCode() == kLightCode && static_cast<Light*>(light)->lightType == kLightSpot;
    const Vec3 local = spot ? Vec3{0.0f, 0.0f, 0.0f} : Vec3{0.0f, 0.0f, kFarLightDistance};
    Matrix4 lightWorld;
    light->GetWorldTransform(lightWorld);
    const Vec3 worldLight = TransformPoint(local, lightWorld);

    // The object that blocked the previous query is tried first, since nearby points often lie in
    // the same shadow. The loop then passes over it, and a lit point clears the memory.
    const int32_t first = lastShadowingSlot;
    if (CollisionObject* object = ObjectAt(first)) {
        if (ShadowedBy(object, light, point, worldLight, slot)) return kShadowed;
    }
    for (int32_t i = 0; i < slotCapacity; ++i) {
        if (i == first) continue;
        if (ShadowedBy(slots[i], light, point, worldLight, slot)) {
            lastShadowingSlot = i;
            return kShadowed;
        }
    }
    lastShadowingSlot = -1;
    return kLit;
}

// Replaces the report's contacts with one for each triangle whose ray to the scene's first light
// is blocked by its own object. Other objects are not tested, and the light's origin is used
// whatever its type. The results of an earlier Collide are gone afterwards.
void CollisionScene::ShadowedTriangles() {
    if (!MakeReport()) return;
    report->BeginPass();
    ++pass_;
    const Scene* scene = GetSceneState().CurrentScene;
    Actor* light = scene && scene->lights && scene->lights->Count() > 0 ? ActorIn(scene->lights, 1) : nullptr;
    if (!light) return;
    light->UpdateHierarchy();
    light->UpdateWorldTransform();
    Matrix4 lightWorld;
    light->GetWorldTransform(lightWorld);
    const Vec3 worldLight = TransformPoint(Vec3{0.0f, 0.0f, 0.0f}, lightWorld);
    for (int32_t i = 0; i < slotCapacity; ++i) {
        CollisionObject* object = slots[i];
        if (!object || !object->actor) continue;
        if (!object->tree) object->EnsureTree();
        CollisionMesh* mesh = object->mesh;
        if (!mesh || !object->tree || mesh->ComputeCentroids(kVerticesBase) != 1) continue;
        object->actor->UpdateInverseWorldMatrix();
        // The centroids are computed from the base vertices, so the light is brought to them by
        // the inverse matrix rather than the triangles being moved to the light.
        const Vec3 l = TransformPoint(worldLight, object->actor->inverseVertexWorldMatrix);
        for (int32_t t = 0; t < mesh->triangleCount; ++t) {
            const Vec3 d = Vec3Normalized(Vec3Sub(l, mesh->centroids[t]));
            if (!object->tree->ShadowTest(mesh->centroids[t], d, 0)) continue;
            const CollisionTriangle& tri = mesh->triangles[t];
            CollisionContact contact;
            // Both sides name the same object and polygon, so IsPolygonInContact answers for
            // shadowed polygons just as it does for colliding ones.
            contact.id1 = contact.id2 = i;
            contact.polygon1 = contact.polygon2 = tri.polygon;
            contact.a1 = contact.a2 = tri.a;
            contact.b1 = contact.b2 = tri.b;
            contact.c1 = contact.c2 = tri.c;
            contact.ownIndex1 = contact.ownIndex2 = tri.ownIndex;
            // A failed append ends the search, and the contacts stored so far remain in the
            // report.
            if (!report->AppendContact(contact)) return;
        }
    }
}

// The normal must have unit length, as the offset is scaled by it twice. Point (1, 2, 5) over the
// plane z = 0 with normal (0, 0, 1) gives s = 5 and lands on (1, 2, 0); a normal of length 2 would
// overshoot to z = -15.
void ProjectPointOntoPlane(const Vec3& point, const Vec3& planePoint, const Vec3& normal, Vec3& out) {
    const float s = Vec3Dot(Vec3Sub(point, planePoint), normal);
    out = Vec3{point.x - s * normal.x, point.y - s * normal.y, point.z - s * normal.z};
}

void IntersectLinePlane(const Vec3& linePoint, const Vec3& planePoint, const Vec3& normal, const Vec3& direction,
                        Vec3& out) {
    // The normal's length cancels out, so it need not be 1, but the direction must not be parallel
    // to the plane, as the divisor would be 0. From (0, 0, 4) along (0, 0, -2) to z = 0, t is -4 /
    // -2 = 2. A negative t is accepted and means a hit behind the line's starting point.
    const float t = -Vec3Dot(Vec3Sub(linePoint, planePoint), normal) / Vec3Dot(normal, direction);
    out = Vec3{linePoint.x + t * direction.x, linePoint.y + t * direction.y, linePoint.z + t * direction.z};
}

// Returns 0 when the point is within the triangle, else the first edge it lies outside of: 1 for
// ab, 2 for bc, 3 for ca. The corners must run counter-clockwise seen from the normal's side, or
// inside and outside change places. A point on an edge gives a product of 0 and counts as within.
// For a (0,0,0), b (1,0,0), c (0,1,0) and normal +z, the point (1,1,0) passes ab with 1, fails bc
// with -1 and returns 2.
int32_t TriangleEdgeSide(const Vec3& point, const Vec3& normal, const Vec3& a, const Vec3& b, const Vec3& c) {
    const Vec3 pa = Vec3Sub(a, point);
    const Vec3 pb = Vec3Sub(b, point);
    const Vec3 pc = Vec3Sub(c, point);
    if (Vec3Dot(Cross(pa, pb), normal) < 0.0f) return 1;
    if (Vec3Dot(Cross(pb, pc), normal) < 0.0f) return 2;
    if (Vec3Dot(Cross(pc, pa), normal) < 0.0f) return 3;
    return 0;
}
