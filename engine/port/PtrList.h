// PtrList: a growable array of pointers with 1-based positions (position 1
// is the first element, 0 means not found), whose storage comes from the
// MemoryManager pool. It never owns the elements it holds. A record of zeros
// is an empty list; storage appears with the first insertion.
//
// Growth, when an insertion finds count = capacity: new capacity =
// capacity + capacity / 16 + 10 (10, 20, 31, 42, 54, 67, ...). When the pool
// cannot supply the storage, OutOfMemoryFlag() is set, the insertion does
// nothing and reports failure, and the list stays as it was.
//
// A removal closes the gap from the nearer end: removing the first element
// (PopFront, or RemoveAt near position 1) moves the few elements before it
// up and leaves a free slot before data instead of moving the whole rest
// down, so emptying a list from the front is linear. The free slots before
// data (front) are taken back at the next growth or reallocation.
//
// Walks (ForEachArg, FindFirstArg, RemoveIf ...) read the count and the
// element array afresh at every step. Callbacks must still not insert into or
// remove from the list being walked: the walk would skip or repeat elements.
#pragma once

#include <cstdint>

using PtrListFn = void (*)(void* element);
using PtrListArgFn = void (*)(void* element, void* arg);
using PtrListPredicate = uint8_t (*)(void* element);
using PtrListArgPredicate = uint8_t (*)(void* element, void* arg);
using PtrListMapFn = void* (*)(void* element);

// Index error code passed to PtrList::ReportIndexError by SetAt.
inline constexpr int32_t kPtrListIndexError = -8;

struct PtrList {
    // The first element; the storage starts front slots before it.
    void** data = nullptr;
    int32_t count = 0;
    // Slots from data on.
    int32_t capacity = 0;
    int32_t front = 0;
    // Raised by every change of the elements or their order, so that an
    // index kept beside the list can tell that it is out of step.
    uint32_t version = 0;

    PtrList() = default;
    PtrList(PtrList&& other) noexcept;
    PtrList& operator=(PtrList&& other) noexcept;
    PtrList(const PtrList&) = delete;
    PtrList& operator=(const PtrList&) = delete;
    ~PtrList() { Release(); }

    // Inserters: false when the position is out of range (ignored) or the
    // storage could not grow.
    // position in 1..count + 1; the elements from position on move up.
    bool InsertAt(int32_t position, void* element);
    // 0-based index in 0..count: the element lands at position index + 1.
    bool InsertAfter(int32_t index, void* element);
    bool Append(void* element);
    bool Prepend(void* element);
    // Stores at the end; the new count (unchanged on failure).
    int32_t Push(void* element);
    // Inserts n pointers of source, from sourcePosition on, at
    // targetPosition (1..count + 1), sizing the storage exactly to count + n
    // when it is smaller. Ranges outside either list are refused. source may
    // be this list.
    bool InsertRange(const PtrList& source, int32_t sourcePosition, int32_t n, int32_t targetPosition);

    // position in 1..count, else ignored. Costs the distance to the nearer
    // end of the list.
    void RemoveAt(int32_t position);
    // Closes a gap of n elements at position: position outside 1..count or
    // n < 1 changes nothing; n is cut to the elements from position on.
    // Returns the new count.
    int32_t RemoveRange(int32_t position, int32_t n);
    // Removes the first element equal to the pointer: the new count, or
    // count + 1 when the pointer is not held (1 for an empty list).
    int32_t Remove(void* element);
    // position in 1..count: fn(element), then RemoveAt.
    void RemoveAtWith(PtrListFn fn, int32_t position);
    // Removes every element with pred(element, arg), walking last to first.
    void RemoveIf(PtrListArgPredicate pred, void* arg);
    // Removes the first element, from position 1 on, with pred(element, arg).
    void RemoveFirstIf(PtrListArgPredicate pred, void* arg);
    // Removes and returns the first or last element; null when empty.
    void* PopFront();
    void* PopBack();

    // Replaces; outside 1..count calls ReportIndexError(-8, 0).
    void SetAt(int32_t position, void* element);
    // Null outside 1..count.
    void* GetAt(int32_t position) const;
    void* First() const;
    void* Last() const;
    // Position of the first occurrence, 0 when not held.
    int32_t IndexOf(const void* element) const;
    int32_t Find(const void* element) const { return IndexOf(element); }
    // A position of element, looked for from both ends at once (0 when not
    // held): the cost is the distance to the nearer end, so taking out the
    // elements of a list in the order they came, or in the reverse order,
    // stays linear. Meant for lists that hold each element once (child,
    // member and link lists); with several occurrences, any one of them.
    int32_t PositionFromEnds(const void* element) const;

    // fn(element, arg) for every element in order; the final count.
    int32_t ForEachArg(PtrListArgFn fn, void* arg) const;
    // First element, from position 1, with pred(element, arg); null if none.
    void* FindFirstArg(PtrListArgPredicate pred, void* arg) const;
    // fn(element) on every element in order, then Free.
    void DeleteAll(PtrListFn fn);
    // A new list of fn(element) for every element (empty when the storage
    // cannot be had; OutOfMemoryFlag() is then set).
    PtrList Map(PtrListMapFn fn) const;
    // A new list with the same pointers, capacity exactly the count.
    PtrList Clone() const;

    // When n exceeds the count, the storage becomes exactly n elements (which
    // can also shrink a larger capacity); false when it cannot be had.
    bool SetCapacity(int32_t n);
    // Count and capacity 0, storage released, data null.
    void Free();
    // Releases the storage (the destructor's work); the record is left empty.
    void Release();
    // One growth step; false (and OutOfMemoryFlag() set) on failure. Free
    // slots before data of at least a growth step serve instead.
    bool Grow();
    // Moves the elements to the start of the storage (front becomes 0).
    void CloseFrontGap();

    // Hook for positions out of range in SetAt; does nothing.
    static void ReportIndexError(int32_t code, int32_t detail);
};

// A cursor over a PtrList, forwards or backwards, reading the element of
// its position from the list at each step.
class PtrListIterator {
public:
    // Stores the arguments and resets.
    PtrListIterator(const PtrList* list, uint8_t backwards, const void* startElement);

    // Seats the cursor: on startElement's position when one is given (0 when
    // not held), else on the first (forwards) or last (backwards) element.
    void Reset();
    // Reset, then the element at the seat; null for a null or empty list.
    void* First();
    // One step in the walking direction; null past either end (the position
    // then rests just past that end).
    void* Next();
    // Whether the position is on an element (false for a null list).
    bool IsValid() const;

    int32_t Position() const { return position_; }

protected:
    void* ElementAtPosition() const;

    const PtrList* list_ = nullptr;
    int32_t position_ = 0;
    uint8_t backwards_ = 0;
    const void* startElement_ = nullptr;
};
