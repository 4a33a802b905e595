// PairTable: a set of unordered id pairs. A pair (a, b) is kept once, under
// lo = min(a, b), as a node holding hi = max(a, b) in the list of lo; each
// list is ascending in hi without duplicates.
#pragma once

#include <cstdint>

inline constexpr int32_t kPairTableInitialSize = 100;

struct PairNode {
    int32_t hi = 0;
    PairNode* next = nullptr;
};

class PairTable {
public:
    // 100 empty lists. A failed allocation leaves size 0 (Add grows it).
    PairTable();
    ~PairTable();
    PairTable(const PairTable&) = delete;
    PairTable& operator=(const PairTable&) = delete;

    // Inserts the pair, growing the heads to 2 x size or lo + 1 when lo is
    // beyond them. False for a negative id or when memory cannot be had.
    bool Add(int32_t a, int32_t b);
    // Removes the pair when present.
    void Remove(int32_t a, int32_t b);
    // Removes every pair that holds id. The pairs (i, id) with i below id
    // are found through a second index by the larger id, so the lists that
    // do not hold id are not walked.
    void RemoveAll(int32_t id);
    // Deletes every node; the heads become null.
    void Clear();
    bool Contains(int32_t a, int32_t b) const;

    // The list of lo (ascending hi), or null.
    const PairNode* ListOf(int32_t lo) const { return lo >= 0 && lo < size ? heads[lo] : nullptr; }

    int32_t size = 0;
    PairNode** heads = nullptr;

private:
    bool GrowTo(int32_t newSize);
    bool GrowLowerTo(int32_t hi);
    void DeleteList(int32_t lo);
    // Takes lo out of the list of the smaller partners of hi.
    void UnlinkLower(int32_t hi, int32_t lo);

    // lower[h]: the smaller ids paired with h, unordered (node.hi holds the
    // smaller id).
    PairNode** lower = nullptr;
    int32_t lowerSize = 0;
    // Removes hi from the list of lo (lo below the size).
    void RemoveFromList(int32_t lo, int32_t hi);
};
