#include "engine/actors/SortWithCallbacks.h"

namespace {

// A range of at most this many elements beyond its first goes to the bubble
// pass when it enters the range sort.
constexpr uint32_t kSmallRangeSpan = 10;

struct Sorter {
    SortCompareFn compare;
    SortSwapFn swap;
    void* context;

    // Bubble pass over [first, last], each pass one place shorter.
    void SmallRange(uint32_t first, uint32_t last) const {
        for (uint32_t end = last; end > first; --end)
            for (uint32_t k = first; k < end; ++k)
                if (compare(context, k, k + 1) > 0) swap(context, k, k + 1);
    }

    // Hoare partition of [first, last] (first < last) around the middle
    // element, followed by index through the swaps. Returns the split: the
    // pivot's final index, or the one before it when the pivot ends last, so
    // both parts are non-empty. Index arithmetic wraps (first - 1 at 0) and
    // every wrapped value is stepped back before it is used.
    uint32_t Partition(uint32_t first, uint32_t last) const {
        uint32_t p = first + (last - first) / 2;
        uint32_t i = first - 1;
        uint32_t j = last + 1;
        for (;;) {
            // The scans stop at the pivot for any compare that finds an
            // element equal to itself; the range bounds hold them for one
            // that does not.
            do --j;
            while (j > first && compare(context, j, p) > 0);
            do ++i;
            while (i < last && compare(context, i, p) < 0);
            if (i >= j) break;
            if (i > p) p = i;
            if (j < p) p = j;
            swap(context, i, j);
            if (i == p) {
                p = j;
                ++j;  // examined again
            } else if (j == p) {
                p = i;
                --i;
            }
        }
        return p == last ? p - 1 : p;
    }

    // Sorts [first, last]. A range that enters through the range sort
    // (rangeSort) first checks for the bubble pass; the right part of a
    // split keeps being partitioned however small it gets. The smaller part
    // is sorted by recursion and the larger by the loop; the parts are
    // disjoint, so the order in which they are done changes nothing.
    void Sort(uint32_t first, uint32_t last, bool rangeSort) const {
        for (;;) {
            if (rangeSort && last - first <= kSmallRangeSpan) {
                SmallRange(first, last);
                return;
            }
            if (first >= last) return;
            const uint32_t split = Partition(first, last);
            if (split - first < last - split) {
                Sort(first, split, true);
                first = split + 1;
                rangeSort = false;
            } else {
                Sort(split + 1, last, false);
                last = split;
                rangeSort = true;
            }
        }
    }
};

}  // namespace

void SortWithCallbacks(uint32_t count, SortCompareFn compare, SortSwapFn swap, void* context) {
    if (count < 2 || !compare || !swap) return;
    const Sorter sorter{compare, swap, context};
    sorter.Sort(0, count - 1, true);
}
