/*
 * Checks the conversion from double to 32-bit fixed-point integers and the lookup tables used
 * beside it. ToFixed rounds to the nearest whole number, ties to even, and keeps the low 32 bits
 * instead of saturating; infinities and NaNs become 0. It is tested against literal results first,
 * then against an exact software rounding over ties and range limits.
 */
#include "render/raster/FixedPoint.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "render/raster/RasterTables.h"

namespace {

TEST(FixedPointTest, RoundsToNearestEvenAndKeepsTheLow32Bits) {
    struct Case {
        const char* label;
        double value;
        int32_t expected;
    };
    // The large rows show wrapping: -2^31 - 1 has the low word 0x7FFFFFFF, the largest int32_t.
    // 1e12 x 4096 is below 2^53, hence exact, and its low word is 0x51000000.
    const Case cases[] = {
        {"half rounds to even 0", 0.5, 0},
        {"one and a half to 2", 1.5, 2},
        {"two and a half to 2", 2.5, 2},
        {"minus a half to 0", -0.5, 0},
        {"minus one and a half to -2", -1.5, -2},
        {"just above a half", 0.5000001, 1},
        {"2^31 wraps", 2147483648.0, std::numeric_limits<int32_t>::min()},
        {"2^32 + 5 keeps 5", 4294967301.0, 5},
        {"-2^31 - 1 wraps", -2147483649.0, std::numeric_limits<int32_t>::max()},
        {"1e12 x 4096 keeps its low word", 1e12 * 4096.0, static_cast<int32_t>(static_cast<uint32_t>(
                                                               static_cast<uint64_t>(4096000000000000ull)))},
        {"1e300 is a multiple of 2^32", 1e300, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ToFixed(c.value), c.expected) << c.label;
}

TEST(FixedPointTest, InfinitiesAndNaNsOfAnyPayloadGiveZero) {
    const double values[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(), std::bit_cast<double>(0x7FF0000000000001ull),
                             std::bit_cast<double>(0x7FF8DEADBEEF1234ull), std::bit_cast<double>(0xFFF4000000000000ull),
                             std::bit_cast<double>(0xFFFFFFFFFFFFFFFFull)};
    // The bit pattern is printed because NaNs with different payloads would look alike as numbers.
    for (double v : values) EXPECT_EQ(ToFixed(v), 0) << std::bit_cast<uint64_t>(v);
    EXPECT_EQ(ToFixed(static_cast<double>(std::bit_cast<float>(0x7FC12345u))), 0) << "a float NaN";
}

// The hardware conversion agrees with the exact rounding at ties, at the
// ends of the 64-bit range and beyond.
TEST(FixedPointTest, HardwareConversionMatchesTheExactRounding) {
    // The long literals straddle 2^63: 9223372036854774784 is the last double below it, and
    // -9223372036854777856 the first below -2^63. The generated values include ties such as 8.5,
    // which goes to 8, and 9.5, which goes to 10.
    std::vector<double> values = {0.0, -0.0, 0.25, 0.75, 3.5, -3.5, 4.5, -4.5, 1e-300, -1e-300,
                                  2147483647.5, 2147483648.5, -2147483648.5, 4294967295.5,
                                  9007199254740991.0, 9007199254740993.0, 9223372036854774784.0,
                                  -9223372036854775808.0, 9223372036854775808.0, -9223372036854777856.0,
                                  18446744073709551616.0, 1e19, -1e19, 1e30};
    // Ties and their neighbours over many scales.
    for (int32_t e = 0; e < 62; e += 3)
        for (double f : {0.5, 1.5, 2.5, 0.4999999999, 0.5000000001})
            for (double sign : {1.0, -1.0}) values.push_back(sign * (std::ldexp(1.0, e) + f));
    for (double v : values) {
        const double whole = fixed_point_detail::RoundExactly(v);
        EXPECT_EQ(ToFixed(v), fixed_point_detail::LowWordOfWhole(whole)) << v;
        // Compared as doubles, so a result of -0.0 also matches 0.0.
        EXPECT_EQ(RoundToNearestEven(v), whole) << v;
    }
}

TEST(FixedPointTest, TablesHoldTheirValues) {
    // The function gives 32 / d, so 16 yields 2; zero is a special case that yields 0 instead of
    // an infinity.
    EXPECT_EQ(ReciprocalOf32(0), 0.0f);
    EXPECT_EQ(ReciprocalOf32(-1024), -1.0f / 32.0f);
    EXPECT_EQ(ReciprocalOf32(16), 2.0f);
    // Outside the table the same expression is computed.
    for (int64_t d : {1024, 2000, -1025, 100000})
        EXPECT_EQ(ReciprocalOf32(d), static_cast<float>(32.0 / static_cast<double>(d))) << d;
    const int32_t* clamp = ChannelClampTable();
    // Both ends are pulled in: 0 and 1 rise to 2, and 255 drops to 254.
    EXPECT_EQ(clamp[0], 2);
    EXPECT_EQ(clamp[1], 2);
    EXPECT_EQ(clamp[2], 2);
    EXPECT_EQ(clamp[128], 128);
    EXPECT_EQ(clamp[254], 254);
    EXPECT_EQ(clamp[255], 254);
    const float* fraction = SignedFractionTable();
    // Indices are offset by 255, so a signed n is looked up at n + 255: -255 is at 0 and 255 at
    // 510.
    EXPECT_EQ(fraction[0], -255.0f / 256.0f);
    // Needs signbit, since an equality check cannot tell -0.0 from 0.0.
    EXPECT_TRUE(std::signbit(fraction[255])) << "entry 0 is negative zero";
    EXPECT_EQ(fraction[510], 255.0f / 256.0f);
    for (int32_t i = 0; i < 256; ++i) EXPECT_EQ(IdentityByteTable()[i], i);
}

}  // namespace
