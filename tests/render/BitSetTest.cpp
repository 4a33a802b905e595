/*
 * Checks that a bit set replaces its storage only when the rounded-up byte count changes, and that
 * a refused size keeps the old bit count.
 */
#include "render/context/BitSet.h"

#include <gtest/gtest.h>

#include "base/ProcessState.h"

namespace {

TEST(BitSetTest, ResizeChangesStorageOnlyWhenTheByteCountChanges) {
    ResetAllProcessState();
    BitSet bits;
    ASSERT_TRUE(bits.Resize(9));
    EXPECT_EQ(bits.bytes.count, 2u);
    const void* storage = bits.bytes.data;
    // Marks the second byte, because 9 and 16 bits both need two bytes and a reallocation or
    // clearing would show here.
    static_cast<uint8_t*>(bits.bytes.data)[1] = 0x5A;
    ASSERT_TRUE(bits.Resize(16));
    EXPECT_EQ(bits.bitCount, 16);
    EXPECT_EQ(bits.bytes.count, 2u);
    EXPECT_EQ(bits.bytes.data, storage) << "storage untouched";
    EXPECT_EQ(static_cast<uint8_t*>(bits.bytes.data)[1], 0x5A);
    ASSERT_TRUE(bits.Resize(17));
    EXPECT_EQ(bits.bytes.count, 3u);
    EXPECT_FALSE(bits.Resize(-1));
    EXPECT_EQ(bits.bitCount, 17);
    bits.Free();
    EXPECT_EQ(bits.bytes.count, 0u);
    EXPECT_EQ(bits.bitCount, 0);
    ResetAllProcessState();
}

}  // namespace
