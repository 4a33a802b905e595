// The whole-scene writer: one top-level block of the scene text format,
// version 4.2, in the order the reader expects: the version block, the movie
// settings, the declarations of the universe-level actors and then of each
// figure, the data sections of the universe-level actors and then each
// figure's sections with its "figure" block, the document block, the sketch
// settings when the scene has them, the geometry-handler offset line and the
// closing brace.
#pragma once

#include <cstdint>

class FileStream;
class Scene;

// Alert of the message sink (kind 2, list 0, index 0) for a failed close.
inline constexpr int16_t kSceneCloseFailedAlert = 156;

// Writes scene to stream, an open stream for writing (OpenSceneStream), and
// closes it. With poseOnly every keys block is one key at frame 0 holding
// the current value. A figure set-up in progress is ended for the write and
// started again afterwards, once, whatever the result; the option word is
// left as it was found.
//
// True when every line was written and the close succeeded. On any failed
// write the rest is not written and the stream is abandoned and left open:
// the caller's close then discards it and the target stays as it was. A
// failed close is reported as alert kSceneCloseFailedAlert. After a
// success the file's compressed twin is removed (RemoveCompressedTwin).
bool WriteScene(Scene* scene, FileStream* stream, uint8_t poseOnly);
