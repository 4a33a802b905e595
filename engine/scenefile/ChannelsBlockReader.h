// The "channels" and "ikchannels" blocks of actor, prop, camera and light
// sections: a brace block of channel blocks (ChannelBlockReader.h), one per
// channel, each opened by a channel keyword and the channel's name.
//
// SceneFileOptions 0x400000 picks the form a read takes: set, "ikchannels"
// blocks are read and "channels" blocks skipped; clear, the other way round.
// After the block: a camera's channels from an older file are converted
// (Camera::ConvertLoadedChannels); in a library read (0x4), when the block
// named its three rotate channels in another order than the actor's own,
// the rotations are re-expressed in the actor's order at every key frame of
// the actor in the range of keys read (ReadFrameLow .. ReadFrameHigh); then
// the actor's hierarchy is updated.
#pragma once

#include <cstdint>

class FileStream;
class KeywordReader;

// Files older than this keep a camera's rotate channels in reverse order.
inline constexpr double kCameraRotationOrderVersion = 3.8;

// The handler (unnamed) of "channels" and "ikchannels" in a section reader
// whose current object is the actor. Returns null; without an actor, or
// when its reader cannot be made, nothing is read.
void* ReadChannelsBlock(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                        void* cached);
