// Video for Windows of the stand-in: AVI files read through the mmio calls,
// with a frame reader for uncompressed video.
//
// Provides: AVIFileInit, AVIFileExit, AVIFileOpenA (reading only),
// AVIFileInfoA, AVIFileGetStream, AVIFileRelease, AVIStreamRelease,
// AVIStreamGetFrameOpen, AVIStreamGetFrame, AVIStreamGetFrameClose.
//
// An AVI file is a RIFF "AVI " form holding a "hdrl" list ("avih", then a
// "strl" list per stream with "strh" and "strf"), a "movi" list with the
// data chunks ("NNdb" or "NNdc" for the frames of stream NN, possibly
// grouped in "rec " lists) and, usually, an "idx1" index. Nothing read from
// the file is trusted:
//   - chunk sizes are checked against their parent and the file by the mmio
//     layer; the frame and stream counts of "avih" and "strh" are reported,
//     never used to size anything;
//   - the frames of the video stream are found through "idx1" (an entry
//     whose chunk lies outside "movi" is ignored) or, without one, by one
//     walk of "movi"; both take steps of at least 8 bytes through the file,
//     so the frame table is bounded by the file's length;
//   - a frame's chunk header is read again and checked (id and size) before
//     its data is used, and the picture (width x height x depth) is checked
//     against a fixed maximum and against the chunk before any buffer is
//     made.
//
// Only uncompressed video decodes: BI_RGB at 8 bits with a palette and at
// 16, 24 and 32 bits, bottom-up or top-down. For other video
// AVIStreamGetFrameOpen gives null, as when no decompressor exists.
// AVIStreamGetFrame gives a packed bottom-up DIB: the 40-byte header, a
// colour table of exactly biClrUsed entries (256 at 8 bits when the file
// gives no count; entries the file leaves out are black), then the bits. It
// stays valid until the next call on the frame reader or its release.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Export.h"

struct Win32AviFileRecord;
struct Win32AviStreamRecord;
struct Win32AviFrameRecord;
using PAVIFILE = Win32AviFileRecord*;
using PAVISTREAM = Win32AviStreamRecord*;
using PGETFRAME = Win32AviFrameRecord*;
using HRESULT = int32_t;
struct BITMAPINFOHEADER;

// The file information record (108 bytes): size and frame count from
// "avih"; rate, scale and length from the first video stream (from "avih",
// as microseconds per frame over 1000000, when there is none).
struct AVIFILEINFOA {
    uint32_t dwMaxBytesPerSec = 0;
    uint32_t dwFlags = 0;
    uint32_t dwCaps = 0;
    uint32_t dwStreams = 0;
    uint32_t dwSuggestedBufferSize = 0;
    uint32_t dwWidth = 0;
    uint32_t dwHeight = 0;
    uint32_t dwScale = 0;
    uint32_t dwRate = 0;
    uint32_t dwLength = 0;
    uint32_t dwEditCount = 0;
    char szFileType[64] = {};
};
static_assert(sizeof(AVIFILEINFOA) == 108);

inline constexpr uint32_t streamtypeVIDEO = 0x73646976;  // "vids"
inline constexpr uint32_t OF_READ = 0;
inline constexpr uint32_t OF_SHARE_DENY_WRITE = 0x20;
inline constexpr uint32_t AVIFILECAPS_CANREAD = 0x1;

inline constexpr HRESULT AVIERR_OK = 0;
constexpr HRESULT MakeAviError(uint32_t code) { return static_cast<HRESULT>(0x80044000u + code); }
inline constexpr HRESULT AVIERR_BADFORMAT = MakeAviError(102);
inline constexpr HRESULT AVIERR_BADFLAGS = MakeAviError(105);
inline constexpr HRESULT AVIERR_BADPARAM = MakeAviError(106);
inline constexpr HRESULT AVIERR_BADHANDLE = MakeAviError(108);
inline constexpr HRESULT AVIERR_FILEOPEN = MakeAviError(111);
inline constexpr HRESULT AVIERR_NODATA = MakeAviError(115);
inline constexpr HRESULT AVIERR_BUFFERTOOSMALL = MakeAviError(116);

// The largest picture a frame reader accepts, in bytes of bits.
inline constexpr uint64_t kAviMaxPictureBytes = 64u << 20;

// Counts the users of the library; AVIFileExit takes one away.
WIN32_EXPORT void AVIFileInit();
WIN32_EXPORT void AVIFileExit();
// Opens and reads the headers and frame table of an AVI file (mode OF_READ,
// OF_SHARE_DENY_WRITE allowed; handler must be null). AVIERR_FILEOPEN for a
// missing file, AVIERR_BADFORMAT for a file that is not a readable AVI,
// AVIERR_BADFLAGS for a writing mode.
WIN32_EXPORT HRESULT AVIFileOpenA(PAVIFILE* file, const char* fileName, uint32_t mode, const void* handler);
// Copies up to size bytes of the file information record.
WIN32_EXPORT HRESULT AVIFileInfoA(PAVIFILE file, AVIFILEINFOA* info, int32_t size);
// The index-th stream of type (0: any type); AVIERR_NODATA when there is no
// such stream. Only video streams are given.
WIN32_EXPORT HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* stream, uint32_t type, int32_t index);
// Release: the references left (the file stays open while a stream or frame
// reader made from it lives).
WIN32_EXPORT uint32_t AVIFileRelease(PAVIFILE file);
WIN32_EXPORT uint32_t AVIStreamRelease(PAVISTREAM stream);
// A frame reader; only null or BI_RGB-as-stored may be asked for (wanted).
// Null for video that cannot be decoded.
WIN32_EXPORT PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, const BITMAPINFOHEADER* wanted);
// The packed DIB of frame position, or null: outside the stream, a chunk
// missing, of another stream or shorter than the picture.
WIN32_EXPORT void* AVIStreamGetFrame(PGETFRAME reader, int32_t position);
WIN32_EXPORT HRESULT AVIStreamGetFrameClose(PGETFRAME reader);
