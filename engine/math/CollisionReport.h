// CollisionReport: the result of the collision passes of one manager: the
// contacts of the last pass (each naming two objects, the two touching
// triangles and their source polygons) and three counters of the work done,
// which add up over every pass of the report's life.
//
// The narrow phase appends contacts (AppendContact); the manager calls
// BeginPass before each pass. A full contact array doubles, so that a pass
// with n contacts copies O(n) records in all.
#pragma once

#include <cstdint>

// One touching triangle pair. Triangle 1 belongs to object id1, and
// id1 <= id2.
struct CollisionContact {
    int32_t id1 = 0;
    int32_t id2 = 0;
    int32_t polygon1 = 0;  // source polygons in the two objects' geometries
    int32_t polygon2 = 0;
    int32_t a1 = 0;  // vertex indices of triangle 1
    int32_t b1 = 0;
    int32_t c1 = 0;
    int32_t a2 = 0;  // vertex indices of triangle 2
    int32_t b2 = 0;
    int32_t c2 = 0;
    int32_t ownIndex1 = 0;  // positions in the objects' triangle arrays (creation order)
    int32_t ownIndex2 = 0;
};

inline constexpr int32_t kContactGrowStep = 4;
inline constexpr int32_t kContactInitialCapacity = 8;
inline constexpr int32_t kContactPassCapacity = 50;

class CollisionReport {
public:
    // Find all 1, capacity 8, no contacts, counters 0. A failed allocation
    // leaves capacity 0 (the first append tries again).
    CollisionReport();
    ~CollisionReport();
    CollisionReport(const CollisionReport&) = delete;
    CollisionReport& operator=(const CollisionReport&) = delete;

    // The start of a pass: count 0; a capacity other than 50 becomes exactly
    // 50 (when that allocation fails the array is emptied, capacity 0). The
    // counters are kept.
    void BeginPass();
    // Appends one record, doubling a full array (at least grow step + 1
    // records more). When the array cannot grow, the contacts are emptied
    // (count and capacity 0) and false returned.
    bool AppendContact(const CollisionContact& contact);

    // Writes the statistics file at the Windows path `path`: the three
    // counters, an empty line, the contact count and, when there are
    // contacts, a header and one line per contact; tab-separated, lines end
    // in CR LF. Only inside the writable folders (PortIsWritablePath); an
    // existing file is emptied first. False when the path is refused or the
    // file cannot be created or fully written.
    bool WriteToFile(const char* path) const;

    int32_t findAll = 1;  // 0: the narrow phase stops after the first contact
    int16_t growStep = kContactGrowStep;
    int32_t capacity = 0;
    int32_t count = 0;
    CollisionContact* contacts = nullptr;
    int32_t totalBvs = 0;       // tree nodes visited by builds
    int32_t bvTests = 0;        // node-pair box tests
    int32_t triangleTests = 0;  // triangle-pair tests
};

// Adds one to a counter, wrapping around past the int32 range.
inline void CountUp(int32_t& counter) {
    counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + 1u);
}

// Whoever owns the trees and their report (the collision manager); the
// report is null while it has none.
class CollisionReportOwner {
public:
    virtual CollisionReport* OwnerReport() = 0;

protected:
    ~CollisionReportOwner() = default;
};

// a.id1 < b.id1.
bool ContactIdLess(const CollisionContact& a, const CollisionContact& b);
// Sorts records lo to hi (inclusive) by id1, ascending; records with equal
// id1 end in no particular order. Ranges of 11 or more records are
// partitioned around a median of three, shorter ones insertion-sorted; a
// partition that degenerates falls back to a heap sort, so the cost stays
// O(n log n) whatever the order.
void SortContacts(CollisionContact* contacts, int32_t lo, int32_t hi);
