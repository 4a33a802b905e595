// ListMembership: whether a list holds an element, answered from a count per
// element kept beside the list instead of a walk of it, so that a list that
// is asked once per insertion stays linear however long it grows.
//
// In step as the scene's name index is: the index notes the list's version
// (PtrList::version) when it is built; the list's owner reports an append
// or a removal right after it (NoteAppended, NoteRemoved) and the index
// follows in place; any other change shows as a version it did not expect,
// and the index is built again on its next use.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "engine/port/PtrList.h"

class ListMembership {
public:
    ListMembership() = default;
    ListMembership(const ListMembership&) = delete;
    ListMembership& operator=(const ListMembership&) = delete;

    bool Holds(const PtrList& list, const void* element);
    // Reports of the list's owner, right after the change: element was
    // stored once more / one of its occurrences was taken out.
    void NoteAppended(const PtrList& list, const void* element);
    void NoteRemoved(const PtrList& list, const void* element);

private:
    bool InStep(const PtrList& list) const;
    // The one change since the last adoption, by delta elements.
    bool FollowsOneChange(const PtrList& list, int32_t delta) const;
    void Adopt(const PtrList& list);

    const PtrList* list_ = nullptr;
    uint32_t version_ = 0;
    int32_t count_ = 0;
    bool built_ = false;
    std::unordered_map<const void*, int32_t> counts_;
};
