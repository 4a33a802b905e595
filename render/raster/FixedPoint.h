// Float-to-fixed conversion of the rasterisers: one helper for every value
// the set-ups turn into fixed point (the 1/32-row y, the 20.12 edges, the
// 2^-25 channels and coordinates, the 2^-27 depths).
//
// ToFixed rounds to the nearest integer, ties to even, and keeps the low 32
// bits of that integer (two's complement), so that a far-off vertex has a
// defined result. An infinity or a NaN, whatever its payload, gives 0. The
// caller multiplies by the scale first (a power of two: exact).
//
// The common case is one hardware conversion in the floating-point
// rounding mode, which the program never changes from the default, round
// to nearest with ties to even; only values beyond 64 bits, infinities and
// NaNs (the conversion's one out-of-range answer) take the exact slow path.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#define VORIZ_FIXED_POINT_SSE2 1
#endif

namespace fixed_point_detail {

inline constexpr double kInt64Limit = 9223372036854775808.0;  // 2^63

// The nearest integer as a 64-bit integer when |value| < 2^63 (and
// -2^63 itself); INT64_MIN for everything else, infinities and NaNs too.
inline int64_t ConvertOrMin(double value) {
#if defined(VORIZ_FIXED_POINT_SSE2)
    return _mm_cvtsd_si64(_mm_set_sd(value));
#else
    if (!(value > -kInt64Limit && value < kInt64Limit)) return INT64_MIN;
    return static_cast<int64_t>(std::nearbyint(value));
#endif
}

// Ties to even whatever the rounding mode; 0 for an infinity or a NaN.
inline double RoundExactly(double value) {
    if (!std::isfinite(value)) return 0.0;
    double whole = std::floor(value);
    const double fraction = value - whole;  // exact for doubles
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
    return whole;
}

// The low 32 bits of an integral double of any size, through fmod, which
// is exact: the remainder lies in (-2^32, 2^32).
inline int32_t LowWordOfWhole(double whole) {
    if (whole > -kInt64Limit && whole < kInt64Limit)
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(whole)));
    const double low = std::fmod(whole, 4294967296.0);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(low)));
}

}  // namespace fixed_point_detail

// The nearest integer, ties to even; 0 for an infinity or a NaN. A zero
// result may lose the sign of the value.
inline double RoundToNearestEven(double value) {
    const int64_t whole = fixed_point_detail::ConvertOrMin(value);
    if (whole != INT64_MIN) [[likely]]
        return static_cast<double>(whole);
    return fixed_point_detail::RoundExactly(value);
}

inline int32_t ToFixed(double value) {
    const int64_t whole = fixed_point_detail::ConvertOrMin(value);
    if (whole != INT64_MIN) [[likely]]
        return static_cast<int32_t>(static_cast<uint32_t>(whole));
    return fixed_point_detail::LowWordOfWhole(fixed_point_detail::RoundExactly(value));
}

// The conversion by addition: value x 2^fractionBits to the nearest
// integer, ties to even, as the low 32 bits of the bit pattern of the
// double sum value + 1.5 x 2^(52 - fractionBits) (the sum's last mantissa
// bit is then worth 2^-fractionBits, so the addition itself rounds). It
// equals ToFixed(value x 2^fractionBits) while |value| < 2^(51 -
// fractionBits) (texel coordinates: below 2^26 texels x 2^-17); beyond, the
// sum's exponent grows, its last bit is worth more and the low bits
// differ. An infinity or a NaN gives 0, as ToFixed does.
inline int32_t ToFixedBySum(double value, int32_t fractionBits) {
    if (!std::isfinite(value)) return 0;
    const double sum = value + std::ldexp(1.5, 52 - fractionBits);
    return static_cast<int32_t>(static_cast<uint32_t>(std::bit_cast<uint64_t>(sum)));
}

// A colour channel c x 65536 rounded, c held to [-2, 2] first so that
// nothing wraps (a NaN gives 0).
inline int32_t ColourUnits(float c) {
    const double held = c > 2.0f ? 2.0 : c < -2.0f ? -2.0 : static_cast<double>(c);
    return ToFixed(held * 65536.0);
}

// The 8-bit value of a colour channel: rounded to 1/65536, floored to
// 1/256, held to 0..255.
inline uint32_t ChannelByte(float c) {
    const int32_t byte = ColourUnits(c) >> 8;
    return static_cast<uint32_t>(byte < 0 ? 0 : byte > 255 ? 255 : byte);
}
