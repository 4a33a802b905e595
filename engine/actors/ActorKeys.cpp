// Actor keys and change marks: the operations that act on the key tracks of
// all of an actor's channels at once (keying and deleting at the current
// frame, interpolation of frame ranges, thinning and resampling, the frame
// caches), the key summary track and the change marks the scene's change
// pass commits and clears.
#include <cmath>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorKinds.h"
#include "engine/channels/Channel.h"
#include "engine/channels/KeyTrack.h"
#include "engine/figures/Figure.h"
#include "engine/port/DynArray.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {

// A key whose segment rises faster than this many step sizes per frame is a
// steep spline key: it gets a break.
constexpr float kSteepSlopeSteps = 50.0f;
constexpr uint32_t kSplineWithBreak = kKeySpline | kKeyBreak;

constexpr TypeCode kTransformKeyCodes[] = {kRotateXChannelCode,    kRotateYChannelCode,    kRotateZChannelCode,
                                           kTranslateXChannelCode, kTranslateYChannelCode, kTranslateZChannelCode};

bool IsTransformKeyChannel(const Channel* c) {
    for (TypeCode code : kTransformKeyCodes)
        if (IsExactType(c, code)) return true;
    return false;
}

// fn(track) for the track of every channel that has one.
template <class Fn>
void ForEachTrackIn(const ObjList* channels, Fn&& fn) {
    ForEachChannelIn(channels, [&](Channel* c) {
        if (c->keyTrack) fn(c->keyTrack);
    });
}

// The thinning rule on one track; step is the channel's step size.
void ReduceTrack(KeyTrack* track, float step, int32_t first, int32_t last) {
    const int32_t count = track->KeyCount();
    if (count < 3) return;
    // s: the last key at or before first (the last key when every key is).
    int32_t s = count - 1;
    for (int32_t k = 0; k <= count - 2; ++k) {
        if (track->KeyAt(k + 1)->frame > first) {
            s = k;
            break;
        }
    }
    int32_t e = count - 1;
    for (int32_t k = 0; k <= count - 2; ++k) {
        if (track->KeyAt(k + 1)->frame > last) {
            e = k;
            break;
        }
    }
    if (e - s + 1 < 3) return;

    // Frames of the keys to delete (only keys s + 1 .. e - 1 can be marked),
    // deleted once the walk is over.
    int32_t* marked = DynArray::CreateOf<int32_t>(count, 0);
    if (!marked) return;
    int32_t markedCount = 0;
    auto point = [track](int32_t k) {
        const KeyFrame* key = track->KeyAt(k);
        return Vec3{static_cast<float>(key->frame), key->value, 0.0f};
    };
    Vec3 a = point(s);
    Vec3 b = point(s + 1);
    for (int32_t j = s + 2; j <= e; ++j) {
        const Vec3 p = point(j);
        // The squared distance is compared with the step size itself.
        if (SquaredDistanceToLine(p, a, b) > static_cast<double>(step)) {
            a = point(j - 1);
            b = p;
        } else {
            marked[markedCount++] = track->KeyAt(j - 1)->frame;
        }
    }
    for (int32_t i = 0; i < markedCount; ++i) track->DeleteKeyAtFrame(marked[i]);
    DynArray::Free(marked);

    for (int32_t k = 0; k <= track->KeyCount() - 2; ++k) {
        const KeyFrame* key = track->KeyAt(k);
        const KeyFrame* next = track->KeyAt(k + 1);
        const float slope = std::fabs((next->value - key->value) / static_cast<float>(next->frame - key->frame));
        if (kSteepSlopeSteps * step < slope && (key->flags & kKeySpline)) track->SetKeyInterp(k, kSplineWithBreak);
    }
}

}  // namespace

// Change marks.

void Actor::MarkChanged() {
    flags |= kActorChanged;
    if (scene) scene->SetChangeFlag01();
}

uint32_t Actor::CommitChanges() {
    if (!(flags & kActorChanged)) return 0;
    RefreshKeyCaches();
    if (scene) scene->SetChangeFlag01();
    if (figure) figure->MarkKeysChanged();
    return flags & kActorChanged;
}

int32_t Actor::HasCurrentChannelMark() {
    if (!currentChannel) ChooseCurrentChannel();
    return (flags & kActorCurrentChannelMark) ? 1 : 0;
}

void Actor::SetLocked(bool on) {
    // A locked figure keeps its actors locked.
    if (!on && figure && figure->IsLocked()) return;
    if (on)
        flags |= kActorLocked;
    else
        flags &= ~kActorLocked;
    if (keyTrack) keyTrack->SetLocked(on);
    ForEachTrackIn(channels, [on](KeyTrack* track) { track->SetLocked(on); });
    if (scene) scene->flags |= kSceneDirtyBit8;
}

// Keying at the current frame.

void Actor::KeyChannelsAtCurrentFrame(bool runAfterLoad) {
    ForEachChannelIn(channels, [](Channel* c) { c->KeyCurrentFrame(); });
    MarkChanged();
    if (runAfterLoad) AfterLoad();
}

void Actor::NotifyMovieInfo() {
    if (CurrentMovieInfo()) KeyChannelsAtCurrentFrame(false);
}

void Actor::KeyTransformChannelsAtCurrentFrame() {
    ForEachChannelIn(channels, [](Channel* c) {
        if (IsTransformKeyChannel(c)) c->KeyCurrentFrame();
    });
    MarkChanged();
}

void Actor::KeyActorAndChainAtCurrentFrame() {
    NotifyMovieInfo();
    for (Actor* up = parent; up && !up->dynamicsLock; up = up->parent)
        if (up->inChain == 1) up->NotifyMovieInfo();
}

void Actor::DeleteKeysAtCurrentFrame(bool runAfterLoad) {
    const auto frame = static_cast<int32_t>(CurrentMovieFrame());
    ForEachTrackIn(channels, [frame](KeyTrack* track) { track->DeleteKeyAtFrame(frame); });
    MarkChanged();
    if (runAfterLoad) AfterLoad();
}

// After loading or editing keys.

void Actor::AfterLoad() {
    if (flags & kActorQuaternionKeys) PrepareQuaternionKeys();
    ForEachChannelIn(channels, [](Channel* c) { c->KeysHook(); });
}

void Actor::AfterLoad2() {
    if (flags & kActorQuaternionKeys) PrepareQuaternionKeys();
    ForEachChannelIn(channels, [](Channel* c) { c->MarkKeysChanged(); });
}

void Actor::RefreshKeyCaches() {
    if (!keyTrack) return;
    keyTrack->AddKey(0);
    keyTrack->KeepFirstKeyOnly();
    const int32_t frames = KeyTrackMovieFrameCount();
    ForEachChannelIn(channels, [this, frames](Channel* c) {
        KeyTrack* track = c->keyTrack;
        if (!track || c->IsHidden() || c->IsDriver()) return;
        const bool copyStyle = !(track->flags & kTrackInterpStyleLocked);
        if (copyStyle) {
            keyTrack->SetKeyInterp(0, track->KeyFlags(0) & kKeyInterpolationMask);
            keyTrack->SetKeySl(0, track->SlAt(0));
        }
        // The channel's keys after frame 0 in order, fitted to the movie
        // once (a second fit changes nothing).
        if (frames > 0) track->FitToFrameCount(frames);
        for (int32_t k = track->IndexAtOrBefore(0) + 1; k < track->count; ++k) {
            const KeyFrame key = track->keys[k];
            // A key the summary has is used as it stands (adding it would
            // answer its index, or refuse it and leave it there).
            const int32_t existing = keyTrack->IndexOfFrame(key.frame);
            const int32_t summaryAt = existing >= 0 ? existing : keyTrack->AddKey(key.frame);
            if (copyStyle && summaryAt >= 0) {
                keyTrack->SetKeyInterp(summaryAt, key.flags & kKeyInterpolationMask);
                keyTrack->SetKeySl(summaryAt, key.sl);  // SlAt of a key's own frame
            }
        }
    });
}

// Frame ranges.

void Actor::SetKeysLinearInRange(int32_t first, int32_t last) {
    ForEachTrackIn(channels, [=](KeyTrack* track) { track->SetRangeLinear(first, last); });
    MarkChanged();
    AfterLoad();
}

void Actor::SetKeysSplineInRange(int32_t first, int32_t last) {
    ForEachTrackIn(channels, [=](KeyTrack* track) { track->SetRangeSpline(first, last); });
    MarkChanged();
    AfterLoad();
}

void Actor::SetKeysConstantInRange(int32_t first, int32_t last) {
    ForEachTrackIn(channels, [=](KeyTrack* track) { track->SetRangeConstant(first, last); });
    MarkChanged();
    AfterLoad();
}

void Actor::SetBreakAtFrame(int32_t frame, bool on) {
    ForEachTrackIn(channels, [=](KeyTrack* track) {
        if (track->IsBreakAt(frame) != on) track->ToggleBreakAtFrame(frame);
    });
    MarkChanged();
    AfterLoad();
}

void Actor::ReduceKeysInRange(int32_t first, int32_t last) {
    ForEachChannelIn(channels, [=](Channel* c) {
        if (c->keyTrack) ReduceTrack(c->keyTrack, c->StepSize(), first, last);
    });
}

void Actor::ResampleKeysInRange(int32_t first, int32_t last, int32_t step) {
    ForEachChannelIn(channels, [=](Channel* c) { c->RekeyEveryNthFrame(first, last, step); });
}

// Frame caches.

void Actor::CacheChannelValues() {
    ForEachChannelIn(channels, [](Channel* c) { c->CacheCurrentValue(); });
}

void Actor::SetChannelCacheFlags() {
    ForEachChannelIn(channels, [](Channel* c) { c->SetCacheFlag(1); });
}

void Actor::ClearChannelCacheFlags() {
    ForEachChannelIn(channels, [](Channel* c) { c->SetCacheFlag(0); });
}

bool Actor::AllocFrameCaches() {
    if (!channels) return true;
    for (int32_t i = 1; i <= channels->Count(); ++i) {
        Channel* c = ChannelInList(channels, i);
        if (c && !c->AllocFrameCache()) return false;
    }
    return true;
}

void Actor::FreeFrameCaches() {
    ForEachChannelIn(channels, [](Channel* c) { c->FreeFrameCache(); });
}

bool Actor::IsAnimated() const {
    if (!channels) return false;
    // A static track answers its stored value: the actor does not move.
    for (int32_t i = 1; i <= channels->Count(); ++i) {
        const Channel* c = ChannelInList(channels, i);
        if (c && c->keyTrack && c->keyTrack->IsStatic()) return false;
    }
    for (int32_t i = 1; i <= channels->Count(); ++i) {
        const Channel* c = ChannelInList(channels, i);
        const KeyTrack* track = c ? c->keyTrack : nullptr;
        if (!track || track->KeyCount() < 2) continue;
        const float firstValue = track->KeyAt(0)->value;
        for (int32_t k = 1; k < track->KeyCount(); ++k)
            if (track->KeyAt(k)->value != firstValue) return true;
    }
    return false;
}
