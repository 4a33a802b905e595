/*
 * Bends or twists a mesh about a joint by turning its vertices through a share of the joint's
 * angle. Setup and geometry changes lead to ComputeWeights or InitTwist, which store one weight
 * per vertex; Deform later reads the joint's present angle from the actors' matrices and applies
 * it scaled by those weights. Joint weights come from a vertex's angle about the centre, twist
 * weights from its position along one axis. Angles and centre must be set before weights are
 * computed, and vertexCount must equal the count given to Deform, or the mesh stays as it is.
 */
#include <algorithm>
#include <cmath>

#include "engine/actors/Actor.h"
#include "engine/channels/ZoneChannel.h"
#include "engine/math/EulerAngles.h"
#include "engine/math/Geometry.h"
#include "engine/math/MathTables.h"
#include "engine/math/MatrixRotation.h"
#include "engine/port/DynArray.h"
#include "engine/scene/SceneState.h"

namespace {

constexpr float kJointFullTurn = 360.0f;
constexpr char kAxisLetters[3] = {'x', 'y', 'z'};

// Takes the pointer by reference and nulls it, so a repeated call or the destructor does not free
// the block twice.
void FreeFloats(float*& array) {
    if (array) DynArray::Free(array);
    array = nullptr;
}

// Takes the pointer by value, so it relies on a shrinking resize leaving the block where it is.
void EmptyFloats(float* array) {
    if (array) DynArray::Resize(array, 0);
}

// Folds r above 1 back down: the bulge rises to 1 halfway into a sector.
float FoldHalf(float r) { return r > 1.0f ? 2.0f - r : r; }

// R := (inverse orientation moved by -origin) x R x orientation.
void OrientRelativeMatrix(const Actor& actor, Matrix4& r) {
    Matrix4 before;
    MatPostTranslate(actor.inverseOrientationMatrix, -actor.origin.x, -actor.origin.y, -actor.origin.z, before);
    // r is both operand and result in these products, so MatMultiply has to accept an output that
    // aliases an input.
    MatMultiply(before, r, r);
    MatMultiply(r, actor.orientationMatrix, r);
}

}  // namespace

JointChannel::~JointChannel() {
    FreeFloats(weights);
    FreeFloats(bulgeWeights);
}

// The kinds run x, y, z in consecutive numbers, so the remainder by 3 gives the axis for joints
// and twists alike; -1 means the kind has no axis here.
int32_t JointChannel::Axis() const {
    if (kind < kKindJointX || kind > kKindTwistZ) return -1;
    return (kind - kKindJointX) % 3;
}

// Stores the first three angles as measured from the fourth, which becomes 0. With a4 = 270 and a1
// = 100 the base is 90 and angles[0] is 190.
void JointChannel::SetAngles(float a1, float a2, float a3, float a4) {
    angleBase = kJointFullTurn - a4;
    angles[3] = 0.0f;
    angles[0] = WrapAngle360(angleBase + a1);
    angles[1] = WrapAngle360(angleBase + a2);
    angles[2] = WrapAngle360(angleBase + a3);
}

// Undoes SetAngles by taking the base off again: 190 - 90 gives 100, and the fourth, 0 - 90, wraps
// to 270. Null outputs are skipped.
void JointChannel::GetAngles(float* a1, float* a2, float* a3, float* a4) const {
    float* out[4] = {a1, a2, a3, a4};
    for (int32_t i = 0; i < 4; ++i)
        if (out[i]) *out[i] = WrapAngle360(angles[i] - angleBase);
}

// Works towards a1 >= a2 >= a3, measured from the fourth angle, and writes the results back
// through the pointers. edited is the number of the angle that was just moved; where a pair
// conflicts, the code prefers to shift the other one. Equal angles pass unchanged.
void ConstrainJointAngles(float* a1, float* a2, float* a3, float* a4, int32_t edited) {
    float* a[4] = {a1, a2, a3, a4};
    float base = kJointFullTurn - *a4;
    float r[4];
    auto relative = [&]() {
        for (int32_t i = 0; i < 3; ++i) r[i] = WrapAngle360(base + *a[i]);
        r[3] = 0.0f;
    };
    relative();
    if (r[0] < r[2]) {
        if (edited == 1 || edited == 3) {
            const float x = edited == 1 ? r[0] + 1.0f : r[2] - 1.0f;
            // Moves the fourth angle just past the edited one. With a1 = 30, a3 = 100, a4 = 20 and
            // edited 1, base is 340, r[0] is 10 and r[2] is 80; x = 11 puts the fourth at 31, so
            // base becomes 329 and r[0] 359.
            base = kJointFullTurn - WrapAngle360(x - base);
            relative();
        } else {
            // Distance from the fourth angle by the shorter way round, so 350 counts as 10. The
            // nearer of the first and third is moved across to the other side of the fourth.
            auto fromFourth = [](float v) { return v > 180.0f ? kJointFullTurn - v : v; };
            if (fromFourth(r[0]) <= fromFourth(r[2]))
                r[0] = 359.0f;
            else
                r[2] = 1.0f;
        }
    }
    if (r[0] < r[1]) {
        if (edited == 1)
            r[1] = WrapAngle360(r[0] - 1.0f);
        else
            r[0] = WrapAngle360(r[1] + 1.0f);
    }
    if (r[1] < r[2]) {
        if (edited == 2)
            r[2] = WrapAngle360(r[1] - 1.0f);
        else
            r[1] = WrapAngle360(r[2] + 1.0f);
    }
    // Uses the base as it stands now, so a shifted fourth angle comes out through r[3] = 0 as
    // well.
    for (int32_t i = 0; i < 4; ++i) *a[i] = WrapAngle360(r[i] - base);
}

// Sets the angles before any weights, since ComputeWeights needs them. vertexCount stays 0 until
// the weight array exists, and without a geometry or a centre the method returns with no weights
// computed.
void JointChannel::InitJoint(Actor* other, const char* name, int32_t tagValue, int32_t kindNumber, Actor* actor,
                             uint32_t initialFlags, Geometry* geometry, const Vec3* centre, float a1, float a2,
                             float a3, float a4, float start, float end) {
    InitZone(other, name, tagValue, kindNumber, actor, initialFlags);
    vertexCount = 0;
    doBulge = 0;
    FreeFloats(bulgeWeights);
    jointMult = 1.0f;
    posBulgeLeft = posBulgeRight = negBulgeLeft = negBulgeRight = 0.0f;
    SetAngles(a1, a2, a3, a4);
    FreeFloats(weights);
    if (!geometry) return;
    weights = DynArray::CreateOf<float>(geometry->vertexCount, 0);
    if (!weights) return;
    vertexCount = geometry->vertexCount;
    if (!centre) return;
    center = *centre;
    if (IsTwist())
        InitTwist(kind, geometry, start, end);
    else
        ComputeWeights(geometry);
}

// Sizes or frees the bulge array but computes no values; those are written by ComputeWeights.
void JointChannel::SetDoBulge(uint8_t flag) {
    doBulge = flag;
    if (!flag) {
        FreeFloats(bulgeWeights);
        return;
    }
    SizeFloatArray(bulgeWeights, vertexCount);
}

// Picks the orientation of the side that the weights are measured in: the other actor when
// flipped, else the zone's own. A block handed back through copy belongs to the caller, which
// frees it after use.
const Vec3* JointChannel::WeightFramePoints(const Geometry* geometry, Vec3** copy) const {
    const Matrix4* m = nullptr;
    if (!IsFlipped() && zoneActor && zoneActor->UsesOrientation()) m = &zoneActor->orientationMatrix;
    if (IsFlipped() && otherActor && otherActor->UsesOrientation()) m = &otherActor->orientationMatrix;
    return FramePoints(geometry, m, copy);
}

// Limits a weight to the zone's spheres: 0 outside, scaled by the largest position component in
// between, and 0 inside a null sphere.
float JointChannel::SphereLimited(float a, const Vec3& p) const {
    if (useSphereMats) {
        const ZoneSphereTest test = TestSpheres(p);
        if (test.where == ZoneSphereTest::Outside)
            a = 0.0f;
        else if (test.where == ZoneSphereTest::Between)
            a *= std::max({test.position.x, test.position.y, test.position.z});
    }
    if (InNullSphere(p)) a = 0.0f;
    // The unflipped side takes the complement, so a vertex with full zone weight gets 0 there and
    // Deform leaves it alone.
    return IsFlipped() ? a : 1.0f - a;
}

// Weight by angle: 1 between c and b, falling to 0 at the fourth angle and at a. With a = 300, b =
// 200, c = 100, both theta = 50 and theta = 250 give 0.5. The order of the tests keeps the
// divisors above zero: theta < c implies c > 0 for a wrapped theta, and the last case has b <
// theta < a.
float JointChannel::ZoneWeight(float theta, const Vec3& p) {
    const float a = angles[0], b = angles[1], c = angles[2];
    float w;
    if (theta >= a)
        w = 0.0f;
    else if (theta >= c && theta <= b)
        w = 1.0f;
    else if (theta < c)
        w = theta / c;
    else
        w = (a - theta) / (a - b);
    return SphereLimited(w, p);
}

// Bulge strength in the two sloping sectors, positive below c and negative between b and a; Deform
// reads the sign to choose the right or left setting. With c = 100 it peaks at theta = 50, and
// theta = 75 gives FoldHalf(1.5) = 0.5 of f.
float JointChannel::BulgeWeight(float theta, const Vec3& p) {
    const int32_t axis = Axis();
    if (axis < 0 || IsTwist()) return 0.0f;
    const Vec3 d = Vec3Sub(p, center);
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) return 0.0f;
    const float along = axis == 0 ? d.x : axis == 1 ? d.y : d.z;
    // Fades the bulge for vertices near the axis: 0 on the axis itself, 1 in the plane through the
    // centre across it.
    const float f = 1.0f - std::fabs(along / Vec3Length(d));
    const float a = angles[0], b = angles[1], c = angles[2];
    if (theta >= a || (theta >= c && theta <= b)) return 0.0f;
    if (theta < c) return c != 0.0f ? f * FoldHalf(2.0f * theta / c) : 0.0f;
    return a != b ? -f * FoldHalf(2.0f * (a - theta) / (a - b)) : 0.0f;
}

void JointChannel::ComputeWeights(const Geometry* geometry) {
    if (IsTwist()) {
        InitTwist(kind, geometry, twistStart, twistEnd);
        return;
    }
    const int32_t axis = Axis();
    if (!weights || !zoneActor || !geometry || geometry->vertexCount <= 0 || axis < 0) return;
    Vec3* copy = nullptr;
    const Vec3* points = WeightFramePoints(geometry, &copy);
    if (!points) return;
    const int32_t n = std::min(geometry->vertexCount, DynArray::Count(weights));
    // Stays 0 when the bulge array is absent, so the loop fills the plain weights alone.
    const int32_t bulgeCount = doBulge && bulgeWeights ? DynArray::Count(bulgeWeights) : 0;
    const Vec3 c = center;
    for (int32_t i = 0; i < n; ++i) {
        const Vec3& v = points[i];
        double radians;
        if (axis == 0)
            radians = Atan2Quadrant(v.y - c.y, c.z - v.z);
        else if (axis == 1)
            radians = Atan2Quadrant(v.z - c.z, v.x - c.x);
        else
            radians = Atan2Quadrant(v.y - c.y, v.x - c.x);
        float angle = static_cast<float>(radians * kRadToDeg);
        if (angle < 0.0f) angle += kJointFullTurn;
        // Measures from the fourth angle, as SetAngles did: with a base of 90, a vertex at 300
        // gives theta 30.
        const float theta = WrapAngle360(angle + angleBase);
        weights[i] = ZoneWeight(theta, v);
        if (i < bulgeCount) bulgeWeights[i] = BulgeWeight(theta, v);
    }
    if (copy) DynArray::Free(copy);
}

// Records the range first, even without a geometry, so that OnGeometryChanged can compute the
// weights later from the stored values.
void JointChannel::InitTwist(int32_t twistKind, const Geometry* geometry, float start, float end) {
    twistStart = start;
    twistEnd = end;
    if (!geometry) {
        vertexCount = 0;
        EmptyFloats(weights);
        return;
    }
    if (!SizeFloatArray(weights, geometry->vertexCount)) {
        vertexCount = 0;
        EmptyFloats(weights);
        return;
    }
    vertexCount = geometry->vertexCount;
    Vec3* copy = nullptr;
    const Vec3* points = WeightFramePoints(geometry, &copy);
    if (!points) return;
    for (int32_t i = 0; i < vertexCount; ++i) {
        const Vec3& v = points[i];
        // Uses the plain coordinate in the weight frame, not the distance from the centre, so
        // start and end are positions in that frame.
        const float t = twistKind == kKindTwistX ? v.x : twistKind == kKindTwistX + 1 ? v.y : v.z;
        weights[i] = TwistWeight(t, v);
    }
    if (copy) DynArray::Free(copy);
}

// Ramps from 0 at the start to 1 at the end, whichever is larger. With start 10 and end 2, t = 6
// gives -4 / -8 = 0.5.
float JointChannel::TwistWeight(float t, const Vec3& p) {
    const float s = twistStart, e = twistEnd;
    float w;
    if (e > s)
        w = t < s ? 0.0f : t > e ? 1.0f : (t - s) / (e - s);
    else if (t > s)
        w = 0.0f;
    else if (t < e)
        w = 1.0f;
    else
        w = e == s ? 0.0f : (t - s) / (e - s);  // equal ends: 0 as at t = s
    return SphereLimited(w, p);
}

void JointChannel::OnGeometryChanged(Geometry* geometry) {
    if (!geometry) {
        vertexCount = 0;
        return;
    }
    if (IsTwist()) {
        InitTwist(kind, geometry, twistStart, twistEnd);
        return;
    }
    if (!SizeFloatArray(weights, geometry->vertexCount)) {
        vertexCount = 0;
        return;
    }
    vertexCount = geometry->vertexCount;
    // Must follow the new vertexCount, which sets the array's size, and precede ComputeWeights,
    // which fills it.
    SetDoBulge(doBulge);
    ComputeWeights(geometry);
}

void JointChannel::RecomputeWeights() {
    if (zoneActor) ComputeWeights(zoneActor->geometry);
}

// Finds the joint's turn about its own axis, then rotates the vertices in place by that turn times
// their weight. Weights made for a different vertex count are refused.
void JointChannel::Deform(Vec3* vertices, int32_t count, void*) {
    if (!GetSceneState().options.bendBodies) return;
    if (!vertices || count != vertexCount || !weights || DynArray::Count(weights) < count) return;
    Actor* const self = zoneActor;
    const int32_t axis = Axis();
    if (!self || axis < 0) return;
    const bool twist = IsTwist();
    if (twist && !self->figure) return;
    if (!self->Bends()) return;
    const bool flipped = IsFlipped();

    // The joint's angle from the relative matrix of the two sides.
    const Actor* frame = twist || !matrixActor ? self : matrixActor;
    Matrix4 r;
    if (otherActor)
        MatMultiply(otherActor->worldMatrix, frame->inverseVertexWorldMatrix, r);
    else if (flipped)
        r = self->worldMatrix;
    else
        MatInvert(4, frame->worldMatrix.m, r.m);
    // The turn is all that is wanted from r, so its translation is dropped.
    r[12] = r[13] = r[14] = 0.0f;
    int32_t order[3];
    float found[3] = {};
    if (flipped && otherActor) {
        if (otherActor->UsesOrientation()) OrientRelativeMatrix(*otherActor, r);
        otherActor->GetRotationOrder(order, nullptr, nullptr, nullptr);
        const float* ref = otherActor->lastEulerAngles;
        MatToEulerOrder(r, found, order, ref[0], ref[1], ref[2]);
    } else {
        if (self->UsesOrientation()) OrientRelativeMatrix(*self, r);
        self->GetRotationOrder(order, nullptr, nullptr, nullptr);
        // This branch reads r as an inverse turn. Inverting a product of rotations reverses their
        // order and negates the angles, hence the swapped ends and the negated reference.
        std::swap(order[0], order[2]);
        const float* ref = self->lastEulerAngles;
        MatToEulerOrder(r, found, order, -ref[0], -ref[1], -ref[2]);
    }
    float theta = 0.0f;
    for (int32_t i = 0; i < 3; ++i)
        if (order[i] == axis) theta = found[i];
    const float thetaK = twist ? theta : theta * jointMult;

    // pre x Rot(axis, angle) x post turns about the centre.
    const Actor* o = flipped ? otherActor : self;
    Matrix4 pre, post;
    // With an orientation, pre also turns into the oriented axes and post turns back, so the axis
    // letter names an axis of that frame.
    if (o && o->UsesOrientation()) {
        MatPostTranslate(o->orientationMatrix, -center.x, -center.y, -center.z, pre);
        Matrix4 toCentre;
        MatTranslate(center.x, center.y, center.z, toCentre);
        MatMultiplyAffine(toCentre, o->inverseOrientationMatrix, post);
    } else {
        MatTranslate(-center.x, -center.y, -center.z, pre);
        MatTranslate(center.x, center.y, center.z, post);
    }
    auto bend = [&](float degrees, Matrix4& out) {
        Matrix4 rot;
        MatRotateAxis(kAxisLetters[axis], degrees * kDegToRad, rot);
        MatMultiplyAffine(pre, rot, out);
        MatMultiplyAffine(out, post, out);
    };
    Matrix4 full;
    bend(thetaK, full);

    const bool bulge = !twist && doBulge && bulgeWeights && DynArray::Count(bulgeWeights) >= count;
    const float g = thetaK / kJointFullTurn;
    // Flipping reverses which way the joint counts as bending, and with it the pair of bulge
    // settings in use.
    const bool positive = (thetaK > 0.0f) != flipped;
    for (int32_t i = 0; i < count; ++i) {
        const float w = weights[i];
        if (w == 0.0f) continue;
        Vec3& p = vertices[i];
        if (w == 1.0f) {
            MatTransformPoints(&p, &p, 1, full);
            continue;
        }
        // Scales the angle instead of blending positions, so a vertex keeps its distance from the
        // axis: 80 degrees at weight 0.25 is a turn of 20.
        Matrix4 partial;
        bend(thetaK * w, partial);
        MatTransformPoints(&p, &p, 1, partial);
        if (!bulge) continue;
        const float b = bulgeWeights[i];
        if (b == 0.0f || g == 0.0f) continue;
        float m;
        if (b >= 0.0f)
            m = b * (positive ? negBulgeRight : posBulgeRight);
        else
            m = -(b * (positive ? negBulgeLeft : posBulgeLeft));
        // The push grows with the bend: b = 0.5, a setting of 8 and a 90 degree turn give 0.5 * 8
        // * 0.25 = 1 unit.
        m *= std::fabs(g);
        // The direction is normalised before its axis component is cleared, so vertices away from
        // the joint's plane are pushed less.
        Vec3 u = Vec3Normalized(Vec3Sub(p, center));
        (axis == 0 ? u.x : axis == 1 ? u.y : u.z) = 0.0f;
        p = Vec3Add(p, Vec3{u.x * m, u.y * m, u.z * m});
    }
}

void JointChannel::SaveState() {
    ZoneChannel::SaveState();
    std::copy(std::begin(angles), std::end(angles), savedAngles);
    savedAngleBase = angleBase;
    savedBulges[0] = posBulgeLeft;
    savedBulges[1] = posBulgeRight;
    savedBulges[2] = negBulgeLeft;
    savedBulges[3] = negBulgeRight;
    savedTwistStart = twistStart;
    savedTwistEnd = twistEnd;
    savedDoBulge = doBulge;
}

void JointChannel::RestoreState(bool swap) {
    ZoneChannel::RestoreState(swap);
    std::copy(std::begin(savedAngles), std::end(savedAngles), angles);
    angleBase = savedAngleBase;
    posBulgeLeft = savedBulges[0];
    posBulgeRight = savedBulges[1];
    negBulgeLeft = savedBulges[2];
    negBulgeRight = savedBulges[3];
    twistStart = savedTwistStart;
    twistEnd = savedTwistEnd;
    doBulge = savedDoBulge;
}

// InitJoint computes weights for the new actor's mesh; CopyFrom then supplies the settings
// InitJoint resets, such as the bulges and jointMult, and the twist range when there was no
// geometry.
Channel* JointChannel::Clone(Actor* actor) {
    auto* copy = static_cast<JointChannel*>(NewSameClass());
    if (!copy) return nullptr;
    float a[4];
    GetAngles(&a[0], &a[1], &a[2], &a[3]);
    copy->InitJoint(otherActor, displayName, tag, kind, actor, flags, actor ? actor->geometry : nullptr, &center,
                    a[0], a[1], a[2], a[3], twistStart, twistEnd);
    copy->CopyFrom(*this);
    return copy;
}

void JointChannel::CopyFrom(const Channel& other) {
    ZoneChannel::CopyFrom(other);
    // Guards the cast below: another channel type shares just the zone part.
    if (other.typeCode != kJointChannelCode) return;
    const auto& joint = static_cast<const JointChannel&>(other);
    std::copy(std::begin(joint.angles), std::end(joint.angles), angles);
    angleBase = joint.angleBase;
    posBulgeLeft = joint.posBulgeLeft;
    posBulgeRight = joint.posBulgeRight;
    negBulgeLeft = joint.negBulgeLeft;
    negBulgeRight = joint.negBulgeRight;
    jointMult = joint.jointMult;
    doBulge = joint.doBulge;
    std::copy(std::begin(joint.reservedPoints), std::end(joint.reservedPoints), reservedPoints);
    std::copy(std::begin(joint.reservedWords), std::end(joint.reservedWords), reservedWords);
    twistStart = joint.twistStart;
    twistEnd = joint.twistEnd;
    // Sizes the bulge array to this channel's own vertexCount, which can differ from the source's.
    SetDoBulge(doBulge);
}

// Turning the table off makes Deform return early for lack of weights. Turning it on sizes the
// array without computing values.
void JointChannel::SetUseWeightTable(uint8_t on) {
    if (!on) {
        FreeFloats(weights);
        weights = nullptr;
        return;
    }
    const Geometry* mesh = zoneActor ? zoneActor->geometry : nullptr;
    SizeFloatArray(weights, mesh ? mesh->vertexCount : 0);
}
