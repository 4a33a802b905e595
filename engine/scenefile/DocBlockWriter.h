// Writer of the "doc" block: the view size, the document display mode and
// options, the colours, the universe-level actors, cameras and lights, the
// root actor, the camera roles and the camera in use, the picked actor, the
// cameras of the layout regions, the background picture, the animation sets
// and the startup script.
#pragma once

#include <cstdint>

#include "engine/fileio/SceneNumberText.h"

class Actor;
class FileStream;
class Scene;

// The block. -1 when the startup-script line failed (the closing brace is
// then not written), otherwise 0; the other lines are not checked.
int32_t WriteDocBlock(Scene* scene, FileStream* stream);

// The "addActor", "addCamera" or "addLight" line of a universe-level actor;
// nothing for a mirror, an actor its figure lists, or an untagged actor
// under the tagged write.
void WriteDocActorLine(Actor* actor, FileStream* stream);

// A colour component (65535 full) as written: the shortest number of at
// most six significant digits that the block's reader turns back into the
// same value ("1", "0.5", "0" for 65535, 32767, 0).
SceneNumberText DocColorText(uint16_t value);
