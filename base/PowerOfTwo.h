// Powers of two, for image sides and table sizes.
#pragma once

#include <bit>
#include <cstdint>

// A positive power of two.
constexpr bool IsPowerOfTwo(int32_t n) { return n > 0 && std::has_single_bit(static_cast<uint32_t>(n)); }

// The largest power of two not above n; 1 below 2.
constexpr int32_t PowerOfTwoAtMost(int32_t n) {
    return n < 2 ? 1 : static_cast<int32_t>(std::bit_floor(static_cast<uint32_t>(n)));
}
