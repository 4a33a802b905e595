/*
 * Two limits on reading are checked: one count times its element size against the shared budget,
 * and a ReadBudget object that adds up charges against its own limit. SetReadBudget changes the
 * shared value, and passing 0 brings the default back.
 */
#include "engine/fileio/ReadBudget.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/fileio/FileIoStateTesting.h"

namespace {

class ReadBudgetTest : public ::testing::Test {
protected:
    FileIoStateScope fileio_;
};

TEST_F(ReadBudgetTest, CountsAreCheckedAgainstTheOneBudget) {
    EXPECT_EQ(GetReadBudget(), kReadBudgetBytes);
    SetReadBudget(1000);
    struct Case {
        const char* label;
        int64_t count;
        int64_t elementBytes;
        bool fits;
        int32_t reservation;
    };
    // With a budget of 1000 bytes, 250 * 4 = 1000 still fits and 251 * 4 = 1004 does not. A
    // refused count reserves 0.
    const Case cases[] = {
        {"nothing", 0, 12, true, 0},
        {"a few elements", 10, 12, true, 10},
        {"exactly the budget", 250, 4, true, 250},
        {"one element past it", 251, 4, false, 0},
        {"a negative count", -1, 4, false, 0},
        {"the largest 32-bit count", INT32_MAX, 12, false, 0},
        {"a count whose bytes overflow 64 bits", INT64_MAX / 2, 16, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(CountFitsReadBudget(c.count, c.elementBytes), c.fits);
        EXPECT_EQ(ReservationForCount(c.count, c.elementBytes), c.reservation);
    }
    // Under the default budget a count that fits still reserves no more than
    // the ceiling ahead of its data.
    SetReadBudget(0);
    EXPECT_EQ(GetReadBudget(), kReadBudgetBytes);
    EXPECT_TRUE(CountFitsReadBudget(50'000'000, 12));
    // 50,000,000 * 12 is 600,000,000 bytes: within the default budget, but too many elements to
    // reserve ahead.
    EXPECT_EQ(ReservationForCount(50'000'000, 12), kCountReservationCeiling);
    EXPECT_EQ(ReservationForCount(kReadBudgetBytes / 12 + 1, 12), 0);
}

TEST_F(ReadBudgetTest, AReadStopsBeforeItPassesItsLimit) {
    ReadBudget budget(100);
    EXPECT_TRUE(budget.Charge(60));
    EXPECT_TRUE(budget.Charge(0));
    EXPECT_TRUE(budget.Charge(-5));  // nothing to charge
    EXPECT_FALSE(budget.Exceeded());
    // 60 + 41 would be 101. The refused charge is not added, so 40 more still fits exactly.
    EXPECT_FALSE(budget.Charge(41));
    EXPECT_TRUE(budget.Exceeded());
    EXPECT_TRUE(budget.Charge(40));  // what is left can still be had
    EXPECT_FALSE(budget.Charge(INT64_MAX));
}

}  // namespace
