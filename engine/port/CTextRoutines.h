// Decimal text, small C-string helpers and the index search of the port's
// toolbox services. Null texts are taken as empty; null buffers are left
// alone.
#pragma once

#include <cstdint>

// An optional leading '-', then every decimal digit of the text, wherever it
// stands, adds to value x 10 + digit (other characters are skipped); the
// sum wraps at 32 bits. Empty text: 0.
int32_t ParseSignedDecimal(const char* text);
// Writes '-' for a negative value, its decimal digits (at least one) and a
// NUL into buffer (at least 7 bytes); answers the NUL's address.
char* FormatShortDecimal(char* buffer, int16_t value);
// Copies source with its NUL; answers the NUL's address in destination.
char* CopyCString(char* destination, const char* source);
// 1 when the first count bytes are equal (also for count below 1), else 0.
int32_t CompareBytes(const void* a, const void* b, int16_t count);
// 'A' to 'Z' become 'a' to 'z' in the first count bytes.
void LowercaseBytes(char* buffer, int16_t count);
// Offset of the first c in text; the text's length when absent.
int32_t IndexOfChar(const char* text, char c);
// The first index from start to end - 1 that the library accepts for value
// (ToolboxIndexTest); end when none does, start when start is not below end.
int16_t FindFirstIndex(int32_t value, int16_t end, int16_t start);
