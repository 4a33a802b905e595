/*
 * Keeps the fields of a time code in agreement when a caller gives its parts, its seconds or its
 * frame count. Set takes the parts as they are and derives the seconds and the total from them.
 * The setters for seconds and frames work the other way: they store the rate fields, the time and
 * the total first, then SetPartsFromTotal splits the total. The free functions compute a new
 * number of seconds and store it through Arithmetic, except TimeNegate, which goes by the parts,
 * and the comparisons, which read the seconds.
 */
#include "engine/port/TimeValue.h"

#include <cmath>

namespace {

constexpr int32_t kSecondsPerMinute = 60;
constexpr int32_t kSecondsPerHour = 3600;

// A value clamped to the 32-bit range (NaN gives 0): conversions of values
// out of range are undefined.
int32_t Clamp32(double value) {
    // NaN fails both range tests below, so it has to be caught before the cast.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);  // toward zero
}

int32_t Clamp32(int64_t value) {
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

// result = a with new seconds: a's rate and seconds per frame.
void Arithmetic(TimeValue* result, const TimeValue& a, double t) {
    // t was computed by the caller before this copy, so result may be the same object as either
    // operand.
    if (!result) return;
    *result = a;
    result->SetSeconds(t);
}

}  // namespace

TimeValue::TimeValue(int32_t h, int32_t m, int32_t s, int32_t f, int32_t frameRate) { Set(h, m, s, f, frameRate); }

TimeValue TimeValue::FromSeconds(double t, int32_t frameRate) {
    TimeValue value;
    value.SetSecondsAtRate(t, frameRate);
    return value;
}

void TimeValue::SetRateFields(int32_t frameRate) {
    rate = frameRate;
    // The product is made in 64 bits: a rate of 1000000 gives 3600000000 frames per hour, which
    // would overflow 32 bits and is clamped to 2147483647 instead.
    framesPerMinute = Clamp32(int64_t{frameRate} * kSecondsPerMinute);
    framesPerHour = Clamp32(int64_t{frameRate} * kSecondsPerHour);
}

void TimeValue::Set(int32_t h, int32_t m, int32_t s, int32_t f, int32_t frameRate) {
    // The parts are stored without carrying: 90 seconds at rate 25 stay 90 seconds with a total of
    // 2250, whereas SetFrames(2250) gives 1 minute 30 seconds.
    hours = h;
    minutes = m;
    seconds = s;
    frames = f;
    SetRateFields(frameRate);
    secondsPerFrame = frameRate != 0 ? 1.0 / frameRate : 0.0;
    timeInSeconds = h * 3600.0 + m * 60.0 + s + f * secondsPerFrame;
    int64_t total = int64_t{s} * frameRate + int64_t{framesPerMinute} * m + f + int64_t{framesPerHour} * h;
    totalFrames = Clamp32(total);
}

void TimeValue::SetPartsFromTotal() {
    if (rate == 0) {
        // No frames: the parts come from the seconds.
        int32_t whole = Clamp32(timeInSeconds);
        hours = whole / kSecondsPerHour;
        minutes = whole % kSecondsPerHour / kSecondsPerMinute;
        seconds = whole % kSecondsPerMinute;
        frames = totalFrames;
        return;
    }
    // framesPerHour and framesPerMinute are 0 only with rate 0 (clamping
    // keeps them non-zero otherwise).
    hours = totalFrames / framesPerHour;
    // Division truncates toward zero, so a negative total gives parts that are negative or 0: -30
    // frames at rate 25 become -1 second and -5 frames.
    int32_t rest = totalFrames % framesPerHour;
    minutes = rest / framesPerMinute;
    rest %= framesPerMinute;
    seconds = rest / rate;
    frames = rest % rate;
}

void TimeValue::SetSecondsAtRate(double t, int32_t frameRate) {
    // The time keeps its fraction of a frame while the total is rounded: 1.5 seconds at rate 25
    // give 37.5 + 0.5, so 38 frames, and the time stays 1.5.
    timeInSeconds = t;
    SetRateFields(frameRate);
    totalFrames = frameRate != 0 ? Clamp32(frameRate * t + 0.5) : 0;
    SetPartsFromTotal();
}

void TimeValue::SetSeconds(double t) { SetSecondsAtRate(t, rate); }

void TimeValue::SetRate(int32_t frameRate) {
    rate = frameRate;
    // The time is kept and the frames are counted anew: 50 frames at rate 25 are 2 seconds, which
    // become 60 frames at rate 30.
    SetSecondsAtRate(timeInSeconds, frameRate);
}

void TimeValue::SetFrames(int32_t n) {
    totalFrames = n;
    timeInSeconds = rate != 0 ? static_cast<double>(n) / rate : 0.0;
    SetPartsFromTotal();
}

void TimeValue::SetFramesAtRate(int32_t n, int32_t frameRate) {
    // The rate fields come first, since SetFrames divides by them.
    SetRateFields(frameRate);
    SetFrames(n);
}

void TimeValue::GetParts(int32_t* h, int32_t* m, int32_t* s, int32_t* f) const {
    if (h) *h = hours;
    if (m) *m = minutes;
    if (s) *s = seconds;
    if (f) *f = frames;
}

void TimeValue::Add(const TimeValue& other) { SetSeconds(timeInSeconds + other.timeInSeconds); }

void TimeValue::Subtract(const TimeValue& other) { SetSeconds(timeInSeconds - other.timeInSeconds); }

void TimeValue::Scale(double factor) { SetSeconds(timeInSeconds * factor); }

void TimeValue::Divide(double factor) { SetSeconds(timeInSeconds / factor); }

void TimeNegate(TimeValue* result, const TimeValue& a) {
    // The time is rebuilt from the negated parts, so a fraction of a frame that the parts do not
    // show is not carried over.
    if (result) result->Set(-a.hours, -a.minutes, -a.seconds, -a.frames, a.rate);
}

void TimeSum(TimeValue* result, const TimeValue& a, const TimeValue& b) {
    Arithmetic(result, a, a.timeInSeconds + b.timeInSeconds);
}

void TimeDifference(TimeValue* result, const TimeValue& a, const TimeValue& b) {
    Arithmetic(result, a, a.timeInSeconds - b.timeInSeconds);
}

void TimeProduct(TimeValue* result, const TimeValue& a, const TimeValue& b) {
    Arithmetic(result, a, a.timeInSeconds * b.timeInSeconds);
}

void TimeScaled(TimeValue* result, const TimeValue& a, double factor) {
    Arithmetic(result, a, a.timeInSeconds * factor);
}

void TimeScaledLeft(TimeValue* result, double factor, const TimeValue& a) { TimeScaled(result, a, factor); }

void TimeQuotient(TimeValue* result, const TimeValue& a, double factor) {
    Arithmetic(result, a, a.timeInSeconds / factor);
}

int32_t TimeEquals(const TimeValue& a, const TimeValue& b) { return a.timeInSeconds == b.timeInSeconds ? 1 : 0; }

int32_t TimeDiffers(const TimeValue& a, const TimeValue& b) { return TimeEquals(a, b) ? 0 : 1; }

void TimeMin(TimeValue* result, const TimeValue& a, const TimeValue& b) {
    if (result) *result = a.timeInSeconds < b.timeInSeconds ? a : b;
}

void TimeMax(TimeValue* result, const TimeValue& a, const TimeValue& b) {
    if (result) *result = a.timeInSeconds > b.timeInSeconds ? a : b;
}
