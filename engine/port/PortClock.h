// Clocks, a delay, random numbers and thread wrappers of the port layer.
//
// The millisecond clock is the multimedia timer (timeGetTime), which wraps
// every 2^32 ms (about 49.7 days). The port extends it to 64 bits by
// counting the wraps it sees, so the clocks below keep counting as long as
// they are read at least once per wrap.
#pragma once

#include <cstdint>

// What the port keeps to extend the millisecond clock (one copy in
// PortState).
struct PortClockState {
    bool started = false;
    uint32_t lastMilliseconds = 0;
    uint64_t wraps = 0;
};

// The millisecond clock extended to 64 bits.
uint64_t PortMilliseconds();
// Microseconds: the extended millisecond clock x 1000. 64 bits, so it does
// not wrap (a 32-bit product would wrap after about 71 minutes).
uint64_t PortMicroseconds();
// Sixtieths of a second: the extended millisecond clock x 60 / 1000, kept
// in 32 bits (it wraps after about 2.27 years).
uint32_t PortTicks();
// Calendar time: seconds since 1970 (the system time).
int64_t PortSeconds();
// later - earlier in seconds.
double PortSecondsBetween(int64_t later, int64_t earlier);
// Sleeps without waking for messages.
void PortDelay(uint32_t milliseconds);
// rand() x 3.0518509e-05 in single precision: 0 to about 1.
float PortRandomUnit();
void PortSeedRandom(uint32_t seed);

using PortThreadRoutine = void (*)(void* argument);
// Starts a thread running routine(argument); its handle, or 0 when it cannot
// be started. stackSize is a hint.
uintptr_t PortStartThread(PortThreadRoutine routine, uint32_t stackSize, void* argument);
// Ends the calling thread (a thread PortStartThread started).
void PortEndThread();
