// CollisionObject: ties one actor's geometry to its collision triangles and
// bounding-volume tree, for the collision manager (CollisionScene).
//
// Each pass reads the actor's current geometry (mesh or tracking box, as the
// manager chooses). When that is no longer the geometry the triangles were
// made from (another pointer, another vertex array or another vertex or
// polygon count, as after a geometry switch), the triangles and the tree are
// made again first, so old triangles never index new vertices.
#pragma once

#include <cstdint>

#include "engine/math/BvTree.h"
#include "engine/math/CollisionMesh.h"
#include "engine/math/CollisionWorld.h"
#include "engine/math/Geometry.h"
#include "engine/math/Matrix4.h"

class Actor;
class CollisionScene;

inline constexpr int32_t kCollisionDone = 0;
inline constexpr int32_t kCollisionNoMemory = 1;
inline constexpr int32_t kCollisionNoPartner = 2;
inline constexpr int32_t kCollisionNoReport = 3;
inline constexpr int32_t kCollisionNotRegistered = 4;

class CollisionObject {
public:
    // No tree, not valid, refit allowed. With buildMesh, the triangles of
    // geometry and, when there is at least one, a mesh over them (base and
    // world vertices the geometry's own). No triangles, or no memory for
    // them: no mesh.
    CollisionObject(int32_t objectId, Geometry* source, CollisionScene* manager, bool buildMesh);
    ~CollisionObject();
    CollisionObject(const CollisionObject&) = delete;
    CollisionObject& operator=(const CollisionObject&) = delete;

    void SetMatrix(const Matrix4& m) { matrix = m; }
    // Store the pointer in the mesh and return the mesh (null without one).
    CollisionMesh* SetBaseVertices(const Vec3* vertices);
    CollisionMesh* SetWorldVertices(const Vec3* vertices);

    // The geometry the manager uses for the actor: its tracking box when
    // the manager uses tracking boxes, else its mesh.
    Geometry* ActorGeometry() const;
    // Asks the actor for that geometry's world-space vertices (null when it
    // has none).
    const Vec3* FetchWorldVertices() const;
    // Rebuilds the triangles and drops the tree when the actor's geometry is
    // no longer the one they were made from. True when it rebuilt.
    bool FollowActorGeometry();

    // Writes the box of the world vertices into the object's box in world.
    // Nothing when the actor has no such geometry.
    void UpdateBounds(CollisionWorld& world);
    // Refits the tree to the current world vertices, or builds it. Nothing
    // when valid; no tree for an object without a mesh or world vertices.
    void EnsureTree();
    // The narrow phase against other: kCollisionNoPartner for no partner (or
    // either side without triangles or a tree), kCollisionNoReport when the
    // owner has no report, else 0 with the contacts in the owner's report.
    int32_t CollidePair(CollisionObject* other);

    Matrix4 matrix;
    BvNode* tree = nullptr;
    int32_t active = 1;
    CollisionScene* owner = nullptr;
    int32_t id = 0;
    CollisionMesh* mesh = nullptr;
    Actor* actor = nullptr;
    Geometry* geometry = nullptr;
    int32_t depthLimit = kBvDepthLimit;
    int32_t leafSize = kBvLeafSize;
    uint8_t treeValid = 0;
    uint8_t refitAllowed = 1;
    uint8_t spareByte = 0;

private:
    void BuildMesh();
    void DropMesh();
    // What the triangles were made from.
    const Vec3* madeFromVertices_ = nullptr;
    int32_t madeFromVertexCount_ = 0;
    int32_t madeFromPolygonCount_ = 0;
};
