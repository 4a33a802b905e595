// The sorted id table: order, duplicates, removal, the last-found index and
// the shared reference count.
#include "render/context/SortedIdTable.h"

#include <gtest/gtest.h>

#include "base/ProcessState.h"

namespace {

// The process state is reset on both sides of a test, so neither an earlier test nor this one can
// pass anything on.
class SortedIdTableTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAllProcessState(); }
    void TearDown() override { ResetAllProcessState(); }
};

TEST_F(SortedIdTableTest, InsertedIdsComeOutInAscendingOrderAndDuplicatesChangeNothing) {
    SortedIdTable table;
    ASSERT_TRUE(table.valid);
    int marker = 0;
    EXPECT_EQ(table.Insert(5, 0, nullptr), 0);
    EXPECT_EQ(table.Insert(1, 0, nullptr), 0);
    EXPECT_EQ(table.Insert(3, 7, &marker), 0);
    // The second insertion of 3 also answers 0, but its 9 and null are dropped: the record keeps 7
    // and the marker, and its reference count stays 1.
    EXPECT_EQ(table.Insert(3, 9, nullptr), 0);
    ASSERT_EQ(table.Count(), 3u);
    EXPECT_EQ(table.At(0)->id, 1u);
    EXPECT_EQ(table.At(1)->id, 3u);
    EXPECT_EQ(table.At(2)->id, 5u);
    EXPECT_EQ(table.At(1)->valueA, 7u);
    EXPECT_EQ(table.At(1)->valueB, &marker);
    EXPECT_EQ(table.At(1)->references, 1u);
    EXPECT_EQ(table.At(1)->stamp, 0u);
    // Unsigned order: the largest id goes last.
    EXPECT_EQ(table.Insert(0xFFFFFFF0u, 0, nullptr), 0);
    EXPECT_EQ(table.At(3)->id, 0xFFFFFFF0u);
    // The ids are now 1, 3, 5 and 0xFFFFFFF0. The first one not below 4 is 5, at index 2; an id
    // above them all gives the count, 4.
    EXPECT_EQ(table.LowerBound(4), 2);
    EXPECT_EQ(table.LowerBound(0), 0);
    EXPECT_EQ(table.LowerBound(0xFFFFFFFFu), 4);
}

TEST_F(SortedIdTableTest, RemovingAnAbsentIdAnswersMinus109) {
    SortedIdTable table;
    EXPECT_EQ(table.Remove(4), kStatusIdAbsent);
    table.Insert(4, 0, nullptr);
    EXPECT_EQ(table.Remove(5), kStatusIdAbsent);
    EXPECT_EQ(table.Remove(4), 0);
    EXPECT_EQ(table.Count(), 0u);
}

TEST_F(SortedIdTableTest, TheLastFoundIndexIsForgottenWithItsRecord) {
    SortedIdTable table;
    for (uint32_t id : {10u, 20u, 30u}) table.Insert(id, 0, nullptr);
    EXPECT_EQ(table.Find(20), 1);
    EXPECT_EQ(table.lastFound, 1);
    // A miss answers -1 but leaves the remembered index alone.
    EXPECT_EQ(table.Find(25), -1);
    EXPECT_EQ(table.lastFound, 1);
    EXPECT_EQ(table.Remove(20), 0);
    // Index 1 now holds 30, so a remembered 1 that outlived the removal would give the wrong
    // record for 20.
    EXPECT_EQ(table.Find(20), -1);
    EXPECT_FALSE(table.Contains(20));
    EXPECT_EQ(table.Lookup(30), table.At(1));
    // An insertion below the remembered record keeps it named.
    EXPECT_EQ(table.Find(30), 1);
    // With 5 in front, 30 moves from index 1 to 2, and the remembered index has to move with it.
    table.Insert(5, 0, nullptr);
    EXPECT_EQ(table.At(static_cast<uint32_t>(table.lastFound))->id, 30u);
}

TEST_F(SortedIdTableTest, ARecordHeldTwiceGoesWithTheSecondRemoval) {
    SortedIdTable table;
    table.Insert(8, 0, nullptr);
    // The count is set by hand because inserting a duplicate does not raise it. The first removal
    // only takes it from 2 to 1.
    table.At(0)->references = 2;
    EXPECT_EQ(table.Remove(8), 0);
    EXPECT_EQ(table.Count(), 1u);
    EXPECT_EQ(table.Remove(8), 0);
    EXPECT_EQ(table.Count(), 0u);
}

TEST_F(SortedIdTableTest, TheTableDeletesItselfWithItsLastReference) {
    SortedIdTable* table = new SortedIdTable;
    ASSERT_NE(table, nullptr);
    // A new table starts with no references, so the two calls below bring it to 2. After the
    // second drop the pointer must not be used again.
    EXPECT_EQ(table->refCount, 0);
    table->AddReference();
    table->AddReference();
    EXPECT_EQ(table->DropReference(), 1);
    EXPECT_EQ(table->refCount, 1);
    EXPECT_EQ(table->DropReference(), 0);  // deleted; the sanitizer build sees a leak otherwise
}

}  // namespace
