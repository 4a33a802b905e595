/*
 * Orders hit records by a caller's comparison, moving either the records themselves or a list of
 * their indices. SortPrimitivesByDepth checks its input, settles counts up to two directly and
 * passes larger ones to SortRange, which works on both forms because the comparison is wrapped to
 * take either a record or an index. SortRange partitions long ranges, finishes short ones by
 * insertion and takes the next pending range from its stack.
 */
#include "render/context/RecordSorter.h"

#include <cstring>
#include <utility>

namespace {

// Pending ranges: each pushed range is the larger part and the walk goes on
// with the smaller one, at most half, so 32 halvings exhaust any 32-bit
// count.
constexpr int32_t kStackRanges = 64;

// Sorts a[0 .. n - 1] by before(x, y) (> 0: x goes first).
template <class T, class Before>
void SortRange(T* a, uint32_t n, Before before) {
    struct Range {
        uint32_t lo, hi;
    };
    Range stack[kStackRanges];
    int32_t top = 0;
    // Needs n of at least 1, or hi would wrap; the caller has already dealt with counts below 3.
    uint32_t lo = 0, hi = n - 1;
    for (;;) {
        while (hi - lo + 1 >= static_cast<uint32_t>(kInsertionSortBelow)) {
            // The middle element becomes the first candidate for the pivot: in a range 0 to 15 it
            // is element 8.
            std::swap(a[lo + (hi - lo + 1) / 2], a[lo]);
            // a[lo + 1] and a[hi] bracket the median, which lands in a[lo].
            if (before(a[lo + 1], a[hi]) < 0) std::swap(a[lo + 1], a[hi]);
            if (before(a[lo], a[hi]) < 0) std::swap(a[lo], a[hi]);
            if (before(a[lo + 1], a[lo]) < 0) std::swap(a[lo + 1], a[lo]);
            // Both scans step before they test, so a[lo + 1] and a[hi], already on their proper
            // sides, are skipped. Elements equal to the pivot stop both scans, which keeps runs of
            // equal records from piling up on one side.
            uint32_t i = lo + 1, j = hi;
            for (;;) {
                do ++i;
                while (i < hi && before(a[i], a[lo]) > 0);
                do --j;
                while (j > lo && before(a[j], a[lo]) < 0);
                if (j < i) break;
                std::swap(a[i], a[j]);
            }
            // j now marks the last element of the left part, so this swap puts the pivot in its
            // final place and neither part includes it.
            std::swap(a[lo], a[j]);
            // Left part [lo, j - 1], right part [j + 1, hi].
            const uint32_t leftCount = j - lo, rightCount = hi - j;
            if (leftCount > rightCount) {
                stack[top++] = {lo, j - 1};
                if (rightCount == 0) break;
                lo = j + 1;
            } else {
                if (rightCount > 0) stack[top++] = {j + 1, hi};
                // j gets down to lo only when the comparison contradicts itself. Going on would
                // set hi to lo - 1, which wraps when lo is 0.
                if (leftCount == 0) break;
                hi = j - 1;
            }
        }
        // A range the loop broke out of is already split; a short one is
        // finished here.
        if (hi - lo + 1 < static_cast<uint32_t>(kInsertionSortBelow)) {
            for (uint32_t k = lo + 1; k <= hi; ++k) {
                T moving = a[k];
                uint32_t m = k;
                // Stops at the first element that does not have to go after the moving one, so
                // equal elements are not shifted past each other here.
                while (m > lo && before(a[m - 1], moving) < 0) {
                    a[m] = a[m - 1];
                    --m;
                }
                a[m] = moving;
            }
        }
        if (top == 0) return;
        --top;
        lo = stack[top].lo;
        hi = stack[top].hi;
    }
}

}  // namespace

int32_t CompareHitDepth(const void* a, const void* b, void*) {
    // With depths 40 for a and 100 for b the difference is 60, so the answer is 1 and a goes
    // first.
    const int64_t difference =
        int64_t{static_cast<const HitRecord*>(b)->depth} - static_cast<const HitRecord*>(a)->depth;
    return difference > 0 ? 1 : difference < 0 ? -1 : 0;
}

int32_t CompareRecordBytes(const void* a, const void* b, void*) {
    const auto* x = static_cast<const uint8_t*>(a);
    const auto* y = static_cast<const uint8_t*>(b);
    for (size_t i = 0; i < sizeof(HitRecord); ++i)
        if (x[i] != y[i]) return int32_t{y[i]} - int32_t{x[i]};
    return 0;
}

RecordSorter::RecordSorter() {
    // Capacity 0 takes no storage.
    ready = indices.Init(static_cast<int32_t>(sizeof(uint32_t)), 0, 0, 0, 0) ? 1 : 0;
}

RecordSorter::~RecordSorter() {
    if (indices.flags != 0) indices.Free();
}

bool SortPrimitivesByDepth(RecordSorter& sorter, GrowArray* source, RecordCompare compare, void* context,
                           bool indexForm) {
    if (!sorter.ready || !source) return false;
    if (source->elementSize != static_cast<int32_t>(sizeof(HitRecord))) return false;
    if (!compare) compare = CompareRecordBytes;
    sorter.source = source;
    sorter.compare = compare;
    const uint32_t n = source->count;
    auto* records = static_cast<HitRecord*>(source->data);
    // Returns before the indices are resized, so they keep their earlier contents; go by the
    // source's count, not by the index array.
    if (n == 0) return true;
    if (indexForm && !sorter.indices.SetCount(n)) return false;
    auto* indices = static_cast<uint32_t*>(sorter.indices.data);
    if (n == 1) {
        if (indexForm) indices[0] = 0;
        return true;
    }
    if (n == 2) {
        const int32_t order = compare(&records[0], &records[1], context);
        if (indexForm) {
            // A tie puts index 1 first here, while the in-place form leaves tied records where
            // they are; both meet the ordering rule.
            indices[0] = order <= 0 ? 1 : 0;
            indices[1] = order <= 0 ? 0 : 1;
        } else if (order < 0) {
            std::swap(records[0], records[1]);
        }
        return true;
    }
    if (indexForm) {
        // Starts from the identity order; the sort then permutes these numbers and looks the
        // records up through them.
        for (uint32_t k = 0; k < n; ++k) indices[k] = k;
        SortRange(indices, n, [&](uint32_t x, uint32_t y) { return compare(&records[x], &records[y], context); });
    } else {
        SortRange(records, n, [&](const HitRecord& x, const HitRecord& y) { return compare(&x, &y, context); });
    }
    return true;
}
