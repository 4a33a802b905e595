// BackgroundMovie: the frame source of the movie shown behind the preview,
// an AVI file read through Video for Windows. One per process: its handles
// live in one state record (BackgroundMovieState).
//
// Open and Close come in pairs: every Open starts the library (AVIFileInit)
// and the Close after it ends it (AVIFileExit), also after a failed Open,
// which leaves the handles it obtained for Close to release. An Open while
// a movie is open closes that one first; a Close with nothing open does
// nothing.
#pragma once

#include <cstdint>

#include "engine/port/ShortRect.h"
#include "platform/toolbox/ToolboxCatalog.h"
#include "platform/toolbox/ToolboxScreen.h"
#include "platform/win32/Win32Avi.h"

// Open results besides the library's own error codes.
inline constexpr int32_t kBackgroundMovieNoReader = -1;
// DrawFrame results.
inline constexpr int32_t kBackgroundMovieNoFrame = -2;
inline constexpr int32_t kBackgroundMovieNotDrawn = -3;
// The folder and name do not fit a Windows path.
inline constexpr int32_t kBackgroundMoviePathTooLong = AVIERR_BADPARAM;
// Room for a Windows path and its terminator.
inline constexpr size_t kBackgroundMoviePathBytes = 260;

struct BackgroundMovieState {
    AVIFILEINFOA info;
    PAVIFILE file = nullptr;
    PAVISTREAM stream = nullptr;
    PGETFRAME reader = nullptr;
    int32_t spare = 0;     // set to 0 by Open and Close, read by nothing
    bool started = false;  // Open started the library; Close ends it
};

BackgroundMovieState& GetBackgroundMovieState();

namespace BackgroundMovie {

// Opens the movie named by spec (volume, folder, length-prefixed name: a
// path, ':' or Windows, taken in the folder as JoinWindowsPath takes it):
// reports its picture size, frame count (the header's count) and frames per
// second (0 when the file's scale is 0). The size, count and reader are set
// to 0 first, the rate once the file information is read. 0, or
// kBackgroundMovieNoReader when the video cannot be decoded, or the code of
// the call that failed (kBackgroundMoviePathTooLong when the folder and name
// do not make a path).
int32_t Open(const ToolboxFileSpec& spec, int32_t* height, int32_t* width, int32_t* frameCount,
             float* framesPerSecond, PGETFRAME* reader);
// Stretches frame of the open movie over the rectangle's size (top, left,
// bottom, right), drawn at (0, 0) of the surface through its device
// context. 0 when drawn; kBackgroundMovieNoReader without an open movie;
// kBackgroundMovieNoFrame when the frame cannot be decoded;
// kBackgroundMovieNotDrawn when the drawing did not copy every scan line.
int32_t DrawFrame(int32_t frame, const ToolboxPixelMap* surface, const ShortRect& rect);
// Releases what is open and ends the library's use.
void Close();

}  // namespace BackgroundMovie
