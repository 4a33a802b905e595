/*
 * Checks a time value that keeps hours, minutes, seconds and frames alongside a total frame count,
 * a time in seconds and a frame rate. Each way of setting one form has to bring the others into
 * line, so the tests set one and read the rest. They also cover a rate of zero, values beyond 32
 * bits, and operations on two values with different rates.
 */
#include "engine/port/TimeValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

void ExpectParts(const TimeValue& t, int32_t h, int32_t m, int32_t s, int32_t f) {
    EXPECT_EQ(t.hours, h);
    EXPECT_EQ(t.minutes, m);
    EXPECT_EQ(t.seconds, s);
    EXPECT_EQ(t.frames, f);
}

TEST(TimeValueTest, PartsGiveSecondsAndTotals) {
    struct Case {
        int32_t h, m, s, f, rate;
        int32_t perMinute, perHour, total;
        double seconds;
    };
    // First row: 62 s x 30 + 3 frames = 1863 frames, and 1863 / 30 = 62.1 s.
    const Case cases[] = {
        {0, 1, 2, 3, 30, 1800, 108000, 1863, 62.1},
        {1, 0, 0, 0, 24, 1440, 86400, 86400, 3600.0},
        {0, 0, 5, 12, 25, 1500, 90000, 137, 5.48},
        {0, 0, 0, 7, 1, 60, 3600, 7, 7.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        TimeValue t(c.h, c.m, c.s, c.f, c.rate);
        EXPECT_EQ(t.framesPerMinute, c.perMinute);
        EXPECT_EQ(t.framesPerHour, c.perHour);
        EXPECT_EQ(t.totalFrames, c.total);
        EXPECT_NEAR(t.timeInSeconds, c.seconds, 1e-9);
        EXPECT_DOUBLE_EQ(t.secondsPerFrame, 1.0 / c.rate);
    }
}

TEST(TimeValueTest, SecondsAndFramesAtSeveralRates) {
    struct Case {
        const char* label;
        double seconds;
        int32_t rate;
        int32_t total;
        int32_t h, m, s, f;
    };
    // The total is seconds x rate + 0.5, truncated: 1.49 x 30 = 44.7 gives 45, or 1 s and 15
    // frames. For -1.2 s it is -36 + 0.5 = -35.5, truncated to -35, or -1 s and -5 frames.
    const Case cases[] = {
        {"1.49 s at 30", 1.49, 30, 45, 0, 0, 1, 15},
        {"rounds half up", 0.5 / 30.0 + 1e-12, 30, 1, 0, 0, 0, 1},
        {"an hour and a bit at 24", 3661.5, 24, 87876, 1, 1, 1, 12},
        {"at 25", 59.96, 25, 1499, 0, 0, 59, 24},
        {"negative, truncated toward zero", -1.2, 30, -35, 0, 0, -1, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TimeValue t = TimeValue::FromSeconds(c.seconds, c.rate);
        EXPECT_EQ(t.totalFrames, c.total);
        ExpectParts(t, c.h, c.m, c.s, c.f);
        // The seconds are kept as given, not rebuilt from the rounded frames: 1.49 stays although
        // 45 frames at 30 last 1.5 s.
        EXPECT_EQ(t.timeInSeconds, c.seconds);
    }

    TimeValue t(0, 0, 0, 0, 30);
    // Division truncates toward zero, so -31 frames at 30 are -1 s and -1 frame, both parts with
    // the sign.
    t.SetFrames(-31);
    ExpectParts(t, 0, 0, -1, -1);
    EXPECT_DOUBLE_EQ(t.timeInSeconds, -31.0 / 30.0);
    t.SetRate(10);  // the seconds stay, the frames follow
    // 10 x -1.0333 + 0.5 = -9.83, which truncates to -9.
    EXPECT_EQ(t.totalFrames, static_cast<int32_t>(10 * (-31.0 / 30.0) + 0.5));
    // Replaces the rate along with the frames: 125 at 50 per second are 2 s and 25 frames.
    t.SetFramesAtRate(125, 50);
    ExpectParts(t, 0, 0, 2, 25);
    EXPECT_DOUBLE_EQ(t.timeInSeconds, 2.5);
}

TEST(TimeValueTest, RateZeroDoesNotDivide) {
    TimeValue made(0, 1, 30, 4, 0);
    EXPECT_EQ(made.secondsPerFrame, 0.0);
    EXPECT_DOUBLE_EQ(made.timeInSeconds, 90.0);  // frames last no time
    EXPECT_EQ(made.totalFrames, 4);

    // Without a rate the fraction of a second has no frames to go to: 3725 s are 1 h, 2 min, 5 s
    // and the 0.9 appears in no part.
    TimeValue t = TimeValue::FromSeconds(3725.9, 0);
    EXPECT_EQ(t.totalFrames, 0);
    ExpectParts(t, 1, 2, 5, 0);
    // Frames cannot be turned into seconds here, so all 12 stay in the frames part and the time is
    // 0.
    t.SetFrames(12);
    EXPECT_EQ(t.timeInSeconds, 0.0);
    ExpectParts(t, 0, 0, 0, 12);
    TimeValue scene(0, 0, 10, 0, 30);
    // Dropping the rate to 0 must not lose the 10 s already held.
    scene.SetRate(0);
    ExpectParts(scene, 0, 0, 10, 0);
}

TEST(TimeValueTest, HugeAndBrokenValuesAreClamped) {
    // 3e13 frames do not fit in 32 bits; the total stops at the limit, and a NaN gives 0.
    TimeValue t = TimeValue::FromSeconds(1e12, 30);
    EXPECT_EQ(t.totalFrames, std::numeric_limits<int32_t>::max());
    t = TimeValue::FromSeconds(-1e12, 30);
    EXPECT_EQ(t.totalFrames, std::numeric_limits<int32_t>::min());
    t = TimeValue::FromSeconds(std::nan(""), 30);
    EXPECT_EQ(t.totalFrames, 0);
    TimeValue big(1000000, 0, 0, 0, 1000);  // 3.6e12 frames
    EXPECT_EQ(big.totalFrames, std::numeric_limits<int32_t>::max());
    TimeValue divided(0, 0, 1, 0, 30);
    divided.Divide(0.0);
    EXPECT_EQ(divided.totalFrames, std::numeric_limits<int32_t>::max());
}

TEST(TimeValueTest, ArithmeticKeepsTheLeftRate) {
    TimeValue a(0, 0, 2, 0, 30);
    TimeValue b(0, 0, 1, 12, 24);  // 1.5 s
    TimeValue r;
    // The sum is taken in seconds, 2 + 1.5 = 3.5, and then split at a's rate of 30: 3 s and 15
    // frames.
    TimeSum(&r, a, b);
    EXPECT_DOUBLE_EQ(r.timeInSeconds, 3.5);
    EXPECT_EQ(r.rate, 30);
    ExpectParts(r, 0, 0, 3, 15);
    TimeDifference(&r, a, b);
    EXPECT_DOUBLE_EQ(r.timeInSeconds, 0.5);
    TimeProduct(&r, a, b);
    EXPECT_DOUBLE_EQ(r.timeInSeconds, 3.0);
    TimeScaled(&r, a, 1.5);
    EXPECT_DOUBLE_EQ(r.timeInSeconds, 3.0);
    TimeScaledLeft(&r, 0.25, a);
    EXPECT_DOUBLE_EQ(r.timeInSeconds, 0.5);
    TimeQuotient(&r, a, 4.0);
    EXPECT_DOUBLE_EQ(r.timeInSeconds, 0.5);
    // With one operand, its own rate of 24 stays, so half a second is 12 frames.
    TimeNegate(&r, b);
    ExpectParts(r, 0, 0, -1, -12);
    EXPECT_DOUBLE_EQ(r.timeInSeconds, -1.5);

    TimeValue c = a;
    c.Add(b);
    EXPECT_DOUBLE_EQ(c.timeInSeconds, 3.5);
    c.Subtract(a);
    EXPECT_DOUBLE_EQ(c.timeInSeconds, 1.5);
    c.Scale(2.0);
    EXPECT_EQ(c.totalFrames, 90);
    // Equality goes by time, not by frames or rate: 90 frames at 30 and 72 frames at 24 both last
    // 3 s.
    EXPECT_EQ(TimeEquals(c, TimeValue(0, 0, 3, 0, 24)), 1);
    EXPECT_EQ(TimeDiffers(c, a), 1);

    // On a tie both give the second.
    TimeValue x(0, 0, 1, 0, 30), y(0, 0, 0, 30, 30);
    // Only the frames field changes; both values still last 1 s, so the tie holds.
    y.frames = 99;  // tells the two apart
    TimeMin(&r, x, y);
    EXPECT_EQ(r.frames, 99);
    TimeMax(&r, x, y);
    EXPECT_EQ(r.frames, 99);
    // The chosen value is copied with its rate: the shorter b brings 24, the longer a brings 30.
    TimeMin(&r, a, b);
    EXPECT_EQ(r.rate, 24);
    TimeMax(&r, a, b);
    EXPECT_EQ(r.rate, 30);
}

}  // namespace
