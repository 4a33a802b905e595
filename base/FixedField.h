// Copying text into fixed-size fields of records.
//
// A field of n bytes holds at most n - 1 characters and a terminator: a
// longer text is cut, the result is always terminated, and the bytes after
// the terminator are zero (records are compared and written byte for byte).
// Text and field may overlap. A null text copies as an empty text; a null
// field or a field of 0 bytes is left alone.
#pragma once

#include <cstddef>

// Copies text (up to its terminator) into field; returns the length kept.
size_t CopyToField(char* field, size_t fieldBytes, const char* text);
// Copies the first length characters of text (cut at a terminator inside
// them) into field.
size_t CopyToField(char* field, size_t fieldBytes, const char* text, size_t length);

template <size_t N>
size_t CopyToField(char (&field)[N], const char* text) {
    return CopyToField(field, N, text);
}
