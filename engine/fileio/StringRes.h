// String-resource references in text values: a value that begins with
// GetStringRes(table, index) stands for the string of that index in the
// string list numbered table. Tables 1029, 1032 and 1052 are read from the
// lists numbered 1,000 higher (2029, 2032, 2052); any other table from the
// list of its own number.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr char kStringResWord[] = "GetStringRes";
inline constexpr int32_t kStringResBytes = 256;  // a length-prefixed string

// The string list that holds table.
int16_t StringResList(int32_t table);
// Entry index (from 1) of table as a length-prefixed string in buffer (256
// bytes). Returns the resource error of the lookup: 0 when the entry exists.
// An empty entry is a placeholder of our lists and counts as missing.
int16_t LoadStringRes(unsigned char* buffer, int32_t table, int32_t index);
// Replaces text (a buffer of capacity bytes) that begins with a reference by
// the string it names, cut to fit and terminated. The word must be written
// exactly so; blanks may stand around the numbers and whatever follows the
// index is ignored. Any other text, a reference without an index, or one
// to a missing entry is left unchanged.
void ExpandStringRes(char* text, size_t capacity);
// The 1-based index of the first string of table equal to text ignoring
// case; -1 when none is, or for null. Empty entries (placeholders of our
// lists) are passed over; the search ends with the list.
int32_t FindStringResIndex(const char* text, int32_t table);
// True when index lies beyond the last string of its list (1024: 20,
// 1025: 11, 1026: 8, 1027: 3, 1028: 41, 1029: 15, 1032: 52, 1037: 20); any
// other list never.
bool StringResIndexExceeds(int16_t table, int16_t index);
