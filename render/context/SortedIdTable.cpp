/*
 * Keeps records ordered by id in one growable array and finds them by bisection. Lookup, Insert
 * and Remove all go through Find, which tries the remembered index, then calls LowerBound while
 * the table is marked sorted. Insert and Remove shift the records behind the changed position and
 * then correct lastFound, so a record pointer got from At or Lookup must not be used after either
 * has changed the array.
 */
#include "render/context/SortedIdTable.h"

#include <cstring>

#include "engine/port/PortMemory.h"

void* SortedIdTable::operator new(size_t bytes) noexcept { return PortNewBlock(static_cast<int32_t>(bytes), 1); }

void SortedIdTable::operator delete(void* block) noexcept { PortDisposeBlock(block); }

SortedIdTable::SortedIdTable() {
    valid = records.Init(static_cast<int32_t>(sizeof(SortedIdRecord)), 0, 0, kGrowStep, 1) ? 1 : 0;
}

SortedIdTable::~SortedIdTable() {
    if (records.flags != 0) records.Free();
}

SortedIdRecord* SortedIdTable::At(uint32_t index) const {
    if (index >= records.count) return nullptr;
    return static_cast<SortedIdRecord*>(records.data) + index;
}

int32_t SortedIdTable::LowerBound(uint32_t id) const {
    const int32_t count = static_cast<int32_t>(records.count);
    int32_t lo = 0;
    int32_t hi = count;
    int32_t mid = count / 2;
    while (hi > lo) {
        // Inside the loop lo <= mid < hi <= count holds, so At cannot answer null here.
        const uint32_t here = At(static_cast<uint32_t>(mid))->id;
        if (here == id) break;
        if (here < id) {
            // With lo == mid the range is one record wide, and setting lo to mid again would loop
            // forever. For ids 10, 20, 30 and id 25, mid goes 1, 2, 1; then lo == mid and the
            // answer is 2.
            if (lo == mid) {
                ++mid;
                break;
            }
            lo = mid;
        } else {
            hi = mid;
        }
        mid = (lo + hi) / 2;
    }
    return mid < 0 ? 0 : mid > count ? count : mid;
}

int32_t SortedIdTable::Find(uint32_t id) {
    const SortedIdRecord* last = lastFound >= 0 ? At(static_cast<uint32_t>(lastFound)) : nullptr;
    if (last && last->id == id) return lastFound;
    int32_t found = -1;
    if (!sorted) {
        for (uint32_t i = 0; i < records.count; ++i)
            if (At(i)->id == id) {
                found = static_cast<int32_t>(i);
                break;
            }
    } else {
        const int32_t p = LowerBound(id);
        const SortedIdRecord* r = At(static_cast<uint32_t>(p));
        if (r && r->id == id) found = p;
    }
    if (found >= 0) lastFound = found;
    return found;
}

SortedIdRecord* SortedIdTable::Lookup(uint32_t id) {
    const int32_t i = Find(id);
    return i >= 0 ? At(static_cast<uint32_t>(i)) : nullptr;
}

int32_t SortedIdTable::Insert(uint32_t id, uint32_t valueA, void* valueB) {
    if (Find(id) >= 0) return 0;
    const uint32_t p = static_cast<uint32_t>(LowerBound(id));
    const uint32_t count = records.count;
    if (!records.SetCount(count + 1)) return kStatusOutOfMemory;
    SortedIdRecord* base = static_cast<SortedIdRecord*>(records.data);
    // The ranges overlap, hence memmove. count is still the old count, so an insertion at the end
    // moves nothing.
    std::memmove(base + p + 1, base + p, (count - p) * sizeof(SortedIdRecord));
    base[p] = SortedIdRecord{0, 1, id, valueA, valueB};
    // Records at and above p moved: the remembered index may name another.
    if (lastFound >= static_cast<int32_t>(p)) ++lastFound;
    return 0;
}

int32_t SortedIdTable::Remove(uint32_t id) {
    const int32_t i = Find(id);
    if (i < 0) return kStatusIdAbsent;
    SortedIdRecord* r = At(static_cast<uint32_t>(i));
    // The test sees the count before the decrement: 2 becomes 1 and the record stays, 1 goes on to
    // the removal.
    if (r->references-- != 1) return 0;
    if (!records.RemoveRange(static_cast<uint32_t>(i), 1)) return kStatusRemoveFailed;
    // The remembered index now names the next record, or nothing.
    if (lastFound == i)
        lastFound = -1;
    else if (lastFound > i)
        --lastFound;
    return 0;
}

int32_t SortedIdTable::DropReference() {
    const int32_t left = --refCount;
    // left is a local copy because refCount is gone after the delete. The count starts at 0, so a
    // holder must call AddReference first.
    if (left <= 0) delete this;
    return left;
}
