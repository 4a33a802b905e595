/*
 * Supplies the shared part of the zone channels: three spheres with cached inverses, tests of mesh
 * points against them, and saving, restoring and cloning of that state. A point is carried through
 * a sphere's inverse into a space where the sphere is the unit sphere, so a length below 1 means
 * inside even when the matrix stretches or shifts it. Matrix and inverse must therefore change
 * together; the setters, RestoreState and CopyFrom each see to that. The helpers for angles,
 * segments, float arrays and point copies serve the subclasses, and PointAtChannel's handling of a
 * departing target sits at the end.
 */
#include "engine/channels/ZoneChannel.h"

#include <cmath>
#include <limits>

#include "engine/actors/Actor.h"
#include "engine/channels/ChannelClasses.h"
#include "engine/figures/Props.h"
#include "engine/math/Geometry.h"
#include "engine/port/DynArray.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"

namespace {

constexpr float kFullTurn = 360.0f;
// Past this magnitude an angle is reduced by whole turns before the wrap
// loops, which then run a bounded number of times.
constexpr float kWrapReduceAbove = 36000.0f;

Matrix4 UniformScale(float s) {
    Matrix4 m;
    MatScale(s, s, s, m);
    return m;
}

// The status of MatInvert is not looked at, so this is for matrices known to invert, such as the
// default uniform scales.
Matrix4 InverseOf(const Matrix4& m) {
    Matrix4 inverse;
    MatInvert(4, m.m, inverse.m);
    return inverse;
}

Vec3 ZonePointTimes(const Vec3& p, const Matrix4& m) {
    Vec3 out;
    MatTransformPoints(&p, &out, 1, m);
    return out;
}

// Runs from 0 at hit to 1 at inner: p 0.18, hit 0.2 and inner 0.15 give -0.02 / -0.05 = 0.4. Equal
// ends would divide by zero and give 0 instead.
float ZonePosition(float p, float hit, float inner) { return inner == hit ? 0.0f : (p - hit) / (inner - hit); }

template <class T>
void SwapValues(T& a, T& b) {
    T t = a;
    a = b;
    b = t;
}

}  // namespace

// From a start inside the sphere the roots have opposite signs, so the one picked is the hit
// ahead, toward b. From outside with the sphere ahead, t1 is the far hit: a = (2,0,0), b = (0,0,0)
// gives q = 6, t1 = 1.5, t2 = 0.5 and the point (-1,0,0). Equal points make both qa and q zero and
// return false.
bool IntersectUnitSphere(const Vec3& a, const Vec3& b, Vec3* out) {
    const Vec3 d = Vec3Sub(b, a);
    const double qa = Vec3Dot(d, d);
    const double qb = 2.0 * Vec3Dot(a, d);
    const double qc = static_cast<double>(Vec3Dot(a, a)) - 1.0;
    const double disc = qb * qb - 4.0 * qa * qc;
    if (disc < 0.0) return false;
    // The root takes the sign of qb, so the two terms add and no digits cancel; the other root
    // then comes from qc / q.
    const double q = -0.5 * (qb + (qb >= 0.0 ? 1.0 : -1.0) * std::sqrt(disc));
    const double t1 = qa == 0.0 ? -1.0 : q / qa;
    const double t2 = q == 0.0 ? -1.0 : qc / q;
    double t;
    if (t1 >= 0.0)
        t = t1;
    else if (t2 >= 0.0)
        t = t2;
    else
        return false;
    *out = Vec3{static_cast<float>(a.x + t * d.x), static_cast<float>(a.y + t * d.y),
                static_cast<float>(a.z + t * d.z)};
    return true;
}

float WrapAngle360(float a) {
    if (!std::isfinite(a)) return std::numeric_limits<float>::quiet_NaN();
    // fmod keeps the sign, so the loops below still have work to do: -37000 becomes -280 here and
    // 80 after one added turn.
    if (std::fabs(a) > kWrapReduceAbove) a = std::fmod(a, kFullTurn);
    while (a > kFullTurn) a -= kFullTurn;
    while (a < 0.0f) a += kFullTurn;
    return a;
}

float ProjectOnSegment(const Vec3& p, const Vec3& s, const Vec3& d) {
    const float lengthSq = Vec3Dot(d, d);
    // Only an exactly zero segment is caught. The result is not clamped: d = (2,0,0) from the
    // origin and p = (3,0,0) give 6 / 4 = 1.5, beyond the end.
    if (lengthSq == 0.0f) return 0.0f;
    return Vec3Dot(Vec3Sub(p, s), d) / lengthSq;
}

// The saved spheres start as the defaults too, so a RestoreState before any SaveState still brings
// back matrices that can be inverted.
ZoneChannel::ZoneChannel(TypeCode code) : Channel(code, nullptr) {
    ResetSpheres();
    savedInnerMatSphere = innerMatSphere;
    savedOuterMatSphere = outerMatSphere;
    savedNullMatSphere = nullMatSphere;
}

// Leaves the use bytes alone; InitZone clears them itself. With the default inner radius 0.15 the
// inverse scales by about 6.67, which puts a point 0.15 from the origin at length 1.
void ZoneChannel::ResetSpheres() {
    innerMatSphere = UniformScale(kInnerSphereRadius);
    outerMatSphere = UniformScale(kOuterSphereRadius);
    nullMatSphere = UniformScale(kNullSphereRadius);
    InvertSpheres();
}

void ZoneChannel::InvertSpheres() {
    innerMatSphereInverse = InverseOf(innerMatSphere);
    outerMatSphereInverse = InverseOf(outerMatSphere);
    nullMatSphereInverse = InverseOf(nullMatSphere);
}

void ZoneChannel::InitZone(Actor* other, const char* name, int32_t tagValue, int32_t kindNumber, Actor* actor,
                           uint32_t initialFlags) {
    Init(name, tagValue, kindNumber, actor, initialFlags);
    zoneActor = actor;
    otherActor = other;
    matrixActor = nullptr;
    useSphereMats = 0;
    useNullSphere = 0;
    ResetSpheres();
}

void ZoneChannel::SetSphereMats(const Matrix4& inner, const Matrix4& outer, uint8_t use) {
    // A sphere is only ever kept with a valid inverse.
    Matrix4 innerInverse, outerInverse;
    // Both inverses go into locals before any member is written, so a failure on the outer matrix
    // also leaves the inner sphere and the use byte untouched.
    if (MatInvert(4, inner.m, innerInverse.m) != kMatInvertDone) return;
    if (MatInvert(4, outer.m, outerInverse.m) != kMatInvertDone) return;
    innerMatSphere = inner;
    outerMatSphere = outer;
    innerMatSphereInverse = innerInverse;
    outerMatSphereInverse = outerInverse;
    useSphereMats = use;
}

void ZoneChannel::SetNullSphere(const Matrix4& matrix, uint8_t use) {
    Matrix4 inverse;
    if (MatInvert(4, matrix.m, inverse.m) != kMatInvertDone) return;
    nullMatSphere = matrix;
    nullMatSphereInverse = inverse;
    useNullSphere = use;
}

// The owner, zoneActor, does not count as used here, and null gives false even while one of the
// fields is null.
bool ZoneChannel::UsesActor(const Actor* actor) const {
    return actor && (actor == otherActor || actor == matrixActor);
}

// The tests are independent because one actor may stand in several of these fields, and each must
// be cleared before the actor is gone.
void ZoneChannel::RemoveDependant(ListOwnerBase* object) {
    Channel::RemoveDependant(object);
    if (!object) return;
    if (object == static_cast<ListOwnerBase*>(otherActor)) otherActor = nullptr;
    if (object == static_cast<ListOwnerBase*>(matrixActor)) matrixActor = nullptr;
    if (object == static_cast<ListOwnerBase*>(zoneActor)) zoneActor = nullptr;
}

// The inverses are left out because RestoreState derives them again; endCenter and the actor
// pointers are not part of the saved state either.
void ZoneChannel::SaveState() {
    Channel::SaveState();
    savedCenter = center;
    savedInnerMatSphere = innerMatSphere;
    savedOuterMatSphere = outerMatSphere;
    savedNullMatSphere = nullMatSphere;
    savedUseSphereMats = useSphereMats;
    savedUseNullSphere = useNullSphere;
}

void ZoneChannel::RestoreState(bool swap) {
    if (swap) {
        SwapValues(center, savedCenter);
        SwapValues(innerMatSphere, savedInnerMatSphere);
        SwapValues(outerMatSphere, savedOuterMatSphere);
        SwapValues(nullMatSphere, savedNullMatSphere);
        SwapValues(useSphereMats, savedUseSphereMats);
        SwapValues(useNullSphere, savedUseNullSphere);
    } else {
        center = savedCenter;
        innerMatSphere = savedInnerMatSphere;
        outerMatSphere = savedOuterMatSphere;
        nullMatSphere = savedNullMatSphere;
        useSphereMats = savedUseSphereMats;
        useNullSphere = savedUseNullSphere;
    }
    // Must follow the exchange or copy above: the inverses still belong to the spheres that were
    // just replaced.
    InvertSpheres();
    Channel::RestoreState(swap);
}

Channel* ZoneChannel::NewSameClass() const {
    return static_cast<Channel*>(CreateObjectByType(typeCode, scene, owner));
}

Channel* ZoneChannel::Clone(Actor* actor) {
    auto* copy = static_cast<ZoneChannel*>(NewSameClass());
    if (!copy) return nullptr;
    // InitZone comes first because it resets the spheres, the use bytes and matrixActor, which
    // CopyFrom then fills from this channel. The other order would wipe the copied values.
    copy->InitZone(otherActor, displayName, tag, kind, actor, flags);
    copy->CopyFrom(*this);
    return copy;
}

// zoneActor is not taken over here, so a clone keeps the actor given to InitZone. The saved copies
// stay as they are as well.
void ZoneChannel::CopyFrom(const Channel& other) {
    Channel::CopyFrom(other);
    // The cast below is valid only for a zone channel; from any other kind just the base fields
    // are taken.
    if (!IsKindOf(other.typeCode, kZoneChannelFamily)) return;
    const auto& zone = static_cast<const ZoneChannel&>(other);
    otherActor = zone.otherActor;
    matrixActor = zone.matrixActor;
    center = zone.center;
    endCenter = zone.endCenter;
    innerMatSphere = zone.innerMatSphere;
    innerMatSphereInverse = zone.innerMatSphereInverse;
    outerMatSphere = zone.outerMatSphere;
    outerMatSphereInverse = zone.outerMatSphereInverse;
    nullMatSphere = zone.nullMatSphere;
    nullMatSphereInverse = zone.nullMatSphereInverse;
    useSphereMats = zone.useSphereMats;
    useNullSphere = zone.useNullSphere;
}

// The four named parts count as ends whatever hangs below them. For the rest, children of another
// type, such as props, do not matter; one body part among them makes the answer false.
bool ZoneChannel::IsEndPart() const {
    if (!zoneActor) return false;
    static constexpr const char* kEndParts[] = {"hip", "head", "lHand", "rHand"};
    for (const char* name : kEndParts)
        if (ActorNameMatches(zoneActor, name)) return true;
    if (!zoneActor->children) return true;
    // The child list counts from 1, and empty entries are skipped.
    for (int32_t i = 1; i <= zoneActor->children->Count(); ++i) {
        const auto* child = static_cast<const Actor*>(zoneActor->children->GetAt(i));
        if (child && child->typeCode == kBodyPartCode) return false;
    }
    return true;
}

// With the default spheres, p = (0.18,0,0) has r1 = 1.2 and r2 = 0.9, so it lies between. The
// inner point is 0.15, the outer hit 0.2, and position.x is 0.4; y and z are 0 because both points
// agree there.
ZoneSphereTest ZoneChannel::TestSpheres(const Vec3& p) const {
    ZoneSphereTest result;
    const Vec3 q1 = ZonePointTimes(p, innerMatSphereInverse);
    const float r1 = Vec3Length(q1);
    if (r1 < 1.0f) {
        result.where = ZoneSphereTest::Inside;
        return result;
    }
    const Vec3 q2 = ZonePointTimes(p, outerMatSphereInverse);
    const float r2 = Vec3Length(q2);
    if (r2 >= 1.0f) {
        result.where = ZoneSphereTest::Outside;
        return result;
    }
    if (r2 == 0.0f) return result;  // NoHit
    // The inner sphere's point on the ray from its centre through p, and the
    // outer sphere's point on the line from there through p.
    const Vec3 inner = ZonePointTimes(Vec3{q1.x / r1, q1.y / r1, q1.z / r1}, innerMatSphere);
    Vec3 hit;
    // The intersection is taken in the outer sphere's unit space, hence both arguments go through
    // its inverse and the hit is carried back afterwards. When inner point and p coincide there is
    // no direction, and the result stays NoHit.
    if (!IntersectUnitSphere(ZonePointTimes(inner, outerMatSphereInverse), q2, &hit)) return result;
    hit = ZonePointTimes(hit, outerMatSphere);
    result.where = ZoneSphereTest::Between;
    result.position = Vec3{ZonePosition(p.x, hit.x, inner.x), ZonePosition(p.y, hit.y, inner.y),
                           ZonePosition(p.z, hit.z, inner.z)};
    return result;
}

bool ZoneChannel::InNullSphere(const Vec3& p) const {
    return useNullSphere && Vec3Length(ZonePointTimes(p, nullMatSphereInverse)) < 1.0f;
}

bool ZoneChannel::SizeFloatArray(float*& array, int32_t n) {
    if (n < 0) n = 0;
    if (!array) {
        array = DynArray::CreateOf<float>(n, 0);
        return array != nullptr;
    }
    // The resized block may be a different one, so array takes the returned pointer once it is
    // known not to be null; assigning at once would lose the old block on failure.
    void* resized = DynArray::Resize(array, n);
    if (!resized) return false;
    array = static_cast<float*>(resized);
    if (DynArray::Count(array) != n) return false;
    // Elements kept through the resize may still hold earlier weights, so the whole range is
    // cleared.
    for (int32_t i = 0; i < n; ++i) array[i] = 0.0f;
    return true;
}

// Without m the result points into the geometry itself and must not be released. With m the caller
// owns the array in *copy, so releasing *copy, not the result, is right in both cases. geometry
// must not be null.
const Vec3* ZoneChannel::FramePoints(const Geometry* geometry, const Matrix4* m, Vec3** copy) {
    *copy = nullptr;
    if (!m) return geometry->vertices;
    Vec3* points = DynArray::CreateOf<Vec3>(geometry->vertexCount, 0);
    if (!points) return nullptr;
    MatTransformPoints(geometry->vertices, points, geometry->vertexCount, *m);
    *copy = points;
    return points;
}

void ZoneOriginChannel::InitZoneOrigin(Actor* other, const char* name, int32_t tagValue, int32_t kindNumber,
                                       Actor* actor, uint32_t initialFlags) {
    InitZone(other, name, tagValue, kindNumber, actor, initialFlags);
    // Without an actor there are no joint points to read, and both copies keep their values.
    if (!actor) return;
    SetOriginCopy(actor->originCopy.x, actor->originCopy.y, actor->originCopy.z);
    SetEndPointCopy(actor->endPointCopy.x, actor->endPointCopy.y, actor->endPointCopy.z);
}

void PointAtChannel::RemoveDependant(ListOwnerBase* object) {
    Channel::RemoveDependant(object);
    if (object && object == static_cast<ListOwnerBase*>(target)) target = nullptr;
}
