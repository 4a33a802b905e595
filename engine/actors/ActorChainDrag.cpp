// Chain drags: the per-actor operations of one relaxation step that turns the
// parts between a dragged actor and a locked ancestor toward the drag goal.
// The scene's update passes run them in order (begin; four stages of
// anchors, rate, trial step and weighted sum; moved points; commit).
#include <cmath>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorKinds.h"
#include "engine/channels/Channel.h"
#include "engine/figures/Figure.h"
#include "engine/math/EulerAngles.h"
#include "engine/math/MatrixRotation.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {

// The scene's owner is asked to run drag steps.
constexpr int32_t kDragStepMessage = 1070;
// A cosine below this is raised to it, so a stage turns at most
// kTurnFraction * arccos(kMinCosine) radians.
constexpr float kMinCosine = 0.8f;
constexpr double kTurnFraction = 0.8;
constexpr double kParallelTolerance = 1e-6;
constexpr float kSmallAngle = 1e-5f;
// Per stage, the pull of the goal and the anchor on the joint points.
constexpr float kPullRate = 0.15f;
// Radians to degrees, halved for the half steps of stages 1 and 2.
constexpr double kHalfRadToDeg = 28.64788975654116;
constexpr double kFullRadToDeg = 57.29577951308232;
// Runge-Kutta weights of stages 1 and 4, and 2 and 3.
constexpr float kOuterWeight = 1.0f / 6.0f;
constexpr float kInnerWeight = 1.0f / 3.0f;
constexpr Vec3 kNoTurnAxis{0.0f, 0.0f, 1.0f};

int32_t Stage() { return GetSceneState().ChainStepStage; }
bool IsHalfStage(int32_t stage) { return stage == 1 || stage == 2; }
bool IsDragged(const Actor* actor) { return GetSceneState().DraggedChainActor == actor; }

Vec3 Transformed(const Vec3& p, const Matrix4& m) {
    Vec3 out;
    MatTransformPoints(&p, &out, 1, m);
    return out;
}

// The rotation about the unit direction of axis by degrees. The length of a
// cross product is the sine of the angle between its factors, and the
// rotation builder takes a unit axis: an axis of any other length would
// scale and shear the part. A zero axis (parallel or opposite factors) gives
// no turn: false, out the identity.
bool UnitAxisRotation(Vec3& axis, double degrees, Matrix4& out) {
    const Vec3 unit = Vec3Normalized(axis);
    if (unit.x == 0.0f && unit.y == 0.0f && unit.z == 0.0f) {
        axis = kNoTurnAxis;
        MatIdentity(out);
        return false;
    }
    axis = unit;
    MatRotateAxisAngleDeg(axis, static_cast<float>(degrees), out);
    return true;
}

// m turned about the actor's origin: T(-origin) x m, then +origin.
void PivotAbout(const Vec3& origin, Matrix4& m) {
    Matrix4 shift;
    MatTranslate(-origin.x, -origin.y, -origin.z, shift);
    MatMultiplyAffine(shift, m, m);
    MatPostTranslate(m, origin.x, origin.y, origin.z, m);
}

// A motion in the actor's own space carried to world space.
Matrix4 InWorld(const Actor& actor, const Matrix4& own) {
    Matrix4 m;
    MatMultiplyAffine(actor.inverseVertexWorldMatrix, own, m);
    MatMultiplyAffine(m, actor.vertexWorldMatrix, m);
    return m;
}

// Whether the actor takes part in a stage: in the chain, and unlocked or the
// current actor. exactLock compares the lock with 1 (a lock byte of any other
// non-zero value then counts as unlocked), as two of the operations do.
bool TakesPart(const Actor& actor, bool exactLock) {
    if (!actor.inChain) return false;
    const bool locked = exactLock ? actor.dynamicsLock == 1 : actor.dynamicsLock != 0;
    return !locked || actor.IsCurrentActor();
}

}  // namespace

void Actor::DragDynamicsGoal(const Vec3* offset) {
    GetSceneState().DraggedChainActor = this;
    const Vec3 kept = endPoint;
    UpdateEndPointFromChild();
    chainGoal = Transformed(endPoint, vertexWorldMatrix);
    if (offset) chainGoal = Vec3Add(chainGoal, *offset);
    if (scene) scene->NotifyOwner(kDragStepMessage, 0);
    endPoint = kept;
}

void Actor::UpdateEndPointFromChild() {
    if (!IsDragged(this)) {
        if (inChain && chainChild) chainChild->GetOrigin(&endPoint);
        return;
    }
    if (!children || children->Count() == 0 || IsEndPartName(this)) return;
    auto* child = static_cast<Actor*>(children->GetAt(1));
    if (child && IsExactType(this, kBodyPartCode) && IsExactType(child, kBodyPartCode)) child->GetOrigin(&endPoint);
}

bool Actor::IsLockedCurrent(bool) { return dynamicsLock != 0 && IsCurrentActor(); }

void Actor::BeginChainStep() {
    if (!inChain) return;
    endPointCopy = endPoint;
    if (!IsDragged(this)) UpdateEndPointFromChild();
    worldEndPoint = Transformed(endPoint, vertexWorldMatrix);
    startWorldOrigin = worldOrigin;
    startWorldEndPoint = worldEndPoint;
    if (!TakesPart(*this, true)) return;
    MatIdentity(motionMatrix);
    chainTranslation = Vec3{};
    chainAngle = 0.0f;
}

void Actor::SetChainAnchors() {
    if (!TakesPart(*this, false)) return;
    chainAnchor = parent ? parent->worldEndPoint : worldOrigin;
    if (!IsDragged(this) && chainChild) chainGoal = chainChild->worldOrigin;
}

void Actor::ComputeChainDerivative() {
    if (!TakesPart(*this, true)) return;
    const Vec3 a = Vec3Normalized(Vec3Sub(Transformed(worldEndPoint, inverseVertexWorldMatrix), origin));
    const Vec3 b = Vec3Normalized(Vec3Sub(Transformed(chainGoal, inverseVertexWorldMatrix), origin));
    a.Cross(chainAxis, b);
    float c = Vec3Dot(a, b);
    if (c < kMinCosine) c = kMinCosine;
    const double angle = std::fabs(1.0 - static_cast<double>(c)) > kParallelTolerance ? std::acos(static_cast<double>(c)) : 0.0;
    chainAngleStep = static_cast<float>(angle * kTurnFraction);
    const double toDegrees = IsHalfStage(Stage()) ? kHalfRadToDeg : kFullRadToDeg;
    if (std::fabs(chainAngleStep) < kSmallAngle ||
        !UnitAxisRotation(chainAxis, static_cast<double>(chainAngleStep) * toDegrees, motionMatrix)) {
        chainAngleStep = 0.0f;
        chainAxis = kNoTurnAxis;
        MatIdentity(motionMatrix);
    }
    const Vec3 pull = Vec3Add(Vec3Sub(chainGoal, worldEndPoint), Vec3Sub(chainAnchor, worldOrigin));
    chainTranslationStep = Vec3{pull.x * kPullRate, pull.y * kPullRate, pull.z * kPullRate};
    PivotAbout(origin, motionMatrix);
}

void Actor::ApplyChainDerivative() {
    if (!TakesPart(*this, false)) return;
    Matrix4 m = InWorld(*this, motionMatrix);
    const float share = IsHalfStage(Stage()) ? 0.5f : 1.0f;
    MatPostTranslate(m, chainTranslationStep.x * share, chainTranslationStep.y * share, chainTranslationStep.z * share,
                     m);
    worldOrigin = Transformed(startWorldOrigin, m);
    worldEndPoint = Transformed(startWorldEndPoint, m);
}

void Actor::Rk4Accumulate() {
    if (!TakesPart(*this, false)) return;
    const int32_t stage = Stage();
    float w = 0.0f;
    if (stage == 1 || stage == 4) w = kOuterWeight;
    else if (stage == 2 || stage == 3) w = kInnerWeight;
    else return;
    chainTranslation = Vec3Add(chainTranslation, Vec3{w * chainTranslationStep.x, w * chainTranslationStep.y,
                                                      w * chainTranslationStep.z});
    chainAngle += w * chainAngleStep;
}

void Actor::TakeChainState() {
    if (!TakesPart(*this, false)) return;
    chainTranslation = chainTranslationStep;
    chainAngle = chainAngleStep;
}

void Actor::UpdateChainPoints() {
    if (dynamicsLock != 0 || !inChain) return;
    if (std::fabs(chainAngle) < kSmallAngle ||
        !UnitAxisRotation(chainAxis, static_cast<double>(chainAngle) * kFullRadToDeg, motionMatrix))
        MatIdentity(motionMatrix);
    Matrix4 t = motionMatrix;
    PivotAbout(origin, t);
    t = InWorld(*this, t);
    MatPostTranslate(t, chainTranslation.x, chainTranslation.y, chainTranslation.z, t);
    startWorldOrigin = Transformed(startWorldOrigin, t);
    startWorldEndPoint = Transformed(startWorldEndPoint, t);
    worldEndPoint = startWorldEndPoint;
    worldOrigin = startWorldOrigin;
}

void Actor::CommitChainMotion() {
    if (!TakesPart(*this, false)) return;
    int32_t order[3];
    Channel* rotation[3];
    GetRotationOrder(order, &rotation[0], &rotation[1], &rotation[2]);
    if (!(flags & kActorOrientation)) {
        MatMultiplyAffine(motionMatrix, localMatrix, motionMatrix);
    } else {
        // The motion and the local rotation expressed in the oriented frame.
        Matrix4 r0 = localMatrix;
        r0[12] = r0[13] = r0[14] = 0.0f;
        Matrix4 t;
        MatPostTranslate(inverseOrientationMatrix, -origin.x, -origin.y, -origin.z, t);
        MatMultiply(t, r0, t);
        MatMultiply(t, orientationMatrix, t);
        Matrix4 m;
        MatMultiply(inverseOrientationMatrix, motionMatrix, m);
        MatMultiply(m, orientationMatrix, m);
        MatMultiply(m, t, motionMatrix);
    }
    float angles[3] = {};
    MatToEulerOrder(motionMatrix, angles, order, lastEulerAngles[0], lastEulerAngles[1], lastEulerAngles[2]);
    for (int32_t i = 0; i < 3; ++i) {
        if (angles[i] > -kSmallAngle && angles[i] < kSmallAngle) angles[i] = 0.0f;
        if (Channel* c = rotation[order[i]]) c->SetValue(angles[i]);
    }
    endPoint = endPointCopy;
}

void CommitActorChainMotion(void* actor) {
    if (actor) static_cast<Actor*>(actor)->CommitChainMotion();
}

void Actor::LinkDynamicsChain() {
    inChain = 1;
    chainChild = nullptr;
    // The walk follows the parents, which the hierarchy keeps free of cycles.
    Actor* below = this;
    for (Actor* p = parent; p; below = p, p = p->parent) {
        p->inChain = 1;
        p->chainChild = below;
        if (p->dynamicsLock) return;
        if (p->parent && p->figure && p->parent != p->inkyParent && p->parent == p->figure->rootActor) {
            p->dynamicsLock = 1;
            return;
        }
    }
}
