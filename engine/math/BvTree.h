// BvNode: a two-way tree of axis-aligned boxes over the triangles of a
// collision mesh, and the pair walk of the narrow phase.
//
// The tree splits its triangle array in place at the middle of the longest
// box side; each child owns a view over its run. A node with at most 8
// triangles, or one deeper than 5, is not split, so no node is deeper than 6
// and a tree has at most 127 nodes whatever the mesh. Refitting recomputes
// the leaf boxes from their (unchanged) triangle runs and unites upward.
// Every walk keeps its own stack.
#pragma once

#include <cstdint>

#include "engine/math/CollisionMesh.h"
#include "engine/math/CollisionReport.h"
#include "engine/math/Matrix4.h"

inline constexpr int32_t kBvLeafSize = 8;
inline constexpr int32_t kBvDepthLimit = 5;
inline constexpr int32_t kBvMaxDepth = kBvDepthLimit + 1;

// Split rules.
inline constexpr int32_t kSplitBoxMiddle = 0;
inline constexpr int32_t kSplitCentroidMean = 1;

class BvNode {
public:
    // No children, no mesh, leaf size 8, depth limit 5, split rule 0.
    BvNode(CollisionReportOwner* owner, uint8_t vertexChoice);
    // Deletes both subtrees, then the mesh when it is a view.
    ~BvNode();
    BvNode(const BvNode&) = delete;
    BvNode& operator=(const BvNode&) = delete;

    bool IsLeaf() const { return left == nullptr; }

    // Builds the tree under this node (called on the root with depth 0):
    // each node counts one BV in the owner's report, takes its box and, up
    // to the depth limit, splits. Nothing without an owner.
    void Build(int32_t depth);
    // Box of the node's triangles over the chosen vertices; the empty box
    // when there are none.
    void ComputeBox();
    // Partitions the triangles at the split value on the longest box axis
    // and makes two children over the two runs; false when it makes none
    // (few triangles, a flat box, no centroids, or every centroid on one
    // side).
    bool Split();
    // Leaf boxes from their triangles; inner boxes the union of their
    // children's.
    void Refit();
    // Every node's mesh, the root's included, takes v as its world vertices.
    void SetVertices(const Vec3* v);
    // Largest side of the box.
    float LargestExtent() const;

    // The pair walk: records every intersecting triangle pair of the two
    // trees in a's owner's report, counting every box and triangle test. The
    // matrices (the objects' world matrices) are read only for trees over
    // base vertices. Returns 0.
    static int32_t Collide(BvNode* a, const Matrix4* matrixA, BvNode* b, const Matrix4* matrixB);
    // Tests every triangle of meshA against every one of meshB and appends
    // the touching pairs: 2 when either mesh has no world vertices, 1 when
    // the contact array could not grow (the contacts are then emptied),
    // else 0. With find-all 0 it stops after the first contact.
    static int32_t LeafContacts(CollisionReport* report, const CollisionMesh* meshA, const CollisionMesh* meshB);

    // True when the ray hits a triangle of the tree at t >= 0.01 (base
    // vertices); every leaf whose box the ray meets is tested, and the last
    // leaf hit stores its triangle in the cache entry slot.
    bool ShadowTest(const Vec3& o, const Vec3& d, int32_t slot) const;
    // Own index of the nearest triangle hit at t > 0.0001 (world vertices)
    // with its t, or -1 with t unchanged.
    int32_t NearestHit(const Vec3& o, const Vec3& d, double& t) const;

    BvNode* left = nullptr;
    BvNode* right = nullptr;
    int32_t leafSize = kBvLeafSize;
    int32_t depthLimit = kBvDepthLimit;
    CollisionMesh* mesh = nullptr;  // the root's is the object's; every other node owns a view
    int32_t splitRule = kSplitBoxMiddle;
    uint8_t vertexChoice = kVerticesWorld;
    float boxMin[3] = {};
    float boxMax[3] = {};
    CollisionReportOwner* owner = nullptr;

private:
    CollisionReport* Report() const { return owner ? owner->OwnerReport() : nullptr; }
};

// True when the two node boxes, each in its object's frame (the matrices),
// are separated. Each box is tested at twice its size around its centre.
// A matrix that cannot be inverted gives false.
bool BvNodesDisjoint(const BvNode& a, const Matrix4& matrixA, const BvNode& b, const Matrix4& matrixB);
