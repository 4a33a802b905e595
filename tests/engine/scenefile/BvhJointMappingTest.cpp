#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/names/LocalizedNamesTesting.h"
#include "engine/scenefile/BvhFigureMotion.h"
#include "tests/engine/scenefile/BvhFigureTestSupport.h"

namespace {

// Joints below one ROOT "Base" (unmapped, reported), each with an End Site
// straight up.
std::string FlatBvh(const std::vector<std::string>& names) {
    std::vector<BvhJointSpec> joints = {{"Base", -1, {}, "Xrotation", {0, 1, 0}}};
    for (const std::string& name : names) joints.push_back({name, 0, {}, "Xrotation", {0, 1, 0}});
    return BvhText(joints, {});
}

class BvhJointMappingTest : public BvhFigureTest {
protected:
    // The mapping of the joints below "Base" onto figure; the texts shown.
    std::vector<std::string> Map(const std::vector<std::string>& names, Figure* figure = nullptr,
                                 bool quiet = false) {
        BvhMotion motion;
        EXPECT_EQ(Read(motion, FlatBvh(names)), kBvhReadOk);
        sink_.texts.clear();
        motion.MapJointsToFigure(figure ? figure : figure_, quiet);
        std::vector<std::string> mapped = Mapping(motion);
        mapped.erase(mapped.begin());  // Base
        return mapped;
    }
    std::vector<std::string> ReportsWithoutBase() const {
        std::vector<std::string> texts;
        for (const std::string& text : sink_.texts)
            if (text != UnmappedText("Base")) texts.push_back(text);
        return texts;
    }
};

using Names = std::vector<std::string>;

TEST_F(BvhJointMappingTest, NamesMapAsTheAliasTableSays) {
    const struct {
        const char* label;
        Names joints;
        Names parts;
        Names reported;
    } cases[] = {
        {"chest occurrences: chest, then the collars, then none",
         {"Chest", "thorax", "Chest", "thorax_12"},
         {"chest", "lCollar", "rCollar", "-"},
         {UnmappedText("thorax_12")}},
        {"lwrist is the forearm, LeftWrist the hand", {"lwrist", "LeftWrist", "rwrist", "RightWrist"},
         {"lForeArm", "lHand", "rForeArm", "rHand"}, {}},
        {"capture names of the legs", {"lfemur", "Left Shin", "LeftAnkle", "RightUpLeg", "rtibia", "Right_Foot"},
         {"lThigh", "lShin", "lFoot", "rThigh", "rShin", "rFoot"}, {}},
        {"spine and head names", {"pelvis", "lumbar_5", "cervical 6", "atlantal", "LeftCollar", "rshoulderjoint"},
         {"hip", "abdomen", "neck", "head", "lCollar", "rCollar"}, {}},
        {"toes without a Left Toes part", {"Left Toe", "rtoes"}, {"lToe", "rToe"}, {}},
        {"a name outside the table maps by itself", {"lShin", "rHand:3"}, {"lShin", "rHand"}, {}},
        {"aliases are case-sensitive", {"HIPS", "Lwrist"}, {"-", "-"}, {UnmappedText("HIPS"), UnmappedText("Lwrist")}},
        {"thumbs the figure lacks", {"lThumb"}, {"-"}, {UnmappedText("lThumb")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Map(c.joints), c.parts);
        EXPECT_EQ(ReportsWithoutBase(), c.reported);
    }
}

// The chest count starts again with each mapping.
TEST_F(BvhJointMappingTest, ChestOccurrencesAreCountedPerCall) {
    EXPECT_EQ(Map({"Chest", "Chest"}), (Names{"chest", "lCollar"}));
    EXPECT_EQ(Map({"Chest"}), (Names{"chest"}));
}

// Lookups by display name or by internal name without its suffix, the
// first actor of the list winning; a toes part of the long name first.
TEST_F(BvhJointMappingTest, LookupsBySuffixAndDisplayName) {
    auto* other = new Figure(scene_.get(), nullptr);
    // An earlier actor whose display name is the internal name of a later
    // one is found first.
    MakeFigure(other, {{"hip:1", nullptr, {}, {0, 1, 0}},
                       {"lToe", "hip:1", {}, {0, 0, 1}, "lForeArm"},
                       {"Left Toes", "hip:1", {}, {0, 0, 1}},
                       {"lForeArm", "hip:1", {}, {1, 0, 0}, "Forearm"}});
    EXPECT_EQ(Map({"hip:2", "Left Toe", "right toes", "lForeArm"}, other),
              (Names{"hip:1", "Left Toes", "-", "lToe"}));
    EXPECT_TRUE(ActorMatchesAnyName(other->FindActorByInternalName("hip:1"), "hip:7"));
    EXPECT_FALSE(ActorMatchesAnyName(other->FindActorByInternalName("hip:1"), "hi"));
}

// A localised part name maps through its canonical form, and an alias row
// looks up the localised form first.
TEST_F(BvhJointMappingTest, LocalisedNames) {
    SetLocalizedNameForTesting(1024, 7, "Linker Oberschenkel");
    Actor* thigh = Part("lThigh");
    EXPECT_EQ(Map({"Linker Oberschenkel", "LeftUpLeg"}), (Names{"lThigh", "lThigh"}));
    // The localised form is looked up before the canonical one.
    Part("rThigh")->SetDisplayName("Linker Oberschenkel", 0);
    EXPECT_EQ(Map({"LeftHip", "lThigh"}), (Names{"rThigh", "lThigh"}));
    EXPECT_NE(thigh, Part("rThigh"));
}

// Names longer than any name buffer are compared whole, and the report keeps
// its sentence in 255 characters, the name shortened in its middle.
TEST_F(BvhJointMappingTest, LongNamesAreComparedWhole) {
    const std::string padded = "hip:" + std::string(300, 'x') + ":1";
    const std::string longThigh = "lThigh:" + std::string(400, '7');
    EXPECT_EQ(Map({padded, longThigh}), (Names{"-", "lThigh"}));
    const std::vector<std::string> reports = ReportsWithoutBase();
    ASSERT_EQ(reports.size(), 1u);
    const std::string& report = reports[0];
    const std::string sentenceEnd = UnmappedText("").substr(UnmappedText("").find(" drives"));  // after the name
    EXPECT_EQ(report.size(), 255u);
    EXPECT_EQ(report.rfind("The BVH joint hip:xxx", 0), 0u) << report;
    EXPECT_NE(report.find("..."), std::string::npos) << report;
    ASSERT_GE(report.size(), sentenceEnd.size() + 2);
    EXPECT_EQ(report.substr(report.size() - sentenceEnd.size() - 2), ":1" + sentenceEnd) << report;
}

// A report's name goes in as text, never as a format.
TEST_F(BvhJointMappingTest, ReportTakesTheNameAsText) {
    EXPECT_EQ(Map({"%s%n%d"}), (Names{"-"}));
    EXPECT_EQ(ReportsWithoutBase(), (Names{UnmappedText("%s%n%d")}));
}

// Thousands of chest joints: three map, every further one is reported.
TEST_F(BvhJointMappingTest, ManyChestJoints) {
    const Names chests(2000, "Chest");
    const Names mapped = Map(chests);
    EXPECT_EQ(Names(mapped.begin(), mapped.begin() + 4), (Names{"chest", "lCollar", "rCollar", "-"}));
    EXPECT_EQ(std::count(mapped.begin(), mapped.end(), "-"), 1997);
    EXPECT_EQ(ReportsWithoutBase().size(), 1997u);
}

TEST_F(BvhJointMappingTest, QuietMappingReportsNothing) {
    EXPECT_EQ(Map({"Spine", "Chest"}, nullptr, true), (Names{"-", "chest"}));
    EXPECT_TRUE(sink_.texts.empty());
}

// Alignment of a joint to lShldr, whose rest direction is +x, with a bone
// direction turned by an angle about z: the alignment turns +x onto the bone
// (its x row is (cos a, sin a, 0)), except near 0 and near 180 degrees.
// The identity starts past cos a = 0.999 (2.5625 degrees) and cos a = -0.9
// (154.158 degrees); the rows at the boundaries lie about 1e-5 in cos a on
// either side, with bones 100 long so that the file's six decimals keep
// that apart. The turn takes its sine and cosine from the table, good to
// about 2e-4 at these angles.
TEST_F(BvhJointMappingTest, AlignmentTurnsThePartOntoTheBone) {
    const struct {
        const char* label;
        float degrees;
        bool identity;
        float length = 1.0f;
        float tolerance = 1e-4f;
    } cases[] = {
        {"30 degrees", 30.0f, false},
        {"2.5 degrees: dot above 0.999", 2.5f, true},
        {"2.7 degrees", 2.7f, false},
        {"154 degrees: dot above -0.9", 154.0f, false},
        {"155 degrees: dot below -0.9", 155.0f, true},
        {"2.55 degrees: dot 0.99901", 2.55f, true, 100.0f},
        {"2.575 degrees: dot 0.99899", 2.575f, false, 100.0f, 2e-4f},
        {"154.15 degrees: dot -0.89994", 154.15f, false, 100.0f, 2e-4f},
        {"154.17 degrees: dot -0.90009", 154.17f, true, 100.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const double a = c.degrees * 3.14159265358979323846 / 180.0;
        const Vec3 bone{static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0};
        const Vec3 offset{bone.x * c.length, bone.y * c.length, 0};
        BvhMotion motion;
        ASSERT_EQ(Read(motion, BvhText({{"LeftShoulder", -1, {}, "Xrotation", offset}}, {})), kBvhReadOk);
        motion.MapJointsToFigure(figure_, false);
        const BvhJoint* joint = motion.firstJoint;
        ASSERT_EQ(joint->mappedActor, Part("lShldr"));
        const Matrix4& m = joint->alignment;
        if (c.identity) {
            Matrix4 identity;
            MatIdentity(identity);
            for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], identity[i]) << i;
            continue;
        }
        EXPECT_NEAR(m[0], bone.x, c.tolerance);
        EXPECT_NEAR(m[1], bone.y, c.tolerance);
        EXPECT_NEAR(m[2], 0.0f, c.tolerance);
        Matrix4 product;
        MatMultiply(m, joint->alignmentInverse, product);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(product[i], i % 5 == 0 ? 1.0f : 0.0f, 1e-4f) << i;
    }
}

// The hip, feet, chest and head joints keep the identity whatever their
// bone direction, by name or by the part they drive.
TEST_F(BvhJointMappingTest, UnalignedJoints) {
    const Vec3 sideways{1, 0.5f, 0};
    for (const char* name : {"Hips", "hip", "LeftFoot", "lFoot", "Chest", "chest", "Head"}) {
        SCOPED_TRACE(name);
        BvhMotion motion;
        ASSERT_EQ(Read(motion, BvhText({{name, -1, {}, "Xrotation", sideways}}, {})), kBvhReadOk);
        motion.MapJointsToFigure(figure_, false);
        ASSERT_NE(motion.firstJoint->mappedActor, nullptr);
        EXPECT_EQ(motion.firstJoint->alignment[0], 1.0f);
        EXPECT_EQ(motion.firstJoint->alignment[1], 0.0f);
    }
    // Not unaligned: the abdomen (rest direction +y).
    BvhMotion motion;
    ASSERT_EQ(Read(motion, BvhText({{"Abdomen", -1, {}, "Xrotation", sideways}}, {})), kBvhReadOk);
    motion.MapJointsToFigure(figure_, false);
    EXPECT_NE(motion.firstJoint->alignment[1], 0.0f);
}

// The two real captures onto the standard figure.
TEST_F(BvhJointMappingTest, RealFilesMapAsPinned) {
    const Names expected = {"hip",    "-", "-",      "-",     "-",     "neck",  "-",     "head",
                            "rShldr", "-", "-",      "rHand", "lShldr", "-",    "-",     "lHand",
                            "rThigh", "-", "rFoot",  "-",     "lThigh", "-",    "lFoot", "-"};
    const Names unmapped = {"Spine", "Spine1", "Spine2", "Spine3", "Neck1", "RightArm", "RightForeArm",
                            "LeftArm", "LeftForeArm", "RightLeg", "RightToeBase", "LeftLeg", "LeftToeBase"};
    Names texts;
    for (const std::string& name : unmapped) texts.push_back(UnmappedText(name));
    for (const char* file : {"bvh_example.bvh", "standard_skeleton.bvh"}) {
        SCOPED_TRACE(file);
        BvhMotion motion;
        ASSERT_EQ(Read(motion, BvhFixtureText(file)), kBvhReadOk);
        sink_.texts.clear();
        motion.MapJointsToFigure(figure_, false);
        EXPECT_EQ(Mapping(motion), expected);
        EXPECT_EQ(sink_.texts, texts);
    }
}

// The figure's height: every end point below the actor, the actor's own
// included, at any depth.
TEST_F(BvhJointMappingTest, HeightRangeOfADeepChain) {
    BvhHeightRange range;
    WidenEndPointHeightRange(Part("hip"), &range);
    EXPECT_FLOAT_EQ(range.lowest, 0.0f);
    EXPECT_FLOAT_EQ(range.highest, 1.75f);

    auto* deep = new Figure(scene_.get(), nullptr);
    std::vector<BvhPartSpec> chain;
    std::vector<std::string> names;
    constexpr int kDepth = 5000;
    names.reserve(kDepth);
    for (int i = 0; i < kDepth; ++i) names.push_back("link" + std::to_string(i));
    for (int i = 0; i < kDepth; ++i)
        chain.push_back({names[static_cast<size_t>(i)].c_str(), i ? names[static_cast<size_t>(i - 1)].c_str() : nullptr,
                         {}, {0, static_cast<float>(i), 0}});
    MakeFigure(deep, chain);
    BvhHeightRange deepRange;
    WidenEndPointHeightRange(deep->FindActorByInternalName("link0"), &deepRange);
    EXPECT_EQ(deepRange.lowest, 0.0f);
    EXPECT_EQ(deepRange.highest, static_cast<float>(kDepth - 1));
}

}  // namespace
