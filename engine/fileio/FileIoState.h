// Process-wide state of the file reader and writer subsystem, kept in one
// record: the compressed-output flag, the vertex offset of the 'ACTR'
// decoder and the allocation budget of an OBJ read. The engine universe
// switches the record as a whole (SetFileIoState); tests get a fresh one
// through FileIoStateTesting.h.
#pragma once

#include <cstdint>

#include "base/ProcessState.h"
#include "engine/math/Vec3.h"

class GeometryCache;

// The offset a GeometryCache sets when it is made: (0, 0.3487, 0), the
// nearest single-precision value of 0.3487.
inline constexpr float kGeometryDecodeOffsetY = 0.3487f;

// Default of the most bytes one OBJ read may allocate (1 GiB): far above any
// figure or prop, far below what a small hostile file could ask for.
inline constexpr int64_t kObjReadBudgetBytes = int64_t{1} << 30;

struct FileIoState {
    // 1: files written through OpenStream's callers are gzip-compressed. No
    // component sets it, so files are written plain unless a caller asks.
    uint8_t compressOutput = 0;
    // Added to each vertex by DecodeEncodedGeometry (not by
    // DecodeResourceGeometry, which decodes its first record without it).
    // Zero until a GeometryCache is made.
    Vec3 decodeOffset;
    // The most bytes an OBJ read may allocate (ObjReader.h).
    int64_t objReadBudget = kObjReadBudgetBytes;

    // Reader words set by the scene code around a read.
    uint32_t ReaderOptionWord = 0;   // the scene constructor sets 0x21
    uint8_t UniverseReadingFlag = 0; // 1 while a universe file is read
    uint8_t MergeLoadFlag = 0;       // reading into a scene that keeps its settings
    float fileVersion = 0.0f;        // version of the file being read
    uint8_t writerErrorFlag = 0;     // set by the writers on a failed write
    // The universe's geometry cache, installed by the universe (or a test);
    // none until then: actors then free their own meshes and alternate
    // geometries do not load.
    GeometryCache* currentGeometryCache = nullptr;
};

// The record in use (a default record exists from load).
inline FileIoState& GetFileIoState() { return ProcessState<FileIoState>::Current(); }
// Makes state current (null: the default record); returns the previous one.
inline FileIoState* SetFileIoState(FileIoState* state) { return ProcessState<FileIoState>::SetCurrent(state); }

inline GeometryCache* CurrentGeometryCache() { return GetFileIoState().currentGeometryCache; }

// The compressed-output flag of the record in use.
inline uint8_t GetCompressOutput() { return GetFileIoState().compressOutput; }

// The allocation budget of OBJ reads; a caller that reads very large files
// raises it (values below 1 restore the default).
inline int64_t GetObjReadBudget() { return GetFileIoState().objReadBudget; }
inline void SetObjReadBudget(int64_t bytes) { GetFileIoState().objReadBudget = bytes > 0 ? bytes : kObjReadBudgetBytes; }
