// Mapping the joints of a BVH motion onto the body parts of a figure.
#include <cstring>
#include <iterator>
#include <string_view>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorTreeWalk.h"
#include "engine/figures/Figure.h"
#include "engine/fileio/ListMessage.h"
#include "engine/math/MatrixRotation.h"
#include "engine/names/LocalizedNames.h"
#include "engine/names/NameTranslation.h"
#include "engine/scene/Scene.h"
#include "engine/scenefile/BvhFigureMotion.h"

namespace {

// Localised part names are entries of this list.
constexpr int16_t kBvhPartNameList = 1024;

// One name a row looks up: the localised form (entry localIndex of the part
// name list, none when 0), then the name itself.
struct BvhPartName {
    const char* name;
    int16_t localIndex;
};

constexpr BvhPartName kBvhHip{"hip", 6};
constexpr BvhPartName kBvhChest{"chest", 4};
constexpr BvhPartName kBvhLeftCollar{"lCollar", 19};
constexpr BvhPartName kBvhRightCollar{"rCollar", 20};

// A row of the alias table: the joint names it holds and the part it looks
// up. The chest row instead looks up kBvhChestOccurrences by the number of
// chest joints met before.
constexpr int kBvhAliasesPerRow = 8;
struct BvhAliasRow {
    const char* joints[kBvhAliasesPerRow];  // unused places are null
    BvhPartName part;
    const char* fallback = nullptr;  // looked up when part is not found (rows without a localised form)
    bool byOccurrence = false;
};

constexpr BvhPartName kBvhChestOccurrences[] = {kBvhChest, kBvhLeftCollar, kBvhRightCollar};

const BvhAliasRow kBvhAliases[] = {
    {{"Hips", "pelvis", "Hip", "root"}, kBvhHip},
    {{"LeftHip", "Left Thigh", "Left_Thigh", "LeftUpLeg", "left_hip", "left hip", "lfemur"}, {"lThigh", 7}},
    {{"LeftKnee", "Left Shin", "Left_Shin", "LeftLowLeg", "left_knee", "left knee", "ltibia"}, {"lShin", 8}},
    {{"LeftAnkle", "Left Foot", "LeftFoot", "Left_Foot", "left_ankle", "left ankle", "lfoot"}, {"lFoot", 9}},
    {{"ltoes", "Left Toe", "Left Toes", "left_toes", "left toes"}, {"Left Toes", 0}, "lToe"},
    {{"RightHip", "Right Thigh", "RightUpLeg", "Right_Thigh", "right_hip", "right hip", "rfemur"}, {"rThigh", 10}},
    {{"RightKnee", "Right Shin", "Right_Shin", "RightLowLeg", "right_knee", "right knee", "rtibia"}, {"rShin", 11}},
    {{"RightAnkle", "Right Foot", "Right_Foot", "RightFoot", "right_ankle", "right ankle", "rfoot"}, {"rFoot", 12}},
    {{"rtoes", "Right Toe", "Right Toes", "right_toes", "right toes"}, {"Right Toes", 0}, "rToe"},
    {{"Chest", "thorax_12", "thorax 12", "thorax"}, kBvhChest, nullptr, true},
    {{"Abdomen", "lumbar_5", "lumbar 5", "upperback"}, {"abdomen", 5}},
    {{"LeftCollar", "Left Collar", "Left_Collar", "left_sternum", "lcollar", "left sternum", "lshoulderjoint"},
     kBvhLeftCollar},
    {{"LeftShoulder", "left_shoulder", "Left Shoulder", "Left_Shoulder", "left shoulder", "lhumerus", "LeftUpArm"},
     {"lShldr", 13}},
    {{"LeftElbow", "Left_Forearm", "Left Forearm", "left_elbow", "left elbow", "lradius", "lwrist", "LeftLowArm"},
     {"lForeArm", 14}},
    {{"LeftWrist", "Left_Hand", "Left Hand", "left_wrist", "left wrist", "lhand", "LeftHand"}, {"lHand", 15}},
    {{"RightCollar", "Right_Collar", "Right Collar", "right_sternum", "rcollar", "right sternum", "rshoulderjoint"},
     kBvhRightCollar},
    {{"RightShoulder", "Right_Shoulder", "Right Shoulder", "right_shoulder", "right shoulder", "rhumerus",
      "RightUpArm"},
     {"rShldr", 16}},
    {{"RightElbow", "Right_Forearm", "Right Forearm", "right_elbow", "right elbow", "rradius", "rwrist",
      "RightLowArm"},
     {"rForeArm", 17}},
    {{"RightWrist", "Right_Hand", "Right Hand", "right_wrist", "right wrist", "rhand", "RightHand"}, {"rHand", 18}},
    {{"Neck", "cervical_6", "cervical 6", "neck"}, {"neck", 3}},
    {{"Head", "atlantal", "head"}, {"head", 2}},
    {{"lThumb", "lThumb1", "Left Thumb 1"}, {"Left Thumb 1", 0}, "lThumb1"},
    {{"rThumb", "rThumb1", "Right Thumb 1"}, {"Right Thumb 1", 0}, "rThumb1"},
};

// Joints that keep the identity alignment, by name and by the internal name
// (suffix ignored) of the part they drive.
constexpr const char* kUnalignedJoints[] = {
    "LeftAnkle", "LeftFoot",    "Left Foot",   "lfoot", "Left_Foot", "left_ankle", "left ankle",
    "RightFoot", "rfoot",       "Right_Foot",  "Right Foot", "RightAnkle", "right_ankle", "right ankle",
    "root",      "pelvis",      "Hip",         "Hips",  "Chest",     "thorax_12",  "thorax 12",
    "thorax",    "Head",        "atlantal",    "head",
};
constexpr const char* kUnalignedParts[] = {"head", "hip", "lFoot", "rFoot", "chest"};

// Alignment is skipped for directions closer than this (about 2.6 degrees)
// or more opposed than this (about 154 degrees).
constexpr float kBvhAlignedDot = 0.999f;
constexpr float kBvhOpposedDot = -0.9f;

bool BvhNameIn(std::string_view name, const char* const (&names)[kBvhAliasesPerRow]) {
    for (const char* candidate : names)
        if (candidate && name == candidate) return true;
    return false;
}

const BvhAliasRow* BvhAliasRowOf(std::string_view name) {
    for (const BvhAliasRow& row : kBvhAliases)
        if (BvhNameIn(name, row.joints)) return &row;
    return nullptr;
}

Actor* FindBvhPart(Figure* figure, const char* name) {
    if (!name || !name[0]) return nullptr;
    return figure->actorNames.FindByStemOrDisplayName(figure->actors, name);
}

// The localised form first (when it has one and it is loaded), then the
// name itself.
Actor* FindBvhPart(Figure* figure, const BvhPartName& part) {
    if (part.localIndex > 0)
        if (Actor* found = FindBvhPart(figure, LocalizedName(kBvhPartNameList, part.localIndex))) return found;
    return FindBvhPart(figure, part.name);
}

// The joint's own name, then its canonical form when it is a localised
// part name. A name longer than any localised name cannot be one.
Actor* FindBvhPartByJointName(Figure* figure, const char* name) {
    if (Actor* found = FindBvhPart(figure, name)) return found;
    if (std::strlen(name) > kLocalizedNameMaxLength) return nullptr;
    char canonical[256];
    LocalToCanonicalPartName(name, canonical, sizeof canonical);
    if (std::strcmp(canonical, name) == 0) return nullptr;
    return FindBvhPart(figure, canonical);
}

bool IsUnalignedBvhJoint(const char* jointName, const Actor* actor) {
    for (const char* name : kUnalignedJoints)
        if (std::strcmp(jointName, name) == 0) return true;
    for (const char* name : kUnalignedParts)
        if (NameMatchesIgnoringSuffix(actor->internalName, name)) return true;
    return false;
}

void SetIdentityBvhAlignment(BvhJoint* joint) {
    MatIdentity(joint->alignment);
    MatIdentity(joint->alignmentInverse);
}

void AlignBvhJoint(BvhJoint* joint, const Actor* actor) {
    SetIdentityBvhAlignment(joint);
    if (IsUnalignedBvhJoint(joint->name, actor)) return;
    Vec3 origin;
    Vec3 end;
    actor->GetOrigin(&origin);
    actor->GetEndPoint(&end);
    Vec3 partDirection = Vec3Normalized(Vec3Sub(end, origin));
    Vec3 boneDirection = Vec3Normalized(joint->endOffset);
    const float dot = Vec3Dot(partDirection, boneDirection);
    if (dot < kBvhOpposedDot || dot > kBvhAlignedDot) return;
    MatRotateVectorToVector(partDirection, boneDirection, joint->alignment);
    if (MatInvert(4, joint->alignment.m, joint->alignmentInverse.m) != kMatInvertDone)
        SetIdentityBvhAlignment(joint);
}

}  // namespace

bool ActorMatchesAnyName(const Actor* actor, const char* name) {
    if (!actor || !name) return false;
    return std::strcmp(actor->displayName, name) == 0 || NameMatchesIgnoringSuffix(actor->internalName, name);
}

void WidenEndPointHeightRange(Actor* actor, BvhHeightRange* range) {
    if (!range) return;
    WalkActorTree(actor, AnyActor, [range](Actor* a) {
        if (a->endPoint.y < range->lowest) range->lowest = a->endPoint.y;
        if (a->endPoint.y > range->highest) range->highest = a->endPoint.y;
        return true;
    });
}

void BvhMotion::MapJointsToFigure(Figure* figure, bool quiet) {
    int32_t chestsSeen = 0;
    for (BvhJoint* joint = firstJoint; joint; joint = joint->next) {
        const char* name = joint->name ? joint->name : "";
        Actor* actor = nullptr;
        if (figure && figure->actors) {
            if (const BvhAliasRow* row = BvhAliasRowOf(name)) {
                if (row->byOccurrence) {
                    if (chestsSeen < static_cast<int32_t>(std::size(kBvhChestOccurrences)))
                        actor = FindBvhPart(figure, kBvhChestOccurrences[chestsSeen]);
                    ++chestsSeen;
                } else {
                    actor = FindBvhPart(figure, row->part);
                    if (!actor) actor = FindBvhPart(figure, row->fallback);
                }
            } else {
                actor = FindBvhPartByJointName(figure, name);
            }
        }
        joint->mappedActor = actor;
        if (!actor) {
            if (!quiet) ShowListMessage(kReaderMessageList, kBvhMessageUnmappedJoint, name);
            SetIdentityBvhAlignment(joint);
            continue;
        }
        AlignBvhJoint(joint, actor);
    }
}
