// Numbers as text without the C locale.
//
// The module runs inside a host process whose locale may use a decimal comma;
// every number the engine reads or writes goes through here, so '.' is always
// the decimal point and no locale is consulted.
//
// Reading follows the C library's strtod and strtoll in the "C" locale:
//   blanks      space, tab, LF, vertical tab, form feed, CR (skipped first
//               unless the syntax says otherwise);
//   sign        one optional '+' or '-';
//   decimal     digits with an optional '.', at least one digit on either
//               side ("5.", ".5"), then an optional exponent 'e'/'E' with an
//               optional sign and at least one digit (an 'e' without digits
//               is not part of the number: "1e+" reads 1 and stops at 'e');
//   hex         "0x"/"0X", hex digits with an optional '.', an optional
//               binary exponent 'p'/'P' ("0x1.8p1" is 3); "0x" without a hex
//               digit reads the "0" alone;
//   inf, nan    "inf", "infinity", "nan", "nan(chars)", in any case.
// A value too large for the type reads as +/- infinity, one too small as
// +/- 0 (the nearest values, as the C library gives them); denormals are
// rounded correctly. Integers are decimal and saturate at the type's range.
//
// Writing follows printf in the "C" locale (FormatText below).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

struct NumberSyntax {
    bool skipBlanks = true;  // leading blanks are skipped
    bool hex = true;         // hexadecimal numbers ("0x...")
    // scanf's "%f": the C library's scanf gives up where it has read
    // characters that then fail to form a number: "0x" followed by neither a
    // hex digit nor '.', and a cut "infinity" ("infin"). Such text reads as
    // no number.
    bool scanfStrict = false;
};

// Reads a number at the start of [first, last). Returns the end of the
// number, or null (value untouched) when the text does not start with one.
const char* ParseDouble(const char* first, const char* last, double& value, NumberSyntax syntax = {});
// As ParseDouble, rounded directly to single precision (like strtof).
const char* ParseFloat(const char* first, const char* last, float& value, NumberSyntax syntax = {});
// Blanks (unless told otherwise), an optional sign and decimal digits,
// saturating at the 64-bit range (like strtoll with base 10).
const char* ParseInteger(const char* first, const char* last, int64_t& value, bool skipBlanks = true);

// Terminated-text forms; null text reads as no number.
const char* ParseDouble(const char* text, double& value, NumberSyntax syntax = {});
const char* ParseFloat(const char* text, float& value, NumberSyntax syntax = {});
const char* ParseInteger(const char* text, int64_t& value);
// atof: the number at the start of text, 0 when there is none.
double TextToDouble(const char* text);
// strtol with base 10, saturated to 32 bits: 0 when there is no number.
int32_t TextToInt32(const char* text);

// Formats like vsnprintf in the "C" locale: writes at most capacity - 1
// characters and a terminator (nothing with capacity 0) and returns the
// length of the whole text, or -1 for a conversion it does not know.
// Supported: the flags "-+ #0", width and precision (also '*'), the length
// modifiers hh h l ll j z t L, and the conversions d i u o x X c s f F e E g G
// and %%. ('#' with a floating conversion and %n, %p, %a are refused.)
int32_t FormatTextV(char* out, size_t capacity, const char* format, va_list arguments);
int32_t FormatText(char* out, size_t capacity, const char* format, ...) __attribute__((format(__printf__, 3, 4)));

// Receives formatted text piece by piece; false stops the formatting.
using TextSink = bool (*)(void* context, const char* text, size_t length);
// Formats to a sink without a length limit. True when the sink took all of
// it; false for a refused conversion or when the sink said stop.
bool FormatTextTo(TextSink sink, void* context, const char* format, va_list arguments);
