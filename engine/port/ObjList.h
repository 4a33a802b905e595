// ObjList: the list of engine objects (figures, actors, channels, links,
// scene-tree nodes ...). Plain object pointers with 1-based positions over a
// PtrList; the list never owns its objects. Engine lists derive from it and
// replace only the destructor, which frees the storage and nothing else.
//
// Where an operation takes both, the element comes first and the position
// second (the reverse of PtrList). Callbacks of ForEach, ForEachArg and the
// finds must not insert into or remove from the list being walked.
#pragma once

#include <cstdint>

#include "engine/port/PtrList.h"

class ObjList : public PtrList {
public:
    ObjList() = default;
    // Copies other.Count() pointers; the capacity is exactly that count.
    ObjList(const ObjList& other);
    ObjList(ObjList&& other) noexcept = default;
    ObjList& operator=(const ObjList&) = delete;
    ObjList& operator=(ObjList&& other) noexcept = default;
    virtual ~ObjList();

    // A new list with the same pointers; null when it cannot be allocated.
    virtual ObjList* Clone() const;
    virtual int32_t Count() const;

    // Stores at the end: the new count (unchanged when the storage could not
    // grow). AddItem is the same operation.
    int32_t Append(void* element);
    int32_t AddItem(void* element) { return Append(element); }
    // As PtrList::InsertAt, element first.
    bool InsertAt(void* element, int32_t position);
    // Right after the anchor; at position 1 when the anchor is not held.
    bool InsertAfter(void* element, const void* anchor);
    // As PtrList::SetAt, element first.
    void SetAt(void* element, int32_t position);

    bool Contains(const void* element) const { return IndexOf(element) != 0; }
    // The position of element (0 when not held), looked for from both ends
    // at once: for a list that holds each element once, taking out elements
    // in the order they came, or the reverse, walks little of it.
    int32_t PositionFromEnds(const void* element) const;

    void ForEach(PtrListFn fn) const;
    // First element, from position 1, with pred true; null if none.
    void* FindFirst(PtrListPredicate pred) const;
    void* Find(PtrListPredicate pred) const { return FindFirst(pred); }
    void* FindArg(PtrListArgPredicate pred, void* arg) const { return FindFirstArg(pred, arg); }
    // The last element with pred true (walking from the end); null if none.
    void* FindLast(PtrListPredicate pred) const;
    void* FindLastArg(PtrListArgPredicate pred, void* arg) const;

    // Moves of a held element (elements not held change nothing).
    void MoveToFront(void* element);
    // The new count, or 0 when the element is not held.
    int32_t MoveToBack(void* element);
    // Swaps with the neighbour before / after it (nothing at that end).
    void MoveTowardFront(void* element);
    void MoveTowardBack(void* element);
    // The element ends at position target; a target outside 1..count
    // changes nothing.
    void MoveTo(void* element, int32_t target);
};

// Walks an ObjList with 1-based positions. Next walks forwards and Prev
// backwards, each from the current position; the first step of either is
// the first (Next) or last (Prev) element whatever the hint. A null element
// ends the walk like the end of the list.
class ObjListIterator : public PtrListIterator {
public:
    // hint -1 seats the cursor on the last element; any other on the first.
    ObjListIterator(const ObjList* list, int32_t hint);

    // Stores the element in out (may be null) and returns its position, or
    // 0 past the end or at a null element.
    int32_t Next(void** out);
    int32_t Prev(void** out);

private:
    int32_t Step(void** out);

    uint8_t firstCall_ = 1;
};
