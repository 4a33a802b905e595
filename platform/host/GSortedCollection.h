// GSortedCollection: a GCollection kept in the order of its items' keys.
//
// keyOf gives an item's key (the item itself by default) and compare orders
// two keys as -1, 0 or 1 (by default the keys are terminated texts, compared
// byte by byte as unsigned values). search finds a key: true with the index
// of the first item of an equal key, or false with the index where the key
// would go. v_insert puts an item in key order. The byte flag `duplicates`,
// which follows the base's fields, says whether equal keys are kept: when 1
// a new item goes after the items of an equal key; when 0 an item whose key
// is already there is not inserted (v_insert answers -1 and the caller keeps
// it). v_at_insert puts an item where it is told, as in the base.
//
// The collection is a GStreamable so that derived lists can stream
// themselves; the base has no body of its own.
#pragma once

#include <cstdint>

#include "platform/host/GCollection.h"
#include "platform/host/GStream.h"
#include "platform/host/HostExport.h"

class HOST_EXPORT GSortedCollection : public GCollection, public GStreamable {
    G_RTTI_DECLARE(GSortedCollection);

public:
    explicit GSortedCollection(long limit = 0, long delta = 4, uint8_t shouldDeleteItems = 1);
    ~GSortedCollection() override;

    uint8_t duplicates = 0;

    virtual void* keyOf(void* item) const;
    virtual int compare(void* key1, void* key2) const;
    bool search(void* key, long& index) const;

    long v_insert(void* item) override;
};
