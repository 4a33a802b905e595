/*
 * Manages a counted block of elements, with SetCapacity as the one place that allocates, resizes
 * or releases storage. SetCount and GrowBy share GrowTo, which picks a capacity by the growth rule
 * and writes the new count only once the storage is there. Growth can move the block, so element
 * addresses must be taken again afterwards.
 */
#include "engine/port/GrowArray.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/port/MemoryManager.h"
#include "engine/port/PortMemory.h"

namespace {

constexpr int64_t kMaxBlockBytes = std::numeric_limits<int32_t>::max();

// Capacity for a new count c above the current capacity; 0 when it cannot
// be expressed (the growth then fails).
uint32_t GrownCapacity(const GrowArray& array, uint32_t c) {
    int64_t step = array.flags & kGrowArrayStepMask;
    int64_t target = c;
    int64_t capacity;
    // With step 10, a count of 23 gives (10 + 23 - 1) / 10 * 10 = 30. With step 0 and capacity 4,
    // a count of 11 doubles 4 to 8 to 16.
    if (step > 0) {
        capacity = (step + target - 1) / step * step;
    } else if (array.capacity > 0) {
        capacity = array.capacity;
        while (capacity < target) capacity *= 2;
    } else {
        capacity = target;
    }
    return capacity > std::numeric_limits<uint32_t>::max() ? 0 : static_cast<uint32_t>(capacity);
}

bool GrowTo(GrowArray& array, uint32_t n) {
    // Within the capacity only the count changes: elements exposed again keep their old bytes,
    // even with zero fill.
    if (n <= array.capacity) {
        array.count = n;
        return true;
    }
    if (array.flags & kGrowArrayFixed) return false;
    uint32_t capacity = GrownCapacity(array, n);
    if (capacity < n || !array.SetCapacity(capacity)) return false;
    array.count = n;
    return true;
}

}  // namespace

bool GrowArray::Init(int32_t size, uint32_t initialCount, uint32_t initialCapacity, uint32_t growStep,
                     uint8_t zeroFill) {
    *this = GrowArray{};
    elementSize = size;
    if (initialCount > initialCapacity) return false;
    // Set before SetCapacity, which reads the zero-fill bit; the mask keeps a large step out of
    // the flag bits.
    flags = kGrowArrayInitialised | (growStep & kGrowArrayStepMask) | (zeroFill ? kGrowArrayZeroFill : 0);
    if (!SetCapacity(initialCapacity)) {
        Free();
        *this = GrowArray{};
        return false;
    }
    count = initialCount;
    return true;
}

bool GrowArray::InitFixed(int32_t size, void* buffer, uint32_t initialCount, uint32_t initialCapacity) {
    if (initialCount > initialCapacity) return false;
    elementSize = size;
    count = initialCount;
    capacity = initialCapacity;
    data = buffer;
    flags = kGrowArrayInitialised | kGrowArrayFixed;
    return true;
}

bool GrowArray::Free() {
    if (!(flags & kGrowArrayInitialised)) return false;
    bool result = SetCapacity(0);
    *this = GrowArray{};
    return result;
}

bool GrowArray::SetCapacity(uint32_t n) {
    if (n == capacity) return true;
    // Shrinking a caller's buffer only lowers the limit, which cannot be raised again. Free also
    // ends here for such a record, so the buffer is not disposed of.
    if (flags & kGrowArrayFixed) {
        if (n > capacity) return false;
        capacity = n;
        count = std::min(count, n);
        return true;
    }
    if (elementSize < 0) return false;
    // In 32 bits, 16 * 268435456 would wrap to 0 and release the storage below.
    int64_t bytes = int64_t{elementSize} * n;
    if (bytes > kMaxBlockBytes) return false;
    uint8_t clear = (flags & kGrowArrayZeroFill) ? 1 : 0;
    if (bytes == 0) {
        PortDisposeBlock(data);  // also takes its size off the bytes in use
        data = nullptr;
    } else if (data) {
        void* moved = PortResizeBlock(data, static_cast<int32_t>(bytes), clear);
        if (!moved) return false;
        data = moved;
    } else {
        void* fresh = PortNewBlock(static_cast<int32_t>(bytes), clear);
        if (!fresh) return false;
        data = fresh;
    }
    capacity = n;
    count = std::min(count, n);
    return true;
}

bool GrowArray::SetCount(uint32_t n) { return GrowTo(*this, n); }

bool GrowArray::GrowBy(uint32_t n) {
    // Count 10 plus 4294967291 would wrap to 5 and cut the array instead of growing it.
    if (n > std::numeric_limits<uint32_t>::max() - count) return false;
    return GrowTo(*this, count + n);
}

bool GrowArray::RemoveRange(uint32_t index, uint32_t n) {
    if (n == 0) return true;
    if (index >= count) return false;
    // Cut before index + n is formed: count 10, index 7 and n 5 leave n = 3 and no tail to move.
    n = std::min(n, count - index);
    auto* base = static_cast<uint8_t*>(data);
    size_t size = static_cast<size_t>(std::max(elementSize, 0));
    MoveBytes(base + index * size, base + (index + n) * size, static_cast<ptrdiff_t>((count - index - n) * size));
    count -= n;
    return true;
}
