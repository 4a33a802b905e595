// DynArray helpers shared by the geometry code. Every helper keeps the array
// handle valid on failure: a refused or failed growth leaves the array as it
// was (the port layer has set OutOfMemoryFlag) and answers false.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "engine/port/DynArray.h"

namespace geometry_arrays {

// Room added whenever a mesh array has to move.
inline constexpr int32_t kGrowStep = 64;

// A new empty array of elementSize-byte elements, or null.
inline void* NewEmpty(int32_t elementSize) { return DynArray::CreateWithGrowStep(0, elementSize, kGrowStep); }

// Before an append of n elements that must move the array, widens its grow
// step to half the count, so that a mesh built element by element moves
// O(log n) times instead of once every kGrowStep elements.
inline void PrepareGrowth(void* array, int32_t n) {
    const int32_t count = DynArray::Count(array);
    if (n > DynArray::Capacity(array) - count) DynArray::SetGrowStep(array, std::max(kGrowStep, count / 2));
}

// Appends n elements from source to array (made when null). False on failure.
inline bool AppendRaw(void*& array, int32_t elementSize, const void* source, int32_t n) {
    if (n <= 0) return n == 0;
    if (!array) {
        array = NewEmpty(elementSize);
        if (!array) return false;
    }
    PrepareGrowth(array, n);
    int16_t failed = 0;
    void* result = DynArray::Append(array, source, n, &failed);
    if (result) array = result;
    return failed == 0 && result != nullptr;
}

// Appends n zeroed elements to array (made when null). False on failure.
inline bool AppendZerosRaw(void*& array, int32_t elementSize, int32_t n) {
    if (n <= 0) return n == 0;
    if (!array) {
        array = NewEmpty(elementSize);
        if (!array) return false;
    }
    const int32_t old = DynArray::Count(array);
    PrepareGrowth(array, n);
    void* result = DynArray::Resize(array, old + n);
    if (!result) return false;
    array = result;
    if (DynArray::Count(array) != old + n) return false;
    std::memset(static_cast<unsigned char*>(array) + static_cast<size_t>(old) * static_cast<size_t>(elementSize), 0,
                static_cast<size_t>(n) * static_cast<size_t>(elementSize));
    return true;
}

template <typename T>
bool Append(T*& array, const T* source, int32_t n) {
    void* raw = array;
    const bool ok = AppendRaw(raw, static_cast<int32_t>(sizeof(T)), source, n);
    array = static_cast<T*>(raw);
    return ok;
}

template <typename T>
bool AppendZeros(T*& array, int32_t n) {
    void* raw = array;
    const bool ok = AppendZerosRaw(raw, static_cast<int32_t>(sizeof(T)), n);
    array = static_cast<T*>(raw);
    return ok;
}

// A new array of count elements (elementSize bytes each) holding the first
// count elements of source; elements that source does not have (a shorter
// array, or no source) are zero. sourceIsDynArray false: source is a plain
// block of at least count elements.
inline void* CopyRaw(const void* source, int32_t count, int32_t elementSize, bool sourceIsDynArray = true) {
    if (count < 0) count = 0;
    void* copy = DynArray::CreateWithGrowStep(count, elementSize, kGrowStep);
    if (!copy) return nullptr;
    int32_t available = 0;
    if (source) available = sourceIsDynArray ? std::min(count, DynArray::Count(source)) : count;
    if (available > 0) std::memcpy(copy, source, static_cast<size_t>(available) * static_cast<size_t>(elementSize));
    if (available < count)
        std::memset(static_cast<unsigned char*>(copy) + static_cast<size_t>(available) * static_cast<size_t>(elementSize), 0,
                    static_cast<size_t>(count - available) * static_cast<size_t>(elementSize));
    return copy;
}

template <typename T>
T* Copy(const T* source, int32_t count, bool sourceIsDynArray = true) {
    return static_cast<T*>(CopyRaw(source, count, static_cast<int32_t>(sizeof(T)), sourceIsDynArray));
}

// Frees array when there is one and clears the handle.
template <typename T>
void Free(T*& array) {
    if (array) DynArray::Free(array);
    array = nullptr;
}

// Used count of array; 0 for null.
inline int32_t CountOf(const void* array) { return array ? DynArray::Count(array) : 0; }

// Resizes array to count elements of elementSize bytes (made when missing,
// grow step kGrowStep); new elements are zero. False on failure, with the
// array as it was.
inline bool SizeRaw(void*& array, int32_t elementSize, int32_t count) {
    count = std::max(count, 0);
    if (!array) {
        array = DynArray::Create(count, elementSize, 0);
        if (!array) return false;
        DynArray::SetGrowStep(array, kGrowStep);
        return true;
    }
    const int32_t old = DynArray::Count(array);
    void* resized = DynArray::Resize(array, count);
    if (!resized) return false;
    array = resized;
    if (DynArray::Count(array) != count) return false;
    if (count > old)
        std::memset(static_cast<unsigned char*>(array) + static_cast<size_t>(old) * static_cast<size_t>(elementSize),
                    0, static_cast<size_t>(count - old) * static_cast<size_t>(elementSize));
    return true;
}

template <typename T>
bool Size(T*& array, int32_t count) {
    void* raw = array;
    const bool ok = SizeRaw(raw, static_cast<int32_t>(sizeof(T)), count);
    array = static_cast<T*>(raw);
    return ok;
}

// One value-initialised T in a block from the port allocator (a DynArray of
// one element, so the block keeps alignof(std::max_align_t)), or null with
// OutOfMemoryFlag set. Release it with DeleteRecord.
template <typename T>
T* NewRecord() {
    static_assert(alignof(T) <= alignof(std::max_align_t));
    void* block = DynArray::Create(1, static_cast<int32_t>(sizeof(T)), 0);
    return block ? new (block) T() : nullptr;
}

// Ends the life of a record made by NewRecord and frees its block; null is
// allowed.
template <typename T>
void DeleteRecord(T* record) {
    if (!record) return;
    record->~T();
    DynArray::Free(record);
}

}  // namespace geometry_arrays
