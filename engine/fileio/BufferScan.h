// The in-buffer reads of the text streams: a token or number that lies
// whole in a stream's read buffer is scanned and converted where it lies,
// in one pass over its characters. Each scan starts at a non-blank
// character and answers where the character after the text lies (the one
// the stream then holds back), or null when the text reaches the end of
// the buffer (or is too long for the in-buffer form): the stream's general
// algorithms then read it character by character. Internal to
// engine/fileio, and included by its sources only (the header brings the
// SSE intrinsics along).
#pragma once

#include <climits>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/ShortExactDecimal.h"

namespace buffer_scan {

// The six blank characters (the C library's isspace in the "C" locale).
constexpr bool IsBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The first character from p on that is not a blank, or end; sixteen at a
// time where the text holds them (indentation runs ahead of most words).
[[gnu::always_inline]] inline const unsigned char* SkipBlanks(const unsigned char* p, const unsigned char* end) {
    if (p < end && !IsBlank(*p)) return p;
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i controls = _mm_set1_epi8(static_cast<char>('\r' - '\t'));
    while (end - p >= 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Tab to CR: the byte less tab, unsigned, is at most CR less tab.
        const __m128i fromTab = _mm_sub_epi8(c, tab);
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(fromTab, controls), fromTab);
        const __m128i blank = _mm_or_si128(control, _mm_cmpeq_epi8(c, space));
        const auto others = static_cast<uint32_t>(_mm_movemask_epi8(blank)) ^ 0xFFFFu;
        if (others != 0) return p + __builtin_ctz(others);
        p += 16;
    }
#endif
    while (p < end && IsBlank(*p)) ++p;
    return p;
}

// A token from first (not a blank) of at most limit characters, copied to
// out and terminated there; where the blank after it lies, or null when
// the token does not end inside the buffer within limit characters.
[[gnu::always_inline]] inline const unsigned char* Token(const unsigned char* first, const unsigned char* end,
                                                         char* out, uint32_t limit) {
    const auto available = static_cast<uint32_t>(end - first);
    const uint32_t n = available < limit ? available : limit;
    for (uint32_t i = 0; i < n; ++i) {
        const unsigned char c = first[i];
        if (IsBlank(c)) {
            out[i] = '\0';
            return first + i;
        }
        out[i] = static_cast<char>(c);
    }
    return nullptr;
}

// The integer of the stream's integer read: an optional leading '-' and
// decimal digits from first, at most maxChars characters. Where the
// character after them lies, or null (nothing read) when they reach end or
// run to maxChars. *value is set unless no character was taken (*taken
// false then) or the digits are too many for the quick conversion
// (*value untouched, *taken true and *many true: the caller converts
// [first, ender) the general way).
[[gnu::always_inline]] inline const unsigned char* Integer(const unsigned char* first, const unsigned char* end,
                                                           int32_t maxChars, int32_t* value, bool* taken, bool* many) {
    const unsigned char* p = first;
    if (*p == '-') ++p;
    const unsigned char* const digits = p;
    uint64_t magnitude = 0;
    while (p < end && IsDigit(*p)) magnitude = magnitude * 10 + static_cast<uint64_t>(*p++ - '0');
    if (p == end || p - first >= maxChars) return nullptr;
    *taken = p != first;
    // Up to 18 digits fit the 64-bit range: no saturation to mind.
    *many = p - digits > 18;
    if (*taken && !*many) {
        const int64_t v = *first == '-' ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
        *value = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
    }
    return p;
}

// A short exact decimal with an optional leading '-' from first (see
// ShortExactDecimal), converted; where the character after it lies, or
// null for any other number text or one that reaches end. A '.' after the
// decimal would belong to the number text as the stream's number read
// collects it: that rare text is left to the general way as well.
[[gnu::always_inline]] inline const unsigned char* Real(const unsigned char* first, const unsigned char* end,
                                                        double* value) {
    const char* const text = reinterpret_cast<const char*>(first);
    const char* const last = reinterpret_cast<const char*>(end);
    const bool negative = *text == '-';
    double v = 0.0;
    const char* const q = ShortExactDecimal(text + (negative ? 1 : 0), last, v);
    if (!q || q == last || *q == '.') return nullptr;
    *value = negative ? -v : v;
    return reinterpret_cast<const unsigned char*>(q);
}

}  // namespace buffer_scan
