/*
 * Checks the conversion of doubles to 16.16 fixed point, including rounding, saturation and NaN.
 */
#include "platform/toolbox/ToolboxNumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(ToolboxNumberFormatTest, DoublesToFixedPoint) {
    struct Case {
        double value;
        int32_t fixed;
    };
    // 1 / 131072 is half a unit and rounds away from zero on both sides. Values out of range stick
    // at the nearest limit instead of wrapping.
    const Case cases[] = {
        {1.0, 0x10000},          {-1.0, -0x10000},     {72.0, 72 << 16},   {0.5, 0x8000},
        {1.0 / 131072.0, 1},     {-1.0 / 131072.0, -1}, {32767.99999, INT32_MAX}, {40000.0, INT32_MAX},
        {-32768.0, INT32_MIN},   {-1e300, INT32_MIN},  {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ToolboxDoubleToFixed(c.value), c.fixed);
    }
}

}  // namespace
