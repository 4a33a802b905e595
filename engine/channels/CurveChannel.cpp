/*
 * Bends an actor's mesh along a curve shaped by its own two ends and by up to two actors on either
 * side. RecomputeWeights gives each vertex a segment of the straight chain and a parameter along
 * it; Deform later lays the curve over the chain as it stands in the world and moves each vertex
 * towards it, blended by the channel's value. FindLinks has to run before ComputeControlPoints,
 * and both before a vertex is measured. The two per-vertex arrays and vertexCount belong together:
 * the count is 0 when they could not be sized.
 */
#include <algorithm>

#include "engine/actors/Actor.h"
#include "engine/channels/ZoneChannel.h"
#include "engine/figures/CurvePropGeometry.h"
#include "engine/figures/Figure.h"
#include "engine/math/Geometry.h"
#include "engine/math/MatrixRotation.h"
#include "engine/port/DynArray.h"
#include "engine/scene/SceneState.h"

namespace {

// The curve's seven points: the six world control points and one more.
constexpr int32_t kCurvePoints = 7;

Vec3 CurvePointTimes(const Vec3& p, const Matrix4& m) {
    Vec3 out;
    MatTransformPoints(&p, &out, 1, m);
    return out;
}

// Mirrors before through end, which continues the line by a step of equal length: end.x 3 and
// before.x 1 give 5. Supplies the control points for which the hierarchy has no actor.
Vec3 Extend(const Vec3& end, const Vec3& before) {
    return Vec3{2.0f * end.x - before.x, 2.0f * end.y - before.y, 2.0f * end.z - before.z};
}

Vec3 Lerp(const Vec3& a, const Vec3& b, float t) {
    return Vec3{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}

float DistanceSq(const Vec3& a, const Vec3& b) {
    const Vec3 d = Vec3Sub(a, b);
    return Vec3Dot(d, d);
}

// The end of a link (its origin or its end point) farther from p.
Vec3 FartherEnd(const Actor& link, const Vec3& p) {
    return DistanceSq(link.origin, p) >= DistanceSq(link.endPoint, p) ? link.origin : link.endPoint;
}

// List positions start at 1. Null in gives null out, so the call can be chained to reach a
// grandchild.
Actor* FirstChild(const Actor* actor) {
    if (!actor || !actor->children || actor->children->Count() < 1) return nullptr;
    return static_cast<Actor*>(actor->children->GetAt(1));
}

bool IsZero(const Vec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

template <class T>
void FreeArray(T*& array) {
    if (array) DynArray::Free(array);
    array = nullptr;
}

// Makes or resizes array to n elements; false when it cannot be had.
template <class T>
bool SizeArray(T*& array, int32_t n) {
    if (!array) {
        array = DynArray::CreateOf<T>(n, 0);
        return array != nullptr;
    }
    void* resized = DynArray::Resize(array, n);
    if (!resized) return false;
    // Stored before the count is checked: the block may have moved, and array must follow it even
    // when the size came out wrong.
    array = static_cast<T*>(resized);
    return DynArray::Count(array) == n;
}

}  // namespace

CurveChannel::~CurveChannel() {
    FreeArray(segmentParams);
    FreeArray(segments);
}

void CurveChannel::InitCurve(Actor* other, const char* name, int32_t tagValue, int32_t kindNumber, Actor* actor,
                             uint32_t initialFlags, Geometry* geometry) {
    InitZone(other, name, tagValue, kindNumber, actor, initialFlags);
    // Set before FindLinks and OnGeometryChanged, which both start from zoneActor. The arrays are
    // freed first so that a null geometry leaves nothing behind from an earlier set-up.
    zoneActor = actor;
    FindLinks();
    vertexCount = 0;
    FreeArray(segmentParams);
    FreeArray(segments);
    OnGeometryChanged(geometry);
}

namespace {

struct CurveLinks {
    Actor* parent = nullptr;
    Actor* grandparent = nullptr;
    Actor* child = nullptr;
    Actor* grandchild = nullptr;
};

// The links as the hierarchy stands: the parent unless it is its figure's
// root or has no parent of its own, its parent, the first child and its
// first child.
CurveLinks CurrentLinks(const Actor* owner) {
    CurveLinks links;
    links.parent = owner ? owner->parent : nullptr;
    if (links.parent && links.parent->figure && links.parent->figure->rootActor == links.parent)
        links.parent = nullptr;
    links.grandparent = links.parent ? links.parent->parent : nullptr;
    // Parent and grandparent are therefore both set or both null, which lets ComputeControlPoints
    // read parentLink->origin on the strength of grandparentLink alone.
    if (!links.grandparent) links.parent = nullptr;
    links.child = FirstChild(owner);
    links.grandchild = FirstChild(links.child);
    return links;
}

}  // namespace

void CurveChannel::FindLinks() {
    const CurveLinks links = CurrentLinks(zoneActor);
    parentLink = links.parent;
    grandparentLink = links.grandparent;
    childLink = links.child;
    grandchildLink = links.grandchild;
}

// Walks outwards from zoneActor and compares addresses only, so a stored link whose actor is gone
// is not read.
bool CurveChannel::LinksCurrent() const {
    const CurveLinks links = CurrentLinks(zoneActor);
    return links.parent == parentLink && links.grandparent == grandparentLink && links.child == childLink &&
           links.grandchild == grandchildLink;
}

// Fills the points from the middle outwards, because a missing neighbour is extended from the two
// points next to it: p[1] needs p[2] and p[3], p[0] needs p[1]. The results are still
// untransformed; Deform takes them to world space.
void CurveChannel::ComputeControlPoints() {
    if (!zoneActor) return;
    Vec3* p = controlPoints;
    p[2] = zoneActor->origin;
    p[3] = zoneActor->endPoint;
    p[1] = parentLink ? FartherEnd(*parentLink, p[2]) : Extend(p[2], p[3]);
    p[0] = grandparentLink ? FartherEnd(*grandparentLink, parentLink->origin) : Extend(p[1], p[2]);
    p[4] = childLink ? childLink->endPoint : Extend(p[3], p[2]);
    p[5] = grandchildLink ? grandchildLink->endPoint : Extend(p[4], p[3]);
}

void CurveChannel::OnGeometryChanged(Geometry* geometry) {
    if (!geometry) {
        vertexCount = 0;
        return;
    }
    const int32_t n = geometry->vertexCount;
    if (!SizeArray(segmentParams, n) || !SizeArray(segments, n)) {
        // No per-vertex data: nothing is deformed, and nothing asks again.
        vertexCount = 0;
        return;
    }
    // Has to precede the call: RecomputeWeights compares this count with the actor's mesh and
    // comes back here when they differ. A geometry of another size than that mesh costs one more
    // round, after which the counts agree.
    vertexCount = n;
    RecomputeWeights();
}

void CurveChannel::RecomputeWeights() {
    const Geometry* mesh = zoneActor ? zoneActor->geometry : nullptr;
    if (!mesh) return;
    if (mesh->vertexCount != vertexCount) {
        // Sizes the arrays for the mesh and comes back here once they are.
        OnGeometryChanged(zoneActor->geometry);
        return;
    }
    if (!segmentParams || !segments) return;
    FindLinks();
    ComputeControlPoints();
    const Vec3* p = controlPoints;
    const int32_t n = std::min({vertexCount, DynArray::Count(segmentParams), DynArray::Count(segments)});
    for (int32_t i = 0; i < n; ++i) {
        const Vec3& v = mesh->vertices[i];
        int32_t segment = 2;
        // The parameter is 0 at p[2] and 1 at p[3]. A vertex at 1.4 is tried on the next leg: 0.3
        // there makes it segment 3 with t 0.3, while -0.1 means it lies in the gap between the two
        // legs and stays at the joint, segment 2 with t 1.
        float t = ProjectOnSegment(v, p[2], Vec3Sub(p[3], p[2]));
        if (t > 1.0f) {
            const float after = ProjectOnSegment(v, p[3], Vec3Sub(p[4], p[3]));
            if (after < 0.0f) {
                t = 1.0f;
            } else {
                segment = 3;
                t = after;
            }
        } else if (t < 0.0f) {
            // The same test at the other joint, with the gap now above 1. Beyond the outer ends
            // nothing is clamped: -0.2 on segment 1 or 1.2 on segment 3 is kept.
            const float before = ProjectOnSegment(v, p[1], Vec3Sub(p[2], p[1]));
            if (before > 1.0f) {
                t = 0.0f;
            } else {
                segment = 1;
                t = before;
            }
        }
        segments[i] = segment;
        segmentParams[i] = t;
    }
}

// Changes the caller's array in place. The vertices must be in mesh order, since segments and
// segmentParams are read by the same index; every early return leaves the array as it was.
void CurveChannel::Deform(Vec3* vertices, int32_t count, void*) {
    if (!GetSceneState().options.bendBodies) return;
    if (!vertices || count != vertexCount || !segmentParams || !segments) return;
    if (DynArray::Count(segmentParams) < count || DynArray::Count(segments) < count) return;
    Actor* const self = zoneActor;
    if (!self || !self->Bends()) return;
    float v = 0.0f;
    GetValue(&v);
    // Written as a negation so that NaN is turned away along with zero and negative values.
    if (!(v > 0.0f)) return;
    // A link actor that went or moved in the hierarchy since the last
    // rebuild: rebuild first rather than read through the old links.
    if (!LinksCurrent()) {
        RecomputeWeights();
        // The rebuild may have resized the arrays or set vertexCount to 0, so the earlier checks
        // are made again.
        if (count != vertexCount || !segmentParams || !segments || !LinksCurrent()) return;
    }

    // The control points in world space, each through the actor it came from.
    const Actor* from[6] = {grandparentLink ? grandparentLink : parentLink ? parentLink : self,
                            parentLink ? parentLink : self,
                            self,
                            self,
                            childLink ? childLink : self,
                            grandchildLink ? grandchildLink : childLink ? childLink : self};
    Vec3* w = worldControlPoints;
    // An extended point follows the actor it was extended from: without a grandchild, point 5 goes
    // through the child's matrix.
    for (int32_t k = 0; k < 6; ++k) w[k] = CurvePointTimes(controlPoints[k], from[k]->vertexWorldMatrix);

    StepArray<Vec3d> points;
    for (int32_t k = 0; k < 6; ++k) points.Append(Vec3d{w[k].x, w[k].y, w[k].z});
    const Vec3 seventh = Extend(w[5], w[4]);
    points.Append(Vec3d{seventh.x, seventh.y, seventh.z});
    const CurvePropGeometry curve(points, CurveEndMode::AsGiven);
    // A set-up that failed leaves fewer points: then nothing is deformed.
    if (points.count != kCurvePoints || curve.controlPoints.count != kCurvePoints) return;

    // The straight direction of each segment (1 to 3) and its actor.
    const Vec3 directions[4] = {Vec3{}, Vec3Sub(w[2], CurvePointTimes(controlPoints[1], self->vertexWorldMatrix)),
                                Vec3Sub(w[3], w[2]),
                                Vec3Sub(CurvePointTimes(controlPoints[4], self->vertexWorldMatrix), w[3])};
    // Index 0 is a filler, as segments count from 1. Segment k runs from w[k] to w[k + 1], but the
    // curve counts its pieces from 0, hence k - 1 below.
    const Actor* actors[4] = {nullptr, parentLink ? parentLink : self, self, childLink ? childLink : self};
    for (int32_t i = 0; i < count; ++i) {
        const int32_t k = segments[i];
        if (k < 1 || k > 3) continue;
        const float t = segmentParams[i];
        // q lies on the straight leg and c on the curve at the same t; the vertex is carried from
        // the one to the other.
        const Vec3 q = Lerp(w[k], w[k + 1], t);
        CurveSample at{0.0, 0.0, 0.0, t};
        curve.PointAt(k - 1, &at);
        const Vec3 c{static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.z)};
        CurveSample tangent{0.0, 0.0, 0.0, t};
        curve.TangentAt(k - 1, &tangent);
        Vec3 to{static_cast<float>(tangent.x), static_cast<float>(tangent.y), static_cast<float>(tangent.z)};
        Vec3 d = directions[k];
        // A zero direction or tangent has no turn to give.
        Matrix4 r;
        if (IsZero(d) || IsZero(to))
            MatIdentity(r);
        else
            MatRotateVectorToVector(d, to, r);
        const Actor& a = *actors[k];
        Matrix4 m, step;
        // The steps are composed in the order they apply: to world space, q to the origin, the
        // turn from the leg's direction to the tangent, out to c, back to the actor's space. The
        // vertex keeps its distance from the line and is only turned with it.
        MatTranslate(-q.x, -q.y, -q.z, step);
        MatMultiply(a.vertexWorldMatrix, step, m);
        MatMultiply(m, r, m);
        MatTranslate(c.x, c.y, c.z, step);
        MatMultiply(m, step, m);
        MatMultiply(m, a.inverseVertexWorldMatrix, m);
        Vec3& p = vertices[i];
        const Vec3 moved = CurvePointTimes(p, m);
        // A value of 0.25 goes a quarter of the way; a value above 1 overshoots the curve.
        p = Vec3{p.x + v * (moved.x - p.x), p.y + v * (moved.y - p.y), p.z + v * (moved.z - p.z)};
    }
}

Channel* CurveChannel::Clone(Actor* actor) {
    auto* copy = static_cast<CurveChannel*>(NewSameClass());
    if (!copy) return nullptr;
    copy->InitCurve(otherActor, displayName, tag, kind, actor, flags, actor ? actor->geometry : nullptr);
    // Comes after InitCurve, which finds links and points for the new actor that this call then
    // replaces with the source's.
    copy->CopyFrom(*this);
    return copy;
}

void CurveChannel::CopyFrom(const Channel& other) {
    Channel::CopyFrom(other);
    if (other.typeCode != kCurveChannelCode) return;
    const auto& curve = static_cast<const CurveChannel&>(other);
    // The per-vertex arrays are left out, being sized for this channel's own mesh. Links that do
    // not fit this actor's hierarchy fail LinksCurrent in the next Deform and are found again
    // there.
    parentLink = curve.parentLink;
    grandparentLink = curve.grandparentLink;
    childLink = curve.childLink;
    grandchildLink = curve.grandchildLink;
    std::copy(std::begin(curve.controlPoints), std::end(curve.controlPoints), controlPoints);
    std::copy(std::begin(curve.worldControlPoints), std::end(curve.worldControlPoints), worldControlPoints);
}
