/*
 * Orders untyped items by key with binary searches over the base's array. v_insert builds on
 * search, and both go through the virtual keyOf and compare, so an override must agree with the
 * order already stored.
 */
#include "platform/host/GSortedCollection.h"

#include <cstring>

G_RTTI_DEFINE(GSortedCollection, "GSortedCollection", nullptr, GStreamable)

GSortedCollection::GSortedCollection(long limit, long delta, uint8_t shouldDeleteItems)
    : GCollection(limit, delta, shouldDeleteItems) {}

GSortedCollection::~GSortedCollection() = default;

void* GSortedCollection::keyOf(void* item) const { return item; }

int GSortedCollection::compare(void* key1, void* key2) const {
    const int order = std::strcmp(static_cast<const char*>(key1), static_cast<const char*>(key2));
    // strcmp promises a sign, not a size, so the result is folded to -1, 0 or 1.
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool GSortedCollection::search(void* key, long& index) const {
    long low = 0;
    long high = count;  // the first equal or greater key lies in [low, high]
    // For keys a, c, c, e a search for c narrows high to 2, then 1, and ends at index 1.
    while (low < high) {
        const long middle = low + (high - low) / 2;
        if (compare(keyOf(items[middle]), key) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    index = low;
    return low < count && compare(keyOf(items[low]), key) == 0;
}

long GSortedCollection::v_insert(void* item) {
    void* key = keyOf(item);
    long index = 0;
    if (search(key, index)) {
        if (!duplicates) return -1;
        // After the items of the equal key.
        long high = count;
        // Continues from the first equal item: a new c in a, c, c, e lands at 3.
        while (index < high) {
            const long middle = index + (high - index) / 2;
            if (compare(keyOf(items[middle]), key) <= 0)
                index = middle + 1;
            else
                high = middle;
        }
    }
    v_at_insert(index, item);
    return index;
}
