// Joint set-up: the rotation order and the joint, twist, smooth-scale and
// curve channels that follow it, partner channels kept in step, and the
// actor's joint points (origin, end point, up point) with their copies.
#include <cmath>
#include <cstring>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorTreeWalk.h"
#include "engine/actors/ActorKinds.h"
#include "engine/channels/Channel.h"
#include "engine/channels/ZoneChannel.h"
#include "engine/figures/Figure.h"
#include "engine/figures/InkyChain.h"
#include "engine/figures/Prop.h"
#include "engine/math/MathTables.h"
#include "engine/math/Matrix4.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "base/LocaleFreeNumbers.h"

namespace {

// Falloff angles and twist range every new or renamed joint channel starts
// with.
constexpr float kZoneAngle1 = 270.0f;
// SetUpJoint hands all four angles to InitJoint as starting values. SetJointAngles later replaces
// them on bend channels with a row of kJointAngleTable, so they stay only where no such pass
// follows.
constexpr float kZoneAngle2 = 180.0f;
constexpr float kZoneAngle3 = 90.0f;
constexpr float kZoneAngle4 = 0.0f;
constexpr float kNewTwistStart = 0.0f;
constexpr float kNewTwistEnd = 0.1f;
// The joint and twist kinds each run consecutively for x, y and z, so base plus axis gives a kind
// and kind minus base gives the index into the name tables. With axis 2, kKindTwistBase + 2 is
// kKindTwistZ.
constexpr int32_t kKindJointBase = kKindJointX;
constexpr int32_t kKindTwistBase = kKindTwistX;
constexpr uint32_t kOwnZoneFlags = 0x1;
constexpr uint32_t kPartnerZoneFlags = 0x101;
// The smooth-scale band: a fraction of the distance between the two bone
// midpoints (the double 0.333, not a third), and the open ends.
constexpr double kSmoothBandFraction = 0.333;
// These four values also act as markers. CopySmoothScaleToPartner and CreateSmoothScalePair
// compare with kBandOpenLow and kBandOpenHigh by exact equality to tell which side of a band is
// open, so a band must store them unrounded.
constexpr float kBandOpenLow = -100.0f;
constexpr float kBandOpenLowFull = -99.0f;
constexpr float kBandOpenHighFull = 99.0f;
constexpr float kBandOpenHigh = 100.0f;
constexpr float kCurveTrackingScale = 0.02f;
constexpr float kUpPointOffset = 0.15f;
constexpr float kHipEndPointDrop = 0.1f;
constexpr uint32_t kChainOnByDesign = 0x2;

const char* const kJointNames[3] = {"jointx", "jointy", "jointz"};
const char* const kTwistNames[3] = {"twistx", "twisty", "twistz"};
const char* const kJointPartnerPatterns[3] = {"%s_jointx", "%s_jointy", "%s_jointz"};
const char* const kTwistPartnerPatterns[3] = {"%s_twistx", "%s_twisty", "%s_twistz"};
const char* const kSmoothNamePatterns[3] = {"%s_smooX", "%s_smooY", "%s_smooZ"};

// The four falloff angles of a bend channel for its bend axis, the twist
// axis and the bone's direction along it.
struct JointAngleRow {
    int32_t bendAxis;
    int32_t twistAxis;
    int32_t direction;  // +1 or -1
    float angles[4];
};
// Twelve rows cover the six ordered pairs of different axes, each with both directions. Turning
// the bone round swaps the first angle with the third and the second with the fourth: for bend 2
// about twist 0, {315, 225, 135, 45} becomes {135, 45, 315, 225}. An edit to one row of a pair has
// to keep that relation.
constexpr JointAngleRow kJointAngleTable[] = {
    {2, 0, -1, {315.0f, 225.0f, 135.0f, 45.0f}},
    {2, 0, +1, {135.0f, 45.0f, 315.0f, 225.0f}},
    {2, 1, -1, {45.0f, 315.0f, 225.0f, 135.0f}},
    {2, 1, +1, {225.0f, 135.0f, 45.0f, 315.0f}},
    {1, 0, -1, {315.0f, 225.0f, 135.0f, 45.0f}},
    {1, 0, +1, {135.0f, 45.0f, 315.0f, 225.0f}},
    {1, 2, -1, {45.0f, 315.0f, 225.0f, 135.0f}},
    {1, 2, +1, {225.0f, 135.0f, 45.0f, 315.0f}},
    {0, 1, -1, {45.0f, 315.0f, 225.0f, 135.0f}},
    {0, 1, +1, {225.0f, 135.0f, 45.0f, 315.0f}},
    {0, 2, -1, {135.0f, 45.0f, 315.0f, 225.0f}},
    {0, 2, +1, {315.0f, 225.0f, 135.0f, 45.0f}},
};

// Returns null when the bend and twist axes are equal or out of range, since no row has such a
// pair. SetJointAngles then leaves the channel's angles as they were.
const JointAngleRow* FindJointAngleRow(int32_t bendAxis, int32_t twistAxis, int32_t direction) {
    for (const JointAngleRow& row : kJointAngleTable)
        if (row.bendAxis == bendAxis && row.twistAxis == twistAxis && row.direction == direction) return &row;
    return nullptr;
}


bool IsAxis(int32_t axis) { return axis >= 0 && axis <= 2; }

ZoneChannel* AsZone(Channel* c) { return IsOfFamily(c, kZoneChannelFamily) ? static_cast<ZoneChannel*>(c) : nullptr; }
// Accepts the exact joint type only, while AsZone takes the whole zone family. That keeps
// smooth-scale channels, which are zones too, out of code that reads angles or a twist range.
JointChannel* AsJoint(Channel* c) {
    return IsExactType(c, kJointChannelCode) ? static_cast<JointChannel*>(c) : nullptr;
}
SmoothScaleChannel* AsSmoothScale(Channel* c) {
    return IsOfFamily(c, kSmoothScaleFamily) ? static_cast<SmoothScaleChannel*>(c) : nullptr;
}

bool IsJointKind(int32_t k) { return k >= kKindJointX && k <= kKindJointZ; }
bool IsTwistKind(int32_t k) { return k >= kKindTwistX && k <= kKindTwistZ; }

// A parent across which no joint pair is made.
bool JointlessParent(const Actor* parent) {
    // A null parent counts as jointless, so callers may dereference the parent once this has
    // returned false.
    return !parent || ActorNameMatches(parent, "BODY") || ActorNameMatches(parent, kUniverseActorName);
}

}  // namespace

// Parts whose end point must not be taken from the first child. EndPointFromFirstChild and
// GetWorldJointPoints both stop at these names; the hip gets its own rule in the latter.
bool IsEndPartName(const Actor* actor) {
    static const char* const kNames[] = {"BODY", "hip", "head", "lHand", "rHand"};
    for (const char* name : kNames)
        if (ActorNameMatches(actor, name)) return true;
    return false;
}

namespace {

// List positions start at 1, so 0 stands for a missing actor, list or channel. Callers test for a
// value below 1 before they use the result as a move target.
int32_t PositionOf(const Actor* actor, const Channel* c) {
    return actor && actor->channels && c ? actor->channels->IndexOf(c) : 0;
}

// The two channels serve one joint from its two sides.
bool ArePartners(const ZoneChannel* c, const ZoneChannel* s) {
    // Owner and other actor must be exchanged between the two. The kind is not compared here, so
    // the copy functions check it themselves; otherwise a jointy could be matched with the jointz
    // of the same joint.
    return c != s && c->otherActor == s->ownerActor && s->otherActor == c->ownerActor;
}

void CopySpheres(ZoneChannel* to, const ZoneChannel* from) {
    to->SetSphereMats(from->innerMatSphere, from->outerMatSphere, from->useSphereMats);
    to->SetNullSphere(from->nullMatSphere, from->useNullSphere);
}

JointChannel* NewJointChannel(Scene* scene) {
    return static_cast<JointChannel*>(CreateObjectByType(kJointChannelCode, scene, nullptr));
}

// The zone set-up every new or renamed joint channel gets, centre at
// centre.
void SetUpJoint(JointChannel* c, Actor* other, const char* name, int32_t kindNumber, Actor* owner,
                uint32_t initialFlags, Geometry* mesh, const Vec3& centre) {
    c->InitJoint(other, name, 1, kindNumber, owner, initialFlags, mesh, nullptr, kZoneAngle1, kZoneAngle2,
                 kZoneAngle3, kZoneAngle4, kNewTwistStart, kNewTwistEnd);
    c->center = centre;
}

// Renames in place a channel of this actor as the twist (or joint) channel
// of axis; partners take the pattern with the child's display name.
void ReinitJoint(JointChannel* c, bool twist, int32_t axis, Actor* child, bool partner) {
    // Only the role changes: the channel object and its flags stay, while kind, name, falloff
    // angles and twist range are set anew. The angles are then just the starting constants, which
    // is why SetRotationOrder notes the change and runs SetJointAngles afterwards.
    const int32_t kindNumber = (twist ? kKindTwistBase : kKindJointBase) + axis;
    char name[kObjectNameBytes];
    if (partner)
        FormatText(name, sizeof name, twist ? kTwistPartnerPatterns[axis] : kJointPartnerPatterns[axis],
                   child->displayName);
    else
        FormatText(name, sizeof name, "%s", twist ? kTwistNames[axis] : kJointNames[axis]);
    // A partner belongs to the parent and deforms the parent's mesh.
    Actor* owner = partner ? c->ownerActor : child;
    Actor* other = partner ? child : c->otherActor;
    // Both sides are centred on the child's origin, because that is where the joint lies even for
    // the channel that belongs to the parent.
    SetUpJoint(c, other, name, kindNumber, owner, c->flags, owner ? owner->geometry : nullptr, child->origin);
}

// Calls copy(c, source) on every channel of every actor of the figure.
void CopyAcrossFigure(const Figure* figure, Channel* source, void (*copy)(Channel*, Channel*)) {
    // The walk does no matching of its own and also visits the source itself. Each copy function
    // must therefore reject channels that are not counterparts, as well as the source.
    if (!figure || !figure->actors || !source) return;
    for (int32_t i = 1; i <= figure->actors->Count(); ++i) {
        Actor* a = ActorInList(figure->actors, i);
        if (!a || !a->channels) continue;
        for (int32_t j = 1; j <= a->channels->Count(); ++j)
            if (Channel* c = ChannelInList(a->channels, j)) copy(c, source);
    }
}

// The partner copy that fits the source's kind.
void CopyToPartnersByKind(const Figure* figure, Channel* source) {
    // The order of the tests matters. A twist channel is also a JointChannel, so it has to be
    // caught by its kind before the AsJoint test, or its twist range would not be copied.
    if (AsSmoothScale(source))
        CopyAcrossFigure(figure, source, CopySmoothScaleToPartner);
    else if (IsTwistKind(source->kind))
        CopyAcrossFigure(figure, source, CopyTwistChannelToPartner);
    else if (AsJoint(source))
        CopyAcrossFigure(figure, source, CopyJointChannelToPartner);
}

// The smooth-scale channels go just before the own joint channels (the
// first of the list without them), keeping their order.
void MoveSmoothScalesBeforeJoints(Actor* actor) {
    if (!actor || !actor->channels) return;
    ObjList* list = actor->channels;
    int32_t n = 0;
    for (int32_t i = 1; i <= list->Count(); ++i)
        if (AsSmoothScale(ChannelInList(list, i))) ++n;
    if (n == 0) return;
    // To the back in list order: the first one not yet moved each time.
    for (int32_t k = 0; k < n; ++k) {
        // The last k places hold the channels already moved, so the search stops before them. For
        // [s1, j, s2, t] the two passes give [j, s2, t, s1] and then [j, t, s1, s2], which keeps
        // s1 ahead of s2.
        for (int32_t i = 1; i <= list->Count() - k; ++i) {
            if (Channel* c = AsSmoothScale(ChannelInList(list, i))) {
                list->MoveToBack(c);
                break;
            }
        }
    }
    // Looked up after the smooth-scale channels have gone to the back, because the positions read
    // below must be those of the list without them. For each axis the twist channel is preferred
    // and the joint channel is the fallback.
    Channel* own[3];
    for (int32_t axis = 0; axis < 3; ++axis) {
        own[axis] = actor->FindOwnJointChannel(kKindTwistBase + axis);
        if (!own[axis]) own[axis] = actor->FindOwnJointChannel(kKindJointBase + axis);
    }
    // The group goes to the front of the list when there is no own x channel. Otherwise it goes to
    // the lowest position among the own channels: with [j, t, s1, s2] and j at 1, the result is
    // [s1, s2, j, t].
    int32_t s = 1;
    if (own[0]) {
        s = PositionOf(actor, own[0]);
        for (int32_t axis = 1; axis < 3; ++axis) {
            const int32_t p = PositionOf(actor, own[axis]);
            if (p > 0 && p < s) s = p;
        }
        if (s < 1) s = 1;
    }
    // A move forward leaves the elements behind the moved one in place, so
    // the k-th of the tail stays at its position.
    const int32_t tail = list->Count() - n + 1;
    for (int32_t k = 0; k < n; ++k) list->MoveTo(list->GetAt(tail + k), s + k);
}

}  // namespace

// Partner lookups and copies.

Channel* FindPartnerZoneChannel(const Actor* actor, const Channel* channel) {
    // The cast drops const only because AsZone takes a mutable pointer; the channel is just read.
    // The search covers the list of the given actor, so callers pass the actor on the far side of
    // the joint, and the first match wins.
    const ZoneChannel* zone = AsZone(const_cast<Channel*>(channel));
    if (!actor || !actor->channels || !zone) return nullptr;
    for (int32_t i = 1; i <= actor->channels->Count(); ++i) {
        ZoneChannel* c = AsZone(ChannelInList(actor->channels, i));
        if (c && c->kind == zone->kind && c->otherActor == zone->ownerActor && c->ownerActor == zone->otherActor)
            return c;
    }
    return nullptr;
}

// The target's kind decides what is copied. A bend target takes the full set-up from its exact
// counterpart, while a twist target takes only the centre from a bend source. That way all
// channels of one joint keep a common centre when a bend channel is passed over the figure.
void CopyJointChannelToPartner(Channel* channel, Channel* sourceChannel) {
    JointChannel* c = AsJoint(channel);
    JointChannel* s = AsJoint(sourceChannel);
    if (!c || !s || c == s) return;
    if (IsJointKind(c->kind)) {
        if (s->kind != c->kind || !ArePartners(c, s)) return;
        c->center = s->center;
        float a[4];
        s->GetAngles(&a[0], &a[1], &a[2], &a[3]);
        c->SetAngles(a[0], a[1], a[2], a[3]);
        c->posBulgeLeft = s->posBulgeLeft;
        c->posBulgeRight = s->posBulgeRight;
        c->negBulgeLeft = s->negBulgeLeft;
        c->negBulgeRight = s->negBulgeRight;
        c->SetDoBulge(s->doBulge);
        CopySpheres(c, s);
        // Runs last, once centre, angles, bulges and spheres are all in place, so that the weights
        // are computed from the complete new set-up.
        c->RecomputeWeights();
    } else if (IsTwistKind(c->kind)) {
        // Two kinds of twist channel belong to the source's joint: the unflipped one with the same
        // owner, and the flipped one on the parent that names the source's owner as its other
        // actor. The flip test keeps out twist channels of neighbouring joints that share one of
        // these actors.
        const bool sameSide = c->ownerActor == s->ownerActor && !c->IsFlipped();
        const bool otherSide = c->otherActor == s->ownerActor && c->IsFlipped();
        if (!sameSide && !otherSide) return;
        c->center = s->center;
        c->RecomputeWeights();
    }
}

// Used for a twist source, where the range along the bone replaces falloff angles and bulges. Both
// channels must be of the same twist kind and lie on opposite sides of the joint.
void CopyTwistChannelToPartner(Channel* channel, Channel* sourceChannel) {
    JointChannel* c = AsJoint(channel);
    JointChannel* s = AsJoint(sourceChannel);
    if (!c || !s || c->kind != s->kind || !ArePartners(c, s)) return;
    c->center = s->center;
    c->twistStart = s->twistStart;
    c->twistEnd = s->twistEnd;
    CopySpheres(c, s);
    c->RecomputeWeights();
}

void CopySmoothScaleToPartner(Channel* channel, Channel* sourceChannel) {
    SmoothScaleChannel* c = AsSmoothScale(channel);
    SmoothScaleChannel* s = AsSmoothScale(sourceChannel);
    if (!c || !s || c->kind != s->kind || !ArePartners(c, s)) return;
    if (!c->IsFlipped() && !s->IsFlipped()) {
        const Actor* up = s->otherActor ? s->otherActor->parent : nullptr;
        const bool cIsParentSide = up && (up == c->ownerActor || up->parent == c->ownerActor);
        (cIsParentSide ? c : s)->flags |= kChannelFlipped;
    }
    // The partner's band is the complement of the source's, so one side fades in where the other
    // fades out. A source of {2, 5, 99, 100} gives {-100, -99, 2, 5}, and the reverse holds too. A
    // source open at both ends leaves the partner open at both ends.
    if (s->bandStart == kBandOpenLow && s->bandEnd == kBandOpenHigh)
        c->SetBand(kBandOpenLow, kBandOpenLowFull, kBandOpenHighFull, kBandOpenHigh);
    else if (s->bandStart == kBandOpenLow)
        c->SetBand(s->bandFullEnd, s->bandEnd, kBandOpenHighFull, kBandOpenHigh);
    else
        c->SetBand(kBandOpenLow, kBandOpenLowFull, s->bandStart, s->bandFull);
    CopySpheres(c, s);
    c->RecomputeWeights();
}

// Rotation order and joint channels.

Channel* Actor::FindOwnJointChannel(int32_t kindNumber) const {
    // An actor's list can also hold partner channels of its children with the same kind, so the
    // kind alone is not enough. The plain internal name, such as "jointx", and the absence of the
    // flipped flag single out the channel for the joint with the parent. A kind that is neither
    // joint nor twist gives null.
    if (!channels) return nullptr;
    const char* name = nullptr;
    if (IsJointKind(kindNumber)) name = kJointNames[kindNumber - kKindJointBase];
    if (IsTwistKind(kindNumber)) name = kTwistNames[kindNumber - kKindTwistBase];
    if (!name) return nullptr;
    for (int32_t i = 1; i <= channels->Count(); ++i) {
        Channel* c = AsZone(ChannelInList(channels, i));
        if (c && c->kind == kindNumber && std::strcmp(c->internalName, name) == 0 && !(c->flags & kChannelFlipped))
            return c;
    }
    return nullptr;
}

int32_t Actor::SetRotationOrderAxes(int32_t a, int32_t b, int32_t c, bool create, bool useCurve) {
    const int32_t order[3] = {a, b, c};
    return SetRotationOrder(order, create, useCurve);
}

// Returns 0 when done with the first axis unchanged, 1 when the first axis changed, 2 when the
// order already holds and create is false, and 3 when a rotation channel is missing or the order
// is not a permutation of the three axes. The first axis becomes the twist axis and the other two
// become bend axes.
int32_t Actor::SetRotationOrder(const int32_t order[3], bool create, bool useCurve) {
    int32_t current[3];
    Channel* rotation[3];
    // The rotation array is indexed by axis, not by rank, so rotation[order[k]] below is the
    // channel that belongs at rank k.
    GetRotationOrder(current, &rotation[0], &rotation[1], &rotation[2]);
    // With create set, an unchanged order still goes on, because joint channels may be missing or
    // may have the wrong role.
    if (!create && current[0] == order[0] && current[1] == order[1] && current[2] == order[2]) return 2;
    if (!rotation[0] || !rotation[1] || !rotation[2]) return 3;
    // An order must name each axis once.
    if (!IsAxis(order[0]) || !IsAxis(order[1]) || !IsAxis(order[2]) || order[0] == order[1] ||
        order[1] == order[2] || order[0] == order[2])
        return 3;

    if (create && !useCurve)
        if (Channel* curve = FindChannelByKind(kKindCurve)) RemoveChannel(curve);

    // The channel that was first in the old order marks where the group starts. With the start at
    // 4 and a new order of {2, 0, 1}, z goes to 4, x to 5 and y to 6.
    const int32_t p = PositionOf(this, rotation[current[0]]);
    if (p < 1) return 3;
    for (int32_t k = 0; k < 3; ++k) channels->MoveTo(rotation[order[k]], p + k);

    // Smooth scale across the joint with the parent.
    SmoothScaleChannel* smooth = nullptr;
    for (int32_t i = 1; i <= channels->Count(); ++i) {
        SmoothScaleChannel* c = AsSmoothScale(ChannelInList(channels, i));
        if (c && c->ownerActor == this && parent && c->otherActor == parent) smooth = c;
    }
    // Smooth scale works along the twist axis, so an existing channel is simply pointed at the new
    // first axis. A pair is made only when none exists and create allows it.
    if (smooth)
        smooth->axis = order[0];
    else if (create && parent)
        CreateSmoothScalePair(order[0]);

    // Finds the channel of an axis whichever role it has now, since the roles may still be those
    // of the old order at this point.
    auto findOwn = [this](int32_t axis) {
        Channel* c = FindOwnJointChannel(kKindTwistBase + axis);
        return c ? c : FindOwnJointChannel(kKindJointBase + axis);
    };
    Channel* own[3] = {findOwn(0), findOwn(1), findOwn(2)};
    bool changed = false;
    if (create) {
        for (int32_t axis = 0; axis < 3; ++axis) {
            if (own[axis]) continue;
            const bool twist = axis == order[0];
            // In curve mode only a twist about x is made.
            if (useCurve && (axis != 0 || !twist)) continue;
            own[axis] = twist ? CreateTwistChannelPair(axis) : CreateJointChannelPair(axis);
            if (own[axis]) changed = true;
        }
    }

    // Reordering and role changes need all three channels. If one is missing, for instance below a
    // jointless parent, the block is skipped and whatever channels exist stay where they are.
    if (own[0] && own[1] && own[2] && !useCurve) {
        int32_t q = PositionOf(this, own[0]);
        for (int32_t axis = 1; axis < 3; ++axis) {
            const int32_t at = PositionOf(this, own[axis]);
            if (at < q) q = at;
        }
        if (q < 1) q = 1;
        // Own channels are placed in reverse order with the twist last, while the partners further
        // down stand in forward order with the twist first. For order {1, 2, 0} the own list reads
        // x, z, y and the partner list y, z, x.
        for (int32_t k = 0; k < 3; ++k) channels->MoveTo(own[order[2 - k]], q + k);
        // The partners across the joint, found before the own channels are
        // renamed: a renamed channel has a new kind, and its partner is found
        // by the old one.
        Actor* across = AsZone(own[0]) ? AsZone(own[0])->otherActor : nullptr;
        Channel* partner[3] = {};
        for (int32_t axis = 0; axis < 3 && across; ++axis) partner[axis] = FindPartnerZoneChannel(across, own[axis]);
        if (create) {
            for (int32_t k = 0; k < 3; ++k) {
                JointChannel* c = AsJoint(own[order[k]]);
                if (!c) continue;
                const bool twist = k == 0;
                // Only channels whose role differs are set up again, so the others keep their
                // angles and bulges through this step. Going from {1, 2, 0} to {0, 1, 2}, jointx
                // becomes twistx, twisty becomes jointy and jointz is left alone.
                if (twist == IsTwistKind(c->kind)) continue;
                ReinitJoint(c, twist, order[k], this, false);
                changed = true;
            }
        }
        // The partners, in the order's order.
        if (across && partner[0] && partner[1] && partner[2]) {
            int32_t r = PositionOf(across, partner[0]);
            for (int32_t axis = 1; axis < 3; ++axis) {
                const int32_t at = PositionOf(across, partner[axis]);
                if (at < r) r = at;
            }
            if (r < 1) r = 1;
            // A partner found above proves that across has a channel list, so it is used here
            // without a test.
            for (int32_t k = 0; k < 3; ++k) across->channels->MoveTo(partner[order[k]], r + k);
            if (create) {
                for (int32_t k = 0; k < 3; ++k) {
                    JointChannel* c = AsJoint(partner[order[k]]);
                    if (!c) continue;
                    const bool twist = k == 0;
                    if (twist == IsTwistKind(c->kind)) continue;
                    ReinitJoint(c, twist, order[k], this, true);
                    changed = true;
                }
            }
        }
    } else if (useCurve) {
        // Curve mode keeps just the channel of the first axis, as a twist, and removes the two
        // bend channels together with their partners.
        if (JointChannel* c = AsJoint(own[order[0]]); c && c->kind != kKindTwistBase + order[0]) {
            ReinitJoint(c, true, order[0], this, false);
            changed = true;
        }
        for (int32_t k = 1; k < 3; ++k) {
            ZoneChannel* c = AsZone(own[order[k]]);
            if (!c) continue;
            // The partner has to be found and removed before the own channel, because the search
            // reads the own channel's kind, owner and other actor.
            if (Actor* other = c->otherActor)
                if (Channel* p2 = FindPartnerZoneChannel(other, c)) other->RemoveChannel(p2);
            RemoveChannel(c);
            own[order[k]] = nullptr;
        }
        Channel* curve = FindChannelByKind(kKindCurve);
        if (!curve) curve = CreateCurveChannel();
        if (curve) curve->SetValueAtAllKeys(1.0f);
    }

    // New and renamed channels hold only starting angles and a starting twist range at this point.
    // This fills in the real ones from the bone and passes them to the partners.
    if (changed) SetJointAngles(false);

    // The primary smooth scale: the first one across the joint with the
    // parent, else the first of kind 36.
    SmoothScaleChannel* primary = nullptr;
    for (int32_t i = 1; i <= channels->Count(); ++i) {
        SmoothScaleChannel* c = AsSmoothScale(ChannelInList(channels, i));
        if (!c) continue;
        if (!primary && parent && c->otherActor == parent) primary = c;
        // The mark is cleared on every smooth-scale channel of the list, and a single one is set
        // afterwards, so no more than one of them is primary.
        c->isPrimary = 0;
    }
    if (!primary)
        for (int32_t i = 1; i <= channels->Count() && !primary; ++i) {
            Channel* c = ChannelInList(channels, i);
            if (c && c->kind == kKindSmoothScale) primary = AsSmoothScale(c);
        }
    if (primary) primary->isPrimary = 1;
    // Both ends of the joint need this, because the steps above may have added or moved channels
    // in the parent's list as well. A null parent is accepted.
    MoveSmoothScalesBeforeJoints(this);
    MoveSmoothScalesBeforeJoints(parent);

    return order[0] != current[0] ? 1 : 0;
}

// The twist axis is the one along which the bone is longest, and the comparisons are strict. A
// bone of extent (3, 1, 0) gets the order x, y, z; a tie such as (2, 2, 0) falls back to y, z, x.
void Actor::RefreshJointZones() {
    const float dx = std::fabs(endPoint.x - origin.x);
    const float dy = std::fabs(endPoint.y - origin.y);
    const float dz = std::fabs(endPoint.z - origin.z);
    int32_t order[3] = {1, 2, 0};
    if (dx > dy && dx > dz) {
        order[0] = 0;
        order[1] = 1;
        order[2] = 2;
    } else if (dz > dy && dz > dx) {
        order[0] = 2;
        order[1] = 1;
        order[2] = 0;
    }
    // For a direct child of the figure's root the order is applied to existing channels only and
    // no joint channels are created.
    const bool underRoot = figure && parent && parent == figure->rootActor;
    SetRotationOrder(order, !underRoot, false);
    SetJointAngles(true);
    fileOrigin = origin;
    fileEndPoint = endPoint;
}

// Derives the joint set-up from the origin, the end point and the current rotation order. Call it
// after the order has been settled, since the first axis decides which channel gets the twist
// range and which table rows apply.
void Actor::SetJointAngles(bool orientAlongBone) {
    int32_t order[3];
    GetRotationOrder(order, nullptr, nullptr, nullptr);
    const int32_t t = order[0];
    // Equal coordinates count as the positive direction, so a table row is found for a bone with
    // no extent along the twist axis too.
    const int32_t direction = Vec3Component(endPoint, t) >= Vec3Component(origin, t) ? 1 : -1;
    auto ownOfAxis = [this](int32_t axis) {
        Channel* c = FindOwnJointChannel(kKindTwistBase + axis);
        return c ? c : FindOwnJointChannel(kKindJointBase + axis);
    };
    Channel* three[3] = {ownOfAxis(order[0]), ownOfAxis(order[1]), ownOfAxis(order[2])};
    if (JointChannel* twist = AsJoint(three[0])) {
        // The range holds the bone's own coordinates along the twist axis, from origin to end. For
        // a bone pointing the negative way twistStart is therefore the larger value, for example 3
        // to 1.
        twist->center = origin;
        twist->twistStart = Vec3Component(origin, t);
        twist->twistEnd = Vec3Component(endPoint, t);
    }
    for (int32_t k = 1; k < 3; ++k) {
        JointChannel* bend = AsJoint(three[k]);
        if (!bend) continue;
        bend->center = origin;
        // With order {0, 1, 2} and a bone towards negative x, both bend channels, y and z, take
        // {315, 225, 135, 45}.
        if (const JointAngleRow* row = FindJointAngleRow(order[k], t, direction))
            bend->SetAngles(row->angles[0], row->angles[1], row->angles[2], row->angles[3]);
    }
    if (orientAlongBone) OrientAlongBone();
    if (!figure) return;
    // Copied last, so that the partners receive finished centres, angles and twist ranges. Without
    // a figure there is no actor list to search, hence the return above.
    for (Channel* c : three)
        if (c) CopyToPartnersByKind(figure, c);
}

// A joint or twist pair with the parent: the own channel appended, the
// partner, named by pattern after this actor, appended or put first.
Channel* Actor::CreateZonePair(int32_t axis, const char* const* names, const char* const* partnerPatterns,
                               int32_t kindBase, bool partnerFirst) {
    if (!IsAxis(axis) || JointlessParent(parent)) return nullptr;
    JointChannel* own = NewJointChannel(scene);
    JointChannel* partner = NewJointChannel(scene);
    // Both objects are created before either is attached, so a failure leaves no half pair in the
    // lists. Deleting the null one has no effect.
    if (!own || !partner) {
        delete own;
        delete partner;
        return nullptr;
    }
    SetUpJoint(own, parent, names[axis], kindBase + axis, this, kOwnZoneFlags, geometry, origin);
    AddChannel(own, 1);
    char name[kObjectNameBytes];
    // The partner's name carries this actor's display name, which tells the partners of several
    // children apart in one parent list: "Shin" gives "Shin_jointx". The own channel can keep its
    // plain name.
    FormatText(name, sizeof name, partnerPatterns[axis], displayName);
    SetUpJoint(partner, this, name, kindBase + axis, parent, kPartnerZoneFlags, parent->geometry, origin);
    if (partnerFirst)
        parent->AddChannelFirst(partner);
    else
        parent->AddChannel(partner, 1);
    return own;
}

// The twist partner is appended to the parent's list, while bend partners are put at its front.
// SetRotationOrder regroups them once all three pairs exist.
Channel* Actor::CreateTwistChannelPair(int32_t axis) {
    return CreateZonePair(axis, kTwistNames, kTwistPartnerPatterns, kKindTwistBase, false);
}

Channel* Actor::CreateJointChannelPair(int32_t axis) {
    return CreateZonePair(axis, kJointNames, kJointPartnerPatterns, kKindJointBase, true);
}

// The curve has no partner on the parent. It starts with 1 at all keys and as its initial value,
// the same value SetRotationOrder writes again in curve mode.
Channel* Actor::CreateCurveChannel() {
    if (JointlessParent(parent)) return nullptr;
    auto* c = static_cast<CurveChannel*>(CreateObjectByType(kCurveChannelCode, scene, nullptr));
    if (!c) return nullptr;
    c->InitCurve(parent, "curve", 1, kKindCurve, this, 0, geometry);
    AddChannel(c, 1);
    c->SetValueAtAllKeys(1.0f);
    c->SetInitValue(1.0f);
    c->SetTrackingScale(kCurveTrackingScale);
    c->SetSecondScale(kCurveTrackingScale);
    return c;
}

Channel* Actor::CreateSmoothScalePair(int32_t axis) {
    if (!parent || !IsAxis(axis)) return nullptr;
    // The midpoints of the two bones along the axis decide which side fades which way. The sums
    // are made in double, and only the final band edges are rounded to float.
    const double mc = (static_cast<double>(Vec3Component(origin, axis)) + Vec3Component(endPoint, axis)) * 0.5;
    const double mp =
        (static_cast<double>(Vec3Component(parent->origin, axis)) + Vec3Component(parent->endPoint, axis)) * 0.5;
    float range[4];
    const auto towards = [](double from, double to) { return static_cast<float>(from + (to - from) * kSmoothBandFraction); };
    // With the parent's midpoint at 0 and this one's at 3, the edges are 0.999 and 2.001, so the
    // own band is {0.999, 2.001, 99, 100}. With the midpoints exchanged it is {-100, -99, 0.999,
    // 2.001}. Equal midpoints take the second branch.
    if (mc > mp) {
        range[0] = towards(mp, mc);
        range[1] = towards(mc, mp);
        range[2] = kBandOpenHighFull;
        range[3] = kBandOpenHigh;
    } else {
        range[0] = kBandOpenLow;
        range[1] = kBandOpenLowFull;
        range[2] = towards(mc, mp);
        range[3] = towards(mp, mc);
    }
    auto* own = static_cast<SmoothScaleChannel*>(CreateObjectByType(kSmoothScaleChannelCode, scene, nullptr));
    auto* partner = static_cast<SmoothScaleChannel*>(CreateObjectByType(kSmoothScaleChannelCode, scene, nullptr));
    if (!own || !partner) {
        delete own;
        delete partner;
        return nullptr;
    }
    char name[kObjectNameBytes];
    FormatText(name, sizeof name, kSmoothNamePatterns[axis], parent->internalName);
    own->InitSmoothScale(parent, name, 1, kKindSmoothScale, this, kOwnZoneFlags, geometry, nullptr, axis, range[0],
                         range[1], range[2], range[3]);
    own->center = origin;
    AddChannel(own, 0);

    float range2[4];
    // The partner gets the other side of the same two edges. An own band of {0.999, 2.001, 99,
    // 100} gives {-100, -99, 0.999, 2.001}, so the fade covers the same stretch on both meshes.
    if (range[3] == kBandOpenHigh) {
        range2[0] = kBandOpenLow;
        range2[1] = kBandOpenLowFull;
        range2[2] = range[0];
        range2[3] = range[1];
    } else {
        range2[0] = range[2];
        range2[1] = range[3];
        range2[2] = kBandOpenHighFull;
        range2[3] = kBandOpenHigh;
    }
    FormatText(name, sizeof name, kSmoothNamePatterns[axis], internalName);
    // The partner deforms the parent's mesh.
    partner->InitSmoothScale(this, name, 1, kKindSmoothScale, parent, kOwnZoneFlags, parent->geometry, nullptr, axis,
                             range2[0], range2[1], range2[2], range2[3]);
    // The flag marks this as the parent's side of the joint. Without it, SetZoneChannelCentres on
    // the parent would pull its centre to the parent's own origin.
    partner->flags |= kChannelFlipped;
    partner->center = origin;
    parent->AddChannel(partner, 0);
    return own;
}

// Joint points.

void Actor::SetEndPoint(const Vec3& point) {
    // The live point and its copy are set together. GetWorldJointPoints and EndPointFromFirstChild
    // change only the live one, and ResetEndPointCopy can then bring it back.
    endPoint = endPointCopy = point;
    if (InBonesMode(scene) && (flags & kActorBoneMesh)) BuildBoneGeometry();
}

// With alsoCopy false only the live origin and the offset channels change, while the copy and the
// zone centres stay. ResetEndPointCopy relies on this to return to the stored origin.
void Actor::SetOriginCopy(const Vec3& point, bool alsoCopy) {
    if (alsoCopy) {
        originCopy = point;
        SetZoneChannelCentres(point);
    }
    // The origin-offset channels: "A" kinds 17, 19, 21 take the point, "B"
    // kinds 18, 20, 22 its negation.
    constexpr int32_t kFirstOffsetKind = 17;
    for (int32_t axis = 0; axis < 3; ++axis) {
        const float v = Vec3Component(point, axis);
        // For a point with y = 0.5, kind 19 gets 0.5 and kind 20 gets -0.5, so the two offsets
        // cancel. They are written at all keys and as the initial value, so an animated actor is
        // offset the same way throughout.
        if (Channel* a = FindChannelByKind(kFirstOffsetKind + 2 * axis)) {
            a->SetValueAtAllKeys(v);
            a->SetInitValue(v);
        }
        if (Channel* b = FindChannelByKind(kFirstOffsetKind + 2 * axis + 1)) {
            b->SetValueAtAllKeys(-v);
            b->SetInitValue(-v);
        }
    }
    origin = point;
    // Applied again only after the origin has been stored, and skipped for an orientation of zero.
    if (orientation.x != 0.0f || orientation.y != 0.0f || orientation.z != 0.0f)
        SetOrientation(orientation.x, orientation.y, orientation.z, false);
    if (InBonesMode(scene) && (flags & kActorBoneMesh)) BuildBoneGeometry();
}

void Actor::ResetEndPointCopy() {
    // The end point is restored first, because SetOriginCopy may rebuild the bone geometry and
    // should find both points in place.
    endPoint = endPointCopy;
    SetOriginCopy(originCopy, false);
}

void Actor::EndPointFromFirstChild() {
    // Only the first child counts, and the end point stays as it is for end parts, props, and a
    // camera or light as first child. The copy is not touched.
    if (!children || children->Count() == 0 || IsEndPartName(this)) return;
    const Actor* child = ActorInList(children, 1);
    if (!child || IsOfFamily(child, kPropFamily) || IsOfFamily(this, kPropFamily)) return;
    if (IsExactType(child, kCameraCode) || IsExactType(child, kLightCode)) return;
    endPoint = child->origin;
}

// Places a point beside the middle of the bone, off its axis. The offset direction drops the
// smallest component, swaps the other two and negates one, which makes it perpendicular to the
// bone. From (0, 0, 0) to (2, 0, 0) the direction is (0, -1, 0) and the point is about (1, -0.15,
// 0).
void Actor::ComputeJointUpPoint() {
    const Vec3 d = Vec3Sub(endPoint, origin);
    const float inv = static_cast<float>(InvSqrt(static_cast<double>(Vec3Dot(d, d))));
    const Vec3 n{d.x * inv, d.y * inv, d.z * inv};
    const float ax = std::fabs(d.x);
    const float ay = std::fabs(d.y);
    const float az = std::fabs(d.z);
    Vec3 u;
    // The smallest component is dropped; ties drop z before y before x.
    if (az <= ay && az <= ax)
        u = Vec3{n.y, -n.x, 0.0f};
    else if (ay <= ax)
        u = Vec3{-n.z, 0.0f, n.x};
    else
        u = Vec3{0.0f, n.z, -n.y};
    upPoint = Vec3{(origin.x + endPoint.x) * 0.5f + kUpPointOffset * u.x,
                   (origin.y + endPoint.y) * 0.5f + kUpPointOffset * u.y,
                   (origin.z + endPoint.z) * 0.5f + kUpPointOffset * u.z};
}

// Besides filling the outputs this updates the actor's live end point and up point, so it is not a
// plain query. Any output pointer may be null.
void Actor::GetWorldJointPoints(Vec3* o, Vec3* e, Vec3* u) {
    if (children && children->Count() > 0 && !IsEndPartName(this) && IsExactType(this, kBodyPartCode)) {
        const Actor* child = ActorInList(children, 1);
        if (IsExactType(child, kBodyPartCode)) endPoint = child->origin;
    }
    if (ActorNameMatches(this, "hip")) {
        int32_t order[3];
        GetRotationOrder(order, nullptr, nullptr, nullptr);
        // The hip's end point lies just below its origin on the first rotation axis. With y first
        // and an origin at height 4.2, it lands at 4.1.
        endPoint = origin;
        Vec3Component(endPoint, order[0]) -= kHipEndPointDrop;
    }
    ComputeJointUpPoint();
    if (o) MatTransformPoints(&origin, o, 1, vertexWorldMatrix);
    if (e) MatTransformPoints(&endPoint, e, 1, vertexWorldMatrix);
    if (u) MatTransformPoints(&upPoint, u, 1, vertexWorldMatrix);
}

// Takes the copies, not the live points, because the live end point may have been moved by
// GetWorldJointPoints.
void Actor::SaveJointPoints() {
    if (channels)
        for (int32_t i = 1; i <= channels->Count(); ++i)
            if (Channel* c = ChannelInList(channels, i)) c->CaptureInitValue();
    fileOrigin = originCopy;
    fileEndPoint = endPointCopy;
}

void Actor::SaveState() {
    if (channels)
        for (int32_t i = 1; i <= channels->Count(); ++i)
            if (Channel* c = ChannelInList(channels, i)) c->SaveState();
    savedOrigin = originCopy;
    savedEndPoint = endPointCopy;
}

// The stored points are exchanged with the current ones, not just read, so a second call brings
// the earlier points back.
void Actor::RestoreState() {
    const Vec3 keptOrigin = originCopy;
    originCopy = savedOrigin;
    savedOrigin = keptOrigin;
    origin = originCopy;
    const Vec3 keptEnd = endPointCopy;
    endPointCopy = savedEndPoint;
    savedEndPoint = keptEnd;
    endPoint = endPointCopy;
    if (channels)
        for (int32_t i = 1; i <= channels->Count(); ++i)
            if (Channel* c = ChannelInList(channels, i)) c->RestoreState(true);
    // This has to follow the channel restore: it writes the offset channels and zone centres again
    // from the restored origin, so they agree with it whatever the channels brought back.
    SetOriginCopy(origin, true);
    SetEndPoint(endPoint);
    MarkDirty();
    MarkChanged();
}

void Actor::UpdateLinkedChannels(bool onlyChains, int32_t moveOption) {
    WalkActorTree(this, AnyActor, [onlyChains, moveOption](Actor* a) {
        a->SetUpdatePending(1);
        // With onlyChains set, each visited actor is still marked for update, but points are
        // recomputed and moved only where one of its two chains has kInkyRunningFrames set.
        const bool switching = (a->ikChain && (a->ikChain->flags & kInkyRunningFrames)) ||
                               (a->ikChain2 && (a->ikChain2->flags & kInkyRunningFrames));
        if (!onlyChains || switching) {
            a->GetWorldJointPoints(&a->worldOrigin, &a->worldEndPoint, &a->worldUpPoint);
            a->MoveToPoints(moveOption != 0, false, nullptr, nullptr);
        }
        return true;
    });
}

void Actor::SetZoneChannelCentres(const Vec3& point) {
    if (!channels) return;
    for (int32_t i = 1; i <= channels->Count(); ++i) {
        ZoneChannel* c = AsZone(ChannelInList(channels, i));
        // Flipped channels in this list serve the joints with the children and have their centres
        // there, so they are left out. The weights are not recomputed here; UpdateZoneCentres does
        // that.
        if (c && !c->IsFlipped()) c->center = point;
    }
}

void Actor::UpdateZoneCentres(const Vec3& point) {
    if (!figure || !figure->actors) return;
    for (int32_t i = 1; i <= figure->actors->Count(); ++i) {
        Actor* a = ActorInList(figure->actors, i);
        if (!a || !a->channels) continue;
        for (int32_t j = 1; j <= a->channels->Count(); ++j) {
            ZoneChannel* c = AsZone(ChannelInList(a->channels, j));
            if (!c) continue;
            // A joint is served from two places: by this actor's own unflipped channels and by the
            // flipped partners that name it as their other actor. Searching the whole figure
            // reaches both.
            const bool serves = (c->ownerActor == this && !c->IsFlipped()) || (c->otherActor == this && c->IsFlipped());
            if (!serves) continue;
            c->center = point;
            c->RecomputeWeights();
        }
    }
}

void Actor::TransformJointSetup(const Matrix4& m, int32_t, int32_t adjustParent) {
    // The children follow with adjustParent 0, depth first.
    bool first = true;
    WalkActorTree(
        this, AnyActor,
        [&](Actor* a) {
            // Only the actor the walk starts at may adjust its parent. The parents of the
            // descendants are in the walk themselves and have their end points transformed
            // directly.
            const bool adjust = first && adjustParent != 0;
            first = false;
            return a->TransformJointSetupEnter(m, adjust);
        },
        [&m](Actor* a) {
            if (IsExactType(a, kBodyPartCode) && a->figure) a->TransformJointSetupLeave(m);
        });
}

// The downward half of the walk. It returns false for anything that is not a body part of a
// figure, and changes nothing there.
bool Actor::TransformJointSetupEnter(const Matrix4& m, bool adjustParent) {
    if (!IsExactType(this, kBodyPartCode) || !figure) return false;
    Vec3 p;
    MatTransformPoints(&origin, &p, 1, m);
    SetOriginCopy(p, true);
    SetZoneChannelCentres(p);
    UpdateZoneCentres(p);

    if (channels) {
        for (int32_t i = 1; i <= channels->Count(); ++i) {
            ZoneChannel* c = AsZone(ChannelInList(channels, i));
            // Only channels owned by this actor are multiplied, so each matrix takes the transform
            // once. The use switches are passed back unchanged.
            if (!c || c->ownerActor != this) continue;
            Matrix4 inner, outer, null;
            MatMultiply(c->innerMatSphere, m, inner);
            MatMultiply(c->outerMatSphere, m, outer);
            MatMultiply(c->nullMatSphere, m, null);
            c->SetSphereMats(inner, outer, c->useSphereMats);
            c->SetNullSphere(null, c->useNullSphere);
        }
    }
    // The actors that show a zone channel's spheres follow them. Only a
    // mirror actor is one; another actor of such a name is left alone.
    if (scene) {
        static const char* const kSphereNames[3] = {"innerMatSphere", "outerMatSphere", "nullMatSphere"};
        for (int32_t k = 0; k < 3; ++k) {
            Actor* found = scene->FindActorByName(kSphereNames[k]);
            if (!IsExactType(found, kMirrorActorCode)) continue;
            auto* mirror = static_cast<MirrorActor*>(found);
            const ZoneChannel* followed = mirror->followedChannel;
            if (!followed) continue;
            // Runs after the channel matrices have been multiplied, so the mirror actor takes the
            // new values.
            mirror->SetFromMatrix(k == 0 ? followed->innerMatSphere
                                         : k == 1 ? followed->outerMatSphere : followed->nullMatSphere);
        }
    }

    if (adjustParent && parent) {
        int32_t bodyChildren = 0;
        if (parent->children)
            for (int32_t i = 1; i <= parent->children->Count(); ++i)
                if (IsExactType(ActorInList(parent->children, i), kBodyPartCode)) ++bodyChildren;
        // The parent's end point follows only when this is its sole body-part child. With several
        // children it stays put, and at most the parent's bone mesh is rebuilt.
        if (bodyChildren == 1)
            parent->SetEndPoint(p);
        else if (IsExactType(parent, kBodyPartCode) && (parent->flags & kActorBoneMesh))
            parent->BuildBoneGeometry();
    }
    MatTransformPoints(&endPoint, &endPoint, 1, m);
    endPointCopy = endPoint;
    PropagateChange();
    return true;
}

// Runs on the way back up, after the children's matrices have been transformed. Copying on the way
// down would give a child's channel an already transformed matrix, which the child's own turn
// would then transform again.
void Actor::TransformJointSetupLeave(const Matrix4&) {
    if (channels)
        for (int32_t i = 1; i <= channels->Count(); ++i) {
            ZoneChannel* c = AsZone(ChannelInList(channels, i));
            if (c && c->ownerActor == this) CopyToPartnersByKind(figure, c);
        }
    BuildBoneGeometry();
}

// Change propagation and tests.

void Actor::PropagateChange() {
    if (!scene) return;
    scene->SetActorUpdateMarks(true);
    // The update starts at the parent, or at this actor when the parent is missing or is the
    // universe actor. A conforming link in either direction widens it to the scene's root.
    Actor* start = parent;
    if (!parent || std::strcmp(parent->internalName, kUniverseActorName) == 0) start = this;
    if (HasConformingLink() && scene->rootActor) start = scene->rootActor;
    PropagateActorChange(start);
    scene->FinishActorUpdate();
    scene->SetActorUpdateMarks(true);
}

bool Actor::HasConformingLink() const { return conformTarget != nullptr || conformUseCount > 0; }

bool Actor::CanTranslate() {
    if (std::strcmp(internalName, "GROUND") == 0) return false;
    if (!IsExactType(this, kBodyPartCode)) return true;
    if (figure && figure->rootActor == this) return true;
    if (InBonesMode(scene)) return true;
    // Reached only by body parts that are not the figure's root, outside bones mode. They can be
    // moved only with bit 0 of chainFlags set and a parent that differs from nonInkyParent.
    return (chainFlags & 1u) && parent != nonInkyParent;
}

bool Actor::HasDescendantInActiveChain() const {
    // Any descendant will do, so the order of the walk does not matter; it
    // keeps its own stack.
    bool found = false;
    WalkActorTree(const_cast<Actor*>(this), AnyActor, [this, &found](Actor* a) {
        if (found) return false;
        // The actor itself does not count, and only ikChain is looked at, not ikChain2. The chain
        // must be on and also carry kChainOnByDesign.
        if (a != this && a->ikChain && a->ikChain->IsOn() && (a->ikChain->flags & kChainOnByDesign)) found = true;
        return !found;
    });
    return found;
}
