/*
 * Collects the contacts of a collision pass in a growing array, writes them with the test counters
 * as tab-separated text, and sorts contact arrays by id1. BeginPass empties the report,
 * AppendContact then fills it, and WriteToFile reads it without changing it. When memory runs out,
 * the report drops its contacts and stays usable with capacity 0. SortContacts works on a plain
 * array range and does not touch a report's counts.
 */
#include "engine/math/CollisionReport.h"

#include <algorithm>
#include <charconv>
#include <new>
#include <string>
#include <utility>

#include "engine/port/PathSpec.h"
#include "engine/port/PortFile.h"
#include "engine/port/WritableRoots.h"

namespace {

constexpr int32_t kPortFileCreateAlways = 2;
constexpr size_t kWriteChunkBytes = 1 << 16;
// Also keeps short ranges away from Partition, which needs at least three records for its parked
// pivot and its scans to stay in range.
constexpr int32_t kInsertionSortBelow = 10;  // hi - lo below this: insertion sort

// Replaces the contact array by one of newCapacity records holding the first
// `keep` old ones; false (nothing changed) when it cannot be had.
bool ResizeContacts(CollisionReport& report, int32_t newCapacity, int32_t keep) {
    auto* fresh = new (std::nothrow) CollisionContact[static_cast<size_t>(newCapacity)];
    if (!fresh) return false;
    std::copy(report.contacts, report.contacts + keep, fresh);
    delete[] report.contacts;
    report.contacts = fresh;
    report.capacity = newCapacity;
    return true;
}

// Capacity and count go to 0 together with the pointer, so the next AppendContact allocates again
// instead of writing through null.
void EmptyContacts(CollisionReport& report) {
    delete[] report.contacts;
    report.contacts = nullptr;
    report.capacity = 0;
    report.count = 0;
}

// Gathers text and hands it to the file in large pieces, at line ends. A failed write is
// remembered in ok_, so the last Flush reports it even if it happened earlier. Nothing is flushed
// on destruction, so the user must call Flush at the end.
class StatisticsWriter {
public:
    explicit StatisticsWriter(PortFile& file) : file_(file) {}

    void Text(const char* text) { buffer_ += text; }
    void Number(int32_t value) {
        // The longest int32, -2147483648, takes 11 characters, so to_chars cannot run out of room.
        char digits[16];
        auto result = std::to_chars(digits, digits + sizeof digits, value);
        buffer_.append(digits, result.ptr);
    }
    void Tab() { buffer_ += '\t'; }
    void EndLine() {
        buffer_ += "\r\n";
        if (buffer_.size() >= kWriteChunkBytes) Flush();
    }
    bool Flush() {
        if (!ok_ || buffer_.empty()) return ok_;
        uint32_t done = 0;
        auto bytes = static_cast<uint32_t>(buffer_.size());
        ok_ = file_.Write(buffer_.data(), bytes, &done) && done == bytes;
        buffer_.clear();
        return ok_;
    }

private:
    PortFile& file_;
    std::string buffer_;
    bool ok_ = true;
};

void InsertionSort(CollisionContact* c, int32_t lo, int32_t hi) {
    for (int32_t i = lo + 1; i <= hi; ++i) {
        CollisionContact moving = c[i];
        int32_t j = i;
        while (j > lo && ContactIdLess(moving, c[j - 1])) {
            c[j] = c[j - 1];
            --j;
        }
        c[j] = moving;
    }
}

// Median of three into mid, pivot parked at hi - 1; returns the pivot's
// final position after the partition.
int32_t Partition(CollisionContact* c, int32_t lo, int32_t hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (ContactIdLess(c[mid], c[lo])) std::swap(c[lo], c[mid]);
    if (ContactIdLess(c[hi], c[lo])) std::swap(c[lo], c[hi]);
    if (ContactIdLess(c[hi], c[mid])) std::swap(c[mid], c[hi]);
    std::swap(c[mid], c[hi - 1]);
    const CollisionContact pivot = c[hi - 1];
    int32_t i = lo;
    int32_t j = hi - 1;
    for (;;) {
        // The scans need no bounds check: the pivot at hi - 1 stops i, and c[lo], which is not
        // greater than the pivot, stops j. Both also stop at equal ids, which keeps the sides
        // balanced when many contacts share one.
        while (ContactIdLess(c[++i], pivot)) {
        }
        while (ContactIdLess(pivot, c[--j])) {
        }
        if (i >= j) break;
        std::swap(c[i], c[j]);
    }
    std::swap(c[i], c[hi - 1]);
    return i;
}

}  // namespace

CollisionReport::CollisionReport() {
    contacts = new (std::nothrow) CollisionContact[kContactInitialCapacity];
    capacity = contacts ? kContactInitialCapacity : 0;
}

CollisionReport::~CollisionReport() { delete[] contacts; }

void CollisionReport::BeginPass() {
    count = 0;
    // An array that already has the pass capacity is reused; one that AppendContact has enlarged
    // is replaced by one of the pass capacity.
    if (capacity == kContactPassCapacity) return;
    if (!ResizeContacts(*this, kContactPassCapacity, 0)) EmptyContacts(*this);
}

bool CollisionReport::AppendContact(const CollisionContact& contact) {
    if (count >= capacity) {
        constexpr int32_t kMaxRecords = INT32_MAX / 2;
        // Doubles the capacity, or adds growStep + 1 when that is more, so that it can also grow
        // from 0. If growing fails, the contacts collected so far are dropped too, not just the
        // new one.
        int32_t step = std::max<int32_t>(capacity, growStep + 1);
        if (capacity > kMaxRecords - step || !ResizeContacts(*this, capacity + step, count)) {
            EmptyContacts(*this);
            return false;
        }
    }
    contacts[count++] = contact;
    return true;
}

bool CollisionReport::WriteToFile(const char* path) const {
    if (!path || !PathSpec::IsValidLength(path) || path[0] == '\0') return false;
    PathSpec spec;
    if (!spec.Assign(path) || !PortIsWritablePath(spec.path)) return false;
    PortFile file(&spec);
    if (!file.specValid || !file.Open(kPortFileCreateAlways)) return false;

    StatisticsWriter out(file);
    out.Text("Total BVs\t");
    out.Number(totalBvs);
    out.EndLine();
    out.Text("BV Test\t");
    out.Number(bvTests);
    out.EndLine();
    out.Text("Triangle Tests\t");
    out.Number(triangleTests);
    out.EndLine();
    out.EndLine();
    out.Text("Number of Contacts\t");
    out.Number(count);
    out.EndLine();
    if (count > 0) {
        out.Text("#\tid1\tid2\te1\te2");
        out.EndLine();
    }
    for (int32_t i = 0; i < count && contacts; ++i) {
        const CollisionContact& c = contacts[i];
        const int32_t fields[] = {i, c.id1, c.id2, c.polygon1, c.polygon2, c.a1, c.b1, c.c1, c.a2, c.b2, c.c2};
        for (size_t f = 0; f < std::size(fields); ++f) {
            if (f > 0) out.Tab();
            out.Number(fields[f]);
        }
        out.EndLine();
    }
    return out.Flush();
}

// Only id1 counts. Contacts with the same id1 compare as equal, and SortContacts may leave them in
// any order.
bool ContactIdLess(const CollisionContact& a, const CollisionContact& b) { return a.id1 < b.id1; }

// lo and hi are both inclusive indices, so an empty array is passed with hi below lo.
void SortContacts(CollisionContact* contacts, int32_t lo, int32_t hi) {
    if (!contacts || lo >= hi) return;
    // The larger side of each partition waits on the stack, so the stack
    // holds at most log2(n) ranges; a range that has been split more than
    // twice log2 of its size times is heap-sorted instead.
    struct Range {
        int32_t lo;
        int32_t hi;
        int32_t budget;
    };
    auto budgetFor = [](int32_t lo2, int32_t hi2) {
        int32_t bits = 0;
        // Counts the halvings down to 1: 1000 records give 9, and so a budget of 20 splits.
        for (uint32_t n = static_cast<uint32_t>(hi2 - lo2 + 1); n > 1; n >>= 1) ++bits;
        return 2 * bits + 2;
    };
    Range stack[64];
    int32_t top = 0;
    stack[top++] = {lo, hi, budgetFor(lo, hi)};
    while (top > 0) {
        Range r = stack[--top];
        while (r.hi - r.lo >= kInsertionSortBelow) {
            if (r.budget-- <= 0) {
                std::make_heap(contacts + r.lo, contacts + r.hi + 1, ContactIdLess);
                std::sort_heap(contacts + r.lo, contacts + r.hi + 1, ContactIdLess);
                // Marks the range as done, so the insertion sort after the loop skips it.
                r.hi = r.lo;
                break;
            }
            int32_t p = Partition(contacts, r.lo, r.hi);
            Range left{r.lo, p - 1, r.budget};
            Range right{p + 1, r.hi, r.budget};
            if (left.hi - left.lo > right.hi - right.lo) std::swap(left, right);
            stack[top++] = right;  // the larger side: at most half of what was pushed before it
            r = left;
        }
        if (r.hi > r.lo) InsertionSort(contacts, r.lo, r.hi);
    }
}
