#include "engine/math/PairTable.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using PairList = std::vector<std::pair<int32_t, int32_t>>;

// Every stored pair, list by list.
PairList StoredPairs(const PairTable& table) {
    PairList pairs;
    for (int32_t lo = 0; lo < table.size; ++lo)
        for (const PairNode* n = table.ListOf(lo); n; n = n->next) pairs.emplace_back(lo, n->hi);
    return pairs;
}

}  // namespace

TEST(PairTable, EdgeCases) {
    struct Case {
        const char* label;
        PairList added;
        void (*change)(PairTable&);
        PairList expected;
        int32_t size;
    };
    const Case cases[] = {
        {"(5, 3) and (3, 5) are one pair", {{5, 3}, {3, 5}}, nullptr, {{3, 5}}, 100},
        {"lists ascend without duplicates", {{1, 9}, {4, 1}, {1, 7}, {1, 4}, {0, 2}}, nullptr,
         {{0, 2}, {1, 4}, {1, 7}, {1, 9}}, 100},
        {"(250, 260) grows the heads to 251", {{3, 5}, {260, 250}}, nullptr, {{3, 5}, {250, 260}}, 251},
        {"a low id grows the heads to twice their size", {{150, 151}}, nullptr, {{150, 151}}, 200},
        {"RemoveAll (4)", {{4, 5}, {4, 9}, {1, 4}, {2, 4}, {6, 4}, {3, 7}, {0, 1}},
         [](PairTable& t) { t.RemoveAll(4); }, {{0, 1}, {3, 7}}, 100},
        {"RemoveAll beyond the heads", {{1, 500}, {2, 3}}, [](PairTable& t) { t.RemoveAll(500); }, {{2, 3}}, 100},
        {"Remove either way round", {{2, 8}, {2, 9}}, [](PairTable& t) { t.Remove(8, 2); }, {{2, 9}}, 100},
        {"Remove beyond the heads does nothing", {{2, 8}}, [](PairTable& t) { t.Remove(900, 901); }, {{2, 8}}, 100},
        {"Clear", {{2, 8}, {50, 60}}, [](PairTable& t) { t.Clear(); }, {}, 100},
    };
    for (const Case& c : cases) {
        PairTable table;
        for (const auto& [a, b] : c.added) EXPECT_TRUE(table.Add(a, b)) << c.label;
        if (c.change) c.change(table);
        EXPECT_EQ(StoredPairs(table), c.expected) << c.label;
        EXPECT_EQ(table.size, c.size) << c.label;
        for (const auto& [a, b] : c.expected) {
            EXPECT_TRUE(table.Contains(a, b)) << c.label;
            EXPECT_TRUE(table.Contains(b, a)) << c.label;
        }
    }
}

TEST(PairTable, ContainsAndNegativeIds) {
    PairTable table;
    ASSERT_TRUE(table.Add(5, 3));
    EXPECT_TRUE(table.Contains(5, 3));
    EXPECT_FALSE(table.Contains(3, 4));
    EXPECT_FALSE(table.Contains(1000, 3000));
    EXPECT_FALSE(table.Add(-1, 4));
    EXPECT_FALSE(table.Contains(-1, 4));
    table.RemoveAll(-1);
    EXPECT_TRUE(table.Contains(3, 5));
}

// RemoveAll finds the pairs (i, id) below id without walking every lower
// list: dropping 200k ids one by one, with a chain of pairs (i, i + 1) and a
// star around id 0, in either order, ends at once and leaves exactly the
// pairs of the ids still present.
TEST(PairTable, RemovingEveryIdOneByOneStaysLinear) {
    constexpr int32_t kCount = 200000;
    for (const bool descending : {false, true}) {
        PairTable table;
        for (int32_t id = 0; id + 1 < kCount; ++id) ASSERT_TRUE(table.Add(id + 1, id));
        for (int32_t id = 2; id < kCount; id += 1000) ASSERT_TRUE(table.Add(0, id));
        for (int32_t k = 0; k < kCount; ++k) {
            const int32_t id = descending ? kCount - 1 - k : k;
            table.RemoveAll(id);
            if (k == 3) {  // four ids gone: 0..3, or the top four
                const int32_t kept = descending ? kCount - 6 : 4;  // first surviving link (kept, kept + 1)
                const int32_t cut = descending ? kCount - 5 : 3;   // the link (cut, cut + 1) lost one end
                EXPECT_TRUE(table.Contains(kept, kept + 1));
                EXPECT_FALSE(table.Contains(cut, cut + 1));
                EXPECT_EQ(table.Contains(0, 2002), descending);  // the star lives while 0 does
            }
        }
        for (int32_t lo = 0; lo < table.size; ++lo) ASSERT_EQ(table.ListOf(lo), nullptr) << lo;
        ASSERT_TRUE(table.Add(7, 9));  // the emptied table takes pairs again
        EXPECT_TRUE(table.Contains(9, 7));
    }
}
