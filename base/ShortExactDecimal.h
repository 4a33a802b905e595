// The short exact decimal form, read at once: digits[.digits] with an
// optional exponent, when the digits and the power of ten are few enough
// for one correctly rounded operation. The general number reader and the
// stream's in-buffer number reads share it, inlined where they use it.
#pragma once

#include <cstdint>
#include <iterator>

namespace short_decimal_detail {

inline bool IsDecimalDigitChar(char c) { return c >= '0' && c <= '9'; }

// Exact powers of ten and the widest exact decimal mantissa of a type: a
// mantissa of at most that many digits and a power within the table are both
// exact, so one multiplication or division rounds once, correctly.
template <typename T>
struct ExactDecimals;
template <>
struct ExactDecimals<double> {
    static constexpr int64_t kDigits = 15;  // below 2^53
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
};
template <>
struct ExactDecimals<float> {
    static constexpr int64_t kDigits = 7;  // below 2^24
    static constexpr float kPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
};

}  // namespace short_decimal_detail

// digits[.digits][(e|E)[+|-]digits] at p, unsigned: its value, correctly
// rounded, and its end, when the digits are few enough to be exact and the
// power of ten lies in the table. Null for any other text, an exponent mark
// without digits included (the general reader decides).
template <typename T>
[[gnu::always_inline]] inline const char* ShortExactDecimal(const char* p, const char* last, T& v) {
    using Exact = short_decimal_detail::ExactDecimals<T>;
    using short_decimal_detail::IsDecimalDigitChar;
    constexpr auto kMaxPower = static_cast<int64_t>(std::size(Exact::kPowers)) - 1;
    uint64_t mantissa = 0;
    const char* q = p;
    for (; q < last && IsDecimalDigitChar(*q); ++q) mantissa = mantissa * 10 + static_cast<uint64_t>(*q - '0');
    int64_t digits = q - p;
    int64_t power = 0;
    if (q < last && *q == '.') {
        const char* const part = ++q;
        for (; q < last && IsDecimalDigitChar(*q); ++q) mantissa = mantissa * 10 + static_cast<uint64_t>(*q - '0');
        power = part - q;
        digits -= power;
    }
    if (digits == 0 || digits > Exact::kDigits) return nullptr;
    if (q < last && (*q == 'e' || *q == 'E')) {
        ++q;
        const bool down = q < last && *q == '-';
        if (q < last && (*q == '-' || *q == '+')) ++q;
        const char* const exponentDigits = q;
        int64_t exponent = 0;
        for (; q < last && IsDecimalDigitChar(*q) && q - exponentDigits < 4; ++q) exponent = exponent * 10 + (*q - '0');
        if (q == exponentDigits || (q < last && IsDecimalDigitChar(*q))) return nullptr;
        power += down ? -exponent : exponent;
    }
    if (power < -kMaxPower || power > kMaxPower) return nullptr;
    const auto m = static_cast<T>(mantissa);
    v = power >= 0 ? m * Exact::kPowers[power] : m / Exact::kPowers[-power];
    return q;
}
