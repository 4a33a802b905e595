/*
 * Exercises bounds-checked reading, writing and swapping of integers, floats and word arrays in
 * either byte order. A reader moves a position through a fixed array and fails for good at the
 * first request that does not fit, so a caller can make a run of reads and ask once at the end. A
 * writer keeps counting past its capacity, so the same calls can measure a buffer and then fill
 * it.
 */
#include "base/ByteCursor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Byte n holds n + 1, so an expected value shows both the offsets read and their order.
const uint8_t kBytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};

TEST(ByteCursorTest, ReadsBothByteOrders) {
    ByteCursor little(kBytes, sizeof kBytes, ByteOrder::Little);
    EXPECT_EQ(little.U16(), 0x0201);
    EXPECT_EQ(little.U32(), 0x06050403u);
    EXPECT_EQ(little.Position(), 6u);
    ByteCursor big(kBytes, sizeof kBytes, ByteOrder::Big);
    EXPECT_EQ(big.U16(), 0x0102);
    // Three bytes, offsets 2 to 4. The widths 2 + 3 + 1 + 2 use up the eight bytes exactly, which
    // must not count as a failure.
    EXPECT_EQ(big.U24(), 0x030405u);
    EXPECT_EQ(big.U8(), 0x06);
    EXPECT_EQ(big.I16(), 0x0708);
    EXPECT_TRUE(big.Ok());
    EXPECT_EQ(big.Remaining(), 0u);
}

TEST(ByteCursorTest, ReadPastTheEndFailsAndStaysFailed) {
    ByteCursor c(kBytes, sizeof kBytes, ByteOrder::Little);
    EXPECT_EQ(c.Take(6), kBytes);
    EXPECT_EQ(c.U32(), 0u);  // two bytes left
    EXPECT_TRUE(c.Failed());
    EXPECT_EQ(c.Position(), 6u);
    EXPECT_EQ(c.U8(), 0);  // would fit, but the cursor has failed
    EXPECT_EQ(c.Take(0), nullptr);

    ByteCursor huge(kBytes, sizeof kBytes, ByteOrder::Little);
    EXPECT_FALSE(huge.Skip(UINT64_MAX));
    uint32_t words[2];
    ByteCursor overflow(kBytes, sizeof kBytes, ByteOrder::Little);
    EXPECT_FALSE(overflow.Words(words, UINT64_MAX / 2));  // count * 4 wraps
    EXPECT_TRUE(overflow.Failed());

    ByteCursor empty(nullptr, 100, ByteOrder::Big);  // null data reads as empty
    EXPECT_EQ(empty.Size(), 0u);
    EXPECT_EQ(empty.U8(), 0);
    EXPECT_TRUE(empty.Failed());
}

TEST(ByteCursorTest, ReadsAtOffsetsWithoutMoving) {
    ByteCursor c(kBytes, sizeof kBytes, ByteOrder::Big);
    EXPECT_EQ(c.U32At(4), 0x05060708u);
    EXPECT_EQ(c.U16At(1), 0x0203);
    EXPECT_EQ(c.Position(), 0u);
    EXPECT_EQ(c.U32At(5), 0u);  // runs past the end
    EXPECT_TRUE(c.Failed());
    ByteCursor d(kBytes, sizeof kBytes, ByteOrder::Big);
    // SIZE_MAX + 1 wraps to 0, so a check that adds the width to the offset before comparing would
    // let this through.
    EXPECT_EQ(d.U8At(SIZE_MAX), 0);
    EXPECT_TRUE(d.Failed());
}

TEST(ByteCursorTest, WordsConvertFromEitherOrder) {
    uint32_t words[2] = {};
    ByteCursor little(kBytes, sizeof kBytes, ByteOrder::Little);
    ASSERT_TRUE(little.Words(words, 2));
    EXPECT_EQ(words[0], 0x04030201u);
    EXPECT_EQ(words[1], 0x08070605u);
    ByteCursor big(kBytes, sizeof kBytes, ByteOrder::Big);
    ASSERT_TRUE(big.Words(words, 2));
    EXPECT_EQ(words[0], 0x01020304u);
    EXPECT_EQ(big.F32(), 0.0f);  // nothing left
    EXPECT_TRUE(big.Failed());
}

TEST(ByteWriterTest, WritesCountsAndRefusesOverflow) {
    // Without a buffer the writer only counts: 4 + 3 + 2 = 9, and that is no overflow.
    ByteWriter counter(ByteOrder::Little);
    counter.U32(1);
    counter.Zeros(3);
    counter.U16(2);
    EXPECT_EQ(counter.Position(), 9u);
    EXPECT_FALSE(counter.Overflowed());

    std::vector<uint8_t> out(6, 0xEE);
    ByteWriter big(out.data(), out.size(), ByteOrder::Big);
    big.U32(0x01020304);
    big.U8(5);
    big.U16(0x0607);  // one byte short: nothing written
    EXPECT_TRUE(big.Overflowed());
    // The refused two bytes still count, 4 + 1 + 2 = 7 in a buffer of six.
    EXPECT_EQ(big.Position(), 7u);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3, 4, 5, 0xEE}));
    big.U16At(0, 0xA0B0);
    big.U32At(4, 1);  // past the end: refused
    EXPECT_EQ(out[0], 0xA0);
    EXPECT_EQ(out[1], 0xB0);
    EXPECT_EQ(out[5], 0xEE);

    std::vector<uint8_t> little(8);
    ByteWriter w(little.data(), little.size(), ByteOrder::Little);
    // 1.0f is 0x3F800000, hence 00 00 80 3F with the low byte first.
    const float f = 1.0f;
    w.F32(f);
    w.Words(&f, 1);
    EXPECT_EQ(little, (std::vector<uint8_t>{0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F}));
}

TEST(ByteCursorTest, LoadStoreAndSwapAgree) {
    uint8_t p[4];
    StoreU32(p, 0x11223344, ByteOrder::Big);
    EXPECT_EQ(LoadU32(p, ByteOrder::Little), 0x44332211u);
    SwapWords32(p, 1);
    EXPECT_EQ(LoadU32(p, ByteOrder::Big), 0x44332211u);
    StoreU24(p, 0xABCDEF, ByteOrder::Little);
    EXPECT_EQ(LoadU24(p, ByteOrder::Little), 0xABCDEFu);
    StoreU16(p, 0x1234, ByteOrder::Little);
    SwapWord16(p);
    EXPECT_EQ(LoadU16(p, ByteOrder::Little), 0x3412);
}

}  // namespace
