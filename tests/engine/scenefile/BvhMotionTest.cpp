#include "engine/scenefile/BvhMotion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/math/MathStateTesting.h"
#include "engine/math/MatrixRotation.h"
#include "tests/engine/fileio/SceneTextTestSupport.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

// List 1031 with the reader's messages as "m<index>", those that carry a
// line number as "m<index> <line>".
std::vector<std::string> BvhMessages() {
    std::vector<std::string> texts(69);
    for (int index : {45, 46, 47, 48, 49}) texts[static_cast<size_t>(index - 1)] = "m" + std::to_string(index);
    for (int index : {65, 66, 68, 69}) texts[static_cast<size_t>(index - 1)] = "m" + std::to_string(index) + " %s";
    return texts;
}

std::string Fixture(const char* name) {
    std::ifstream in(std::string(VORIZ_TEST_DATA) + "/bvh/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Vector(const Vec3& v) {
    std::ostringstream out;
    out << "(" << v.x << "," << v.y << "," << v.z << ")";
    return out.str();
}

// Each joint as "name cN o(offset) e(end offset)", then "| F:" and the
// values of every frame row, all columns.
std::string Describe(const BvhMotion& motion) {
    std::ostringstream out;
    for (const BvhJoint* j = motion.firstJoint; j; j = j->next)
        out << (j == motion.firstJoint ? "" : "; ") << j->name << " c" << j->channelCount << " o" << Vector(j->offset)
            << " e" << Vector(j->endOffset);
    out << " | " << motion.frameCount << ":";
    for (int32_t f = 0; f < motion.frameCount; ++f) {
        out << " [";
        for (int32_t c = 0; c < motion.channelTotal; ++c) out << (c ? " " : "") << motion.FrameValue(f, c);
        out << "]";
    }
    return out.str();
}

// The channel names of a joint as letters: "P" or "R" and the axis.
std::string ChannelLetters(const BvhJoint& joint) {
    static const char* const kLetters[] = {"", "Px", "Py", "Pz", "Rx", "Ry", "Rz", "Sx", "Sy", "Sz", "A", "?"};
    std::string out;
    for (int32_t i = 0; i < joint.channelCount; ++i) out += kLetters[joint.Channel(i).kind];
    return out;
}

void ExpectMatrixNear(const Matrix4& actual, const Matrix4& expected, const char* label) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-4f) << label << " element " << i;
}

void ExpectVectorNear(const Vec3& actual, const Vec3& expected, float tolerance, const std::string& label) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << label;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << label;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << label;
}

BvhJoint* JointAt(BvhMotion& motion, int index) {
    BvhJoint* joint = motion.firstJoint;
    for (int i = 0; i < index && joint; ++i) joint = joint->next;
    return joint;
}

class BvhMotionTest : public SceneTextTest {
protected:
    void SetUp() override {
        SceneTextTest::SetUp();
        UseLists({{1031, BvhMessages()}});
    }
    // Reads text into motion (through a gzip file when packed); the status.
    int32_t Read(BvhMotion& motion, const std::string& text, bool packed = false) {
        StreamPtr stream(OpenStream(PutVoriz("motion" + std::to_string(files_++) + ".bvh", packed ? Gzip(text) : text)
                                        .c_str(),
                                    kStreamRead, 0));
        EXPECT_NE(stream, nullptr);
        return motion.Read(stream.get());
    }

    MathStateScope math_;  // the sine table of the rotations

private:
    int32_t files_ = 0;
};

// The two real captures, read plain and gzip-compressed. Both are Z-up
// files; the heights are the y range of the end points all the same.
TEST_F(BvhMotionTest, RealFilesReadAsPinned) {
    struct Row {
        const char* file;
        int32_t frames;
        std::vector<std::string> letters;  // channels of the first 12 joints, then the 20th
        Vec3 hipsEnd, headEnd, rightHandRest, leftToeEndPoint;
        float lowest, highest;
        std::vector<float> firstValues, lastValues;  // columns 0-5 and 72-74
    };
    const std::string xzy = "RxRzRy", zyx = "RzRyRx";
    const Row rows[] = {
        {"bvh_example.bvh", 75,
         {"PxPyPzRxRzRy", xzy, xzy, xzy, xzy, xzy, xzy, xzy, "RyRzRx", xzy, zyx, xzy, "RxRyRz"},
         {-3.94455f, 0, 0}, {0, 0, 3.54916f}, {27.19566f, -1.16132f, 21.73431f}, {-3.94455f, 8.27936f, -33.7392f},
         -1.20342f, 8.36694f,
         {-0.8231f, -10.8992f, 36.4219f, 0.8701f, -2.6197f, -3.0713f, -6.0693f, 0, 0},
         {-0.6712f, -14.3826f, 36.1132f, -1.4873f, 33.1714f, -0.6577f, -7.1293f, 0, 0}},
        {"standard_skeleton.bvh", 1,
         {"PxPyPzRzRyRx", zyx, zyx, zyx, zyx, zyx, zyx, zyx, zyx, zyx, zyx, zyx, zyx},
         {-3.74f, 0, 0}, {0, 0, 3.5f}, {25.97f, -1.42f, 19.39f}, {-3.74f, 7.56f, -31.33f},
         -1.44f, 7.61f,
         {0, 0, 0, 0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    const char* const names[] = {"Hips", "Spine", "Spine1", "Spine2", "Spine3", "Neck", "Neck1", "Head",
                                 "RightShoulder", "RightArm", "RightForeArm", "RightHand", "LeftShoulder",
                                 "LeftArm", "LeftForeArm", "LeftHand", "RightUpLeg", "RightLeg", "RightFoot",
                                 "RightToeBase", "LeftUpLeg", "LeftLeg", "LeftFoot", "LeftToeBase"};
    for (const Row& row : rows) {
        for (bool packed : {false, true}) {
            SCOPED_TRACE(std::string(row.file) + (packed ? " gzip" : " plain"));
            BvhMotion motion;
            ASSERT_EQ(Read(motion, Fixture(row.file), packed), kBvhReadOk);
            EXPECT_TRUE(sink_.texts.empty());
            sink_.texts.clear();
            int32_t count = 0;
            for (BvhJoint* j = motion.firstJoint; j; j = j->next) EXPECT_STREQ(j->name, names[count++]);
            EXPECT_EQ(count, 24);
            EXPECT_EQ(motion.channelTotal, 75);
            EXPECT_EQ(motion.frameCount, row.frames);
            EXPECT_FLOAT_EQ(motion.frameTime, 1.0f / 30.0f) << "the Frame Time line is not kept";
            for (size_t i = 0; i < row.letters.size(); ++i) {
                const int joint = i < 12 ? static_cast<int>(i) : 19;
                EXPECT_EQ(ChannelLetters(*JointAt(motion, joint)), row.letters[i]) << names[joint];
            }
            // The root's end offset is its last child's offset; the head's
            // comes from its End Site.
            ExpectVectorNear(JointAt(motion, 0)->endOffset, row.hipsEnd, 1e-5f, "hips end offset");
            ExpectVectorNear(JointAt(motion, 7)->endOffset, row.headEnd, 1e-5f, "head end offset");
            ExpectVectorNear(JointAt(motion, 11)->position, row.rightHandRest, 1e-4f, "right hand rest");
            ExpectVectorNear(JointAt(motion, 23)->endPoint, row.leftToeEndPoint, 1e-4f, "left toe end point");
            EXPECT_NEAR(motion.lowestEndPointHeight, row.lowest, 1e-5f);
            EXPECT_NEAR(motion.highestEndPointHeight, row.highest, 1e-5f);
            const int32_t columns[] = {0, 1, 2, 3, 4, 5, 72, 73, 74};
            for (int i = 0; i < 9; ++i) {
                EXPECT_FLOAT_EQ(motion.FrameValue(0, columns[i]), row.firstValues[static_cast<size_t>(i)]);
                EXPECT_FLOAT_EQ(motion.FrameValue(row.frames - 1, columns[i]), row.lastValues[static_cast<size_t>(i)]);
            }
        }
    }
}

// All values of the standard skeleton's one frame are 0, so every world
// position and end point is its rest one.
TEST_F(BvhMotionTest, StandardSkeletonFrameOneIsItsRestPose) {
    BvhMotion motion;
    ASSERT_EQ(Read(motion, Fixture("standard_skeleton.bvh")), kBvhReadOk);
    std::vector<Vec3> rest, restEnds;
    for (BvhJoint* j = motion.firstJoint; j; j = j->next) {
        rest.push_back(j->position);
        restEnds.push_back(j->endPoint);
    }
    motion.SetFrame(1);
    motion.ComputeJointTransforms();
    size_t i = 0;
    for (BvhJoint* j = motion.firstJoint; j; j = j->next, ++i) {
        ExpectVectorNear(j->position, rest[i], 1e-4f, j->name);
        ExpectVectorNear(j->endPoint, restEnds[i], 1e-4f, std::string(j->name) + " end");
    }
}

// Small texts: what the reader makes of each, its status and its reports.
TEST_F(BvhMotionTest, InlineTextsTable) {
    const std::string name1100(1100, 'n');
    const std::string head = "HIERARCHY\nROOT Hips\n{\n\tOFFSET 1 2 3\n\tCHANNELS 2 Xposition Yposition\n"
                             "\tEnd Site\n\t{\n\t\tOFFSET 0 1 0\n\t}\n}\nMOTION\n";
    const std::string hips = "Hips c2 o(1,2,3) e(0,1,0)";
    struct Row {
        const char* label;
        std::string text;
        int32_t status;
        std::vector<std::string> messages;
        std::string expected;  // Describe
    };
    const Row rows[] = {
        {"plain", head + "Frames: 2\nFrame Time: 0.01\n1 2\n3 4\n", kBvhReadOk, {}, hips + " | 2: [1 2] [3 4]"},
        {"brace and End Site on the keyword lines",
         "ROOT Hips {\nOFFSET 1 2 3\nCHANNELS 2 Xposition Yposition\nEnd Site { OFFSET 0 1 0 }\n}\n"
         "Frames: 1\nFrame Time: 0.01\n5 6\n",
         kBvhReadOk, {}, hips + " | 1: [5 6]"},
        {"CR LF and tabs",
         "HIERARCHY\r\nROOT\tHips\r\n{\r\n\tOFFSET\t1\t2\t3\r\n\tCHANNELS\t2\tXposition\tYposition\r\n"
         "\tEnd Site\r\n\t{\r\n\t\tOFFSET 0\t1 0\r\n\t}\r\n}\r\nMOTION\r\nFrames:\t1\r\nFrame Time: 1\r\n7\t8\r\n",
         kBvhReadOk, {}, hips + " | 1: [7 8]"},
        {"no Frame Time line", head + "Frames: 2\n1 2\n3 4\n", kBvhReadOk, {}, hips + " | 2: [1 2] [3 4]"},
        {"last line without its line end", head + "Frames: 2\nFrame Time: 1\n1 2\n3 4", kBvhReadOk, {},
         hips + " | 2: [1 2] [3 4]"},
        // A word without a number reads 0 and is reported once a file; the
        // words after it are read.
        {"frame lines too short or with words that are no number",
         head + "Frames: 4\nFrame Time: 1\n1\nx 2\n3 inf\nnan 4\n", kBvhReadOk, {"m49", "m68 15"},
         hips + " | 4: [1 0] [0 2] [3 0] [0 4]"},
        // atof in the "C" locale: the number at the word's start, hex and
        // exponents included.
        {"frame words read as atof reads them",
         "ROOT A\nCHANNELS 7 Xposition Yposition Zposition Xrotation Yrotation Zrotation Ascale\nFrames: 2\n"
         "1.5abc 2E+1 abc -0.5 0x10 .5e1x 7,5\n1e999 -2. +3 4e 5e-1 6 7\n",
         kBvhReadOk, {"m68 4"}, "A c7 o(0,0,0) e(0,0,0) | 2: [1.5 20 0 -0.5 16 5 7] [0 -2 3 4 0.5 6 7]"},
        {"surplus values ignored", head + "Frames: 1\nFrame Time: 1\n1 2 3 4\n", kBvhReadOk, {},
         hips + " | 1: [1 2]"},
        {"Frames: without a number", head + "Frames:\n1 2\n", kBvhReadBadFrameCount, {"m65 12"}, hips + " | 0:"},
        // A negative count is reported and reads no frame; reading goes on.
        {"Frames: negative", head + "Frames: -5\n1 2\nROOT Two\n", kBvhReadOk, {"m69 12"},
         hips + "; Two c0 o(0,0,0) e(0,0,0) | 0:"},
        {"Frames: huge", head + "Frames: 99999999999\nFrame Time: 1\n1 2\n3 4\n", kBvhReadTruncated, {"m48"},
         hips + " | 2: [1 2] [3 4]"},
        {"Frames: 0 keeps the next line", head + "Frames: 0\nROOT Two\n", kBvhReadOk, {},
         hips + "; Two c0 o(0,0,0) e(0,0,0) | 0:"},
        {"OFFSET, CHANNELS and End before ROOT",
         "OFFSET 1 2 3\nCHANNELS 1 Xposition\nEnd Site\nROOT A\nOFFSET 4 5 6\n}\n", kBvhReadOk,
         {"m66 1", "m66 2", "m66 3"}, "A c0 o(4,5,6) e(0,0,0) | 0:"},
        {"OFFSET with two numbers, no End Site", "ROOT A\nOFFSET 1 2\n}\n", kBvhReadOk, {},
         "A c0 o(1,2,0) e(0,0,0) | 0:"},
        {"no OFFSET line", "ROOT A\n{\nJOINT B\n{\n}\n}\n", kBvhReadOk, {},
         "A c0 o(0,0,0) e(0,0,0); B c0 o(0,0,0) e(0,0,0) | 0:"},
        // The line after the brace is the End Site's offset line whatever it
        // holds, and the line after that its closing brace.
        {"a joint in the End Site's offset line", "ROOT A\nEnd Site\n{\nJOINT B\nOFFSET 1 1 1\n}\n}\n", kBvhReadOk,
         {"m47"}, "A c0 o(0,0,0) e(0,0,0) | 0:"},
        // A brace in place of the offset line closes the End Site.
        {"End Site closed without OFFSET", "ROOT A\nEnd Site\n{\n}\nOFFSET 1 2 3\n", kBvhReadOk, {"m47"},
         "A c0 o(1,2,3) e(0,0,0) | 0:"},
        {"End Site without its brace", "ROOT A\nEnd Site\nOFFSET 0 1 0\n}\nOFFSET 1 2 3\n", kBvhReadOk, {},
         "A c0 o(1,2,3) e(0,1,0) | 0:"},
        {"End Site offset line with four numbers", "ROOT A\nEnd Site { OFFSET 0 1 0 9\n}\nOFFSET 1 2 3\n", kBvhReadOk,
         {}, "A c0 o(1,2,3) e(0,1,0) | 0:"},
        {"CHANNELS with fewer names than its count", "ROOT A\nCHANNELS 2000000000 Xposition Zrotation\n",
         kBvhReadOk, {"m46"}, "A c2 o(0,0,0) e(0,0,0) | 0:"},
        {"CHANNELS without a count", "ROOT A\nCHANNELS Xposition\n", kBvhReadOk, {"m46"},
         "A c0 o(0,0,0) e(0,0,0) | 0:"},
        {"ROOT without a name", "ROOT {\nOFFSET 1 2 3\n", kBvhReadNoName, {"m65 1"}, " | 0:"},
        {"name of 1,100 characters", "ROOT " + name1100 + "\n", kBvhReadOk, {},
         std::string(1023, 'n') + " c0 o(0,0,0) e(0,0,0) | 0:"},
        {"line over the limit", "ROOT A\n" + std::string(kBvhLineLimit + 1, 'x') + "\nROOT B\n",
         kBvhReadLineTooLong, {"m65 2"}, "A c0 o(0,0,0) e(0,0,0) | 0:"},
        {"line at the limit", "ROOT A\n" + std::string(kBvhLineLimit, 'x') + "\nROOT B\n", kBvhReadOk, {},
         "A c0 o(0,0,0) e(0,0,0); B c0 o(0,0,0) e(0,0,0) | 0:"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        sink_.texts.clear();
        BvhMotion motion;
        EXPECT_EQ(Read(motion, row.text), row.status);
        EXPECT_EQ(sink_.texts, row.messages);
        EXPECT_EQ(Describe(motion), row.expected);
        EXPECT_FLOAT_EQ(motion.frameTime, 1.0f / 30.0f) << "a Frame Time line changes nothing";
    }
}

// A frame line of 25,000 characters (5,000 values), longer than any piece
// the stream hands out at once, is one frame.
TEST_F(BvhMotionTest, LongFrameLineIsReadWhole) {
    std::string text = "ROOT A\nCHANNELS 5000";
    for (int i = 0; i < 5000; ++i) text += " Yposition";
    text += "\nFrames: 2\nFrame Time: 1\n";
    for (int f = 0; f < 2; ++f) {
        for (int i = 0; i < 5000; ++i) text += std::to_string(1000 + i + f) + " ";
        text += "\n";
    }
    BvhMotion motion;
    ASSERT_EQ(Read(motion, text), kBvhReadOk);
    EXPECT_TRUE(sink_.texts.empty());
    ASSERT_EQ(motion.frameCount, 2) << "a cut line would have shifted the frames";
    EXPECT_EQ(motion.FrameValue(0, 0), 1000.0f);
    EXPECT_EQ(motion.FrameValue(0, 4999), 5999.0f);
    EXPECT_EQ(motion.FrameValue(1, 4999), 6000.0f);
}

// A chain of nested joints as deep as a file makes it (a generated rope or
// tail) is read whole, each joint under the one before it, and both
// transform passes run on an 8 MB stack. Every joint has the offset
// (0, 1, 0) and the value 1 on its Yposition channel, and the last one an
// End Site (0, 1, 0): at rest joint k stands at y = k + 1; in the frame
// every joint lifts by 2, so the last end point stands at 2n + 1. With the
// middle joint m mapped, the last joint's relative transform chains the
// local transforms (a lift of 1 each) of the joints below m: n - 1 - m.
TEST_F(BvhMotionTest, DeepNestingIsReadWhole) {
    for (const int depth : {300, 10000}) {
        SCOPED_TRACE(depth);
        sink_.texts.clear();
        std::string text = "HIERARCHY\n";
        for (int i = 0; i < depth; ++i)
            text += (i ? "JOINT J" : "ROOT J") + std::to_string(i) + "\n{\nOFFSET 0 1 0\nCHANNELS 1 Yposition\n";
        text += "End Site\n{\nOFFSET 0 1 0\n}\n";
        for (int i = 0; i < depth; ++i) text += "}\n";
        text += "MOTION\nFrames: 1\nFrame Time: 0.04\n";
        for (int i = 0; i < depth; ++i) text += "1 ";
        text += "\n";
        const std::string path = PutVoriz("deep" + std::to_string(depth) + ".bvh", text);
        RunWithStack(kEightMegabyteStack, [&] {
            BvhMotion motion;
            StreamPtr stream(OpenStream(path.c_str(), kStreamRead, 0));
            ASSERT_NE(stream, nullptr);
            ASSERT_EQ(motion.Read(stream.get()), kBvhReadOk);
            EXPECT_TRUE(sink_.texts.empty());
            int count = 0;
            BvhJoint* middle = nullptr;
            for (BvhJoint* j = motion.firstJoint; j; j = j->next, ++count) {
                ASSERT_EQ(j->name, "J" + std::to_string(count));
                ASSERT_EQ(j->parent, j->previous) << j->name;
                ASSERT_FLOAT_EQ(j->position.y, static_cast<float>(count + 1)) << j->name;
                if (count == depth / 2) middle = j;
            }
            ASSERT_EQ(count, depth);
            EXPECT_EQ(motion.frameCount, 1);
            EXPECT_FLOAT_EQ(motion.highestEndPointHeight, static_cast<float>(depth + 1));
            middle->mappedActor = reinterpret_cast<Actor*>(&motion);  // never looked at
            motion.SetFrame(1);
            motion.ComputeJointTransforms();
            motion.ComputeRelativeTransforms();
            EXPECT_FLOAT_EQ(motion.lastJoint->endPoint.y, static_cast<float>(2 * depth + 1));
            EXPECT_FLOAT_EQ(motion.lastJoint->relativeTransform[13], static_cast<float>(depth - 1 - depth / 2));
            EXPECT_FLOAT_EQ(middle->next->relativeTransform[13], 1.0f) << "below a mapped joint: its own local";
            EXPECT_FLOAT_EQ(middle->relativeTransform[13], static_cast<float>(depth / 2 + 1));
            motion.FreeJoints();
            EXPECT_EQ(motion.firstJoint, nullptr);
        });
    }
}

// The offset line of an End Site spelled "offset" or "Offset" (as some
// exporters write it) is reported, still gives the end offset, and the
// End Site's closing brace stays its own: the tree is the same as with
// "OFFSET". A brace in place of the offset line closes an End Site without
// one. By hand: the root's end offset is its last child's offset, RightLeg's
// (-1, 0, 0); each leg ends 2 below it.
TEST_F(BvhMotionTest, EndSiteOffsetLineInAnyCaseKeepsTheTree) {
    const struct {
        const char* offsetLine;
        std::vector<std::string> messages;
        const char* legEnd;
    } cases[] = {
        {"OFFSET 0 -2 0", {}, "(0,-2,0)"},
        {"offset 0 -2 0", {"m47", "m47"}, "(0,-2,0)"},
        {"Offset 0 -2 0", {"m47", "m47"}, "(0,-2,0)"},
        {nullptr, {"m47", "m47"}, "(0,0,0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offsetLine ? c.offsetLine : "no offset line");
        sink_.texts.clear();
        const std::string endSite =
            std::string("\t\tEnd Site\n\t\t{\n") + (c.offsetLine ? std::string("\t\t\t") + c.offsetLine + "\n" : "") +
            "\t\t}\n";
        const std::string text = "HIERARCHY\nROOT Hips\n{\n\tOFFSET 0 0 0\n\tCHANNELS 1 Xposition\n"
                                 "\tJOINT LeftLeg\n\t{\n\t\tOFFSET 1 0 0\n\t\tCHANNELS 1 Xrotation\n" + endSite +
                                 "\t}\n\tJOINT RightLeg\n\t{\n\t\tOFFSET -1 0 0\n\t\tCHANNELS 1 Xrotation\n" + endSite +
                                 "\t}\n}\nMOTION\nFrames: 1\nFrame Time: 0.04\n1 2 3\n";
        BvhMotion motion;
        ASSERT_EQ(Read(motion, text), kBvhReadOk);
        EXPECT_EQ(sink_.texts, c.messages);
        const std::string leg = std::string(" c1 o(1,0,0) e") + c.legEnd;
        EXPECT_EQ(Describe(motion), "Hips c1 o(0,0,0) e(-1,0,0); LeftLeg" + leg + "; RightLeg c1 o(-1,0,0) e" +
                                        c.legEnd + " | 1: [1 2 3]");
        EXPECT_EQ(JointAt(motion, 1)->parent, motion.firstJoint);
        EXPECT_EQ(JointAt(motion, 2)->parent, motion.firstJoint);
    }
}

TEST_F(BvhMotionTest, SetFrameClampsToTheFramesRead) {
    BvhMotion motion;
    ASSERT_EQ(Read(motion, "ROOT A\nCHANNELS 1 Xposition\nFrames: 3\n10\n20\n30\n"), kBvhReadOk);
    const struct {
        int32_t number, frame;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {-5, 0}, {INT32_MAX, 2}, {INT32_MIN, 0}};
    for (const auto& c : cases) {
        motion.SetFrame(c.number);
        EXPECT_EQ(motion.currentFrame, c.frame) << c.number;
    }
    motion.SetFrame(3);
    motion.ComputeJointTransforms();
    EXPECT_FLOAT_EQ(motion.firstJoint->localTransform[12], 30.0f);
}

// A motion without frames: every number selects frame 0, and the
// transforms take every value as 0.
TEST_F(BvhMotionTest, MotionWithoutFrames) {
    BvhMotion motion;
    ASSERT_EQ(Read(motion, "ROOT A\nOFFSET 1 2 3\nCHANNELS 2 Xposition Zrotation\nEnd Site\n{\nOFFSET 0 4 0\n}\n}\n"),
              kBvhReadOk);
    ASSERT_EQ(motion.frameCount, 0);
    for (int32_t number : {0, 1, 7}) {
        motion.SetFrame(number);
        EXPECT_EQ(motion.currentFrame, 0);
        motion.ComputeJointTransforms();
        motion.ComputeRelativeTransforms();
    }
    ExpectVectorNear(motion.firstJoint->position, {1, 2, 3}, 0, "position");
    ExpectVectorNear(motion.firstJoint->endPoint, {1, 6, 3}, 0, "end point");
}

TEST_F(BvhMotionTest, RootWithTwoChildrenTakesTheSecondOffset) {
    BvhMotion motion;
    ASSERT_EQ(Read(motion, "ROOT R\n{\nOFFSET 0 0 0\nJOINT A\n{\nOFFSET 1 0 0\n}\nJOINT B\n{\nOFFSET 0 2 0\n}\n}\n"),
              kBvhReadOk);
    ExpectVectorNear(motion.firstJoint->endOffset, {0, 2, 0}, 0, "end offset");
    ExpectVectorNear(motion.firstJoint->endPoint, {0, 2, 0}, 0, "end point");
    EXPECT_EQ(JointAt(motion, 2)->parent, motion.firstJoint);
}

// The axis mode exchanges the file's X and Z: offsets become (-z, y, x), a
// "Zrotation" turns about x by minus its value, and the X and Z channel
// names exchange their kinds, while the scales stay on their own axes.
TEST_F(BvhMotionTest, AxisMode) {
    BvhMotion motion;
    motion.axisMode = 1;
    ASSERT_EQ(Read(motion, "ROOT A\nOFFSET 1 2 3\nCHANNELS 2 Zrotation Xposition\nFrames: 1\n10 5\n"), kBvhReadOk);
    ExpectVectorNear(motion.firstJoint->offset, {-3, 2, 1}, 0, "offset");
    EXPECT_EQ(ChannelLetters(*motion.firstJoint), "RxPz");
    motion.SetFrame(1);
    motion.ComputeJointTransforms();
    Matrix4 expected;
    MatRotateAxis('x', -10 * kDegToRad, expected);
    expected[14] = 5;  // "Xposition" sets z
    ExpectMatrixNear(motion.firstJoint->localTransform, expected, "local");

    const struct {
        uint8_t axisMode;
        const char* letters;
    } kinds[] = {{0, "PxPyPzRxRyRzSxSySzA?"}, {1, "PzPyPxRzRyRxSzSySxA?"}};
    for (const auto& k : kinds) {
        BvhMotion scaled;
        scaled.axisMode = k.axisMode;
        ASSERT_EQ(Read(scaled, "ROOT S\nCHANNELS 10 Xposition Yposition Zposition Xrotation Yrotation Zrotation "
                               "Xscale Yscale Zscale Ascale\nCHANNELS 1 Wobble\nFrames: 1\n0 0 0 0 0 0 2 3 4 9 9\n"),
                  kBvhReadOk);
        EXPECT_EQ(ChannelLetters(*scaled.firstJoint), k.letters);
        scaled.SetFrame(1);
        scaled.ComputeJointTransforms();
        const Matrix4& local = scaled.firstJoint->localTransform;
        EXPECT_FLOAT_EQ(local[0], 2.0f) << int(k.axisMode);
        EXPECT_FLOAT_EQ(local[5], 3.0f) << int(k.axisMode);
        EXPECT_FLOAT_EQ(local[10], 4.0f) << int(k.axisMode);
    }
}

// "Zrotation Xrotation Yrotation": R = Ry x Rx x Rz, so a point turns about
// y first. "Ascale" and unknown names take their value and do nothing.
TEST_F(BvhMotionTest, RotationOrderAndInertChannels) {
    BvhMotion motion;
    ASSERT_EQ(Read(motion, "ROOT A\nOFFSET 0 0 0\nCHANNELS 6 Zrotation Xrotation Ascale Yrotation Foo Yposition\n"
                           "Frames: 1\n10 20 5 30 6 7\n"),
              kBvhReadOk);
    motion.SetFrame(1);
    motion.ComputeJointTransforms();
    Matrix4 rx, ry, rz, expected;
    MatRotateAxis('x', 20 * kDegToRad, rx);
    MatRotateAxis('y', 30 * kDegToRad, ry);
    MatRotateAxis('z', 10 * kDegToRad, rz);
    MatMultiply(ry, rx, expected);
    MatMultiply(expected, rz, expected);
    expected[13] = 7;
    ExpectMatrixNear(motion.firstJoint->localTransform, expected, "Ry x Rx x Rz");

    // Worked by hand: (1, 0, 0) turned 90 degrees about y goes to (0, 0, -1),
    // and then 90 about z leaves it there; turned about z first it would go
    // to (0, 1, 0).
    BvhMotion order;
    ASSERT_EQ(Read(order, "ROOT A\nCHANNELS 2 Zrotation Yrotation\nEnd Site\n{\nOFFSET 1 0 0\n}\nFrames: 1\n90 90\n"),
              kBvhReadOk);
    order.SetFrame(1);
    order.ComputeJointTransforms();
    ExpectVectorNear(order.firstJoint->endPoint, {0, 0, -1}, 1e-3f, "end point");
}

// Relative transforms: an unmapped chain is folded into the next mapped
// joint below it. Chain R(mapped) - A - B - C(mapped) - D, translations
// only, so a fold is a sum; A also turns 90 degrees about z, which carries
// B's and C's translations (1, 0, 0) to (0, 1, 0).
TEST_F(BvhMotionTest, RelativeTransformsFoldUnmappedChains) {
    BvhMotion motion;
    ASSERT_EQ(Read(motion, "ROOT R\n{\nCHANNELS 1 Xposition\nJOINT A\n{\nCHANNELS 2 Zposition Zrotation\n"
                           "JOINT B\n{\nCHANNELS 1 Xposition\nJOINT C\n{\nCHANNELS 1 Xposition\n"
                           "JOINT D\n{\nCHANNELS 1 Yposition\n}\n}\n}\n}\n}\nFrames: 1\n100 5 90 1 1 3\n"),
              kBvhReadOk);
    Actor* const mapped = reinterpret_cast<Actor*>(&motion);  // never looked at
    BvhJoint* r = JointAt(motion, 0);
    BvhJoint* a = JointAt(motion, 1);
    BvhJoint* b = JointAt(motion, 2);
    BvhJoint* c = JointAt(motion, 3);
    BvhJoint* d = JointAt(motion, 4);
    r->mappedActor = mapped;
    c->mappedActor = mapped;
    motion.SetFrame(1);
    motion.ComputeJointTransforms();
    motion.ComputeRelativeTransforms();
    auto translation = [](const BvhJoint* j) {
        return Vec3{j->relativeTransform[12], j->relativeTransform[13], j->relativeTransform[14]};
    };
    ExpectVectorNear(translation(r), {100, 0, 0}, 1e-4f, "R keeps its local");
    ExpectVectorNear(translation(a), {0, 0, 5}, 1e-4f, "A: parent R is mapped");
    ExpectVectorNear(translation(b), {0, 1, 5}, 1e-3f, "B folds A");
    ExpectVectorNear(translation(c), {0, 2, 5}, 1e-3f, "C folds B and A");
    ExpectVectorNear(translation(d), {0, 3, 0}, 1e-4f, "D: parent C is mapped");
}

// Reading into a motion that has joints appends to its list; each read
// starts outside every joint.
TEST_F(BvhMotionTest, SecondReadAppends) {
    BvhMotion motion;
    ASSERT_EQ(Read(motion, "ROOT A\n{\nCHANNELS 1 Xposition\n"), kBvhReadOk);
    ASSERT_EQ(Read(motion, "ROOT B\nCHANNELS 1 Yposition\nFrames: 1\n1 2\n"), kBvhReadOk);
    EXPECT_EQ(Describe(motion), "A c1 o(0,0,0) e(0,0,0); B c1 o(0,0,0) e(0,0,0) | 1: [1 2]");
    EXPECT_EQ(JointAt(motion, 1)->parent, nullptr);
    motion.FreeJoints();
    EXPECT_EQ(motion.firstJoint, nullptr);
    EXPECT_EQ(motion.lastJoint, nullptr);
}

TEST_F(BvhMotionTest, NullStream) {
    BvhMotion motion;
    EXPECT_EQ(motion.Read(nullptr), kBvhReadNoStream);
    EXPECT_EQ(motion.firstJoint, nullptr);
    EXPECT_TRUE(sink_.texts.empty());
}

// A hostile frame count allocates nothing ahead, and short lines on many
// channels keep only the values they give: the rows hold what was read.
TEST_F(BvhMotionTest, HostileCountsAllocateOnlyWhatIsRead) {
    std::string text = "ROOT A\nCHANNELS 100000";
    for (int i = 0; i < 100000; ++i) text += " Xposition";
    text += "\nFrames: 2147483647\n";
    // 20,000 frames of no values: padded to full rows they would take 8 GB.
    text += std::string(20000, '\n');
    BvhMotion motion;
    EXPECT_EQ(Read(motion, text), kBvhReadTruncated);
    EXPECT_EQ(motion.frameCount, 20000);
    EXPECT_EQ(motion.FrameValue(19999, 99999), 0.0f);
    EXPECT_EQ(sink_.texts.size(), 20001u);  // one m49 a line, then m48
    EXPECT_EQ(sink_.texts.back(), "m48");
}

}  // namespace
