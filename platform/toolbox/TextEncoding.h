// The library's single-byte character set (Windows-1252) and UTF-8.
//
// Bytes 0x00-0x7F and 0xA0-0xFF are the Unicode characters of the same
// number; 0x80-0x9F hold the Windows additions (euro sign, typographic
// quotes ...). The five bytes Windows-1252 leaves unassigned (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) map to the C1 control of the same number, as Windows
// itself converts them, so every byte has exactly one character and back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The Unicode character of a byte.
char32_t WindowsLatinToUnicode(uint8_t byte);
// The byte of a Unicode character, or -1 when the set has none.
int32_t UnicodeToWindowsLatin(char32_t character);
// Whole texts. Utf8ToWindowsLatin fails (false, out undefined) on malformed
// UTF-8 or a character outside the set.
std::string WindowsLatinToUtf8(std::string_view text);
bool Utf8ToWindowsLatin(std::string_view text, std::string& out);
