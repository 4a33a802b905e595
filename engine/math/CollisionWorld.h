// The broad phase: one world-space box per registered object, three endpoint
// lists (one per axis) and the pairs of objects whose boxes overlap.
// Objects are known by their id, a small non-negative slot number.
#pragma once

#include <cstdint>

#include "engine/math/Matrix4.h"
#include "engine/math/PairTable.h"

struct CollisionBox;

inline constexpr int32_t kEndpointMin = 0;
inline constexpr int32_t kEndpointMax = 1;

// One corner of an object's box.
struct AxisEndpoint {
    int32_t kind = kEndpointMin;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    CollisionBox* owner = nullptr;
    int32_t position[3] = {-1, -1, -1};  // index in each axis list, kept by the lists
};

// The broad-phase record of one object.
struct CollisionBox {
    int32_t id = 0;
    AxisEndpoint* min = nullptr;
    AxisEndpoint* max = nullptr;
};

// A box with its two endpoints (kinds min and max, owned by the box), or
// null. The world that registers it deletes it.
CollisionBox* NewCollisionBox();
void DeleteCollisionBox(CollisionBox* box);

// A growable array of endpoint pointers. A full list doubles (at least grow
// step + 1 more); a list that falls below half its capacity is cut to its
// count. A failed allocation empties the list.
//
// Each endpoint knows its index in the list of each axis, so removing one
// leaves a null hole in its place; once the holes are half the entries the
// list is compacted (keeping the order of the rest), so removing every
// endpoint one by one costs O(n) in all. Readers that walk data skip null
// entries, or call Compact first.
class EndpointList {
public:
    explicit EndpointList(int32_t axisIndex = 0);
    ~EndpointList();
    EndpointList(const EndpointList&) = delete;
    EndpointList& operator=(const EndpointList&) = delete;

    bool Append(AxisEndpoint* endpoint);
    // Takes the endpoint out (a hole until the next compaction); nothing when
    // it is not in this list.
    void Vacate(AxisEndpoint* endpoint);
    // Closes every hole, keeping the order, and cuts a list that fell below
    // half its capacity to its count.
    void Compact();
    // Records each entry's index in the endpoint (after a reordering).
    void Reindex();

    int16_t growStep = 4;
    int32_t capacity = 0;
    int32_t count = 0;  // entries, holes included
    AxisEndpoint** data = nullptr;
    int32_t holes = 0;
    int32_t axis = 0;

private:
    void Empty();
};

class CollisionWorld {
public:
    // No boxes, a box table of 10 null entries.
    CollisionWorld();
    // Deletes every registered box with its endpoints.
    ~CollisionWorld();
    CollisionWorld(const CollisionWorld&) = delete;
    CollisionWorld& operator=(const CollisionWorld&) = delete;

    // Registers box under id (box->id = id) and appends its endpoints to
    // the three lists; the world owns it from now on. A box already
    // registered under id is removed first. False for a negative id, a null
    // box or endpoint, or when the table cannot grow (the box is then not
    // taken).
    bool AddObject(int32_t id, CollisionBox* box);
    // Unregisters and deletes the box of id and its endpoints, and drops its
    // candidate pairs; nothing when there is none. O(1) amortised for the
    // endpoint lists.
    void RemoveObject(int32_t id);
    // Sorts the three lists by their axis (stably) and rebuilds the
    // candidate pairs: exactly the pairs of distinct registered objects
    // whose boxes overlap (BoxesOverlap). The pairs are found through a
    // tree of boxes in spatial order, so scattered boxes cost about
    // O(n log n) plus their pairs, however they crowd along one axis. False
    // when memory runs out (the pairs found so far are kept).
    bool SweepAndPrune();
    // Writes into target's endpoints the axis-aligned box of source's box
    // transformed by M (row vectors: p' = p x M).
    static void TransformBox(const Matrix4& M, const CollisionBox& source, CollisionBox& target);

    CollisionBox* BoxOf(int32_t id) const { return id >= 0 && id < boxTableSize ? boxTable[id] : nullptr; }

    PairTable candidatePairs;
    EndpointList axes[3];
    int32_t boxTableSize = 0;
    CollisionBox** boxTable = nullptr;
};

// 1 when the boxes overlap on all three axes (touching counts), 0 otherwise
// and always 0 for two records with the same id.
int32_t BoxesOverlap(const CollisionBox& a, const CollisionBox& b);
