// The one way a line that names a file is read: the rest of the line taken
// whole, the path used whole or refused, never cut. A path cut to its field
// would name another file (Boxer.objX cut to Boxer.obj), so a path longer
// than its field is refused with a message naming it as the line gives it.
#pragma once

#include <cstdint>
#include <string>

class FileStream;

// List 1031: a file not read, its path longer than the engine carries
// ("%s": the path as the scene gives it).
inline constexpr int16_t kPathTooLongMessage = 72;

// Reads the rest of the line (FileStream::ReadRestOfLine) as a path for a
// field of size bytes. True, with the path in buffer, when it fits whole (an
// empty path fits). False when it does not: buffer is left empty, and the
// whole path goes to *tooLong when given (so that the caller says it when
// the line would have used the file), else it is said at once
// (ReportPathTooLong). 0 on a closed stream counts as an empty path.
bool ReadPathLine(FileStream* stream, char* buffer, int32_t size, std::string* tooLong = nullptr);

// True when path fits a field of size bytes; otherwise says so and answers
// false. For a path that is joined or converted before it is kept.
bool PathFitsField(const char* path, size_t size);

// Says that the file path names was not read: its path is longer than the
// engine carries.
void ReportPathTooLong(const char* path);
// ReportPathTooLong for the path ReadPathLine left in tooLong: true when it
// said so, false (saying nothing) when tooLong is empty.
bool ReportPathTooLong(const std::string& tooLong);
