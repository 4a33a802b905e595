// BVH motion applied to a figure: the joints mapped onto body parts, each
// joint's transform carried over to its part frame by frame as rotation,
// translation and scale keys, and the import driver that reads a BVH file
// onto the scene's current figure.
//
// Mapping (BvhMotion::MapJointsToFigure, BvhJointMapping.cpp): a joint whose
// name is one of the capture systems' aliases ("Hips", "lfemur", "Left
// Thigh" ...) is looked up as the standard part names of its alias row, the
// localised form first; any other joint by its own name, then by the
// canonical form of that name when it is a localised part name. A lookup
// takes the first actor of the figure's list whose display name equals the
// name or whose internal name matches it ignoring an instance suffix. Names
// are compared whole whatever their length. A mapped joint gets the rotation
// that turns its part's rest direction (origin to end point) onto its own
// rest bone direction (its end offset), except the joints that drive the
// hip, chest, head and feet, and directions that nearly agree (within about
// 2.6 degrees) or nearly oppose (beyond about 154 degrees).
//
// Applying keeps one motion frame per movie frame, from the movie's current
// frame on, whatever frame time the file gives.
#pragma once

#include <cstdint>

#include "engine/math/Matrix4.h"
#include "engine/scenefile/BvhMotion.h"

class Actor;
class FileStream;
class Figure;
class Scene;

// Results of ApplyBvhMotion and ImportBvhMotion (beside the reader's).
inline constexpr int32_t kBvhApplyOk = 0;
inline constexpr int32_t kBvhApplyNoFigure = -20;     // no motion, no figure, or a figure without root
inline constexpr int32_t kBvhApplyNoMovie = -21;      // no current movie to key into
inline constexpr int32_t kBvhApplyMovieRefused = -22; // the movie cannot hold the motion's frames

// Import mode that exchanges the file's X and Z axes.
inline constexpr int32_t kBvhImportExchangeAxes = 2;

// Angles whose size is below this (degrees) are keyed as 0.
inline constexpr float kBvhTinyAngle = 0.00001f;

// The starting range of a height measurement: empty.
struct BvhHeightRange {
    float lowest = 10000.0f;
    float highest = -10000.0f;
};

// The list predicate of the mapping's lookups: the actor's display name
// equals name, or its internal name equals name once both are cut at their
// last ':'.
bool ActorMatchesAnyName(const Actor* actor, const char* name);

// Widens range by the end-point height (y) of actor and every actor below
// it. The walk keeps its own stack.
void WidenEndPointHeightRange(Actor* actor, BvhHeightRange* range);

// Re-expresses m, the transform of a mapped joint for the current frame, for
// its body part: the 3x3 part becomes alignment x m, times the parent
// joint's inverse alignment when the joint has a parent; the translation row
// is kept.
void AlignBvhJointMatrix(const BvhJoint* joint, Matrix4& m);

// degrees, or 0 when its size is below kBvhTinyAngle.
float ClampTinyBvhAngle(float degrees);

// Maps the motion onto the figure (quiet: no reports of unmapped joints) and
// keys every mapped part at the movie frames start to start + frame count - 1,
// start being the current frame; the movie grows to hold them and is put
// back at start. Chains are engaged around the pass (messages 1117 before,
// 1288 and 1072 after, through the scene). With continuousAngles each
// frame's angles stay nearest the part's angles of the frame before.
// Returns kBvhApplyOk, or an error status with nothing keyed: no motion or
// figure root, no current movie, or a movie that cannot grow to
// start + frame count frames.
int32_t ApplyBvhMotion(Figure* figure, BvhMotion* motion, bool continuousAngles, bool quiet);

// Reads a BVH file from stream into motion and applies it to the scene's
// current figure, with continuous angles while the Alt key is held. mode
// kBvhImportExchangeAxes exchanges the file's X and Z axes; frameOption is
// the motion's scale mode. The import owns motion: it is freed on every path.
// Without a current figure nothing is read or applied (kBvhApplyNoFigure).
// Otherwise the figure receives what was read; the result is the apply's
// error when it failed, else the reader's status.
int32_t ImportBvhMotion(Scene* scene, FileStream* stream, BvhMotion* motion, int32_t mode, int32_t frameOption,
                        bool quiet);
