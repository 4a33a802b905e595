// Channel: a named, animatable float parameter owned by an actor: initial
// value, limits (clamped to when forced per channel or by the document's
// "useLimits"), two scale factors, a reference-counted key track, value
// operations, a static value, a flags word and a kind number.
//
// The value at a frame comes from the key track (the stored `value` while the
// track is static), combined with the value operations, then clamped. Setting
// a value writes a key at the current frame (truncated). Every concrete class
// is described by one row of the channel class table (ChannelClassTable.h),
// which the constructor finds by type code: the row gives the display colour,
// the dial step and the display scale.
//
// The current frame and frame count always come from the current movie
// settings (CurrentMovieInfo).
#pragma once

#include <cstdint>

#include "engine/math/Vec3.h"
#include "engine/port/ObjList.h"
#include "engine/scene/SceneObject.h"

class Actor;
class FileStream;
class KeyTrack;
class ValueOperation;
struct ChannelClassInfo;
struct Geometry;

// A channel's value operations (ValueOperation pointers), 1-based, applied in
// list order on every read.
class ValueOperationList : public ObjList {};

// Channel flag bits.
inline constexpr uint32_t kChannelHidden = 0x1;
inline constexpr uint32_t kChannelDeleteAfterApply = 0x2;
inline constexpr uint32_t kChannelForceLimits = 0x4;
inline constexpr uint32_t kChannelDriver = 0x8;
inline constexpr uint32_t kChannelHandPoseSetup = kChannelDriver;
inline constexpr uint32_t kChannelTagged = 0x40;
inline constexpr uint32_t kChannelTwinCopy = 0x100;
inline constexpr uint32_t kChannelHasStaticValue = 0x200;
inline constexpr uint32_t kChannelSuppressApply = 0x400;
inline constexpr uint32_t kChannelMadeStaticBySetup = 0x800;

inline constexpr float kChannelDefaultMin = -100000.0f;
inline constexpr float kChannelDefaultMax = 100000.0f;
inline constexpr uint32_t kChannelDefaultColour = 0xFFFFFFFF;
inline constexpr int32_t kChannelResampleWindow = 100;
inline constexpr float kChannelDefaultStep = 0.01f;

// Kinds the base class acts on.
inline constexpr int32_t kKindRotateX = 1;
inline constexpr int32_t kKindRotateZ = 3;
inline constexpr int32_t kKindTranslateX = 4;
inline constexpr int32_t kKindTranslateZ = 6;
inline constexpr int32_t kKindScaleX = 7;
inline constexpr int32_t kKindScaleZ = 9;
inline constexpr int32_t kKindScale = 10;

// Scene flag of the figure set-up (bones) mode, and the reader option that
// says geometry is not loaded.
inline constexpr uint32_t kSceneBonesMode = 0x2000;
inline constexpr uint32_t kReaderOptionNoGeometry = 0x10000000;

// ReadLegacyValues results.
inline constexpr int32_t kLegacyReadFailed = -1;

// A per-channel object of the interface; its operations do nothing here.
class ChannelWalker {
public:
    virtual ~ChannelWalker() = default;
    virtual void Begin() {}
    virtual void Step() {}
    virtual void End() {}
};

class Channel : public SceneObject {
public:
    // The family start with no scene: limits ±100000, scales 1, clamp bytes
    // 1, no track; the display colour from the class table row of code.
    Channel(TypeCode code, EngineOwner* owner);
    // Frees the caches and the walker, releases the key track, deletes every
    // value operation and the list, then unlinks (ListOwnerBase).
    ~Channel() override;

    // Drops op from the value-operation list and a going linked channel.
    void RemoveDependant(ListOwnerBase* object) override;

    // Owner actor and its scene, both names, tag, kind and flags; limits and
    // scales reset; a new key track with one key at frame 0. False when the
    // track cannot be made (the channel then has none).
    virtual bool Init(const char* name, int32_t tag, int32_t kind, Actor* actor, uint32_t initialFlags);
    // Display name; marks the scene's names changed (0x100).
    virtual void SetName(const char* name);
    virtual void SetInternalName(const char* name);
    virtual void CreateWalker();
    virtual void DeleteWalker();

    // Writes the value into the owner. The base only handles
    // deleteAfterApply: the channel leaves its actor and is destroyed, after
    // the actor's walk over its channels when one is under way.
    virtual void Apply(float weight);
    // Moves vertices; nothing here.
    virtual void Deform(Vec3* vertices, int32_t count, void* extra);

    virtual void SetValue(float v);
    // SetValue with frame made current, for a frame below the frame count.
    virtual void SetValueAtFrame(float v, int32_t frame);
    virtual void GetValue(float* out);
    // 0.0 for a frame not below the frame count; the current frame and the
    // movie's frame-changed bit are as before.
    virtual float GetValueAtFrame(int32_t frame);

    virtual void SetMin(float v) { minValue = v; }
    virtual void SetMax(float v) { maxValue = v; }
    virtual void SetClampMin(uint8_t flag) { clampMin = flag; }
    virtual void SetClampMax(uint8_t flag) { clampMax = flag; }
    virtual void SetInitValue(float v) { initValue = v; }
    virtual void SetTrackingScale(float v) { trackingScale = v; }
    virtual void GetTrackingScale(float* out) const { *out = trackingScale; }
    virtual void SetSecondScale(float v) { secondScale = v; }
    virtual void GetSecondScale(float* out) const { *out = secondScale; }
    // initValue through SetValue (body parts in bones mode: 0 or 1 by kind).
    virtual void ResetValue();
    virtual bool IsHidden() const { return (flags & kChannelHidden) != 0; }
    // The channel's block in the scene text (ChannelWriter.h): nothing for a
    // class without keyword or when the write options leave it out.
    virtual void WriteBlock(FileStream* stream);
    // The old per-frame record: 0, or kLegacyReadFailed at the first number
    // that cannot be read (values read before stay stored).
    virtual int32_t ReadLegacyValues(FileStream* stream);
    // initValue = the track's value at the current frame (value when static).
    virtual void CaptureInitValue();
    // Called after a value edit (the scene's genitals switch); empty here.
    virtual void ValueEditedHook() {}
    virtual void Hook1() {}
    virtual void Hook2() {}
    virtual void Hook3() {}
    virtual int32_t Hook4() { return 1; }
    virtual void Hook5() {}
    virtual void Hook6() {}
    virtual void Hook7() {}
    virtual void Hook8() {}
    virtual void SaveState();
    virtual void RestoreState(bool swap);
    virtual void OnGeometryChanged(Geometry*) {}
    virtual void ClampKeysToLimits();
    virtual void KeysHook() {}
    virtual void Hook9(int32_t) {}
    virtual void MarkKeysChanged();
    // Takes a reference to track, then releases the old one.
    virtual void SetKeyTrack(KeyTrack* track);
    // The body lines every block shares (ChannelWriter.h).
    virtual void WriteBody(FileStream* stream);
    // SetValue at every key frame; the current frame restored.
    virtual void SetValueAtAllKeys(float v);
    virtual void SetLinkedChannel(Channel* channel);
    virtual void PushValueToLinked();
    virtual bool UsesActor(const Actor* actor) const;
    virtual float StepSize() const;
    // Keys the current value (initValue without keys) at the current frame.
    virtual void KeyCurrentFrame();
    virtual float DisplayScale() const;
    // A channel of the same class for actor, initialised like this one and
    // filled by CopyFrom; null when the factory fails.
    virtual Channel* Clone(Actor* actor);
    virtual void CopyFrom(const Channel& other);

    // Key walks (the current frame restored in every case).
    bool AllKeysEqual(float v);
    void NegateKeysInRange(float first, float last);
    void RekeyEveryNthFrame(int32_t first, int32_t last, int32_t n);
    void ShiftKeys(int32_t first, int32_t last, int32_t offset, bool keepSource);

    // Flags and the static value.
    uint32_t SetHidden(bool hidden);
    bool IsDriver() const { return (flags & kChannelDriver) != 0; }
    bool IsTagged() const { return (flags & kChannelTagged) != 0; }
    bool ForcesLimits() const { return (flags & kChannelForceLimits) != 0; }
    void SetForceLimits(bool on);
    bool HasStaticValue() const { return (flags & kChannelHasStaticValue) != 0; }
    float GetStaticValue() const { return staticValue; }
    // staticValue = the channel's own value (value operations suppressed).
    void StoreStaticValue();
    void ApplyStaticValue();
    void ClearStaticValue() { flags &= ~kChannelHasStaticValue; }
    void BeginDriverEdit();
    void EndDriverEdit();

    // The frame cache.
    bool AllocFrameCache();
    void FreeFrameCache();
    void CacheCurrentValue();
    void SetCacheFlag(uint8_t flag) { useCache = flag; }

    // Value operations. AddValueOperation appends op unless it is there
    // already or one with the same source, or the same three source names,
    // is; the operation then refers to this channel. True when it was added
    // (the caller keeps a refused operation).
    bool AddValueOperation(ValueOperation* op);
    // Unlinks op from the list (called by an operation that goes).
    void DetachValueOperation(ValueOperation* op);
    void ApplyValueOperations(float* value);
    // True while this channel's operations run (a source met again here
    // closes a ring).
    bool IsApplyingValueOperations() const { return applyingOperations != 0; }

    // value = the track's value at the current frame (staticValue while the
    // track is static).
    void UpdateValueFromKeys();
    // Drops the resampled rotation values (first and last frame -1).
    void FreeResampleCache();

    // True while limits apply: the document's "useLimits" or forceLimits.
    bool LimitsApply() const;
    // v clamped by the clamp bytes.
    float ClampToLimits(float v) const;

    const ChannelClassInfo* classInfo = nullptr;  // the class table row
    ValueOperationList* valueOps = nullptr;       // owned with its operations; made on demand
    int32_t tag = 0;
    int32_t kind = 0;
    int32_t savedFrameCount = 0;
    uint8_t legacyFlag = 1;
    uint8_t clampMin = 1;
    uint8_t clampMax = 1;
    int32_t resampleWindow = 0;
    int32_t resampleFirst = -1;
    int32_t resampleLast = -1;
    float* resampleCache = nullptr;  // DynArray, owned
    float initValue = 0.0f;
    float minValue = kChannelDefaultMin;
    float maxValue = kChannelDefaultMax;
    float value = 0.0f;
    float savedValue = 0.0f;
    float resetValue = 0.0f;
    float staticValue = 0.0f;
    float trackingScale = 1.0f;
    float secondScale = 1.0f;
    uint32_t flags = 0;
    Actor* ownerActor = nullptr;
    KeyTrack* keyTrack = nullptr;       // shared, reference-counted
    Channel* linkedChannel = nullptr;   // not owned
    uint32_t displayColour = kChannelDefaultColour;
    ChannelWalker* walker = nullptr;    // owned
    float* frameCache = nullptr;        // DynArray, owned
    uint8_t useCache = 0;
    float cachedValue = 0.0f;
    uint8_t removeAfterWalk = 0;  // deleteAfterApply met during the actor's walk
    // The name index that holds the channel and its entry there
    // (ChannelNameIndex.h); the address is only compared.
    const void* nameIndexHolder = nullptr;
    int32_t nameIndexSlot = -1;
    // Set once the channel is in a list a kind index follows
    // (ChannelKindIndex.h): a change of kind is then reported.
    uint8_t kindWatched = 0;

protected:
    // The value from the track at the current frame (before operations and
    // limits); the rotation channels replace it.
    virtual float TrackValue(float frame);
    // GetValue without the cache: track, operations, limits.
    void ComputeValue(float* out);
    // The bones-mode change of the joint set-up after a set.
    void FollowBonesMode(float previous, float x);

    uint8_t applyingOperations = 0;  // guards a ring of value operations

private:
    // Tells the name index that holds the channel of a new internal name.
    void NoteInternalNameChanged();
    // Sets the kind; the kind indexes that may hold the channel learn of it.
    void SetKind(int32_t kindNumber);
};

// Current frame of the current movie settings (0 without).
float CurrentMovieFrame();
// Frame count of the current movie settings (0 without).
int32_t CurrentMovieFrameCount();
// Makes frame current without notifying the scene.
void SetCurrentMovieFrame(float frame);

// The scene reader's option word and the version of the file being read.
uint32_t ChannelReaderOptions();
double ChannelReadingFileVersion();

// Reads and drops one old per-frame record (as many numbers as
// ReadLegacyValues reads): 0, or kLegacyReadFailed at the first number that
// cannot be read.
int32_t SkipLegacyValues(FileStream* stream);

// Per-channel callback of the key-all operations: KeyCurrentFrame.
void KeyChannelAtCurrentFrame(void* channel);
// Squared distance of p from the line through a and b (2-D, x and y).
double SquaredDistanceToLine(const Vec3& p, const Vec3& a, const Vec3& b);
