/*
 * Checks the box-free 1-2-1 blur from its smallest step up to whole images. The first tests pin
 * down the row filters by number; the later ones blur small images and compare them with a
 * mirrored copy, a second blur or a known value. Blur8 and BlitContext::Blur32 take the image
 * descriptor, an optional rectangle, the radius and an optional BlurWork, and they change the
 * image in place. That is why comparisons build a second image with the same contents instead of
 * reusing the first.
 */
#include "render/image/BlurFilter.h"

#include <gtest/gtest.h>

#include "base/ProcessState.h"
#include "engine/port/PortContext.h"
#include "engine/port/PortMemory.h"
#include "render/image/BlitContext.h"
#include "tests/render/ImageTestSupport.h"

namespace {

class BlurFilterTest : public ::testing::Test {
protected:
    // The reset runs on both sides of a test, so a refusing allocator installed by one test cannot
    // reach the next.
    void SetUp() override { ResetAllProcessState(); }
    void TearDown() override { ResetAllProcessState(); }
};

std::vector<uint16_t> Samples(std::initializer_list<int> values) {
    std::vector<uint16_t> out;
    // A value sits in the high byte, so 255 becomes 0xFF00 and the low byte has room for the
    // fractions that the divisions by 4 leave.
    for (int v : values) out.push_back(uint16_t(v << 8));
    return out;
}

TEST_F(BlurFilterTest, StrideFiveRunsPassesOfFiveThreeTwoAndOne) {
    std::vector<uint16_t> values = Samples({0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 80, 0, 9, 0});
    std::vector<uint16_t> expected = values;
    const int32_t count = int32_t(values.size());
    for (int32_t stride : {5, 3, 2, 1}) {
        // FilterRow121 writes in place, so both edge values are taken once before the stride
        // begins. Read inside the inner loop, the later interleaved rows would get an edge that an
        // earlier row had already filtered.
        const uint16_t first = expected.front(), last = expected.back();
        // Each j is one interleaved row, and its length is (count - j) / stride rounded up. With
        // 17 samples and stride 5, j = 1 has (16 + 4) / 5 = 4 samples (1, 6, 11, 16) and j = 2 has
        // 3 (2, 7, 12).
        for (int32_t j = 0; j < stride; ++j)
            FilterRow121(expected.data() + j, (count - j + stride - 1) / stride, stride, first, last);
    }
    MultiStrideFilter16(values.data(), count, 5);
    EXPECT_EQ(values, expected);

    std::vector<uint16_t> untouched = Samples({1, 2, 3});
    MultiStrideFilter16(untouched.data(), 3, 0);
    EXPECT_EQ(untouched, Samples({1, 2, 3})) << "stride 0 does nothing";
}

TEST_F(BlurFilterTest, OnePassAndPackedHalves) {
    std::vector<uint16_t> values = {4, 8, 12};
    FilterRow121(values.data(), 3, 1, 0, 100);
    // From the values before the pass: (0 + 8 + 8) / 4, (4 + 16 + 12) / 4, (8 + 24 + 100) / 4.
    EXPECT_EQ(values, (std::vector<uint16_t>{4, 8, 33}));
    // The low halves give (4 + 2 x 8 + 12) / 4 = 8. The high halves sum to 4 x 0xFFFF, which needs
    // 18 bits, so the two must be summed apart for 0xFFFF to come back.
    EXPECT_EQ(FilterPacked121(0xFFFF0004, 0xFFFF0008, 0xFFFF000C), 0xFFFF0008u) << "no carry between halves";
}

TEST_F(BlurFilterTest, ConstantImageStaysAndABrightPixelSpreadsSymmetrically) {
    TestImage flat(9, 7, 8);
    flat.FillWith([](int32_t, int32_t) { return 77u; });
    ASSERT_TRUE(Blur8(flat.d, nullptr, 3.0f, nullptr));
    for (uint32_t p : flat.Pixels()) EXPECT_EQ(p, 77u);

    TestImage dot(11, 11, 8);
    // With 11 columns and rows, pixel 5 is the exact centre, so x and 10 - x are mirror images.
    // The swap of x and y also shows that the horizontal and vertical passes spread light equally.
    dot.Set(5, 5, 255);
    ASSERT_TRUE(Blur8(dot.d, nullptr, 2.0f, nullptr));
    EXPECT_LT(dot.Get(5, 5), 255u);
    EXPECT_GT(dot.Get(4, 5), 0u);
    for (int32_t y = 0; y < 11; ++y) {
        for (int32_t x = 0; x < 11; ++x) {
            EXPECT_EQ(dot.Get(x, y), dot.Get(10 - x, y)) << x << "," << y;
            EXPECT_EQ(dot.Get(x, y), dot.Get(x, 10 - y)) << x << "," << y;
            EXPECT_EQ(dot.Get(x, y), dot.Get(y, x)) << x << "," << y;
        }
    }
}

TEST_F(BlurFilterTest, RadiusRoundsUpAndARadiusOfZeroDoesNothing) {
    // Radius 0 and below count as success here: the image is left alone and Blur8 still returns
    // true.
    auto blurred = [](float radius) {
        TestImage image(7, 1, 8);
        image.Set(3, 0, 200);
        EXPECT_TRUE(Blur8(image.d, nullptr, radius, nullptr)) << radius;
        return image.Pixels();
    };
    EXPECT_EQ(blurred(0.2f), blurred(1.0f)) << "r = ceil(0.2) = 1";
    EXPECT_NE(blurred(1.0f), blurred(2.0f));
    EXPECT_EQ(blurred(0.0f), blurred(-1.0f));
    EXPECT_EQ(blurred(0.0f)[3], 200u);

    // A one-pixel-wide rectangle still blurs along its column.
    TestImage column(3, 5, 8);
    column.Set(1, 2, 255);
    // The right and bottom edges are exclusive, so this covers column 1 alone, rows 0 to 4. A
    // horizontal run of one pixel must not stop the vertical pass.
    const PortRect rect{1, 0, 2, 5};
    ASSERT_TRUE(Blur8(column.d, &rect, 1.0f, nullptr));
    EXPECT_GT(column.Get(1, 1), 0u);
    EXPECT_EQ(column.Get(0, 2), 0u) << "outside the rectangle";
    // The rectangle starts right of the 3-wide image and has no pixel in common with it; unlike a
    // zero radius, that returns false.
    const PortRect outside{5, 5, 8, 8};
    EXPECT_FALSE(Blur8(column.d, &outside, 1.0f, nullptr));
    TestImage wide(2, 2, 32);
    EXPECT_FALSE(Blur8(wide.d, nullptr, 1.0f, nullptr)) << "8-bit only";
    // 3.0e9 is larger than 2147483647, so the radius has to be refused before it is held as a
    // 32-bit integer.
    EXPECT_FALSE(Blur8(column.d, nullptr, 3.0e9f, nullptr)) << "a radius no buffer can hold";
}

TEST_F(BlurFilterTest, WrappedEdgesTakeTheOtherEnd) {
    // One row: with wrapping, light at the right end reaches the left end.
    TestImage row(8, 1, 32);
    row.Set(7, 0, 0xFFFFFFFF);
    BlitContext blit;
    ASSERT_TRUE(blit.Blur32(row.d, nullptr, 1.0f, nullptr));
    EXPECT_EQ(row.Get(0, 0), 0u) << "without wrapping the left end stays dark";

    TestImage wrapped(8, 1, 32);
    wrapped.Set(7, 0, 0xFFFFFFFF);
    blit.wrapEdges = 1;
    ASSERT_TRUE(blit.Blur32(wrapped.d, nullptr, 1.0f, nullptr));
    EXPECT_NE(wrapped.Get(0, 0), 0u);
    // In a row of 8, the neighbours of pixel 7 are 6 and 8 mod 8 = 0, so both must receive the
    // same share.
    EXPECT_EQ(wrapped.Get(0, 0), wrapped.Get(6, 0)) << "symmetric around the wrapped pixel";

    // A radius beyond the run length wraps modulo the run.
    TestImage tiny(3, 1, 32);
    tiny.FillWith([](int32_t, int32_t) { return 0x40404040u; });
    // Radius 7 on a run of 3 reaches round the row more than twice. As the pixels are all equal, a
    // changed value would mean a sample from outside the run or weights that do not add up to a
    // whole.
    ASSERT_TRUE(blit.Blur32(tiny.d, nullptr, 7.0f, nullptr));
    for (uint32_t p : tiny.Pixels()) EXPECT_EQ(p, 0x40404040u);
}

TEST_F(BlurFilterTest, Blur32MatchesBlur8OnEachChannel) {
    TestImage colour(12, 9, 32);
    colour.FillWith(PatternPixel);
    BlitContext blit;
    ASSERT_TRUE(blit.Blur32(colour.d, nullptr, 5.0f, nullptr));
    // The top byte is blurred like the other three, and equality is exact, so the two functions
    // must also round alike.
    for (int shift : {0, 8, 16, 24}) {
        TestImage plane(12, 9, 8);
        plane.FillWith([&](int32_t x, int32_t y) { return (PatternPixel(x, y) >> shift) & 0xFF; });
        ASSERT_TRUE(Blur8(plane.d, nullptr, 5.0f, nullptr));
        for (int32_t y = 0; y < 9; ++y)
            for (int32_t x = 0; x < 12; ++x)
                ASSERT_EQ((colour.Get(x, y) >> shift) & 0xFF, plane.Get(x, y)) << shift << " at " << x << "," << y;
    }
}

// Regression: a work record sized for 16 x 16 used on 64 x 64 overran its
// buffer; now it is passed over and the blur works as without one.
TEST_F(BlurFilterTest, SmallWorkRecordOnALargeImage) {
    BlurWork work;
    ASSERT_TRUE(work.Init(4.0f, 16, 16));
    // For radius 4 the 9 matches 2 x 4 + 1, giving 25 x 8 = 200; by the same sum a run of 64 would
    // need 73 x 8 = 584.
    EXPECT_EQ(work.bufferSize, (16 + 9) * 8);
    TestImage large(64, 64, 32);
    large.FillWith(PatternPixel);
    TestImage reference(64, 64, 32);
    reference.FillWith(PatternPixel);
    BlitContext blit;
    ASSERT_TRUE(blit.Blur32(large.d, nullptr, 4.0f, &work));
    ASSERT_TRUE(blit.Blur32(reference.d, nullptr, 4.0f, nullptr));
    EXPECT_EQ(large.Pixels(), reference.Pixels());

    TestImage plane(64, 64, 8);
    plane.FillWith([](int32_t x, int32_t y) { return uint32_t(x ^ y) & 0xFF; });
    TestImage planeReference(64, 64, 8);
    planeReference.FillWith([](int32_t x, int32_t y) { return uint32_t(x ^ y) & 0xFF; });
    ASSERT_TRUE(Blur8(plane.d, nullptr, 4.0f, &work));
    ASSERT_TRUE(Blur8(planeReference.d, nullptr, 4.0f, nullptr));
    EXPECT_EQ(plane.Pixels(), planeReference.Pixels());

    // A record that covers the run is used, with its pass flags.
    TestImage small(16, 16, 8);
    small.Set(8, 8, 255);
    // The two flags switch the horizontal and the vertical pass. The 16-pixel run matches the size
    // given to Init, so this time the record is used and light spreads along the row but not the
    // column.
    ASSERT_TRUE(work.SetRadius(4.0f, 1, 0));
    ASSERT_TRUE(Blur8(small.d, nullptr, 4.0f, &work));
    EXPECT_GT(small.Get(7, 8), 0u);
    EXPECT_EQ(small.Get(8, 7), 0u) << "no vertical pass";
    work.Free();
    EXPECT_EQ(work.valid, 0);
}

TEST_F(BlurFilterTest, RefusedPortBlocks) {
    // The guard has to outlive both attempts: Init needs a block for its record, and Blur8 without
    // a record needs one of its own.
    const RefusingPortBlocks refusing;
    ASSERT_TRUE(refusing.Installed());
    BlurWork work;
    EXPECT_FALSE(work.Init(2.0f, 8, 8));
    EXPECT_EQ(work.valid, 0);
    TestImage image(4, 4, 8);
    EXPECT_FALSE(Blur8(image.d, nullptr, 2.0f, nullptr)) << "no buffer";
}

}  // namespace
