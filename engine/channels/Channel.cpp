/*
 * Computes, stores and edits one animatable float of an actor. A read goes through GetValue to
 * ComputeValue, which takes the key track's value (or the stored one while the track is static),
 * runs the value operations on it and clamps the result. A write goes through SetValue, which
 * notes the old value as the static value, clamps, keys the current frame and passes the result to
 * a linked channel. Frame-specific reads, writes and key walks move the movie's shared current
 * frame and put it back afterwards. Init has to run before the key functions do anything, since
 * the constructor makes no track.
 */
#include "engine/channels/Channel.h"

#include <cstring>
#include <new>

#include "base/ScopedRestore.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorState.h"
#include "engine/channels/ChannelClassTable.h"
#include "engine/channels/ChannelState.h"
#include "engine/channels/KeyTrack.h"
#include "engine/channels/ValueOperation.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"
#include "engine/math/Matrix4.h"
#include "engine/math/MatrixRotation.h"
#include "engine/port/DynArray.h"
#include "engine/scene/FixedText.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {

// Files of this version and later carry the initial value in a legacy record.
constexpr double kLegacyInitValueVersion = 1.1;
constexpr uint32_t kSceneNamesChanged = 0x100;

}  // namespace

uint32_t ChannelReaderOptions() { return GetFileIoState().SceneFileOptions; }
double ChannelReadingFileVersion() { return GetFileIoState().SceneFileVersion; }

float CurrentMovieFrame() {
    const MovieInfo* movie = CurrentMovieInfo();
    return movie ? movie->GetCurrentFrame() : 0.0f;
}

int32_t CurrentMovieFrameCount() {
    const MovieInfo* movie = CurrentMovieInfo();
    return movie ? movie->GetFrameCount() : 0;
}

void SetCurrentMovieFrame(float frame) {
    if (MovieInfo* movie = CurrentMovieInfo()) movie->SetCurrentFrame(frame, 0, false);
}

// A code without a class table row leaves classInfo null; StepSize and DisplayScale then fall back
// to their constants and the colour keeps its default.
Channel::Channel(TypeCode code, EngineOwner* engineOwner) : SceneObject(code, nullptr, engineOwner) {
    classInfo = FindChannelClass(code);
    if (classInfo) displayColour = classInfo->displayColour;
}

Channel::~Channel() {
    FreeResampleCache();
    FreeFrameCache();
    DeleteWalker();
    if (keyTrack) keyTrack->Release();
    keyTrack = nullptr;
    // The list leaves the channel first: each deletion below would otherwise
    // reach back into the list being emptied.
    if (ObjList* list = valueOps) {
        valueOps = nullptr;
        while (list->Count() > 0) {
            auto* op = static_cast<ValueOperation*>(list->PopBack());
            if (!op) continue;
            // With no target channel set, the operation has nothing to detach itself from while it
            // is being deleted.
            op->targetChannel = nullptr;
            delete op;
        }
        delete list;
    }
}

void Channel::RemoveDependant(ListOwnerBase* object) {
    if (object && valueOps) {
        // List positions start at 1, so an IndexOf result of 0 means that the object is not in the
        // list.
        if (const int32_t at = valueOps->IndexOf(object)) valueOps->RemoveAt(at);
    }
    if (object && object == static_cast<ListOwnerBase*>(linkedChannel)) SetLinkedChannel(nullptr);
    ListOwnerBase::RemoveDependant(object);
}

// Resets the settings but leaves value, staticValue and valueOps as they are. The false result
// comes from the final look at keyTrack, after all other fields are set.
bool Channel::Init(const char* name, int32_t tagValue, int32_t kindNumber, Actor* actor, uint32_t initialFlags) {
    ownerActor = actor;
    scene = actor ? actor->scene : nullptr;
    CopyFixedText(internalName, name);
    NoteInternalNameChanged();
    CopyFixedText(displayName, name);
    SetKind(kindNumber);
    tag = tagValue;
    resampleFirst = -1;
    resampleLast = -1;
    legacyFlag = 1;
    clampMin = 1;
    clampMax = 1;
    flags = initialFlags;
    resampleWindow = kChannelResampleWindow;
    initValue = 0.0f;
    minValue = kChannelDefaultMin;
    maxValue = kChannelDefaultMax;
    trackingScale = 1.0f;
    secondScale = 1.0f;
    DeleteWalker();
    FreeResampleCache();
    linkedChannel = nullptr;
    Hook4();
    KeyTrack* track = KeyTrack::Create();
    // The new track starts with the creator's reference and SetKeyTrack adds the channel's own, so
    // the creator's is released next. A null track still makes SetKeyTrack release the old one,
    // which is why keyTrack is null after a failure.
    SetKeyTrack(track);
    if (track) track->Release();  // the channel's reference keeps it
    FreeFrameCache();
    useCache = 0;
    return keyTrack != nullptr;
}

void Channel::SetName(const char* name) {
    CopyFixedText(displayName, name);
    if (scene) scene->flags |= kSceneNamesChanged;
}

void Channel::SetInternalName(const char* name) {
    CopyFixedText(internalName, name);
    NoteInternalNameChanged();
}

// An owning actor is told directly which channel changed. Without an owner the shared rename count
// goes up instead. Callers write the new name first, so whoever is told can read it.
void Channel::NoteInternalNameChanged() {
    if (!nameIndexHolder) return;  // in no index
    if (ownerActor)
        ownerActor->NoteChannelRenamed(this);
    else
        ++GetActorState().ChannelRenameCount;
}

void Channel::CreateWalker() {
    DeleteWalker();
    walker = new (std::nothrow) ChannelWalker;
    if (!walker) OutOfMemoryFlag() = 1;
}

void Channel::DeleteWalker() {
    delete walker;
    walker = nullptr;
}

void Channel::Apply(float) {
    if (!(flags & kChannelDeleteAfterApply) || !ownerActor) return;
    // Inside the actor's walk the actor removes the channel once the walk is
    // over; removing it here would make the walk skip the next channel and
    // leave it holding a freed one.
    if (ownerActor->channelWalkDepth > 0) {
        // The flag outlives this call: the actor reads it after the walk to find the channels it
        // still has to remove.
        removeAfterWalk = 1;
        return;
    }
    // The channel is destroyed by this call, so no member may be touched after it.
    ownerActor->RemoveChannel(this);
}

void Channel::Deform(Vec3*, int32_t, void*) {}

// Values.

bool Channel::LimitsApply() const { return GetSceneState().UseLimits != 0 || ForcesLimits(); }

// The upper limit is tested last and so wins when the limits are crossed: with minValue 5 and
// maxValue 2, an input of 3 becomes 5 and then 2. Each limit counts only while its clamp byte is
// set.
float Channel::ClampToLimits(float v) const {
    if (clampMin && v < minValue) v = minValue;
    if (clampMax && v > maxValue) v = maxValue;
    return v;
}

// Needs a key track; ComputeValue tests for one before it calls this.
float Channel::TrackValue(float frame) { return keyTrack->IsStatic() ? value : keyTrack->ValueAt(frame); }

void Channel::ComputeValue(float* out) {
    if (!keyTrack) {
        *out = 0.0f;
        return;
    }
    // Limits come last so that operations cannot carry the result past them: a track value of 90
    // that the operations raise to 130 is returned as 120 when maxValue is 120 and limits apply.
    float v = TrackValue(CurrentMovieFrame());
    if (valueOps && !(scene && scene->readingValues)) ApplyValueOperations(&v);
    if (LimitsApply()) v = ClampToLimits(v);
    *out = v;
}

void Channel::GetValue(float* out) {
    if (useCache) {
        // The frame is truncated to find its cache entry, so frame 12.7 reads entry 12.
        const auto frame = static_cast<int32_t>(CurrentMovieFrame());
        // Without a per-frame array the single cachedValue answers for every frame.
        if (!frameCache) {
            *out = cachedValue;
            return;
        }
        // The cache has the frame count of when it was made; the movie may
        // have grown since. Frames beyond it are computed.
        if (frame >= 0 && frame < DynArray::Count(frameCache)) {
            *out = frameCache[frame];
            return;
        }
    }
    ComputeValue(out);
}

// Does nothing while the actor is locked. Otherwise value and the key at the truncated current
// frame both receive the clamped number, so a static and an animated track read back the same
// setting.
void Channel::SetValue(float x) {
    if (ownerActor && ownerActor->IsLocked()) return;
    const float previous = value;
    // Has to come before value and the key change, as it records what the channel gave until now.
    // ApplyStaticValue can then bring that back.
    StoreStaticValue();
    const auto frame = static_cast<int32_t>(CurrentMovieFrame());
    if (LimitsApply()) x = ClampToLimits(x);
    value = x;
    FreeResampleCache();
    if (keyTrack) {
        int32_t created = 0;
        // Only a key that did not exist before marks the actor changed; a new value in an existing
        // key just marks it dirty further down.
        if (keyTrack->SetOrAddKey(frame, x, &created) != kKeyRefused && created && ownerActor)
            ownerActor->MarkChanged();
    }
    // Runs after the key is written because it reads the value back through GetValue.
    PushValueToLinked();
    if (ownerActor) ownerActor->MarkDirty();
    FollowBonesMode(previous, x);
}

// Turns the step from previous to x into a matrix and applies it to the actor's joint set-up.
// Rotations and translations use the difference, scales the ratio: a turn from 10 to 40 gives a 30
// degree rotation, a scale from 2 to 3 a factor of 1.5. It acts only on bone mesh actors in bones
// mode with geometry loaded, and only for kinds 1 to 10.
void Channel::FollowBonesMode(float previous, float x) {
    if (!ownerActor || !scene || !(scene->flags & kSceneBonesMode)) return;
    if (ChannelReaderOptions() & kReaderOptionNoGeometry) return;
    if (!(ownerActor->flags & kActorBoneMesh)) return;
    if (kind < kKindRotateX || kind > kKindScale) return;
    const float d = x - previous;
    Matrix4 m;
    bool aboutOrigin = true;
    if (kind <= kKindRotateZ) {
        if (d == 0.0f) return;
        static constexpr char kAxes[3] = {'x', 'y', 'z'};
        MatRotateAxis(kAxes[kind - kKindRotateX], d * kDegToRad, m);
    } else if (kind <= kKindTranslateZ) {
        if (d == 0.0f) return;
        const int32_t axis = kind - kKindTranslateX;
        MatTranslate(axis == 0 ? d : 0.0f, axis == 1 ? d : 0.0f, axis == 2 ? d : 0.0f, m);
        aboutOrigin = false;
    } else {
        // The ratio has no meaning from a previous scale of 0, and dividing would give an infinite
        // or undefined factor.
        if (previous == 0.0f) return;
        const float s = x / previous;
        if (kind == kKindScale) {
            MatScale(s, s, s, m);
        } else {
            const int32_t axis = kind - kKindScaleX;
            MatScale(axis == 0 ? s : 1.0f, axis == 1 ? s : 1.0f, axis == 2 ? s : 1.0f, m);
        }
    }
    // Rotation and scale must leave the actor's origin in place, so it is moved to zero, the
    // change made, and moved back. With the origin at y 5 and a y scale of 2, a point at y 7 goes
    // to 2, then 4, then 9. A translation is the same about any point and skips this.
    if (aboutOrigin) {
        const Vec3& o = ownerActor->origin;
        Matrix4 toOrigin;
        Matrix4 back;
        MatTranslate(-o.x, -o.y, -o.z, toOrigin);
        MatTranslate(o.x, o.y, o.z, back);
        // The result is written to a matrix that is also an input, so MatMultiply has to allow
        // that.
        MatMultiply(toOrigin, m, m);
        MatMultiply(m, back, m);
    }
    ownerActor->TransformJointSetup(m, 1, 1);
}

void Channel::SetValueAtFrame(float x, int32_t frame) {
    if (frame >= CurrentMovieFrameCount()) return;
    const auto remembered = static_cast<float>(static_cast<int32_t>(CurrentMovieFrame()));
    // SetValue always keys the current frame, so the target frame has to be made current first.
    SetCurrentMovieFrame(static_cast<float>(frame));
    SetValue(x);
    SetCurrentMovieFrame(remembered);
}

float Channel::GetValueAtFrame(int32_t frame) {
    MovieInfo* movie = CurrentMovieInfo();
    if (!movie || frame >= movie->GetFrameCount()) return 0.0f;
    const float remembered = movie->GetCurrentFrame();
    // Moving the frame for the read may set the frame-changed bit. It is cleared afterwards only
    // if it was clear before, so a real change still pending is not lost.
    const bool changedBefore = movie->FrameChanged();
    movie->SetCurrentFrame(static_cast<float>(frame), 0, false);
    float v = 0.0f;
    GetValue(&v);
    movie->SetCurrentFrame(remembered, 0, false);
    if (!changedBefore) movie->ClearFrameChanged();
    return v;
}

void Channel::ResetValue() {
    float v = initValue;
    if (scene && (scene->flags & kSceneBonesMode) && ownerActor && ownerActor->typeCode == kBodyPartCode) {
        // In bones mode a body part goes to the neutral value of its kind: 0 for rotation and
        // translation, 1 for scale. Other kinds keep initValue.
        if (kind >= kKindRotateX && kind <= kKindTranslateZ)
            v = 0.0f;
        else if (kind >= kKindScaleX && kind <= kKindScale)
            v = 1.0f;
    }
    SetValue(v);
    // Holds the requested value, whereas SetValue may have stored a clamped one.
    resetValue = v;
}

// Takes the track's number directly, so value operations and limits do not end up in initValue.
void Channel::CaptureInitValue() {
    if (!keyTrack) return;
    initValue = keyTrack->IsStatic() ? value : keyTrack->ValueAt(CurrentMovieFrame());
}

// The record holds one float per movie frame, then minimum, maximum and, for newer files, the
// initial value. The movie's frame count must therefore be set before this is called.
// SkipLegacyValues has to consume the same amount.
int32_t Channel::ReadLegacyValues(FileStream* stream) {
    legacyFlag = 0;
    if (!stream) return kLegacyReadFailed;
    const int32_t frames = CurrentMovieFrameCount();
    for (int32_t f = 0; f < frames; ++f) {
        float v = 0.0f;
        if (!stream->ReadFloat(&v)) return kLegacyReadFailed;
        // Numbers for frames without a key are read and dropped: the stream must move on by one
        // number per frame, and no new keys are made here.
        if (keyTrack && keyTrack->IndexOfFrame(f) >= 0) keyTrack->SetValueAtFrame(f, v);
    }
    if (!stream->ReadFloat(&minValue)) return kLegacyReadFailed;
    if (!stream->ReadFloat(&maxValue)) return kLegacyReadFailed;
    // The stored single-precision 1.1 lies above the double 1.1, so 1.1 counts.
    if (ChannelReadingFileVersion() > kLegacyInitValueVersion) {
        if (!stream->ReadFloat(&initValue)) return kLegacyReadFailed;
    }
    if (ownerActor) ownerActor->MarkDirty();
    return 0;
}

// State.

void Channel::SaveState() {
    savedFrameCount = CurrentMovieFrameCount();
    savedValue = value;
    if (keyTrack) keyTrack->SaveKeys();
}

// With swap, the present and saved values change places, so a second call undoes the first.
// Without it the saved value stays available for another restore. SaveState has to have run
// before.
void Channel::RestoreState(bool swap) {
    if (keyTrack) keyTrack->RestoreKeys(swap);
    if (MovieInfo* movie = CurrentMovieInfo()) {
        const int32_t before = movie->GetFrameCount();
        movie->SetFrameCount(savedFrameCount, 1, false);
        savedFrameCount = before;
    }
    if (swap) {
        const float v = value;
        value = savedValue;
        savedValue = v;
    } else {
        value = savedValue;
    }
    if (ownerActor) ownerActor->MarkDirty();
}

void Channel::ClampKeysToLimits() {
    if (!keyTrack) return;
    if (LimitsApply()) {
        for (int32_t i = 0; i < keyTrack->KeyCount(); ++i) {
            const KeyFrame* key = keyTrack->KeyAt(i);
            const float clamped = ClampToLimits(key->value);
            // Rewrites a value in a key that exists, so the key count and the loop index stay
            // valid.
            if (clamped != key->value) keyTrack->SetValueAtFrame(key->frame, clamped);
        }
    }
    if (ownerActor) ownerActor->MarkDirty();
}

void Channel::MarkKeysChanged() {
    if (keyTrack) keyTrack->changed = 1;
}

void Channel::SetKeyTrack(KeyTrack* track) {
    // The new track is held before the old one goes: setting the same track
    // again must not destroy it when this channel held its last reference.
    if (track) track->AddRef();
    if (keyTrack) keyTrack->Release();
    keyTrack = track;
}

void Channel::SetValueAtAllKeys(float v) {
    if (!keyTrack) return;
    const float remembered = CurrentMovieFrame();
    // SetValue may add keys (never here: every frame visited has one), so
    // the frames are taken first.
    for (int32_t i = 0; i < keyTrack->KeyCount(); ++i) {
        SetCurrentMovieFrame(static_cast<float>(keyTrack->KeyAt(i)->frame));
        SetValue(v);
        // SetValue is virtual and can also reach a linked channel, so the track is tested again
        // before the loop condition uses it.
        if (!keyTrack) break;
    }
    SetCurrentMovieFrame(remembered);
}

// Compares what GetValue returns, thus after operations and limits, and exactly, without
// tolerance. A channel with no track or no keys counts as equal.
bool Channel::AllKeysEqual(float v) {
    if (!keyTrack) return true;
    const float remembered = CurrentMovieFrame();
    bool equal = true;
    for (int32_t i = 0; i < keyTrack->KeyCount() && equal; ++i) {
        SetCurrentMovieFrame(static_cast<float>(keyTrack->KeyAt(i)->frame));
        float at = 0.0f;
        GetValue(&at);
        equal = at == v;
    }
    SetCurrentMovieFrame(remembered);
    return equal;
}

// Both ends of the range are included. The value is read with operations and limits and written
// back through SetValue, so the limits apply to the negated number too: 10 becomes 0, not -10,
// when minValue is 0 and limits apply.
void Channel::NegateKeysInRange(float first, float last) {
    if (!keyTrack) return;
    const float remembered = CurrentMovieFrame();
    for (int32_t i = 0; i < keyTrack->KeyCount(); ++i) {
        const auto f = static_cast<float>(keyTrack->KeyAt(i)->frame);
        if (f < first || f > last) continue;
        SetCurrentMovieFrame(f);
        float v = 0.0f;
        GetValue(&v);
        SetValue(-v);
    }
    SetCurrentMovieFrame(remembered);
}

// Here last is excluded. With first 0, last 10 and n 3, frames 0, 3, 6 and 9 get keys and the
// frames between lose theirs. An n of 1 or less keys every frame.
void Channel::RekeyEveryNthFrame(int32_t first, int32_t last, int32_t n) {
    if (!keyTrack || first >= last) return;
    int32_t counter = 0;
    for (int32_t f = first; f < last; ++f) {
        if (counter == 0)
            keyTrack->AddKey(f);
        else
            keyTrack->DeleteKeyAtFrame(f);
        if (++counter >= n) counter = 0;
    }
}

// Moves, or with keepSource copies, the key pattern of first to last, both included, by offset
// frames. Frames without a key are carried over as well: they clear the key at their target.
void Channel::ShiftKeys(int32_t first, int32_t last, int32_t offset, bool keepSource) {
    if (offset == 0 || !keyTrack) return;
    MovieInfo* movie = CurrentMovieInfo();
    if (!movie) return;
    const int32_t n = movie->GetFrameCount();
    const float remembered = movie->GetCurrentFrame();
    // The walk starts at the end the keys move towards, so a target inside the range has already
    // been handled. Shifting 5 to 10 by 2 visits 10, 9, 8 and so on; upwards, 5 would overwrite 7
    // before 7 had moved.
    const int32_t step = offset < 0 ? 1 : -1;
    const int32_t start = offset < 0 ? first : last;
    const int32_t end = offset < 0 ? last + 1 : first - 1;
    for (int32_t f = start; f != end; f += step) {
        if (!keyTrack) break;
        const int32_t t = f + offset;
        // The key at frame 0 is never deleted as a source, so a move leaves it behind as a copy.
        const bool sourceDeletable = f > 0 && f < n;
        // A target outside the movie has nowhere to go: the source key is dropped, or kept with
        // keepSource.
        if (t < 0 || t >= n) {
            if (!keepSource && sourceDeletable) keyTrack->DeleteKeyAtFrame(f);
            continue;
        }
        bool keyAtF;
        if (offset < 0) {
            movie->SetCurrentFrame(static_cast<float>(f - 1), 0, false);
            // A key at f is found by asking the neighbouring frame for its next key: for f 8, the
            // next key after 7 must be 8. The other branch asks from the far side.
            keyAtF = keyTrack->NextKeyFrame(f - 1) == f;
        } else {
            movie->SetCurrentFrame(static_cast<float>(f + 1), 0, false);
            keyAtF = keyTrack->PreviousKeyFrame(f + 1) == f;
        }
        if (keyAtF) {
            // First makes sure that t has a key, then makes t current, and only then copies from
            // f. The source is deleted last because the copy still needs it.
            keyTrack->SetOrAddKey(t, keyTrack->ValueAt(static_cast<float>(t)), nullptr);
            movie->SetCurrentFrame(static_cast<float>(t), 0, false);
            keyTrack->CopyKeyFrom(f);
            if (!keepSource && sourceDeletable) keyTrack->DeleteKeyAtFrame(f);
        } else {
            keyTrack->DeleteKeyAtFrame(t);
        }
    }
    if (ownerActor) ownerActor->MarkChanged();
    movie->SetCurrentFrame(remembered, 0, true);
}

// Links.

void Channel::SetLinkedChannel(Channel* channel) {
    // Registers this channel with the other one, so that RemoveDependant can clear the link when
    // that channel goes.
    if (channel) channel->AddReference(this);
    linkedChannel = channel;
}

// The guard is shared by all channels, so a push goes one link deep: with A linked to B and B to
// C, setting A sets B but not C. This also ends a ring of links. The linked channel gets the value
// after operations and limits.
void Channel::PushValueToLinked() {
    ChannelState& state = GetChannelState();
    if (!linkedChannel || state.pushInProgress) return;
    const ScopedRestore<uint8_t> pushing(state.pushInProgress, 1);
    float v = 0.0f;
    GetValue(&v);
    linkedChannel->SetValueAtFrame(v, static_cast<int32_t>(CurrentMovieFrame()));
}

bool Channel::UsesActor(const Actor*) const { return false; }

float Channel::StepSize() const { return classInfo ? classInfo->stepSize : kChannelDefaultStep; }

void Channel::SetKind(int32_t kindNumber) {
    // Counts real changes only; setting the same kind again leaves the kind indexes undisturbed.
    if (kindNumber != kind && kindWatched) ++GetActorState().ChannelKindChangeCount;
    kind = kindNumber;
}

float Channel::DisplayScale() const { return classInfo ? classInfo->displayScale : 1.0f; }

void Channel::KeyCurrentFrame() {
    if (!keyTrack) return;
    const float frame = CurrentMovieFrame();
    // The new key takes the value the track already has here. It comes straight from the track, so
    // operations, limits and the actor's lock play no part, and staticValue is untouched.
    const float v = keyTrack->KeyCount() == 0 ? initValue : keyTrack->ValueAt(frame);
    keyTrack->SetOrAddKey(static_cast<int32_t>(frame), v, nullptr);
    if (ownerActor) ownerActor->MarkChanged();
}

void KeyChannelAtCurrentFrame(void* channel) {
    // The pointer must have been a Channel* when it was turned into void*; the cast back adjusts
    // nothing.
    if (channel) static_cast<Channel*>(channel)->KeyCurrentFrame();
}

Channel* Channel::Clone(Actor* actor) {
    auto* copy = static_cast<Channel*>(CreateObjectByType(typeCode, scene, owner));
    if (!copy) return nullptr;
    copy->Init(displayName, tag, kind, actor, flags);
    // Has to follow Init, which resets limits, scales and initial value to defaults. The copy
    // keeps the new track from Init, as CopyFrom takes over no keys, operations, link or caches.
    copy->CopyFrom(*this);
    return copy;
}

void Channel::CopyFrom(const Channel& other) {
    flags = other.flags;
    trackingScale = other.trackingScale;
    secondScale = other.secondScale;
    initValue = other.initValue;
    minValue = other.minValue;
    maxValue = other.maxValue;
    value = other.value;
    savedValue = other.savedValue;
    resetValue = other.resetValue;
    tag = other.tag;
    SetKind(other.kind);
    clampMin = other.clampMin;
    clampMax = other.clampMax;
}

// Flags and the static value.

uint32_t Channel::SetHidden(bool hidden) {
    if (hidden)
        flags |= kChannelHidden;
    else
        flags &= ~kChannelHidden;
    return flags;
}

void Channel::SetForceLimits(bool on) {
    if (on)
        flags |= kChannelForceLimits;
    else
        flags &= ~kChannelForceLimits;
}

void Channel::StoreStaticValue() {
    Scene* s = scene;
    // The flag belongs to the scene, so operations are off for every channel read meanwhile. The
    // earlier state is put back because a caller may have set it already.
    const uint8_t before = s ? s->readingValues : 0;
    if (s) s->readingValues = 1;
    float v = 0.0f;
    GetValue(&v);
    if (s) s->readingValues = before;
    staticValue = v;
    flags |= kChannelHasStaticValue;
}

void Channel::ApplyStaticValue() {
    // SetValue stores the outgoing value as the new static one, so repeated calls alternate: with
    // 30 set over 10, the first call gives 10 and the next 30, as long as no operations, limits or
    // cache step in.
    if (flags & kChannelHasStaticValue) SetValue(staticValue);
}

void Channel::BeginDriverEdit() {
    GetChannelState().driverEdit = 1;
    // Keeps the driver's value from before the edit in resetValue; EndDriverEdit then returns the
    // driver itself to 0.
    if (IsDriver()) GetValue(&resetValue);
}

void Channel::EndDriverEdit() {
    GetChannelState().driverEdit = 0;
    if (IsDriver()) SetValue(0.0f);
}

void Channel::UpdateValueFromKeys() {
    if (!keyTrack) return;
    value = keyTrack->IsStatic() ? staticValue : keyTrack->ValueAt(CurrentMovieFrame());
}

// Caches.

void Channel::FreeResampleCache() {
    if (resampleCache) DynArray::Free(resampleCache);
    resampleCache = nullptr;
    resampleFirst = -1;
    resampleLast = -1;
}

bool Channel::AllocFrameCache() {
    FreeFrameCache();
    const int32_t frames = CurrentMovieFrameCount();
    // The size is fixed at the frame count of this moment, and CacheCurrentValue fills one entry
    // per call. A movie without frames gets an empty array, so null still tells that creation
    // failed.
    frameCache = static_cast<float*>(DynArray::Create(frames > 0 ? frames : 0, sizeof(float), 0));
    return frameCache != nullptr;
}

void Channel::FreeFrameCache() {
    if (frameCache) DynArray::Free(frameCache);
    frameCache = nullptr;
}

void Channel::CacheCurrentValue() {
    const uint8_t wasUsing = useCache;
    // With the cache on, GetValue would hand back the old cached number instead of computing a new
    // one.
    useCache = 0;
    float v = 0.0f;
    GetValue(&v);
    useCache = wasUsing;
    const auto frame = static_cast<int32_t>(CurrentMovieFrame());
    if (frameCache) {
        // Frames outside the array are not stored; GetValue computes those each time.
        if (frame >= 0 && frame < DynArray::Count(frameCache)) frameCache[frame] = v;
    } else {
        cachedValue = v;
    }
}

// Value operations.

bool Channel::AddValueOperation(ValueOperation* op) {
    if (!op) return false;
    if (!valueOps) {
        valueOps = new (std::nothrow) ValueOperationList;
        if (!valueOps) {
            OutOfMemoryFlag() = 1;
            return false;
        }
    }
    if (valueOps->Contains(op)) return false;
    for (int32_t i = 1; i <= valueOps->Count(); ++i) {
        auto* other = static_cast<ValueOperation*>(valueOps->GetAt(i));
        if (!other) continue;
        // Operations without a resolved source channel are told apart by the three names alone, so
        // the pointer test skips a null source.
        if (op->sourceChannel && other->sourceChannel == op->sourceChannel) return false;
        if (std::strcmp(other->sourceFigureName, op->sourceFigureName) == 0 &&
            std::strcmp(other->sourceActorName, op->sourceActorName) == 0 &&
            std::strcmp(other->sourceParmName, op->sourceParmName) == 0)
            return false;
    }
    const int32_t before = valueOps->Count();
    // An unchanged count means that the list did not take the operation. It is linked to this
    // channel only after this test, so a refused one goes back to the caller untouched.
    if (valueOps->Append(op) == before) return false;
    op->targetChannel = this;
    op->AddReference(this);
    return true;
}

// Only takes the operation out of the list; deleting it stays with the caller.
void Channel::DetachValueOperation(ValueOperation* op) {
    if (valueOps) {
        if (const int32_t at = valueOps->IndexOf(op)) valueOps->RemoveAt(at);
    }
}

void Channel::ApplyValueOperations(float* v) {
    if (!valueOps || (scene && scene->readingValues)) return;
    // A channel met again while its own operations run (operations sourced
    // from each other) gives its plain value.
    if (applyingOperations) return;
    applyingOperations = 1;
    // Each operation receives the result of the one before, so their order in the list matters.
    for (int32_t i = 1; i <= valueOps->Count(); ++i) {
        if (auto* op = static_cast<ValueOperation*>(valueOps->GetAt(i))) *v = op->Apply(*v);
    }
    applyingOperations = 0;
}

int32_t SkipLegacyValues(FileStream* stream) {
    if (!stream) return kLegacyReadFailed;
    // The two extra numbers are minimum and maximum. For 30 frames this makes 32, or 33 when the
    // file also carries the initial value.
    int32_t numbers = CurrentMovieFrameCount() + 2;
    if (ChannelReadingFileVersion() > kLegacyInitValueVersion) ++numbers;
    for (int32_t i = 0; i < numbers; ++i) {
        float dropped = 0.0f;
        if (!stream->ReadFloat(&dropped)) return kLegacyReadFailed;
    }
    return 0;
}

// Measures to the endless line, not to the segment between a and b: the squared cross product
// divided by the squared length. For a (0,0), b (4,0) and p (1,3) the cross product is 12, and 144
// / 16 gives 9. When a and b coincide in x and y the result is 0 wherever p lies.
double SquaredDistanceToLine(const Vec3& p, const Vec3& a, const Vec3& b) {
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    const double cross = (static_cast<double>(p.y) - a.y) * dx - (static_cast<double>(p.x) - a.x) * dy;
    const double length2 = dx * dx + dy * dy;
    return length2 != 0.0 ? cross * cross / length2 : 0.0;
}
