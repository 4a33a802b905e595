// Number text that follows the user's decimal separator (the toolbox
// library's number-format record). Each routine reads the separator on its
// first call and keeps its own copy ('.' when the library has no record).
#pragma once

#include <cstdint>

// The number at the start of text (as atof reads it in the "C" locale); when the separator is not '.', every separator in text is
// first replaced by '.' (text is rewritten in place). 0 for null.
double ParseLocalNumber(char* text);
// Formats value into a buffer shared by all calls (the next call overwrites
// it): codes 0 to 5 give 0 to 5 decimals, 6 "%6.3f", 9 "%9.3f", any other
// code "%.6f". The first '.' becomes the separator.
const char* FormatLocalNumber(float value, int16_t code);
