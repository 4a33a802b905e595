// Actors that follow others: the balance pass (mass sums and the turns that
// keep a figure's centre of mass over its anchor), conforming actors that
// follow the joints of their target, and the pointAt turn toward a target.
#include <cmath>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorKinds.h"
#include "engine/actors/ActorTreeWalk.h"
#include "engine/channels/Channel.h"
#include "engine/channels/MaterialChannels.h"
#include "engine/figures/Figure.h"
#include "engine/figures/InkyChain.h"
#include "engine/math/Matrix4.h"
#include "engine/math/MatrixRotation.h"
#include "engine/port/IndexedString.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"

namespace {

// SolveBalanceHere treats an x or z offset smaller than this as already reached, so the figure
// settles instead of making ever smaller corrections.
constexpr double kBalanceDeadZone = 0.001;
// Cosine of about 53 degrees. A wider balance turn is left out entirely, not shortened to this
// angle.
constexpr float kBalanceMaxTurnCosine = 0.6f;
constexpr int32_t kTranslateXKind = 4;
constexpr int32_t kTranslateYKind = 5;
constexpr int32_t kTranslateZKind = 6;
// The pointAt channel: its name list entry, kind and settings.
constexpr int16_t kPointAtNameList = 3017;
constexpr int16_t kPointAtNameEntry = 6;
constexpr int32_t kPointAtKind = 66;
constexpr float kPointAtTrackingScale = 0.005f;
// Lights and cameras aim along -z: the end point used for the turn.
constexpr float kAimEndOffset = 0.1f;

bool IsNamed(const Actor* actor, const char* name) { return ActorNameMatches(actor, name); }

// SolveBalanceHere returns false for these parts, and AccumulateMass filters them out of the
// children it walks into.
bool IsMassLeaf(const Actor* actor) {
    return IsNamed(actor, "head") || IsNamed(actor, "lHand") || IsNamed(actor, "rHand");
}

bool KeepsAxisLevel(const Actor* actor) { return IsNamed(actor, "head") || IsNamed(actor, "neck"); }

// The list counts from 1, so callers loop from 1 to Count() inclusive.
Actor* ChildAt(const Actor* actor, int32_t i) { return static_cast<Actor*>(actor->children->GetAt(i)); }

Vec3 ThroughMatrix(const Vec3& p, const Matrix4& m) {
    Vec3 out;
    MatTransformPoints(&p, &out, 1, m);
    return out;
}

Matrix4 TranslationMatrix(const Vec3& t) {
    Matrix4 m;
    MatTranslate(t.x, t.y, t.z, m);
    return m;
}

// M = T(-P) x R x T(P), carried into the parent's frame and then about the
// actor's own origin.
Matrix4 TurnAboutJoint(const Actor& actor, const Matrix4& r, const Vec3& joint) {
    Matrix4 m;
    // MatMultiply applies its left operand first: the joint goes to zero, r turns about it, and
    // the joint goes back. With the joint at (0, 10, 0), the point (0, 12, 0) becomes (0, 2, 0); a
    // quarter turn from +y to +x makes it (2, 0, 0), and the result is (2, 10, 0). The joint
    // itself stays put.
    MatMultiply(TranslationMatrix(Vec3{-joint.x, -joint.y, -joint.z}), r, m);
    MatMultiply(m, TranslationMatrix(joint), m);
    if (actor.parent) {
        Matrix4 inverse;
        MatInvert(4, actor.parent->worldMatrix.m, inverse.m);
        // The joint and turn are in world space. Parent matrix first and its inverse last makes m
        // take and return points in the parent's frame.
        MatMultiply(actor.parent->worldMatrix, m, m);
        MatMultiply(m, inverse, m);
    }
    const Vec3& o = actor.origin;
    Matrix4 out;
    MatMultiply(TranslationMatrix(Vec3{-o.x, -o.y, -o.z}), m, out);
    MatMultiply(out, TranslationMatrix(o), out);
    return out;
}

Vec3 UnitVector(const Vec3& v) { return Vec3Normalized(v); }

// Adds to the channel's present value. An actor without a channel of that kind is left as it is.
void AddToChannel(Actor& actor, int32_t kind, double amount) {
    Channel* c = actor.FindChannelByKind(kind);
    if (!c) return;
    float v = 0.0f;
    c->GetValue(&v);
    c->SetValue(static_cast<float>(v + amount));
}

}  // namespace

// Mass.

void Actor::SetMassFromDensity(double density) {
    mass = density == 0.0 ? 1.0f : static_cast<float>(volume / density);
}

// AccumulateMass weighs worldCentre, so this has to run after the actor moves and before the
// masses are summed.
void Actor::SetWorldPointFromLocal() { worldCentre = ThroughMatrix(centre, vertexWorldMatrix); }

void Actor::GetWorldCentre(Vec3* out) const {
    if (out) *out = worldCentre;
}

// Records the world direction that SolveBalanceHere later holds the head and neck to, so it must
// run before the balance turns. For the current actor the earlier direction is kept.
void Actor::UpdateBoneAxis() {
    if (!KeepsAxisLevel(this) || IsCurrentActor()) return;
    const Vec3 o = ThroughMatrix(origin, vertexWorldMatrix);
    const Vec3 e = ThroughMatrix(endPoint, vertexWorldMatrix);
    boneAxis = UnitVector(Vec3Sub(e, o));
}

void Actor::AccumulateMass() {
    WalkActorTree(
        this, [](const Actor* child) { return child && !IsMassLeaf(child); },
        [](Actor* a) {
            // The sums are cleared on the way down because children add into them on the way up.
            // subtreeMass leaves out the actor's own mass: for a chain of masses 3, 2 and 1 from
            // top to bottom, the sums end as 3, 1 and 0.
            a->subtreeMass = 0.0;
            a->subtreeMassCentre = Vec3{};
            return true;
        },
        [](Actor* a) {
            Actor* p = a->parent;
            if (!p) return;
            p->subtreeMass += a->subtreeMass + static_cast<double>(a->mass);
            // subtreeMassCentre is a sum of mass times position, not a point. It becomes a point
            // only when SolveBalanceHere divides it by the total mass.
            p->subtreeMassCentre = Vec3Add(p->subtreeMassCentre, a->subtreeMassCentre);
            p->subtreeMassCentre = Vec3Add(
                p->subtreeMassCentre, Vec3{a->mass * a->worldCentre.x, a->mass * a->worldCentre.y, a->mass * a->worldCentre.z});
        });
}

bool Actor::CanBalance() const {
    if (ikChain && ikChain->IsOn()) return false;
    if (ikChain2 && ikChain2->IsOn()) return false;
    if (IsCurrentActor()) return false;
    // SolveBalanceHere reads parent->parent->parent, so both of these ancestors must exist.
    if (!parent || !parent->parent) return false;
    if (figure && figure->rootActor == this) return false;
    return true;
}

// An actor is solved before its children, so each child is solved with its parent's turn already
// applied. Below the start, only children of exactly the body part type are let through.
void Actor::SolveBalance() {
    WalkActorTree(
        this, [](const Actor* child) { return IsExactType(child, kBodyPartCode); },
        [](Actor* a) { return a->SolveBalanceHere(); });
}

bool Actor::SolveBalanceHere() {
    if (CanBalance()) {
        const double total = static_cast<double>(mass) + subtreeMass;
        // Guards the divisions below; an actor with no mass in or under it has no centre to
        // balance.
        if (total != 0.0) {
            // Centre of mass of this actor and all summed below it. With mass 2 at x = 1,
            // subtreeMass 4 and a weighted sum of 10, x is (2 * 1 + 10) / 6 = 2.
            const Vec3 c{static_cast<float>((mass * worldCentre.x + subtreeMassCentre.x) / total),
                         static_cast<float>((mass * worldCentre.y + subtreeMassCentre.y) / total),
                         static_cast<float>((mass * worldCentre.z + subtreeMassCentre.z) / total)};
            const Vec3 p = ThroughMatrix(origin, vertexWorldMatrix);
            double dx = 0.0, dz = 0.0;
            if (figure) {
                dx = static_cast<double>(figure->balanceAnchor.x) - figure->centreOfMass.x;
                dz = static_cast<double>(figure->balanceAnchor.z) - figure->centreOfMass.z;
            }
            if (std::fabs(dx) < kBalanceDeadZone) dx = 0.0;
            if (std::fabs(dz) < kBalanceDeadZone) dz = 0.0;
            // CanBalance has ensured two ancestors, so this is true for an actor exactly two
            // levels below the top.
            if (!parent->parent->parent) {
                // Right under the figure's root: the hip moves sideways.
                AddToChannel(*this, kTranslateXKind, dx * mass);
                AddToChannel(*this, kTranslateZKind, dz * mass);
                // Adding zero writes the height back unchanged, since balance is corrected only in
                // x and z.
                AddToChannel(*this, kTranslateYKind, 0.0);
            } else {
                Vec3 a = UnitVector(Vec3Sub(c, p));
                // The shift grows with the mass carried: with dx 0.2 and total 0.5, a centre at x
                // = 1 moves to 1.1. The height stays, so the turn comes from the sideways shift
                // alone.
                const Vec3 moved{static_cast<float>(c.x + dx * total), c.y, static_cast<float>(c.z + dz * total)};
                Vec3 b = UnitVector(Vec3Sub(moved, p));
                Matrix4 r;
                MatIdentity(r);
                // When the test fails r stays the identity and no turn is added. From straight up,
                // a shift of 1.5 times the height gives a cosine near 0.55, which is under 0.6.
                if (Vec3Dot(a, b) > kBalanceMaxTurnCosine)
                    MatRotateVectorToVectorScaled(b, a, r, static_cast<float>(total));
                ApplyRotationMatrix(TurnAboutJoint(*this, r, p), true, false);
            }
        }
    }
    // This runs even when CanBalance refused the actor. The points are read again because the turn
    // above may have moved them.
    if (KeepsAxisLevel(this)) {
        const Vec3 p = ThroughMatrix(origin, vertexWorldMatrix);
        const Vec3 e = ThroughMatrix(endPoint, vertexWorldMatrix);
        Vec3 d = UnitVector(Vec3Sub(e, p));
        Vec3 axis = boneAxis;
        Matrix4 r;
        // As in the balance turn, the wanted direction comes first and the present one second, the
        // reverse of PointAtHere. The order belongs with the way ApplyRotationMatrix is called
        // here, so don't change one alone.
        MatRotateVectorToVectorScaled(axis, d, r, 1.0f);
        ApplyRotationMatrix(TurnAboutJoint(*this, r, p), true, false);
    }
    return !IsMassLeaf(this);
}

// Conforming.

void Actor::SetConformingTarget(Actor* target, bool clearFigureMark) {
    // The old target is released before the new one is taken, so setting the same target again
    // leaves its use count unchanged.
    if (conformTarget) {
        --conformTarget->conformUseCount;
        conformTarget->UnlinkReference(this);
    }
    conformTarget = target;
    if (target) {
        // The target refers to this actor, so this actor hears when it goes.
        target->AddReference(this);
        ++target->conformUseCount;
        if (figure) {
            figure->figureFlags |= kFigureConforming;
            figure->conformFigure = target->figure;
        }
    } else if (clearFigureMark && figure) {
        // Reached only with a null target. Without clearFigureMark the figure keeps its conforming
        // mark and its conformFigure.
        figure->figureFlags &= ~kFigureConforming;
        figure->conformFigure = nullptr;
    }
}

void Actor::DropGoneConformingTarget() {
    // The target is being destroyed: its fields are not touched and its
    // link lists are emptied by its own teardown.
    conformTarget = nullptr;
    // Here the figure's marks are cleared without asking, since conformFigure would otherwise
    // point at the figure of an actor that is going away.
    if (figure) {
        figure->figureFlags &= ~kFigureConforming;
        figure->conformFigure = nullptr;
    }
}

void Actor::FollowConformingTarget() {
    if (!conformTarget) return;
    GetWorldJointPoints(&worldOrigin, &worldEndPoint, &worldUpPoint);
    Vec3 targetOrigin, targetEnd, targetUp;
    conformTarget->GetWorldJointPoints(&targetOrigin, &targetEnd, &targetUp);
    upPoint = conformTarget->upPoint;
    // True for the figure's root actor and for the direct children of that root.
    const bool nearRoot = figure && figure->rootActor && (figure->rootActor == this || figure->rootActor == parent);
    MoveToPoints(nearRoot, true, &targetOrigin, &targetEnd);
    UpdateInverseWorldMatrix();
    if (!children) return;
    // The children's transforms build on this actor's matrices, so they are updated only after the
    // move and the new inverse.
    for (int32_t i = 1; i <= children->Count(); ++i) UpdateSubtree(ChildAt(this, i));
}

// PointAt.

void Actor::SetPointAtTarget(Actor* target) {
    // The channel is made on the first real target. A later null target clears the target but
    // keeps the channel with its keys.
    if (target && !pointAtChannel) {
        auto* made = static_cast<Channel*>(CreateObjectByType(kPointAtChannelCode, scene, nullptr));
        if (made) {
            char name[kIndexedStringBytes];
            GetIndexedString(name, kPointAtNameList, kPointAtNameEntry);
            made->Init(name, 0, kPointAtKind, this, 0);
            // The value is the weight of the turn, limited to 0 through 1. Starting at 1 makes a
            // new target take full effect at once.
            made->SetValueAtAllKeys(1.0f);
            made->SetValue(1.0f);
            made->SetInitValue(1.0f);
            made->SetTrackingScale(kPointAtTrackingScale);
            made->SetMin(0.0f);
            made->SetMax(1.0f);
            made->SetForceLimits(true);
            // Once added, the channel belongs to the actor's list; if adding fails it is still
            // ours to delete and pointAtChannel stays null.
            if (AddChannelFirst(made)) {
                pointAtChannel = made;
                made->AddReference(this);
            } else {
                delete made;
            }
        }
    }
    if (!pointAtChannel || !pointAtChannel->IsKind(kPointAtChannelCode)) return;
    static_cast<PointAtChannel*>(pointAtChannel)->SetTarget(target);
    // The target refers back to this actor, as a conforming target does.
    if (target) target->AddReference(this);
}

void Actor::SetPointAtChannel(Channel* channel) { pointAtChannel = channel; }

void Actor::ApplyPointAt(bool refresh) {
    // Depth first with a stack of its own; a child refreshes when its
    // parent was turned.
    struct Frame {
        Actor* actor;
        // refresh is what this actor was given, and FinishPointAt receives it again. childRefresh
        // also becomes true when the actor itself turned, and from there it holds for the whole
        // branch below.
        bool refresh;
        bool childRefresh;
        int32_t next;
    };
    std::vector<Frame> stack;
    const bool turned = PointAtHere(refresh);
    stack.push_back(Frame{this, refresh, turned || refresh, 1});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const ObjList* list = frame.actor->children;
        if (!list || frame.next > list->Count()) {
            // Copied because pop_back ends the life of the element that frame refers to.
            const Frame done = frame;
            stack.pop_back();
            done.actor->FinishPointAt(done.refresh);
            continue;
        }
        Actor* child = ChildAt(frame.actor, frame.next++);
        if (!child) continue;
        // Read before push_back, which may reallocate the stack and leave frame dangling. The
        // index was already advanced above, so a null child cannot stall the loop.
        const bool childRefresh = frame.childRefresh;
        const bool childTurned = child->PointAtHere(childRefresh);
        stack.push_back(Frame{child, childRefresh, childTurned || childRefresh, 1});
    }
}

bool Actor::PointAtHere(bool refresh) {
    // The parent was turned or refreshed, so this actor's matrices must be rebuilt before its
    // joint points are measured.
    if (refresh) {
        UpdateWorldTransform();
        UpdateInverseWorldMatrix();
    }
    bool turned = false;
    Actor* target = nullptr;
    if (pointAtChannel && pointAtChannel->IsKind(kPointAtChannelCode))
        target = static_cast<PointAtChannel*>(pointAtChannel)->target;
    float w = 0.0f;
    if (target) pointAtChannel->GetValue(&w);
    if (target && w > 0.0f) {
        SetUpdatePending(1);
        const bool aimsAlongZ = IsExactType(this, kLightCode) || IsExactType(this, kCameraCode);
        const Vec3 keptEnd = endPoint;
        const Vec3 keptEndCopy = endPointCopy;
        // The end point is replaced only while the joint points are read, so that the axis runs
        // along -z. Both fields are put back below.
        if (aimsAlongZ) endPoint = endPointCopy = Vec3{origin.x, origin.y, origin.z - kAimEndOffset};
        Vec3 o, e, u;
        GetWorldJointPoints(&o, &e, &u);
        Vec3 g, ge, gu;
        target->GetWorldJointPoints(&g, &ge, &gu);
        Vec3 axis = Vec3Sub(e, o);
        Vec3 toward = Vec3Sub(g, o);
        Matrix4 r;
        // w scales the turn from the present axis toward the line joining this origin to the
        // target's origin.
        MatRotateVectorToVectorScaled(axis, toward, r, w);
        Matrix4 about;
        MatMultiply(TranslationMatrix(Vec3{-o.x, -o.y, -o.z}), r, about);
        MatMultiply(about, TranslationMatrix(o), about);
        // The turn is about the world origin of the joint, so it multiplies on the right, after
        // the actor's own transform. Both matrices take it, or vertices and joints would part.
        MatMultiply(worldMatrix, about, worldMatrix);
        MatMultiply(vertexWorldMatrix, about, vertexWorldMatrix);
        UpdateInverseWorldMatrix();
        if (aimsAlongZ) {
            endPoint = keptEnd;
            endPointCopy = keptEndCopy;
        }
        turned = true;
    }
    return turned;
}
