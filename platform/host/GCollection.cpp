/*
 * Stores untyped pointers in one array with spare capacity, the items in use lying without gaps
 * from index 0 to count - 1. An insert checks the index, grows a full array and then shifts the
 * tail up; a removal shifts it down and keeps the capacity. at_free, empty and shut_down take
 * items out of the count before freeing them.
 */
#include "platform/host/GCollection.h"

#include <algorithm>
#include <cstring>

#include "platform/host/GException.h"
#include "platform/host/GRTTIObject.h"

GCollection::GCollection(long limit, long delta, uint8_t shouldDeleteItems)
    : shouldDelete(shouldDeleteItems), delta_(delta > 0 ? delta : 1) {
    if (limit > 0) {
        items = new void*[static_cast<size_t>(limit)];
        limit_ = limit;
    }
}

GCollection::~GCollection() {
    if (shouldDelete) {
        // A derived class's freeItem is gone by now (see the header).
        for (long i = 0; i < count; ++i) GCollection::freeItem(items[i]);
    }
    delete[] items;
}

void GCollection::Grow() {
    // The step is at least 1, so growth works even from capacity 0. With step 4, capacity 4
    // becomes 8 and 16 becomes 24.
    const long grown = limit_ + std::max(delta_, limit_ / 2);
    // Allocated before the old array is released, so a throwing new leaves the collection
    // unchanged.
    void** larger = new void*[static_cast<size_t>(grown)];
    if (count) std::memcpy(larger, items, static_cast<size_t>(count) * sizeof(void*));
    delete[] items;
    items = larger;
    limit_ = grown;
}

void GCollection::Check(long index, long end) const {
    if (index < 0 || index >= end) throw TGVector_IndexOutOfRange_Exception(index, count);
}

long GCollection::v_insert(void* item) {
    v_at_insert(count, item);
    return count - 1;
}

void GCollection::v_at_insert(long index, void* item) {
    Check(index, count + 1);
    if (count == limit_) Grow();
    std::memmove(items + index + 1, items + index, static_cast<size_t>(count - index) * sizeof(void*));
    items[index] = item;
    ++count;
}

// The cast from void* needs items that were stored as GRTTIObject pointers.
void GCollection::freeItem(void* item) { delete static_cast<GRTTIObject*>(item); }

void* GCollection::at(long index) const {
    Check(index, count);
    return items[index];
}

void GCollection::Remove(long index) {
    Check(index, count);
    std::memmove(items + index, items + index + 1, static_cast<size_t>(count - index - 1) * sizeof(void*));
    --count;
}

void GCollection::at_free(long index) {
    void* item = at(index);
    Remove(index);
    freeItem(item);
}

void GCollection::empty() {
    const long n = count;
    count = 0;
    if (shouldDelete)
        for (long i = 0; i < n; ++i) freeItem(items[i]);
}

void GCollection::shut_down() {
    const long n = count;
    count = 0;
    for (long i = 0; i < n; ++i) freeItem(items[i]);
    delete[] items;
    // With no array and capacity 0 the collection can grow again, and the destructor finds nothing
    // left to free.
    items = nullptr;
    limit_ = 0;
}
