/*
 * Stores unordered id pairs in two indexes of linked lists: heads by the smaller id, in ascending
 * order, and lower by the larger id, in no order. Add puts one node in each index, and removal
 * must take out both, or the indexes disagree. RemoveAll uses the second index to find the pairs
 * in which its id is the larger one. The table owns the nodes and both arrays, which grow on
 * demand and do not shrink.
 */
#include "engine/math/PairTable.h"

#include <algorithm>
#include <new>

namespace {

void DeleteNodes(PairNode*& head) {
    while (head) {
        PairNode* next = head->next;
        delete head;
        head = next;
    }
}

}  // namespace

PairTable::PairTable() { GrowTo(kPairTableInitialSize); }

PairTable::~PairTable() {
    Clear();
    delete[] heads;
    delete[] lower;
}

void PairTable::DeleteList(int32_t lo) {
    // This walk reads the nodes of heads[lo], so it must finish before DeleteNodes frees them.
    for (const PairNode* node = heads[lo]; node; node = node->next) UnlinkLower(node->hi, lo);
    DeleteNodes(heads[lo]);
}

void PairTable::UnlinkLower(int32_t hi, int32_t lo) {
    if (hi >= lowerSize) return;
    // link points at the pointer to the current node, so the first node is removed like any other.
    for (PairNode** link = &lower[hi]; *link; link = &(*link)->next) {
        if ((*link)->hi == lo) {
            PairNode* gone = *link;
            *link = gone->next;
            delete gone;
            return;
        }
    }
}

bool PairTable::GrowLowerTo(int32_t hi) {
    if (hi < lowerSize) return true;
    const int32_t doubled = lowerSize > INT32_MAX / 2 ? INT32_MAX : 2 * lowerSize;
    // With size 100, hi = 150 gives 200 and hi = 250 gives 251; an empty index starts at 100.
    const int32_t newSize = std::max({doubled, hi + 1, kPairTableInitialSize});
    auto* fresh = new (std::nothrow) PairNode*[static_cast<size_t>(newSize)]();
    // The old array is still in place here, so a failed growth loses nothing.
    if (!fresh) return false;
    std::copy(lower, lower + lowerSize, fresh);
    delete[] lower;
    lower = fresh;
    lowerSize = newSize;
    return true;
}

bool PairTable::GrowTo(int32_t newSize) {
    auto* fresh = new (std::nothrow) PairNode*[static_cast<size_t>(newSize)]();
    if (!fresh) return false;
    std::copy(heads, heads + size, fresh);
    delete[] heads;
    heads = fresh;
    size = newSize;
    return true;
}

bool PairTable::Add(int32_t a, int32_t b) {
    const int32_t lo = std::min(a, b);
    const int32_t hi = std::max(a, b);
    if (lo < 0) return false;
    if (lo >= size) {
        const int32_t doubled = size > INT32_MAX / 2 ? INT32_MAX : 2 * size;
        if (!GrowTo(std::max(doubled, lo + 1))) return false;
    }
    PairNode** link = &heads[lo];
    while (*link && (*link)->hi < hi) link = &(*link)->next;
    // A pair already present counts as success. Otherwise link marks the insertion point; it
    // points into heads or a node, so growing lower does not invalidate it.
    if (*link && (*link)->hi == hi) return true;
    if (!GrowLowerTo(hi)) return false;
    auto* node = new (std::nothrow) PairNode;
    auto* back = new (std::nothrow) PairNode;
    // Both nodes must exist before either is linked, so a failure leaves the two indexes in step.
    if (!node || !back) {
        delete node;
        delete back;
        return false;
    }
    back->hi = lo;
    back->next = lower[hi];
    lower[hi] = back;
    node->hi = hi;
    node->next = *link;
    *link = node;
    return true;
}

void PairTable::RemoveFromList(int32_t lo, int32_t hi) {
    PairNode** link = &heads[lo];
    while (*link && (*link)->hi < hi) link = &(*link)->next;
    if (*link && (*link)->hi == hi) {
        PairNode* gone = *link;
        *link = gone->next;
        delete gone;
        UnlinkLower(hi, lo);
    }
}

void PairTable::Remove(int32_t a, int32_t b) {
    const int32_t lo = std::min(a, b);
    if (lo < 0 || lo >= size) return;
    RemoveFromList(lo, std::max(a, b));
}

void PairTable::RemoveAll(int32_t id) {
    if (id < 0) return;
    // With pairs (2, 5), (1, 5) and (5, 9), removing 5 first drops (5, 9) through heads[5], then
    // (1, 5) and (2, 5) through lower[5].
    if (id < size) DeleteList(id);
    // Each removal takes the front of lower[id] away.
    while (id < lowerSize && lower[id]) {
        const int32_t lo = lower[id]->hi;
        if (lo < size) {
            RemoveFromList(lo, id);
        } else {
            UnlinkLower(id, lo);
        }
    }
}

void PairTable::Clear() {
    // The arrays and their sizes stay, so the table can be filled again at once.
    for (int32_t i = 0; i < size; ++i) DeleteNodes(heads[i]);
    for (int32_t i = 0; i < lowerSize; ++i) DeleteNodes(lower[i]);
}

bool PairTable::Contains(int32_t a, int32_t b) const {
    const int32_t hi = std::max(a, b);
    for (const PairNode* node = ListOf(std::min(a, b)); node && node->hi <= hi; node = node->next) {
        if (node->hi == hi) return true;
    }
    return false;
}
