// The "keys" block of a channel block: the channel's static flag and its
// keys, each "k" line (frame, value) followed by the lines that shape that
// key ("sl", "spl", "lin", "con", "br", "sm").
//
// SceneFileOptions steers the read: 0x8 ignores the block's lines (its "k"
// lines still apply while 0x80 says the channel block made the channel);
// 0x10 and 0x400 count key frames from the movie's current frame; 0x40 sets
// a "k" line's value at every existing key instead of storing a key.
//
// The key the shaping lines act on belongs to the block: it is the key the
// block's last "k" line stored. Before the block's first stored key, and
// after a "k" line that stored nothing (a negative frame, a frame outside
// the movie, a locked track or actor), they change no key.
#pragma once

#include <cstdint>

#include "engine/fileio/KeywordReader.h"

class FileStream;

// SceneFileOptions bits of the keys block.
inline constexpr uint32_t kOptionKeysOnlyIntoNewChannels = 0x8;
inline constexpr uint32_t kOptionKeysFromCurrentFrame = 0x10;
inline constexpr uint32_t kOptionKeysAtEveryKey = 0x40;
inline constexpr uint32_t kOptionChannelMadeByBlock = 0x80;
inline constexpr uint32_t kOptionKeysInFrameRange = 0x400;

// The "keys" handler: reads the block into the key track of the reader's
// current object (a Channel). Before reading, the keys of the scene's
// key-clear range are removed when that range ends above frame 0. Every
// key frame read widens ReadFrameLow / ReadFrameHigh (FileIoState). Returns
// null; when its reader cannot be made nothing is read.
void* ReadKeysBlock(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
