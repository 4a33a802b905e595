// GCollection: the host's collection of item pointers.
//
// Built with (limit, grow step, flag byte): room for limit items at first,
// growing by at least the grow step (and by half the capacity, so appends
// stay linear). The flag byte `shouldDelete` says the collection owns its
// items: its destructor and `empty` then free them through the virtual
// freeItem; clearing it leaves them to their owner. `shut_down` and
// `at_free` free what they remove whatever the flag says. The base freeItem
// deletes an item as a host object (GRTTIObject); collections of other
// items override it and call shut_down (or empty) in their own destructor,
// since the base destructor can only reach the base freeItem.
//
// `count` and `items` are read directly. An index outside 0..count-1 (for
// v_at_insert, 0..count) throws TGVector_IndexOutOfRange_Exception.
#pragma once

#include <cstdint>

#include "platform/host/HostExport.h"

class HOST_EXPORT GCollection {
public:
    long count = 0;
    void** items = nullptr;
    uint8_t shouldDelete;

    GCollection(long limit, long delta, uint8_t shouldDeleteItems);
    virtual ~GCollection();
    GCollection(const GCollection&) = delete;
    GCollection& operator=(const GCollection&) = delete;

    // Appends item; returns its index.
    virtual long v_insert(void* item);
    // Inserts item before index (count appends).
    virtual void v_at_insert(long index, void* item);
    virtual void freeItem(void* item);

    void* at(long index) const;
    // Removes the item at index and frees it.
    void at_free(long index);
    // Removes the item at index without freeing it.
    void at_remove(long index) { Remove(index); }
    // Removes every item, freeing them when the collection owns them.
    void empty();
    // Frees every item and releases the storage.
    void shut_down();

private:
    void Grow();
    void Check(long index, long end) const;
    void Remove(long index);

    long limit_ = 0;
    long delta_;
};
