// Text-reading variants that turn the values they read around: fscanf-like
// scans of a stream whose every assigned value is then byte-reversed
// (ToolboxSwap32, ToolboxSwapFloat).
//
// The format holds blanks (skipping any blanks of the input), ordinary
// characters (which must match), "%%" and conversions: ScanSwapped32 takes
// %d, %i and %u (decimal; %d and %i saturate at the 32-bit range, %u wraps
// as strtoul does), ScanSwappedFloat takes %f, %e, %g and their capitals
// (an 'l' before them is accepted and ignored). Numbers read without the C
// locale: '.' is the decimal point whatever the process locale. A number is
// at most kScanTokenChars characters long.
//
// The answer is fscanf's: the number of values assigned, or -1 when the
// input ended before the first conversion. Scanning stops at the first
// mismatch, at a conversion of the other kind or of an unknown letter, and
// at a conversion with no address left (a null address).
#pragma once

#include <cstdint>

#include "platform/win32/Win32Stream.h"

inline constexpr int32_t kScanTokenChars = 511;

int32_t ScanSwapped32(Win32Stream stream, const char* format, int32_t* first, int32_t* second = nullptr,
                      int32_t* third = nullptr);
int32_t ScanSwappedFloat(Win32Stream stream, const char* format, float* first, float* second = nullptr,
                         float* third = nullptr, float* fourth = nullptr);
