// Multimedia file reading of the Windows stand-in: RIFF files read through
// the mmio calls.
//
// Provides: mmioOpenA (reading only), mmioDescend, mmioAscend, mmioRead,
// mmioSeek, mmioClose and the RIFF chunk record MMCKINFO. Files are opened
// through the one path mapping (Win32Path.h) with CreateFileA.
//
// A RIFF file is a tree of chunks: an 8-byte header (four-character id,
// 32-bit little-endian size) and size bytes of data, padded to an even
// length. "RIFF" and "LIST" chunks start their data with a form type and
// hold further chunks. Headers are read with a bounds-checked cursor, and no
// size from the file is trusted:
//   - every chunk must lie inside its parent (the file, for a chunk found
//     without one); a chunk that runs past its parent ends the search with
//     MMIOERR_CHUNKNOTFOUND;
//   - two chunks are cut to the bytes present instead: a top-level "RIFF" or
//     "LIST" form and a "data" chunk. Streamed recordings write 0 or
//     0xFFFFFFFF as their sizes, and a cut-off file keeps what it has; a
//     size of 0 or 0xFFFFFFFF there means "up to the end of the parent";
//   - an odd size takes its pad byte when the next chunk is sought;
//   - a search walks the chunks one after the other, each step at least 8
//     bytes forward, so it ends after at most a file's length / 8 steps.
// Calls on a handle that is not open fail (MMIOERR_CANNOTREAD for reads and
// seeks, MMIOERR_CHUNKNOTFOUND for descending, MMSYSERR_INVALHANDLE for
// closing).
#pragma once

#include <cstdint>

#include "platform/win32/Win32Export.h"

struct Win32MmioRecord;
using HMMIO = Win32MmioRecord*;
using FOURCC = uint32_t;

// A four-character code as the multimedia calls store it: the first
// character in the lowest byte (the order of the bytes in the file).
constexpr FOURCC mmioFOURCC(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

inline constexpr FOURCC FOURCC_RIFF = mmioFOURCC('R', 'I', 'F', 'F');
inline constexpr FOURCC FOURCC_LIST = mmioFOURCC('L', 'I', 'S', 'T');

// Open flags: reading is the only mode; MMIO_ALLOCBUF is accepted (the
// stand-in reads through the file's own buffering).
inline constexpr uint32_t MMIO_READ = 0x0;
inline constexpr uint32_t MMIO_ALLOCBUF = 0x00010000;
// Descend flags.
inline constexpr uint32_t MMIO_FINDCHUNK = 0x0010;
inline constexpr uint32_t MMIO_FINDRIFF = 0x0020;
inline constexpr uint32_t MMIO_FINDLIST = 0x0040;
// Seek origins.
inline constexpr int32_t kMmioSeekFromStart = 0;    // SEEK_SET
inline constexpr int32_t kMmioSeekFromCurrent = 1;  // SEEK_CUR
inline constexpr int32_t kMmioSeekFromEnd = 2;      // SEEK_END

inline constexpr uint32_t MMSYSERR_NOERROR = 0;
inline constexpr uint32_t MMSYSERR_INVALHANDLE = 5;
inline constexpr uint32_t MMIOERR_FILENOTFOUND = 257;
inline constexpr uint32_t MMIOERR_CANNOTOPEN = 259;
inline constexpr uint32_t MMIOERR_CANNOTREAD = 261;
inline constexpr uint32_t MMIOERR_CANNOTSEEK = 263;
inline constexpr uint32_t MMIOERR_CHUNKNOTFOUND = 265;

// Open parameters: only the error of a failed open is used.
struct MMIOINFO {
    uint32_t dwFlags = 0;
    uint32_t wErrorRet = 0;  // out: why the open failed
};

struct MMCKINFO {
    FOURCC ckid = 0;           // chunk id (in: the id sought)
    uint32_t cksize = 0;       // bytes of data (cut as described above)
    FOURCC fccType = 0;        // form type of "RIFF" and "LIST" (in: the type sought)
    uint32_t dwDataOffset = 0; // file offset of the data (the form type, for forms)
    uint32_t dwFlags = 0;
};

// Opens a file for reading; flags other than MMIO_READ and MMIO_ALLOCBUF
// (writing, creating, parsing names) fail with MMIOERR_CANNOTOPEN. Null on
// failure, with info->wErrorRet (when given) MMIOERR_FILENOTFOUND or
// MMIOERR_CANNOTOPEN.
WIN32_EXPORT HMMIO mmioOpenA(const char* fileName, MMIOINFO* info, uint32_t flags);
// Finds a chunk from the file position on, inside parent (null: the whole
// file): with MMIO_FINDCHUNK the first whose id is ck->ckid, with
// MMIO_FINDRIFF or MMIO_FINDLIST the first "RIFF" or "LIST" whose form type
// is ck->fccType; without a find flag the chunk at the position. Fills ck
// and leaves the position at the chunk's data (after the form type, for a
// form). MMSYSERR_NOERROR or MMIOERR_CHUNKNOTFOUND.
WIN32_EXPORT uint32_t mmioDescend(HMMIO file, MMCKINFO* ck, const MMCKINFO* parent, uint32_t flags);
// Moves the position past the chunk (and its pad byte). MMSYSERR_NOERROR or
// MMIOERR_CANNOTSEEK.
WIN32_EXPORT uint32_t mmioAscend(HMMIO file, MMCKINFO* ck, uint32_t flags);
// Reads up to count bytes at the position: the bytes read (0 at the end of
// the file), -1 for a negative count or a handle that is not open.
WIN32_EXPORT int32_t mmioRead(HMMIO file, char* buffer, int32_t count);
// Moves the position to offset from origin (kMmioSeekFromStart,
// kMmioSeekFromCurrent, kMmioSeekFromEnd); past the end is allowed. The new position, or -1 when it
// would be negative or above 2^31 - 1.
WIN32_EXPORT int32_t mmioSeek(HMMIO file, int32_t offset, int32_t origin);
WIN32_EXPORT uint32_t mmioClose(HMMIO file, uint32_t flags);
