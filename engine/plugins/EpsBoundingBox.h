// The bounding box of an encapsulated PostScript file: its header line is
// checked and the four numbers of its "%%BoundingBox:" comment are read as
// 16.16 fixed-point values (left, bottom, right, top as they stand).
#pragma once

#include <cstdint>

#include "engine/plugins/PlugInRecord.h"
#include "platform/toolbox/ToolboxHandles.h"

inline constexpr int16_t kEpsFound = 0;
inline constexpr int16_t kEpsCannotOpen = 1;
inline constexpr int16_t kEpsNotFound = 10;  // not PostScript, no comment, or a bad number

// Bytes of the line ReadTextLine fills: a line of 255 or more characters
// fails, so a line, its kept terminator (memory form) and the zero fit.
inline constexpr int32_t kTextLineBytes = 256;
// Bytes the file form reads at a time (the host state's line buffer).
inline constexpr int32_t kTextLineBufferBytes = 512;

// kEpsFound with the four values in box; kEpsCannotOpen when the file cannot
// be opened; kEpsNotFound otherwise (values parsed before a bad one are kept).
// The file is closed on every path.
int16_t ReadEpsBoundingBox(const PlugInFileSpec* file, int32_t box[4]);

// Reads one line into line (kTextLineBytes). With a null memory handle it
// reads the open data file through the host's line buffer (restart empties
// the buffer first): the terminator (CR, LF or zero) is consumed and not
// stored, and a last line without one is not returned. With a handle it
// reads the handle's bytes at *offset: the line keeps its terminator (a last
// line may have none) and *offset advances past it. False at the end of the
// data and for a line of 255 or more characters (the offset then stays).
bool ReadTextLine(int16_t file, ToolboxHandle memory, int32_t* offset, char* line, bool restart);

// How many of the first n characters of a and b do not match: 0 when they
// agree in all n; the comparison stops at a difference or at the end of
// either text.
int32_t MatchPrefix(const char* a, const char* b, int32_t n);
// Advances the cursor over every character whose code is 1 to 32.
void SkipBlanks(const char** cursor);
// Reads a number of at most 4 whole and any fraction digits (the first 4
// count) as 16.16 fixed point, with an optional leading '-'. The cursor
// moves past what was read; false (cursor unchanged) when it does not parse.
bool ParseFixedNumber(const char** cursor, int32_t* value);
