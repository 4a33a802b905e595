/*
 * Keeps pointers in one contiguous block that may have free slots before the first element as well
 * as after the last. The block starts at data - front and spans front + capacity slots, so code
 * that reallocates or releases it must work from that start. Single insertions call Grow when the
 * slots from data on are full, while range copies and SetCapacity size the block exactly. Edits of
 * the elements raise version. The iterator stores a position rather than an element pointer, so
 * moving the block does not disturb it.
 */
#include "engine/port/PtrList.h"

#include <algorithm>
#include <limits>

#include "engine/port/DynArray.h"
#include "engine/port/MemoryManager.h"

namespace {

constexpr ptrdiff_t kSlotBytes = sizeof(void*);
constexpr int32_t kGrowthExtra = 10;
constexpr int kGrowthShift = 4;  // grows by a sixteenth of the capacity, plus 10

ptrdiff_t SlotBytes(int64_t slots) { return static_cast<ptrdiff_t>(slots) * kSlotBytes; }

// New storage of exactly n slots holding the first count pointers of data
// (data is released); null on failure, data untouched.
void** ReallocateSlots(void** data, int32_t n) {
    // data must be the start of the block, not a pointer past a front gap, so callers close the
    // gap first.
    auto* fresh = static_cast<void**>(MemoryManager::Reallocate(data, static_cast<size_t>(SlotBytes(n))));
    if (!fresh) OutOfMemoryFlag() = 1;
    return fresh;
}

}  // namespace

PtrList::PtrList(PtrList&& other) noexcept
    : data(other.data), count(other.count), capacity(other.capacity), front(other.front), version(other.version + 1) {
    // The source gives up the block, otherwise both destructors would release it.
    other.data = nullptr;
    other.count = other.capacity = other.front = 0;
    ++other.version;
}

PtrList& PtrList::operator=(PtrList&& other) noexcept {
    // Without this test a self-move would release the block it is about to take over.
    if (this != &other) {
        Release();
        data = other.data;
        count = other.count;
        capacity = other.capacity;
        front = other.front;
        // Adds to this list's own version instead of copying the other's, since both lists'
        // contents have changed.
        version += other.version + 1;
        other.data = nullptr;
        other.count = other.capacity = other.front = 0;
        ++other.version;
    }
    return *this;
}

// With front 3 and capacity 7, the elements move down three slots and capacity becomes 10; the
// block itself is unchanged.
void PtrList::CloseFrontGap() {
    if (front == 0) return;
    void** storage = data - front;
    MoveBytes(storage, data, SlotBytes(count));
    data = storage;
    capacity += front;
    front = 0;
}

bool PtrList::Grow() {
    // Growth adds at least a step, so every move of the elements (a closed
    // gap or new storage) pays for a step of insertions.
    const int32_t gap = front;
    CloseFrontGap();
    // Capacity now covers the whole block. With 31 slots the step is 1 + 10 = 11: a former gap of
    // 11 is enough, while a gap of 10 still leads to a new block of 42.
    if (gap >= (capacity >> kGrowthShift) + kGrowthExtra) return true;
    // Summed in 64 bits so that a capacity near the int32_t limit is caught by the next test
    // instead of overflowing.
    int64_t grown = int64_t{capacity} + (capacity >> kGrowthShift) + kGrowthExtra;
    if (grown > std::numeric_limits<int32_t>::max()) {
        OutOfMemoryFlag() = 1;
        return false;
    }
    // The old block is released only after the new one exists and is filled, so a failed
    // allocation loses no elements.
    auto* fresh = static_cast<void**>(MemoryManager::Allocate(static_cast<size_t>(SlotBytes(grown))));
    if (!fresh) {
        OutOfMemoryFlag() = 1;
        return false;
    }
    CopyBytes(fresh, data, SlotBytes(count));
    MemoryManager::Release(data);
    data = fresh;
    capacity = static_cast<int32_t>(grown);
    return true;
}

bool PtrList::InsertAt(int32_t position, void* element) {
    if (position < 1 || position > count + 1) return false;
    if (count == capacity && !Grow()) return false;
    // Inserting at position 3 of 5 moves three pointers from index 2 to index 3. At count + 1 the
    // size is zero and nothing moves.
    MoveBytes(data + position, data + position - 1, SlotBytes(count - position + 1));
    data[position - 1] = element;
    ++count;
    ++version;
    return true;
}

bool PtrList::InsertAfter(int32_t index, void* element) {
    if (index < 0 || index > count) return false;
    return InsertAt(index + 1, element);
}

bool PtrList::Append(void* element) { return InsertAt(count + 1, element); }

bool PtrList::Prepend(void* element) { return InsertAt(1, element); }

// The returned count is also the position of the new element.
int32_t PtrList::Push(void* element) {
    if (count == capacity && !Grow()) return count;
    data[count++] = element;
    ++version;
    return count;
}

bool PtrList::InsertRange(const PtrList& source, int32_t sourcePosition, int32_t n, int32_t targetPosition) {
    // An empty range succeeds before any position is checked, which lets Clone copy an empty list.
    if (n == 0) return true;
    // With 5 source elements, position 3 and n 3 pass (2 + 3 = 5), but position 4 and n 3 are
    // refused. The 64-bit sum cannot overflow.
    if (n < 0 || sourcePosition < 1 || int64_t{sourcePosition} - 1 + n > source.count) return false;
    if (targetPosition < 1 || targetPosition > count + 1) return false;
    if (&source == this) {
        // Copy the range out first: growing or shifting would move it.
        PtrList range;
        // The temporary is a different list, so neither call comes back to this branch; if the
        // first copy fails, this list is untouched.
        return range.InsertRange(source, sourcePosition, n, 1) && InsertRange(range, 1, n, targetPosition);
    }
    int64_t needed = int64_t{count} + n;
    if (needed > std::numeric_limits<int32_t>::max()) {
        OutOfMemoryFlag() = 1;
        return false;
    }
    if (capacity < needed) {
        CloseFrontGap();
        void** fresh = ReallocateSlots(data, static_cast<int32_t>(needed));
        if (!fresh) return false;
        data = fresh;
        capacity = static_cast<int32_t>(needed);
    }
    if (targetPosition <= count) {
        MoveBytes(data + targetPosition - 1 + n, data + targetPosition - 1, SlotBytes(count - targetPosition + 1));
    }
    CopyBytes(data + targetPosition - 1, source.data + sourcePosition - 1, SlotBytes(n));
    count += n;
    ++version;
    return true;
}

void PtrList::RemoveAt(int32_t position) {
    if (position < 1 || position > count) return;
    // With 5 elements, position 2 has one before and three after, so the front side moves.
    // Position 3 is a tie and closes from the back, which creates no gap.
    if (position - 1 < count - position) {
        // Fewer elements before it than after: those move up one.
        MoveBytes(data + 1, data, SlotBytes(position - 1));
        ++data;
        ++front;
        // The slot passes from capacity to front, keeping their sum equal to the block size.
        --capacity;
    } else {
        MoveBytes(data + position - 1, data + position, SlotBytes(count - position));
    }
    --count;
    ++version;
}

int32_t PtrList::RemoveRange(int32_t position, int32_t n) {
    if (position < 1 || position > count || n < 1) return count;
    // From position 8 of 10, a request for 5 is cut to 3, and the move below then covers no slots.
    n = std::min(n, count - position + 1);
    MoveBytes(data + position - 1, data + position - 1 + n, SlotBytes(count - position + 1 - n));
    count -= n;
    ++version;
    return count;
}

int32_t PtrList::Remove(void* element) {
    int32_t position = IndexOf(element);
    // A successful removal returns the lowered count, so a result above count means the element
    // was not found.
    if (position == 0) return count + 1;
    RemoveAt(position);
    return count;
}

void PtrList::RemoveAtWith(PtrListFn fn, int32_t position) {
    if (position < 1 || position > count) return;
    // fn runs while the element is still in the list; a null fn makes this a plain removal.
    if (fn) fn(data[position - 1]);
    RemoveAt(position);
}

void PtrList::RemoveIf(PtrListArgPredicate pred, void* arg) {
    // Backwards, so that removing the current element leaves the rest of the
    // walk where it was.
    PtrListIterator it(this, 1, nullptr);
    // The loop tests IsValid rather than the element, because a stored null pointer would
    // otherwise end the walk early.
    for (void* element = it.First(); it.IsValid(); element = it.Next()) {
        if (pred(element, arg)) RemoveAt(it.Position());
    }
}

void PtrList::RemoveFirstIf(PtrListArgPredicate pred, void* arg) {
    for (int32_t position = 1; position <= count; ++position) {
        if (pred(data[position - 1], arg)) {
            RemoveAt(position);
            return;
        }
    }
}

void* PtrList::PopFront() {
    if (count == 0) return nullptr;
    void* element = data[0];
    RemoveAt(1);
    return element;
}

void* PtrList::PopBack() {
    if (count == 0) return nullptr;
    // The block keeps its size, so the freed slot serves the next insertion.
    ++version;
    return data[--count];
}

void PtrList::SetAt(int32_t position, void* element) {
    if (position < 1 || position > count) {
        ReportIndexError(kPtrListIndexError, 0);
        return;
    }
    data[position - 1] = element;
    ++version;
}

void* PtrList::GetAt(int32_t position) const {
    return position >= 1 && position <= count ? data[position - 1] : nullptr;
}

void* PtrList::First() const { return GetAt(1); }

void* PtrList::Last() const { return GetAt(count); }

int32_t PtrList::IndexOf(const void* element) const {
    for (int32_t i = 0; i < count; ++i) {
        if (data[i] == element) return i + 1;
    }
    return 0;
}

int32_t PtrList::PositionFromEnds(const void* element) const {
    // Five elements are tried in the order 5, 1, 4, 2, 3, so an element held at both ends is
    // reported at the last position.
    for (int32_t low = 0, high = count - 1; low <= high; ++low, --high) {
        if (data[high] == element) return high + 1;
        if (data[low] == element) return low + 1;
    }
    return 0;
}

int32_t PtrList::ForEachArg(PtrListArgFn fn, void* arg) const {
    for (int32_t position = 1; position <= count; ++position) fn(data[position - 1], arg);
    return count;
}

void* PtrList::FindFirstArg(PtrListArgPredicate pred, void* arg) const {
    for (int32_t position = 1; position <= count; ++position) {
        if (pred(data[position - 1], arg)) return data[position - 1];
    }
    return nullptr;
}

void PtrList::DeleteAll(PtrListFn fn) {
    if (fn) {
        for (int32_t position = 1; position <= count; ++position) fn(data[position - 1]);
    }
    Free();
}

PtrList PtrList::Map(PtrListMapFn fn) const {
    PtrList result;
    if (count == 0 || !result.SetCapacity(count)) return result;
    for (int32_t i = 0; i < count; ++i) result.data[i] = fn(data[i]);
    // Set only after every slot is filled, so until then the result counts as empty.
    result.count = count;
    return result;
}

PtrList PtrList::Clone() const {
    PtrList result;
    // On failure the result stays empty, with OutOfMemoryFlag() set by the reallocation.
    result.InsertRange(*this, 1, count, 1);
    return result;
}

bool PtrList::SetCapacity(int32_t n) {
    // Elements are never cut off: with count 12 and capacity 31, n = 15 shrinks the block to 15,
    // but n = 12 changes nothing.
    if (n <= count) return true;
    CloseFrontGap();
    void** fresh = ReallocateSlots(data, n);
    if (!fresh) return false;
    data = fresh;
    // version stays as it was because positions still hold the same elements, though pointers into
    // data may be stale.
    capacity = n;
    return true;
}

void PtrList::Free() {
    // The block is released from its start, not from data, which may lie past a gap.
    MemoryManager::Release(data ? data - front : nullptr);
    data = nullptr;
    count = capacity = front = 0;
    ++version;
}

void PtrList::Release() { Free(); }

void PtrList::ReportIndexError(int32_t, int32_t) {}

PtrListIterator::PtrListIterator(const PtrList* list, uint8_t backwards, const void* startElement)
    : list_(list), backwards_(backwards), startElement_(startElement) {
    Reset();
}

void PtrListIterator::Reset() {
    // position_ keeps its initial 0 for a null list, so IsValid is false.
    if (!list_) return;
    if (startElement_) {
        position_ = list_->IndexOf(startElement_);
    } else {
        position_ = backwards_ ? list_->count : 1;
    }
}

void* PtrListIterator::ElementAtPosition() const { return list_ ? list_->GetAt(position_) : nullptr; }

void* PtrListIterator::First() {
    Reset();
    if (!list_ || list_->count == 0) return nullptr;
    return ElementAtPosition();
}

void* PtrListIterator::Next() {
    if (!list_) return nullptr;
    if (backwards_) {
        // The clamps here and below stop the position one step outside the list, so repeated calls
        // past an end cannot drift further.
        position_ = std::max(position_ - 1, 0);
        return position_ >= 1 ? ElementAtPosition() : nullptr;
    }
    position_ = std::min(position_ + 1, list_->count + 1);
    return ElementAtPosition();
}

bool PtrListIterator::IsValid() const { return list_ && position_ >= 1 && position_ <= list_->count; }
