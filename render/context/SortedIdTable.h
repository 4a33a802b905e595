// SortedIdTable: the texture cache of the render context, an array of
// records kept in ascending unsigned order of a 32-bit id and searched by
// bisection. One table may be shared by several render contexts: each holds
// one reference (refCount), and the table deletes itself when the last is
// dropped (DropReference).
//
// Records live in a zero-filled GrowArray growing 32 records at a time; the
// table object itself is a port pointer block. Find remembers the index of
// the record it found last and tries it first.
//
// Statuses: 0 success, -108 memory ran out, -109 the id is absent, -107 the
// removal from the array failed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/port/GrowArray.h"

inline constexpr int32_t kStatusOutOfMemory = -108;
inline constexpr int32_t kStatusIdAbsent = -109;
inline constexpr int32_t kStatusRemoveFailed = -107;

struct SortedIdRecord {
    uint32_t stamp = 0;       // frame counter at insertion (0)
    uint32_t references = 1;  // Remove drops one; the record goes at 1
    uint32_t id = 0;
    uint32_t valueA = 0;
    void* valueB = nullptr;  // the texture cache keeps a MipChain here
};

class SortedIdTable {
public:
    static constexpr uint32_t kGrowStep = 32;

    static void* operator new(size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;

    // Empty, sorted, no last-found record, reference count 0; valid when the
    // record array could be set up.
    SortedIdTable();
    SortedIdTable(const SortedIdTable&) = delete;
    SortedIdTable& operator=(const SortedIdTable&) = delete;
    virtual ~SortedIdTable();

    // The first position whose id is not below id (0 to count).
    int32_t LowerBound(uint32_t id) const;
    // The index of the record of id, -1 when absent.
    int32_t Find(uint32_t id);
    bool Contains(uint32_t id) { return Find(id) >= 0; }
    SortedIdRecord* Lookup(uint32_t id);
    // 0 when inserted or already present (nothing changes); -108 when the
    // array cannot grow.
    int32_t Insert(uint32_t id, uint32_t valueA, void* valueB);
    // -109 absent, -107 the removal failed; else 0, the record's reference
    // count dropped and the record removed when it was 1.
    int32_t Remove(uint32_t id);

    uint32_t Count() const { return records.count; }
    SortedIdRecord* At(uint32_t index) const;

    void AddReference() { ++refCount; }
    // One holder fewer; deletes the table at 0. Answers the new count.
    int32_t DropReference();

    uint8_t valid = 0;
    uint8_t sorted = 1;
    int32_t lastFound = -1;
    int32_t refCount = 0;
    GrowArray records;  // SortedIdRecord elements
};
