// KeyTrack: the reference-counted keyframe track of a channel (or of an
// actor): keys of frame, interpolation flags and value, ordered by frame,
// one key per frame.
//
// First form: keys are set, found and read with linear interpolation between
// neighbours (the value of the first or last key outside them). Splines,
// quaternion resampling and fitting to the movie's frame count come with
// the key-track work.
#pragma once

#include <cstdint>

// Key flag bits.
inline constexpr uint32_t kKeySpline = 0x1;
inline constexpr uint32_t kKeyLinear = 0x2;
inline constexpr uint32_t kKeyConstant = 0x4;
inline constexpr uint32_t kKeyBreak = 0x8;
inline constexpr uint32_t kKeyInterpolationMask = kKeySpline | kKeyLinear | kKeyConstant;

// Track flag bits.
inline constexpr uint32_t kTrackStatic = 0x1;   // the channel holds one static value
inline constexpr uint32_t kTrackRetimed = 0x4;

struct KeyFrame {
    int32_t frame = 0;
    uint32_t flags = kKeySpline;
    float value = 0.0f;
};

class KeyTrack {
public:
    // A track with no keys and a use count of 1; null when it cannot be made.
    static KeyTrack* Create();
    void Retain() { ++useCount; }
    // Lowers the use count; the track goes at 0.
    void Release();

    int32_t KeyCount() const { return count; }
    // Key by index from 0; null outside.
    const KeyFrame* KeyAt(int32_t index) const;
    // Index of the key at frame, -1 when there is none.
    int32_t FindKey(int32_t frame) const;
    // Sets the key at frame (made when missing, spline interpolation). False
    // when the key array cannot grow.
    bool SetKey(int32_t frame, float value);
    // Removes the key at frame; false when there is none.
    bool DeleteKey(int32_t frame);
    // The value at a frame: linear between neighbouring keys, the nearest
    // key's value outside them, 0 without keys.
    float ValueAt(float frame) const;

    bool GetFlag0() const { return (flags & kTrackStatic) != 0; }
    void SetFlag0(bool on);
    void ClearRetimedFlag() { flags &= ~kTrackRetimed; }

    // The frame of the first key after frame, or frame itself.
    int32_t NextKeyFrame(int32_t frame) const;
    // The frame of the last key before frame, or frame itself.
    int32_t PreviousKeyFrame(int32_t frame) const;
    // Break flag of the key at frame; nothing without one.
    void SetBreakAtFrame(int32_t frame);
    void ClearBreakAtFrame(int32_t frame);
    // Interpolation of the keys in first..last: 1 spline, 2 linear, 4
    // constant (which also clears their breaks). Refused when locked.
    void SetRangeInterp(int32_t first, int32_t last, int32_t kind);
    // Moves the keys of fromFirst..fromLast onto toFirst..toLast (each new
    // frame computed as a float and truncated after adding 0.49) and sets
    // the re-timed flag. Nothing when the track is re-timed or static
    // already, or locked. Keys that land on one frame keep the one that
    // came last in frame order.
    void RetimeRange(int32_t fromFirst, int32_t fromLast, int32_t toFirst, int32_t toLast);
    // Value of the key at frame; refused when locked or there is no key.
    void SetValueAtFrame(int32_t frame, float value);

    uint8_t changed = 0;
    uint8_t locked = 0;
    uint32_t flags = 0;
    int32_t useCount = 1;

private:
    KeyTrack() = default;
    ~KeyTrack();

    KeyFrame* keys = nullptr;  // DynArray, ordered by frame
    int32_t count = 0;
};
