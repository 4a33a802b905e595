// Quaternion interpolation of an actor's rotations: the switch that keeps
// actor flag 0x4 and the quaternion bit of the three rotation tracks in step,
// and the preparation of the keys after a load.
#include "engine/actors/Actor.h"
#include "engine/actors/ActorKinds.h"
#include "engine/channels/Channel.h"
#include "engine/channels/KeyTrack.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/SceneState.h"

namespace {

constexpr int32_t kRotationKinds[3] = {1, 2, 3};

}  // namespace

void Actor::SetQuaternionInterpolation(uint8_t on) {
    Channel* rotation[3];
    for (int k = 0; k < 3; ++k) rotation[k] = FindChannelByKind(kRotationKinds[k]);
    if (!rotation[0] || !rotation[1] || !rotation[2]) {
        flags &= ~kActorQuaternionKeys;
        return;
    }
    for (Channel* c : rotation) {
        if (!c->keyTrack) continue;
        if (on)
            c->keyTrack->flags |= kTrackQuaternion;
        else
            c->keyTrack->flags &= ~kTrackQuaternion;
    }
    if (on)
        flags |= kActorQuaternionKeys;
    else
        flags &= ~kActorQuaternionKeys;
    // The resampled values are caches: the next evaluation resamples.
    for (Channel* c : rotation)
        if (c->resampleCache) c->FreeResampleCache();
}

void Actor::PrepareQuaternionKeys() {
    const MovieInfo* movie = CurrentMovieInfo();
    const int32_t frames = movie ? movie->GetFrameCount() : 0;
    if (frames <= 1 || !(flags & kActorQuaternionKeys)) return;
    ForEachChannelIn(channels, [frames](Channel* c) {
        if (!c->keyTrack) return;
        c->keyTrack->FitToFrameCount(frames);
        c->keyTrack->tableFrameCount = frames;
    });
    Channel* rotX = nullptr;
    Channel* rotY = nullptr;
    Channel* rotZ = nullptr;
    GetRotationOrder(nullptr, &rotX, &rotY, &rotZ);
    if (!rotX || !rotY || !rotZ) return;
    if (rotX->keyTrack == rotY->keyTrack && rotY->keyTrack == rotZ->keyTrack) return;
    SetQuaternionInterpolation(1);
}
