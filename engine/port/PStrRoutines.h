// Primitives on length-prefixed strings (a count byte, then at most 255
// characters) for the plug-in host and its suites. Destinations hold 256
// bytes. Null arguments do nothing (and answer 0 or null).
#pragma once

#include <cstdint>

inline constexpr int32_t kPStrMaxChars = 255;
// PStrAppend keeps one character in reserve.
inline constexpr int32_t kPStrAppendMaxChars = 254;
inline constexpr int32_t kPStrNameMaxChars = 32;

// Copies the count byte and the characters; answers count + 1.
int32_t PStrCopy(unsigned char* destination, const unsigned char* source);
// Sets destination to source; the two may overlap.
void PStrAssign(unsigned char* destination, const unsigned char* source);
// Appends what fits of source so that the result holds at most 254
// characters.
void PStrAppend(unsigned char* destination, const unsigned char* source);
// Appends source whole when the sum stays within 255 characters; a longer
// sum is cut at 255 (the count is never more than the buffer holds).
void PStrAppendUnchecked(unsigned char* destination, const unsigned char* source);
// Copies at most 32 characters; answers the address after the last byte
// written.
unsigned char* PStrCopyName(unsigned char* destination, const unsigned char* source);
void PStrCopyName2(unsigned char* destination, const unsigned char* source);
// 1 when the counts and every character are equal (case matters), else 0.
int32_t PStrEqual(const unsigned char* a, const unsigned char* b);
// Copies source to destination (when they differ) and converts the
// characters for the library (ToolboxConvertTextIn) or for Windows
// (ToolboxConvertText, mode 1); the count becomes the converted length.
void PStrConvertIn(const unsigned char* source, unsigned char* destination);
void PStrConvertOut(const unsigned char* source, unsigned char* destination);
