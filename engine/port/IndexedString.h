// Entries of the numbered string lists of the port resource file, as
// zero-terminated Windows text.
#pragma once

#include <cstdint>

inline constexpr int32_t kIndexedStringBytes = 256;

// Fills buffer (256 bytes) with entry index (from 1) of list listId and
// returns the text's length; an absent entry gives the empty text and 0, as
// does a null buffer.
int32_t GetIndexedString(char* buffer, int16_t listId, int16_t index);
// The entry's leading decimal number, as atoi reads it ("12abc" gives 12);
// values beyond 32 bits are clamped.
int32_t GetIndexedNumber(int16_t listId, int16_t index);
