// The engine's two pseudo-random sources. Both draw on the C runtime
// generator (CrtRand, RAND_MAX 32767):
// - RandomUnit calls it afresh each time;
// - TableRandom reads a table of 817 values drawn from it once, on its first
//   call, through a cursor that SeedRandom moves. Drawing the table consumes
//   817 values of the runtime sequence.
// The table, its not-drawn byte and the cursor live in the math state.
#pragma once

#include <cstdint>

inline constexpr double kRandomScale = 3.051850947599719e-05;  // 1 / 32,767

// Seeds the runtime generator and sets the table cursor to seed mod 816, so
// the next TableRandom returns entry (seed mod 816) + 1. Never redraws the
// table.
void SeedRandom(uint32_t seed);
// SeedRandom(timeGetTime()).
void SeedRandomFromTime();
// CrtRand() / 32,767, in [0, 1].
double RandomUnit();
// The next table value: entry 0 first after start, then 1, 2, ... 816, then
// entry 0 again.
double TableRandom();
// a + RandomUnit() * (b - a).
double RandomInRange(double a, double b);
// a + TableRandom() * (b - a).
double TableRandomInRange(double a, double b);
