// C-string services of the port layer.
//
// PortStrDup is the module's exported string duplicate (strdup); it carries
// its own name here so that it cannot clash with the C library's.
#pragma once

#include <cstdint>

// A copy of length + 1 bytes from the port allocator (release with
// PortFreeString), null for a null text or a failed allocation
// (OutOfMemoryFlag is then set).
char* PortStrDup(const char* text);
// Releases a copy made by PortStrDup or LowercaseCopy; null is allowed.
void PortFreeString(char* text);
// 1 when a and b are equal ignoring ASCII case, else 0 (also for nulls).
int32_t StringsEqualNoCase(const char* a, const char* b);
// Replaces every from by to in place and returns text (null for null). The
// length is measured again after each character, so replacing by '\0' ends
// the text there.
char* ReplaceChar(char from, char to, char* text);
// Every ' ' becomes '_' in place; returns text.
char* SpacesToUnderscores(char* text);
// A lower-case copy (PortStrDup); null for null or when no copy can be made.
char* LowercaseCopy(const char* text);
// Copies the length-prefixed source's characters and a NUL into destination,
// which holds 256 bytes. 0, or -1 when either is null.
int32_t LengthPrefixedToCString(char* destination, const unsigned char* source);
