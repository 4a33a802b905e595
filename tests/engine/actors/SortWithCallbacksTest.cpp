/*
 * Drives the callback sort over keys it never sees: it gets a count, two callbacks and a context
 * pointer, and the callbacks turn positions into compares and swaps. Elements logs those calls and
 * moves the original positions along with the keys, so a test can tell how equal keys were
 * ordered. DirectSort runs on a second Elements with the same keys and serves as the reference for
 * that order. The last test has no keys at all and only checks the positions it is handed.
 */
#include "engine/actors/SortWithCallbacks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace {

// Keys with their original positions, and a log of the calls.
struct Elements {
    std::vector<int32_t> keys;
    std::vector<int32_t> origin;
    std::vector<std::pair<uint32_t, uint32_t>> compares;
    int32_t swaps = 0;

    explicit Elements(std::vector<int32_t> values) : keys(std::move(values)) {
        for (size_t k = 0; k < keys.size(); ++k) origin.push_back(static_cast<int32_t>(k));
    }
    int32_t Compare(uint32_t a, uint32_t b) {
        compares.emplace_back(a, b);
        return keys[a] < keys[b] ? -1 : keys[a] > keys[b] ? 1 : 0;
    }
    void Swap(uint32_t a, uint32_t b) {
        ++swaps;
        std::swap(keys[a], keys[b]);
        // origin[k] stays the starting place of the key now at k, which is what tells equal keys
        // apart.
        std::swap(origin[a], origin[b]);
    }
};

int32_t CompareElements(void* context, uint32_t a, uint32_t b) { return static_cast<Elements*>(context)->Compare(a, b); }
void SwapElements(void* context, uint32_t a, uint32_t b) { static_cast<Elements*>(context)->Swap(a, b); }

void Sort(Elements& e) {
    SortWithCallbacks(static_cast<uint32_t>(e.keys.size()), CompareElements, SwapElements, &e);
}

// The sort written the direct way, recursing into the left part of every
// split and looping on the right: the order it leaves equal keys in is the
// one the sort must keep.
struct DirectSort {
    Elements& e;
    // Both bounds are inclusive. Each pass carries the largest remaining key to end, and swapping
    // only on a strict > leaves equal neighbours in their order.
    void Small(uint32_t first, uint32_t last) {
        for (uint32_t end = last; end > first; --end)
            for (uint32_t k = first; k < end; ++k)
                if (e.Compare(k, k + 1) > 0) e.Swap(k, k + 1);
    }
    uint32_t Partition(uint32_t first, uint32_t last) {
        // p follows the pivot by position, since the callbacks take no values. With first at 0, i
        // wraps to the largest uint32_t and the first ++i brings it back to 0.
        uint32_t p = (first + last) / 2, i = first - 1, j = last + 1;
        for (;;) {
            // Neither scan has a bound of its own: each stops at p at the latest, because the
            // pivot compares 0 with itself.
            do --j;
            while (e.Compare(j, p) > 0);
            do ++i;
            while (e.Compare(i, p) < 0);
            if (i >= j) break;
            if (i > p) p = i;
            if (j < p) p = j;
            e.Swap(i, j);
            // The swap has just moved the pivot to j. Stepping j back out makes its next scan stop
            // on the pivot again instead of passing it.
            if (i == p) {
                p = j;
                ++j;
            } else if (j == p) {
                p = i;
                --i;
            }
        }
        // Keeps the split below last, so the right part is never empty and the loop in Range
        // always advances.
        return p == last ? p - 1 : p;
    }
    void Range(uint32_t first, uint32_t last) {
        if (last - first <= 10) {
            Small(first, last);
            return;
        }
        // The size is tested only on entry, so the right remainder is partitioned down to one
        // element however short it gets. Handing it to Small could change the order of equal keys.
        while (first < last) {
            const uint32_t split = Partition(first, last);
            Range(first, split);
            first = split + 1;
        }
    }
};

std::vector<int32_t> Random(size_t n, int32_t distinct, uint32_t seed) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int32_t> draw(0, distinct - 1);
    std::vector<int32_t> v(n);
    for (int32_t& x : v) x = draw(generator);
    return v;
}

TEST(SortWithCallbacksTest, NoElementOrOneCallsNothing) {
    for (size_t n : {size_t{0}, size_t{1}}) {
        Elements e(std::vector<int32_t>(n, 7));
        Sort(e);
        EXPECT_TRUE(e.compares.empty()) << n;
        EXPECT_EQ(e.swaps, 0) << n;
    }
}

TEST(SortWithCallbacksTest, ElevenElementsTakeTheBubblePassAndTwelveAPartitionFirst) {
    Elements eleven({10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
    Sort(eleven);
    EXPECT_EQ(eleven.compares.size(), 55u);  // 10 + 9 + ... + 1: bubble passes only
    EXPECT_EQ(eleven.compares.front(), (std::pair<uint32_t, uint32_t>{0, 1}));

    // With positions 0 to 11 the pivot starts at (0 + 11) / 2 = 5, and j steps from 12 to 11
    // before its first compare.
    Elements twelve({11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
    Sort(twelve);
    // The partition's first look is from the right end at the middle element.
    EXPECT_EQ(twelve.compares.front(), (std::pair<uint32_t, uint32_t>{11, 5}));
    EXPECT_TRUE(std::is_sorted(twelve.keys.begin(), twelve.keys.end()));
}

TEST(SortWithCallbacksTest, ThousandElementsComeOutSorted) {
    std::vector<int32_t> ascending(1000), descending(1000);
    for (int32_t k = 0; k < 1000; ++k) {
        ascending[static_cast<size_t>(k)] = k;
        descending[static_cast<size_t>(k)] = 1000 - k;
    }
    const struct {
        const char* label;
        std::vector<int32_t> keys;
    } cases[] = {
        {"sorted", ascending},
        {"reversed", descending},
        {"all equal", std::vector<int32_t>(1000, 3)},
        {"random", Random(1000, 1000000, 1)},
        {"few distinct", Random(1000, 3, 2)},
    };
    for (const auto& c : cases) {
        Elements e(c.keys);
        Sort(e);
        std::vector<int32_t> expected = c.keys;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(e.keys, expected) << c.label;
        // Every element moved with its key: the positions are a permutation.
        std::vector<int32_t> seen = e.origin;
        std::sort(seen.begin(), seen.end());
        for (size_t k = 0; k < seen.size(); ++k) ASSERT_EQ(seen[k], static_cast<int32_t>(k)) << c.label;
    }
}

TEST(SortWithCallbacksTest, EqualKeysEndInTheOrderOfTheDirectForm) {
    for (uint32_t seed = 0; seed < 60; ++seed) {
        // Sizes run from 1 to 700 and never reach 0, for which n - 1 below would wrap: seed 18
        // gives 1 + 666 = 667, seed 19 gives 1 + 703 % 700 = 4. One to nine distinct keys make
        // ties common.
        const size_t n = 1 + seed * 37 % 700;
        const std::vector<int32_t> keys = Random(n, 1 + static_cast<int32_t>(seed % 9), seed);
        Elements ours(keys), direct(keys);
        Sort(ours);
        DirectSort{direct}.Range(0, static_cast<uint32_t>(n - 1));
        ASSERT_EQ(ours.origin, direct.origin) << "size " << n << ", seed " << seed;
    }
}

TEST(SortWithCallbacksTest, ACompareThatFindsNothingEqualStaysInTheRange) {
    // Every element claims to sort after every other, itself included.
    struct Bounds {
        uint32_t count;
        bool outside = false;
    } bounds{40};
    SortWithCallbacks(
        40,
        [](void* c, uint32_t a, uint32_t b) -> int32_t {
            auto* s = static_cast<Bounds*>(c);
            // Records the breach and carries on; the test checks the flag once the sort has
            // returned.
            if (a >= s->count || b >= s->count) s->outside = true;
            return 1;
        },
        [](void* c, uint32_t a, uint32_t b) {
            auto* s = static_cast<Bounds*>(c);
            if (a >= s->count || b >= s->count) s->outside = true;
        },
        &bounds);
    EXPECT_FALSE(bounds.outside);
}

}  // namespace
