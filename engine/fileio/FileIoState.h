// Process-wide state of the file reader and writer subsystem, kept in one
// record: the compressed-output flag. The engine universe switches the record
// as a whole; tests get a fresh one through FileIoStateScope.
#pragma once

#include <cstdint>

#include "base/ProcessState.h"

struct FileIoState {
    // 1: files written through OpenStream's callers are gzip-compressed. No
    // component sets it, so files are written plain unless a caller asks.
    uint8_t compressOutput = 0;

    // Reader words set by the scene code around a read.
    uint32_t ReaderOptionWord = 0;   // the scene constructor sets 0x21
    uint8_t UniverseReadingFlag = 0; // 1 while a universe file is read
    uint8_t MergeLoadFlag = 0;       // reading into a scene that keeps its settings
    float fileVersion = 0.0f;        // version of the file being read
    uint8_t writerErrorFlag = 0;     // set by the writers on a failed write
};

// The record in use (a default record exists from load).
inline FileIoState& GetFileIoState() { return ProcessState<FileIoState>::Current(); }
// Makes state current (null: the default record); returns the previous one.
inline FileIoState* SetFileIoState(FileIoState* state) { return ProcessState<FileIoState>::SetCurrent(state); }

// The compressed-output flag of the record in use.
inline uint8_t GetCompressOutput() { return GetFileIoState().compressOutput; }
inline void SetCompressOutput(uint8_t compress) { GetFileIoState().compressOutput = compress; }

// Scoped fresh state: installs a new record, restores the previous one.
using FileIoStateScope = ScopedState<FileIoState>;
