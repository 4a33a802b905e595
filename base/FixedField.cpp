/*
 * Cuts text to fit a fixed field, then clears the rest of it.
 */
#include "base/FixedField.h"

#include <cstring>

size_t CopyToField(char* field, size_t fieldBytes, const char* text, size_t length) {
    if (!field || fieldBytes == 0) return 0;
    const size_t n = text ? strnlen(text, length < fieldBytes - 1 ? length : fieldBytes - 1) : 0;
    // Runs before the clearing, which could wipe text that overlaps the field.
    if (n > 0) std::memmove(field, text, n);
    std::memset(field + n, 0, fieldBytes - n);
    return n;
}

size_t CopyToField(char* field, size_t fieldBytes, const char* text) {
    return CopyToField(field, fieldBytes, text, fieldBytes);
}
