// CollisionScene: the collision manager of a scene. It owns one
// CollisionObject per registered actor (its slot is the object's id), the
// broad-phase world, the pairs never tested, the pairs that touched and the
// report of the last pass; it answers shadow queries toward a light and
// whether a polygon took part in a contact.
//
// The manager is linked to its actors as their dependant owner: an actor
// that is destroyed leaves through RemoveDependant. Every loop over the
// objects runs over the slots in ascending order, skipping empty ones.
// Lookups of an actor's slot and of a polygon in the contacts go through
// hash indexes, so no operation scans the slots or the contacts per item.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "engine/math/CollisionReport.h"
#include "engine/math/CollisionWorld.h"
#include "engine/math/PairTable.h"
#include "engine/math/Vec3.h"
#include "engine/scene/CollisionObject.h"
#include "engine/scene/SceneObject.h"

class Actor;
class Figure;

inline constexpr int32_t kCollisionInitialSlots = 100;
inline constexpr float kShadowed = 0.2f;
inline constexpr float kLit = 1.0f;

class CollisionScene : public ListOwnerBase, public CollisionReportOwner {
public:
    // No slots, no report, last shadowing slot -1, mesh geometry.
    CollisionScene();
    // Deletes every object, the report and the pair tables; the base then
    // unlinks the actors.
    ~CollisionScene() override;

    CollisionReport* OwnerReport() override { return report; }

    // Registers actor in the first empty slot (doubling a full slot array):
    // refreshes its drawing shape, links it, makes its object and box.
    // kCollisionNoMemory when the slot array, the object or its box cannot
    // be had (the slot then stays empty), else 0. An actor already
    // registered keeps its slot.
    int32_t AddActor(Actor* actor);
    // Slot of actor's object; -1 when absent or null.
    int32_t FindActor(const Actor* actor) const;
    int32_t EnableActor(Actor* actor);
    int32_t DisableActor(Actor* actor);
    // Remove from or add to the excluded pairs; nothing for one actor with
    // itself; kCollisionNotRegistered when either is absent.
    int32_t IncludePair(Actor* a, Actor* b);
    int32_t ExcludePair(Actor* a, Actor* b);
    // Deletes the actor's object, its excluded pairs and its box.
    int32_t RemoveActor(Actor* actor);
    // An actor being destroyed: RemoveActor, then it leaves the dependants.
    void RemoveDependant(ListOwnerBase* object) override;

    // Registers the figure's body parts that are neither off nor hidden and
    // have the geometry the manager uses; without allowSelf every pair of
    // them is excluded. 0.
    int32_t AddFigure(Figure* figure, bool allowSelf);
    // Includes or excludes every pair of the figure's registered actors.
    void SetFigurePairs(Figure* figure, bool include);
    // Excludes each actor with its stored parents, its parent (or the
    // grandparent when the parent has no mesh or is hidden), that one's
    // parent and its other children.
    void ExcludeNeighbours(Figure* figure);

    // Bounds of every active object and the candidate pairs among them.
    void BroadPhase();
    // One pass: report reset, matrices copied in, broad phase, and the
    // narrow phase over every candidate pair not excluded. 0.
    int32_t Collide();
    // True when a contact of the last pass names actor's object and polygon
    // (an index into the geometry the manager uses for the actor).
    virtual bool IsPolygonInContact(const Actor* actor, int32_t polygon);
    // Sorts the contacts by id1 and rebuilds the contact pairs from them;
    // kCollisionNoReport without a report.
    int32_t RecordContactPairs();
    // Registers the current scene's shown figures and props, then sizes
    // every mesh's hit cache to the lights, builds its tree and neighbours.
    void AddSceneActors();
    void RefitAllTrees();
    // kShadowed when an object lies on the ray from point toward light (the
    // ray does not end at the light), else kLit.
    float ShadowFactor(Actor* light, const Vec3& point);
    // Records as contacts of an object with itself the triangles it shadows
    // from the current scene's first light.
    void ShadowedTriangles();

    CollisionObject* ObjectAt(int32_t slot) const {
        return slot >= 0 && slot < slotCapacity ? slots[slot] : nullptr;
    }

    int32_t reserved = 0;
    CollisionObject** slots = nullptr;
    int32_t objectCount = 0;
    CollisionWorld world;
    int32_t slotCapacity = 0;
    PairTable excludedPairs;
    PairTable contactPairs;
    int32_t lastShadowingSlot = -1;
    CollisionReport* report = nullptr;
    uint8_t useTrackingBoxes = 0;

private:
    bool MakeReport();
    bool TakeSlot(int32_t& slot);
    // Deletes the object registered for the actor at key, when there is one.
    void RemoveSlot(const ListOwnerBase* key);
    void RebuildContactIndex();
    bool ShadowedBy(CollisionObject* object, Actor* light, const Vec3& worldPoint, const Vec3& worldLight,
                    int32_t slot);

    std::unordered_map<const ListOwnerBase*, int32_t> slotOf_;
    int32_t firstFree_ = 0;  // no empty slot below it
    // (slot, polygon) of every contact, rebuilt when the report changed.
    std::unordered_set<uint64_t> contactPolygons_;
    const CollisionContact* indexedContacts_ = nullptr;
    int32_t indexedCount_ = -1;
    uint32_t indexedPass_ = 0;
    uint32_t pass_ = 0;
};

// Geometric helpers of the collision manager.
// point - ((point - planePoint) . normal) normal.
void ProjectPointOntoPlane(const Vec3& point, const Vec3& planePoint, const Vec3& normal, Vec3& out);
// The line through linePoint along direction meets the plane; no test for
// a direction in the plane.
void IntersectLinePlane(const Vec3& linePoint, const Vec3& planePoint, const Vec3& normal, const Vec3& direction,
                        Vec3& out);
// 1, 2 or 3: the first edge (a b, b c, c a) that point lies outside of,
// seen along normal; 0 inside (edges included).
int32_t TriangleEdgeSide(const Vec3& point, const Vec3& normal, const Vec3& a, const Vec3& b, const Vec3& c);
