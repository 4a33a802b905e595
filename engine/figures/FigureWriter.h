// Writing figures in the scene text format: the declaration block of an
// actor (its kind, name and geometry lines), a figure's declarations, and
// its data with the "figure" block, with the one-line writers of that block
// and the list callbacks of the scene and library writers. What is written
// depends on the option word (SceneFileOptions); the bits tested here are
// below, the others belong to the section and channel writers.
//
// Names are translated into copies: a write leaves the figure as it was.
#pragma once

#include <cstdint>

class Actor;
class Channel;
class Figure;
class FileStream;

// The option bits are the channel and section writers' (ChannelWriter.h,
// ActorSectionWriter.h): with 0x4, 0x800 declares body parts of custom
// geometry, 0x1000 props (and the block holds only their "addChild" lines),
// 0x100000 deformer, zone and base props.

// Actor flag: the actor is never written.
inline constexpr uint32_t kActorNeverWritten = 0x40;

// The declaration block: "<kind> <internal name>\n\t{\n", the geometry
// lines, "\n\t}\n"; nothing for an actor the option word leaves out.
void WriteActorHeader(Actor* actor, FileStream* stream);

// The per-actor lines of the figure block (list-walk form).
// "addChild" with the actor and its parent, for every actor but the root of
// the figure being written that has a parent and that the option word
// admits.
void WriteAddChildLine(Actor* actor, FileStream* stream);
// A "linkParms" line for every channel that has a linked channel.
void WriteActorLinkLines(Actor* actor, FileStream* stream);
void WriteChannelLinkLine(Channel* channel, FileStream* stream);
// A "weld" line for every actor welded to this one.
void WriteWeldLines(Actor* actor, FileStream* stream);
// "addChildProp" for a prop, "addChild" for a deformer, zone or base prop,
// and the declaration block of a deformer, zone or base prop alone.
void WriteAddChildPropLine(Actor* actor, FileStream* stream);
void WriteDeformerAddChildLine(Actor* actor, FileStream* stream);
void WriteDeformerPropHeader(Actor* actor, FileStream* stream);

// The scene and library writers' figure steps: nothing for a figure without
// actors; a failed block sets the writer's failure flag.
void WriteFigureDeclarationsCallback(Figure* figure, FileStream* stream);
void WriteFigureDataCallback(Figure* figure, FileStream* stream);
