// The C runtime's pseudo-random generator as the engine knew it: the
// Microsoft runtime's rand()/srand() pair, RAND_MAX 32767.
//
//   holdrand = holdrand * 214013 + 2531011   (mod 2^32)
//   rand()   = (holdrand >> 16) & 0x7FFF
//
// The state starts at seed 1, so the first values of a fresh process are
// 41, 18467, 6334, 26500, 19169, ...  It lives in one small record, the C
// runtime library's only state; tests install a fresh one with CrtRandScope
// (CrtRandTesting.h).
#pragma once

#include <cstdint>

#include "base/ProcessState.h"

inline constexpr int32_t kCrtRandMax = 32767;

struct CrtRandState {
    uint32_t holdrand = 1;
};

// The record in use (a default record exists from load).
inline CrtRandState& GetCrtRandState() { return ProcessState<CrtRandState>::Current(); }
// Makes state current (null: the default record); returns the previous one.
inline CrtRandState* SetCrtRandState(CrtRandState* state) { return ProcessState<CrtRandState>::SetCurrent(state); }

// Next value in [0, kCrtRandMax].
int32_t CrtRand();
// Restarts the sequence at seed.
void CrtSrand(uint32_t seed);
