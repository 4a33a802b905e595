/*
 * Checks that a TGVector index is tested against the items added, not the room available, and that
 * emptying a vector keeps its storage.
 */
#include "platform/host/TGVector.h"

#include <gtest/gtest.h>

namespace {

TEST(TGVectorTest, IndexOutsideTheItemsThrowsWithIndexAndCount) {
    TGVector<int> values(4);
    values.add(5);
    values.add(6);
    EXPECT_EQ(values[1], 6);
    try {
        (void)values[2];
        FAIL() << "no exception";
    } catch (const TGVector_IndexOutOfRange_Exception& error) {
        EXPECT_EQ(error.index(), 2);
        EXPECT_EQ(error.count(), 2);
    }
    EXPECT_THROW((void)values[-1], GException);
}

TEST(TGVectorTest, RemoveAllKeepsTheStorageAndSetLimitMakesRoom) {
    TGVector<double> values(4096);
    values.set_limit(10000);
    // The limit may exceed the request, so the actual value is noted and must survive 10000
    // additions.
    const long room = values.limit();
    EXPECT_GE(room, 10000);
    for (int i = 0; i < 10000; ++i) values.add(i);
    EXPECT_EQ(values.limit(), room);
    values.remove_all();
    EXPECT_EQ(values.count(), 0);
    EXPECT_EQ(values.limit(), room);
}

}  // namespace
