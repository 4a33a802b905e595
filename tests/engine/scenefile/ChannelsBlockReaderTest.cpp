/*
 * Checks how a channels block of a scene file turns into an actor's channels, what it leaves in
 * the shared file-io state, and what happens to rotations afterwards. Most tests write small
 * sections as text, read them with Read under an option word, then look the channels up by actor
 * and name; the first also calls ReadChannelsBlock directly. The rotation tests follow one path:
 * rotate blocks fill LoadedRotationOrder, and that record is then compared with the actor's own
 * order or converted for a camera. Both the record and the range of key frames read are global, so
 * the order of reads and range resets inside a test matters.
 */
#include "engine/scenefile/ChannelsBlockReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/actors/ActorRecipes.h"
#include "engine/figures/Camera.h"
#include "engine/figures/Light.h"
#include "engine/fileio/KeywordReader.h"
#include "engine/math/Matrix4.h"
#include "engine/math/MatrixRotation.h"
#include "engine/scene/TypeCode.h"
#include "tests/engine/scenefile/ChannelTestSupport.h"

namespace {

// Adds text builders for rotate blocks and their keys, and a view of the rotation record. The
// record belongs to the global file-io state, so it shows what the latest read left there.
class ChannelsBlockTest : public ChannelFileTest {
protected:
    const int32_t* Record() const { return GetFileIoState().LoadedRotationOrder; }
    // The blocks are written in argument order, which is what sets the file's rotation order; each
    // body goes with the keyword in the same position, not with a fixed axis.
    static std::string Rotations(const char* first, const char* second, const char* third, const std::string& body1 = "",
                                 const std::string& body2 = "", const std::string& body3 = "") {
        auto block = [](const char* keyword, const std::string& body) {
            // Index 6 is the axis letter after "rotate", so the keyword must have that form:
            // "rotateY" gives 'Y', lowered to the channel name "y".
            const std::string name(1, keyword[6] + ('a' - 'A'));  // "x", "y" or "z"
            return Block(keyword, name, body);
        };
        return block(first, body1) + block(second, body2) + block(third, body3);
    }
    static std::string Keys(float at0, float at10) {
        return "\t\t\tkeys\n\t\t\t\t{\n\t\t\t\tk 0 " + std::to_string(at0) + "\n\t\t\t\tk 10 " + std::to_string(at10) +
               "\n\t\t\t\t}";
    }
};

// The two option words differ only in the bit 0x400000, so that bit alone decides between the two
// keywords.
TEST_F(ChannelsBlockTest, OptionPicksChannelsOrIkChannels) {
    auto* actor = AddUniverseActor<BodyPartActor>(*scene_, "a");
    KeywordReader outer;
    outer.scene = scene_.get();
    outer.SetCurrentObject(static_cast<SceneObject*>(actor));
    struct Case {
        const char* label;
        uint32_t options;
        const char* keyword;
        bool read;
    } cases[] = {
        {"channels, bit clear", 0x20, "channels", true},
        {"ikchannels, bit clear", 0x20, "ikchannels", false},
        {"channels, bit set", 0x400020, "channels", false},
        {"ikchannels, bit set", 0x400020, "ikchannels", true},
    };
    // Every case reads a channel of a new name (r0 to r3), since all share one actor and a channel
    // made by an earlier case would otherwise satisfy the lookup.
    int32_t n = 0;
    for (const Case& c : cases) {
        GetFileIoState().SceneFileOptions = c.options;
        const std::string name = "r" + std::to_string(n++);
        // The word after the closing brace is a marker: it is the next token only if the reader
        // stopped exactly at the end of the block.
        StreamPtr s = Over("{\n rotateX " + name + "\n {\n initValue 1\n }\n }\nnext");
        EXPECT_EQ(ReadChannelsBlock(s.get(), &outer, c.keyword, nullptr, nullptr), nullptr) << c.label;
        EXPECT_EQ(actor->FindChannelByName(name.c_str()) != nullptr, c.read) << c.label;
        char token[16];
        ASSERT_TRUE(s->ReadToken(token, sizeof token)) << c.label;
        EXPECT_STREQ(token, "next") << c.label << ": the block is consumed either way";
    }
    // Without an actor nothing is read.
    KeywordReader empty;
    GetFileIoState().SceneFileOptions = 0x20;
    StreamPtr s = Over("{ rotateX q { } }");
    EXPECT_EQ(ReadChannelsBlock(s.get(), &empty, "channels", nullptr, nullptr), nullptr);
    char token[16];
    ASSERT_TRUE(s->ReadToken(token, sizeof token));
    // The opening brace is still there, so with no current object the reader returns before taking
    // anything from the stream.
    EXPECT_STREQ(token, "{");

    // Both forms in one section: only the chosen one applies.
    ASSERT_EQ(Read("actor b\n{\nikchannels\n{\n" + Block("taperX", "ik", "") + "}\nchannels\n{\n" +
                   Block("taperX", "plain", "") + "}\n}\n"),
              0);
    EXPECT_NE(FindChannel("b", "plain"), nullptr);
    EXPECT_EQ(FindChannel("b", "ik"), nullptr);
}

// An "ikchannels" list makes no channel in these sections whichever way the option bit stands,
// unlike in actor sections. The option word is part of the names (cam32, then cam4194336), so the
// second pass makes new objects.
TEST_F(ChannelsBlockTest, CameraAndLightSectionsTakeChannelsOnly) {
    for (uint32_t options : {0x20u, 0x400020u}) {
        SCOPED_TRACE(options);
        const std::string cam = "cam" + std::to_string(options);
        ASSERT_EQ(Read(Section("camera", cam, Block("taperX", "t", ""), "ikchannels") +
                           Section("light", "lamp" + std::to_string(options), Block("taperX", "t", ""), "ikchannels"),
                       options),
                  0);
        EXPECT_EQ(FindChannel(cam.c_str(), "t"), nullptr);
        EXPECT_EQ(FindChannel(("lamp" + std::to_string(options)).c_str(), "t"), nullptr);
    }
    ASSERT_EQ(Read(Section("camera", "cam", Block("taperX", "t", "initValue 2")) +
                   Section("light", "lamp", Block("taperY", "t", "initValue 3"))),
              0);
    ASSERT_NE(FindChannel("cam", "t"), nullptr);
    EXPECT_EQ(FindChannel("cam", "t")->initValue, 2.0f);
    ASSERT_NE(FindChannel("lamp", "t"), nullptr);
    EXPECT_EQ(FindChannel("lamp", "t")->initValue, 3.0f);
}

// The taper block between the rotations takes no place in the record, and the fourth rotate block
// (x2) neither extends nor shifts it: Z, X, Y gives 2, 0, 1.
TEST_F(ChannelsBlockTest, RotationRecordTakesTheFirstThreeRotateBlocks) {
    ASSERT_EQ(Read(Section("actor", "a",
                           Block("rotateZ", "z", "") + Block("taperX", "t", "") + Block("rotateX", "x", "") +
                               Block("rotateY", "y", "") + Block("rotateX", "x2", ""))),
              0);
    EXPECT_EQ(GetFileIoState().LoadedRotationCount, 3);
    EXPECT_EQ(Record()[0], 2);
    EXPECT_EQ(Record()[1], 0);
    EXPECT_EQ(Record()[2], 1);
    // The next block starts a new record.
    ASSERT_EQ(Read(Section("actor", "b", Block("rotateY", "y", ""))), 0);
    EXPECT_EQ(GetFileIoState().LoadedRotationCount, 1);
    EXPECT_EQ(Record()[0], 1);
    // Places not yet filled hold their own index. The record before was 2, 0, 1, so leftovers
    // would show here as 0 and 1 instead of 1 and 2.
    EXPECT_EQ(Record()[1], 1);
    EXPECT_EQ(Record()[2], 2);
}

// R(first) R(second) R(third) (row vectors: first applied first), angles in
// degrees by axis.
Matrix4 Compose(const int32_t order[3], const float degrees[3]) {
    Matrix4 m;
    MatIdentity(m);
    for (int32_t i = 0; i < 3; ++i) {
        Matrix4 turn;
        // The order entry picks both the axis letter and the angle, because degrees is indexed by
        // axis and not by position. With order 1, 0, 2 and degrees 20, 30, -15 the turns are y by
        // 30, x by 20, z by -15.
        MatRotateAxis("xyz"[order[i]], degrees[order[i]] * kDegToRad, turn);
        MatMultiply(m, turn, m);
    }
    return m;
}

// Reads over an actor that already has its rotation channels, so that the file's order can differ
// from the one the actor holds.
class ReconciliationTest : public ChannelsBlockTest {
protected:
    void SetUp() override {
        ChannelsBlockTest::SetUp();
        // Actor "a" holds its rotations in the order x, y, z; "other" has a
        // key at frame 5.
        ASSERT_EQ(Read(Section("actor", "a", Rotations("rotateX", "rotateY", "rotateZ")) +
                       Section("actor", "other", Block("rotateX", "x", "\t\t\tkeys\n{\nk 0 0\nk 5 3\n}")) +
                       DocBlock({"a", "other"})),
                  0);
    }
    // Fills out by axis (x, y, z) whatever order the channels stand in, which is the indexing
    // Compose expects.
    void Angles(int32_t frame, float out[3]) {
        const char* names[] = {"x", "y", "z"};
        for (int32_t axis = 0; axis < 3; ++axis) out[axis] = ValueAt(FindChannel("a", names[axis]), frame);
    }
};

// Reads y, x, z rotations onto an actor that holds x, y, z. The angles must change while the
// orientation they compose to stays the same at both key frames.
TEST_F(ReconciliationTest, LibraryReadReexpressesInTheActorsOrder) {
    scene_->movieInfo->SetCurrentFrame(7.6f, 0, false);
    // Empties the range (low above high), so that afterwards it covers just the keys of the read
    // below and not those from set-up.
    ResetReadFrames();
    ASSERT_EQ(Read(Section("actor", "a", Rotations("rotateY", "rotateX", "rotateZ", Keys(30, 40), Keys(20, 10),
                                                   Keys(-15, 15))),
                   0x35),
              0);
    EXPECT_EQ(scene_->movieInfo->GetCurrentFrame(), 7.0f) << "the frame before, as a whole frame";
    const int32_t fileOrder[3] = {1, 0, 2};
    const int32_t actorOrder[3] = {0, 1, 2};
    // A pose file's keys count from the current frame: they stand at 7 and 17.
    const float read[2][3] = {{20, 30, -15}, {10, 40, 15}};  // by axis, at frames 7 and 17
    for (int32_t k = 0; k < 2; ++k) {
        const int32_t frame = 7 + k * 10;
        float now[3];
        Angles(frame, now);
        const Matrix4 expected = Compose(fileOrder, read[k]);
        const Matrix4 got = Compose(actorOrder, now);
        // The rotation builders take their sines from the sine table.
        for (int32_t i = 0; i < 16; ++i) EXPECT_NEAR(got.m[i], expected.m[i], 1e-3f) << "frame " << frame << " " << i;
        // Without this the matrix comparison would not show by itself that the angles were
        // rewritten; x and y are the two axes whose order differs.
        EXPECT_GT(std::fabs(now[0] - read[k][0]) + std::fabs(now[1] - read[k][1]), 0.1f) << "values changed";
    }
    // Only the actor's own key frames in the range read are visited: the
    // other actor's key at 5 and the key at 0 are not.
    for (const char* name : {"x", "y", "z"}) {
        Channel* c = FindChannel("a", name);
        ASSERT_EQ(c->keyTrack->KeyCount(), 3) << name;
        EXPECT_EQ(c->keyTrack->KeyAt(0)->value, 0.0f) << name;
        EXPECT_EQ(c->keyTrack->KeyAt(1)->frame, 7) << name;
        EXPECT_EQ(c->keyTrack->KeyAt(2)->frame, 17) << name;
    }
}

// All three angles are 10 at frame 0, and turns about different axes do not commute, so an
// unwanted conversion from y, x, z to x, y, z would show as a changed value.
TEST_F(ReconciliationTest, CasesThatLeaveRotationsAlone) {
    struct Case {
        const char* label;
        uint32_t options;
        bool resetRange;  // false: a key was read before, true: none since the reset
        const char* first;
        const char* second;
        const char* third;
        bool keys;
    } cases[] = {
        {"scene-style read of existing actors", 0x21, true, "rotateY", "rotateX", "rotateZ", true},
        {"the actor's own order", 0x35, true, "rotateX", "rotateY", "rotateZ", true},
        {"no key read since the reset", 0x35, true, "rotateY", "rotateX", "rotateZ", false},
    };
    for (const Case& c : cases) {
        if (c.resetRange) ResetReadFrames();
        // A body without keys leaves the range empty. The 10 expected at frame 0 in that case is
        // the key left by the cases before it, so the order of the table matters.
        const std::string keys = c.keys ? Keys(10, 20) : "initValue 1";
        ASSERT_EQ(Read(Section("actor", "a", Rotations(c.first, c.second, c.third, keys, keys, keys)), c.options), 0)
            << c.label;
        float now[3];
        Angles(0, now);
        for (float v : now) EXPECT_EQ(v, 10.0f) << c.label;
    }
    // Fewer than three rotate blocks.
    ResetReadFrames();
    // Two blocks do not fill the record, so there is no complete file order to convert from, even
    // though y precedes x and keys were read.
    ASSERT_EQ(Read(Section("actor", "a", Block("rotateY", "y", Keys(5, 5)) + Block("rotateX", "x", Keys(6, 6))), 0x35),
              0);
    float now[3];
    Angles(0, now);
    EXPECT_EQ(now[0], 6.0f);
    EXPECT_EQ(now[1], 5.0f);
}

// Camera files up to 3.8 are converted and those from 3.81 are not; the two middle cases sit on
// either side of that limit.
TEST_F(ChannelsBlockTest, CameraStepByFileVersion) {
    struct Case {
        const char* version;
        bool converted;
    } cases[] = {{"3.5", true}, {"3.8", true}, {"3.81", false}, {"4.01", false}};
    int32_t n = 0;
    for (const Case& c : cases) {
        const std::string cam = "cam" + std::to_string(n++);
        ASSERT_EQ(Read(std::string("version\n{\nnumber ") + c.version + "\n}\n" +
                       Section("camera", cam, Rotations("rotateX", "rotateY", "rotateZ", Keys(10, 10)))),
                  0)
            << c.version;
        Actor* camera = FindActor(cam.c_str());
        ASSERT_NE(camera, nullptr) << c.version;
        // Conversion swaps the first and last axes, so the x, y, z of the file becomes 2, 1, 0,
        // and the x channel's 10 becomes -10.
        const int32_t expected[3] = {c.converted ? 2 : 0, 1, c.converted ? 0 : 2};
        int32_t order[3];
        camera->GetRotationOrder(order, nullptr, nullptr, nullptr);
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(Record()[i], expected[i]) << c.version;
            EXPECT_EQ(order[i], expected[i]) << c.version << ": the record matches the converted list";
        }
        EXPECT_EQ(ValueAt(FindChannel(cam.c_str(), "x"), 0), c.converted ? -10.0f : 10.0f) << c.version;
    }
}

}  // namespace
