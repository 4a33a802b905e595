// The top-level "figure" block: gathers actors declared earlier in the file
// into a figure (root, parent links, welded seams, linked parameters), and
// holds the figure's flags, display settings, own material values, startup
// script, inverse-kinematics chains and materials.
#pragma once

#include <cstdint>

class Actor;
class FileStream;
class KeywordReader;

// Sent to the scene's owner after each figure block.
inline constexpr int32_t kFigureBlockReadMessage = 1038;
// Entry of the reader's message list shown once after a block that refused
// a line ("%s": the first such line); the rest of the block is read.
inline constexpr int16_t kFigureLineRefusedMessage = 58;

// The block handler. The figure is the cached one when given; else, while
// SceneFileOptions has 0x1, the scene's current figure when it has one;
// else a new figure, which takes the figure-resource file the file named.
// After the block the current figure's bounding box (when it has a root)
// and its chains' goal channels are updated and the scene's owner is told.
// A "root", "addChild" or "weld" line naming a part outside the figure (or
// of another figure), a second root outside library reads, or a link that
// would make a part its own ancestor, is refused and reported.
// Returns the figure (null only when none could be had).
void* ReadFigureBlock(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                      void* cached);

// Reads an object name line of the figure and chain blocks: the actor a
// section of the file being read declared under that name, or null.
Actor* ReadDeclaredActor(const KeywordReader* reader, FileStream* stream);
