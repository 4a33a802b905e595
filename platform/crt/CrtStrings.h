// The C runtime's case-blind string compare as the engine knew it
// (_stricmp of the Microsoft runtime in the "C" locale): both strings are
// compared byte by byte after 'A'..'Z' become 'a'..'z'; no other byte is
// folded, whatever locale the host process has set.
#pragma once

#include <cstdint>

// 'A'..'Z' as 'a'..'z'; every other byte as it is.
inline char CrtFoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Negative, 0 or positive as a sorts before, with or after b, comparing the
// folded bytes as unsigned values. Both must be non-null.
int32_t CrtStricmp(const char* a, const char* b);
