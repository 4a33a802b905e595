// OpenStream: the factory that opens every text file of the engine.
#pragma once

#include <cstdint>

#include "engine/fileio/FileStream.h"

// Flag bits of OpenStream.
inline constexpr uint32_t kStreamRead = 0x1;
inline constexpr uint32_t kStreamAppend = 0x2;
inline constexpr uint32_t kStreamWrite = 0x202;  // both bits: write from the start
inline constexpr uint32_t kStreamText = 0x100;

// Opens path (a Windows path) and returns the stream, or null when the file
// does not open or no stream can be made. The mode has two characters: 'r',
// or 'a' with kStreamAppend, or 'w' when both bits of kStreamWrite are set;
// then 'b', or 't' with kStreamText. Writing and appending with compress 0
// make a plain FileStream; everything else (all reading, which takes plain
// and gzip files alike, and compressed writing or appending) makes a
// GzFileStream. One attempt: callers that know a compressed twin of the
// file retry with its name themselves. The caller closes and deletes the
// stream.
//
// Writing and appending replace the file safely (FileStream.h): the text goes
// to a new temporary file in the file's folder, which for appending first
// receives a copy of the file. A path through symbolic links writes the file
// they lead to (made when missing), beside which the temporary file goes;
// the links stay. Null, and nothing made, when the file is read-only or a
// folder, the links do not resolve (a loop), the name is too long to keep,
// or the temporary file cannot be made or filled. Callers that may write only
// inside the writable folders check path first (PortIsWritablePath judges
// where the links lead).
FileStream* OpenStream(const char* path, uint32_t flags, uint8_t compress);
