// A row of 32-bit pixels set to one value: sixteen bytes a store where SSE2
// is there (a loop of single words, which the compiler keeps as it is,
// writes a fifth as fast).
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

inline void FillRow32(uint32_t* row, size_t count, uint32_t value) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi32(static_cast<int32_t>(value));
    for (; i + 8 <= count; i += 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i + 4), v);
    }
#endif
    for (; i < count; ++i) row[i] = value;
}
