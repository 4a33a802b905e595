/*
 * Checks the text that channels put into a scene file: which channels are written at all, how much
 * of each block appears, and what the key list holds. The option word and frame range are not
 * passed to the writers but sit in the state behind GetFileIoState(), so a test sets them first,
 * writes into a text capture and compares strings. One test writes through a real stream instead,
 * to see a write failure travel up to the caller. Tests that set a frame range put it back to 0 at
 * their end, since that state is shared by later writes.
 */
#include "engine/channels/ChannelWriter.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorGeometrySource.h"
#include "engine/channels/Channel.h"
#include "engine/channels/ChannelClasses.h"
#include "engine/channels/KeyTrack.h"
#include "engine/channels/MorphChannel.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStreamTesting.h"
#include "engine/fileio/OpenStream.h"
#include "engine/figures/Figure.h"
#include "engine/port/DynArray.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "tests/engine/channels/TextCaptureStream.h"
#include "tests/engine/actors/ActorTestSupport.h"
#include "tests/platform/win32/Win32TestFolder.h"

namespace {

class ChannelWriterTest : public ActorModelTest {
protected:
    void SetUp() override {
        ActorModelTest::SetUp();
        scene_->movieInfo->SetFrameCount(60, 0, false);
    }
    void TearDown() override {
        // Figure actors point at figure_, a member of this fixture, so the links are cut before
        // the base teardown runs and it cannot reach the figure through an actor. The list counts
        // from 1, hence the <= in the loop.
        for (int32_t i = 1; i <= scene_->actors->Count(); ++i) static_cast<Actor*>(scene_->actors->GetAt(i))->figure = nullptr;
        ActorModelTest::TearDown();
    }
    Actor* NewActor(TypeCode code, const char* name, bool inFigure = false) {
        Actor* a = ActorModelTest::NewActor(name, code);
        // The link goes one way: the actor names the figure, while the figure is told nothing. The
        // tests need no more than an actor with a non-null figure pointer.
        if (inFigure) a->figure = &figure_;
        return a;
    }
    // The kind is passed beside the type code because a class alone does not settle what is
    // written: kJointChannelCode gives a block with kind 31 and none with kind 29. On success the
    // actor takes over the channel, so callers must not delete it. A missing object or owner is
    // recorded as a failure and answered with null, whereas a failed Init is recorded and the
    // channel still returned.
    static Channel* Make(TypeCode code, Actor* owner, int32_t kind, const char* name = "c") {
        auto* c = static_cast<Channel*>(CreateObjectByType(code, nullptr, nullptr));
        if (!c || !owner) {
            ADD_FAILURE() << "no channel " << code;
            return nullptr;
        }
        EXPECT_TRUE(c->Init(name, 1, kind, owner, 0));
        owner->AddChannel(c, 0);
        return c;
    }
    // Runs the whole channel writer, skip rules included, so an empty string means that the
    // channel was left out. The option word stays set after the return, and a later direct write
    // must set its own.
    static std::string BlockOf(Channel* c, uint32_t options) {
        GetFileIoState().SceneFileOptions = options;
        TextCaptureStream out;
        c->WriteBlock(&out);
        return out.text;
    }
    // Calls the key writer directly, so the skip rules of WriteBlock play no part. This lets a
    // test use any option on any channel and see its effect on the keys alone.
    static std::string KeysOf(const Channel* c, uint32_t options) {
        GetFileIoState().SceneFileOptions = options;
        TextCaptureStream out;
        WriteKeysBlock(&out, *c);
        return out.text;
    }

    // One figure serves all actors made with inFigure. As a fixture member it outlives TearDown,
    // which runs before the fixture is destroyed.
    Figure figure_{nullptr, nullptr};
};

// What a case expects of a block: none, the keys-only body of library
// mode, the name-to-trackingScale lines without the scene-only lines, or
// the full body.
enum class Body { None, KeysOnly, NameLines, Full };

// Each row makes one channel, writes it under the row's option word, sorts the text into one of
// the Body forms by three marker lines, and removes the channel again.
TEST_F(ChannelWriterTest, SkipRulesByOptionWordAndOwner) {
    Actor* body = NewActor(kBodyPartCode, "body");
    Actor* figureProp = NewActor(kPropCode, "figureProp", true);
    Actor* wave = NewActor(kWaveDeformerPropCode, "wave");
    Actor* figureWave = NewActor(kWaveDeformerPropCode, "figureWave", true);
    Actor* camera = NewActor(kCameraCode, "camera");
    Actor* custom = NewActor(kPropCode, "custom");
    // This prop exists for the 0x804 row. There taperX gets its keys, though the same channel of a
    // body part under plain 0x4 is left out.
    custom->geometrySourceKind = kGeometrySourceCustom;
    // Rows are best read against their neighbours, which mostly differ in one input. Under
    // 0x100004, for example, scaleY of a free wave gives nothing, scaleY of a figure's wave gives
    // the name lines, and scaleX of that same wave gives nothing again. Combined words are the sum
    // of their bits, so 0x1004 is 0x4 with 0x1000. A change to one skip rule should move just the
    // rows that name its bit, owner or class.
    const struct {
        const char* label;
        uint32_t options;
        Actor* owner;
        TypeCode code;
        int32_t kind;
        bool tagged;
        Body want;
    } cases[] = {
        {"0x200000: untagged rotateX", 0x200000, body, kRotateXChannelCode, 1, false, Body::None},
        {"0x200000: tagged rotateX", 0x200000, body, kRotateXChannelCode, 1, true, Body::Full},
        {"0x200000: untagged geomChan", 0x200000, body, 0x80011, 43, false, Body::None},
        {"0x10000: rotateX", 0x10000, body, kRotateXChannelCode, 1, false, Body::None},
        {"0x10000: kdRed", 0x10000, body, 0x80016, 23, false, Body::None},
        {"0x10000: geomChan", 0x10000, body, 0x80011, 43, false, Body::Full},
        {"0x10000: targetGeom", 0x10000, body, kTargetGeomChannelCode, 42, false, Body::Full},
        {"0x4: rotateX", 0x4, body, kRotateXChannelCode, 1, false, Body::KeysOnly},
        {"0x4: translateX", 0x4, body, kTranslateXChannelCode, 4, false, Body::KeysOnly},
        {"0x4: kdRed", 0x4, body, 0x80016, 23, false, Body::KeysOnly},
        {"0x4: geomChan", 0x4, body, 0x80011, 43, false, Body::KeysOnly},
        {"0x4: valueParm", 0x4, body, kValueParmChannelCode, 65, false, Body::None},
        {"0x4: scaleY", 0x4, body, kScaleYChannelCode, 8, false, Body::None},
        {"0x4: taperX", 0x4, body, 0x8001A, 26, false, Body::None},
        {"0x4: camAutoScale", 0x4, body, 0x8000C, 39, false, Body::None},
        {"0x4: depthMapSize", 0x4, body, 0x8000E, 40, false, Body::None},
        {"0x4: deformerPropChan", 0x4, body, kDeformerPropChannelCode, 49, false, Body::None},
        {"0x4: targetGeom (mode not tested)", 0x4, body, kTargetGeomChannelCode, 42, false, Body::KeysOnly},
        {"0x4: scaleY of a camera", 0x4, camera, kScaleYChannelCode, 8, false, Body::KeysOnly},
        {"0x4: scaleX of a camera", 0x4, camera, kScaleXChannelCode, 7, false, Body::KeysOnly},
        {"0x4: taperX of a camera", 0x4, camera, 0x8001A, 26, false, Body::None},
        {"0x4|0x1000: valueParm of a figure's prop", 0x1004, figureProp, kValueParmChannelCode, 65, false,
         Body::NameLines},
        {"0x4|0x1000: rotateX of a figure's prop", 0x1004, figureProp, kRotateXChannelCode, 1, false, Body::NameLines},
        {"0x4|0x1000: valueParm of a body part", 0x1004, body, kValueParmChannelCode, 65, false, Body::None},
        {"0x4|0x100000: valueParm of a free wave", 0x100004, wave, kValueParmChannelCode, 65, false, Body::None},
        {"0x4|0x100000: scaleY of a free wave", 0x100004, wave, kScaleYChannelCode, 8, false, Body::None},
        {"0x4|0x100000: waveAmplitude of a free wave", 0x100004, wave, 0x8004E, 50, false, Body::NameLines},
        {"0x4|0x100000: deformerPropChan of a body part", 0x100004, body, kDeformerPropChannelCode, 49, false,
         Body::NameLines},
        {"0x4|0x100000: scaleY of a figure's wave", 0x100004, figureWave, kScaleYChannelCode, 8, false,
         Body::NameLines},
        {"0x4|0x100000: scaleX of a figure's wave", 0x100004, figureWave, kScaleXChannelCode, 7, false, Body::None},
        {"0x4|0x100000: valueParm of a figure's wave", 0x100004, figureWave, kValueParmChannelCode, 65, false,
         Body::NameLines},
        {"0x4|0x800: taperX of custom geometry", 0x804, custom, 0x8001A, 26, false, Body::KeysOnly},
        {"0x2000: rotateX", 0x2000, body, kRotateXChannelCode, 1, false, Body::None},
        {"0x2000: handGrasp", 0x2000, body, kHandGraspChannelCode, 46, false, Body::None},
        {"0x2000: translateX", 0x2000, body, kTranslateXChannelCode, 4, false, Body::None},
        {"0x2000: geomChan", 0x2000, body, 0x80011, 43, false, Body::None},
        {"0x2000: targetGeom", 0x2000, body, kTargetGeomChannelCode, 42, false, Body::None},
        {"0x2000: deformerPropChan", 0x2000, body, kDeformerPropChannelCode, 49, false, Body::None},
        {"0x2000: scaleY", 0x2000, body, kScaleYChannelCode, 8, false, Body::Full},
        {"0x4|0x2000: taperX", 0x2004, body, 0x8001A, 26, false, Body::KeysOnly},
        {"0x40000: translateX", 0x40000, body, kTranslateXChannelCode, 4, false, Body::None},
        {"0x40000: rotateX", 0x40000, body, kRotateXChannelCode, 1, false, Body::Full},
        {"0x2: depthMapSize of a body part", 0x2, body, 0x8000E, 40, false, Body::None},
        {"0x2: depthMapSize of a figure's prop", 0x2, figureProp, 0x8000E, 40, false, Body::Full},
        {"0x2000000: targetGeom of a body part", 0x2000000, body, kTargetGeomChannelCode, 42, false, Body::None},
        {"0x2000000|0x1000: targetGeom of a figure's prop", 0x2001000, figureProp, kTargetGeomChannelCode, 42, false,
         Body::Full},
        {"none: offset kind outside its pair", 0, body, 0x8001E, 19, false, Body::None},
        {"none: joint kind outside 30-35", 0, body, kJointChannelCode, 29, false, Body::None},
        {"jointY of kind 31", 0, body, kJointChannelCode, 31, false, Body::Full},
        {"none: aspect has no keyword", 0, camera, 0x80009, 0, false, Body::None},
    };
    for (const auto& c : cases) {
        // A missing actor or channel ends the whole test here, as later rows use the same actors.
        // The label in each message tells which row was running.
        ASSERT_NE(c.owner, nullptr) << c.label;
        Channel* channel = Make(c.code, c.owner, c.kind);
        ASSERT_NE(channel, nullptr) << c.label;
        // The tag is added to the flags that Init left, and before the write, since the 0x200000
        // rows turn on it: untagged rotateX gives nothing, tagged rotateX the full block.
        if (c.tagged) channel->flags |= kChannelTagged;
        const std::string text = BlockOf(channel, c.options);
        // The three tabs and the closing space or newline tie each marker to a line in the block's
        // body. Without them a line such as mtlName, or a channel's own name in the header, could
        // count as a match.
        const bool nameLines = text.find("\t\t\tname ") != std::string::npos;
        const bool sceneLines = text.find("\t\t\tinterpStyleLocked") != std::string::npos;
        const bool keys = text.find("\t\t\tkeys\n") != std::string::npos;
        switch (c.want) {
            // An empty text is demanded, not just missing keys, so a skipped channel that still
            // wrote its header line or a brace would fail.
            case Body::None: EXPECT_EQ(text, "") << c.label; break;
            case Body::KeysOnly: EXPECT_TRUE(keys && !nameLines && !sceneLines) << c.label << "\n" << text; break;
            // Here interpStyleLocked must be absent. It stands for the scene-only lines and is the
            // one thing that separates this form from Full.
            case Body::NameLines: EXPECT_TRUE(keys && nameLines && !sceneLines) << c.label << "\n" << text; break;
            case Body::Full: EXPECT_TRUE(keys && nameLines && sceneLines) << c.label << "\n" << text; break;
        }
        // The actors are shared by all rows, so removing the channel lets the next row start from
        // the same channel list. The pointer is dead after this call, but text is a separate copy.
        c.owner->RemoveChannel(channel);  // deletes it
    }
}

// Checks the opening lines of a block, where classes differ. Calling rfind with position 0 matches
// at the very start of the text or not at all, so a result of 0 means "begins with" and the rest
// of the block may vary.
TEST_F(ChannelWriterTest, ClassLinesAndNames) {
    Actor* a = NewActor(kBodyPartCode, "a");
    // Kind 20 selects the keyword yOffsetB for this class. In the table above, the neighbouring
    // class 0x8001E with kind 19 gets no block at all, so class and kind have to fit together.
    Channel* offset = Make(0x8001F, a, 20, "yo");
    EXPECT_EQ(BlockOf(offset, 0).rfind("\t\tyOffsetB yo\n\t\t\t{\n", 0), 0u) << "keyword by kind";
    auto* material = static_cast<MaterialChannel*>(Make(0x280063, a, 71, "m"));
    // The material name must come out as a mtlName line ahead of the name line, which the prefix
    // below fixes by running through both.
    std::snprintf(material->materialName, sizeof material->materialName, "%s", "Skin");
    EXPECT_EQ(BlockOf(material, 0).rfind("\t\tmtlKdBlue m\n\t\t\t{\n\t\t\tmtlName Skin\n\t\t\tname", 0), 0u);
    Channel* geom = Make(0x80011, a, 43, "g");
    EXPECT_EQ(BlockOf(geom, 0).rfind("\t\tgeomChan g\n\t\t\t{\n\t\t\tuniqueInterp\n\t\t\tname ", 0), 0u);
    Channel* attenuation = Make(0x8004C, a, 61, "at");
    EXPECT_EQ(BlockOf(attenuation, 0).rfind("\t\tliteAttenStart at\n", 0), 0u);
    // Flags as files carry them: forceLimits is written as 4.
    Channel* r = Make(kRotateXChannelCode, a, 1, "r");
    // Both flags are set for one write, so a single search also fixes their order: hidden directly
    // before forceLimits.
    r->flags |= kChannelForceLimits | kChannelHidden;
    const std::string text = BlockOf(r, 0);
    EXPECT_NE(text.find("\t\t\thidden 1\n\t\t\tforceLimits 4\n"), std::string::npos) << text;
    // A display name that no table knows is written as it is and stays.
    r->SetName("My own name");
    EXPECT_NE(BlockOf(r, 0).find("\t\t\tname My own name\n"), std::string::npos);
    // Writing must not alter the channel, so its display name is compared again after the block
    // was produced.
    EXPECT_STREQ(r->displayName, "My own name");
}

TEST_F(ChannelWriterTest, ChannelsBlock) {
    Actor* a = NewActor(kBodyPartCode, "a");
    // A new actor may come with channels of its own, so the list is emptied first. Index 1 is the
    // first entry, and removing it moves the next one up; a null list counts as empty.
    while (a->channels && a->channels->Count() > 0) {
        a->RemoveChannel(static_cast<Channel*>(a->channels->GetAt(1)));
    }
    // An empty channel list still gives the keyword and both braces, and the option word picks the
    // keyword. The 0u matters: all pairs in the braces must deduce the same type, which a plain
    // int 0 would break.
    for (const auto& [options, want] : {std::pair{0u, "\tchannels\n\t\t{\n\t\t}\n"},
                                        std::pair{kWriteIkChannels, "\tikchannels\n\t\t{\n\t\t}\n"}}) {
        GetFileIoState().SceneFileOptions = options;
        TextCaptureStream out;
        EXPECT_EQ(a->WriteChannels(&out), 0);
        EXPECT_EQ(out.text, want);
    }
}

// Keys that read back as they are: every key with its flag lines.
TEST_F(ChannelWriterTest, KeysBlocks) {
    // The track already holds a key at frame 0, which is why the text starts with "k 0 0" though
    // no such key is set here. Keys 5 and 9 therefore become index 1 and 2.
    Actor* a = NewActor(kBodyPartCode, "a");
    Channel* c = Make(kTranslateXChannelCode, a, 4, "t");
    KeyTrack* track = c->keyTrack;
    ASSERT_TRUE(track->SetKey(5, 1.5f));
    track->SetKeyInterp(1, kKeySpline);
    // The break replaces sm by br in this key's lines; the other two keys, without a break, show
    // sm.
    track->SetBreak(1);
    ASSERT_TRUE(track->SetKey(9, -2.0f));
    // With all flags cleared there is no interpolation line, neither spl nor lin, yet sm is still
    // written because the break flag is not set.
    track->keys[2].flags = 0;
    track->keys[2].sl = 0.25f;
    EXPECT_EQ(KeysOf(c, 0),
              "\t\t\tkeys\n\t\t\t\t{\n\t\t\t\tstatic  0\n"
              "\t\t\t\tk  0  0\n\t\t\t\tsl  1\n\t\t\t\tspl\n\t\t\t\tsm\n"
              "\t\t\t\tk  5  1.5\n\t\t\t\tsl  1\n\t\t\t\tspl\n\t\t\t\tbr\n"
              "\t\t\t\tk  9  -2\n\t\t\t\tsl  0.25\n\t\t\t\tsm\n"
              "\t\t\t\t}\n");
    // The static line in library mode: only for props of figures under
    // 0x1000, or deformer props of figures under 0x100000.
    EXPECT_EQ(KeysOf(c, kWriteLibraryFile).find("static"), std::string::npos);
    // A prop inside a figure gets the static line with kWriteFigureProps but not with
    // kWriteDeformerSetup, as it is no deformer prop. The body part's channel above goes without
    // it in library mode.
    Actor* prop = NewActor(kPropCode, "p", true);
    Channel* pc = Make(kTranslateXChannelCode, prop, 4, "t");
    EXPECT_NE(KeysOf(pc, kWriteLibraryFile | kWriteFigureProps).find("\t\t\t\tstatic  0\n"), std::string::npos);
    EXPECT_EQ(KeysOf(pc, kWriteLibraryFile | kWriteDeformerSetup).find("static"), std::string::npos);
}

// Keys at 0, 8, 15, 20 and 25 with their frames as values, linear.
TEST_F(ChannelWriterTest, RangeAndPoseKeys) {
    Actor* a = NewActor(kBodyPartCode, "a");
    Channel* c = Make(kTranslateXChannelCode, a, 4, "t");
    // Setting frame 0 rewrites the key that the track starts with, so there are exactly five keys
    // and the next loop covers indices 0 to 4.
    for (int32_t f : {0, 8, 15, 20, 25}) ASSERT_TRUE(c->keyTrack->SetKey(f, static_cast<float>(f)));
    // Plain assignment drops whatever flags SetKey gave, so values between keys follow a straight
    // line and the expected numbers can be worked out by hand.
    for (int32_t i = 0; i < 5; ++i) c->keyTrack->keys[i].flags = kKeyLinear;
    const std::string flags = "\t\t\t\tsl  1\n\t\t\t\tlin\n\t\t\t\tsm\n";
    GetFileIoState().WriteFrameFirst = 10;
    GetFileIoState().WriteFrameLast = 20;
    // Frame 10 lies on the line from (8, 8) to (15, 15): 10; it takes the
    // flags of the key at 8. Keys 15 and 20 follow at 5 and 10; 25 is out.
    EXPECT_EQ(KeysOf(c, kWriteFrameRange), "\t\t\tkeys\n\t\t\t\t{\n\t\t\t\tstatic  0\n"
                                           "\t\t\t\tk  0  10\n" + flags + "\t\t\t\tk  5  15\n" + flags +
                                               "\t\t\t\tk  10  20\n" + flags + "\t\t\t\t}\n");
    // The current pose: frame 12.7 counts as 12, on the line: 12.
    scene_->movieInfo->SetCurrentFrame(12.7f, 0, false);
    // A pose is a single key moved to frame 0, without sl, interpolation or sm lines. The range 10
    // to 20 is still set but has no effect, since kWriteFrameRange is not in the option word.
    EXPECT_EQ(KeysOf(c, kWriteCurrentPose), "\t\t\tkeys\n\t\t\t\t{\n\t\t\t\tstatic  0\n\t\t\t\tk  0  12\n\t\t\t\t}\n");
    // A range before every key but the first, and one past the last.
    GetFileIoState().WriteFrameFirst = 30;
    // The range 30 to 40 starts after the last key, at 25. The track holds its last value there,
    // so one key remains: frame 30 becomes 0 with value 25 and the flags of the last key.
    GetFileIoState().WriteFrameLast = 40;
    EXPECT_EQ(KeysOf(c, kWriteFrameRange), "\t\t\tkeys\n\t\t\t\t{\n\t\t\t\tstatic  0\n\t\t\t\tk  0  25\n" + flags +
                                               "\t\t\t\t}\n");
    GetFileIoState().WriteFrameFirst = 0;
    GetFileIoState().WriteFrameLast = 0;
}

// Mirrored keys: values between keys interpolate as the negated keys do.
TEST_F(ChannelWriterTest, MirroredKeysNegateACopy) {
    Actor* a = NewActor(kBodyPartCode, "a");
    Channel* y = Make(kRotateYChannelCode, a, 2, "y");
    Channel* x = Make(kRotateXChannelCode, a, 1, "x");
    // Both channels get the same keys, so any difference in the text comes from the channel's
    // class and not from its data.
    for (Channel* c : {x, y}) {
        for (int32_t f : {0, 10, 20}) ASSERT_TRUE(c->keyTrack->SetKey(f, static_cast<float>(f)));
        for (int32_t i = 0; i < 3; ++i) c->keyTrack->keys[i].flags = kKeyLinear;
    }
    GetFileIoState().WriteFrameFirst = 10;
    GetFileIoState().WriteFrameLast = 20;
    const std::string flags = "\t\t\t\tsl  1\n\t\t\t\tlin\n\t\t\t\tsm\n";
    // Range and mirroring work together: key 10 becomes frame 0 with -10, and key 20 becomes frame
    // 10 with -20. Frames are shifted by the range start and only the values change sign.
    EXPECT_EQ(KeysOf(y, kWriteFrameRange | kWriteMirroredRotations),
              "\t\t\tkeys\n\t\t\t\t{\n\t\t\t\tstatic  0\n\t\t\t\tk  0  -10\n" + flags + "\t\t\t\tk  10  -20\n" + flags +
                  "\t\t\t\t}\n");
    // Frame 5 lies between 0 (kept) and 10 (negated): (0 + -10) / 2.
    scene_->movieInfo->SetCurrentFrame(5.0f, 0, false);
    EXPECT_EQ(KeysOf(y, kWriteCurrentPose | kWriteMirroredRotations),
              "\t\t\tkeys\n\t\t\t\t{\n\t\t\t\tstatic  0\n\t\t\t\tk  0  -5\n\t\t\t\t}\n");
    EXPECT_EQ(KeysOf(x, kWriteCurrentPose | kWriteMirroredRotations),
              "\t\t\tkeys\n\t\t\t\t{\n\t\t\t\tstatic  0\n\t\t\t\tk  0  5\n\t\t\t\t}\n")
        << "rotateX is never mirrored";
    // After two mirrored writes the track still has its positive values. Negating in place would
    // flip the user's animation on each save.
    EXPECT_EQ(y->keyTrack->keys[1].value, 10.0f);
    EXPECT_EQ(y->keyTrack->keys[2].value, 20.0f);
    GetFileIoState().WriteFrameFirst = 0;
    GetFileIoState().WriteFrameLast = 0;
}

// A real stream that fails part way: the writer's block ends with the
// stream's failure, the actor's result and the writers' flag say so, and
// the close answers false.
TEST_F(ChannelWriterTest, FailingStreamIsReported) {
    Win32TestFolder folder;
    Actor* a = NewActor(kBodyPartCode, "a");
    Make(kRotateXChannelCode, a, 1, "r");
    for (uint8_t compress : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(compress ? "gzip" : "plain");
        // The pointer closes over one round, so the first stream is gone before the second round
        // opens the same path again.
        std::unique_ptr<FileStream> out(OpenStream("T:\\Written.pz3", kStreamWrite, compress));
        ASSERT_NE(out, nullptr);
        // The limit is set after opening, so the open itself succeeds and the failure falls into
        // the middle of the channels block.
        FailWritesAfter(*out, 40);
        GetFileIoState().SceneFileOptions = 0;
        // The flag has to be cleared in each round. Left at 1 by the plain stream, it would make
        // the check for the gzip stream pass without proving anything.
        GetFileIoState().WriteFailedFlag = 0;
        EXPECT_EQ(a->WriteChannels(out.get()), -1);
        EXPECT_EQ(GetFileIoState().WriteFailedFlag, 1);
        // A failure sticks to the stream: a later short write is refused as well, and Close still
        // answers false, so a caller that checks nothing but the close learns of it.
        EXPECT_FALSE(out->Printf("more\n"));
        EXPECT_FALSE(out->Close());
    }
}

// Hostile sizes: a mirrored track and a morph target of many entries are
// written whole, each entry once, the track's copy made in one pass.
TEST_F(ChannelWriterTest, LargeTracksAndMorphTargetsAreWrittenWhole) {
    constexpr int32_t kEntries = 200000;
    Actor* a = NewActor(kBodyPartCode, "a");
    Channel* y = Make(kRotateYChannelCode, a, 2, "y");
    KeyTrack* track = y->keyTrack;
    // The key array is replaced as a whole instead of calling SetKey 200000 times. The old array
    // is freed first, because the track's pointer is about to be overwritten.
    DynArray::Free(track->keys);
    track->keys = DynArray::CreateWithGrowStepOf<KeyFrame>(kEntries, 0);
    ASSERT_NE(track->keys, nullptr);
    // Key i sits at frame 2 * i with value i, so frames rise strictly and frame and value differ,
    // which would show up a mix-up of the two.
    for (int32_t i = 0; i < kEntries; ++i) track->keys[i] = KeyFrame{2 * i, kKeyLinear, 1.0f, static_cast<float>(i)};
    track->count = kEntries;
    // The keys and the count were changed directly, so the track is told of the edit before
    // anything reads it.
    track->NoteEdit();
    GetFileIoState().WriteFrameFirst = 0;
    // The widest range is set so that it cannot cut off a key, the last of which lies at frame
    // 399998.
    GetFileIoState().WriteFrameLast = INT32_MAX;
    const std::string keys = KeysOf(y, kWriteMirroredRotations);
    size_t lines = 0;
    // Each search resumes one character after the last hit, so the text is walked once. The two
    // spaces after k keep the "keys" line from being counted.
    for (size_t at = keys.find("\t\t\t\tk  "); at != std::string::npos; at = keys.find("\t\t\t\tk  ", at + 1)) ++lines;
    EXPECT_EQ(lines, static_cast<size_t>(kEntries));
    // The last key is i = 199999: frame 2 * 199999 = 399998, value negated to -199999. Finding it
    // shows that the end of the track was written and mirrored too.
    EXPECT_NE(keys.find("\t\t\t\tk  399998  -199999\n"), std::string::npos);
    EXPECT_EQ(track->keys[kEntries - 1].value, 199999.0f);

    auto* morph = static_cast<TargetGeomChannel*>(Make(kTargetGeomChannelCode, a, 42, "m"));
    // The two arrays run in parallel: entry i holds a delta and the index it belongs to. Both
    // therefore need room for deltaCount entries. They are left with the channel, and the test
    // does not free them.
    morph->deltas = DynArray::CreateWithGrowStepOf<Vec3>(kEntries, 0);
    morph->deltaIndices = DynArray::CreateWithGrowStepOf<int32_t>(kEntries, 0);
    ASSERT_TRUE(morph->deltas && morph->deltaIndices);
    for (int32_t i = 0; i < kEntries; ++i) {
        morph->deltas[i] = Vec3{1.0f, 0.0f, -0.5f};
        morph->deltaIndices[i] = i;
    }
    // Indices run from 0 to 199999, so a vertexCount of 200000 keeps each of them in range.
    morph->deltaCount = kEntries;
    morph->vertexCount = kEntries;
    const std::string block = BlockOf(morph, 0);
    lines = 0;
    // Four tabs, a d and a space mark one delta line, so the count equals kEntries only if no
    // entry is dropped or repeated.
    for (size_t at = block.find("\t\t\t\td "); at != std::string::npos; at = block.find("\t\t\t\td ", at + 1)) ++lines;
    EXPECT_EQ(lines, static_cast<size_t>(kEntries));
    EXPECT_NE(block.find("\t\t\tindexes 200000\n\t\t\tnumbDeltas 200000\n"), std::string::npos);
    GetFileIoState().WriteFrameFirst = 0;
    GetFileIoState().WriteFrameLast = 0;
}

}  // namespace
