// Copies into fixed-size text fields of engine records: the text is cut to
// the field and always terminated.
#pragma once

#include <cstddef>
#include <cstring>

// Copies at most size - 1 characters of source (null: empty) into the
// size-byte field and terminates it. Nothing for size 0.
inline void CopyFixedText(char* field, size_t size, const char* source) {
    if (size == 0) return;
    size_t n = 0;
    if (source) {
        while (n + 1 < size && source[n] != '\0') ++n;
        std::memmove(field, source, n);
    }
    field[n] = '\0';
}

template <size_t N>
void CopyFixedText(char (&field)[N], const char* source) {
    CopyFixedText(field, N, source);
}
