// The inverse-kinematics solver: cyclic turns of the links from the root
// toward the tip, each link turned about its joint so that the chain end
// points at the goal, damped by the link weights in the early sweeps.
#include "engine/figures/InkySolver.h"

#include <cmath>

#include "engine/figures/InkyChain.h"
#include "engine/math/EulerAngles.h"
#include "engine/math/MatrixRotation.h"

namespace {

constexpr double kInkyPi = 3.141592653589793;
constexpr double kInkyTinyFraction = 1e-5;  // fractions and angles this close to 0 do not turn
constexpr double kInkyPiTolerance = 1e-6;
constexpr float kInkyTinyComponent = 1e-5f;
constexpr double kInkySameDirection = 5e-7;
constexpr float kInkyMostOpposite = -0.999995f;  // a turn of about 179.82 degrees
constexpr double kInkyAlongAxis = 1e-6;

// Hinge search: first step and bracket (degrees), the step below which a
// winning centre ends the search, and the pass limit.
constexpr float kHingeFirstStep = 45.0f;
constexpr float kHingeFinestStep = 0.5f;
constexpr int32_t kHingeMaxPasses = 50;

// Ball-joint blending: below this ratio of the remaining error to the link
// length the turn blends toward moving the link's own tip.
constexpr float kInkyBlendRatio = 0.3f;
constexpr float kInkyBlendScale = 3.3333333f;  // 1 / kInkyBlendRatio

bool InkyWithin(double value, double tolerance) { return value > -tolerance && value < tolerance; }

bool InkyIsZero(const Vec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

bool InkyAlongAxis(const Vec3& axis, const Vec3& v) {
    const double c = Vec3Dot(axis, v);
    return std::fabs(c - 1.0) <= kInkyAlongAxis || std::fabs(c + 1.0) <= kInkyAlongAxis;
}

// The direction v through the 3x3 part of m.
Vec3 InkyRotateDirection(const Vec3& v, const Matrix4& m) {
    return Vec3{v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
                v.x * m[2] + v.y * m[6] + v.z * m[10]};
}

bool InkyIsIdentity(const Matrix4& m) {
    for (int i = 0; i < 16; ++i)
        if (m[i] != kInkyIdentity[i]) return false;
    return true;
}

float InkyHingeScore(const Vec3& current, const Vec3& target, const Vec3& axis, float angle) {
    Matrix4 turn;
    MatRotateAxisAngleDeg(axis, angle, turn);
    return Vec3Dot(InkyRotateDirection(current, turn), target);
}

void InkyTranslate(Matrix4& m, const Vec3& d) { MatPostTranslate(m, d.x, d.y, d.z, m); }

}  // namespace

int32_t RotateTowardMatrix(const Vec3& a, const Vec3& b, float t, Matrix4* out) {
    if (InkyWithin(t, kInkyTinyFraction)) {
        MatIdentity(*out);
        return 1;
    }
    float c = Vec3Dot(a, b);
    if (std::fabs(1.0 - c) <= kInkySameDirection) {
        MatIdentity(*out);
        return 0;
    }
    if (c < kInkyMostOpposite) c = kInkyMostOpposite;
    return RotateTowardByAngleMatrix(a, b, static_cast<float>(std::acos(static_cast<double>(c)) * t), out);
}

int32_t RotateTowardByAngleMatrix(const Vec3& a, const Vec3& b, float angle, Matrix4* out) {
    if (InkyWithin(angle, kInkyTinyFraction)) {
        MatIdentity(*out);
        return 0;
    }
    Vec3 axis;
    if (std::fabs(angle - kInkyPi) <= kInkyPiTolerance) {
        if (InkyWithin(b.y, kInkyTinyComponent) && InkyWithin(b.z, kInkyTinyComponent))
            axis = Vec3{0.0f, 0.0f, 1.0f};
        else
            axis = Vec3{0.0f, b.z, -b.y};
    } else {
        b.Cross(axis, a);
    }
    axis = Vec3Normalized(axis);
    if (InkyIsZero(axis)) {
        // No plane to turn in: a zero axis would give a scale, not a turn.
        MatIdentity(*out);
        return 0;
    }
    MatRotateAxisAngleDeg(axis, static_cast<float>(angle * kRadToDeg), *out);
    return 1;
}

int32_t HingeTowardMatrix(const Vec3& target, const Vec3& current, const Vec3& axis, float t, float minAngle,
                          float maxAngle, Matrix4* out, float* accumulated) {
    MatIdentity(*out);
    if (InkyWithin(t, kInkyTinyFraction)) return 0;
    if (InkyAlongAxis(axis, target)) return 0;
    // Along the axis (or zero) the current direction does not move under any
    // turn, so the search would only find ties; a zero axis or target has no
    // turn to offer either.
    if (InkyAlongAxis(axis, current) || InkyIsZero(axis) || InkyIsZero(current) || InkyIsZero(target)) return 0;

    float centre = 0.0f;
    float step = kHingeFirstStep;
    float trial[3] = {-step, 0.0f, step};
    float score[3];
    float lastTrial[3];
    float lastScore[3];
    for (int32_t pass = 1;; ++pass) {
        // A trial angle of the previous pass keeps its score: the same angle
        // gives the same rotation.
        for (int k = 0; k < 3; ++k) {
            int found = -1;
            for (int j = 0; pass > 1 && j < 3 && found < 0; ++j)
                if (lastTrial[j] == trial[k]) found = j;
            score[k] = found >= 0 ? lastScore[found] : InkyHingeScore(current, target, axis, trial[k]);
        }
        if (pass == 1 && score[0] == score[1] && score[1] == score[2]) return 0;  // nothing to gain
        if (score[1] > score[0] && score[1] > score[2]) {
            if (step < kHingeFinestStep) break;
            step *= 0.5f;
        } else if (score[0] > score[1] && score[0] > score[2]) {
            centre = trial[0];
        } else {
            centre = trial[2];
        }
        if (pass > kHingeMaxPasses) break;
        for (int k = 0; k < 3; ++k) {
            lastTrial[k] = trial[k];
            lastScore[k] = score[k];
        }
        trial[0] = centre - step;
        trial[1] = centre;
        trial[2] = centre + step;
    }

    float kept = accumulated ? *accumulated : 0.0f;
    float delta = centre * t;
    if (kept + delta > maxAngle)
        delta = maxAngle - kept;
    else if (kept + delta < minAngle)
        delta = minAngle - kept;
    kept += delta;
    if (accumulated) *accumulated = kept;
    MatRotateAxisAngleDeg(axis, delta, *out);
    return 0;
}

void InkyChain::NormaliseWeights() {
    float sum = 0.0f;
    for (int32_t k = 0; k < linkCount; ++k) sum += links[k].weight;
    for (int32_t k = 0; k < linkCount; ++k) {
        InkyLink& link = links[k];
        link.normWeight = sum > kInkyMinNormWeight ? link.weight / sum : kInkyMinNormWeight;
        if (link.normWeight <= kInkyMinNormWeight) link.normWeight = kInkyMinNormWeight;
        if (weightsFromRemainder) sum -= link.weight;
    }
}

void InkyChain::SetLinkWeight(int32_t i, float weight) {
    if (!ValidLink(i)) return;
    links[i].weight = std::fabs(weight);
    NormaliseWeights();
    MatCopy(goalFrame, savedGoalFrame);
    MatCopy(links[0].matrix, rootFrame);
    MatCopy(links[0].matrix, savedRootFrame);
}

void InkyChain::SetRootFrame(const Matrix4& frame) { MatCopy(frame, rootFrame); }

void InkyChain::SetLinkMatrix(int32_t i, const Matrix4& m) {
    if (ValidLink(i)) MatCopy(m, links[i].matrix);
}

void InkyChain::GetLinkMatrix(int32_t i, Matrix4* out) const {
    if (ValidLink(i))
        MatCopy(links[i].matrix, *out);
    else
        MatIdentity(*out);
}

void InkyChain::GetLinkLocalMatrix(int32_t i, Matrix4* out) const {
    if (!ValidLink(i)) {
        MatIdentity(*out);
        return;
    }
    const InkyLink& link = links[i];
    if (link.parentIndex < 0) {
        MatMultiply(link.matrix, link.restOffset, *out);
        return;
    }
    const InkyLink& parent = links[link.parentIndex];
    Matrix4 frame;
    if (link.noParentOffset)
        MatCopy(parent.matrix, frame);
    else
        MatMultiply(link.restOffset, parent.matrix, frame);
    Matrix4 inverse;
    MatInvert(4, frame.m, inverse.m);
    MatMultiply(link.matrix, inverse, *out);
}

int32_t InkyChain::GetLinkAngles(int32_t i, float* x, float* y, float* z, float* tx, float* ty, float* tz,
                                 const int32_t order[3]) const {
    float angles[3] = {};
    Vec3 translation;
    int32_t result = kInkyBadIndex;
    if (ValidLink(i)) {
        Matrix4 local;
        GetLinkLocalMatrix(i, &local);
        const float* ref = links[i].refAngles;
        MatToEulerOrder(local, angles, order, ref[0], ref[1], ref[2]);
        const Vec3 zero;
        MatTransformPoints(&zero, &translation, 1, local);
        result = 0;
    }
    float* byAxis[3] = {x, y, z};
    for (int k = 0; k < 3; ++k) {
        float* target = result == 0 ? byAxis[order[k] == 0 ? 0 : order[k] == 1 ? 1 : 2] : byAxis[k];
        if (target) *target = angles[k];
    }
    if (tx) *tx = translation.x;
    if (ty) *ty = translation.y;
    if (tz) *tz = translation.z;
    return result;
}

int32_t InkyChain::SetMaxIterations(int32_t count) {
    maxIterations = count;
    return 0;
}

int32_t InkyChain::SetWeightsFromRemainder(uint8_t flag) {
    weightsFromRemainder = flag;
    return 0;
}

void InkyChain::PinAndJoin() {
    Vec3 pinned;
    MatTransformPoints(&links[0].origin, &pinned, 1, rootFrame);
    const Vec3 d = Vec3Sub(pinned, links[0].worldOrigin);
    InkyTranslate(links[0].matrix, d);
    TransformLinkPoints(0);
    for (int32_t k = 1; k < linkCount; ++k) {
        InkyTranslate(links[k].matrix, d);
        TransformLinkPoints(k);
        InkyTranslate(links[k].matrix, Vec3Sub(links[k - 1].worldEndPoint, links[k].worldOrigin));
        TransformLinkPoints(k);
    }
}

bool InkyChain::LinkTurn(int32_t k, double fraction, Matrix4* m) {
    InkyLink& link = links[k];
    const Vec3 end = links[linkCount - 1].worldEndPoint;
    const Vec3 joint = link.worldOrigin;
    Vec3 u = Vec3Normalized(Vec3Sub(end, joint));
    Vec3 v = Vec3Normalized(Vec3Sub(worldGoal, joint));
    const double w = link.normWeight;
    const float t = static_cast<float>((1.0 - w) * fraction + w);

    Matrix4 turn;
    if (link.jointKind == kInkyBallJoint) {
        const Vec3 tip = link.worldEndPoint;
        const Vec3 error = Vec3Sub(worldGoal, end);
        const float length = Vec3Length(Vec3Sub(tip, joint));
        if (length != 0.0f) {
            const float r = Vec3Length(error) / length;
            if (r > 0.0f && r < kInkyBlendRatio) {
                // Close to the goal: blend from pointing the chain end at the
                // goal toward moving this link's tip by the remaining error.
                const float c = 1.0f - r * kInkyBlendScale;
                const Vec3 ownTip = Vec3Normalized(Vec3Sub(tip, joint));
                const Vec3 movedTip = Vec3Normalized(Vec3Sub(Vec3Add(tip, error), joint));
                Vec3 du = Vec3Sub(ownTip, u);
                Vec3 dv = Vec3Sub(movedTip, v);
                u = Vec3Normalized(Vec3Add(u, Vec3Scale(du, du, c)));
                v = Vec3Normalized(Vec3Add(v, Vec3Scale(dv, dv, c)));
            }
        }
        RotateTowardMatrix(v, u, t, &turn);
    } else if (link.jointKind == kInkyHinge) {
        const Vec3 axis = Vec3Normalized(Vec3Sub(link.worldAxisPoint, joint));
        HingeTowardMatrix(v, u, axis, t, link.minAngle, link.maxAngle, &turn, &link.hingeAngle);
    } else {
        return false;
    }
    if (InkyIsIdentity(turn)) return false;
    // About the joint: (translation by -joint) x turn x (translation by joint).
    Matrix4 toOrigin, turned;
    MatTranslate(-joint.x, -joint.y, -joint.z, toOrigin);
    MatMultiply(toOrigin, turn, turned);
    MatPostTranslate(turned, joint.x, joint.y, joint.z, *m);
    return true;
}

void InkyChain::TurnFrom(int32_t k, const Matrix4* m, const Vec3& pin) {
    for (int32_t j = k; j < linkCount; ++j) {
        InkyLink& link = links[j];
        if (m) MatMultiply(link.matrix, *m, link.matrix);
        MatTransformPoints(&link.origin, &link.worldOrigin, 1, link.matrix);
        const Vec3 joinTo = j == 0 ? pin : links[j - 1].worldEndPoint;
        InkyTranslate(link.matrix, Vec3Sub(joinTo, link.worldOrigin));
        TransformLinkPoints(j);
    }
}

void InkyChain::Solve(int32_t, float tolerance, float reachLimit) {
    if (linkCount < 1 || !links) return;
    const int32_t n = linkCount;
    for (int32_t k = 0; k < n; ++k) links[k].hingeAngle = 0.0f;
    MatTransformPoints(&goalPoint, &worldGoal, 1, goalFrame);
    PinAndJoin();

    chainLength = 0.0f;
    for (int32_t k = 0; k < n; ++k) chainLength += Vec3Length(Vec3Sub(links[k].worldEndPoint, links[k].worldOrigin));
    if (Vec3Length(Vec3Sub(links[0].worldOrigin, worldGoal)) > chainLength)
        flags |= kInkyOutOfReach;
    else
        flags &= ~kInkyOutOfReach;

    // A budget below 1 would divide 0 by 0 in the damping schedule.
    const int32_t budget = maxIterations < 1 ? 1 : maxIterations;
    for (int32_t sweep = 0;; ++sweep) {
        const float distance = Vec3Length(Vec3Sub(links[n - 1].worldEndPoint, worldGoal));
        if (sweep > budget) {
            if (distance > reachLimit) flags |= kInkyOutOfReach;
            break;
        }
        if (distance <= tolerance) break;
        // Damping fades as the square root of the sweep number: 0 on the
        // first sweep (each link turns by its weight), 1 on the last.
        const double fraction = std::pow(static_cast<double>(sweep) / budget, 0.5);
        const Vec3 pin = links[0].worldOrigin;
        for (int32_t k = 0; k < n; ++k) {
            Matrix4 turn;
            const bool turned = LinkTurn(k, fraction, &turn);
            TurnFrom(k, turned ? &turn : nullptr, pin);
        }
    }
    goalError = Vec3Sub(worldGoal, links[n - 1].worldEndPoint);
}
