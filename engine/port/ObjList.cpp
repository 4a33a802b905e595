/*
 * Keeps an ordered list of plain pointers with 1-based positions, where 0 stands for not found.
 * The moves look the element up, take it out and put it back, so later elements shift down in
 * between. PtrList's inserts are called by qualified name because ObjList declares the same names
 * with the arguments swapped. The iterator's Next and Prev share one cursor and one first-step
 * flag.
 */
#include "engine/port/ObjList.h"

#include <new>

ObjList::ObjList(const ObjList& other) : PtrList() { InsertRange(other, 1, other.Count(), 1); }

ObjList::~ObjList() = default;  // PtrList's destructor frees the storage

ObjList* ObjList::Clone() const { return new (std::nothrow) ObjList(*this); }

int32_t ObjList::Count() const { return count; }

int32_t ObjList::PositionFromEnds(const void* element) const {
    // With 5 elements, one at position 4 is missed at slots 0 and 4, then found at back slot 3,
    // which gives 4. Of duplicates, the one nearest an end wins, the front one on a tie. An empty
    // list starts with back at -1 and skips the loop.
    for (int32_t front = 0, back = count - 1; front <= back; ++front, --back) {
        if (data[front] == element) return front + 1;
        if (data[back] == element) return back + 1;
    }
    return 0;
}

int32_t ObjList::Append(void* element) { return Push(element); }

bool ObjList::InsertAt(void* element, int32_t position) { return PtrList::InsertAt(position, element); }

bool ObjList::InsertAfter(void* element, const void* anchor) {
    return PtrList::InsertAfter(IndexOf(anchor), element);
}

void ObjList::SetAt(void* element, int32_t position) { PtrList::SetAt(position, element); }

void ObjList::ForEach(PtrListFn fn) const {
    for (int32_t position = 1; position <= count; ++position) fn(data[position - 1]);
}

void* ObjList::FindFirst(PtrListPredicate pred) const {
    for (int32_t position = 1; position <= count; ++position) {
        if (pred(data[position - 1])) return data[position - 1];
    }
    return nullptr;
}

void* ObjList::FindLast(PtrListPredicate pred) const {
    PtrListIterator it(this, 1, nullptr);
    for (void* element = it.First(); it.IsValid(); element = it.Next()) {
        if (pred(element)) return element;
    }
    return nullptr;
}

void* ObjList::FindLastArg(PtrListArgPredicate pred, void* arg) const {
    PtrListIterator it(this, 1, nullptr);
    for (void* element = it.First(); it.IsValid(); element = it.Next()) {
        if (pred(element, arg)) return element;
    }
    return nullptr;
}

void ObjList::MoveToFront(void* element) {
    int32_t position = IndexOf(element);
    if (position == 0) return;
    RemoveAt(position);
    PtrList::InsertAt(1, element);
}

int32_t ObjList::MoveToBack(void* element) {
    int32_t position = IndexOf(element);
    if (position == 0) return 0;
    RemoveAt(position);
    return Push(element);
}

void ObjList::MoveTowardFront(void* element) {
    int32_t position = IndexOf(element);
    if (position <= 1) return;
    RemoveAt(position);
    PtrList::InsertAt(position - 1, element);
}

void ObjList::MoveTowardBack(void* element) {
    int32_t position = IndexOf(element);
    if (position == 0 || position == count) return;
    RemoveAt(position);
    PtrList::InsertAfter(position, element);  // 0-based index position: 1-based position + 1
}

void ObjList::MoveTo(void* element, int32_t target) {
    int32_t position = IndexOf(element);
    if (position == 0 || position == target || target < 1 || target > count) return;
    RemoveAt(position);
    // Removal shifts the elements behind it down by one. Moving A to 3 in [A, B, C, D] leaves [B,
    // C, D], and inserting after 2 gives [B, C, A, D].
    if (position < target) {
        PtrList::InsertAfter(target - 1, element);
    } else {
        PtrList::InsertAt(target, element);
    }
}

ObjListIterator::ObjListIterator(const ObjList* list, int32_t hint) : PtrListIterator(list, 0, nullptr) {
    if (hint == -1) {
        // Resetting while the direction is backwards seats the cursor on the last element; the
        // flag is then cleared so that Next walks forwards.
        backwards_ = 1;
        Reset();
        backwards_ = 0;
    }
}

int32_t ObjListIterator::Step(void** out) {
    void* element = firstCall_ ? First() : PtrListIterator::Next();
    firstCall_ = 0;
    if (out) *out = element;
    return element ? position_ : 0;
}

int32_t ObjListIterator::Next(void** out) { return Step(out); }

int32_t ObjListIterator::Prev(void** out) {
    uint8_t saved = backwards_;
    // Step takes its direction from this flag, so it is switched for one call only. On three
    // elements, Next, Next, Prev ends at position 1.
    backwards_ = 1;
    int32_t position = Step(out);
    backwards_ = saved;
    return position;
}
