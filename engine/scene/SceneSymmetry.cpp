// Left and right symmetry of the current figure: the side programs are
// tables of (channel name, factor, kind) per group of body parts and of part
// pairs; one routine copies over them, one swaps.
#include <algorithm>
#include <cstring>
#include <span>

#include "base/FixedField.h"
#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/channels/ZoneChannel.h"
#include "engine/figures/Figure.h"
#include "engine/figures/InkyChain.h"
#include "engine/names/LocalizedNames.h"
#include "engine/scene/Scene.h"

namespace {

// A channel to transfer: its localised name (entry of the channel name list;
// 0 = by kind alone), the factor and the kind.
struct ChannelStep {
    int16_t nameEntry;
    // Sign of the transfer: 1 keeps the value, -1 turns it round for the other side.
    float factor;
    int32_t kind;
};

// Entries of the channel name list used by the programs.
enum : int16_t {
    kByKind = 0,
    kTaper = 1,
    kTwist = 2,
    kSideSide = 3,
    kBend = 4,
    kScale = kScaleEntry,
    kXScale = kXScaleEntry,
    kYScale = kYScaleEntry,
    kZScale = kZScaleEntry,
    kXtran = kXtranEntry,
    kYtran = kYtranEntry,
    kZtran = kZtranEntry,
    kTurn = 23,
    kFrontBack = 24,
};

// A name that no channel carries, so that the kind alone finds the channel.
constexpr const char* kNoChannelName = "bogus";

// The text is looked up at each use, so the programs store list entries and work with the
// localised names.
const char* StepName(const ChannelStep& step) {
    return step.nameEntry == kByKind ? kNoChannelName : LocalizedName(kChannelNameList, step.nameEntry);
}

// Expands to four steps, one per scale kind, for use inside the lists below; both macros are
// undefined after the last list.
#define SCALES \
    {kScale, 1, 10}, {kXScale, 1, 7}, {kYScale, 1, 8}, { kZScale, 1, 9 }
#define TRANSLATIONS \
    {kXtran, -1, 4}, {kYtran, 1, 5}, { kZtran, 1, 6 }

// The signs follow a mirror across the plane x = 0, in this list and in those below: kind 1 keeps
// its sign, kinds 2 and 3 are negated, x translation is negated, and scales, tapers, y and z stay.
// A value of 30 on kind 3 thus arrives as -30. The turns go by kind here because MirrorSides
// applies this one list to any part, whatever its channels are called.
constexpr ChannelStep kGenericSteps[] = {SCALES,          {kByKind, 1, 1}, {kByKind, -1, 3}, {kByKind, -1, 2},
                                         {kTaper, 1, 26}, {kTaper, 1, 27}, {kTaper, 1, 28},  TRANSLATIONS};
constexpr ChannelStep kCollarSteps[] = {SCALES, {kTwist, 1, 1}, {kBend, -1, 3}, {kFrontBack, -1, 2}};
constexpr ChannelStep kShoulderSteps[] = {SCALES, {kTwist, 1, 1}, {kBend, -1, 3}, {kFrontBack, -1, 2}, {kTaper, 1, 26}};
// Name and kind are passed together, so they must fit each other: on these parts bend is kind 2
// and side-side kind 3, while on the hand and fingers it is the other way round.
constexpr ChannelStep kArmSteps[] = {SCALES, {kTwist, 1, 1}, {kBend, -1, 2}, {kSideSide, -1, 3}, {kTaper, 1, 26}};
constexpr ChannelStep kHandSteps[] = {SCALES,          {kTwist, 1, 1}, {kBend, -1, 3}, {kSideSide, -1, 2},
                                      {kTaper, 1, 26}, TRANSLATIONS};
constexpr ChannelStep kFingerSteps[] = {SCALES, {kTwist, 1, 1}, {kBend, -1, 3}, {kSideSide, -1, 2}, {kTaper, 1, 26}};
constexpr ChannelStep kClawSteps[] = {SCALES, {kByKind, 1, 1}, {kByKind, -1, 3}, {kByKind, -1, 2}, {kTaper, 1, 26}};
// The swap crosses bend and front-back on the collar and shoulder.
constexpr ChannelStep kSwapCollarSteps[] = {SCALES, {kTwist, 1, 1}, {kBend, -1, 2}, {kFrontBack, -1, 3}};
constexpr ChannelStep kSwapShoulderSteps[] = {
    SCALES, {kTwist, 1, 1}, {kBend, -1, 2}, {kFrontBack, -1, 3}, {kTaper, 1, 26}};
// On the leg, bend is kind 1 and keeps its sign, while twist is kind 2 and is negated: the sign
// belongs to the kind, not to the name.
constexpr ChannelStep kLegSteps[] = {SCALES, {kTwist, -1, 2}, {kBend, 1, 1}, {kSideSide, -1, 3}, {kTaper, 1, 27}};
constexpr ChannelStep kFootSteps[] = {SCALES,          {kTwist, -1, 3},  {kBend, 1, 1}, {kTurn, -1, 2},
                                      {kTaper, 1, 28}, {kByKind, 1, 27}, TRANSLATIONS};
constexpr ChannelStep kToeSteps[] = {SCALES, {kByKind, -1, 3}, {kByKind, 1, 1}, {kByKind, -1, 2}, {kTaper, 1, 28}};

#undef SCALES
#undef TRANSLATIONS

// A pair of twin parts and the channels that go across.
struct PartPair {
    // Both are internal part names; the copy direction decides which one is the source.
    const char* right;
    const char* left;
    std::span<const ChannelStep> steps;
};

// Joins string literals: FINGER_PAIRS(steps, "rThumb", "lThumb") gives the pairs rThumb1/lThumb1
// to rThumb3/lThumb3. The names must therefore be literals, not variables.
#define FINGER_PAIRS(steps, r, l) \
    {r "1", l "1", steps}, {r "2", l "2", steps}, { r "3", l "3", steps }

// The fingers and claws, in the same order and with the same lists for the
// copies and the swap.
#define DIGIT_PAIRS                                                                                 \
    FINGER_PAIRS(kFingerSteps, "rThumb", "lThumb"), FINGER_PAIRS(kFingerSteps, "rIndex", "lIndex"), \
        FINGER_PAIRS(kFingerSteps, "rMid", "lMid"), FINGER_PAIRS(kFingerSteps, "rRing", "lRing"),   \
        FINGER_PAIRS(kFingerSteps, "rPinky", "lPinky"), FINGER_PAIRS(kClawSteps, "rClaw", "lClaw"), \
        FINGER_PAIRS(kClawSteps, "rFinger", "lFinger")

// The ear pairs have no channel steps, so a plain copy does nothing for them; they are listed for
// the joint set-up, which RunCopyProgram mirrors for each pair when asked.
constexpr PartPair kArmCopyPairs[] = {
    {"rCollar", "lCollar", kCollarSteps},
    {"rShldr", "lShldr", kShoulderSteps},
    {"rUpArm", "lUpArm", kArmSteps},
    {"rForeArm", "lForeArm", kArmSteps},
    {"rWrist", "lWrist", kArmSteps},
    {"rHand", "lHand", kHandSteps},
    DIGIT_PAIRS,
    {"rEar", "lEar", {}},
    FINGER_PAIRS(std::span<const ChannelStep>{}, "rEar", "lEar"),
};

// There are no ears here, as a swap does not touch joint set-ups. The wrist uses kFingerSteps,
// which pairs bend with kind 3 and side-side with kind 2, unlike kArmSteps in the copy.
constexpr PartPair kArmSwapPairs[] = {
    {"rCollar", "lCollar", kSwapCollarSteps},
    {"rShldr", "lShldr", kSwapShoulderSteps},
    {"rUpArm", "lUpArm", kArmSteps},
    {"rForeArm", "lForeArm", kArmSteps},
    {"rHand", "lHand", kHandSteps},
    {"rWrist", "lWrist", kFingerSteps},
    DIGIT_PAIRS,
};

// Serves both the leg copies and the leg swap, so a change here affects both.
constexpr PartPair kLegPairs[] = {
    {"rThigh", "lThigh", kLegSteps}, {"rShin", "lShin", kLegSteps},  {"rLeg", "lLeg", kLegSteps},
    {"rAnkle", "lAnkle", kLegSteps}, {"rFoot", "lFoot", kFootSteps}, {"rToe", "lToe", kToeSteps},
    {"rToe1", "lToe1", kToeSteps},   {"rToe2", "lToe2", kToeSteps},
};

#undef DIGIT_PAIRS
#undef FINGER_PAIRS

enum class CopyDirection { RightToLeft, LeftToRight };

// Results of the symmetry commands besides 0 for done. They are returned before any channel is
// changed.
constexpr int32_t kSidesDiffer = 1;
constexpr int32_t kNoCurrentFigure = 2;

void CopySteps(Scene& scene, const char* from, const char* to, std::span<const ChannelStep> steps) {
    for (const ChannelStep& step : steps)
        scene.CopyChannelValue(from, StepName(step), to, StepName(step), step.factor, step.kind);
}

// Runs once after a whole program, when the values are in place; without a BODY actor nothing is
// updated.
void UpdateBody(const Scene& scene) {
    if (Actor* body = scene.FindActorByName("BODY")) body->UpdateHierarchy();
}

int32_t RunCopyProgram(Scene& scene, std::span<const PartPair> pairs, CopyDirection side, bool withJoints) {
    for (const PartPair& pair : pairs) {
        const char* from = side == CopyDirection::RightToLeft ? pair.right : pair.left;
        const char* to = side == CopyDirection::RightToLeft ? pair.left : pair.right;
        CopySteps(scene, from, to, pair.steps);
        // Joint set-ups follow the same direction as the values, pair by pair.
        if (withJoints) scene.MirrorJointSetup(from, to);
    }
    UpdateBody(scene);
    return 0;
}

// Each step exchanges the two values under one factor, so a single pass over the pairs serves both
// sides; joint set-ups stay where they are.
int32_t RunSwapProgram(Scene& scene, std::span<const PartPair> pairs) {
    for (const PartPair& pair : pairs)
        for (const ChannelStep& step : pair.steps)
            scene.SwapChannelValues(pair.right, StepName(step), pair.left, StepName(step), step.factor, step.kind);
    UpdateBody(scene);
    return 0;
}

// The twin of a part of the figure: the first letter replaced by the other
// side's small letter, else its capital.
Actor* FindTwin(const Figure& figure, const char* name, char small) {
    // As large as an internal name, so that the part's whole name fits.
    char twin[sizeof(SceneObject::internalName)] = {};
    CopyToField(twin, name);
    twin[0] = small;
    if (Actor* found = figure.FindActorByInternalName(twin)) return found;
    // With small 'r' the arithmetic gives 'R': for the part lHand the search tries rHand first,
    // then RHand.
    twin[0] = static_cast<char>(small - 'a' + 'A');
    return figure.FindActorByInternalName(twin);
}

}  // namespace

// Two missing parts, or two parts without a chain, count as equal; if just one side has the part
// or the chain, the sides differ. With a chain on both, their on-states decide.
bool Scene::SidesHaveSameIkState(const char* partA, const char* partB) const {
    const Actor* a = FindActorByName(partA);
    const Actor* b = FindActorByName(partB);
    if (!a && !b) return true;
    if (!a || !b) return false;
    const InkyChain* chainA = a->ikChain2;
    const InkyChain* chainB = b->ikChain2;
    if (!chainA && !chainB) return true;
    if (!chainA || !chainB) return false;
    return chainA->IsOn() == chainB->IsOn();
}

int32_t Scene::MirrorSides(bool leftToRight, bool withJoints) {
    // Feet and hands are both checked before the first copy, so a refusal leaves the figure as it
    // was.
    if (!SidesHaveSameIkState("lFoot", "rFoot")) return kSidesDiffer;
    if (leftToRight ? !SidesHaveSameIkState("rHand", "lHand") : !SidesHaveSameIkState("lHand", "rHand"))
        return kSidesDiffer;
    if (!currentFigure) return kNoCurrentFigure;
    const char sourceLetter = leftToRight ? 'l' : 'r';
    const char twinLetter = leftToRight ? 'r' : 'l';
    const ObjList* parts = currentFigure->actors;
    for (int32_t i = 1; parts && i <= parts->Count(); ++i) {
        const auto* part = static_cast<const Actor*>(parts->GetAt(i));
        if (!part) continue;
        const char first = part->internalName[0];
        // Accepts the source letter in either case: 'l' - 'a' + 'A' is 'L'. Parts of the target
        // side do not pass, so a copied value is not copied back.
        if (first != sourceLetter && first != sourceLetter - 'a' + 'A') continue;
        const Actor* twin = FindTwin(*currentFigure, part->internalName, twinLetter);
        // The first letter alone does not prove a side; a part without a twin is passed over.
        if (!twin) continue;
        CopySteps(*this, part->internalName, twin->internalName, kGenericSteps);
        if (withJoints) MirrorJointSetup(part->internalName, twin->internalName);
    }
    UpdateBody(*this);
    return 0;
}

int32_t Scene::MirrorLeftToRight(bool withJoints) { return MirrorSides(true, withJoints); }
int32_t Scene::MirrorRightToLeft(bool withJoints) { return MirrorSides(false, withJoints); }

int32_t Scene::CopyRightArmToLeft(bool withJoints) {
    if (!SidesHaveSameIkState("rHand", "lHand")) return kSidesDiffer;
    return RunCopyProgram(*this, kArmCopyPairs, CopyDirection::RightToLeft, withJoints);
}

int32_t Scene::CopyLeftArmToRight(bool withJoints) {
    if (!SidesHaveSameIkState("lHand", "rHand")) return kSidesDiffer;
    return RunCopyProgram(*this, kArmCopyPairs, CopyDirection::LeftToRight, withJoints);
}

int32_t Scene::CopyRightLegToLeft(bool withJoints) {
    if (!SidesHaveSameIkState("lFoot", "rFoot")) return kSidesDiffer;
    return RunCopyProgram(*this, kLegPairs, CopyDirection::RightToLeft, withJoints);
}

int32_t Scene::CopyLeftLegToRight(bool withJoints) {
    if (!SidesHaveSameIkState("lFoot", "rFoot")) return kSidesDiffer;
    return RunCopyProgram(*this, kLegPairs, CopyDirection::LeftToRight, withJoints);
}

int32_t Scene::SwapArms() {
    if (!SidesHaveSameIkState("rHand", "lHand")) return kSidesDiffer;
    return RunSwapProgram(*this, kArmSwapPairs);
}

int32_t Scene::SwapLegs() {
    if (!SidesHaveSameIkState("lFoot", "rFoot")) return kSidesDiffer;
    return RunSwapProgram(*this, kLegPairs);
}

// Sets the turn channels, kinds 1 to 3, of four named parts to 0. A missing part or channel is
// skipped, and the result is 0 in any case.
int32_t Scene::StraightenTorso() {
    for (const char* name : {"abdomen", "chest", "neck", "head"}) {
        Actor* part = FindActorByName(name);
        if (!part) continue;
        for (int32_t kind = 1; kind <= 3; ++kind)
            if (Channel* channel = part->FindChannelByKind(kind)) channel->SetValue(0.0f);
        // Parts are updated in list order, from the abdomen up to the head, and the body after
        // them.
        part->UpdateHierarchy();
    }
    UpdateBody(*this);
    return 0;
}

namespace {

constexpr int32_t kSmoothScaleKind = 36;

// M x diag(-1, 1, 1, 1): the image of a point has x negated.
Matrix4 ReflectX(const Matrix4& m) {
    Matrix4 out = m;
    // Changes elements 0, 4, 8 and 12, the column that yields x; element 12 is the x offset. A
    // point whose image was (2, 3, 4) now lands on (-2, 3, 4).
    for (int row = 0; row < 4; ++row) out[row * 4] = -out[row * 4];
    return out;
}

void MirrorZoneMatrices(const ZoneChannel& from, ZoneChannel& to) {
    to.SetSphereMats(ReflectX(from.innerMatSphere), ReflectX(from.outerMatSphere), from.useSphereMats);
}

// The first channel of the part of that kind that the part owns and that is
// not a twin copy.
JointChannel* OwnZoneChannel(const Actor& part, int32_t kind) {
    // The result is cast to JointChannel, so kind must be one of the joint or twist kinds;
    // MirrorJointSetup asks for no others.
    const ObjList* list = part.channels;
    for (int32_t i = 1; list && i <= list->Count(); ++i) {
        auto* channel = static_cast<Channel*>(list->GetAt(i));
        if (channel && channel->kind == kind && channel->ownerActor == &part && !(channel->flags & kChannelTwinCopy))
            return static_cast<JointChannel*>(channel);
    }
    return nullptr;
}

// The twins of an edited zone channel sit on its other actor, with the two
// actor references crossed; they take over its zone and recompute. Only
// that actor can hold them, so only its channels are walked.
template <class Zone, class Take>
void SyncTwins(const Zone& edited, Take&& take) {
    Actor* other = edited.otherActor;
    // An edited channel without another actor, or whose other actor is outside any figure, has no
    // twins to update.
    if (!other || !other->figure || !other->channels) return;
    for (int32_t i = 1; i <= other->channels->Count(); ++i) {
        auto* channel = static_cast<Channel*>(other->channels->GetAt(i));
        if (!channel || channel == &edited || channel->kind != edited.kind) continue;
        auto* twin = static_cast<Zone*>(channel);
        // If the edited channel has zone actor A and other actor B, its twin lies on B with zone
        // actor B and other actor A. Channels of the same kind that join other pairs are left
        // alone.
        if (twin->zoneActor != edited.otherActor || twin->otherActor != edited.zoneActor) continue;
        twin->center = edited.center;
        twin->SetSphereMats(edited.innerMatSphere, edited.outerMatSphere, edited.useSphereMats);
        // The caller's part of the transfer comes before ComputeWeights, so that the weights are
        // built from the complete new zone.
        take(*twin);
        twin->ComputeWeights(other->geometry);
    }
}

// The twins of an edited joint take its angles, bulges and weight switch.
void SyncJointTwinsCallback(const JointChannel& edited) {
    SyncTwins(edited, [&](JointChannel& twin) {
        float c1, c2, c3, c4;
        edited.GetAngles(&c1, &c2, &c3, &c4);
        twin.SetAngles(c1, c2, c3, c4);
        // The fields are written directly; SyncTwins recomputes the weights once after the last of
        // them.
        twin.posBulgeLeft = edited.posBulgeLeft;
        twin.posBulgeRight = edited.posBulgeRight;
        twin.negBulgeLeft = edited.negBulgeLeft;
        twin.negBulgeRight = edited.negBulgeRight;
        twin.SetUseWeightTable(edited.UsesWeightTable() ? 1 : 0);
    });
}

// The twins of an edited twist take its twist range.
void SyncTwistTwinsCallback(const JointChannel& edited) {
    SyncTwins(edited, [&](JointChannel& twin) {
        // The twin keeps its own kind and uses the geometry of its own zone actor; just the range
        // comes from the edited channel.
        twin.InitTwist(twin.kind, twin.zoneActor ? twin.zoneActor->geometry : nullptr, edited.twistStart,
                       edited.twistEnd);
    });
}

// The twins of an edited smooth scale take its band.
void SyncSmoothScaleTwinsCallback(const SmoothScaleChannel& edited) {
    SyncTwins(edited, [&](SmoothScaleChannel& twin) {
        twin.SetBand(edited.bandStart, edited.bandFull, edited.bandFullEnd, edited.bandEnd);
    });
}

void MirrorJoint(const JointChannel& from, JointChannel& to, Actor& destination) {
    // Mirroring x reverses the angles around the y and z axes, but not those of an x joint.
    const bool crossed = to.kind != kKindJointX;
    to.center = Vec3{-from.center.x, from.center.y, from.center.z};
    // The actor's origin follows the mirrored centre, so that both stay at the same point.
    destination.SetOriginCopy(to.center, true);
    float a1, a2, a3, a4;
    from.GetAngles(&a1, &a2, &a3, &a4);
    if (crossed) {
        // Each angle is reflected and the order reversed, so rising angles stay rising: 10, 20,
        // 30, 40 become 140, 150, 160, 170. All four results are computed before any input is
        // overwritten.
        const float b1 = 180.0f - a4, b2 = 180.0f - a3, b3 = 180.0f - a2, b4 = 180.0f - a1;
        a1 = b1, a2 = b2, a3 = b3, a4 = b4;
    }
    ConstrainJointAngles(&a1, &a2, &a3, &a4, 1);
    to.SetAngles(a1, a2, a3, a4);
    MirrorZoneMatrices(from, to);
    // On a crossed joint, positive and negative trade places and so do left and right: the
    // positive left bulge comes from the source's negative right one. An x joint takes its bulges
    // over unchanged.
    to.SetPosBulgeLeft(crossed ? from.negBulgeRight : from.posBulgeLeft);
    to.SetPosBulgeRight(crossed ? from.negBulgeLeft : from.posBulgeRight);
    to.SetNegBulgeLeft(crossed ? from.posBulgeRight : from.negBulgeLeft);
    to.SetNegBulgeRight(crossed ? from.posBulgeLeft : from.negBulgeRight);
    to.SetUseWeightTable(from.UsesWeightTable() ? 1 : 0);
    // Needs the centre, angles, matrices and bulges set above, so it follows them; the twins are
    // then synchronised from the finished joint.
    to.ComputeWeights(destination.geometry);
    if (destination.figure) SyncJointTwinsCallback(to);
}

void MirrorTwist(const JointChannel& from, JointChannel& to, Actor& destination) {
    MirrorZoneMatrices(from, to);
    // A range along x changes sign, while y and z keep theirs: 0.2 to 0.5 becomes -0.2 to -0.5,
    // with start still mapped to start.
    const float sign = to.kind == kKindTwistX ? -1.0f : 1.0f;
    to.InitTwist(to.kind, destination.geometry, sign * from.twistStart, sign * from.twistEnd);
    if (destination.figure) SyncTwistTwinsCallback(to);
}

void MirrorSmoothScale(const SmoothScaleChannel& from, SmoothScaleChannel& to, Actor& destination) {
    // Along x the band is negated and also reversed, so that its four limits keep rising: 1, 2, 3,
    // 4 become -4, -3, -2, -1. Along the other axes it is copied as it is.
    if (to.axis == 0)
        to.SetBand(-from.bandEnd, -from.bandFullEnd, -from.bandFull, -from.bandStart);
    else
        to.SetBand(from.bandStart, from.bandFull, from.bandFullEnd, from.bandEnd);
    MirrorZoneMatrices(from, to);
    to.ComputeWeights(destination.geometry);
    if (destination.figure) SyncSmoothScaleTwinsCallback(to);
}

}  // namespace

// Does nothing unless both parts are found. The end point and orientation are mirrored first, then
// the joint and twist channels by kind, then the smooth scales; the source is not changed.
void Scene::MirrorJointSetup(const char* sourcePart, const char* destinationPart) {
    Actor* source = FindActorByName(sourcePart);
    Actor* destination = FindActorByName(destinationPart);
    if (!source || !destination) return;
    Vec3 end;
    source->GetEndPoint(&end);
    end.x = -end.x;
    destination->SetEndPoint(end);
    // As with the channel signs, the x angle stays and the y and z angles are negated.
    destination->SetOrientation(source->orientation.x, -source->orientation.y, -source->orientation.z, false);

    // Relies on the numbering of the kinds: the joint kinds up to kKindJointZ come first and the
    // twist kinds follow, up to kKindTwistZ.
    for (int32_t kind = kKindJointX; kind <= kKindTwistZ; ++kind) {
        const JointChannel* from = OwnZoneChannel(*source, kind);
        JointChannel* to = OwnZoneChannel(*destination, kind);
        // A kind that one side lacks is skipped; no channel is created for it.
        if (!from || !to) continue;
        if (kind <= kKindJointZ)
            MirrorJoint(*from, *to, *destination);
        else
            MirrorTwist(*from, *to, *destination);
    }

    const ObjList* fromList = source->channels;
    const ObjList* toList = destination->channels;
    // Smooth scales are paired by their position in the two channel lists, as a part may have
    // several of the same kind. With 5 and 7 channels the first 5 positions are compared.
    const int32_t shared = fromList && toList ? std::min(fromList->Count(), toList->Count()) : 0;
    for (int32_t i = 1; i <= shared; ++i) {
        auto* from = static_cast<Channel*>(fromList->GetAt(i));
        auto* to = static_cast<Channel*>(toList->GetAt(i));
        // The kind is checked on both sides before the casts; a position where the lists differ in
        // kind is left alone.
        if (!from || !to || from->kind != kSmoothScaleKind || to->kind != kSmoothScaleKind) continue;
        MirrorSmoothScale(*static_cast<SmoothScaleChannel*>(from), *static_cast<SmoothScaleChannel*>(to), *destination);
    }

    // Set again because MirrorJoint has given the destination a new origin since the first time.
    destination->SetEndPoint(end);
    // Last, so that what is passed on is the finished set-up.
    destination->PropagateChange();
}
