// KeyTrack: the reference-counted keyframe track of a channel (or of an
// actor's key summary). Keys hold a frame, interpolation flags, a shape value
// "sl" and the channel value at that frame; they stay in strictly increasing
// frame order, one per frame, and the first key always stands at frame 0.
//
// ValueAt turns a frame into a value: constant, linear or spline
// interpolation by the flags of the key that starts the segment. Spline runs
// are KeySpline segments, built when first needed after an edit and reused
// until the next edit sets `changed`. The movie (CurrentMovieInfo) gives the
// frame count n; the current scene's "loopInterpolation" option makes the
// keys wrap from the last movie frame back to the first.
//
// A second facility fills a per-frame table of values from the keys (the
// value-table operations, KeyTrackTables.cpp).
//
// Every editing operation does nothing on a locked track. Index operations
// ignore indices outside the keys; frame operations ignore frames without a
// key.
#pragma once

#include <cstdint>

class FileStream;
class KeySpline;

// Key flag bits: the interpolation from this key to the next (one of the
// first three), and the spline break.
inline constexpr uint32_t kKeySpline = 0x1;
inline constexpr uint32_t kKeyLinear = 0x2;
inline constexpr uint32_t kKeyConstant = 0x4;
inline constexpr uint32_t kKeyBreak = 0x8;
inline constexpr uint32_t kKeyInterpolationMask = kKeySpline | kKeyLinear | kKeyConstant;

// Track flag bits.
inline constexpr uint32_t kTrackStatic = 0x01;  // the channel reports its stored value; no new keys
inline constexpr uint32_t kTrackInterpStyleLocked = 0x02;  // range operations keep interpolation bits
inline constexpr uint32_t kTrackRetimed = 0x04;      // RetimeKeys ran; refused until ClearRetimed
inline constexpr uint32_t kTrackQuaternion = 0x08;   // rotation channel with quaternion keys
inline constexpr uint32_t kTrackLocked = 0x10;       // no edit accepted

// Result of AddKey and SetOrAddKey when the track refuses the key.
inline constexpr int32_t kKeyRefused = -1;
// Longest "NUMKEYS" word read by ReadInterpInfo.
inline constexpr uint32_t kInterpInfoWordBytes = 65;

struct KeyFrame {
    int32_t frame = 0;
    uint32_t flags = kKeySpline;
    float sl = 1.0f;
    float value = 0.0f;
};

class KeyTrack {
public:
    // A new track holding the default key (frame 0, spline, sl 1.0, value
    // 0.0) with one reference held by the caller; null when it cannot be
    // made.
    static KeyTrack* Create();

    KeyTrack();
    virtual ~KeyTrack();
    KeyTrack(const KeyTrack&) = delete;
    KeyTrack& operator=(const KeyTrack&) = delete;

    // Ensure keys at first and last (AddKey), then, unless interpStyleLocked,
    // give every key between them the interpolation; the breaks of the keys
    // after first up to last are cleared. Nothing when either key is refused.
    virtual void SetRangeSpline(int32_t first, int32_t last);
    virtual void SetRangeLinear(int32_t first, int32_t last);
    // A key at frame holding the value there (flags and sl copied from the
    // key before it, break cleared); an existing key's index unchanged.
    // kKeyRefused when static, locked or out of memory.
    virtual int32_t AddKey(int32_t frame);
    // Never frame 0 nor the only key.
    virtual void DeleteKeyAtFrame(int32_t frame);
    virtual void AddRef() { ++refCount; }
    // Drops one reference; the track is destroyed at 0 or below.
    virtual void Release();
    virtual void ClearKeyFlags(int32_t index);
    virtual void ClearKeyInterp(int32_t index);
    // Index of the key at frame, -1 when none.
    virtual int32_t IndexOfFrame(int32_t frame) const;
    // Break bit of a spline key.
    virtual void SetBreak(int32_t index);
    // Fits the keys to a movie of n frames (n below 1 counts as 1): keys at
    // frames >= n are deleted, except that the last of them moves to n - 1
    // when the key before it lies below n - 1.
    virtual void FitToFrameCount(int32_t n);
    // Value table of frameCount entries from the keys, then clamped.
    virtual void BakeValues(float* table, int32_t frameCount, float min, float max, bool clampMin, bool clampMax);
    // After FitToFrameCount to the movie: the first key frame after frame,
    // or frame itself.
    virtual int32_t NextKeyFrame(int32_t frame);
    virtual int32_t PreviousKeyFrame(int32_t frame);
    // The INTERPINFO lines; a failed write sets the writers' error flag and
    // stops.
    virtual void WriteInterpInfo(FileStream* stream) const;
    // Reads the INTERPINFO lines after the keyword: 0, or -1 when a number
    // is missing, the count is below 1, or the frames do not rise strictly
    // from 0; the track is then left as it was. Key values stay by index
    // (0.0 for keys beyond the old count): they come from the keys block.
    virtual int32_t ReadInterpInfo(FileStream* stream);
    virtual void FillSplineSegment(int32_t first, int32_t last, float* table, int32_t frame);
    virtual void FillLinearSegment(int32_t first, int32_t last, float* table, int32_t frame);
    virtual void FillConstantSegment(int32_t first, int32_t last, float* table, int32_t frame);
    virtual void SetKeySl(int32_t index, float sl);
    virtual void SetSlAtFrame(int32_t frame, float sl);
    // sl at a key; linear between keys; 1.0 after the last key.
    virtual float SlAt(int32_t frame) const;
    virtual void SetKeyInterp(int32_t index, uint32_t bits);
    virtual void SetInterpAtFrame(int32_t frame, uint32_t bits);
    // Index of the key at or before frame: -1 before the first key or
    // without keys.
    virtual int32_t IndexAtOrBefore(int32_t frame) const;
    // 0 for an index outside the keys.
    virtual uint32_t KeyFlags(int32_t index) const;
    virtual uint32_t FlagsAtFrame(int32_t frame) const;
    virtual void SetRangeConstant(int32_t first, int32_t last);
    // kind 1 spline, 2 linear, 4 constant; other kinds are ignored.
    virtual void SetRangeInterp(int32_t first, int32_t last, int32_t kind);
    virtual void SetBreakAtFrame(int32_t frame);
    virtual void FillWithCurrentFrame(int32_t first, int32_t last, float* table, int32_t frame);
    virtual void SetStatic(bool on);
    virtual bool IsStatic() const { return (flags & kTrackStatic) != 0; }
    virtual void FillAfterLastKey(float* table);
    virtual void ComputeValueTable(float* table);
    virtual void ClearBreak(int32_t index);
    virtual void ClearBreakAtFrame(int32_t frame);
    virtual void ClearRetimed() { flags &= ~kTrackRetimed; }
    // Moves the keys of a..b onto c..d (see KeyTrack.cpp). Refused when
    // retimed, static or locked, for a negative frame and for b < a or d < c.
    virtual void RetimeKeys(int32_t a, int32_t b, int32_t c, int32_t d);
    virtual void RetimeTable(float* table, int32_t a, int32_t b, int32_t c, int32_t d);
    virtual bool IsLinearAt(int32_t frame) const;
    virtual bool IsSplineAt(int32_t frame) const;
    virtual bool IsConstantAt(int32_t frame) const;
    virtual bool IsBreakAt(int32_t frame) const;

    void ToggleBreakAtFrame(int32_t frame);
    void RemoveKeysInRange(int32_t first, int32_t last);
    void AddKeysInRange(int32_t first, int32_t last);
    void KeepFirstKeyOnly();
    void RecomputeFrame(float* table, int32_t frame);
    // The record of the key at frame onto the key at the movie's current
    // frame (that key keeps its frame).
    void CopyKeyFrom(int32_t frame);
    int32_t GetKeyCount() const { return count; }
    // The key by index from 0; a default record outside the keys.
    KeyFrame GetKey(int32_t index) const;
    void SaveKeys();
    void RestoreKeys(bool swap);
    void CopyKeysFrom(KeyTrack* other, bool withAttributes);
    void CatmullRomAt(float* table, int32_t index, int32_t frame, bool toEnd);
    float ValueAt(float frame);
    // Sets the key at frame to value, or inserts one (created 1). Returns
    // its index, kKeyRefused when locked, static or out of memory.
    int32_t SetOrAddKey(int32_t frame, float value, int32_t* created);
    void BuildSplines();
    float SplineValueAt(float frame) const;

    // Access for the channel layer.
    int32_t KeyCount() const { return count; }
    // Key by index from 0; null outside.
    const KeyFrame* KeyAt(int32_t index) const { return index >= 0 && index < count ? &keys[index] : nullptr; }
    int32_t FindKey(int32_t frame) const { return IndexOfFrame(frame); }
    // Stores value at frame whatever the track flags (the channel's own
    // writes): the key is made when missing. False when it cannot be stored.
    bool SetKey(int32_t frame, float value);
    // DeleteKeyAtFrame; true when a key went.
    bool DeleteKey(int32_t frame);
    // Value of the key at frame; nothing when locked or without a key.
    void SetValueAtFrame(int32_t frame, float value);
    bool GetFlag0() const { return IsStatic(); }
    void SetFlag0(bool on) { SetStatic(on); }
    void ClearRetimedFlag() { ClearRetimed(); }
    // The movie's re-timing of a frame range: RetimeKeys.
    void RetimeRange(int32_t fromFirst, int32_t fromLast, int32_t toFirst, int32_t toLast) {
        RetimeKeys(fromFirst, fromLast, toFirst, toLast);
    }
    bool IsLocked() const { return (flags & kTrackLocked) != 0; }
    void SetLocked(bool on);
    const KeySpline* FirstSpline() const { return splines; }
    // Every edit of the keys sets `changed` and advances editSerial, which
    // caches built from the keys compare against.
    void NoteEdit() {
        changed = 1;
        ++editSerial;
    }

    int32_t count = 0;
    KeyFrame* keys = nullptr;  // DynArray of exactly count records
    int32_t savedCount = 0;
    KeyFrame* savedKeys = nullptr;  // DynArray, or null
    int32_t refCount = 0;
    uint32_t flags = 0;
    int32_t tableFrameCount = 1;
    KeySpline* splines = nullptr;
    uint8_t changed = 0;
    uint32_t editSerial = 0;

private:
    // Grows or shrinks keys to n records; false (keys unchanged) on failure.
    bool ResizeKeys(int32_t n);
    // Inserts key at index; false on failure.
    bool InsertKeyAt(int32_t index, const KeyFrame& key);
    void RemoveKeyAt(int32_t index);
    // The default key on an empty track.
    bool EnsureDefaultKey();
    void FreeSplines();
    void SetRange(int32_t first, int32_t last, uint32_t bits);
    // Value-table helpers.
    bool InTable(int32_t frame) const { return frame >= 0 && frame < tableFrameCount; }
    void FillRuns(float* table, int32_t frame, int32_t onlyRunOf);
    void FillRunAt(int32_t first, int32_t last, float* table, int32_t frame);

    int32_t fillDepth = 0;  // spline fills nested through RecomputeFrame
};

// Frame count of the current movie; 0 without one.
int32_t KeyTrackMovieFrameCount();
// The current scene's "loopInterpolation" option.
bool KeyTrackLoopInterpolation();
