// BvhMotion: a motion-capture file in the BVH format (a HIERARCHY of nested
// joints with offsets and channel lists, then a MOTION section of one line of
// channel values per frame), read into a list of BvhJoint records, and the
// per-frame set-up that turns one frame's values into each joint's local,
// world and relative transforms.
//
// Reading is bounded by the file's content: every array grows with the data
// actually read (a "Frames:" count sizes nothing), and a line may be up to
// kBvhLineLimit characters (a longer one stops the read). Joints nest as
// deep as the file says: no pass over the joints recurses or walks a
// joint's ancestors, so each costs one step per joint. Problems that let
// the read go on are reported through the message sink (string list 1031);
// problems that stop it give an error status, keep what was read so far,
// and are reported too.
//
// Frame values are kept row by row, one row per frame line read, holding the
// values that line gave (surplus values are dropped); a value that a short
// line did not give reads as 0. Each word of a frame line is read as atof
// reads it in the "C" locale ("1.5abc" is 1.5, "abc" is 0). A channel knows
// its column in the rows.
#pragma once

#include <cstdint>

#include "engine/math/Matrix4.h"
#include "engine/math/Vec3.h"
#include "engine/port/GrowArray.h"

class Actor;
class FileStream;
class Figure;

// Channel kinds, from the channel name on a CHANNELS line. With the axis
// mode, the X and Z names exchange their kinds (kBvhXposition <->
// kBvhZposition and so on).
inline constexpr int8_t kBvhXposition = 1;
inline constexpr int8_t kBvhYposition = 2;
inline constexpr int8_t kBvhZposition = 3;
inline constexpr int8_t kBvhXrotation = 4;
inline constexpr int8_t kBvhYrotation = 5;
inline constexpr int8_t kBvhZrotation = 6;
inline constexpr int8_t kBvhXscale = 7;
inline constexpr int8_t kBvhYscale = 8;
inline constexpr int8_t kBvhZscale = 9;
inline constexpr int8_t kBvhAscale = 10;   // read, no effect
inline constexpr int8_t kBvhUnknown = 11;  // any other name: read, no effect

// Results of BvhMotion::Read.
inline constexpr int32_t kBvhReadOk = 0;
inline constexpr int32_t kBvhReadNoStream = -1;        // the stream is null
inline constexpr int32_t kBvhReadLineTooLong = -2;     // a line longer than kBvhLineLimit
inline constexpr int32_t kBvhReadNoName = -3;          // a ROOT or JOINT line without a name
inline constexpr int32_t kBvhReadBadFrameCount = -5;   // "Frames:" without a number
inline constexpr int32_t kBvhReadTruncated = -6;       // the file ends before the last frame line
inline constexpr int32_t kBvhReadStreamError = -7;     // the stream ended by an error
inline constexpr int32_t kBvhReadNoMemory = -108;      // an allocation failed

// Limits of the reader.
inline constexpr int32_t kBvhLineLimit = 1 << 20;  // characters of one line, its end not counted
inline constexpr int32_t kBvhNameChars = 1023;     // a longer joint name is cut

// Indices of the reader's messages in string list 1031. 65 carries the line
// number at which a read stopped, 66 the number of a line that was skipped,
// 68 the first line with a frame value that is no finite number (reported
// once a file), 69 the line of a negative "Frames:" count.
inline constexpr int16_t kBvhMessageNoJointMemory = 45;
inline constexpr int16_t kBvhMessageFewChannels = 46;
inline constexpr int16_t kBvhMessageEndSiteOffset = 47;
inline constexpr int16_t kBvhMessageMissingFrames = 48;
inline constexpr int16_t kBvhMessageFewValues = 49;
inline constexpr int16_t kBvhMessageReadStopped = 65;
inline constexpr int16_t kBvhMessageLineSkipped = 66;
inline constexpr int16_t kBvhMessageNoNumber = 68;
inline constexpr int16_t kBvhMessageNegativeFrames = 69;
// A joint that drives no part of the figure; its name goes in at the "%s".
inline constexpr int16_t kBvhMessageUnmappedJoint = 63;

// Scale mode of raw transforms: joint transforms are applied unaligned and
// unscaled, and their scale goes to the scale channels.
inline constexpr int32_t kBvhScaleModeRaw = 2;

// One channel of a joint.
struct BvhChannel {
    int32_t column = 0;  // index of its value in a frame row
    int8_t kind = kBvhUnknown;
};

// One ROOT or JOINT. A new joint has no parent, name, channels or mapped
// actor, identity matrices, and zero vectors; its position and end point
// start at the parent's position, as if its offset were 0.
struct BvhJoint {
    Vec3 offset;
    Vec3 endOffset;  // the offset of the last child joint read, or of the End Site
    BvhJoint* parent = nullptr;
    BvhJoint* next = nullptr;
    BvhJoint* previous = nullptr;
    char* name = nullptr;  // heap copy, at most kBvhNameChars characters
    GrowArray channels;    // BvhChannel entries in CHANNELS order
    int32_t channelCount = 0;
    Matrix4 localTransform;
    Matrix4 relativeTransform;
    Matrix4 worldTransform;
    // After reading: the rest position (the offsets summed up the chain) and
    // position plus end offset. After ComputeJointTransforms: the world
    // position and the end offset through the world transform.
    Vec3 position;
    Vec3 endPoint;
    Actor* mappedActor = nullptr;
    Matrix4 alignment;
    Matrix4 alignmentInverse;

    const BvhChannel& Channel(int32_t i) const { return static_cast<const BvhChannel*>(channels.data)[i]; }
};

class BvhMotion {
public:
    BvhMotion();
    ~BvhMotion();
    BvhMotion(const BvhMotion&) = delete;
    BvhMotion& operator=(const BvhMotion&) = delete;

    // Reads a whole BVH file from the stream, appending its joints to the
    // list. Returns kBvhReadOk or one of the error statuses above; after an
    // error, what was read before it stays.
    int32_t Read(FileStream* stream);
    // Selects frame number (1-based): current frame = number - 1, clamped to
    // [0, frame count - 1] (0 without frames).
    void SetFrame(int32_t number);
    // Local and world transforms, positions and end points of every joint
    // for the current frame; relative transforms become the local ones.
    void ComputeJointTransforms();
    // Relative transforms: a joint whose parent has no mapped actor chains
    // its local transform over its ancestors up to (not including) the first
    // mapped one; the others keep their local transform. One product per
    // joint: the parent's relative transform, made first, holds the chain.
    void ComputeRelativeTransforms();
    // Gives every joint the body part of the figure that it drives (null
    // when none) and the alignment that turns the part's rest direction onto
    // the joint's (BvhFigureMotion.h). Unless quiet, each joint left without
    // a part is reported.
    void MapJointsToFigure(Figure* figure, bool quiet);
    // Frees every joint; the list is empty afterwards. The frame rows stay.
    void FreeJoints();
    void SetFrameTime(float seconds) { frameTime = seconds; }

    // Allocates a joint at the list's end (null when memory runs out).
    BvhJoint* NewJoint();
    // Replaces the joint's name by a heap copy of length characters of text,
    // cut to kBvhNameChars. False when memory runs out.
    bool SetJointName(BvhJoint* joint, const char* text, int32_t length);
    // Appends a channel of the kind that name gives under the current axis
    // mode; its column follows every channel already in the motion. False
    // when memory runs out (OutOfMemoryFlag is set).
    bool AddJointChannel(BvhJoint* joint, const char* name, int32_t length);
    static void FreeJoint(BvhJoint* joint);
    // Unlinks and frees the last joint.
    void DropLastJoint();

    // The kind of a channel name under an axis mode.
    static int8_t ChannelKind(const char* name, int32_t length, bool exchangeAxes);
    // The value of column in frame (0-based): 0 when the frame or the value
    // was not read.
    float FrameValue(int32_t frame, int32_t column) const;

    BvhJoint* firstJoint = nullptr;
    BvhJoint* lastJoint = nullptr;
    int32_t frameCount = 0;  // frame lines read
    float frameTime = 1.0f / 30.0f;
    int32_t currentFrame = 0;
    // The y range of the joints' end points after reading (y is taken as up
    // whatever axis the file uses).
    float lowestEndPointHeight = 10000.0f;
    float highestEndPointHeight = -10000.0f;
    uint8_t axisMode = 0;   // exchange the file's X and Z axes
    int32_t scaleMode = 1;  // kBvhScaleModeRaw: raw transforms, not scaled to the figure
    int32_t channelTotal = 0;  // channels of every joint: the columns of a full row

private:
    friend class BvhReader;
    struct FrameRow {
        uint32_t first = 0;  // index of its first value
        uint32_t count = 0;  // values the line gave, at most channelTotal
    };
    // Drops every frame row.
    void ClearFrames();
    // Starts a new row; false when memory runs out.
    bool BeginFrameRow();
    // Appends a value to the last row; false when memory runs out.
    bool AppendFrameValue(float value);

    GrowArray frameRows_;    // FrameRow per frame line read
    GrowArray frameValues_;  // floats, row after row
};
