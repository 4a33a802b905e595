// Resampling of an actor's three rotation channels through quaternions.
//
// The keys of the three channels are merged onto common key frames, each
// key's three angles become one quaternion, and every frame of the window is
// interpolated between quaternions (slerp for linear keys, a quaternion
// Catmull-Rom spline for spline keys) and turned back into Euler angles
// nearest the linearly interpolated angles, so that no 360-degree jumps
// appear. The angles go to the channels' resample caches, stamped with the
// edit serials of the three key tracks: a cache whose stamps no longer match
// any of the three tracks is stale (RotateChannel::TrackValue).
#include <cmath>

#include "engine/math/MatrixRotation.h"
#include "engine//actors/Actor.h"
#include "engine/channels/KeyTrack.h"
#include "engine/channels/TransformChannels.h"
#include "engine/math/EulerAngles.h"
#include "engine/math/Quaternion.h"
#include "engine/port/DynArray.h"

namespace {

constexpr float kTurnsPerDegree = 1.0f / 360.0f;
// Quaternions closer than this (1 - |dot|) interpolate linearly.
constexpr float kSameRotationTolerance = 1e-6f;

// The three working tracks, released on every way out.
struct WorkingTracks {
    KeyTrack* track[3] = {};
    ~WorkingTracks() {
        for (KeyTrack* t : track)
            if (t) t->Release();
    }
};

// Copies every key of source (frame, value, flags) into target.
bool CopyKeys(KeyTrack& target, const KeyTrack& source) {
    for (int32_t k = 0; k < source.KeyCount(); ++k) {
        const KeyFrame* key = source.KeyAt(k);
        int32_t created = 0;
        const int32_t at = target.SetOrAddKey(key->frame, key->value, &created);
        if (at == kKeyRefused) return false;
        target.SetKeyInterp(at, key->flags);
    }
    return true;
}

// Gives target a key at every key frame of frames that it lacks, with the
// channel's own value there and the flags of the key before it.
bool AddCommonFrames(KeyTrack& target, KeyTrack& channelTrack, const KeyTrack& frames) {
    for (int32_t k = 0; k < frames.KeyCount(); ++k) {
        const int32_t f = frames.KeyAt(k)->frame;
        if (target.IndexOfFrame(f) >= 0) continue;
        int32_t created = 0;
        const int32_t at = target.SetOrAddKey(f, channelTrack.ValueAt(static_cast<float>(f)), &created);
        if (at == kKeyRefused) return false;
        target.SetKeyInterp(at, target.KeyFlags(at - 1));
    }
    return true;
}

// The cache of channel holds window floats.
bool EnsureCache(Channel& channel, int32_t window) {
    if (channel.resampleCache && channel.resampleWindow == window &&
        DynArray::Count(channel.resampleCache) >= window)
        return true;
    float* cache = DynArray::CreateOf<float>(window, 0);
    if (!cache) return false;
    if (channel.resampleCache) DynArray::Free(channel.resampleCache);
    channel.resampleCache = cache;
    channel.resampleWindow = window;
    // The new cache holds no frame until it is filled.
    channel.resampleFirst = -1;
    channel.resampleLast = -1;
    return true;
}

// Interpolation state of one segment (key i to the next).
struct Segment {
    int32_t index = -1;
    uint32_t flags = 0;
    Quaternion q0, q1, q2, q3;  // spline
    Quaternion a, b;            // linear
    float delta[3] = {};        // angle change by axis over the segment
    float step = 0.0f;          // t per frame
    bool sameEnds = false;      // both ends the same rotation
    bool holds = false;         // the last key without a loop back to the first
};

bool SameRotation(const Quaternion& a, const Quaternion& b) {
    const float dot = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
    return std::fabs(dot) >= 1.0f - kSameRotationTolerance;
}

class Resampler {
public:
    Resampler(KeyTrack* const tracks[3], const int32_t order[3], int32_t frameCount, bool loop)
        : tracks_(tracks), order_(order), frameCount_(frameCount), loop_(loop) {}

    float Angle(int32_t axis, int32_t key) const { return tracks_[axis]->KeyAt(key)->value; }
    int32_t Frame(int32_t key) const { return tracks_[0]->KeyAt(key)->frame; }
    int32_t KeyCount() const { return tracks_[0]->KeyCount(); }

    Quaternion KeyQuaternion(int32_t key) const {
        Matrix4 m;
        MatRotateEulerOrder(Angle(0, key) * kDegToRad, Angle(1, key) * kDegToRad,
                            Angle(2, key) * kDegToRad, order_, m);
        Quaternion q;
        q.FromMatrix(m);
        return q;
    }

    // 2 q2 - q1: the quaternion one segment on past q2.
    static Quaternion Extend(const Quaternion& q1, const Quaternion& q2) {
        Quaternion twice, out;
        QuatScale(twice, 2.0f, q2);
        return QuatSubtract(out, twice, q1);
    }

    void Prepare(Segment& s, int32_t i) const {
        s.index = i;
        s.flags = tracks_[0]->KeyFlags(i);
        const bool isLast = i == KeyCount() - 1;
        const bool wraps = isLast && loop_;
        s.holds = isLast && !loop_ && (s.flags & (kKeySpline | kKeyLinear)) != 0;
        s.sameEnds = false;
        for (int32_t axis = 0; axis < 3; ++axis) {
            if (!isLast)
                s.delta[axis] = Angle(axis, i + 1) - Angle(axis, i);
            else
                s.delta[axis] = wraps ? Angle(axis, 0) - Angle(axis, i) : 0.0f;
        }
        const int32_t span = isLast ? frameCount_ - Frame(i) - 1 : Frame(i + 1) - Frame(i);
        s.step = span > 0 ? 1.0f / static_cast<float>(span) : 0.0f;
        if (s.flags & kKeySpline) {
            s.q1 = KeyQuaternion(i);
            if (isLast) {
                s.q2 = wraps ? KeyQuaternion(0) : s.q1;
                s.q3 = Extend(s.q1, s.q2);
            } else {
                s.q2 = KeyQuaternion(i + 1);
                s.q3 = i + 2 < KeyCount() ? KeyQuaternion(i + 2) : Extend(s.q1, s.q2);
            }
            s.sameEnds = SameRotation(s.q1, s.q2);
            if (i > 0) {
                s.q0 = KeyQuaternion(i - 1);
            } else {
                // The reflection of q2 about q1.
                const float dot = s.q1.w * s.q2.w + s.q1.x * s.q2.x + s.q1.y * s.q2.y + s.q1.z * s.q2.z;
                Quaternion scaled;
                QuatScale(scaled, 2.0f * dot, s.q1);
                QuatSubtract(s.q0, scaled, s.q2);
            }
        } else if (s.flags & kKeyLinear) {
            s.a = KeyQuaternion(i);
            s.b = isLast ? (wraps ? KeyQuaternion(0) : s.a) : KeyQuaternion(i + 1);
            s.sameEnds = SameRotation(s.a, s.b);
        }
    }

    // The three angles (by axis) of frame f in segment s.
    void Compute(const Segment& s, int32_t f, float out[3]) const {
        const int32_t i = s.index;
        // Constant keys, and the last key without "loopInterpolation", hold
        // (a spline tail would swing past the last key and back).
        if (s.holds || (!(s.flags & (kKeySpline | kKeyLinear)) && (s.flags & kKeyConstant))) {
            for (int32_t axis = 0; axis < 3; ++axis) out[axis] = Angle(axis, i);
            return;
        }
        const float t = static_cast<float>(f - Frame(i)) * s.step;
        float largest = s.delta[0];
        for (int32_t axis = 1; axis < 3; ++axis)
            if (std::fabs(s.delta[axis]) > std::fabs(largest)) largest = s.delta[axis];
        const auto spins = static_cast<int32_t>(largest * kTurnsPerDegree);
        const float reference[3] = {Angle(0, i) + s.delta[0] * t, Angle(1, i) + s.delta[1] * t,
                                    Angle(2, i) + s.delta[2] * t};
        if (spins != 0 && s.sameEnds) {
            // Whole turns between equal rotations: the quaternions keep no
            // axis to spin about, so the frame follows the angles.
            for (int32_t axis = 0; axis < 3; ++axis) out[axis] = reference[axis];
            return;
        }
        Quaternion q;
        if (s.flags & kKeySpline) {
            q.CatmullRom(s.q0, s.q1, s.q2, s.q3, t, spins);
            q.Normalize();
        } else if (s.flags & kKeyLinear) {
            q.Slerp(s.a, s.b, t, spins);
        }
        Matrix4 m;
        q.ToMatrix(m);
        float byOrder[3] = {};
        MatToEulerOrder(m, byOrder, order_, reference[0], reference[1], reference[2]);
        for (int32_t k = 0; k < 3; ++k) out[order_[k]] = byOrder[k];
    }

private:
    KeyTrack* const* tracks_;
    const int32_t* order_;
    int32_t frameCount_;
    bool loop_;
};

}  // namespace

bool ResampleRotationKeys(Actor* actor, int32_t startFrame, int32_t windowSize) {
    if (!actor || windowSize < 1) return false;
    int32_t order[3] = {0, 1, 2};
    Channel* rot[3] = {};
    actor->GetRotationOrder(order, &rot[0], &rot[1], &rot[2]);
    for (Channel* channel : rot)
        if (!channel || !channel->keyTrack) return false;
    if (startFrame == 1) startFrame = 0;
    if (startFrame < 0) startFrame = 0;

    // Working copies, completed to common key frames: X takes the frames of
    // Y and Z, then Y and Z take those of the completed X.
    WorkingTracks work;
    for (int32_t axis = 0; axis < 3; ++axis) {
        work.track[axis] = KeyTrack::Create();
        if (!work.track[axis] || !CopyKeys(*work.track[axis], *rot[axis]->keyTrack)) return false;
    }
    if (!AddCommonFrames(*work.track[0], *rot[0]->keyTrack, *rot[1]->keyTrack) ||
        !AddCommonFrames(*work.track[0], *rot[0]->keyTrack, *rot[2]->keyTrack) ||
        !AddCommonFrames(*work.track[1], *rot[1]->keyTrack, *work.track[0]) ||
        !AddCommonFrames(*work.track[2], *rot[2]->keyTrack, *work.track[0]))
        return false;

    const int32_t frameCount = KeyTrackMovieFrameCount();
    int32_t last = startFrame + windowSize - 1;
    if (frameCount > 0 && last > frameCount - 1) last = frameCount - 1;
    // A start at or past the movie's end still gets its own frame.
    if (last < startFrame) last = startFrame;
    for (Channel* channel : rot)
        if (!EnsureCache(*channel, windowSize)) return false;

    const Resampler resampler(work.track, order, frameCount, KeyTrackLoopInterpolation());
    int32_t i = work.track[0]->IndexAtOrBefore(startFrame);
    if (i < 0) i = 0;
    Segment segment;
    for (int32_t f = startFrame; f <= last; ++f) {
        if (i + 1 < resampler.KeyCount() && f >= resampler.Frame(i + 1)) ++i;
        float angles[3];
        if (f == resampler.Frame(i)) {
            for (int32_t axis = 0; axis < 3; ++axis) angles[axis] = resampler.Angle(axis, i);
        } else {
            if (segment.index != i) resampler.Prepare(segment, i);
            resampler.Compute(segment, f, angles);
        }
        for (int32_t axis = 0; axis < 3; ++axis) rot[axis]->resampleCache[f - startFrame] = angles[axis];
    }
    for (Channel* channel : rot) {
        channel->resampleFirst = startFrame;
        channel->resampleLast = last;
        if (channel->typeCode >= kRotateXChannelCode && channel->typeCode <= kRotateZChannelCode) {
            auto* rotation = static_cast<RotateChannel*>(channel);
            for (int32_t axis = 0; axis < 3; ++axis) {
                rotation->resampleTracks[axis] = rot[axis]->keyTrack;
                rotation->resampleSerials[axis] = rot[axis]->keyTrack->editSerial;
            }
        }
    }
    return true;
}
