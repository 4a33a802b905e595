// One channel block of a channels block: a channel keyword and the channel's
// name on one line, then a brace block of sub-keyword lines.
//
// ReadChannel decides which channel the block describes: the one the
// channels block already handed out under the same keyword and name, the
// actor's channel of that name, in a library read (SceneFileOptions 0x1 and
// 0x4) the actor's channel of the keyword's kind, or a new channel made from
// the keyword's row of the channel class table. It reads the block through a
// sub-reader of its own (the common lines here, the zone and morph-target
// lines from ChannelSubKeywords.h, the keys block from KeysBlockReader.h),
// then fixes the channel up by its class: rotateY / rotateZ keys negated
// under 0x20000, a morph target's tracking scale from its deltas, offsets
// hidden.
//
// Names are cut once to their fields (the sub-reader's name to 127
// characters, channel, material and value-operation names to 31) and the
// cut form is what is looked up and stored.
#pragma once

#include <cstdint>

#include "engine/fileio/KeywordReader.h"

class FileStream;

inline constexpr char kChannelWithNoName[] = "chanWithNoName";
// A library file that names this missing channel does not warn.
inline constexpr char kSilentMissingChannel[] = "hipGeom";
inline constexpr int32_t kChannelSubKeywordCount = 51;
// The attribute word every channel the reader makes gets.
inline constexpr int32_t kReadChannelAttribute = 1;

// SceneFileOptions bits of the channel choice.
inline constexpr uint32_t kOptionLibraryMakesEveryChannel = 0x4000000;
inline constexpr uint32_t kOptionCurrentFigureChannelsOnly = 0x8000000;
inline constexpr uint32_t kOptionNegateRotationKeys = 0x20000;

// The handler of the channel keywords (named): returns the channel the
// block described, or null when the block was skipped.
void* ReadChannel(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);

// The handler of "valueOpPlus" ... "valueOpDeltaAdd": reads the rest of the
// keyword line and the source's figure, actor and parameter lines, and adds
// the operation to the reader's channel (unless it duplicates one there).
// Returns null.
void* ReadValueOperation(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                         void* cached);
