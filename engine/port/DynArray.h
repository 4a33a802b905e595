// DynArray: the engine's growable array of fixed-size, trivially copyable
// elements. The handle is a plain pointer to the first element, so callers
// index it like an ordinary array; the bookkeeping sits in a hidden header in
// front of the elements. Every operation that may move the storage returns the
// (possibly new) handle, which the caller stores back.
//
// This unit also owns the engine's out-of-memory policy: the sticky
// OutOfMemoryFlag, the replaceable allocator table, the 307,200-byte reserve
// and the installable out-of-memory handler.
//
// Block layout (64-bit): 12 bytes of padding, then five 32-bit header words
// (magic 0xF1F2F3F4, used, spare, element size, grow step), then the storage,
// then the trailer 0xF4F3F2F1. The storage starts 32 bytes into the block so
// that it keeps alignof(std::max_align_t); the magic word is still the fifth
// 32-bit word before the handle, as on 32-bit systems where the header was the
// first 20 bytes of the block.
#pragma once

#include <cstddef>
#include <cstdint>

// The four allocator slots, in their documented order.
struct ArrayAllocator {
    void (*Free)(void* block) = nullptr;
    void* (*Alloc)(size_t bytes) = nullptr;
    void* (*Calloc)(size_t count, size_t size) = nullptr;
    void* (*Realloc)(void* block, size_t bytes) = nullptr;
};

using OutOfMemoryHandlerFn = void (*)(uint8_t justFailed);

// Process-wide out-of-memory state; one copy lives in the port state record.
struct DynArrayState {
    ArrayAllocator allocator = DefaultArrayAllocator();
    uint8_t OutOfMemoryFlag = 0;
    OutOfMemoryHandlerFn OutOfMemoryHandler = nullptr;
    void* reserve = nullptr;  // 307,200 bytes while a handler is installed

    static ArrayAllocator DefaultArrayAllocator();

    DynArrayState() = default;
    DynArrayState(const DynArrayState&) = delete;
    DynArrayState& operator=(const DynArrayState&) = delete;
    ~DynArrayState();  // gives the reserve back
};

inline constexpr uint32_t kDynArrayMagic = 0xF1F2F3F4u;
inline constexpr uint32_t kDynArrayTrailer = 0xF4F3F2F1u;
inline constexpr int32_t kMemoryReserveBytes = 307200;  // 0x4B000
// Bytes in front of the storage (padding + 20-byte header) and after it.
inline constexpr size_t kDynArrayPrefixBytes = 32;
inline constexpr size_t kDynArrayTrailerBytes = 4;

// The sticky flag that every failed engine allocation sets.
uint8_t& OutOfMemoryFlag();

namespace DynArray {

// New zeroed array: used = count, spare = spare, grow step 0.
void* Create(int32_t count, int32_t elementSize, int32_t spare);
// New array with undefined contents: used = count, spare = grow step = spare.
void* CreateWithGrowStep(int32_t count, int32_t elementSize, int32_t spare);
// Appends n elements copied from source. failed is set to 1 on any failure:
// the result is then null when the flag refused the call, or the unchanged
// array when the allocation itself failed.
void* Append(void* array, const void* source, int32_t n, int16_t* failed);
void* Resize(void* array, int32_t newCount);
void* Reserve(void* array, int32_t n);
void* Reallocate(void* array, int32_t count, int32_t elementSize, int32_t spare);
void* ResizeByReallocation(void* array, int32_t newCount);
void* CopyContents(const void* source, void* destination);
void Clear(void* array);
void Free(void* array);
int32_t Count(const void* array);
int32_t Capacity(const void* array);
int32_t GrowStep(const void* array);
void SetGrowStep(void* array, int32_t step);
int32_t ElementSize(const void* array);
bool IsValid(const void* array);
void Verify(const void* array);
int32_t CanAllocate(int32_t bytes);

// Typed conveniences over the untyped operations.
template <typename T>
T* CreateOf(int32_t count, int32_t spare) {
    return static_cast<T*>(Create(count, static_cast<int32_t>(sizeof(T)), spare));
}
template <typename T>
T* CreateWithGrowStepOf(int32_t count, int32_t spare) {
    return static_cast<T*>(CreateWithGrowStep(count, static_cast<int32_t>(sizeof(T)), spare));
}
template <typename T>
T* AppendOf(T* array, const T* source, int32_t n, int16_t* failed) {
    return static_cast<T*>(Append(array, source, n, failed));
}

}  // namespace DynArray

int32_t CanAllocateToolboxBlock(int32_t bytes);
int32_t SetArrayAllocator(const ArrayAllocator* newTable, ArrayAllocator* oldTable);
OutOfMemoryHandlerFn SetOutOfMemoryHandler(OutOfMemoryHandlerFn handler);
void ReportOutOfMemory(uint8_t justFailed);
void FreeMemoryReserve();
