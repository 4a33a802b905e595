/*
 * Small text and byte helpers that keep no state and don't call one another. The writing helpers
 * return the address of the NUL they wrote, so a caller can append the next piece there without
 * measuring the text again. The index search leaves the test of each index to the toolbox library.
 */
#include "engine/port/CTextRoutines.h"

#include <cstring>

#include "platform/toolbox/ToolboxFileBoxes.h"

int32_t ParseSignedDecimal(const char* text) {
    if (!text) return 0;
    const bool negative = *text == '-';
    // The sum is unsigned so that long input wraps instead of overflowing a signed type. "-1a2"
    // skips the letter, builds 12 and answers -12.
    uint32_t value = 0;
    for (const char* p = negative ? text + 1 : text; *p; ++p) {
        if (*p >= '0' && *p <= '9') value = value * 10u + static_cast<uint32_t>(*p - '0');
    }
    return static_cast<int32_t>(negative ? 0u - value : value);
}

char* FormatShortDecimal(char* buffer, int16_t value) {
    if (!buffer) return nullptr;
    char* out = buffer;
    // The magnitude of -32768 needs more than 16 signed bits.
    int32_t magnitude = value;
    if (magnitude < 0) {
        *out++ = '-';
        magnitude = -magnitude;
    }
    // An int16_t magnitude has at most five digits (32768), so the array can't overflow.
    char digits[8];
    int32_t n = 0;
    // Digits come out lowest first and are copied back in reverse. The body runs once even for 0,
    // which gives "0".
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    while (n > 0) *out++ = digits[--n];
    *out = '\0';
    return out;
}

char* CopyCString(char* destination, const char* source) {
    if (!destination) return nullptr;
    const size_t n = source ? std::strlen(source) : 0;
    // memmove allows source and destination to overlap.
    if (n > 0) std::memmove(destination, source, n);
    destination[n] = '\0';
    return destination + n;
}

int32_t CompareBytes(const void* a, const void* b, int16_t count) {
    if (count < 1) return 1;
    if (!a || !b) return a == b ? 1 : 0;
    return std::memcmp(a, b, static_cast<size_t>(count)) == 0 ? 1 : 0;
}

void LowercaseBytes(char* buffer, int16_t count) {
    // The count alone ends the loop; a NUL inside the range doesn't stop it.
    for (int16_t i = 0; buffer && i < count; ++i) {
        if (buffer[i] >= 'A' && buffer[i] <= 'Z') buffer[i] = static_cast<char>(buffer[i] - 'A' + 'a');
    }
}

int32_t IndexOfChar(const char* text, char c) {
    if (!text) return 0;
    const char* found = std::strchr(text, c);
    // strchr finds the NUL itself for c == 0: that is the length too.
    return static_cast<int32_t>(found ? found - text : static_cast<std::ptrdiff_t>(std::strlen(text)));
}

int16_t FindFirstIndex(int32_t value, int16_t end, int16_t start) {
    for (int16_t index = start; index < end; ++index) {
        if (ToolboxIndexTest(value, index)) return index;
    }
    return start < end ? end : start;
}
