/*
 * Checks the tools that carry a pose across a figure: copying and swapping arms or legs, mirroring
 * parts by the first letter of their names, straightening the torso and reflecting joint zones.
 * The lists at the top state, per body part, which channels a transfer moves and with what factor.
 * Builders turn those lists into left and right parts with seeded values; a test runs one scene
 * operation and works out the expected values from the same seeds. The order of the groups
 * therefore matters, since the seeds follow it.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/channels/Channel.h"
#include "engine/channels/ZoneChannel.h"
#include "engine/figures/InkyChain.h"
#include "engine/scene/ObjectFactory.h"
#include "platform/win32/Win32InputTesting.h"
#include "tests/engine/scene/SceneBuilders.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

// One channel of a part: its name, kind and the factor a transfer applies.
struct Ch {
    const char* name;
    int32_t kind;
    // In the lists below the kinds 2, 3 and 4 carry -1 and all other kinds carry 1; what differs
    // from part to part is the set of kinds and the name each goes by.
    float factor;
};
using Layout = std::vector<Ch>;

// The channel lists of the side groups, written out from the behaviour the
// tools promise (by-kind rows carry names no table uses).
const Layout kScales = {{"scale", 10, 1}, {"xScale", 7, 1}, {"yScale", 8, 1}, {"zScale", 9, 1}};
// The base comes in by value, so the shared list is not changed. These constants are built in the
// order they are written, so a list has to stand below the one it extends.
Layout With(Layout base, const Layout& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}
// On the collar "bend" means kind 3 and "front-back" kind 2.
const Layout kCollar = With(kScales, {{"twist", 1, 1}, {"bend", 3, -1}, {"front-back", 2, -1}});
const Layout kShoulder = With(kCollar, {{"taper", 26, 1}});
// Here "bend" is kind 2 and "side-side" kind 3, the reverse of the hand and finger lists.
const Layout kArm = With(kScales, {{"twist", 1, 1}, {"bend", 2, -1}, {"side-side", 3, -1}, {"taper", 26, 1}});
// Moving to the other side flips x alone, so xtran is negated while ytran and ztran are copied.
const Layout kHand = With(kScales, {{"twist", 1, 1},
                                    {"bend", 3, -1},
                                    {"side-side", 2, -1},
                                    {"taper", 26, 1},
                                    {"xtran", 4, -1},
                                    {"ytran", 5, 1},
                                    {"ztran", 6, 1}});
const Layout kFinger = With(kScales, {{"twist", 1, 1}, {"bend", 3, -1}, {"side-side", 2, -1}, {"taper", 26, 1}});
// The same kinds and factors as the finger list, under the plain rotation names.
const Layout kClaw = With(kScales, {{"xrot", 1, 1}, {"zrot", 3, -1}, {"yrot", 2, -1}, {"taper", 26, 1}});
// On the leg the twist is kind 2 and negated, the bend is kind 1 and copied, and the taper is kind
// 27 instead of 26.
const Layout kLeg = With(kScales, {{"twist", 2, -1}, {"bend", 1, 1}, {"side-side", 3, -1}, {"taper", 27, 1}});
// The foot twists about kind 3 and turns about kind 2, and it has two tapers, of kinds 28 and 27.
const Layout kFoot = With(kScales, {{"twist", 3, -1},
                                    {"bend", 1, 1},
                                    {"turn", 2, -1},
                                    {"taper", 28, 1},
                                    {"taperY", 27, 1},
                                    {"xtran", 4, -1},
                                    {"ytran", 5, 1},
                                    {"ztran", 6, 1}});
const Layout kToe = With(kScales, {{"zrot", 3, -1}, {"xrot", 1, 1}, {"yrot", 2, -1}, {"taper", 28, 1}});
// Used by the mirror that pairs arbitrary parts by name, so it covers all three rotations, tapers
// and translations.
const Layout kGeneric = With(kScales, {{"xrot", 1, 1},
                                       {"zrot", 3, -1},
                                       {"yrot", 2, -1},
                                       {"taper", 26, 1},
                                       {"taperY", 27, 1},
                                       {"taperZ", 28, 1},
                                       {"xtran", 4, -1},
                                       {"ytran", 5, 1},
                                       {"ztran", 6, 1}});
// The swap crosses the collar's and shoulder's bend and front-back; the
// wrist swaps with the finger list.
const Layout kSwapCollar = With(kScales, {{"twist", 1, 1}, {"bend", 2, -1}, {"front-back", 3, -1}});
const Layout kSwapShoulder = With(kSwapCollar, {{"taper", 26, 1}});

// Parts that share one channel list. The left-hand parts are not listed; they follow from the
// right-hand names.
struct Group {
    std::vector<std::string> parts;  // right-hand names
    Layout layout;
};

// "rMid" gives "rMid1", "rMid2" and "rMid3".
std::vector<std::string> Numbered(const char* stem) {
    return {std::string(stem) + "1", std::string(stem) + "2", std::string(stem) + "3"};
}
std::vector<std::string> Fingers() {
    std::vector<std::string> out;
    for (const char* stem : {"rThumb", "rIndex", "rMid", "rRing", "rPinky"})
        for (auto& n : Numbered(stem)) out.push_back(n);
    return out;
}
std::vector<std::string> Claws() {
    auto out = Numbered("rClaw");
    for (auto& n : Numbered("rFinger")) out.push_back(n);
    return out;
}

// In a copy the wrist goes with the upper arm and forearm, unlike in the swap below.
const std::vector<Group> kArmCopy = {
    {{"rCollar"}, kCollar}, {{"rShldr"}, kShoulder}, {{"rUpArm", "rForeArm", "rWrist"}, kArm},
    {{"rHand"}, kHand},     {Fingers(), kFinger},    {Claws(), kClaw}};
const std::vector<Group> kArmSwap = {{{"rCollar"}, kSwapCollar},
                                     {{"rShldr"}, kSwapShoulder},
                                     {{"rUpArm", "rForeArm"}, kArm},
                                     {{"rHand"}, kHand},
                                     {{"rWrist"}, kFinger},
                                     {Fingers(), kFinger},
                                     {Claws(), kClaw}};
const std::vector<Group> kLegs = {
    {{"rThigh", "rShin", "rLeg", "rAnkle"}, kLeg}, {{"rFoot"}, kFoot}, {{"rToe", "rToe1", "rToe2"}, kToe}};

// Changes the first letter only: "rThumb1" gives "lThumb1". The name must not be empty, as
// substr(1) would throw.
std::string Twin(const std::string& right) { return "l" + right.substr(1); }

// Makes a channel that answers to the wanted kind, whatever that is, although the object itself is
// created with the rotate-x type code. That lets one helper stand in for scales, tapers and
// translations.
Channel* AddValueChannel(Actor* actor, const char* name, int32_t kind, float value) {
    auto* channel = static_cast<Channel*>(CreateObjectByType(kRotateXChannelCode, actor->scene, nullptr));
    channel->Init(name, 1, kind, actor, 0);
    channel->kind = kind;
    // These wide limits are read back by the Alt test, where the twist's minimum must arrive as
    // -1000.
    channel->minValue = -1000;
    channel->maxValue = 1000;
    channel->SetValue(value);
    actor->AddChannel(channel, 1);
    return channel;
}

// The part must have a channel of this kind, since the result of the lookup is used directly.
float ValueOf(const Actor* part, int32_t kind) {
    float v = 0.0f;
    part->FindChannelByKind(kind)->GetValue(&v);
    return v;
}

// A distinct value per part and kind: side 1 right, 2 left.
float Seed(int32_t partIndex, int32_t kind, int32_t side) {
    // Part 2, kind 10 gives 1000 + 80 + 10 = 1090 on the right and 2090 on the left. The step of
    // 40 is wider than the highest kind in the lists, 28, so two parts on one side never share a
    // value.
    return static_cast<float>(side * 1000 + partIndex * 40 + kind);
}

// Both sides of every part of the groups, each channel seeded.
void BuildSidesOf(Figure* figure, const std::vector<Group>& groups) {
    int32_t index = 0;
    for (const Group& group : groups)
        for (const std::string& right : group.parts) {
            // Numbers start at 1 and run on across the groups. A test that recomputes seeds must
            // walk the same groups in the same order.
            ++index;
            Actor* r = AddPart(figure, right.c_str());
            Actor* l = AddPart(figure, Twin(right).c_str());
            for (const Ch& ch : group.layout) {
                AddValueChannel(r, ch.name, ch.kind, Seed(index, ch.kind, 1));
                AddValueChannel(l, ch.name, ch.kind, Seed(index, ch.kind, 2));
            }
        }
}

// Gives each test a scene whose current figure has a "BODY" part; the tests add the sides they
// need.
class SceneSymmetryTest : public ModelTest {
protected:
    SceneSymmetryTest() {
        // Fills the localized channel names with the words the lists use. Names such as "xrot" and
        // "taperY" are not among them.
        const std::pair<int16_t, const char*> kChannelNames[] = {
            {1, "taper"},  {2, "twist"},  {3, "side-side"},  {4, "bend"},   {5, "scale"},
            {6, "xScale"}, {7, "yScale"}, {8, "zScale"},     {12, "xtran"}, {13, "ytran"},
            {14, "ztran"}, {23, "turn"},  {24, "front-back"}};
        for (const auto& [entry, text] : kChannelNames) SetLocalizedNameForTesting(1028, entry, text);
        figure = AddFigure(scene, "Figure 1");
        body = AddPart(figure, "BODY");
        scene.currentFigure = figure;
    }

    void BuildSides(const std::vector<Group>& groups) { BuildSidesOf(figure, groups); }

    // Makes a chain of two parts on one side, the second being its goal. The parts must exist
    // already, so the sides are built first; the first letter picks the side, "lHand" giving
    // "lForeArm".
    void MakeGoal(const char* part, bool on) {
        const int32_t index = figure->AddInkyChain();
        InkyChain* chain = figure->GetInkyChain(index);
        // A chain without links is never on: the forearm leads to the goal.
        const std::string link = std::string(1, part[0]) + "ForeArm";
        // The last argument is false for a link on the way and true for the goal.
        figure->AddActorToInkyChain(chain, scene.FindActorByName(link.c_str()), false);
        figure->AddActorToInkyChain(chain, scene.FindActorByName(part), true);
        chain->SetOn(on);
    }

    StandardNames names_;
    Scene scene{nullptr, nullptr};
    Figure* figure;
    Actor* body;
};

// Copies: the destination side of every channel gets factor x source; the
// source side keeps its seed. Swaps: each side gets factor x the other's.
TEST_F(SceneSymmetryTest, FixedProgramsMoveEveryTableRow) {
    enum Op { kCopyRL, kCopyLR, kSwap };
    struct Case {
        const char* label;
        const std::vector<Group>* groups;
        // The table's lambdas capture nothing, so they convert to plain function pointers.
        int32_t (*run)(Scene&);
        Op op;
    };
    const Case cases[] = {
        {"right arm to left", &kArmCopy, [](Scene& s) { return s.CopyRightArmToLeft(false); }, kCopyRL},
        {"left arm to right", &kArmCopy, [](Scene& s) { return s.CopyLeftArmToRight(false); }, kCopyLR},
        {"swap arms", &kArmSwap, [](Scene& s) { return s.SwapArms(); }, kSwap},
        {"right leg to left", &kLegs, [](Scene& s) { return s.CopyRightLegToLeft(false); }, kCopyRL},
        {"left leg to right", &kLegs, [](Scene& s) { return s.CopyLeftLegToRight(false); }, kCopyLR},
        {"swap legs", &kLegs, [](Scene& s) { return s.SwapLegs(); }, kSwap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets its own scene, so values moved by one operation cannot be taken for the
        // result of the next.
        Scene local(nullptr, nullptr);
        Figure* own = AddFigure(local, "Figure 1");
        local.currentFigure = own;
        AddPart(own, "BODY");
        BuildSidesOf(own, *c.groups);
        EXPECT_EQ(c.run(local), 0);
        int32_t index = 0;
        for (const Group& group : *c.groups)
            for (const std::string& right : group.parts) {
                // Counts exactly as the builder did, so the seeds match the parts.
                ++index;
                const Actor* r = own->FindActorByInternalName(right.c_str());
                const Actor* l = own->FindActorByInternalName(Twin(right).c_str());
                for (const Ch& ch : group.layout) {
                    SCOPED_TRACE(right + " " + ch.name + " kind " + std::to_string(ch.kind));
                    const float rs = Seed(index, ch.kind, 1), ls = Seed(index, ch.kind, 2);
                    // The right side keeps its seed only when it is the source. For the collar's
                    // kind 3, a copy from the right leaves 1043 here and puts -1043 on the left; a
                    // swap puts -2043 here and -1043 on the left.
                    const float expectR = c.op == kCopyRL ? rs : ch.factor * ls;
                    const float expectL = c.op == kCopyLR ? ls : ch.factor * rs;
                    EXPECT_EQ(ValueOf(r, ch.kind), expectR);
                    EXPECT_EQ(ValueOf(l, ch.kind), expectL);
                }
            }
    }
}

TEST_F(SceneSymmetryTest, IkRefusalsAndMissingFigure) {
    BuildSides(kArmCopy);
    // Built by a separate call, so its numbering starts at 1 again; the foot is there for the leg
    // copy further down.
    BuildSides({{{"rFoot"}, kFoot}});
    const Actor* lCollar = figure->FindActorByInternalName("lCollar");
    // The left hand leads a chain that is on, the right hand leads none.
    MakeGoal("lHand", true);
    ASSERT_TRUE(scene.FindActorByName("lHand")->ikChain2->IsOn());
    EXPECT_FALSE(scene.SidesHaveSameIkState("rHand", "lHand"));
    struct Refusal {
        const char* label;
        int32_t (*run)(Scene&);
    };
    const Refusal refusals[] = {
        {"copy right arm", [](Scene& s) { return s.CopyRightArmToLeft(true); }},
        {"copy left arm", [](Scene& s) { return s.CopyLeftArmToRight(true); }},
        {"swap arms", [](Scene& s) { return s.SwapArms(); }},
        {"mirror left to right", [](Scene& s) { return s.MirrorLeftToRight(true); }},
        {"mirror right to left", [](Scene& s) { return s.MirrorRightToLeft(true); }},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.label);
        EXPECT_EQ(r.run(scene), 1);
        // The refusal comes before any value is moved: the left collar's scale is still 2000 + 40
        // + 10 = 2050.
        EXPECT_EQ(ValueOf(lCollar, 10), Seed(1, 10, 2));
    }
    // A chain on the other hand too, in the same state: the sides agree.
    MakeGoal("rHand", true);
    EXPECT_TRUE(scene.SidesHaveSameIkState("rHand", "lHand"));
    // Having a chain on both sides is not enough; the two must also agree on being on or off.
    scene.FindActorByName("rHand")->ikChain2->SetOn(false);
    EXPECT_FALSE(scene.SidesHaveSameIkState("rHand", "lHand"));
    // One part missing: differ; both missing: agree.
    EXPECT_FALSE(scene.SidesHaveSameIkState("rHand", "nobody"));
    EXPECT_TRUE(scene.SidesHaveSameIkState("nobody", "none"));

    // The legs do not look at the hands.
    EXPECT_EQ(scene.CopyRightLegToLeft(false), 0);
    // No current figure: the generic mirrors give 2 once the IK tests pass.
    scene.FindActorByName("rHand")->ikChain2->SetOn(true);
    scene.currentFigure = nullptr;
    EXPECT_EQ(scene.MirrorLeftToRight(false), 2);
    EXPECT_EQ(scene.MirrorRightToLeft(false), 2);
}

TEST_F(SceneSymmetryTest, BothHandsMissingGoesOn) {
    BuildSides({{{"rCollar"}, kCollar}});
    // Without hands the two sides count as agreeing, and arm parts that do not exist are passed
    // over, so the collar is still copied: 1043 becomes -1043.
    EXPECT_EQ(scene.CopyRightArmToLeft(false), 0);
    EXPECT_EQ(ValueOf(figure->FindActorByInternalName("lCollar"), 3), -Seed(1, 3, 1));
}

TEST_F(SceneSymmetryTest, GenericMirrorPairsByFirstLetter) {
    // lArm/rArm; LEye finds rEye before REye; LBrow falls back to RBrow;
    // lLonely has no twin.
    struct Part {
        const char* name;
        int32_t seed;
    };
    const Part parts[] = {{"lArm", 1}, {"rArm", 2},  {"LEye", 3},  {"rEye", 4},
                          {"REye", 5}, {"LBrow", 6}, {"RBrow", 7}, {"lLonely", 8}};
    // All parts use side 1 of the seed, left ones included; the part's own number keeps their
    // values apart.
    for (const Part& p : parts) {
        Actor* a = AddPart(figure, p.name);
        for (const Ch& ch : kGeneric) AddValueChannel(a, ch.name, ch.kind, Seed(p.seed, ch.kind, 1));
    }
    auto part = [&](const char* n) { return figure->FindActorByInternalName(n); };
    EXPECT_EQ(scene.MirrorLeftToRight(false), 0);
    for (const Ch& ch : kGeneric) {
        SCOPED_TRACE(std::string(ch.name) + " kind " + std::to_string(ch.kind));
        // For the arm's kind 3 that is -1 x (1000 + 40 + 3) = -1043.
        EXPECT_EQ(ValueOf(part("rArm"), ch.kind), ch.factor * Seed(1, ch.kind, 1));
        EXPECT_EQ(ValueOf(part("rEye"), ch.kind), ch.factor * Seed(3, ch.kind, 1));
        // LEye has already been paired with rEye, the first match, so this second candidate keeps
        // its own value.
        EXPECT_EQ(ValueOf(part("REye"), ch.kind), Seed(5, ch.kind, 1));
        EXPECT_EQ(ValueOf(part("RBrow"), ch.kind), ch.factor * Seed(6, ch.kind, 1));
        EXPECT_EQ(ValueOf(part("lLonely"), ch.kind), Seed(8, ch.kind, 1));
    }
    // Right to left: rArm back onto lArm; REye onto lEye? none, so LEye.
    EXPECT_EQ(scene.MirrorRightToLeft(false), 0);
    for (const Ch& ch : kGeneric) {
        SCOPED_TRACE(std::string(ch.name) + " kind " + std::to_string(ch.kind));
        // factor x factor = 1: the left side has its values back.
        EXPECT_EQ(ValueOf(part("lArm"), ch.kind), Seed(1, ch.kind, 1));
        EXPECT_EQ(ValueOf(part("LBrow"), ch.kind), Seed(6, ch.kind, 1));
        // REye is mirrored last onto LEye (rEye, then REye, both to LEye).
        EXPECT_EQ(ValueOf(part("LEye"), ch.kind), ch.factor * Seed(5, ch.kind, 1));
    }
}

TEST_F(SceneSymmetryTest, GenericMirrorOverManyParts) {
    // Thousands of twin pairs: each left part's xtran (factor -1) lands on
    // its right twin, and the walk stays linear in the parts (twins and
    // parts are found by name through the indexes, not by scans).
    constexpr int32_t kPairs = 5000;
    // Keeps the right-hand parts at hand, so that the check needs no lookups of its own.
    std::vector<Actor*> rights;
    for (int32_t i = 0; i < kPairs; ++i) {
        const std::string stem = "Part" + std::to_string(i);
        AddValueChannel(AddPart(figure, ("l" + stem).c_str()), "xtran", 4, static_cast<float>(i));
        rights.push_back(AddPart(figure, ("r" + stem).c_str()));
        // Mirrored results are whole numbers, so 0.5 can remain only on a part that was missed.
        // Pair 0 works too, because -0.0 equals 0.0.
        AddValueChannel(rights.back(), "xtran", 4, 0.5f);
    }
    EXPECT_EQ(scene.MirrorLeftToRight(false), 0);
    for (int32_t i = 0; i < kPairs; ++i)
        ASSERT_EQ(ValueOf(rights[static_cast<size_t>(i)], 4), -static_cast<float>(i)) << i;
}

TEST_F(SceneSymmetryTest, SetupModeStopsCopiesButNotSwaps) {
    BuildSides({{{"rHand"}, kHand}});
    scene.flags |= kSceneFigureSetup;
    const Actor* r = figure->FindActorByInternalName("rHand");
    const Actor* l = figure->FindActorByInternalName("lHand");
    EXPECT_EQ(scene.CopyRightArmToLeft(false), 0);
    // The copy answers 0 but has moved nothing: the left hand still reads 2000 + 40 + 4 = 2044.
    EXPECT_EQ(ValueOf(l, 4), Seed(1, 4, 2));
    EXPECT_EQ(scene.SwapArms(), 0);
    // The swap ignores the set-up flag and crosses the values: -1044 on the left, -2044 on the
    // right.
    EXPECT_EQ(ValueOf(l, 4), -Seed(1, 4, 1));
    EXPECT_EQ(ValueOf(r, 4), -Seed(1, 4, 2));
}

TEST_F(SceneSymmetryTest, AltCopiesLimitsMirrored) {
    BuildSides({{{"rCollar"}, kCollar}});
    Channel* source = figure->FindActorByInternalName("rCollar")->FindChannelByKind(3);
    // The limits are uneven on purpose: with -10 and 10, negating them without exchanging the ends
    // would be harder to tell from a plain copy.
    source->minValue = -10;
    source->maxValue = 40;
    const Channel* target = figure->FindActorByInternalName("lCollar")->FindChannelByKind(3);
    // The copy reads the key state while it runs, so the key is held for that one call and
    // released at once, before it can affect other tests.
    Win32SetKeyDown(0x12, true);  // Alt
    scene.CopyRightArmToLeft(false);
    Win32SetKeyDown(0x12, false);
    // bend -1: minimum = -1 x 40, maximum = -1 x -10.
    EXPECT_EQ(target->minValue, -40.0f);
    EXPECT_EQ(target->maxValue, 10.0f);
    // twist +1: straight copy of the limits.
    EXPECT_EQ(figure->FindActorByInternalName("lCollar")->FindChannelByKind(1)->minValue, -1000.0f);
}

TEST_F(SceneSymmetryTest, SwapFallsBackToKindForAnotherKindOfName) {
    // "bend" on the hands is a kind-15 channel: the row (bend, kind 3) falls
    // back to the channels of kind 3 on both sides.
    Actor* r = AddPart(figure, "rHand");
    Actor* l = AddPart(figure, "lHand");
    AddValueChannel(r, "bend", 15, 11);
    AddValueChannel(l, "bend", 15, 22);
    // No row knows the name "sideways", so these channels can be reached through their kind alone.
    AddValueChannel(r, "sideways", 3, 5);
    AddValueChannel(l, "sideways", 3, 6);
    scene.SwapArms();
    // The channels that matched by name but not by kind stay as they were.
    EXPECT_EQ(ValueOf(r, 15), 11.0f);
    EXPECT_EQ(ValueOf(l, 15), 22.0f);
    // The factor of -1 applies to the fallback too: the left's 6 arrives as -6 and the right's 5
    // as -5.
    EXPECT_EQ(ValueOf(r, 3), -6.0f);
    EXPECT_EQ(ValueOf(l, 3), -5.0f);
}

TEST_F(SceneSymmetryTest, StraightenTorsoWithoutNeck) {
    std::map<std::string, Actor*> torso;
    for (const char* n : {"abdomen", "chest", "head", "hip"}) {
        torso[n] = AddPart(figure, n);
        // Three rotations and one translation, all at 7, so that a channel which was reset stands
        // out from one left alone.
        for (int32_t kind = 1; kind <= 4; ++kind) AddValueChannel(torso[n], "c", kind, 7.0f);
    }
    // The figure has no neck, and the operation still handles the other parts and answers 0.
    EXPECT_EQ(scene.StraightenTorso(), 0);
    for (const char* n : {"abdomen", "chest", "head"}) {
        SCOPED_TRACE(n);
        for (int32_t kind = 1; kind <= 3; ++kind) EXPECT_EQ(ValueOf(torso[n], kind), 0.0f);
        EXPECT_EQ(ValueOf(torso[n], 4), 7.0f);
    }
    // The hip carries the same channels but is not straightened.
    EXPECT_EQ(ValueOf(torso["hip"], 1), 7.0f);
}

}  // namespace

namespace {

// Hangs a zone of the given class and kind on a part, with another actor as its counterpart, and
// returns it for direct editing.
template <class Zone>
Zone* AddZone(Actor* part, Actor* other, int32_t kind) {
    auto* channel = new Zone();
    channel->InitZone(other, "zone", 1, kind, part, 0);
    channel->kind = kind;
    part->AddChannel(channel, 1);
    return channel;
}

// Row vectors: scale (2, 3, 4) then move by (5, 6, 7).
Matrix4 ZoneMatrix(float s) {
    // The factor s changes the scale only: 1 gives 2, 3, 4 and 2 gives 4, 6, 8, each with the move
    // 5, 6, 7. Inner and outer matrices can thus be told apart.
    Matrix4 m;
    m[0] = 2 * s, m[5] = 3 * s, m[10] = 4 * s, m[15] = 1;
    m[12] = 5, m[13] = 6, m[14] = 7;
    return m;
}

TEST_F(SceneSymmetryTest, MirrorJointSetupReflectsZones) {
    Actor* chest = AddPart(figure, "chest");
    Actor* src = AddPart(figure, "lShldr");
    Actor* dst = AddPart(figure, "rShldr");
    src->SetEndPoint(Vec3{1, 2, 3});
    src->SetOrientation(10, 20, 30, false);
    // Source zones: every joint and twist kind and smooth scales; the
    // destination has the same kinds, its smooth scales at the same
    // positions with direction words 0 (x) and 1.
    struct Made {
        // The source zone and the destination zone of one kind, kept together for the comparison
        // afterwards.
        JointChannel* from;
        JointChannel* to;
    };
    std::map<int32_t, Made> made;
    // The kinds 30 to 32 are the joints and 33 to 35 the twists. All get the same data, so any
    // difference afterwards comes from how a kind is reflected.
    for (int32_t kind : {30, 31, 32, 33, 34, 35}) {
        Made m{AddZone<JointChannel>(src, chest, kind), AddZone<JointChannel>(dst, chest, kind)};
        m.from->center = Vec3{0.5f, 1, 2};
        m.from->SetAngles(150, 110, 70, 40);
        m.from->posBulgeLeft = 1, m.from->posBulgeRight = 2, m.from->negBulgeLeft = 3, m.from->negBulgeRight = 4;
        m.from->SetSphereMats(ZoneMatrix(1), ZoneMatrix(2), 1);
        m.from->twistStart = -0.2f, m.from->twistEnd = 0.3f;
        made[kind] = m;
    }
    // Set on this one source zone, so the later checks show that the setting travels with its own
    // kind and does not spread.
    made[31].from->SetUseWeightTable(1);
    SmoothScaleChannel* smoothFrom[2];
    SmoothScaleChannel* smoothTo[2];
    // Two channels of the same kind on each part can be paired only by their position, and the
    // axis word makes the two results differ.
    for (int32_t i = 0; i < 2; ++i) {
        smoothFrom[i] = AddZone<SmoothScaleChannel>(src, chest, 36);
        smoothTo[i] = AddZone<SmoothScaleChannel>(dst, chest, 36);
        smoothFrom[i]->SetBand(1, 2, 3, 4);
        smoothFrom[i]->SetSphereMats(ZoneMatrix(1), ZoneMatrix(2), 1);
        smoothTo[i]->axis = i;
    }
    // A twin of the destination's jointY on the chest: crossed references.
    JointChannel* twin = AddZone<JointChannel>(chest, dst, 31);

    // The source comes first and the destination second.
    scene.MirrorJointSetup("lShldr", "rShldr");

    Vec3 end;
    dst->GetEndPoint(&end);
    // The end point (1, 2, 3) is reflected in x to (-1, 2, 3). The orientation keeps its x angle
    // and negates the other two: (10, 20, 30) gives (10, -20, -30).
    EXPECT_EQ(end.x, -1.0f);
    EXPECT_EQ(end.y, 2.0f);
    EXPECT_EQ(dst->orientation.x, 10.0f);
    EXPECT_EQ(dst->orientation.y, -20.0f);
    EXPECT_EQ(dst->orientation.z, -30.0f);

    struct JointCase {
        const char* label;
        int32_t kind;
        float angles[4];
        float bulges[4];  // posLeft, posRight, negLeft, negRight
    };
    // jointX keeps angles and bulges; jointY and jointZ take (180 - a4,
    // 180 - a3, 180 - a2, 180 - a1) = (140, 110, 70, 30) and cross the
    // bulges.
    const JointCase joints[] = {
        {"jointX", 30, {150, 110, 70, 40}, {1, 2, 3, 4}},
        {"jointY", 31, {140, 110, 70, 30}, {4, 3, 2, 1}},
        {"jointZ", 32, {140, 110, 70, 30}, {4, 3, 2, 1}},
    };
    for (const JointCase& c : joints) {
        SCOPED_TRACE(c.label);
        const JointChannel* to = made[c.kind].to;
        float a[4];
        to->GetAngles(&a[0], &a[1], &a[2], &a[3]);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], c.angles[i], 1e-4f);
        EXPECT_EQ(to->posBulgeLeft, c.bulges[0]);
        EXPECT_EQ(to->posBulgeRight, c.bulges[1]);
        EXPECT_EQ(to->negBulgeLeft, c.bulges[2]);
        EXPECT_EQ(to->negBulgeRight, c.bulges[3]);
        // The centre (0.5, 1, 2) is reflected in x alone, for the three joint kinds alike.
        EXPECT_EQ(to->center.x, -0.5f);
        EXPECT_EQ(to->center.z, 2.0f);
    }
    // The part itself takes over the reflected centre, not just its zones.
    EXPECT_EQ(dst->originCopy.x, -0.5f);
    EXPECT_TRUE(made[31].to->UsesWeightTable());
    EXPECT_FALSE(made[30].to->UsesWeightTable());
    EXPECT_FALSE(made[32].to->UsesWeightTable());

    // Every zone kind: M x diag(-1, 1, 1, 1) negates the first column.
    for (int32_t kind : {30, 31, 32, 33, 34, 35}) {
        SCOPED_TRACE(kind);
        const JointChannel* to = made[kind].to;
        // The first column holds the elements 0, 4, 8 and 12, so the scale 2 becomes -2 and the
        // move 5 becomes -5, while element 5 stays 3. The outer matrix goes from 4 to -4.
        EXPECT_EQ(to->innerMatSphere[0], -2.0f);
        EXPECT_EQ(to->innerMatSphere[12], -5.0f);
        EXPECT_EQ(to->innerMatSphere[5], 3.0f);
        EXPECT_EQ(to->outerMatSphere[0], -4.0f);
        EXPECT_EQ(to->useSphereMats, 1);
    }
    // twistX negated, twistY and twistZ straight.
    EXPECT_EQ(made[33].to->twistStart, 0.2f);
    // Each end changes sign in its own place: -0.2 to 0.3 becomes 0.2 to -0.3, without exchanging
    // start and end.
    EXPECT_EQ(made[33].to->twistEnd, -0.3f);
    for (int32_t kind : {34, 35}) {
        EXPECT_EQ(made[kind].to->twistStart, -0.2f) << kind;
        EXPECT_EQ(made[kind].to->twistEnd, 0.3f) << kind;
    }

    // Smooth scale: direction 0 reversed and negated, else copied.
    EXPECT_EQ(smoothTo[0]->bandStart, -4.0f);
    // The band 1, 2, 3, 4 becomes -4, -3, -2, -1; reversing as well as negating keeps it in rising
    // order.
    EXPECT_EQ(smoothTo[0]->bandFull, -3.0f);
    EXPECT_EQ(smoothTo[0]->bandFullEnd, -2.0f);
    EXPECT_EQ(smoothTo[0]->bandEnd, -1.0f);
    EXPECT_EQ(smoothTo[1]->bandStart, 1.0f);
    EXPECT_EQ(smoothTo[1]->bandEnd, 4.0f);
    // Even where the band is copied unchanged, the matrices are still reflected.
    EXPECT_EQ(smoothTo[1]->innerMatSphere[0], -2.0f);

    // The twin follows the edited jointY.
    float t[4];
    // Nothing was set on the twin by hand, so these values can only have come through the mirrored
    // zone.
    twin->GetAngles(&t[0], &t[1], &t[2], &t[3]);
    EXPECT_NEAR(t[0], 140.0f, 1e-4f);
    EXPECT_EQ(twin->posBulgeLeft, 4.0f);
    EXPECT_EQ(twin->center.x, -0.5f);
    EXPECT_EQ(twin->innerMatSphere[0], -2.0f);

    // A missing part: nothing happens.
    scene.MirrorJointSetup("lShldr", "nobody");
    scene.MirrorJointSetup("nobody", "rShldr");
    dst->GetEndPoint(&end);
    // Still the result of the first call, whichever of the two names was missing.
    EXPECT_EQ(end.x, -1.0f);
}

TEST_F(SceneSymmetryTest, CopiesMirrorJointsEvenInSetupMode) {
    BuildSides({{{"rHand"}, kHand}});
    figure->FindActorByInternalName("rHand")->SetEndPoint(Vec3{4, 5, 6});
    scene.flags |= kSceneFigureSetup;
    // The true argument asks for the joints as well. In set-up mode that part still runs, so the
    // end point is mirrored to -4 while the scale channel keeps its seed of 2050.
    EXPECT_EQ(scene.CopyRightArmToLeft(true), 0);
    Vec3 end;
    figure->FindActorByInternalName("lHand")->GetEndPoint(&end);
    EXPECT_EQ(end.x, -4.0f);
    EXPECT_EQ(ValueOf(figure->FindActorByInternalName("lHand"), 10), Seed(1, 10, 2));
    // Without the flag the swap leaves joints alone.
    figure->FindActorByInternalName("rHand")->SetEndPoint(Vec3{7, 5, 6});
    scene.SwapArms();
    figure->FindActorByInternalName("lHand")->GetEndPoint(&end);
    // Had the swap touched the joints, the right hand's new 7 would have made this -7.
    EXPECT_EQ(end.x, -4.0f);
}

}  // namespace
