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

}  // namespace

CollisionBox* NewCollisionBox() {
    auto* box = new (std::nothrow) CollisionBox;
    if (!box) return nullptr;
    box->min = new (std::nothrow) AxisEndpoint;
    box->max = new (std::nothrow) AxisEndpoint;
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

EndpointList::EndpointList() {
    data = new (std::nothrow) AxisEndpoint*[kEndpointInitialCapacity];
    capacity = data ? kEndpointInitialCapacity : 0;
}

EndpointList::~EndpointList() { delete[] data; }

void EndpointList::Empty() {
    delete[] data;
    data = nullptr;
    capacity = 0;
    count = 0;
}

bool EndpointList::Append(AxisEndpoint* endpoint) {
    if (count >= capacity) {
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
    data[count++] = endpoint;
    return true;
}

void EndpointList::RemoveOwner(int32_t id) {
    if (!data) return;
    AxisEndpoint** end =
        std::remove_if(data, data + count, [id](const AxisEndpoint* e) { return e->owner && e->owner->id == id; });
    const auto kept = static_cast<int32_t>(end - data);
    // Each removal below half the capacity cuts the capacity to the count.
    int32_t newCapacity = capacity;
    for (int32_t c = count - 1; c >= kept; --c) {
        if (c < newCapacity / 2) newCapacity = c;
    }
    count = kept;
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

CollisionWorld::CollisionWorld() {
    boxTable = new (std::nothrow) CollisionBox*[kBoxTableInitialSize]();
    boxTableSize = boxTable ? kBoxTableInitialSize : 0;
}

CollisionWorld::~CollisionWorld() {
    for (int32_t i = 0; i < boxTableSize; ++i) DeleteCollisionBox(boxTable[i]);
    delete[] boxTable;
}

bool CollisionWorld::AddObject(int32_t id, CollisionBox* box) {
    if (id < 0 || !box || !box->min || !box->max) return false;
    if (BoxOf(id) == box) return true;
    if (id >= boxTableSize) {
        const int32_t doubled = boxTableSize > INT32_MAX / 2 ? INT32_MAX : 2 * boxTableSize;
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
    for (EndpointList& list : axes) list.RemoveOwner(id);
    candidatePairs.RemoveAll(id);
    DeleteCollisionBox(box);
}

bool CollisionWorld::SweepAndPrune() {
    for (int axis = 0; axis < 3; ++axis) {
        EndpointList& list = axes[axis];
        if (!list.data) continue;
        std::stable_sort(list.data, list.data + list.count, [axis](const AxisEndpoint* e, const AxisEndpoint* f) {
            return CoordLess(Coord(*e, axis), Coord(*f, axis));
        });
    }
    candidatePairs.Clear();

    int32_t registered = 0;
    for (int32_t i = 0; i < boxTableSize; ++i) registered += boxTable[i] ? 1 : 0;
    // The boxes in the order of their min corners, on each axis whose list
    // holds every box (a list that failed to grow holds none).
    Buffer<const CollisionBox*> byMin[3];
    int64_t overlapping[3] = {-1, -1, -1};
    for (int axis = 0; axis < 3; ++axis) {
        const EndpointList& list = axes[axis];
        if (list.count != 2 * registered || !byMin[axis].Reserve(registered)) continue;
        for (int32_t k = 0; k < list.count; ++k) {
            if (list.data[k]->kind == kEndpointMin) byMin[axis].Push(list.data[k]->owner);
        }
        // Boxes whose min lies between box i's min and max, counted once.
        const Buffer<const CollisionBox*>& boxes = byMin[axis];
        int64_t total = 0;
        for (int64_t i = 0; i < boxes.Size(); ++i) {
            const float top = Coord(*boxes[i]->max, axis);
            auto* last = std::upper_bound(byMin[axis].begin() + i + 1, byMin[axis].end(), top,
                                          [axis](float value, const CollisionBox* box) {
                                              return CoordLess(value, Coord(*box->min, axis));
                                          });
            total += last - (byMin[axis].begin() + i + 1);
        }
        overlapping[axis] = total;
    }
    int sweep = -1;
    for (int axis = 0; axis < 3; ++axis) {
        if (overlapping[axis] >= 0 && (sweep < 0 || overlapping[axis] < overlapping[sweep])) sweep = axis;
    }
    if (sweep < 0) return registered == 0;

    Buffer<IdPair> pairs;
    Buffer<const CollisionBox*>& boxes = byMin[sweep];
    for (int64_t i = 0; i < boxes.Size(); ++i) {
        const float top = Coord(*boxes[i]->max, sweep);
        for (int64_t j = i + 1; j < boxes.Size() && !CoordLess(top, Coord(*boxes[j]->min, sweep)); ++j) {
            if (!BoxesOverlap(*boxes[i], *boxes[j])) continue;
            const int32_t a = boxes[i]->id;
            const int32_t b = boxes[j]->id;
            if (!pairs.Push({std::min(a, b), std::max(a, b)})) return false;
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
    *target.min = AxisEndpoint{target.min->kind, lo[0], lo[1], lo[2], target.min->owner};
    *target.max = AxisEndpoint{target.max->kind, hi[0], hi[1], hi[2], target.max->owner};
}

int32_t BoxesOverlap(const CollisionBox& a, const CollisionBox& b) {
    if (a.id == b.id || !a.min || !a.max || !b.min || !b.max) return 0;
    for (int axis = 0; axis < 3; ++axis) {
        const float aMin = Coord(*a.min, axis);
        const float bMin = Coord(*b.min, axis);
        const float lo = std::max(aMin, bMin);
        const float hi = aMin >= bMin ? Coord(*b.max, axis) : Coord(*a.max, axis);
        if (lo > hi) return 0;
    }
    return 1;
}
