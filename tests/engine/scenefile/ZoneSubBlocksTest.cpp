/*
 * Reads the zone lines of channel blocks into channels of several classes and checks what a line
 * changes and what it leaves alone. Make builds a channel on the owner actor, Read sends text
 * through ZoneSubKeywordHandler, and Describe turns a channel's state into a string, so that
 * "unchanged" is a single comparison. Actors, a vertex and matrices that the lines refer to by
 * name must exist first, which SetUp sees to. Later tests cover failed lookups, a deleted actor, a
 * whole joint block, and weight tables that must keep pace with the mesh.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/LocaleFreeNumbers.h"
#include "engine/channels/MaterialChannels.h"
#include "engine/channels/MorphChannel.h"
#include "engine/channels/ZoneChannel.h"
#include "engine/fileio/FileIoState.h"
#include "engine/scenefile/ActorSectionReader.h"
#include "engine/scenefile/ChannelSubKeywords.h"
#include "tests/engine/scenefile/ChannelLinesTestSupport.h"

namespace {

// Serves both as the keyword set handed to the line reader and as the list checked for handlers,
// so a keyword added here is covered by both. The array behind the list lives as long as this
// namespace-scope object.
const std::initializer_list<const char*> kZoneKeywords = {
    "angles",         "otherActor",        "matrixActor", "pointAtTarget", "center",
    "centerVertex",   "startPt",           "endPt",       "startVertex",   "endVertex",
    "flipped",        "calcWeights",       "smoothZones", "sphereFactors", "sphereMatsRaw",
    "nullZoneSphere", "nullZoneSphereRaw", "doBulge",     "posBulgeLeft",  "posBulgeRight",
    "negBulgeLeft",   "negBulgeRight",     "jointMult"};

// The channel classes the zone lines tell apart.
enum Class { kJoint, kTwist, kSmooth, kCurve, kPointAt, kOther, kClassCount };
// Indexed by Class, so the order must match the enum. The names matter beyond labels: they become
// the channel names, and the twist tests rely on the Y of twistY.
const char* const kClassNames[] = {"jointX", "twistY", "smoothScaleX", "curve", "pointAtParm", "targetGeom"};

// Nine significant digits are enough to tell any two different floats apart, so equal text means
// an equal value and even a last-bit change shows up in Describe.
std::string Num(float v) {
    char text[32];
    FormatText(text, sizeof text, "%.9g", static_cast<double>(v));
    return text;
}

std::string Matrix(const Matrix4& m) {
    std::string s;
    for (float v : m.m) s += Num(v) + " ";
    return s;
}

// Every field a zone line may change, as text.
std::string Describe(const Channel* c) {
    // The flags exist on a channel of any class; the parts below are added only after a check of
    // the type code, because the static_casts themselves check nothing.
    std::string s = "flags " + std::to_string(c->flags);
    // Covers joint, smooth scale and curve channels by family; the joint and smooth scale parts
    // further down add to this text rather than replace it. Actor pointers are written as numbers,
    // since only their identity matters.
    if (IsKindOf(c->typeCode, kZoneChannelFamily)) {
        const auto* z = static_cast<const ZoneChannel*>(c);
        s += " other " + std::to_string(reinterpret_cast<uintptr_t>(z->otherActor)) + " matrix " +
             std::to_string(reinterpret_cast<uintptr_t>(z->matrixActor)) + " centre " + Num(z->center.x) + " " +
             Num(z->center.y) + " " + Num(z->center.z) + " spheres " + Matrix(z->innerMatSphere) +
             Matrix(z->outerMatSphere) + Matrix(z->nullMatSphere) + Matrix(z->innerMatSphereInverse) +
             Matrix(z->outerMatSphereInverse) + Matrix(z->nullMatSphereInverse) + " use " +
             std::to_string(z->useSphereMats) + std::to_string(z->useNullSphere);
    }
    if (c->typeCode == kJointChannelCode) {
        const auto* j = static_cast<const JointChannel*>(c);
        // The bulge table enters the text as present or absent, not by its contents, so a line
        // that creates the table is noticed.
        s += " angles";
        for (float a : j->angles) s += " " + Num(a);
        s += " base " + Num(j->angleBase) + " bulges " + Num(j->posBulgeLeft) + Num(j->posBulgeRight) +
             Num(j->negBulgeLeft) + Num(j->negBulgeRight) + " mult " + Num(j->jointMult) + " doBulge " +
             std::to_string(j->doBulge) + " table " + std::to_string(j->bulgeWeights != nullptr) + " twist " +
             Num(j->twistStart) + " " + Num(j->twistEnd);
    }
    if (c->typeCode == kSmoothScaleChannelCode) {
        const auto* m = static_cast<const SmoothScaleChannel*>(c);
        s += " band " + Num(m->bandStart) + Num(m->bandFull) + Num(m->bandFullEnd) + Num(m->bandEnd);
    }
    if (c->typeCode == kPointAtChannelCode)
        s += " target " + std::to_string(reinterpret_cast<uintptr_t>(static_cast<const PointAtChannel*>(c)->target));
    return s;
}

Matrix4 Scale(float s) {
    Matrix4 m;
    MatScale(s, s, s, m);
    return m;
}

// The translation sits in elements 12 to 14, the last row when the sixteen numbers are written
// four to a line. The raw sphere text uses the same layout, with "1 0 0 1" as its last row.
Matrix4 Shifted(float s, float x, float y, float z) {
    Matrix4 m = Scale(s);
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

// Compares with an absolute tolerance because parsing, composing and inverting round differently:
// an inverse scale computed by the reader need not match 1 / 0.6f to the last bit.
bool SameMatrix(const Matrix4& a, const Matrix4& b) {
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a[i] - b[i]) > 1e-6f) return false;
    return true;
}

// Each test starts with an owner actor that has a four-vertex mesh and a second actor for lines to
// name. Channels made by Make are added to the owner, so the tests do not delete them.
class ZoneLinesTest : public ChannelLinesTest {
protected:
    void SetUp() override {
        ChannelLinesTest::SetUp();
        owner_ = NewActor("lForeArm");
        other_ = NewActor("lShldr");
        owner_->SetGeometry(Mesh(Row(4)), nullptr, true);
        // These definitions have to be read before any zone line that names them. The three
        // coordinates of pivot differ, so a check can tell which axis was taken. The matrix flat
        // scales z by 0, which makes it singular, for the case where no inverse exists.
        ReadTop(
            "vertex pivot\n{ xyz 0.25 0.5 0.75 }\n"
            "matrix inner\n{ scale 0.3 0.3 0.3 translate 1 0 0 }\n"
            "matrix outer\n{ scale 0.6 0.6 0.6 }\n"
            "matrix flat\n{ scale 1 1 0 }\n");
    }
    // A channel of the class on the owner, set up as the channel reader makes
    // it.
    Channel* Make(Class k) {
        // Taken at the time of the call, so a test that wants another mesh must set it on the
        // owner before calling Make.
        Geometry* mesh = owner_->geometry;
        Channel* c = nullptr;
        switch (k) {
            case kJoint:
            case kTwist: {
                auto* j = static_cast<JointChannel*>(CreateObjectByType(kJointChannelCode, scene_.get(), nullptr));
                // Joint and twist channels share one type code and differ here just in name and in
                // the number 30 or 34. The starting angles 270, 180, 90 and 0 are what a rejected
                // angles line must leave in place.
                j->InitJoint(nullptr, kClassNames[k], 1, k == kJoint ? 30 : 34, owner_, 0, mesh, nullptr, 270, 180, 90,
                             0, 0, 0.1f);
                c = j;
                break;
            }
            case kSmooth: {
                auto* m = static_cast<SmoothScaleChannel*>(
                    CreateObjectByType(kSmoothScaleChannelCode, scene_.get(), nullptr));
                m->InitSmoothScale(nullptr, kClassNames[k], 1, 36, owner_, 0, mesh, nullptr, 0, 0, 0, 0, 0);
                c = m;
                break;
            }
            case kCurve: {
                auto* v = static_cast<CurveChannel*>(CreateObjectByType(kCurveChannelCode, scene_.get(), nullptr));
                v->InitCurve(nullptr, kClassNames[k], 1, 45, owner_, 0, mesh);
                c = v;
                break;
            }
            case kPointAt:
            case kOther:
            default: {
                // Neither of these is in the zone family, so they show that zone lines are
                // consumed without casting the channel to a class it does not have.
                const TypeCode code = k == kPointAt ? kPointAtChannelCode : kTargetGeomChannelCode;
                c = static_cast<Channel*>(CreateObjectByType(code, scene_.get(), nullptr));
                c->Init(kClassNames[k], 1, k == kPointAt ? 62 : 0, owner_, 0);
                break;
            }
        }
        owner_->AddChannel(c, 1);
        return c;
    }
    // Goes through the line reader rather than calling a handler directly, so the tests also see
    // whether a handler stopped at the right place for the next line.
    void Read(Channel* c, const std::string& text) { ReadLines(c, text, kZoneKeywords, ZoneSubKeywordHandler); }

    Actor* owner_ = nullptr;
    Actor* other_ = nullptr;
};

TEST_F(ZoneLinesTest, EveryKeywordHasItsHandler) {
    for (const char* keyword : kZoneKeywords) EXPECT_NE(ZoneSubKeywordHandler(keyword), nullptr) << keyword;
    // Matching is exact: "Angles" fails on case and "flip" is not accepted as a shortening of
    // "flipped".
    for (const char* other : {"d", "indexes", "keys", "Angles", "", "flip"})
        EXPECT_EQ(ZoneSubKeywordHandler(other), nullptr) << other;
    EXPECT_EQ(ZoneSubKeywordHandler(nullptr), nullptr);
}

// Each line read into a fresh channel of every class: the classes it acts on
// show the effect, every other class is left as it was, and the next line
// ("jointMult 7" on a joint) is read normally after it.
TEST_F(ZoneLinesTest, LinesActOnTheirClassesOnly) {
    using Check = std::function<void(Channel*, const std::string&)>;
    // Unchecked casts. A check may use joint only where the case's classes are joint or twist, or
    // after looking at the type code, and zone only for classes of the zone family.
    auto joint = [](Channel* c) { return static_cast<JointChannel*>(c); };
    auto zone = [](Channel* c) { return static_cast<ZoneChannel*>(c); };
    // Two matrices of sixteen numbers each, inner then outer. Line breaks are uneven and blank
    // lines are mixed in, because the reader has to count numbers and not lines.
    const std::string rawSpheres =
        "0.3 0 0 0\n0 0.3 0 0\n0 0 0.3 0\n1 0 0 1\n\n"
        "0.6 0 0 0 0 0.6 0 0\n\n\n0 0 0.6 0\n0 0 0 1";
    // acts lists the classes the text must change. Where it is empty the check may be null, since
    // it is never called and each class is compared with its earlier state instead.
    struct Case {
        const char* label;
        std::string text;
        std::vector<Class> acts;
        Check check;
    };
    // Cases with an empty class list are lines that must be dropped whole: an unknown name, too
    // few numbers, or a matrix without an inverse. In "sphereMatsRaw singular" the first sixteen
    // numbers form an identity and the second sixteen are singular, and not even the first matrix
    // may be stored. Cutting the last two characters off the raw text removes " 1" and leaves 31
    // numbers. An unknown matrixActor is not listed here because it does change the channel, which
    // ActorNamesThatFindNothing covers.
    const Case cases[] = {
        {"angles",
         "angles 60 0 0 30",
         {kJoint, kTwist},
         [&](Channel* c, const std::string& l) {
             // The stored angles are the given ones plus the base of 330, wrapped at 360: 60 + 330
             // = 390 gives 30, 0 gives 330, and 30 + 330 = 360 gives 0.
             const float want[4] = {30, 330, 330, 0};
             for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(joint(c)->angles[i], want[i]) << l;
             EXPECT_FLOAT_EQ(joint(c)->angleBase, 330) << l;
         }},
        {"angles with three numbers",
         "angles 60 0 0\ncenter 1 2 3",
         {kJoint, kTwist, kSmooth, kCurve},
         [&](Channel* c, const std::string& l) {
             EXPECT_FLOAT_EQ(zone(c)->center.y, 2) << l;  // the next line was read
             // Smooth scale and curve channels run this check too, for the center line, but have
             // no angles to look at.
             if (c->typeCode == kJointChannelCode) {
                 // Still the first angle passed by Make: with three numbers the angles line is
                 // dropped whole, and "center" is not lost in the search for a fourth.
                 EXPECT_FLOAT_EQ(joint(c)->angles[0], 270) << l;
             }
         }},
        {"otherActor",
         "otherActor lShldr",
         {kJoint, kTwist, kSmooth},
         [&](Channel* c, const std::string& l) { EXPECT_EQ(zone(c)->otherActor, other_) << l; }},
        {"otherActor unknown", "otherActor nobody", {}, nullptr},
        {"matrixActor",
         "matrixActor lShldr",
         {kJoint, kTwist},
         [&](Channel* c, const std::string& l) { EXPECT_EQ(zone(c)->matrixActor, other_) << l; }},
        {"pointAtTarget",
         "pointAtTarget lShldr",
         {kPointAt},
         [&](Channel* c, const std::string& l) { EXPECT_EQ(static_cast<PointAtChannel*>(c)->target, other_) << l; }},
        {"pointAtTarget unknown", "pointAtTarget nobody", {}, nullptr},
        {"center",
         "center 0.5 -1 1e-3",
         {kJoint, kTwist, kSmooth, kCurve},
         [&](Channel* c, const std::string& l) {
             EXPECT_FLOAT_EQ(zone(c)->center.x, 0.5f) << l;
             EXPECT_FLOAT_EQ(zone(c)->center.y, -1) << l;
             EXPECT_FLOAT_EQ(zone(c)->center.z, 1e-3f) << l;
         }},
        {"centerVertex",
         "centerVertex pivot",
         {kJoint, kTwist, kSmooth, kCurve},
         [&](Channel* c, const std::string& l) { EXPECT_FLOAT_EQ(zone(c)->center.z, 0.75f) << l; }},
        {"centerVertex unknown", "centerVertex nowhere", {}, nullptr},
        {"startPt and endPt",
         "startPt 0.5\nendPt 0.9",
         {kJoint, kTwist},
         [&](Channel* c, const std::string& l) {
             EXPECT_FLOAT_EQ(joint(c)->twistStart, 0.5f) << l;
             EXPECT_FLOAT_EQ(joint(c)->twistEnd, 0.9f) << l;
         }},
        {"startVertex and endVertex take the twist axis",
         "startVertex pivot\nendVertex pivot",
         {kTwist},
         [&](Channel* c, const std::string& l) {
             // pivot is (0.25, 0.5, 0.75), so 0.5 can only be its y. The plain joint is not among
             // the classes of this case: there the same two lines must change nothing.
             EXPECT_FLOAT_EQ(joint(c)->twistStart, 0.5f) << l;  // y of twistY
             EXPECT_FLOAT_EQ(joint(c)->twistEnd, 0.5f) << l;
         }},
        {"flipped",
         "flipped",
         {kJoint, kTwist, kSmooth, kCurve, kPointAt, kOther},
         [&](Channel* c, const std::string& l) { EXPECT_TRUE(c->flags & kChannelFlipped) << l; }},
        {"smoothZones",
         "smoothZones 0.1 0.2 0.3 0.4",
         {kSmooth},
         [&](Channel* c, const std::string& l) {
             // 0.3 is the third of the four numbers; as all four differ, a shift by one place
             // would show.
             EXPECT_FLOAT_EQ(static_cast<SmoothScaleChannel*>(c)->bandFullEnd, 0.3f) << l;
         }},
        {"sphereFactors",
         "sphereFactors inner outer",
         {kJoint, kTwist, kSmooth, kCurve},
         [&](Channel* c, const std::string& l) {
             // The translation of 1 is not scaled by 0.3, although the definition lists the scale
             // first.
             EXPECT_TRUE(SameMatrix(zone(c)->innerMatSphere, Shifted(0.3f, 1, 0, 0))) << l;
             EXPECT_TRUE(SameMatrix(zone(c)->outerMatSphere, Scale(0.6f))) << l;
             // The inverse is stored next to the matrix, which is why a singular matrix cannot be
             // accepted.
             EXPECT_TRUE(SameMatrix(zone(c)->outerMatSphereInverse, Scale(1 / 0.6f))) << l;
             EXPECT_EQ(zone(c)->useSphereMats, 1) << l;
         }},
        {"sphereFactors with one name unknown", "sphereFactors inner nowhere", {}, nullptr},
        {"sphereMatsRaw over several lines",
         "sphereMatsRaw\n" + rawSpheres,
         {kJoint, kTwist, kSmooth, kCurve},
         [&](Channel* c, const std::string& l) {
             // The same values as the named matrices inner and outer, so the raw and the named
             // form must lead to the same state.
             EXPECT_TRUE(SameMatrix(zone(c)->innerMatSphere, Shifted(0.3f, 1, 0, 0))) << l;
             EXPECT_TRUE(SameMatrix(zone(c)->outerMatSphere, Scale(0.6f))) << l;
             EXPECT_EQ(zone(c)->useSphereMats, 1) << l;
         }},
        {"sphereMatsRaw with 31 numbers", "sphereMatsRaw " + rawSpheres.substr(0, rawSpheres.size() - 2), {}, nullptr},
        {"sphereMatsRaw singular",
         "sphereMatsRaw 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1",
         {},
         nullptr},
        {"nullZoneSphere",
         "nullZoneSphere outer",
         {kJoint, kTwist, kSmooth, kCurve},
         [&](Channel* c, const std::string& l) {
             EXPECT_TRUE(SameMatrix(zone(c)->nullMatSphere, Scale(0.6f))) << l;
             EXPECT_EQ(zone(c)->useNullSphere, 1) << l;
         }},
        {"nullZoneSphere singular", "nullZoneSphere flat", {}, nullptr},
        {"nullZoneSphereRaw",
         "nullZoneSphereRaw 2 0 0 0 0 2 0 0 0 0 2 0 0 0 0 1",
         {kJoint, kTwist, kSmooth, kCurve},
         [&](Channel* c, const std::string& l) {
             // The inverse of a uniform scale by 2 is a scale by 0.5; seeing it here shows that
             // the raw form fills in the inverse as well.
             EXPECT_TRUE(SameMatrix(zone(c)->nullMatSphereInverse, Scale(0.5f))) << l;
         }},
        {"nullZoneSphereRaw singular", "nullZoneSphereRaw 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", {}, nullptr},
        {"doBulge 1",
         "doBulge 1",
         {kJoint, kTwist},
         [&](Channel* c, const std::string& l) {
             // Switching bulging on creates a table with one zero for each of the owner's four
             // vertices. The next case gives 256, whose low byte is 0, and must not create one.
             ASSERT_NE(joint(c)->bulgeWeights, nullptr) << l;
             ASSERT_EQ(DynArray::Count(joint(c)->bulgeWeights), 4) << l;
             for (int i = 0; i < 4; ++i) EXPECT_EQ(joint(c)->bulgeWeights[i], 0.0f) << l;
         }},
        {"doBulge 256 is off", "doBulge 256", {}, nullptr},
        {"bulge amounts",
         "posBulgeLeft 0.1\nposBulgeRight 0.2\nnegBulgeLeft 0.3\nnegBulgeRight 0.4",
         {kJoint, kTwist},
         [&](Channel* c, const std::string& l) {
             EXPECT_FLOAT_EQ(joint(c)->posBulgeLeft, 0.1f) << l;
             EXPECT_FLOAT_EQ(joint(c)->posBulgeRight, 0.2f) << l;
             EXPECT_FLOAT_EQ(joint(c)->negBulgeLeft, 0.3f) << l;
             EXPECT_FLOAT_EQ(joint(c)->negBulgeRight, 0.4f) << l;
         }},
        {"jointMult",
         "jointMult 1e+06",
         {kJoint, kTwist},
         [&](Channel* c, const std::string& l) { EXPECT_FLOAT_EQ(joint(c)->jointMult, 1e6f) << l; }},
    };
    for (const Case& c : cases) {
        for (int k = 0; k < kClassCount; ++k) {
            const std::string label = std::string(c.label) + " on " + kClassNames[k];
            // A fresh channel for each pair of case and class, so nothing carries over from the
            // line tried before.
            Channel* channel = Make(static_cast<Class>(k));
            // Must be taken before the read, as it is the reference for the classes the line
            // should not touch.
            const std::string before = Describe(channel);
            Read(channel, c.text);
            const bool acts = std::find(c.acts.begin(), c.acts.end(), static_cast<Class>(k)) != c.acts.end();
            if (acts)
                c.check(channel, label);
            else
                EXPECT_EQ(Describe(channel), before) << label;
            // Taken off the owner again, so the next channel of the same name does not join this
            // one.
            owner_->RemoveChannel(channel);
        }
    }
}

// A name line without its name leaves the next line (and the block's
// closing brace) to the reader.
TEST_F(ZoneLinesTest, MissingNameTakesNothingOfTheNextLine) {
    // If a handler took the next token as its missing name, "center" would be swallowed and its
    // three numbers would never reach the channel. sphereFactors lacks two names here, the others
    // one.
    for (const char* line : {"centerVertex", "nullZoneSphere", "sphereFactors"}) {
        auto* joint = static_cast<JointChannel*>(Make(kJoint));
        Read(joint, std::string(line) + "\ncenter 1 2 3");
        EXPECT_FLOAT_EQ(joint->center.x, 1.0f) << line;
        EXPECT_FLOAT_EQ(joint->center.z, 3.0f) << line;
    }
}

TEST_F(ZoneLinesTest, ActorNamesThatFindNothing) {
    auto* joint = static_cast<JointChannel*>(Make(kJoint));
    Read(joint, "otherActor lShldr\nmatrixActor lShldr");
    ASSERT_EQ(joint->otherActor, other_);
    // The two actor lines treat an unknown name differently: otherActor keeps its old value,
    // whereas matrixActor is cleared, just as by the word NULL.
    Read(joint, "otherActor nobody");
    EXPECT_EQ(joint->otherActor, other_);  // kept
    Read(joint, "matrixActor NULL");
    EXPECT_EQ(joint->matrixActor, nullptr);
    // Set again first, so that the null after the unknown name is a change and not a leftover of
    // the NULL line.
    Read(joint, "matrixActor lShldr");
    Read(joint, "matrixActor nobody");
    EXPECT_EQ(joint->matrixActor, nullptr);
}

TEST_F(ZoneLinesTest, NamesOutsideTheReadNeedTheLibraryBit) {
    // Created with false, so the actor is in the scene but does not count as part of the current
    // read.
    Actor* unread = NewActor("rThigh", false);
    unread->SetDisplayName("Right Thigh", 0);
    auto* joint = static_cast<JointChannel*>(Make(kJoint));
    // Without the option bit the lookup ignores such an actor, and otherActor stays at the null it
    // had when the joint was made.
    Read(joint, "otherActor rThigh");
    EXPECT_EQ(joint->otherActor, nullptr);
    // The bit is or-ed in, which leaves other options in the shared state as they are.
    GetFileIoState().SceneFileOptions |= kOptionParentByActorNames;
    Read(joint, "otherActor rThigh:2");  // by identifier, the suffix ignored
    EXPECT_EQ(joint->otherActor, unread);
    // The display name contains a space, so the name has to be taken from the rest of the line and
    // not from a single token.
    Read(joint, "otherActor lShldr\nmatrixActor Right Thigh");  // by display name
    EXPECT_EQ(joint->matrixActor, unread);
}

TEST_F(ZoneLinesTest, ChannelForgetsAnActorThatGoes) {
    Actor* passing = NewActor("lThigh");
    auto* joint = static_cast<JointChannel*>(Make(kJoint));
    Read(joint, "otherActor lThigh\nmatrixActor lThigh");
    ASSERT_EQ(joint->otherActor, passing);
    // The scene's list gives up its pointer before the delete, so it never holds a freed actor.
    // The joint is told nothing by the test; both of its references must become null on their own.
    scene_->actors->RemoveAt(scene_->actors->IndexOf(passing));
    delete passing;
    EXPECT_EQ(joint->otherActor, nullptr);
    EXPECT_EQ(joint->matrixActor, nullptr);
}

TEST_F(ZoneLinesTest, WrittenJointBlockReadsIntoItsState) {
    auto* joint = static_cast<JointChannel*>(Make(kJoint));
    // Laid out as the joint writer writes its zone lines.
    const std::string block =
        "\t\t\tangles -300 0 0 30\n"
        "\t\t\totherActor lShldr\n"
        "\t\t\tmatrixActor NULL\n"
        "\t\t\tcenter 0.125 -2.5e-05 1e+06\n"
        "\t\t\tflipped\n"
        "\t\t\tsphereMatsRaw\n"
        "\t\t\t0.3 0 0 0\n\t\t\t0 0.3 0 0\n\t\t\t0 0 0.3 0\n\t\t\t1 0 0 1\n"
        "\n\t\t\t0.6 0 0 0\n\t\t\t0 0.6 0 0\n\t\t\t0 0 0.6 0\n\t\t\t0 0 0 1\n"
        "\t\t\tnullZoneSphereRaw\n"
        "\t\t\t0.1 0 0 0\n\t\t\t0 0.1 0 0\n\t\t\t0 0 0.1 0\n\t\t\t0 0 0 1\n"
        "\t\t\tdoBulge 1\n"
        "\t\t\tposBulgeLeft 0.5\n\t\t\tposBulgeRight 1e+06\n\t\t\tnegBulgeLeft -0.25\n\t\t\tnegBulgeRight 2\n"
        "\t\t\tjointMult 1.5\n"
        "\t\t\tcalcWeights\n";
    Read(joint, block);
    // -300 + 330 = 30, the same stored value as for 60, because the two angles are a full turn
    // apart.
    const float stored[4] = {30, 330, 330, 0};  // as "angles 60 0 0 30" stores them
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(joint->angles[i], stored[i]) << i;
    float back[4];
    joint->GetAngles(&back[0], &back[1], &back[2], &back[3]);
    // GetAngles gives the first angle back as 60, so a full turn is subtracted to compare it with
    // the -300 in the text.
    EXPECT_FLOAT_EQ(back[0] - 360, -300);
    EXPECT_FLOAT_EQ(back[3], 30);
    EXPECT_EQ(joint->otherActor, other_);
    // The joint started without a matrix actor, so this shows that the word NULL was read as no
    // actor and not looked up as a name.
    EXPECT_EQ(joint->matrixActor, nullptr);
    EXPECT_FLOAT_EQ(joint->center.x, 0.125f);
    EXPECT_FLOAT_EQ(joint->center.y, -2.5e-5f);
    EXPECT_FLOAT_EQ(joint->center.z, 1e6f);
    EXPECT_TRUE(joint->IsFlipped());
    EXPECT_TRUE(SameMatrix(joint->innerMatSphere, Shifted(0.3f, 1, 0, 0)));
    EXPECT_TRUE(SameMatrix(joint->outerMatSphere, Scale(0.6f)));
    EXPECT_TRUE(SameMatrix(joint->nullMatSphere, Scale(0.1f)));
    EXPECT_EQ(joint->useSphereMats, 1);
    EXPECT_EQ(joint->useNullSphere, 1);
    EXPECT_EQ(joint->doBulge, 1);
    EXPECT_FLOAT_EQ(joint->posBulgeLeft, 0.5f);
    EXPECT_FLOAT_EQ(joint->posBulgeRight, 1e6f);
    EXPECT_FLOAT_EQ(joint->negBulgeLeft, -0.25f);
    EXPECT_FLOAT_EQ(joint->negBulgeRight, 2.0f);
    EXPECT_FLOAT_EQ(joint->jointMult, 1.5f);
    // calcWeights ends the block and takes its count from the owner's four-vertex mesh.
    EXPECT_EQ(joint->vertexCount, 4);
}

// A zone block read before its actor's mesh is set or replaced never leaves
// tables that index outside the mesh they are applied to.
TEST_F(ZoneLinesTest, WeightTablesFollowTheMesh) {
    Actor* bare = NewActor("rHand");
    auto* joint = static_cast<JointChannel*>(CreateObjectByType(kJointChannelCode, scene_.get(), nullptr));
    // The mesh argument is null, as for a channel whose actor has no geometry yet.
    joint->InitJoint(nullptr, "jointX", 1, 30, bare, 0, nullptr, nullptr, 270, 180, 90, 0, 0, 0.1f);
    bare->AddChannel(joint, 1);
    auto* smooth = static_cast<SmoothScaleChannel*>(CreateObjectByType(kSmoothScaleChannelCode, scene_.get(), nullptr));
    smooth->InitSmoothScale(other_, "smoothScaleX", 1, 36, bare, 0, nullptr, nullptr, 0, -1, 0, 1, 2);
    bare->AddChannel(smooth, 1);
    // doBulge is read once, before there is a mesh to size its table by; the request must survive
    // until a mesh arrives, as the steps below check.
    Read(joint, "doBulge 1\ncenter 0.5 0 0\ncalcWeights");
    EXPECT_EQ(joint->vertexCount, 0);  // no mesh yet

    // The mesh first grows and then shrinks: a table left over from the step before would be too
    // short for 9 vertices and too long for 2.
    struct Step {
        const char* label;
        int32_t vertices;
    } steps[] = {{"first mesh", 6}, {"larger mesh", 9}, {"smaller mesh", 2}};
    for (const Step& step : steps) {
        // The order is part of the case: the new mesh is set first, then calcWeights is read again
        // for both channels, and only then are the tables compared with the vertex count.
        bare->SetGeometry(Mesh(Row(step.vertices)), nullptr, true);
        Read(joint, "calcWeights");
        Read(smooth, "calcWeights");
        EXPECT_EQ(joint->vertexCount, step.vertices) << step.label;
        ASSERT_NE(joint->weights, nullptr) << step.label;
        EXPECT_EQ(DynArray::Count(joint->weights), step.vertices) << step.label;
        ASSERT_NE(joint->bulgeWeights, nullptr) << step.label;
        EXPECT_EQ(DynArray::Count(joint->bulgeWeights), step.vertices) << step.label;
        EXPECT_EQ(smooth->vertexCount, step.vertices) << step.label;
        EXPECT_EQ(DynArray::Count(smooth->weights), step.vertices) << step.label;
        std::vector<Vec3> points = Row(step.vertices);
        // Applies the tables to exactly as many points as the mesh has, so a table of the wrong
        // length would be used here and not just counted.
        joint->Deform(points.data(), step.vertices, nullptr);
        smooth->Deform(points.data(), step.vertices, nullptr);
    }
}

TEST_F(ZoneLinesTest, CalcWeightsUsesTheLinesBeforeIt) {
    // Set before Make, which hands the owner's current mesh to the channel. The vertices lie at
    // both ends and in the middle of the range -1 to 1 in y; the x of 2 on the third must have no
    // influence on a twist about y.
    owner_->SetGeometry(Mesh({{0, 1, 0}, {0, -1, 0}, {2, 0, 0}}), nullptr, true);
    auto* twist = static_cast<JointChannel*>(Make(kTwist));
    // twistY: the weight ramps from 0 at y = startPt to 1 at y = endPt.
    Read(twist, "startPt -1\nendPt 1\ncalcWeights");
    ASSERT_EQ(DynArray::Count(twist->weights), 3);
    // At y = 1 the ramp has reached 1, stored as 0; at y = -1 it is 0, stored as 1; y = 0 is
    // halfway and gives 0.5 either way.
    EXPECT_FLOAT_EQ(twist->weights[0], 0.0f);  // stored as 1 - w
    EXPECT_FLOAT_EQ(twist->weights[1], 1.0f);
    EXPECT_FLOAT_EQ(twist->weights[2], 0.5f);
}

}  // namespace
