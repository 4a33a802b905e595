// Writing channels as channel blocks of the scene text format.
//
// Channel::WriteBlock (ChannelWriter.cpp) serves every class: the class
// table row gives the keyword, the write rule and the lines of the class's
// own; the zone classes add their lines through Channel::WriteBody. Whether a
// block is written depends on the option word of the write (SceneFileOptions),
// the channel's tag and its owner actor, through one function,
// ChannelBlockWritten. The keys sub-block is WriteKeysBlock's.
//
// Numbers go through SceneNumberText (no '+' in an exponent), so every
// written number reads back. A write leaves the channel as it was: names are
// translated into copies and mirrored keys are negated in a copy.
//
// No stream result is tested line by line: the stream keeps its first write
// error and answers false from every later write and from its close.
#pragma once

#include <cstdint>

#include "engine/channels/ChannelClassTable.h"

class Actor;
class Channel;
class FileStream;
class KeyTrack;

// Bits of the option word that the channel writers test.
inline constexpr uint32_t kWriteDepthMapsOfFigureProps = 0x2;  // depth-map blocks only for props of figures
inline constexpr uint32_t kWriteLibraryFile = 0x4;             // library-file mode
inline constexpr uint32_t kWriteCurrentPose = 0x10;            // one key: the value at the current frame
inline constexpr uint32_t kWriteFrameRange = 0x400;            // the keys of WriteFrameFirst..WriteFrameLast
inline constexpr uint32_t kWriteCustomGeometry = 0x800;        // custom-geometry exception
inline constexpr uint32_t kWriteFigureProps = 0x1000;          // figure-prop exception
inline constexpr uint32_t kWriteShapeOnly = 0x2000;            // no pose channels; shape channels always
inline constexpr uint32_t kWriteMorphsOnly = 0x10000;          // most classes write nothing
inline constexpr uint32_t kWriteMirroredRotations = 0x20000;   // rotateY, rotateZ keys negated in the range
inline constexpr uint32_t kWriteNoTranslations = 0x40000;      // no translate blocks
inline constexpr uint32_t kWriteDeformerSetup = 0x100000;      // deformer and body exceptions
inline constexpr uint32_t kWriteTaggedOnly = 0x200000;         // only tagged channels
inline constexpr uint32_t kWriteIkChannels = 0x400000;         // the list is written as "ikchannels"
inline constexpr uint32_t kWriteMorphsOfFigureProps = 0x2000000;  // morph targets only of props of figures

// The exceptions to library-file mode, each for an option word and the owner
// actor of a channel (none: false).
// 0x1000, and the owner is a prop that belongs to a figure.
bool FigurePropException(uint32_t options, const Actor* owner);
// 0x100000, and the owner is a deformer or zone prop, or exactly a base
// prop, that belongs to a figure.
bool DeformerException(uint32_t options, const Actor* owner);
// 0x800, and the owner's mesh is custom geometry held in the file.
bool CustomGeometryException(uint32_t options, const Actor* owner);

// True when a block of the rule is written under the option word for a
// channel of owner (the tag test aside). Never gives false.
bool ChannelBlockWritten(ChannelWriteRule rule, uint32_t options, const Actor* owner);
// The tag test (0x200000 writes only tagged channels), then the rule of the
// channel's class for the current option word.
bool ChannelBlockWritten(const Channel& channel);

// With 0x100000: true for a deformer-prop channel, and for any channel of a
// deformer or zone prop or of a base prop (whether or not it belongs to a
// figure). False without the bit.
bool IsDeformerSetupChannel(const Channel& channel, const Actor* owner);

// The keys sub-block of the channel (nothing without a key track): the
// static line, then the keys as the option word says (all of them, the value
// at the current frame, or the keys of the write range counted from its
// first frame), each followed by its flag lines.
void WriteKeysBlock(FileStream* stream, const Channel& channel);
// The lines after a key's "k" line: "sl", the interpolation ("spl", "lin"
// or "con", none without a flag), then "br" or "sm". Nothing for an index
// outside the keys.
void WriteKeyFlagLines(FileStream* stream, const KeyTrack& track, int32_t index);
