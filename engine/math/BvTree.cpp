/*
 * Builds box trees over collision meshes, refits them and walks two of them against each other.
 * Build takes nodes off a stack and computes each box before Split reads it; Split reorders the
 * triangle array in place, so each child can be a view over one contiguous run. When the vertices
 * move, SetVertices and then Refit bring the boxes up to date while the tree keeps its shape.
 * Collide drops node pairs with disjoint boxes and passes leaf pairs to LeafContacts. Counters,
 * contacts and the stop condition all live in the report of the first tree's owner.
 */
#include "engine/math/BvTree.h"

#include <algorithm>
#include <new>
#include <utility>

#include "engine/math/BoundingBox.h"
#include "engine/math/CollisionPrimitives.h"

namespace {

// A node deeper than this below the node a build starts at is never split,
// whatever its depth limit says.
constexpr int32_t kBvHardLevels = 32;

// A stack for the tree walks: room for a typical walk inline, doubling into
// the heap beyond it. Push fails (and the walk stops) only when that
// memory cannot be had.
template <typename T>
class WalkStack {
public:
    WalkStack() = default;
    ~WalkStack() {
        // data_ points at the inline array until the first Grow, and that array must not be passed
        // to delete[].
        if (data_ != inline_) delete[] data_;
    }
    // A member-wise copy would leave data_ pointing into the other stack's inline array, or make
    // two stacks free one heap block.
    WalkStack(const WalkStack&) = delete;
    WalkStack& operator=(const WalkStack&) = delete;

    bool Push(const T& value) {
        if (size_ == capacity_ && !Grow()) return false;
        data_[size_++] = value;
        return true;
    }
    // There is no check for an empty stack; callers test Empty first.
    T Pop() { return data_[--size_]; }
    bool Empty() const { return size_ == 0; }
    int32_t Size() const { return size_; }
    T& operator[](int32_t i) { return data_[i]; }

private:
    bool Grow() {
        // The old array is released only after the new one exists and is filled, so a failed Grow
        // leaves the stacked items usable.
        auto* bigger = new (std::nothrow) T[static_cast<size_t>(capacity_) * 2];
        if (!bigger) return false;
        std::copy(data_, data_ + size_, bigger);
        if (data_ != inline_) delete[] data_;
        data_ = bigger;
        capacity_ *= 2;
        return true;
    }

    // This is 2 * (6 + 1) + 2 = 16 entries. A descent step pops one entry and pushes two, a net
    // gain of one. With the default depth limit a pair walk takes at most 6 steps down each tree,
    // so 1 + 12 = 13 entries are pending at worst.
    static constexpr int32_t kInline = 2 * (kBvMaxDepth + 1) + 2;
    T inline_[kInline] = {};
    T* data_ = inline_;
    int32_t size_ = 0;
    int32_t capacity_ = kInline;
};

// Boxes of two world-space nodes: an axis where the larger min lies above
// the max of the box with the smaller min separates them (touching does
// not).
bool WorldBoxesDisjoint(const BvNode& a, const BvNode& b) {
    // Example on one axis: a spans 0 to 2 and b spans 3 to 5, so lo = 3, hi = 2 and the boxes are
    // apart; if b began at 2, lo and hi would both be 2 and they would count as touching. An empty
    // box has min 1e24, which puts it apart from any box with ordinary coordinates.
    for (int axis = 0; axis < 3; ++axis) {
        float lo;
        float hi;
        if (a.boxMin[axis] >= b.boxMin[axis]) {
            lo = a.boxMin[axis];
            hi = b.boxMax[axis];
        } else {
            lo = b.boxMin[axis];
            hi = a.boxMax[axis];
        }
        if (lo > hi) return true;
    }
    return false;
}

void SetVec(float out[3], const Vec3& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

}  // namespace

BvNode::BvNode(CollisionReportOwner* nodeOwner, uint8_t choice) : vertexChoice(choice), owner(nodeOwner) {}

BvNode::~BvNode() {
    // Depth is bounded by the split limits, not by the mesh.
    delete left;
    delete right;
    // Views made by Split have owns 0 and go with their node; a mesh with owns set is left to its
    // holder.
    if (mesh && !mesh->owns) delete mesh;
}

void BvNode::ComputeBox() {
    const Vec3* p = mesh ? mesh->Vertices(vertexChoice) : nullptr;
    if (!p || !mesh->triangles || mesh->triangleCount <= 0) {
        std::fill(boxMin, boxMin + 3, kEmptyBoxBound);
        std::fill(boxMax, boxMax + 3, -kEmptyBoxBound);
        return;
    }
    // Starting both corners at a real vertex keeps min <= max throughout, so the else-if below is
    // enough: a value above the max cannot also be below the min.
    SetVec(boxMin, p[mesh->triangles[0].a]);
    SetVec(boxMax, p[mesh->triangles[0].a]);
    for (int32_t i = 0; i < mesh->triangleCount; ++i) {
        const CollisionTriangle& t = mesh->triangles[i];
        for (int32_t vertex : {t.a, t.b, t.c}) {
            const float v[3] = {p[vertex].x, p[vertex].y, p[vertex].z};
            for (int axis = 0; axis < 3; ++axis) {
                if (v[axis] > boxMax[axis])
                    boxMax[axis] = v[axis];
                else if (v[axis] < boxMin[axis])
                    boxMin[axis] = v[axis];
            }
        }
    }
}

void BvNode::Build(int32_t depth) {
    if (!owner) return;
    struct Item {
        BvNode* node = nullptr;
        int32_t depth = 0;
    };
    WalkStack<Item> stack;
    stack.Push({this, depth});
    while (!stack.Empty()) {
        Item item = stack.Pop();
        BvNode* node = item.node;
        if (CollisionReport* report = node->Report()) CountUp(report->totalBvs);
        node->ComputeBox();
        // With the default limit of 5, a node at depth 6 is still counted and given its box but
        // not split. The second test counts levels from the starting depth, so it holds even where
        // depthLimit was set higher.
        if (item.depth > node->depthLimit || item.depth - depth >= kBvHardLevels) continue;
        if (!node->Split()) continue;
        // The right child goes on first so that the left one is popped first.
        if (!stack.Push({node->right, item.depth + 1}) || !stack.Push({node->left, item.depth + 1})) {
            // No room to go on: the children stay leaves with their boxes.
            for (BvNode* child : {node->left, node->right}) child->ComputeBox();
        }
    }
}

bool BvNode::Split() {
    if (!mesh || !mesh->triangles || mesh->triangleCount <= leafSize) return false;
    const float extent[3] = {boxMax[0] - boxMin[0], boxMax[1] - boxMin[1], boxMax[2] - boxMin[2]};
    // The comparisons are strict, so ties go to the earlier axis: sides of 4, 4 and 2 give axis 0.
    int axis = 0;
    if (extent[1] > extent[axis]) axis = 1;
    if (extent[2] > extent[axis]) axis = 2;
    // The negated form also turns away a NaN side, as well as a flat box and the empty box, whose
    // sides are negative.
    if (!(extent[axis] > 0.0f)) return false;
    if (mesh->ComputeCentroids(vertexChoice) != 1) return false;

    const int32_t count = mesh->triangleCount;
    float split = 0.0f;
    // For a side from 2 to 8 the box middle is 2 + 6 * 0.5 = 5. The centroid mean is summed in
    // double to limit rounding over many triangles.
    if (splitRule == kSplitBoxMiddle) {
        split = boxMin[axis] + extent[axis] * 0.5f;
    } else if (splitRule == kSplitCentroidMean) {
        double sum = 0.0;
        for (int32_t i = 0; i < count; ++i) sum += Vec3Component(mesh->centroids[i], axis);
        split = static_cast<float>(sum / count);
    }
    // Triangles before k are those below the split. The centroids are not swapped along, which
    // works because each swap touches only positions up to i, and later entries still match.
    // Example: centroids 5, 1, 6, 2 with split 3 swap positions 1 and 0, then 3 and 1, ending with
    // k = 2 and triangles 1, 2 in front.
    int32_t k = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (Vec3Component(mesh->centroids[i], axis) < split) {
            if (i != k) std::swap(mesh->triangles[i], mesh->triangles[k]);
            ++k;
        }
    }
    // A one-sided partition would give one child no triangles and the other the same set as its
    // parent, so this node stays a leaf.
    if (k == 0 || k == count) return false;

    auto* l = new (std::nothrow) BvNode(owner, vertexChoice);
    auto* r = new (std::nothrow) BvNode(owner, vertexChoice);
    if (l) l->mesh = new (std::nothrow) CollisionMesh(mesh->id, mesh->baseVertices, mesh->worldVertices,
                                                      mesh->triangles, 0, k);
    if (r) r->mesh = new (std::nothrow) CollisionMesh(mesh->id, mesh->baseVertices, mesh->worldVertices,
                                                      mesh->triangles, k, count - k);
    // The children are linked only once all four allocations have succeeded. Deleting a node also
    // frees the view it already got, and deleting null does nothing. The triangles stay reordered,
    // which does no harm to a leaf.
    if (!l || !r || !l->mesh || !r->mesh) {
        delete l;
        delete r;
        return false;
    }
    // Owner() resolves to the mesh at the top, so a view at any depth reaches the owning mesh in
    // one step instead of through a chain of views.
    for (BvNode* child : {l, r}) child->mesh->owner = mesh->Owner();
    left = l;
    right = r;
    return true;
}

void BvNode::Refit() {
    // Pre-order, then back to front: every child comes before its parent.
    WalkStack<BvNode*> order;
    WalkStack<BvNode*> pending;
    // Running out of memory while collecting returns before the second loop, so either all boxes
    // are refitted or none is touched.
    if (!pending.Push(this)) return;
    while (!pending.Empty()) {
        BvNode* node = pending.Pop();
        if (!order.Push(node)) return;
        if (!node->IsLeaf() && (!pending.Push(node->right) || !pending.Push(node->left))) return;
    }
    for (int32_t i = order.Size() - 1; i >= 0; --i) {
        BvNode* node = order[i];
        if (node->IsLeaf()) {
            node->ComputeBox();
            continue;
        }
        for (int axis = 0; axis < 3; ++axis) {
            node->boxMin[axis] = std::min(node->left->boxMin[axis], node->right->boxMin[axis]);
            node->boxMax[axis] = std::max(node->left->boxMax[axis], node->right->boxMax[axis]);
        }
    }
}

// Only the pointers change here; boxes over world vertices describe the old positions until Refit
// runs.
void BvNode::SetVertices(const Vec3* v) {
    WalkStack<BvNode*> pending;
    pending.Push(this);
    while (!pending.Empty()) {
        BvNode* node = pending.Pop();
        if (node->mesh) node->mesh->worldVertices = v;
        if (!node->IsLeaf() && (!pending.Push(node->right) || !pending.Push(node->left))) return;
    }
}

float BvNode::LargestExtent() const {
    return std::max({boxMax[0] - boxMin[0], boxMax[1] - boxMin[1], boxMax[2] - boxMin[2]});
}

int32_t BvNode::Collide(BvNode* a, const Matrix4* matrixA, BvNode* b, const Matrix4* matrixB) {
    if (!a || !b) return 0;
    CollisionReport* report = a->Report();
    if (!report) return 0;
    Matrix4 identity;
    MatIdentity(identity);
    const Matrix4& ma = matrixA ? *matrixA : identity;
    const Matrix4& mb = matrixB ? *matrixB : identity;

    struct Pair {
        BvNode* a = nullptr;
        BvNode* b = nullptr;
    };
    // The second pair of a descent is pushed first, so pairs are taken in
    // the order of a depth-first walk that descends left before right.
    WalkStack<Pair> stack;
    stack.Push({a, b});
    while (!stack.Empty()) {
        Pair p = stack.Pop();
        // Tested before each pair, so with find-all 0 a report that already holds a contact on
        // entry ends the walk before any box test.
        if (report->findAll == 0 && report->count > 0) return 0;
        CountUp(report->bvTests);
        // Two world-space trees share one frame, so comparing intervals is enough; otherwise the
        // boxes are tested as oriented boxes through the matrices.
        const bool disjoint = p.a->vertexChoice == kVerticesWorld && p.b->vertexChoice == kVerticesWorld
                                  ? WorldBoxesDisjoint(*p.a, *p.b)
                                  : BvNodesDisjoint(*p.a, ma, *p.b, mb);
        if (disjoint) continue;
        Pair first;
        Pair second;
        if (p.a->IsLeaf() && p.b->IsLeaf()) {
            LeafContacts(report, p.a->mesh, p.b->mesh);
            continue;
        }
        // At least one node has children here. The one with the larger side is opened, since that
        // shrinks the tested volume fastest; on equal sides b is opened unless it is a leaf.
        if (p.b->IsLeaf() || (!p.a->IsLeaf() && p.a->LargestExtent() > p.b->LargestExtent())) {
            first = {p.a->left, p.b};
            second = {p.a->right, p.b};
        } else {
            first = {p.a, p.b->left};
            second = {p.a, p.b->right};
        }
        if (!stack.Push(second) || !stack.Push(first)) return 0;
    }
    return 0;
}

int32_t BvNode::LeafContacts(CollisionReport* report, const CollisionMesh* meshA, const CollisionMesh* meshB) {
    // Triangles are compared over world vertices whichever vertices the boxes were made from, so
    // both meshes need them.
    if (!report || !meshA || !meshB || !meshA->worldVertices || !meshB->worldVertices) return 2;
    if (meshA->triangleCount <= 0 || !meshA->triangles || !meshB->triangles) return 0;
    const Vec3* pa = meshA->worldVertices;
    const Vec3* pb = meshB->worldVertices;
    // Side 1 of a contact is the mesh with the lower id, whatever the argument order: for ids 7
    // and 3 aFirst is false, so id1 is 3 and t1 comes from meshB. Equal ids also put meshB first.
    const bool aFirst = meshA->id < meshB->id;
    for (int32_t i = 0; i < meshA->triangleCount; ++i) {
        const CollisionTriangle& ta = meshA->triangles[i];
        for (int32_t j = 0; j < meshB->triangleCount; ++j) {
            const CollisionTriangle& tb = meshB->triangles[j];
            CountUp(report->triangleTests);
            if (!TriangleOverlap(pa[ta.a], pa[ta.b], pa[ta.c], pb[tb.a], pb[tb.b], pb[tb.c])) continue;
            const CollisionTriangle& t1 = aFirst ? ta : tb;
            const CollisionTriangle& t2 = aFirst ? tb : ta;
            CollisionContact contact;
            contact.id1 = aFirst ? meshA->id : meshB->id;
            contact.id2 = aFirst ? meshB->id : meshA->id;
            contact.polygon1 = t1.polygon;
            contact.polygon2 = t2.polygon;
            contact.a1 = t1.a;
            contact.b1 = t1.b;
            contact.c1 = t1.c;
            contact.a2 = t2.a;
            contact.b2 = t2.b;
            contact.c2 = t2.c;
            // Splitting moves triangles within the array, so the loop positions i and j would not
            // identify them; the own index travels with the triangle.
            contact.ownIndex1 = t1.ownIndex;
            contact.ownIndex2 = t2.ownIndex;
            if (!report->AppendContact(contact)) return 1;
            if (report->findAll == 0) return 0;
        }
    }
    return 0;
}

bool BvNodesDisjoint(const BvNode& a, const Matrix4& matrixA, const BvNode& b, const Matrix4& matrixB) {
    const Vec3 ca{(a.boxMin[0] + a.boxMax[0]) * 0.5f, (a.boxMin[1] + a.boxMax[1]) * 0.5f,
                  (a.boxMin[2] + a.boxMax[2]) * 0.5f};
    const Vec3 cb{(b.boxMin[0] + b.boxMax[0]) * 0.5f, (b.boxMin[1] + b.boxMax[1]) * 0.5f,
                  (b.boxMin[2] + b.boxMax[2]) * 0.5f};
    Matrix4 inverse;
    // Answering false keeps the pair in the walk, so a singular matrix costs extra tests rather
    // than lost contacts.
    if (MatInvert(4, matrixA.m, inverse.m) != kMatInvertDone) return false;
    // R takes b's frame into a's, with a's box centre as the origin.
    Matrix4 R;
    MatMultiply(matrixB, inverse, R);
    // Elements 12 to 14 hold the translation. With identity matrices and box centres at x = 1 and
    // x = 5, R[12] becomes -1 and b's centre maps to 4, the offset between the centres.
    R[12] -= ca.x;
    R[13] -= ca.y;
    R[14] -= ca.z;
    Vec3 t;
    MatTransformPoints(&cb, &t, 1, R);
    const float T[3] = {t.x, t.y, t.z};
    // Full sizes where half-sizes are due: each box counts twice as large.
    const float sizeA[3] = {a.boxMax[0] - a.boxMin[0], a.boxMax[1] - a.boxMin[1], a.boxMax[2] - a.boxMin[2]};
    const float sizeB[3] = {b.boxMax[0] - b.boxMin[0], b.boxMax[1] - b.boxMin[1], b.boxMax[2] - b.boxMin[2]};
    // Row j of a row-vector rotation is b's axis j; the test reads axes from
    // columns.
    Matrix4 columns;
    MatTranspose(R, columns);
    return ObbDisjoint(columns.m, T, sizeA, sizeB);
}
