/*
 * Blends an actor's scale into that of a neighbouring actor across a band along one axis, so that
 * the mesh passes smoothly from one to the other at their joint. ComputeWeights fills one weight
 * per vertex through PointWeight, and Deform reads them: weight 1 keeps the owner's scale, weight
 * 0 trades it wholly for the neighbour's. The weights are a cache tied to vertexCount, so band,
 * axis and geometry must be set before they are computed, and a later change needs a new
 * computation.
 */
#include <algorithm>
#include <cmath>

#include "engine/actors/Actor.h"
#include "engine/channels/ZoneChannel.h"
#include "engine/math/Geometry.h"
#include "engine/port/DynArray.h"
#include "engine/scene/SceneState.h"

namespace {

// Scales nearer 0 than this are taken as this, so that 1/s stays finite.
constexpr float kSmallestBandScale = 0.002f;

// Looks two levels up and no further. Null for either actor gives false, so callers may
// dereference the ancestor once this has returned true.
bool ParentOrGrandparentIs(const Actor* actor, const Actor* ancestor) {
    if (!actor || !ancestor || !actor->parent) return false;
    return actor->parent == ancestor || actor->parent->parent == ancestor;
}

bool IsPropWithParent(const Actor* actor) { return actor && IsKindOf(actor->typeCode, kPropFamily) && actor->parent; }

Vec3 ScalePointTimes(const Vec3& p, const Matrix4& m) {
    Vec3 out;
    MatTransformPoints(&p, &out, 1, m);
    return out;
}

// The diagonal of the geometry matrix, seen in the actor's oriented frame
// when it uses one; each at least kSmallestBandScale in magnitude.
Vec3 DiagonalScales(const Actor& actor) {
    Matrix4 s = actor.geometryMatrix;
    // The left factor acts first: out of the oriented frame, through the geometry matrix, and back
    // in. Only then do elements 0, 5 and 10 hold the scales along the oriented axes.
    if (actor.UsesOrientation()) {
        MatMultiply(actor.inverseOrientationMatrix, s, s);
        MatMultiply(s, actor.orientationMatrix, s);
    }
    // The sign is lost below the limit: -0.001 becomes 0.002, while -1 stays -1.
    auto limited = [](float v) { return std::fabs(v) < kSmallestBandScale ? kSmallestBandScale : v; };
    return Vec3{limited(s[0]), limited(s[5]), limited(s[10])};
}


// p (in the actor's oriented frame when it uses one) scaled about origin by
// factor per axis.
void ScaleAbout(Vec3& p, const Actor& actor, const Vec3& origin, const Vec3& factor) {
    const bool oriented = actor.UsesOrientation();
    if (oriented) p = ScalePointTimes(p, actor.orientationMatrix);
    p = Vec3{(p.x - origin.x) * factor.x + origin.x, (p.y - origin.y) * factor.y + origin.y,
             (p.z - origin.z) * factor.z + origin.z};
    if (oriented) p = ScalePointTimes(p, actor.inverseOrientationMatrix);
}

}  // namespace

SmoothScaleChannel::~SmoothScaleChannel() {
    if (weights) DynArray::Free(weights);
    weights = nullptr;
}

// A prop that has a parent is treated as part of that parent, whose origin, scales and orientation
// then drive the blend. Null when zoneActor is null.
Actor* SmoothScaleChannel::EffectiveOwner() const {
    return IsPropWithParent(zoneActor) ? zoneActor->parent : zoneActor;
}

void SmoothScaleChannel::InitSmoothScale(Actor* other, const char* name, int32_t tagValue, int32_t kindNumber,
                                         Actor* actor, uint32_t initialFlags, Geometry* geometry, const Vec3* centre,
                                         int32_t bandAxis, float start, float full, float fullEnd, float end) {
    InitZone(other, name, tagValue, kindNumber, actor, initialFlags);
    axis = bandAxis;
    // Must precede ComputeWeights, which reads the band through PointWeight.
    SetBand(start, full, fullEnd, end);
    if (!geometry) {
        vertexCount = 0;
        if (weights) DynArray::Free(weights);
        weights = nullptr;
    } else if (SizeFloatArray(weights, geometry->vertexCount)) {
        vertexCount = geometry->vertexCount;
        if (centre) {
            center = *centre;
            ComputeWeights(geometry);
        }
    } else {
        // With vertexCount at 0, Deform turns away every mesh that has vertices.
        vertexCount = 0;
    }
    isPrimary = 0;
}

// Stores the values only; weights already computed keep the old band until RecomputeWeights or
// OnGeometryChanged runs.
void SmoothScaleChannel::SetBand(float start, float full, float fullEnd, float end) {
    bandStart = start;
    bandFull = full;
    bandFullEnd = fullEnd;
    bandEnd = end;
}

float SmoothScaleChannel::PointWeight(int32_t, Vec3 p) {
    const float t = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
    // In this order no test divides by 0, even where band values coincide.
    float a;
    // The weight is a trapezoid over t. With a band of 0, 10, 20, 30, t = 5 gives 5 / 10 = 0.5, t
    // = 15 gives 1, and t = 25 gives -5 / -10 = 0.5.
    if (t < bandStart)
        a = 0.0f;
    else if (t < bandFull)
        a = (t - bandStart) / (bandFull - bandStart);
    else if (t <= bandFullEnd)
        a = 1.0f;
    else if (t <= bandEnd)
        a = (t - bandEnd) / (bandFullEnd - bandEnd);
    else
        a = 0.0f;
    const Actor* e = EffectiveOwner();
    if (otherActor && ParentOrGrandparentIs(otherActor, e) && e->UsesOrientation())
        p = ScalePointTimes(p, e->inverseOrientationMatrix);
    else if (otherActor && otherActor->UsesOrientation())
        p = ScalePointTimes(p, otherActor->inverseOrientationMatrix);
    float w = a;
    if (useSphereMats) {
        const ZoneSphereTest test = TestSpheres(p);
        float s = a;
        if (test.where == ZoneSphereTest::Inside)
            s = 1.0f;
        else if (test.where == ZoneSphereTest::Outside)
            s = 0.0f;
        else if (test.where == ZoneSphereTest::Between)
            s = test.position.x;
        // The spheres pull the band weight towards 1, or towards 0 when flipped. With a = 0.5 and
        // s = 0.5 the result is 0.75, flipped 0.25; outside the spheres s is 0 and a remains
        // either way.
        w = IsFlipped() ? (1.0f - s) * a : a + (1.0f - a) * s;
    }
    return InNullSphere(p) ? 0.0f : w;
}

void SmoothScaleChannel::ComputeWeights(const Geometry* geometry) {
    if (!geometry || !weights) return;
    const Actor* e = EffectiveOwner();
    Matrix4 m;
    bool carried = false;
    // Appends a step to the transform, and takes the first one as it is because m holds nothing
    // until then.
    auto carry = [&](const Matrix4& next) {
        if (carried)
            MatMultiply(m, next, m);
        else
            m = next;
        carried = true;
    };
    // A prop's vertices go through world space into its parent's space first, since the band is
    // measured there.
    if (IsPropWithParent(zoneActor)) {
        Matrix4 toParent;
        MatMultiply(zoneActor->vertexWorldMatrix, zoneActor->parent->inverseVertexWorldMatrix, toParent);
        carry(toParent);
    }
    const bool below = ParentOrGrandparentIs(otherActor, e);
    if (!below && otherActor && otherActor->UsesOrientation())
        carry(otherActor->orientationMatrix);
    else if (below && e->UsesOrientation())
        carry(e->orientationMatrix);
    Vec3* copy = nullptr;
    const Vec3* points = FramePoints(geometry, carried ? &m : nullptr, &copy);
    if (!points) return;
    // The smallest of the three counts keeps both arrays within bounds if the mesh and the weights
    // disagree.
    const int32_t n = std::min({vertexCount, geometry->vertexCount, DynArray::Count(weights)});
    for (int32_t i = 0; i < n; ++i) weights[i] = PointWeight(0, points[i]);
    if (copy) DynArray::Free(copy);
}

void SmoothScaleChannel::OnGeometryChanged(Geometry* geometry) {
    if (!geometry) {
        vertexCount = 0;
        return;
    }
    if (!SizeFloatArray(weights, geometry->vertexCount)) {
        vertexCount = 0;
        return;
    }
    vertexCount = geometry->vertexCount;
    ComputeWeights(geometry);
}

void SmoothScaleChannel::RecomputeWeights() {
    if (zoneActor) ComputeWeights(zoneActor->geometry);
}

void SmoothScaleChannel::Deform(Vec3* vertices, int32_t count, void*) {
    if (!GetSceneState().options.bendBodies) return;
    if (!vertices || count != vertexCount || !weights) return;
    Actor* const self = zoneActor;
    if (!self || !self->Bends() || !otherActor) return;
    // A prop's weights depend on its placement relative to its parent, so they are rebuilt at each
    // call. This can change vertexCount, hence the second test.
    if (IsKindOf(self->typeCode, kPropFamily)) {
        OnGeometryChanged(self->geometry);
        if (count != vertexCount || !weights) return;
    }
    if (DynArray::Count(weights) < count) return;
    const Actor* e = EffectiveOwner();
    const Actor* other = otherActor;

    const Vec3 s = DiagonalScales(*e);
    const Vec3 o = DiagonalScales(*other);
    if (s.x == 1.0f && s.y == 1.0f && s.z == 1.0f && o.x == 1.0f && o.y == 1.0f && o.z == 1.0f) return;

    // The joint shift: how far the neighbour's scale moves the joint.
    const Vec3 o1 = e->origin;
    const Vec3 o2 = other->origin;
    // The neighbour's place in the hierarchy decides which actor's scale moves the joint: the
    // owner's when the neighbour is below, the neighbour's when it is above.
    const bool below = ParentOrGrandparentIs(other, e) || other->nonInkyParent == e;
    const bool above = !below && ParentOrGrandparentIs(e, other);
    Vec3 d;
    if (below) {
        const Vec3 p2 = e->UsesOrientation() ? ScalePointTimes(o2, e->orientationMatrix) : o2;
        // With the joint 10 units from the owner's origin and a scale of 1.5, the shift is 10 x
        // 0.5 = 5.
        d = Vec3{(p2.x - o1.x) * (s.x - 1.0f), (p2.y - o1.y) * (s.y - 1.0f), (p2.z - o1.z) * (s.z - 1.0f)};
    } else if (above) {
        const Vec3 p1 = other->UsesOrientation() ? ScalePointTimes(o1, other->orientationMatrix) : o1;
        d = Vec3{(p1.x - o2.x) * (o.x - 1.0f), (p1.y - o2.y) * (o.y - 1.0f), (p1.z - o2.z) * (o.z - 1.0f)};
        // The shift is a difference, so it is made a point by adding o2, turned back, and made a
        // difference again.
        if (other->UsesOrientation())
            d = Vec3Sub(ScalePointTimes(Vec3Add(d, o2), other->inverseOrientationMatrix), o2);
    }

    // Comes before the loop because undo divides out the scale that this step puts in.
    if (isPrimary) MatTransformPoints(vertices, vertices, count, e->geometryMatrix);
    const bool oriented = e->UsesOrientation();
    for (int32_t i = 0; i < count; ++i) {
        const float w = weights[i];
        Vec3& p = vertices[i];
        if (w != 1.0f) {
            Vec3 undo, apply;
            for (int32_t k = 0; k < 3; ++k) {
                const float sk = Vec3Component(s, k);
                const float ok = Vec3Component(o, k);
                // Runs from 1/s at weight 0 to 1 at weight 1, as apply runs from o to 1. With s =
                // 4, o = 2 and w = 0.5, undo is 0.625 and apply 1.5.
                Vec3Component(undo, k) = (1.0f - 1.0f / sk) * w + 1.0f / sk;
                Vec3Component(apply, k) = (1.0f - ok) * w + ok;
            }
            ScaleAbout(p, *e, o1, undo);
            ScaleAbout(p, *other, o2, apply);
        }
        if (oriented) p = ScalePointTimes(p, e->orientationMatrix);
        if (w != 1.0f) {
            // The shift fades out as the weight nears 1, and its sign follows the side: w = 0.25
            // gives 0.75 below and -0.75 above.
            const float f = below ? 1.0f - w : above ? w - 1.0f : 0.0f;
            p = Vec3{p.x + d.x * f, p.y + d.y * f, p.z + d.z * f};
        }
        if (oriented) p = ScalePointTimes(p, e->inverseOrientationMatrix);
    }
}

// There is one saved set, so a second call overwrites the first.
void SmoothScaleChannel::SaveState() {
    ZoneChannel::SaveState();
    savedReserved = reserved;
    savedAxis = axis;
    savedBand[0] = bandStart;
    savedBand[1] = bandFull;
    savedBand[2] = bandFullEnd;
    savedBand[3] = bandEnd;
}

void SmoothScaleChannel::RestoreState(bool swap) {
    ZoneChannel::RestoreState(swap);
    reserved = savedReserved;
    axis = savedAxis;
    SetBand(savedBand[0], savedBand[1], savedBand[2], savedBand[3]);
}

Channel* SmoothScaleChannel::Clone(Actor* actor) {
    auto* copy = static_cast<SmoothScaleChannel*>(NewSameClass());
    if (!copy) return nullptr;
    copy->InitSmoothScale(otherActor, displayName, tag, kind, actor, flags, actor ? actor->geometry : nullptr,
                          &center, axis, bandStart, bandFull, bandFullEnd, bandEnd);
    // Has to follow InitSmoothScale, which resets isPrimary to 0; the copy restores the source's
    // value.
    copy->CopyFrom(*this);
    return copy;
}

void SmoothScaleChannel::CopyFrom(const Channel& other) {
    ZoneChannel::CopyFrom(other);
    // Guards the cast below: from a channel of another type only the base part is taken.
    if (other.typeCode != kSmoothScaleChannelCode) return;
    const auto& smooth = static_cast<const SmoothScaleChannel&>(other);
    reserved = smooth.reserved;
    axis = smooth.axis;
    SetBand(smooth.bandStart, smooth.bandFull, smooth.bandFullEnd, smooth.bandEnd);
    std::copy(std::begin(smooth.reservedWords), std::end(smooth.reservedWords), reservedWords);
    isPrimary = smooth.isPrimary;
}
