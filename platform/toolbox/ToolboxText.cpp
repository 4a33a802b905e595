/*
 * Converts between zero-terminated and length-prefixed text, copies text unchanged in either
 * direction, and compares texts for sorting. The copies use memmove, so the conversions also work
 * within one buffer.
 */
#include "platform/toolbox/ToolboxText.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kMaxLengthPrefixed = 255;
constexpr int32_t kMaxConvertedLength = 32767;  // the result is a 16-bit length

int16_t CopyText(const char* source, char* destination, int32_t length) {
    if (!source || !destination || length <= 0) return 0;
    // The cap keeps the length within the int16_t result.
    length = std::min(length, kMaxConvertedLength);
    if (source != destination) std::memmove(destination, source, size_t(length));
    return int16_t(length);
}

}  // namespace

void ToolboxCToLengthPrefixed(const char* source, unsigned char* destination) {
    if (!source || !destination) return;
    size_t length = 0;
    while (length < kMaxLengthPrefixed && source[length] != '\0') ++length;
    // In one buffer this move overwrites the source, so the length is counted before it and the
    // prefix is stored after it.
    std::memmove(destination + 1, source, length);
    destination[0] = static_cast<unsigned char>(length);
}

void ToolboxLengthPrefixedToC(const unsigned char* source, char* destination) {
    if (!source || !destination) return;
    // Read before the move, which overwrites the count byte in a shared buffer: 3 a b c becomes a
    // b c NUL.
    const size_t length = source[0];
    std::memmove(destination, source + 1, length);
    destination[length] = '\0';
}

int16_t ToolboxConvertText(const char* source, char* destination, int32_t length, int32_t /*mode*/) {
    return CopyText(source, destination, length);
}

int16_t ToolboxConvertTextIn(const char* source, char* destination, int32_t length) {
    return CopyText(source, destination, length);
}

int16_t ToolboxCompareText(const char* a, int32_t aLength, const char* b, int32_t bLength) {
    const auto fold = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes compare as unsigned, so accented letters sort after ASCII and keep their case.
        return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - 'a' + 'A') : u;
    };
    const int32_t common = aLength < bLength ? aLength : bLength;
    for (int32_t i = 0; i < common; ++i) {
        const unsigned char x = fold(a[i]), y = fold(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (aLength == bLength) return 0;
    // The common part is equal here: "ab" against "ABC" gives -1, since 2 is less than 3.
    return aLength < bLength ? -1 : 1;
}
