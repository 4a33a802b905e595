// BVH motion export: the animation of the current figure, or of every figure
// under one world root, baked frame by frame and written as BVH text (a
// HIERARCHY section of nested joints, then a MOTION section of one line of
// channel values per frame).
//
// Only body parts (0x00040003) and plain props (0x000C0006) become joints;
// every other actor, and the one named "GROUND" (ignoring a ':' suffix), is
// left out with its whole subtree. Both writers walk the actor tree with a
// stack of their own, in the same depth-first order, so each actor's values
// follow the order of its CHANNELS line.
//
// Modes:
// - kBvhExportRotations (1): the current figure; its top parts are ROOTs
//   with six channels (their position, less the figure's lowest end point,
//   and three rotations), every other joint has its three rotations.
// - kBvhExportScene (2): every figure (and plain prop) under "WORLD_ROOT";
//   names keep their ':' suffix and have their spaces turned into
//   underscores; each joint has nine channels (position, rotations, scale)
//   from its transform relative to its parent.
// - any other value: full transforms of the current figure, nine channels
//   per joint; ROOT values are written with "%f", the others with "%.5g".
//
// The rotation channels of a joint are named last-applied first, so a BVH
// reader composing them in CHANNELS order rebuilds the actor's rotation.
// Lines are indented one tab per level up to kBvhExportMaxIndent levels;
// deeper joints keep that indentation, so the text stays linear in the
// number of joints.
#pragma once

#include <cstddef>
#include <cstdint>

class Actor;
class FileStream;
class Scene;

inline constexpr int32_t kBvhExportRotations = 1;
inline constexpr int32_t kBvhExportScene = 2;
inline constexpr int32_t kBvhExportFullTransforms = 0;

// Results of ExportBvhMotion.
inline constexpr int32_t kBvhExportOk = 0;
inline constexpr int32_t kBvhExportNoFigure = -30;     // no scene, or no current figure outside the scene mode
inline constexpr int32_t kBvhExportNoMovie = -31;      // no current movie settings
inline constexpr int32_t kBvhExportNotOpened = -32;    // the file cannot be opened for writing here
inline constexpr int32_t kBvhExportWriteFailed = -33;  // a write or the close failed
inline constexpr int32_t kBvhExportNoMemory = -108;

// Levels of indentation written at most.
inline constexpr int32_t kBvhExportMaxIndent = 256;

// The scale of a figure without a measurable height: 72 / 0.69 in single
// precision.
inline constexpr float kBvhExportDefaultScale = 104.347824f;

// What both writers share.
struct BvhExportContext {
    int32_t depth = 0;  // level of the actor being written; 0 writes a ROOT
    FileStream* output = nullptr;
    float scale = 1.0f;             // applied to offsets and, in mode 1, to ROOT positions
    float lowestHeight = 10000.0f;  // subtracted from ROOT heights in mode 1
    float highestHeight = -10000.0f;
    int32_t mode = kBvhExportFullTransforms;
};

// True for an actor that the writers export (with its subtree).
bool IsBvhExportedActor(const Actor* actor);

// Copies name into buffer (size bytes, always terminated, cut to fit) and
// cuts the copy at its last ':'.
void CopyNameWithoutSuffix(const char* name, char* buffer, size_t size);

// Writes the ROOT (depth 0) or JOINT block of actor with its descendants;
// nothing for an actor that is not exported. context->depth comes back as
// it was. False when a write failed.
bool WriteBvhHierarchy(Actor* actor, BvhExportContext* context);
// Writes the current frame's values of actor and its descendants; after a
// ROOT's subtree, the line end. False when a write failed.
bool WriteBvhMotion(Actor* actor, BvhExportContext* context);

// Exports the scene's animation in mode to path (a Windows path; a relative
// one is taken in the engine current folder). Outside the scene mode a
// current figure is needed: without one nothing is opened or written
// (kBvhExportNoFigure). The file must lie inside the writable folders
// (kBvhExportNotOpened otherwise); it is replaced only when every line was
// written and the close succeeded, and no temporary file stays behind.
//
// The movie's frames are keyed for the exported figures first, and the
// figures' inverse-kinematics chains are engaged over the movie for the
// writing. On every path, failures included, the chains are released and
// the movie is put back at the frame it was at (truncated).
int32_t ExportBvhMotion(Scene* scene, const char* path, int32_t mode);

// ExportBvhMotion onto stream, a stream open for writing (OpenStream). On
// success the stream is closed; on any failure it is abandoned and left
// open, so that the caller's close discards it and its target stays as it
// was.
int32_t ExportBvhMotionToStream(Scene* scene, FileStream* stream, int32_t mode);
