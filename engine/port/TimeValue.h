// TimeValue: a time code of hours, minutes, seconds and frames at a frame
// rate, kept in step with the same time in seconds and as a total frame
// count. The movie settings keep their running time in it, the sound track
// its length.
//
// All arithmetic works on the seconds and keeps the left operand's rate; the
// parts and the total follow.
//
// Rates come from scene files. At a rate of 0 a frame lasts no time: seconds
// per frame is 0, seconds give no frames (SetSecondsAtRate's total is 0),
// frames give no seconds (SetFrames keeps its count as the frame part, time
// 0), and the hours, minutes and seconds parts come from the seconds. No
// division by the rate happens. Totals and times that do not fit 32 bits are
// clamped to the 32-bit range.
#pragma once

#include <cstdint>

struct TimeValue {
    int32_t hours = 0;
    int32_t minutes = 0;
    int32_t seconds = 0;
    int32_t frames = 0;
    int32_t framesPerMinute = 0;  // rate × 60
    int32_t framesPerHour = 0;    // rate × 3600
    int32_t rate = 0;             // frames per second
    int32_t totalFrames = 0;
    double timeInSeconds = 0.0;
    double secondsPerFrame = 0.0;  // 1 / rate

    TimeValue() = default;
    // time = h × 3600 + m × 60 + s + f / rate;
    // total = s × rate + 60 rate × m + f + 3600 rate × h.
    TimeValue(int32_t h, int32_t m, int32_t s, int32_t f, int32_t frameRate);
    static TimeValue FromSeconds(double t, int32_t frameRate);

    void Set(int32_t h, int32_t m, int32_t s, int32_t f, int32_t frameRate);
    // time = t; total = rate × t + 0.5 truncated toward zero; the parts from
    // the total by integer division. secondsPerFrame is not changed.
    void SetSecondsAtRate(double t, int32_t frameRate);
    void SetSeconds(double t);
    void SetRate(int32_t frameRate);
    // total = n; time = n / rate; the parts from n.
    void SetFrames(int32_t n);
    void SetFramesAtRate(int32_t n, int32_t frameRate);
    void GetParts(int32_t* h, int32_t* m, int32_t* s, int32_t* f) const;
    void Add(const TimeValue& other);
    void Subtract(const TimeValue& other);
    void Scale(double factor);
    void Divide(double factor);

private:
    void SetRateFields(int32_t frameRate);
    void SetPartsFromTotal();
};

void TimeNegate(TimeValue* result, const TimeValue& a);
void TimeSum(TimeValue* result, const TimeValue& a, const TimeValue& b);
void TimeDifference(TimeValue* result, const TimeValue& a, const TimeValue& b);
void TimeProduct(TimeValue* result, const TimeValue& a, const TimeValue& b);
void TimeScaled(TimeValue* result, const TimeValue& a, double factor);
void TimeScaledLeft(TimeValue* result, double factor, const TimeValue& a);
void TimeQuotient(TimeValue* result, const TimeValue& a, double factor);
// Seconds compared: 1 or 0.
int32_t TimeEquals(const TimeValue& a, const TimeValue& b);
int32_t TimeDiffers(const TimeValue& a, const TimeValue& b);
// The earlier or later of the two; on a tie both give b.
void TimeMin(TimeValue* result, const TimeValue& a, const TimeValue& b);
void TimeMax(TimeValue* result, const TimeValue& a, const TimeValue& b);
