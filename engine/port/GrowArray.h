// GrowArray: the port layer's growable array of fixed-size elements, an
// embedded record (compare DynArray's hidden header). Its storage is a port
// pointer block, so it is counted in the current PortContext's memory use;
// a record can also be laid over storage the caller owns, which it then never
// reallocates or frees.
//
// Elements are addressed by the caller as data + index * elementSize
// (0-based). Invariant: count <= capacity. A record of zeros counts as not
// initialised. Every operation reports failure by returning false and leaves
// count, capacity and data as they were (except Init, which releases and
// zeroes the record).
#pragma once

#include <cstdint>

inline constexpr uint32_t kGrowArrayInitialised = 1u << 31;
inline constexpr uint32_t kGrowArrayZeroFill = 1u << 30;
inline constexpr uint32_t kGrowArrayFixed = 1u << 29;
inline constexpr uint32_t kGrowArrayStepMask = kGrowArrayFixed - 1;  // bits 0-28; 0 = double

struct GrowArray {
    uint32_t count = 0;
    uint32_t capacity = 0;
    uint32_t flags = 0;
    int32_t elementSize = 0;
    void* data = nullptr;

    // Clears the record (storage it held is not released), then sets it up:
    // false when count > capacity, or when the storage cannot be had.
    bool Init(int32_t elementSize, uint32_t count, uint32_t capacity, uint32_t growStep, uint8_t zeroFill);
    // Lays the record over the caller's buffer of capacity elements.
    bool InitFixed(int32_t elementSize, void* buffer, uint32_t count, uint32_t capacity);
    // Releases the storage (never a caller's buffer) and zeroes the record;
    // false for a record that is not initialised.
    bool Free();
    // Sets the capacity exactly; the count is cut to it. Fixed storage cannot
    // grow. Capacity 0 releases the storage.
    bool SetCapacity(uint32_t n);
    // Sets the count, growing by the growth rule when it exceeds the
    // capacity: to the next multiple of the grow step, or by doubling with
    // step 0 (exactly n from capacity 0).
    bool SetCount(uint32_t n);
    bool GrowBy(uint32_t n);
    // Removes up to n elements from index on (n cut to the count), moving the
    // tail down; the capacity stays. n = 0: true; index >= count: false.
    bool RemoveRange(uint32_t index, uint32_t n);
};
