// In-place text operations of the port layer and conversions between
// zero-terminated and length-prefixed text (a count byte, 0 to 255, and that
// many characters).
//
// Every operation answers false for a null argument.
#pragma once

#include <cstdint>

inline constexpr int32_t kPortPStringBytes = 256;

// Length-prefixed copy of text in destination (size bytes, 1 to 256): the
// count is min(length, size - 1). The areas may overlap.
bool PortCToPString(const char* text, unsigned char* destination, int32_t size);
// Zero-terminated copy in destination (size bytes, at least 1): min(count,
// size - 1) characters and a NUL. The areas may overlap.
bool PortPToCString(const unsigned char* text, char* destination, int32_t size);
// Every character through tolower / toupper; true also for empty text.
bool PortLowercase(char* text);
bool PortUppercase(char* text);
// Byte-exact comparison, the terminating zeros included.
bool PortStringsEqual(const char* a, const char* b);
// Removes every occurrence of c, closing the gaps.
bool PortRemoveChar(char* text, char c);
bool PortReplaceChar(char* text, char from, char to);
// False for empty text and for the NUL character.
bool PortContainsChar(const char* text, char c);
// Normalises a buffer of length bytes in place: outside double quotes,
// spaces and tabs are removed and every other character is lower-cased;
// inside quotes, a backslash followed by n becomes a newline. Removed
// characters leave zeros at the end of the buffer. False for length < 1.
bool PortNormaliseText(char* buffer, int32_t length);
// The text between the first start delimiter and the first end delimiter
// after it, copied with a NUL into output (capacity + 1 bytes) when it has
// at most capacity characters. False when a delimiter is missing, the piece
// is too long, or the work copy cannot be had.
bool PortExtractBetween(const char* text, const char* start, const char* end, char* output, int32_t capacity);
// The text between the delimiters read as a decimal number (as atof reads it in the
// "C" locale).
bool PortExtractNumber(const char* text, const char* start, const char* end, float* value);
