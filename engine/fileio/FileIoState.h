// Process-wide state of the file reader and writer subsystem, kept in one
// record: the compressed-output flag, the vertex offset of the 'ACTR'
// decoder, the read budget (ReadBudget.h), and the words the scene
// reader and writer share with the model (options, version, resource files,
// include chain). Each engine universe
// has its own record, which the host installs (SetFileIoState); tests get a fresh one
// through FileIoStateTesting.h.
#pragma once

#include <cstdint>

#include "base/ProcessState.h"
#include "engine/fileio/ReadBudget.h"
#include "engine/fileio/RenderSettings.h"
#include "engine/math/Vec3.h"

class Figure;
class GeometryCache;

// The offset a GeometryCache sets when it is made: (0, 0.3487, 0), the
// nearest single-precision value of 0.3487.
inline constexpr float kGeometryDecodeOffsetY = 0.3487f;

class GeometryCache;
struct RenderSettings;

inline constexpr int32_t kResourceFilePathBytes = 256;  // at most 255 characters
inline constexpr int32_t kSoundFolderPathBytes = 1024;
inline constexpr int16_t kNoResourceFileRef = -1;
// SceneFileOptions bits the readers test.
inline constexpr uint32_t kOptionLibraryFile = 0x4;
inline constexpr uint32_t kOptionAppend = 0x400000;       // two top-level blocks; no sound
inline constexpr uint32_t kOptionNoResourceFiles = 0x10000000;

// A resource file the reader names: its reference (-1 none) and path.
struct ResourceFileName {
    int16_t reference = kNoResourceFileRef;
    char path[kResourceFilePathBytes] = "none";
};

// One file of the include chain: the host path of a file being read and the
// file that included it.
struct IncludeLink {
    const char* hostPath = nullptr;
    const IncludeLink* outer = nullptr;
};

struct FileIoState {
    // 1: files written through OpenStream's callers are gzip-compressed. No
    // component sets it, so files are written plain unless a caller asks.
    uint8_t compressOutput = 0;
    // Added to each vertex by DecodeEncodedGeometry (not by
    // DecodeResourceGeometry, which decodes its first record without it).
    // Zero until a GeometryCache is made.
    Vec3 decodeOffset;
    // The limit of every count read from a file and of what an OBJ read may
    // allocate (ReadBudget.h).
    int64_t readBudget = kReadBudgetBytes;

    // The vertex offset above is also the scene format's geometry-handler
    // offset ("setGeomHandlerOffset" sets it); there is no second copy.

    // Reader words set by the scene code around a read.
    uint32_t SceneFileOptions = 0;    // the scene constructor sets 0x21
    uint8_t UniverseReadingFlag = 0;  // 1 while a universe file is read
    uint8_t KeepSceneSettings = 0;    // settings blocks leave the scene's settings alone
    float SceneFileVersion = 0.0f;    // version of the file being read (0 at the start of each read)
    // Set by a writer whose write failed; the scene writer clears it before
    // a file and tests it after each pass.
    uint8_t WriteFailedFlag = 0;
    // The frames a partial write takes keys from (option 0x400); the
    // library writers set them around a file.
    int32_t WriteFrameFirst = 0;
    int32_t WriteFrameLast = 0;
    // The pose writer's memory of its last range (option 0x400000 takes it
    // over) and whether that range was written as an animation.
    int32_t PoseRangeFirst = 0;
    int32_t PoseRangeLast = 0;
    uint8_t PoseRangeAnimated = 0;
    // The figure whose block is being written, so that the per-actor line
    // writers know its root; it stays set after the block.
    Figure* FigureBeingWritten = nullptr;

    // The file being read ("readScript" saves and restores it around an
    // include) and the resource file "useResFile" made current.
    ResourceFileName CurrentResourceFile;
    // Set by "figureResFile"; every figure block copies it.
    ResourceFileName FigureResourceFile;
    uint8_t ChannelWarningFlag = 0;  // "setChannelWarning", or a channel a library file names but the actor lacks
    uint8_t ResFileRemapped = 0;     // "useResFile" replaced an old path by a library path
    uint8_t SceneLoadingFlag = 0;    // 1 while the top-level blocks of a file are read
    // Where a sound file not found where the file says is looked for.
    char SoundFolderPath[kSoundFolderPathBytes] = {};
    // Lowest and highest key frame read since the library readers last reset them.
    int32_t ReadFrameLow = 0;
    int32_t ReadFrameHigh = 0;

    // --- channels blocks (ChannelsBlockReader.cpp) ---
    // The axes (0 x, 1 y, 2 z) of the first three rotate channel blocks of
    // the channels block being read, in block order, and how many there were.
    int32_t LoadedRotationOrder[3] = {0, 1, 2};
    int32_t LoadedRotationCount = 0;

    // Include chain of the read in progress: the files up the chain (the
    // running file excluded) and their count.
    const IncludeLink* includeChain = nullptr;
    int32_t includeDepth = 0;

    // The universe's geometry cache, installed by the universe (or a test),
    // purged after each scene read; none until then: actors then free their
    // own meshes and alternate geometries do not load.
    GeometryCache* geometryCache = nullptr;

    // --- Map lines (engine/scenefile/TextureMapLines.cpp) ---
    // Cleared by each map line read, set when it registered its map.
    uint8_t MapFoundFlag = 0;

    // --- Universe defaults of the readers and writers (host universe start) ---
    uint8_t readerAbortFlag = 0;     // tested when a keyword reader ends
    uint8_t libraryWritingFlag = 0;  // set by the scene and library writers
    uint8_t sectionReaderFlag = 0;   // read by the light, camera and movie readers

    // --- render settings (RenderSettingsBlock.cpp) ---
    // The universe's renderer defaults ("renderDefaults"; reset by the
    // universe's start) and the resolution of a render into a new window
    // ("newWinDPI", 16.16 fixed point; 72 dpi until a file or the universe's
    // start sets it) with its companion 16.16 value. The new window's size is
    // in the scene state.
    RenderSettings renderSettings;
    int32_t NewWindowResolution = 72 << 16;
    int32_t renderSecondFixed = 0;
};

// The record in use (a default record exists from load).
inline FileIoState& GetFileIoState() { return ProcessState<FileIoState>::Current(); }
// Makes state current (null: the default record); returns the previous one.
inline FileIoState* SetFileIoState(FileIoState* state) { return ProcessState<FileIoState>::SetCurrent(state); }

inline RenderSettings& GetRenderSettings() { return GetFileIoState().renderSettings; }

inline GeometryCache* CurrentGeometryCache() { return GetFileIoState().geometryCache; }

// The compressed-output flag of the record in use.
inline uint8_t GetCompressOutput() { return GetFileIoState().compressOutput; }
