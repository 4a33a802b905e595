/*
 * Values come straight from the C runtime generator or from a table filled from it on first use;
 * the fill flag and cursor sit in the shared math state, so every TableRandom caller advances one
 * sequence.
 */
#include "engine/math/RandomNumbers.h"

#include "engine/math/MathState.h"
#include "platform/crt/CrtRand.h"
#include "platform/win32/Win32Time.h"

namespace {
constexpr uint32_t kCursorModulus = 816;
}  // namespace

void SeedRandom(uint32_t seed) {
    CrtSrand(seed);
    // At most 815, so the increment in TableRandom still lands inside the table.
    GetMathState().randomCursor = static_cast<int32_t>(seed % kCursorModulus);
}

void SeedRandomFromTime() { SeedRandom(timeGetTime()); }

double RandomUnit() { return CrtRand() * kRandomScale; }

double TableRandom() {
    MathState& state = GetMathState();
    if (state.randomTableNotDrawn == 1) {
        state.randomTableNotDrawn = 0;
        for (double& entry : state.randomTable) entry = CrtRand() * kRandomScale;
    }
    state.randomCursor += 1;
    if (state.randomCursor >= 0 && state.randomCursor < kRandomTableSize) return state.randomTable[state.randomCursor];
    state.randomCursor = 0;
    return state.randomTable[0];
}

double RandomInRange(double a, double b) { return a + RandomUnit() * (b - a); }

double TableRandomInRange(double a, double b) { return a + TableRandom() * (b - a); }
