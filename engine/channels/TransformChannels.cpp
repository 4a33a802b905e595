/*
 * Turns the values of an actor's transform channels into changes of its localMatrix and
 * geometryMatrix. An Apply typically reads its value through GetValue, brings in the weight and
 * changes matrix columns in place, so list order decides the result: a rotation also turns the
 * translation gathered before it. The three rotation channels depend on each other's tracks
 * through their resample caches, and CacheHolds drops all of these together. Taper differs: Deform
 * moves vertices, while its Apply only corrects for the origin.
 */
#include "engine/channels/TransformChannels.h"

#include <cmath>

#include "engine/actors/Actor.h"
#include "engine/channels/ChannelClassTable.h"
#include "engine/channels/KeyTrack.h"
#include "engine/fileio/FileStream.h"
#include "engine/figures/InkyChain.h"
#include "engine/math/MathTables.h"
#include "engine/math/Matrix4.h"
#include "engine/math/MatrixRotation.h"
#include "engine/port/DynArray.h"

namespace {

constexpr float kSmallestScale = 0.001f;
// Kinds of the "A" origin-offset channels.
constexpr int32_t kOffsetAKinds[3] = {17, 19, 21};

float ComponentOf(const Vec3& v, int32_t axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

}  // namespace

int32_t TransformChannel::Axis() const { return classInfo ? classInfo->parameter : 0; }

// Rotation.

void RotateChannel::Apply(float weight) {
    if (!ownerActor) return;
    float a = 0.0f;
    GetValue(&a);
    a *= weight;
    const int32_t axis = Axis();
    // Stored before the zero test, so an angle of 0 replaces the one left by the last pass; the
    // zero exit also skips Channel::Apply.
    ownerActor->lastEulerAngles[axis] = a;
    if (a == 0.0f) return;
    const double r = a * kDegToRad;
    const float c = TableCos(r);
    const float s = TableSin(r);
    // The two columns the rotation mixes: X turns y toward z, Y turns z
    // toward x, Z turns x toward y.
    static constexpr int32_t kFirst[3] = {1, 2, 0};
    static constexpr int32_t kSecond[3] = {2, 0, 1};
    Matrix4& m = ownerActor->localMatrix;
    // All four rows are mixed, the translation row included. At 90 degrees about Z, c is about 0
    // and s about 1, so a row starting (1, 0) becomes (0, 1): x has turned to y.
    for (int32_t row = 0; row < 4; ++row) {
        float& p = m[row * 4 + kFirst[axis]];
        float& q = m[row * 4 + kSecond[axis]];
        const float e1 = p;
        const float e2 = q;
        p = c * e1 - s * e2;
        q = s * e1 + c * e2;
    }
    Channel::Apply(weight);
}

bool RotateChannel::CacheHolds(int32_t f) {
    if (!resampleCache || f < resampleFirst || f > resampleLast) return false;
    if (!ownerActor) return true;
    Channel* rot[3] = {};
    ownerActor->GetRotationOrder(nullptr, &rot[0], &rot[1], &rot[2]);
    bool current = true;
    for (int32_t axis = 0; axis < 3; ++axis) {
        // Track pointers are compared as well as serials, so a replaced or removed track also
        // makes the cache stale.
        const KeyTrack* track = rot[axis] ? rot[axis]->keyTrack : nullptr;
        if (track != resampleTracks[axis] || (track && track->editSerial != resampleSerials[axis])) current = false;
    }
    if (current) return true;
    // A key of one of the three changed: every cache of the three is stale.
    FreeResampleCache();
    resampleFirst = -1;
    resampleLast = -1;
    for (Channel* channel : rot) {
        if (!channel || !channel->resampleCache) continue;
        DynArray::Free(channel->resampleCache);
        channel->resampleCache = nullptr;
        channel->resampleFirst = -1;
        channel->resampleLast = -1;
    }
    return false;
}

float RotateChannel::TrackValue(float frame) {
    if (keyTrack->IsStatic()) return value;
    const auto f = static_cast<int32_t>(frame);
    // The fraction of the frame is dropped: with resampleFirst 10, frame 12.7 reads element 2. The
    // cache is asked before the quaternion flag, so a filled one also answers for a track without
    // that flag.
    if (CacheHolds(f)) return resampleCache[f - resampleFirst];
    if (!(keyTrack->flags & kTrackQuaternion)) return keyTrack->ValueAt(frame);
    if (ResampleRotationKeys(ownerActor, f, resampleWindow) && resampleCache && f >= resampleFirst &&
        f <= resampleLast)
        return resampleCache[f - resampleFirst];
    return 0.0f;
}

void RotateChannel::GetValue(float* out) {
    // A quaternion track of fewer than two keys answers its first key at
    // once, without value operations or limits.
    if (!useCache && keyTrack && !keyTrack->IsStatic() && (keyTrack->flags & kTrackQuaternion) &&
        keyTrack->KeyCount() < 2) {
        const auto f = static_cast<int32_t>(CurrentMovieFrame());
        if (!CacheHolds(f)) {
            *out = keyTrack->KeyCount() > 0 ? keyTrack->KeyAt(0)->value : 0.0f;
            return;
        }
    }
    Channel::GetValue(out);
}

void RotateChannel::MarkKeysChanged() {
    if (keyTrack && (keyTrack->flags & kTrackQuaternion)) return;
    Channel::MarkKeysChanged();
}

// Translation.

void TranslateChannel::GetValue(float* out) {
    if (ownerActor && ownerActor->ikChain2 && !ownerActor->ikChain2->IsEngaged() && (ownerActor->chainFlags & 1u)) {
        *out = 0.0f;
        return;
    }
    Channel::GetValue(out);
}

void TranslateChannel::Apply(float weight) {
    if (!ownerActor) return;
    float v = 0.0f;
    GetValue(&v);
    v *= weight;
    const int32_t axis = Axis();
    // Written before both early exits, so the actor holds the current value even when the matrix
    // stays untouched.
    Vec3Component(ownerActor->translation, axis) = v;
    if (v == 0.0f) return;
    // With an orientation the actor adds its translation itself.
    if (ownerActor->flags & kActorOrientation) return;
    Matrix4& m = ownerActor->localMatrix;
    // In an affine matrix column 3 is 0 in the first three rows and 1 in the last, so only m[12 +
    // axis] grows by v.
    for (int32_t row = 0; row < 4; ++row) m[row * 4 + axis] += v * m[row * 4 + 3];
    Channel::Apply(weight);
}

// Scale and propagating scale.

bool ScaleFamilyChannel::Propagates() const {
    return classInfo && classInfo->family == ChannelFamily::PropagatingScale;
}

void ScaleFamilyChannel::SetValue(float v) { Channel::SetValue(v <= 0.0f ? kSmallestScale : v); }

void ScaleFamilyChannel::GetValue(float* out) {
    Channel::GetValue(out);
    // A negative result, say -0.5, survives for plain scale and mirrors the geometry; for
    // propagating scale it becomes 0.001.
    if (Propagates() ? *out <= 0.0f : *out == 0.0f) *out = kSmallestScale;
}

void ScaleFamilyChannel::Apply(float weight) {
    if (!ownerActor) return;
    float v = 0.0f;
    GetValue(&v);
    // The weight blends from no scaling: value 1.5 at weight 0.5 gives 1.25, and weight 0 gives 1
    // whatever the value.
    const float s = (v - 1.0f) * weight + 1.0f;
    if (s == 1.0f) return;
    Matrix4& m = Propagates() ? ownerActor->localMatrix : ownerActor->geometryMatrix;
    const int32_t axis = Axis();
    for (int32_t row = 0; row < 4; ++row) {
        for (int32_t column = 0; column < 3; ++column)
            if (axis == kAxisUniform || axis == column) m[row * 4 + column] *= s;
    }
    Channel::Apply(weight);
}

// Taper.

void TaperChannel::Deform(Vec3* vertices, int32_t count, void*) {
    if (!ownerActor || !vertices) return;
    float t = 0.0f;
    GetValue(&t);
    if (t == 0.0f) return;
    const int32_t axis = Axis();
    const Vec3& pivot = ownerActor->originCopy;
    const float along = ComponentOf(pivot, axis);
    const float spread = 1.0f + std::fabs(t);
    for (int32_t i = 0; i < count; ++i) {
        Vec3& v = vertices[i];
        const float d = std::fabs(ComponentOf(v, axis) - along);
        // f is 1 in the plane through the pivot and grows on both sides of it. With t = 1 and d =
        // 3 it is 7, so an offset of 14 shrinks to 2; with t = -1 the same offset widens to 98.
        const float f = spread * d + 1.0f;
        for (int32_t other = 0; other < 3; ++other) {
            if (other == axis) continue;
            float& q = Vec3Component(v, other);
            const float p = ComponentOf(pivot, other);
            q = t > 0.0f ? (q - p) / f + p : (q - p) * f + p;
        }
    }
}

void TaperChannel::Apply(float weight) {
    if (!ownerActor) return;
    const int32_t axis = Axis();
    const Vec3& origin = ownerActor->origin;
    auto sameSqueezed = [axis](const Vec3& a, const Vec3& b) {
        for (int32_t other = 0; other < 3; ++other)
            if (other != axis && ComponentOf(a, other) != ComponentOf(b, other)) return false;
        return true;
    };
    if (!sameSqueezed(origin, ownerActor->originCopy)) {
        Vec3 q = origin;
        Deform(&q, 1, nullptr);
        if (!sameSqueezed(q, origin)) {
            Matrix4 shift;
            // Moves the tapered origin back: if x went from 4 to 1, the shift is +3. It is the
            // first factor, ahead of localMatrix, so it acts before the channels already applied.
            MatTranslate(origin.x - q.x, origin.y - q.y, origin.z - q.z, shift);
            MatMultiply(shift, ownerActor->localMatrix, ownerActor->localMatrix);
        }
    }
    float unused = 0.0f;
    GetValue(&unused);
    Channel::Apply(weight);
}

// Origin offsets.

bool OriginOffsetChannel::IsFirstOfPair() const {
    for (int32_t k : kOffsetAKinds)
        if (kind == k) return true;
    return false;
}

void OriginOffsetChannel::SetValue(float v) {
    if (LimitsApply()) v = ClampToLimits(v);
    value = v;
    if (keyTrack) keyTrack->SetStatic(true);
    PushValueToLinked();
}

void OriginOffsetChannel::Apply(float weight) {
    if (!ownerActor) return;
    const int32_t axis = Axis();
    float d = 0.0f;
    // The first of the pair makes its value the new origin and subtracts it; the second ignores
    // its own value and adds the origin back. With an origin of 2 they add -2 and +2, so rotations
    // and scales listed between them work about that origin. The weight scales neither shift.
    if (IsFirstOfPair()) {
        float o = 0.0f;
        GetValue(&o);
        Vec3Component(ownerActor->origin, axis) = o;
        ownerActor->BuildOrientationMatrices();
        d = -o;
    } else {
        d = ComponentOf(ownerActor->origin, axis);
    }
    ownerActor->localMatrix[12 + axis] += d;
    ownerActor->geometryMatrix[12 + axis] += d;
    Channel::Apply(weight);
}

int32_t OriginOffsetChannel::ReadLegacyValues(FileStream* stream) {
    legacyFlag = 0;
    return SkipLegacyValues(stream);
}
