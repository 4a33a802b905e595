// Text conversion of the toolbox emulation library.
//
// Character set: the library and every text that crosses it use one
// single-byte character set, Windows-1252 (the Windows "ANSI" code page of
// Western installations). Single bytes keep the callers' fixed 256-byte
// buffers and length-prefixed strings exact; a growing encoding would not
// fit them. Text therefore crosses between the library and the Windows side
// unchanged, and the conversion calls below copy. Mapping to UTF-8 happens
// only at the host's file system and screen (TextEncoding.h has the tables).
//
// Length-prefixed text: a count byte, then at most 255 characters.
#pragma once

#include <cstdint>

// Zero-terminated to length-prefixed. Source and destination may be the same
// buffer. Texts longer than 255 characters are cut to 255. The destination
// needs min(strlen + 1, 256) bytes. Null arguments do nothing.
void ToolboxCToLengthPrefixed(const char* source, unsigned char* destination);
// Length-prefixed to zero-terminated. Source and destination may be the same
// buffer. The destination needs count + 1 bytes. Null arguments do nothing.
void ToolboxLengthPrefixedToC(const unsigned char* source, char* destination);

// Conversion modes of ToolboxConvertText.
inline constexpr int32_t kConvertTextForMessageBox = 0;
inline constexpr int32_t kConvertTextForWindows = 1;

// Text bound for Windows (mode 1: string lists and paths; mode 0: message
// boxes). Copies length characters (negative: none; at most 32767) from
// source to destination, which may be the same buffer, and returns the new
// length; the caller puts the terminating NUL there.
int16_t ToolboxConvertText(const char* source, char* destination, int32_t length, int32_t mode);
// Windows text bound for the library; as ToolboxConvertText.
int16_t ToolboxConvertTextIn(const char* source, char* destination, int32_t length);

// The library's comparison of two texts (lengths given) for sorting menu
// items: letters compare without regard to case (A to Z only), then the
// shorter text first. -1, 0 or 1.
int16_t ToolboxCompareText(const char* a, int32_t aLength, const char* b, int32_t bLength);
