/*
 * Holds the world boxes by object id and finds the pairs that overlap. AddObject takes ownership
 * of a box and enters its two endpoints in three axis lists; TransformBox then moves coordinates
 * without touching those lists, so list order and pairs are out of date until the next
 * SweepAndPrune. That call sorts the lists, but draws the pairs from the box table through a tree
 * of union boxes, not from the sorted lists. The lists only borrow the endpoints, so a box must
 * leave them before it is deleted.
 */
#include "engine/math/CollisionWorld.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr int32_t kEndpointInitialCapacity = 8;
constexpr int32_t kBoxTableInitialSize = 10;

float Coord(const AxisEndpoint& e, int axis) { return axis == 0 ? e.x : axis == 1 ? e.y : e.z; }

// Ascending, with NaN after every number, so that sorting stays well defined.
bool CoordLess(float a, float b) { return a < b || (!std::isnan(a) && std::isnan(b)); }

// A growable array of trivially copyable records over the nothrow heap.
template <typename T>
class Buffer {
public:
    Buffer() = default;
    ~Buffer() { delete[] data_; }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    // Grows to exactly n records. On failure the old array and its contents are untouched.
    bool Reserve(int64_t n) {
        if (n <= capacity_) return true;
        auto* fresh = new (std::nothrow) T[static_cast<size_t>(n)];
        if (!fresh) return false;
        std::copy(data_, data_ + size_, fresh);
        delete[] data_;
        data_ = fresh;
        capacity_ = n;
        return true;
    }
    bool Push(const T& value) {
        // Doubling from 16 (16, 32, 64 and so on) keeps the copying per added record constant on
        // average.
        if (size_ == capacity_ && !Reserve(std::max<int64_t>(16, 2 * capacity_))) return false;
        data_[size_++] = value;
        return true;
    }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    int64_t Size() const { return size_; }
    T& operator[](int64_t i) { return data_[i]; }
    const T& operator[](int64_t i) const { return data_[i]; }

private:
    T* data_ = nullptr;
    int64_t size_ = 0;
    int64_t capacity_ = 0;
};

struct IdPair {
    int32_t lo;
    int32_t hi;
};

// Comparisons with NaN are false, so such a box cannot be bounded by a tree node; SweepAndPrune
// uses this test to keep it out of the tree.
bool HasNaN(const CollisionBox& box) {
    for (int axis = 0; axis < 3; ++axis) {
        if (std::isnan(Coord(*box.min, axis)) || std::isnan(Coord(*box.max, axis))) return true;
    }
    return false;
}

// Spreads the low 21 bits of v to every third bit.
uint64_t SpreadBits(uint64_t v) {
    // Each step below moves the upper part of every block further up and masks off the stray
    // copies, until two zero bits follow each data bit: 3 (binary 11) becomes 9 (binary 1001).
    v &= 0x1FFFFF;
    v = (v | v << 32) & 0x1F00000000FFFFull;
    v = (v | v << 16) & 0x1F0000FF0000FFull;
    v = (v | v << 8) & 0x100F00F00F00F00Full;
    v = (v | v << 4) & 0x10C30C30C30C30C3ull;
    v = (v | v << 2) & 0x1249249249249249ull;
    return v;
}

struct NodeBox {
    float lo[3];
    float hi[3];
};

// Inclusive: touching boxes meet.
bool NodeTouches(const NodeBox& node, const NodeBox& box) {
    for (int axis = 0; axis < 3; ++axis) {
        if (node.lo[axis] > box.hi[axis] || box.lo[axis] > node.hi[axis]) return false;
    }
    return true;
}

// The pairs of overlapping boxes (BoxesOverlap), each once. The boxes are
// put in the order of their centres along a Morton curve and a complete
// binary tree of union boxes is laid over that order; each box then walks
// the tree for the boxes after it that it touches. Scattered boxes cost
// O(n log n) and their pairs, whatever axis they crowd along.
bool FindOverlappingPairs(Buffer<const CollisionBox*>& boxes, Buffer<IdPair>& pairs) {
    const int64_t n = boxes.Size();
    if (n < 2) return true;
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
    double hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (int64_t i = 0; i < n; ++i) {
        for (int axis = 0; axis < 3; ++axis) {
            // Worked out in double, so that adding two large float corners does not overflow to
            // infinity.
            const double centre = (static_cast<double>(Coord(*boxes[i]->min, axis)) + Coord(*boxes[i]->max, axis)) * 0.5;
            // The running bound must stay the first argument: std::min and std::max return it when
            // the comparison is false, so a NaN centre (a box from minus to plus infinity) leaves
            // the bound alone.
            lo[axis] = std::min(lo[axis], centre);
            hi[axis] = std::max(hi[axis], centre);
        }
    }
    struct Keyed {
        uint64_t code;
        const CollisionBox* box;
    };
    Buffer<Keyed> order;
    // With the room taken here, the unchecked Push calls below cannot fail.
    if (!order.Reserve(n)) return false;
    for (int64_t i = 0; i < n; ++i) {
        uint64_t code = 0;
        for (int axis = 0; axis < 3; ++axis) {
            const double centre = (static_cast<double>(Coord(*boxes[i]->min, axis)) + Coord(*boxes[i]->max, axis)) * 0.5;
            const double span = hi[axis] - lo[axis];
            // The centre's place within the span, from 0 to 1. A zero or infinite span gives 0 for
            // each box, so that axis has no say in the order.
            double unit = span > 0.0 && std::isfinite(span) ? (centre - lo[axis]) / span : 0.0;
            if (!(unit > 0.0)) unit = 0.0;  // NaN included
            if (unit > 1.0) unit = 1.0;
            // 2097151 is the largest 21-bit number, the most SpreadBits can take; a unit of 0.5
            // gives cell 1048575.
            const auto cell = static_cast<uint64_t>(unit * 2097151.0);
            // The shift by axis interleaves the three cells: x fills bits 0, 3, 6, y bits 1, 4, 7
            // and z bits 2, 5, 8, and so on.
            code |= SpreadBits(cell) << axis;
        }
        order.Push({code, boxes[i]});
    }
    // Boxes in the same cell go by id, so the order does not depend on how std::sort treats equal
    // codes.
    std::sort(order.begin(), order.end(), [](const Keyed& a, const Keyed& b) {
        return a.code != b.code ? a.code < b.code : a.box->id < b.box->id;
    });

    // The leaf count is rounded up to a power of two, so 5 boxes get 8 leaves. Node k then has
    // children 2k and 2k + 1, the root is 1 and the box at position q sits at leaves + q.
    int64_t leaves = 1;
    int32_t levels = 0;
    while (leaves < n) {
        leaves *= 2;
        ++levels;
    }
    Buffer<NodeBox> tree;
    if (!tree.Reserve(2 * leaves)) return false;
    // An inside-out box is neutral in a union, so the unused leaves add nothing to the bounds of
    // their parents.
    const NodeBox empty{{HUGE_VALF, HUGE_VALF, HUGE_VALF}, {-HUGE_VALF, -HUGE_VALF, -HUGE_VALF}};
    for (int64_t k = 0; k < 2 * leaves; ++k) tree.Push(empty);
    for (int64_t q = 0; q < n; ++q) {
        NodeBox& leaf = tree[leaves + q];
        for (int axis = 0; axis < 3; ++axis) {
            leaf.lo[axis] = Coord(*order[q].box->min, axis);
            leaf.hi[axis] = Coord(*order[q].box->max, axis);
        }
    }
    // Runs from high to low so that both children are finished before their parent reads them.
    for (int64_t k = leaves - 1; k >= 1; --k) {
        for (int axis = 0; axis < 3; ++axis) {
            tree[k].lo[axis] = std::min(tree[2 * k].lo[axis], tree[2 * k + 1].lo[axis]);
            tree[k].hi[axis] = std::max(tree[2 * k].hi[axis], tree[2 * k + 1].hi[axis]);
        }
    }

    struct Visit {
        int64_t node;
        int64_t last;  // position of the node's last leaf
    };
    // Each step down pops one entry and pushes two, so the stack grows by one per level. Boxes
    // come from an int32 table, which limits the tree to 31 levels.
    Visit stack[2 * 64];
    for (int64_t p = 0; p < n; ++p) {
        const CollisionBox& box = *order[p].box;
        const NodeBox query = tree[leaves + p];
        int32_t top = 0;
        stack[top++] = {1, leaves - 1};
        while (top > 0) {
            const Visit v = stack[--top];
            // A subtree that ends at or before p holds only p itself and boxes that have already
            // looked for their partners; skipping it reports each pair once, from the earlier box.
            if (v.last <= p || !NodeTouches(tree[v.node], query)) continue;
            if (v.node >= leaves) {
                const CollisionBox& other = *order[v.node - leaves].box;
                if (BoxesOverlap(box, other) && !pairs.Push({std::min(box.id, other.id), std::max(box.id, other.id)}))
                    return false;
                continue;
            }
            // The right child ends where its parent does; the left child one
            // half-span earlier.
            int64_t span = 1;
            // Doubles once per level below the node, giving its leaf count. With 8 leaves the root
            // gets 8, so its right child ends at position 7 and its left child at 3.
            for (int64_t k = v.node; k < leaves; k *= 2) span *= 2;
            stack[top++] = {2 * v.node + 1, v.last};
            stack[top++] = {2 * v.node, v.last - span / 2};
        }
    }
    return true;
}

}  // namespace

CollisionBox* NewCollisionBox() {
    auto* box = new (std::nothrow) CollisionBox;
    if (!box) return nullptr;
    box->min = new (std::nothrow) AxisEndpoint;
    box->max = new (std::nothrow) AxisEndpoint;
    // Deleting null does nothing, so DeleteCollisionBox can also free a box that got only one of
    // its endpoints.
    if (!box->min || !box->max) {
        DeleteCollisionBox(box);
        return nullptr;
    }
    box->min->kind = kEndpointMin;
    box->max->kind = kEndpointMax;
    box->min->owner = box->max->owner = box;
    return box;
}

void DeleteCollisionBox(CollisionBox* box) {
    if (!box) return;
    delete box->min;
    delete box->max;
    delete box;
}

// EndpointList ---------------------------------------------------------------

EndpointList::EndpointList(int32_t axisIndex) : axis(axisIndex) {
    data = new (std::nothrow) AxisEndpoint*[kEndpointInitialCapacity];
    capacity = data ? kEndpointInitialCapacity : 0;
}

EndpointList::~EndpointList() { delete[] data; }

// Resetting the positions makes a later Vacate of these endpoints do nothing. The endpoints
// themselves belong to their boxes and are not deleted.
void EndpointList::Empty() {
    for (int32_t i = 0; i < count; ++i) {
        if (data[i]) data[i]->position[axis] = -1;
    }
    delete[] data;
    data = nullptr;
    capacity = 0;
    count = 0;
    holes = 0;
}

bool EndpointList::Append(AxisEndpoint* endpoint) {
    if (count >= capacity) {
        // A capacity of 8 grows to 16; after a failed allocation capacity is 0 and the list starts
        // again at growStep + 1.
        const int32_t step = std::max<int32_t>(capacity, growStep + 1);
        if (capacity > INT32_MAX / 2) {
            Empty();
            return false;
        }
        auto* fresh = new (std::nothrow) AxisEndpoint*[static_cast<size_t>(capacity + step)];
        if (!fresh) {
            Empty();
            return false;
        }
        std::copy(data, data + count, fresh);
        delete[] data;
        data = fresh;
        capacity += step;
    }
    endpoint->position[axis] = count;
    data[count++] = endpoint;
    return true;
}

void EndpointList::Vacate(AxisEndpoint* endpoint) {
    const int32_t at = endpoint ? endpoint->position[axis] : -1;
    // The stored position is trusted only when that entry really points back at this endpoint, so
    // vacating twice does no harm.
    if (!data || at < 0 || at >= count || data[at] != endpoint) return;
    data[at] = nullptr;
    endpoint->position[axis] = -1;
    ++holes;
    // In a list of 8 entries the fourth hole triggers the compaction. This moves other endpoints,
    // whose positions Compact renews.
    if (2 * holes >= count) Compact();
}

void EndpointList::Reindex() {
    for (int32_t i = 0; i < count; ++i) {
        if (data[i]) data[i]->position[axis] = i;
    }
}

void EndpointList::Compact() {
    if (!data || holes == 0) return;
    const int32_t kept = static_cast<int32_t>(std::remove(data, data + count, nullptr) - data);
    // Each removal below half the capacity cuts the capacity to the count.
    int32_t newCapacity = capacity;
    // Replays the removals one at a time. With capacity 16, count 8 and 4 entries kept, c = 7 is
    // below 8 and cuts the capacity to 7; 6, 5 and 4 are not below 3, so it stays 7. The result is
    // never less than the entries kept.
    for (int32_t c = count - 1; c >= kept; --c) {
        if (c < newCapacity / 2) newCapacity = c;
    }
    count = kept;
    holes = 0;
    Reindex();
    if (newCapacity == capacity) return;
    if (newCapacity == 0) {
        Empty();
        return;
    }
    auto* fresh = new (std::nothrow) AxisEndpoint*[static_cast<size_t>(newCapacity)];
    if (!fresh) {
        Empty();
        return;
    }
    std::copy(data, data + count, fresh);
    delete[] data;
    data = fresh;
    capacity = newCapacity;
}

// CollisionWorld -------------------------------------------------------------

CollisionWorld::CollisionWorld() : axes{EndpointList(0), EndpointList(1), EndpointList(2)} {
    boxTable = new (std::nothrow) CollisionBox*[kBoxTableInitialSize]();
    boxTableSize = boxTable ? kBoxTableInitialSize : 0;
}

// The boxes go first, taking their endpoints with them. The lists are destroyed afterwards and
// free only their pointer arrays, without reading the entries.
CollisionWorld::~CollisionWorld() {
    for (int32_t i = 0; i < boxTableSize; ++i) DeleteCollisionBox(boxTable[i]);
    delete[] boxTable;
}

bool CollisionWorld::AddObject(int32_t id, CollisionBox* box) {
    if (id < 0 || !box || !box->min || !box->max) return false;
    // Registering the same box again must stop here, because RemoveObject below would delete the
    // very box being added.
    if (BoxOf(id) == box) return true;
    if (id >= boxTableSize) {
        const int32_t doubled = boxTableSize > INT32_MAX / 2 ? INT32_MAX : 2 * boxTableSize;
        // A table of 10 becomes 20 for id 12 but 51 for id 50. The new array is zero-filled, so
        // the added slots read as unregistered.
        const int32_t newSize = std::max(doubled, id + 1);
        auto* fresh = new (std::nothrow) CollisionBox*[static_cast<size_t>(newSize)]();
        if (!fresh) return false;
        std::copy(boxTable, boxTable + boxTableSize, fresh);
        delete[] boxTable;
        boxTable = fresh;
        boxTableSize = newSize;
    }
    RemoveObject(id);
    box->id = id;
    box->min->owner = box->max->owner = box;
    boxTable[id] = box;
    // A failed Append empties that list but the box stays registered, and the pairs are still
    // found because they are built from boxTable.
    for (EndpointList& list : axes) {
        list.Append(box->min);
        list.Append(box->max);
    }
    return true;
}

void CollisionWorld::RemoveObject(int32_t id) {
    CollisionBox* box = BoxOf(id);
    if (!box) return;
    boxTable[id] = nullptr;
    // Vacate reads the endpoints, so this has to happen before the box is deleted.
    for (EndpointList& list : axes) {
        list.Vacate(box->min);
        list.Vacate(box->max);
    }
    candidatePairs.RemoveAll(id);
    DeleteCollisionBox(box);
}

bool CollisionWorld::SweepAndPrune() {
    // Each list sorted by its coordinate, copied beside the pointers so that
    // the sort compares plain numbers.
    struct KeyedEndpoint {
        float key;
        AxisEndpoint* endpoint;
    };
    for (int axis = 0; axis < 3; ++axis) {
        EndpointList& list = axes[axis];
        // The loop below dereferences every entry, so the holes must be gone. Compact can also
        // empty the list when memory is short, hence the check of data after it.
        list.Compact();
        if (!list.data) continue;
        Buffer<KeyedEndpoint> keyed;
        if (!keyed.Reserve(list.count)) return false;
        for (int32_t i = 0; i < list.count; ++i) keyed.Push({Coord(*list.data[i], axis), list.data[i]});
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const KeyedEndpoint& e, const KeyedEndpoint& f) { return CoordLess(e.key, f.key); });
        for (int32_t i = 0; i < list.count; ++i) list.data[i] = keyed[i].endpoint;
        list.Reindex();
    }
    // A failure while sorting returns before this point and keeps the previous pairs; after it,
    // only pairs added in this pass remain.
    candidatePairs.Clear();

    Buffer<const CollisionBox*> boxes;
    Buffer<const CollisionBox*> unordered;  // boxes with a NaN corner: tested against every box
    for (int32_t i = 0; i < boxTableSize; ++i) {
        const CollisionBox* box = boxTable[i];
        if (!box) continue;
        if (!(HasNaN(*box) ? unordered.Push(box) : boxes.Push(box))) return false;
    }
    Buffer<IdPair> pairs;
    if (!FindOverlappingPairs(boxes, pairs)) return false;
    for (int64_t i = 0; i < unordered.Size(); ++i) {
        for (int32_t j = 0; j < boxTableSize; ++j) {
            const CollisionBox* other = boxTable[j];
            // Two NaN boxes would meet twice, so the pair is taken from the lower id: for ids 3
            // and 7, box 7 skips 3 and box 3 finds 7.
            if (!other || other == unordered[i] || (HasNaN(*other) && other->id < unordered[i]->id)) continue;
            if (!BoxesOverlap(*unordered[i], *other)) continue;
            const int32_t a = unordered[i]->id;
            if (!pairs.Push({std::min(a, other->id), std::max(a, other->id)})) return false;
        }
    }
    // Descending hi within each lo: every insertion goes to the front of its
    // list.
    std::sort(pairs.begin(), pairs.end(),
              [](const IdPair& x, const IdPair& y) { return x.lo != y.lo ? x.lo < y.lo : x.hi > y.hi; });
    for (const IdPair& pair : pairs) {
        if (!candidatePairs.Add(pair.lo, pair.hi)) return false;
    }
    return true;
}

// Gets the bounds without transforming eight corners: each starts at the translation, and for
// every matrix entry the smaller product goes to lo and the larger to hi. An entry of -2 with
// source coordinates 1 and 3 gives -2 and -6, so lo gains -6 and hi gains -2. Nothing is written
// until the end, so source and target may be the same box.
void CollisionWorld::TransformBox(const Matrix4& M, const CollisionBox& source, CollisionBox& target) {
    if (!source.min || !source.max || !target.min || !target.max) return;
    float lo[3] = {M[12], M[13], M[14]};
    float hi[3] = {M[12], M[13], M[14]};
    const float from[2][3] = {{source.min->x, source.min->y, source.min->z},
                              {source.max->x, source.max->y, source.max->z}};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const float a = M[4 * j + i] * from[0][j];
            const float b = M[4 * j + i] * from[1][j];
            lo[i] += std::min(a, b);
            hi[i] += std::max(a, b);
        }
    }
    // Only the coordinates: the endpoints keep their places in the lists.
    target.min->x = lo[0];
    target.min->y = lo[1];
    target.min->z = lo[2];
    target.max->x = hi[0];
    target.max->y = hi[1];
    target.max->z = hi[2];
}

int32_t BoxesOverlap(const CollisionBox& a, const CollisionBox& b) {
    if (a.id == b.id || !a.min || !a.max || !b.min || !b.max) return 0;
    for (int axis = 0; axis < 3; ++axis) {
        const float aMin = Coord(*a.min, axis);
        const float bMin = Coord(*b.min, axis);
        const float lo = std::max(aMin, bMin);
        // The boxes meet on an axis when the one that starts later starts no later than the other
        // ends: 4..6 against 1..5 compares 4 with 5 and overlaps, against 1..3 it does not. A NaN
        // on either side of the test below makes it false and does not part the boxes.
        const float hi = aMin >= bMin ? Coord(*b.max, axis) : Coord(*a.max, axis);
        if (lo > hi) return 0;
    }
    return 1;
}
