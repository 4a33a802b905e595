/*
 * Advances one shared 32-bit state per draw; reseeding only replaces that state.
 */
#include "platform/crt/CrtRand.h"

#include "platform/crt/CrtRandTesting.h"

namespace {

constexpr uint32_t kMultiplier = 214013u;
constexpr uint32_t kIncrement = 2531011u;

}  // namespace

int32_t CrtRand() {
    CrtRandState& s = GetCrtRandState();
    s.holdrand = s.holdrand * kMultiplier + kIncrement;  // wraps modulo 2^32
    // From seed 1 the state becomes 2745024, whose upper half is 41.
    return static_cast<int32_t>((s.holdrand >> 16) & 0x7FFFu);
}

void CrtSrand(uint32_t seed) { GetCrtRandState().holdrand = seed; }
