// Posing an actor toward wanted points, a matrix or a pointer drag, dropping
// it to a height, and baking a prop into its parent.
#include <cmath>
#include <cstring>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorGeometrySource.h"
#include "engine/actors/ActorKinds.h"
#include "engine/actors/ActorState.h"
#include "engine/channels/ChannelClasses.h"
#include "engine/channels/ZoneChannel.h"
#include "engine/figures/DeformerProps.h"
#include "engine/figures/Figure.h"
#include "engine/fileio/FileIoState.h"
#include "engine/math/EulerAngles.h"
#include "engine/math/Geometry.h"
#include "engine/math/Matrix4.h"
#include "engine/math/MatrixRotation.h"
#include "engine/scene/Scene.h"

namespace {

// Components, angles and cross products within this of 0 count as 0.
constexpr float kSnap = 1e-5f;
constexpr double kRadiansToDegrees = 180.0 / 3.14159265358979323846;
// The drag: thresholds of the bone's facing (c) and of the drag's run along
// the bone on screen (s), the blend rates between them and the twist rate
// per unit of twist.
constexpr float kFacing = 0.95f;
constexpr float kAlongBone = 0.85f;
constexpr float kAlongBoneFull = 0.95f;
// The reciprocal of the band between the two thresholds above: (0.95 - 0.85) * 10 = 1, so a blend
// factor runs from 0 at one end to 1 at the other. A change to either threshold needs a matching
// rate, or the motion jumps at the band's edge.
constexpr float kBlendRate = 10.0f;
// In radians, since the drag turns its angle into degrees only at the end: a twist of 10 gives
// 0.25 radians, about 14 degrees.
constexpr float kTwistRate = 0.025f;
constexpr float kMinDragHandle = 0.1f;

float Snap(float v) { return v > -kSnap && v < kSnap ? 0.0f : v; }
Vec3 SnapVec(const Vec3& v) { return Vec3{Snap(v.x), Snap(v.y), Snap(v.z)}; }
Vec3 Scaled(const Vec3& v, float s) { return Vec3{v.x * s, v.y * s, v.z * s}; }
Vec3 Cross(const Vec3& a, const Vec3& b) {
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Points are row vectors here: translation sits in elements 12 to 14, and in a product the left
// matrix acts first.
Vec3 Times(const Vec3& p, const Matrix4& m) {
    Vec3 out;
    MatTransformPoints(&p, &out, 1, m);
    return out;
}
Matrix4 Inverse(const Matrix4& m) {
    Matrix4 out;
    MatInvert(4, m.m, out.m);
    return out;
}
Matrix4 Identity() {
    Matrix4 m;
    MatIdentity(m);
    return m;
}
// Rounding can carry the dot product of two unit vectors just past 1, where acos gives NaN.
float ClampUnit(float v) { return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v; }

// The turn of unit a onto unit n about a x n; identity for parallel or
// opposite vectors and for angles within the snap.
Matrix4 TurnOnto(const Vec3& a, const Vec3& n) {
    // With a = (1,0,0) and n = (0,1,0) the cross product is (0,0,1) and the angle acos(0), so the
    // turn is 90 degrees about z. A zero vector on either side gives a zero cross product and so
    // the identity.
    Vec3 c = Cross(a, n);
    if (std::fabs(c.x) <= kSnap && std::fabs(c.y) <= kSnap && std::fabs(c.z) <= kSnap) return Identity();
    c = Vec3Normalized(c);
    const double angle = std::acos(static_cast<double>(ClampUnit(Vec3Dot(a, n))));
    if (angle > -kSnap && angle < kSnap) return Identity();
    Matrix4 r;
    MatRotateAxisAngleDeg(c, static_cast<float>(angle * kRadiansToDegrees), r);
    return r;
}

// (inverse orientation moved by -o) x m without its translation x
// orientation: a turn of the actor's space in the frame its rotation
// channels work in.
Matrix4 InOrientationFrame(const Actor& actor, const Matrix4& m, const Vec3& o) {
    Matrix4 before;
    MatPostTranslate(actor.inverseOrientationMatrix, -o.x, -o.y, -o.z, before);
    // The turn is a copy, so the caller's matrix keeps its translation. The result still carries
    // an offset from -o; callers take only rotation or scale from it.
    Matrix4 turn = m;
    turn[12] = turn[13] = turn[14] = 0.0f;
    Matrix4 out;
    MatMultiply(before, turn, out);
    MatMultiply(out, actor.orientationMatrix, out);
    return out;
}

// Each existing rotation channel takes its angle of m in the rotation order.
void SetRotationChannelsFrom(Actor& actor, const Matrix4& m) {
    int32_t order[3];
    Channel* rotation[3];
    // The angles come back by place in the order, while the channels are held by axis. With order
    // {2, 0, 1}, angles[0] belongs to rotation[2], hence the double index below.
    actor.GetRotationOrder(order, &rotation[0], &rotation[1], &rotation[2]);
    float angles[3] = {};
    MatToEulerOrder(m, angles, order, actor.lastEulerAngles[0], actor.lastEulerAngles[1], actor.lastEulerAngles[2]);
    for (int32_t k = 0; k < 3; ++k)
        if (Channel* c = rotation[order[k]]) c->SetValue(Snap(angles[k]));
}

Channel* TranslationChannel(const Actor& actor, int32_t axis) {
    static const char* const kNames[3] = {"xtran", "ytran", "ztran"};
    // The name wins over the kind, and the lookup by kind relies on the three translate kinds
    // being consecutive in x, y, z order.
    Channel* c = actor.FindChannelByName(kNames[axis]);
    return c ? c : actor.FindChannelByKind(kKindTranslateX + axis);
}

float ValueOf(Channel* c) {
    float v = 0.0f;
    c->GetValue(&v);
    return v;
}

// x and y of p seen through the view matrix.
void ToScreen(const Vec3& p, const Matrix4& view, float out[2]) {
    const Vec3 q = Times(p, view);
    out[0] = q.x;
    out[1] = q.y;
}

void Normalize2(float v[2]) {
    const double length = std::sqrt(static_cast<double>(v[0]) * v[0] + static_cast<double>(v[1]) * v[1]);
    // A zero vector stays zero, so a drag or bone with no length on screen gives a dot product of
    // 0 and RotateByDrag takes it as a drag across the bone.
    if (length == 0.0) return;
    v[0] = static_cast<float>(v[0] / length);
    v[1] = static_cast<float>(v[1] / length);
}

}  // namespace

// Finds the turn, and where allowed the shift, that carries the rest bone (origin to endPoint,
// with upPoint for the twist) onto the wanted points, then writes it either to the matrices or to
// the channels. newOrigin and newEndPoint may be null; when given they come in as world points and
// are overwritten with their place in the parent's space.
void Actor::MoveToPoints(bool allowTranslate, bool applyToMatrices, Vec3* newOrigin, Vec3* newEndPoint) {
    const Vec3 o = origin;
    const Vec3 e = endPoint;
    const Vec3 u = upPoint;
    // Decides two things below: whether the shift d is applied, and whether newOrigin may serve as
    // the start of the wanted bone.
    const bool canMove = allowTranslate || ((chainFlags & 1u) && parent != nonInkyParent);
    if (!allowTranslate && ActorNameMatches(this, "BODY")) {
        UpdateTransform();
        UpdateWorldTransform();
        return;
    }
    // Without a parent the parent's space is the world.
    const Matrix4 parentWorld = parent ? parent->worldMatrix : Identity();
    // From here on all points are in the parent's space, including the actor's own worldOrigin,
    // worldEndPoint and worldUpPoint, which are converted in place.
    const Matrix4 pinv = Inverse(parentWorld);
    MatTransformPoints(&worldOrigin, &worldOrigin, 1, pinv);
    MatTransformPoints(&worldEndPoint, &worldEndPoint, 1, pinv);
    MatTransformPoints(&worldUpPoint, &worldUpPoint, 1, pinv);
    if (newOrigin) MatTransformPoints(newOrigin, newOrigin, 1, pinv);
    if (newEndPoint) MatTransformPoints(newEndPoint, newEndPoint, 1, pinv);

    const Vec3 d = Vec3Sub(newOrigin ? *newOrigin : worldOrigin, o);
    const Vec3 a = SnapVec(Vec3Normalized(Vec3Sub(e, o)));
    const Vec3 targetEnd = newEndPoint ? *newEndPoint : worldEndPoint;
    // An actor that cannot move aims at newEndPoint from where its origin is now, not from the
    // newOrigin it will never reach. Without newEndPoint the bone keeps its present direction,
    // whatever newOrigin says.
    const Vec3 targetStart = newEndPoint && canMove && newOrigin ? *newOrigin : worldOrigin;
    const Vec3 n = SnapVec(Vec3Normalized(Vec3Sub(targetEnd, targetStart)));
    const Matrix4 r1 = TurnOnto(a, n);

    // The twist about the new bone that brings the up direction into place.
    Vec3 up = Vec3Sub(Times(u, r1), Times(o, r1));
    Vec3 wanted = Vec3Sub(worldUpPoint, canMove && newOrigin ? *newOrigin : worldOrigin);
    // Taking out the part along n leaves both up directions square to the bone, so the turn
    // between them runs about the bone and cannot spoil the aim r1 has just set.
    up = Vec3Sub(up, Scaled(n, Vec3Dot(up, n)));
    wanted = Vec3Sub(wanted, Scaled(n, Vec3Dot(wanted, n)));
    const Matrix4 r2 = TurnOnto(SnapVec(Vec3Normalized(up)), SnapVec(Vec3Normalized(wanted)));
    Matrix4 r;
    MatMultiplyAffine(r1, r2, r);

    if (applyToMatrices) {
        const Vec3 back = canMove ? Vec3Add(o, d) : o;
        for (Matrix4* m : {&worldMatrix, &vertexWorldMatrix}) {
            // The parent's world comes off first because r and the points are in the parent's
            // space. The turn is made about the rest origin, which is then put back at o, or at o
            // + d when the actor may move, and the parent's world goes on again. Both matrices
            // take the same steps, so the vertices stay with the bone; the channels are not
            // touched.
            MatMultiply(*m, pinv, *m);
            MatPostTranslate(*m, -o.x, -o.y, -o.z, *m);
            MatMultiply(*m, r, *m);
            MatPostTranslate(*m, back.x, back.y, back.z, *m);
            MatMultiply(*m, parentWorld, *m);
        }
        return;
    }
    if (flags & kActorOrientation) r = InOrientationFrame(*this, r, o);
    SetRotationChannelsFrom(*this, r);
    if (canMove) {
        for (int32_t axis = 0; axis < 3; ++axis)
            if (Channel* c = TranslationChannel(*this, axis)) c->SetValue(Vec3Component(d, axis));
    }
    UpdateTransform();
    UpdateWorldTransform();
}

// Reads the present worldMatrix as the pose to keep and solves for the channel values that give it
// under the parent described by the two matrices. The parent pointer itself is not changed.
void Actor::SetTransformFromMatrix(const Matrix4& parentWorld, const Matrix4& parentGeometry, int32_t withScale) {
    const Vec3 o = origin;
    Matrix4 a;
    MatMultiply(worldMatrix, Inverse(parentWorld), a);
    const bool oriented = (flags & kActorOrientation) != 0;
    if (withScale) {
        Matrix4 b;
        MatMultiply(geometryMatrix, a, b);
        if (oriented) b = InOrientationFrame(*this, b, o);
        float scale[3];
        MatExtractScale(b, &scale[0], &scale[1], &scale[2]);
        for (int32_t axis = 0; axis < 3; ++axis)
            if (Channel* c = FindChannelByKind(kKindScaleX + axis)) c->SetValue(scale[axis]);
        // The axis channels now hold the whole scale, so the overall one must be neutral or it
        // would be applied on top.
        if (Channel* c = FindChannelByKind(kKindScale)) c->SetValue(1.0f);
    }
    SetRotationChannelsFrom(*this, oriented ? InOrientationFrame(*this, a, o) : a);
    // A first estimate only: it leaves out the shift that comes from turning and scaling about the
    // origin, which the correction below takes up.
    for (int32_t axis = 0; axis < 3; ++axis)
        if (Channel* c = FindChannelByKind(kKindTranslateX + axis)) c->SetValue(a[12 + axis]);

    // The origin keeps its place in the world.
    Vec3 p = Times(o, localMatrix);
    if (parent) p = Times(Times(p, parent->geometryMatrix), parent->worldMatrix);
    UpdateHierarchy();
    const Vec3 q = Times(o, localMatrix);
    // The inverses run in reverse order, world before geometry, to bring the point into the space
    // of the given parent, where q can be compared with it.
    p = Times(Times(p, Inverse(parentWorld)), Inverse(parentGeometry));
    for (int32_t axis = 0; axis < 3; ++axis) {
        Channel* c = FindChannelByKind(kKindTranslateX + axis);
        // The channel gives back the origin's drift: with q.x = 5, p.x = 3 and a channel value of
        // 4, it becomes 4 - (5 - 3) = 2.
        if (c) c->SetValue(ValueOf(c) - (Vec3Component(q, axis) - Vec3Component(p, axis)));
    }
}

// Swings or twists the actor so that a handle point follows a world-space drag. A drag across the
// bone swings it, a drag along the bone on screen twists it by the twist argument, and narrow
// bands between the two are blended.
void Actor::RotateByDrag(float dx, float dy, float dz, float twist) {
    // The handle: the point that follows the pointer.
    Vec3 handle = endPoint;
    const bool plusSide = ActorNameMatches(this, "chest") || ActorNameMatches(this, "head") ||
                          ActorNameMatches(this, "lHand");
    const bool minusSide = ActorNameMatches(this, "hip") || ActorNameMatches(this, "rHand");
    const Actor* child = children && children->Count() > 0 ? ActorInList(children, 1) : nullptr;
    // Tested first, so an oriented actor uses its own end point even when its name is one of those
    // above.
    if (flags & kActorOrientation) {
        handle = endPoint;
    } else if (plusSide || minusSide) {
        ComputeBounds();
        int32_t order[3];
        GetRotationOrder(order, nullptr, nullptr, nullptr);
        const int32_t t = order[0];
        // The handle lies on the first axis of the rotation order, one full extent of the bounds
        // from the origin: bounds from -0.2 to 0.3 put it 0.5 away. The minimum keeps a flat
        // actor's handle off its origin, where the bone would have no direction.
        float reach = bounds[3 + t] - bounds[t];
        if (reach < kMinDragHandle) reach = kMinDragHandle;
        handle = origin;
        Vec3Component(handle, t) += plusSide ? reach : -reach;
    } else if (child && !ActorNameMatches(this, "BODY") && !IsOfFamily(child, kPropFamily) &&
               !IsExactType(child, kCameraCode)) {
        handle = child->origin;
        // The member is changed too, so the end point stays at the first child's origin after the
        // drag.
        endPoint = handle;
    }

    const Matrix4 pinv = parent ? Inverse(parent->worldMatrix) : Identity();
    Matrix4 w;
    MatMultiply(geometryMatrix, worldMatrix, w);
    Vec3 pw = Times(handle, w);
    Vec3 target = Vec3Add(pw, Vec3{dx, dy, dz});
    Vec3 ow = Times(origin, w);
    Vec3 viewAxis{0.0f, 0.0f, 1.0f};
    if (const Matrix4* camera = scene ? scene->CurrentCameraMatrix() : nullptr)
        viewAxis = Vec3Normalized(Vec3{(*camera)[8], (*camera)[9], (*camera)[10]});
    // A point one unit along the view axis, not a direction, so that it can go through pinv like
    // the others; subtracting ow afterwards gives the direction in the parent's space.
    Vec3 toward = Vec3Add(ow, viewAxis);

    const Matrix4 view = scene ? scene->matrices[0] : Identity();
    float so[2], sp[2], st[2];
    ToScreen(ow, view, so);
    ToScreen(pw, view, sp);
    ToScreen(target, view, st);
    float b2[2] = {sp[0] - so[0], sp[1] - so[1]};
    float a2[2] = {st[0] - sp[0], st[1] - sp[1]};
    Normalize2(b2);
    Normalize2(a2);
    // The cosine between the bone and the drag on screen: near 1 the pointer pulls outward along
    // the bone, near -1 it pushes back toward the origin, near 0 it moves across.
    const float s = b2[0] * a2[0] + b2[1] * a2[1];

    pw = Times(pw, pinv);
    target = Times(target, pinv);
    ow = Times(ow, pinv);
    toward = Times(toward, pinv);
    const Vec3 e = Vec3Normalized(Vec3Sub(pw, ow));
    const Vec3 t = Vec3Normalized(Vec3Sub(target, ow));
    const Vec3 v = Vec3Normalized(Vec3Sub(toward, ow));
    const Vec3 k = Vec3Normalized(Cross(e, t));
    // Half the angle between bone and target, in radians: a target square to the bone gives a
    // swing of 45 degrees.
    const float half = static_cast<float>(std::acos(static_cast<double>(ClampUnit(Vec3Dot(e, t)))) * 0.5);
    const float c = Vec3Dot(e, v);

    // A reference into the shared actor state: the axis outlives this call, and a later drag may
    // reuse it.
    Vec3& lastTwist = GetActorState().LastTwistAxis;
    Vec3 axis;
    float angle;
    // Mixes swing and twist: f = 0 gives k and half, f = 1 the twist axis and angle. It reads
    // lastTwist and angle, so both must be set before the call.
    auto blend = [&](float f) {
        lastTwist = Vec3Normalized(Vec3Add(k, Scaled(Vec3Sub(lastTwist, k), f)));
        angle = half + (angle - half) * f;
    };
    if ((c <= kFacing && s > kAlongBone) || c <= -kFacing) {
        // With the bone nearly opposite to the view axis this cross product would be too short to
        // give a steady direction, so the axis kept from an earlier call is used.
        if (c > -kFacing) lastTwist = Vec3Normalized(Cross(t, v));
        angle = twist * -kTwistRate;
        // At s = 0.90 the factor is (0.90 - 0.85) * 10 = 0.5, halfway between swing and twist.
        if (s < kAlongBoneFull && c > -kFacing) blend((s - kAlongBone) * kBlendRate);
        axis = lastTwist;
    } else if (c > kFacing || s >= -kAlongBone) {
        axis = k;
        angle = half;
    } else {
        // Pushing back along the bone twists with the opposite sign to pulling out. The band
        // mirrors the one above: s = -0.90 gives (-0.90 + 0.85) * -10 = 0.5.
        lastTwist = Vec3Normalized(Cross(t, v));
        angle = twist * kTwistRate;
        if (s > -kAlongBoneFull) blend((s + kAlongBone) * -kBlendRate);
        axis = lastTwist;
    }
    Matrix4 r;
    MatRotateAxisAngleDeg(axis, static_cast<float>(angle * kRadiansToDegrees), r);

    const bool bonesMode = scene && (scene->flags & kSceneBonesShown) != 0;
    if (bonesMode && IsExactType(this, kBodyPartCode) && scene->setupActor != this) {
        // The turn is wrapped in a move to the origin and back, so the joint's set-up turns about
        // its own origin instead of the zero point.
        Matrix4 m;
        MatTranslate(-origin.x, -origin.y, -origin.z, m);
        MatMultiply(m, r, m);
        MatPostTranslate(m, origin.x, origin.y, origin.z, m);
        TransformJointSetup(m, 1, 1);
    } else {
        ApplyRotationMatrix(r, false, false);
    }
    PropagateChange();
}

void Actor::DropToHeight(float height) {
    float lo[3], hi[3], centreOut[3];
    GetBounds(&lo[0], &lo[1], &lo[2], &hi[0], &hi[1], &hi[2], &centreOut[0], &centreOut[1], &centreOut[2]);
    const float lowest = lo[1] <= kNoLowestPoint ? lo[1] : kNoLowestPoint;
    // Shifts y by the gap between the wanted height and the lowest point: for height 0, lowest 0.3
    // and a channel at 1.0 the new value is 0.7. Without such a channel nothing moves.
    if (Channel* c = FindChannelByKind(kKindTranslateX + 1)) c->SetValue(ValueOf(c) + height - lowest);
    UpdateHierarchy();
}

// Writes the prop's placement into its vertices, in the parent's mesh space, then gives it the
// parent's joint and zones so that it bends with the parent. Returns 0 when done, or -1 before any
// vertex has been changed.
int32_t Actor::BakeIntoParent(Actor* newParent) {
    if (!IsOfFamily(this, kPropFamily) || !geometry || !newParent) return -1;
    // A mesh the geometry cache holds is shared with its other users: the
    // prop bakes a copy of its own.
    if (!OwnGeometry()) return -1;
    Matrix4 p;
    // Must be computed before vertexWorldMatrix is reset below, as it holds the placement being
    // baked.
    MatMultiply(vertexWorldMatrix, Inverse(newParent->vertexWorldMatrix), p);
    if (geometry->vertices && geometry->vertexCount > 0)
        MatTransformPoints(geometry->vertices, geometry->vertices, geometry->vertexCount, p);
    MatIdentity(vertexWorldMatrix);

    SetGeometrySource(kGeometrySourceCustom);
    // The placement now lives in the vertices; channel values left in place would apply it a
    // second time.
    ResetTransformChannels(true);

    // The parent's joint set-up.
    Vec3 pivot;
    newParent->GetPivot(&pivot);
    SetOriginCopy(pivot, true);
    endPoint = newParent->endPoint;
    SetOrientation(newParent->orientation.x, newParent->orientation.y, newParent->orientation.z, true);
    int32_t order[3];
    newParent->GetRotationOrder(order, nullptr, nullptr, nullptr);
    SetRotationOrder(order, false, false);

    if (newParent->channels) {
        const int32_t count = newParent->channels->Count();
        for (int32_t i = 1; i <= count; ++i) {
            Channel* c = ChannelInList(newParent->channels, i);
            if (!IsOfFamily(c, kZoneChannelFamily)) continue;
            auto* copy = static_cast<ZoneChannel*>(c->Clone(this));
            if (!copy) continue;
            // The copy joins this actor and originCopy takes its centre before the weights are
            // computed, so they are worked out for this mesh and not the parent's.
            AddChannel(copy, 1);
            originCopy = copy->center;
            copy->RecomputeWeights();
        }
        for (int32_t i = 1; i <= newParent->channels->Count(); ++i) {
            Channel* c = ChannelInList(newParent->channels, i);
            if (!IsExactType(c, kDeformerPropChannelCode)) continue;
            // Unlike the zones, deformer channels are not cloned: the parent's own deformer is
            // told to deform this actor as well.
            if (DeformerProp* deformer = static_cast<DeformerPropChannel*>(c)->deformerProp) deformer->DeformActor(this);
        }
    }
    PropagateChange();
    return 0;
}
