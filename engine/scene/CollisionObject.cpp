/*
 * Keeps one actor's triangle mesh and bounding-volume tree in step with its deforming geometry,
 * and runs the triangle test between two objects. The mesh is remade when the source geometry
 * changes, while moved vertices are fetched from the actor for each bounds or tree update. In a
 * pass the manager clears treeValid, calls UpdateBounds for the broad phase, then CollidePair,
 * which brings both trees up to date through EnsureTree.
 */
#include "engine/scene/CollisionObject.h"

#include <new>

#include "engine/actors/Actor.h"
#include "engine/math/CollisionTriangleBuilder.h"
#include "engine/scene/CollisionScene.h"

namespace {

constexpr float kFloatMax = 3.4028235e38f;

}  // namespace

CollisionObject::CollisionObject(int32_t objectId, Geometry* source, CollisionScene* manager, bool buildMesh)
    : owner(manager), id(objectId), geometry(source) {
    MatIdentity(matrix);
    if (buildMesh) BuildMesh();
}

CollisionObject::~CollisionObject() { DropMesh(); }

void CollisionObject::DropMesh() {
    // The root node holds a pointer to the mesh, so the tree goes first and does not outlive what
    // it refers to.
    delete tree;
    tree = nullptr;
    delete mesh;
    mesh = nullptr;
    treeValid = 0;
}

void CollisionObject::BuildMesh() {
    // Recorded before the early returns, so a geometry that gives no triangles is remembered too
    // and FollowActorGeometry does not repeat the failed build on each call.
    madeFromVertices_ = geometry ? geometry->vertices : nullptr;
    madeFromVertexCount_ = geometry ? geometry->vertexCount : 0;
    madeFromPolygonCount_ = geometry ? geometry->polygonCount : 0;
    if (!geometry) return;
    CollisionTriangle* triangles = nullptr;
    int32_t count = 0;
    CollisionTriangleBuilder builder(geometry);
    if (!builder.Build(triangles, count) || count <= 0) return;
    auto* made = new (std::nothrow) CollisionMesh;
    if (!made) {
        delete[] triangles;
        return;
    }
    if (!made->Adopt(id, geometry->vertices, geometry->vertexCount, triangles, count) ||
        made->triangleCount <= 0) {
        delete made;
        return;
    }
    mesh = made;
}

CollisionMesh* CollisionObject::SetBaseVertices(const Vec3* vertices) {
    if (mesh) mesh->baseVertices = vertices;
    return mesh;
}

CollisionMesh* CollisionObject::SetWorldVertices(const Vec3* vertices) {
    if (mesh) mesh->worldVertices = vertices;
    return mesh;
}

Geometry* CollisionObject::ActorGeometry() const {
    if (!actor) return nullptr;
    return owner && owner->useTrackingBoxes ? actor->trackingBox : actor->geometry;
}

const Vec3* CollisionObject::FetchWorldVertices() const {
    if (!actor) return nullptr;
    return owner && owner->useTrackingBoxes ? actor->RebuildDeformedBoxGeometry() : actor->RebuildDeformedGeometry();
}

bool CollisionObject::FollowActorGeometry() {
    if (!actor) return false;
    Geometry* current = ActorGeometry();
    // The same pointer is not enough, since a Geometry can have its contents replaced: a
    // vertexCount gone from 500 to 480 forces a rebuild. Null following null counts as unchanged.
    if (current == geometry && (!current || (current->vertices == madeFromVertices_ &&
                                             current->vertexCount == madeFromVertexCount_ &&
                                             current->polygonCount == madeFromPolygonCount_)))
        return false;
    DropMesh();
    geometry = current;
    BuildMesh();
    return true;
}

void CollisionObject::UpdateBounds(CollisionWorld& world) {
    FollowActorGeometry();
    const Geometry* g = ActorGeometry();
    const Vec3* v = FetchWorldVertices();
    SetWorldVertices(v);
    if (!g || !v) return;
    // Reversed extremes make the first vertex set both ends of each axis.
    float lo[3] = {kFloatMax, kFloatMax, kFloatMax};
    float hi[3] = {-kFloatMax, -kFloatMax, -kFloatMax};
    for (int32_t i = 0; i < g->vertexCount; ++i) {
        const float p[3] = {v[i].x, v[i].y, v[i].z};
        for (int k = 0; k < 3; ++k) {
            if (p[k] < lo[k]) lo[k] = p[k];
            if (p[k] > hi[k]) hi[k] = p[k];
        }
    }
    CollisionBox* box = world.BoxOf(id);
    if (!box || !box->min || !box->max) return;
    box->min->x = lo[0];
    box->min->y = lo[1];
    box->min->z = lo[2];
    box->max->x = hi[0];
    box->max->y = hi[1];
    box->max->z = hi[2];
}

void CollisionObject::EnsureTree() {
    if (treeValid) return;
    FollowActorGeometry();
    if (!mesh) return;
    const Vec3* world = FetchWorldVertices();
    if (!world) return;
    // Refitting keeps the tree's structure and suits moved vertices only. Changed triangles do not
    // reach this branch with an old tree, because FollowActorGeometry has dropped it above.
    if (refitAllowed && tree) {
        tree->SetVertices(world);
        tree->Refit();
        treeValid = 1;
        return;
    }
    delete tree;
    tree = nullptr;
    mesh->worldVertices = world;
    auto* root = new (std::nothrow) BvNode(owner, kVerticesWorld);
    if (!root) return;
    root->mesh = mesh;
    root->Build(0);
    tree = root;
    treeValid = 1;
}

int32_t CollisionObject::CollidePair(CollisionObject* other) {
    if (!other) return kCollisionNoPartner;
    // An object in several candidate pairs is refitted once per pass, as later calls find
    // treeValid set.
    EnsureTree();
    other->EnsureTree();
    if (owner && !owner->OwnerReport()) return kCollisionNoReport;
    // An object without triangles takes part in the broad phase only.
    if (!tree || !other->tree) return kCollisionNoPartner;
    return BvNode::Collide(tree, &matrix, other->tree, &other->matrix);
}
