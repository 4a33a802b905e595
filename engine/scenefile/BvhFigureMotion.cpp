/*
 * Transfers a motion's joint transforms to the current figure as keyed channel values. The import
 * reads the motion from a stream; the apply step then derives a scale, maps joints to actors,
 * makes room in the movie and walks the frames. For each frame it computes the joint transforms,
 * moves the movie to the matching frame and keys the mapped actors there. The movie's current
 * frame is therefore shared state: it must be set before a joint is applied, and it returns to the
 * start frame at the end.
 */
#include "engine/scenefile/BvhFigureMotion.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include "base/StatusBoundary.h"
#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/figures/Figure.h"
#include "engine/math/EulerAngles.h"
#include "engine/port/PortInput.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {

// Channel kinds of the scale channels.
constexpr int32_t kBvhScaleXKind = 7;
constexpr int32_t kBvhScaleYKind = 8;
constexpr int32_t kBvhScaleZKind = 9;

// What one pass of ApplyBvhMotion derives once.
struct BvhApplyPass {
    Figure* figure = nullptr;
    BvhMotion* motion = nullptr;
    float scale = 1.0f;
    // Raw motions skip the joint alignment and the scaling of translations, and key scale channels
    // as well.
    bool raw = false;
    // Angles are extracted with the previous frame's angles as reference.
    bool continuousAngles = false;
};

// A value that overflowed (a file's values are finite, their products need
// not be) leaves the channel as it was.
void SetBvhChannel(Channel* channel, float value) {
    if (channel && std::isfinite(value)) channel->SetValue(value);
}

// Sets the channels of the part that joint drives from the joint's transform
// of the current frame, and keys them at the current movie frame.
void ApplyBvhJoint(const BvhApplyPass& pass, const BvhJoint* joint, bool firstFrame) {
    // The caller passes joints with a mapped actor; there is no null test here.
    Actor* actor = joint->mappedActor;
    int32_t order[3] = {0, 1, 2};
    Channel* rotations[3] = {nullptr, nullptr, nullptr};
    actor->GetRotationOrder(order, &rotations[0], &rotations[1], &rotations[2]);

    Matrix4 m;
    MatCopy(joint->relativeTransform, m);
    if (!pass.raw) AlignBvhJointMatrix(joint, m);

    // The figure's top body part carries the motion's translation.
    if (actor->parent && actor->parent == pass.figure->rootActor) {
        const float lowest = pass.motion->lowestEndPointHeight;
        // Scaled motion is stored relative to the actor's origin: with m[12] = 50, scale 0.02 and
        // origin.x = 0.1 the channel gets 0.9. The translation must be taken before the
        // orientation products below, which change m.
        const float x = pass.raw ? m[12] : m[12] * pass.scale - actor->origin.x;
        const float y = pass.raw ? m[13] : (m[13] + lowest) * pass.scale;
        const float z = pass.raw ? m[14] : m[14] * pass.scale - actor->origin.z;
        SetBvhChannel(actor->FindChannelByName("xtran"), x);
        SetBvhChannel(actor->FindChannelByName("ytran"), y);
        SetBvhChannel(actor->FindChannelByName("ztran"), z);
    }
    if (actor->flags & kActorOrientation) {
        // Re-expresses the transform in the actor's own oriented axes, as inverse * m *
        // orientation, so that the angles extracted below fit its rotation channels.
        MatMultiply(actor->inverseOrientationMatrix, m, m);
        MatMultiply(m, actor->orientationMatrix, m);
    }
    if (pass.raw) {
        float sx = 1.0f;
        float sy = 1.0f;
        float sz = 1.0f;
        MatExtractScale(m, &sx, &sy, &sz);
        SetBvhChannel(actor->FindChannelByKind(kBvhScaleXKind), sx);
        SetBvhChannel(actor->FindChannelByKind(kBvhScaleYKind), sy);
        SetBvhChannel(actor->FindChannelByKind(kBvhScaleZKind), sz);
    }
    // On the first frame lastEulerAngles holds values from before this pass, so zeros serve as the
    // reference instead.
    const bool follow = pass.continuousAngles && !firstFrame;
    const float* last = actor->lastEulerAngles;
    float angles[3] = {0.0f, 0.0f, 0.0f};
    MatToEulerOrder(m, angles, order, follow ? last[0] : 0.0, follow ? last[1] : 0.0, follow ? last[2] : 0.0);
    for (int32_t k = 0; k < 3; ++k) {
        // angles follows the rotation order, while the channels and lastEulerAngles are indexed by
        // axis. With order {2, 0, 1}, angles[0] goes to rotations[2] and lastEulerAngles[2].
        const int32_t axis = order[k];
        if (axis < 0 || axis > 2) continue;
        const float angle = ClampTinyBvhAngle(angles[k]);
        if (!std::isfinite(angle)) continue;  // nor the reference of the next frame
        SetBvhChannel(rotations[axis], angle);
        actor->lastEulerAngles[axis] = angle;
    }
    // Comes last, so that the key takes in the values set above.
    actor->KeyChannelsAtCurrentFrame(false);
}

void NotifyBvhScene(Figure* figure, int32_t message) {
    if (figure->scene) figure->scene->NotifyOwner(message, 0);
}

}  // namespace

// The bounds are exclusive. A NaN fails both comparisons and comes back unchanged, for the
// caller's isfinite test to drop.
float ClampTinyBvhAngle(float degrees) { return degrees > -kBvhTinyAngle && degrees < kBvhTinyAngle ? 0.0f : degrees; }

void AlignBvhJointMatrix(const BvhJoint* joint, Matrix4& m) {
    if (!joint) return;
    // The translation is set aside and put back afterwards, because the alignment products are
    // meant for the rotation part and would turn the offset too.
    const float t[3] = {m[12], m[13], m[14]};
    m[12] = m[13] = m[14] = 0.0f;
    MatMultiply(joint->alignment, m, m);
    if (joint->parent) MatMultiply(m, joint->parent->alignmentInverse, m);
    m[12] = t[0];
    m[13] = t[1];
    m[14] = t[2];
}

int32_t ApplyBvhMotion(Figure* figure, BvhMotion* motion, bool continuousAngles, bool quiet) {
    if (!motion || !figure || !figure->rootActor) return kBvhApplyNoFigure;
    MovieInfo* movie = CurrentMovieInfo();
    if (!movie) return kBvhApplyNoMovie;

    BvhHeightRange height;
    if (const ObjList* children = figure->rootActor->children)
        for (int32_t i = 1; i <= children->Count(); ++i)
            WidenEndPointHeightRange(static_cast<Actor*>(children->GetAt(i)), &height);
    BvhApplyPass pass;
    pass.figure = figure;
    pass.motion = motion;
    pass.raw = motion->scaleMode == kBvhScaleModeRaw;
    pass.continuousAngles = continuousAngles;
    const float motionHeight = motion->highestEndPointHeight - motion->lowestEndPointHeight;
    // Equal heights would divide by zero, so scale then stays 1. Otherwise figure height over
    // motion height: a figure from 0 to 2 and a motion from -10 to 90 give 2 / 100 = 0.02.
    if (!pass.raw && motion->highestEndPointHeight != motion->lowestEndPointHeight)
        pass.scale = (height.highest - height.lowest) / motionHeight;

    motion->MapJointsToFigure(figure, quiet);

    // The movie must hold every frame of the motion from start on; when it
    // cannot, nothing is keyed (keys past its end would pile up on its last
    // frame).
    const auto start = static_cast<int32_t>(movie->GetCurrentFrame());
    // Summed in 64 bits so that a late start plus a long motion cannot overflow before the test
    // below. Start 10 with 30 frames gives end 40: a movie of 35 frames grows to 40, and frames 10
    // to 39 are keyed.
    const int64_t end = int64_t{start} + motion->frameCount;
    if (end > movie->GetFrameCount()) {
        if (end > INT32_MAX) return kBvhApplyMovieRefused;
        if (movie->SetFrameCount(static_cast<int32_t>(end), 0, false) != 0) return kBvhApplyMovieRefused;
    }

    NotifyBvhScene(figure, kMessageBeforeChainSwitch);
    // The refusals above return before this point, so none of them leaves the chains engaged
    // without the matching release after the loop.
    figure->EngageAllInkyChains(start, movie->GetLastFrame(), false, 0, false);
    for (int32_t i = 0; i < motion->frameCount; ++i) {
        // Motion frames count from 1, while i counts from 0 and is added to the movie's start
        // frame. The relative transforms come after the joint transforms of the same frame.
        motion->SetFrame(i + 1);
        motion->ComputeJointTransforms();
        motion->ComputeRelativeTransforms();
        movie->SetCurrentFrame(static_cast<float>(start + i), 0, false);
        for (const BvhJoint* joint = motion->firstJoint; joint; joint = joint->next)
            if (joint->mappedActor) ApplyBvhJoint(pass, joint, i == 0);
    }
    figure->ReleaseAllInkyChains(start, movie->GetLastFrame(), false, false);
    NotifyBvhScene(figure, kMessageAfterChainSwitch);
    movie->SetCurrentFrame(static_cast<float>(start), 0, false);
    NotifyBvhScene(figure, kMessageFigureRedraw);
    return kBvhApplyOk;
}

int32_t ImportBvhMotion(Scene* scene, FileStream* stream, BvhMotion* motion, int32_t mode, int32_t frameOption,
                        bool quiet) {
    // Takes ownership at once, so the motion is deleted on the early return too; the caller must
    // not use it after this call.
    const std::unique_ptr<BvhMotion> owned(motion);
    return CatchAsStatus(kBvhReadNoMemory, [&]() -> int32_t {
        Figure* figure = scene ? scene->currentFigure : nullptr;
        if (!motion || !figure) return kBvhApplyNoFigure;
        // Both modes are set before the read; the apply step tests scaleMode again to choose raw
        // handling.
        motion->axisMode = mode == kBvhImportExchangeAxes ? 1 : 0;
        motion->scaleMode = frameOption;
        const int32_t read = motion->Read(stream);
        // Runs whatever status the read gave, so frames read before an error can still be applied.
        // Holding Alt selects continuous angles.
        const int32_t applied = ApplyBvhMotion(figure, motion, IsAltKeyDown() != 0, quiet);
        motion->FreeJoints();
        // A failed apply hides the read status; after a successful one the caller gets the read's
        // result.
        return applied != kBvhApplyOk ? applied : read;
    });
}
