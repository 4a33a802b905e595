// Readers of the "movieInfo" block and its nested "flashInfo" block: the
// scene's frame count, loop range, current frame, rates, output settings,
// background movie and sound file names, antialiasing and motion blur, and
// the Flash export settings.
//
// The handlers act on CurrentMovieInfo. While KeepSceneSettings is set most
// settings stay as they are: the frame count only grows, and antiAlias,
// motionBlur and mBlurAmount are still applied. A keyword whose arguments
// cannot be read changes nothing.
#pragma once

#include <cstdint>

class FileStream;
class KeywordReader;

// Messages of list 1031.
inline constexpr int16_t kMovieFileMissingMessage = 26;
inline constexpr int16_t kSoundFileMissingMessage = 42;
inline constexpr int16_t kMovieFileUnopenedMessage = 76;   // there, but no movie that opens
inline constexpr int16_t kMovieFileUndecodedMessage = 77;  // a movie whose video is not decoded
inline constexpr int32_t kMovieWordBytes = 128;  // at most 127 characters

// Handler of "movieInfo": reads the block with the 25 movie keywords.
void* ReadMovieInfo(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
// Handler of "flashInfo" inside it: reads the block into the current movie
// settings' FlashInfo; without current movie settings it reads nothing (the
// enclosing reader then skips the block).
void* ReadFlashInfo(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);

// The keyword handlers.
void* ReadMovieSetting(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
void* ReadMovieRes(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
void* ReadMovieName(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
void* ReadMovieFile(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
void* ReadBgMovieOn(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
void* ReadSoundFile(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
void* ReadSoundMute(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
void* ReadSoundStartEnd(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                        void* cached);
void* ReadMovieSwitch(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
void* ReadBlurAmount(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
void* ReadFlashNumber(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
void* ReadQuantOptions(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
void* ReadFlashSwitch(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
void* ReadFlashLineWidth(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                         void* cached);
