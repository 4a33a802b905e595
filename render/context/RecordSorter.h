// RecordSorter: the depth sort of the pick hits. SortPrimitivesByDepth
// orders the hit records of a GrowArray by a comparison function, either in
// place or into the sorter's array of indices (the records stay where they
// are). A comparison (a, b, context) answers a positive value when a goes
// before b; the result satisfies compare(r[k], r[k + 1]) >= 0 for every k,
// equal records in no particular order.
//
// The sort is a quicksort with a median of three, insertion sort for ranges
// below kInsertionSortBelow elements and an explicit stack that always
// holds the larger part, so its depth stays below 32 for any count. The
// partition loops are bounded by their range, so a comparison that is not
// consistent gives some order, never a read outside the records.
//
// The records are HitRecords: every move and every byte comparison covers
// exactly one record (five words).
#pragma once

#include <cstdint>

#include "engine/port/GrowArray.h"
#include "render/raster/HitRecord.h"

using RecordCompare = int32_t (*)(const void* a, const void* b, void* context);

// The sign of b.depth - a.depth (taken in 64 bits, so that far-apart depths
// keep their order): the farther hit (smaller depth) first.
int32_t CompareHitDepth(const void* a, const void* b, void* context);
// The first non-zero difference b[i] - a[i] of the records' unsigned bytes;
// 0 when all are equal.
int32_t CompareRecordBytes(const void* a, const void* b, void* context);

inline constexpr int32_t kInsertionSortBelow = 16;

struct RecordSorter {
    RecordSorter();
    ~RecordSorter();
    RecordSorter(const RecordSorter&) = delete;
    RecordSorter& operator=(const RecordSorter&) = delete;

    // The order the index form found: indices[k] names the k-th record.
    const uint32_t* Indices() const { return static_cast<const uint32_t*>(indices.data); }

    GrowArray indices;  // 32-bit elements
    RecordCompare compare = nullptr;
    GrowArray* source = nullptr;
    uint8_t ready = 0;  // the index array could be set up
};

// Sorts the records of source in place (indexForm false) or into the
// sorter's indices (indexForm true); null compare means CompareRecordBytes.
// False without a ready sorter or a source, for a source whose elements are
// not hit records, or when the index array cannot be sized.
bool SortPrimitivesByDepth(RecordSorter& sorter, GrowArray* source, RecordCompare compare, void* context,
                           bool indexForm);
