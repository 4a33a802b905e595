// The depth sort of hit records, in place and into an index array.
#include "render/context/RecordSorter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/ProcessState.h"

namespace {

class RecordSorterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAllProcessState();
        // The element size has to be that of HitRecord, since the sort refuses arrays of other
        // elements.
        ASSERT_TRUE(records.Init(static_cast<int32_t>(sizeof(HitRecord)), 0, 0, 0, 1));
    }
    void TearDown() override {
        records.Free();
        ResetAllProcessState();
    }
    // Stores each record's starting index in pickId1, so a test can follow the record after it
    // moves and look up the depth it began with.
    void Fill(const std::vector<int32_t>& depths) {
        ASSERT_TRUE(records.SetCount(static_cast<uint32_t>(depths.size())));
        for (size_t k = 0; k < depths.size(); ++k) At(k) = {static_cast<uint32_t>(k), 0, depths[k], 0, 0};
    }
    HitRecord& At(size_t k) { return static_cast<HitRecord*>(records.data)[k]; }

    GrowArray records;
};

// Gives n different depths from -n upwards in steps of 7, so n = 5000 runs from -5000 to 29993 and
// covers both signs. The fixed seed makes a failure repeatable.
std::vector<int32_t> ShuffledDepths(int32_t n, uint32_t seed) {
    std::vector<int32_t> v;
    for (int32_t k = 0; k < n; ++k) v.push_back(k * 7 - n);
    std::mt19937 random(seed);
    std::shuffle(v.begin(), v.end(), random);
    return v;
}

// Both forms give the depths ascending (the farthest first) and keep every
// record whole.
TEST_F(RecordSorterTest, BothFormsOrderEveryShapeOfInput) {
    struct Case {
        std::string what;
        std::vector<int32_t> depths;
    };
    std::vector<int32_t> descending17, sawtooth, equal(40, 5);
    for (int32_t k = 17; k > 0; --k) descending17.push_back(k);
    for (int32_t k = 0; k < 300; ++k) sawtooth.push_back(k % 13);
    // In the last case INT_MAX - INT_MIN wraps to -1 in 32 bits, so a comparison that subtracts
    // would put the largest depth before the smallest.
    const Case cases[] = {
        {"one", {9}},
        {"three", {300, 100, 200}},
        {"sixteen descending", {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
        {"seventeen descending", descending17},
        {"all equal", equal},
        {"sawtooth with many equal", sawtooth},
        {"shuffled", ShuffledDepths(5000, 1)},
        {"depths whose difference overflows 32 bits", {INT_MAX, INT_MIN, 0, -1, INT_MAX - 1, INT_MIN + 1}},
    };
    for (const Case& c : cases) {
        for (bool indexForm : {false, true}) {
            SCOPED_TRACE(c.what + (indexForm ? ", index form" : ", in place"));
            // Refilled for each form, because the in-place pass leaves the records sorted while
            // the checks below rely on the input order.
            Fill(c.depths);
            RecordSorter sorter;
            ASSERT_TRUE(SortPrimitivesByDepth(sorter, &records, CompareHitDepth, nullptr, indexForm));
            std::vector<int32_t> expected = c.depths, got;
            std::sort(expected.begin(), expected.end());
            std::vector<bool> seen(c.depths.size());
            for (size_t k = 0; k < c.depths.size(); ++k) {
                const HitRecord& r = indexForm ? At(sorter.Indices()[k]) : At(k);
                got.push_back(r.depth);
                // Has to stop the test on failure: pickId1 is the subscript into depths and seen
                // on the next lines.
                ASSERT_LT(r.pickId1, c.depths.size());
                EXPECT_EQ(r.depth, c.depths[r.pickId1]) << "record " << k << " whole";
                seen[r.pickId1] = true;
            }
            EXPECT_EQ(got, expected);
            // Sorted depths alone would miss a record lost and another of equal depth doubled.
            // With as many marks as records, all marks set means that each record turned up
            // exactly once.
            EXPECT_EQ(std::count(seen.begin(), seen.end(), true), static_cast<long>(c.depths.size()));
            if (indexForm) {
                for (size_t k = 0; k < c.depths.size(); ++k)
                    EXPECT_EQ(At(k).depth, c.depths[k]) << "the index form leaves the records";
            }
        }
    }
}

TEST_F(RecordSorterTest, TwoRecordsInTheIndexForm) {
    struct Case {
        const char* what;
        int32_t first, second;
        uint32_t index0, index1;
    };
    // A tie comes back as 1, 0, so the index form doesn't keep the input order of equal depths.
    const Case cases[] = {{"in order", 1, 2, 0, 1}, {"reversed", 2, 1, 1, 0}, {"equal", 3, 3, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fill({c.first, c.second});
        RecordSorter sorter;
        ASSERT_TRUE(SortPrimitivesByDepth(sorter, &records, CompareHitDepth, nullptr, true));
        EXPECT_EQ(sorter.Indices()[0], c.index0);
        EXPECT_EQ(sorter.Indices()[1], c.index1);
    }
}

// With no comparison the records go by their bytes, the smaller first
// differing byte first.
TEST_F(RecordSorterTest, NullCompareOrdersByTheRecordsBytes) {
    // Values stay below 256, so each field has a single byte that can differ and byte order agrees
    // with comparing the fields in turn. Two records are identical, so the expected list holds
    // whichever of them comes first.
    const HitRecord input[] = {{2, 0, 0, 0, 0}, {1, 5, 0, 0, 0}, {1, 4, 9, 0, 0}, {1, 4, 9, 0, 1}, {1, 4, 9, 0, 0}};
    for (bool indexForm : {false, true}) {
        SCOPED_TRACE(indexForm ? "index form" : "in place");
        ASSERT_TRUE(records.SetCount(5));
        std::memcpy(records.data, input, sizeof input);
        RecordSorter sorter;
        ASSERT_TRUE(SortPrimitivesByDepth(sorter, &records, nullptr, nullptr, indexForm));
        EXPECT_EQ(sorter.compare, &CompareRecordBytes);
        std::vector<uint32_t> order;
        for (uint32_t k = 0; k < 5; ++k) {
            const HitRecord& r = At(indexForm ? sorter.Indices()[k] : k);
            order.insert(order.end(), {r.pickId1, r.pickId2, static_cast<uint32_t>(r.depth), static_cast<uint32_t>(r.y)});
        }
        EXPECT_EQ(order, (std::vector<uint32_t>{1, 4, 9, 0, 1, 4, 9, 0, 1, 4, 9, 1, 1, 5, 0, 0, 2, 0, 0, 0}));
    }
    const HitRecord a{1, 0, 0, 0, 0}, b{1, 0, 0, 0, 0};
    EXPECT_EQ(CompareRecordBytes(&a, &b, nullptr), 0);
    // A result of 1 goes with the first argument holding the smaller byte, the one sorted to the
    // front. The larger last field of c doesn't count, because pickId1 has already decided.
    const HitRecord c{0, 0, 0, 0, 3};
    EXPECT_EQ(CompareRecordBytes(&c, &a, nullptr), 1) << "first differing byte 0 against 1";
}

TEST_F(RecordSorterTest, RefusesWhatItCannotSort) {
    RecordSorter sorter;
    EXPECT_FALSE(SortPrimitivesByDepth(sorter, nullptr, CompareHitDepth, nullptr, false)) << "no source";
    GrowArray words;
    // Elements of four bytes, too small to be hit records.
    ASSERT_TRUE(words.Init(4, 3, 3, 0, 1));
    EXPECT_FALSE(SortPrimitivesByDepth(sorter, &words, CompareHitDepth, nullptr, false)) << "not hit records";
    words.Free();
    RecordSorter notReady;
    notReady.ready = 0;
    Fill({1, 2, 3});
    EXPECT_FALSE(SortPrimitivesByDepth(notReady, &records, CompareHitDepth, nullptr, false)) << "not ready";
    Fill({});
    // An empty array is a success with no indices, not a refusal, and the sorter refused twice
    // above still works.
    EXPECT_TRUE(SortPrimitivesByDepth(sorter, &records, CompareHitDepth, nullptr, true)) << "empty";
    EXPECT_EQ(sorter.indices.count, 0u);
}

// A comparison that answers at random still ends, with every record kept.
TEST_F(RecordSorterTest, AnInconsistentComparisonStaysInsideTheRecords) {
    Fill(ShuffledDepths(1000, 2));
    RecordSorter sorter;
    // Static, so that the lambda can reach it without a capture; a lambda with captures doesn't
    // convert to a function pointer.
    static std::mt19937 random(3);
    const RecordCompare coin = [](const void*, const void*, void*) {
        return static_cast<int32_t>(random() % 3) - 1;
    };
    ASSERT_TRUE(SortPrimitivesByDepth(sorter, &records, coin, nullptr, false));
    std::vector<bool> seen(1000);
    // Only the presence of each record is checked, since no order can be expected from answers of
    // -1, 0 or 1 that may change for the same pair.
    for (size_t k = 0; k < 1000; ++k) seen[At(k).pickId1] = true;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 1000);
}

}  // namespace
