// Channel blocks written by the model's writers and read back by the scene
// reader: exact texts of the zone and morph-target blocks, round trips of the
// reading tests' blocks through a canonical dump, and writes that leave the
// scene as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/channels/ChannelWriter.h"
#include "engine/channels/KeyTrack.h"
#include "engine/fileio/FileIoState.h"
#include "engine/names/LocalizedNamesTesting.h"
#include "engine/scene/MovieInfo.h"
#include "tests/engine/channels/TextCaptureStream.h"
#include "tests/engine/scenefile/ChannelDumpTestSupport.h"
#include "tests/engine/scenefile/ChannelTestSupport.h"

namespace {

// The body lines of a channel made by a block with none of them.
std::string DefaultBody(const char* name, int hidden) {
    return std::string("\t\t\tname ") + name + "\n\t\t\tinitValue 0\n\t\t\thidden " + std::to_string(hidden) +
           "\n\t\t\tforceLimits 0\n\t\t\tmin -100000\n\t\t\tmax 100000\n\t\t\ttrackingScale 1\n"
           "\t\t\tkeys\n\t\t\t\t{\n\t\t\t\tstatic  0\n\t\t\t\tk  0  0\n\t\t\t\tsl  1\n\t\t\t\tspl\n\t\t\t\tsm\n\t\t\t\t}\n"
           "\t\t\tinterpStyleLocked 0\n";
}

class ChannelWritingTest : public ChannelFileTest {
protected:
    // Reads actor "a" with the channel blocks after the declared actors
    // lShldr and target, into a fresh scene.
    Actor* ReadActor(const std::string& blocks) {
        FreshScene();
        const std::string file = "actor lShldr\n\t{\n\t}\nactor target\n\t{\n\t}\n" + Section("actor", "a", blocks);
        EXPECT_EQ(Read(file), 0);
        return FindActor("a");
    }
    // The channels block of actor as written under options.
    static std::string Written(Actor* actor, uint32_t options = 0) {
        GetFileIoState().SceneFileOptions = options;
        TextCaptureStream out;
        EXPECT_EQ(actor->WriteChannels(&out), 0);
        return out.text;
    }
    // The channel blocks inside a written channels block.
    static std::string Inner(const std::string& written) {
        const std::string open = "\tchannels\n\t\t{\n";
        const std::string close = "\t\t}\n";
        EXPECT_EQ(written.substr(0, open.size()), open);
        EXPECT_EQ(written.substr(written.size() - close.size()), close);
        return written.substr(open.size(), written.size() - open.size() - close.size());
    }
    // The block of one channel read from body, as written.
    std::string WrittenBlock(const char* keyword, const char* name, const std::string& body, uint32_t options = 0) {
        Actor* actor = ReadActor(Block(keyword, name, body));
        if (!actor) return "no actor";
        return Inner(Written(actor, options));
    }
};

TEST_F(ChannelWritingTest, ZoneBlocksAsTheReaderTakesThem) {
    struct Case {
        const char* label;
        const char* keyword;
        const char* body;
        std::string want;
    } cases[] = {
        // Stored as 30 330 330 0 around the reference 330; written relative
        // to it: 30-330, 330-330, 330-330, 0-330+360.
        {"joint read as 60 0 0 30", "jointX", "angles 60 0 0 30",
         "\t\tjointX c\n\t\t\t{\n" + DefaultBody("c", 1) +
             "\t\t\tangles -300 0 0 30\n\t\t\tmatrixActor NULL\n\t\t\tcenter 0 0 0\n"
             "\t\t\tdoBulge 0\n\t\t\tjointMult 1\n\t\t\tcalcWeights\n\t\t\t}\n"},
        {"joint with every zone line", "jointZ",
         "otherActor lShldr\nmatrixActor target\ncenter 0.125 -2.5e-05 1e+06\nflipped\n"
         "sphereMatsRaw 0.3 0 0 0 0 0.3 0 0 0 0 0.3 0 1 0 0 1 0.6 0 0 0 0 0.6 0 0 0 0 0.6 0 0 0 0 1\n"
         "nullZoneSphereRaw 0.1 0 0 0 0 0.1 0 0 0 0 0.1 0 0 0 0 1\n"
         "doBulge 1\nposBulgeLeft 0.5\nposBulgeRight 1e7\nnegBulgeLeft -0.25\nnegBulgeRight 2\njointMult 1.5",
         "\t\tjointZ c\n\t\t\t{\n" + DefaultBody("c", 1) +
             "\t\t\tangles -90 -180 -270 0\n\t\t\totherActor lShldr\n\t\t\tmatrixActor target\n"
             "\t\t\tcenter 0.125 -2.5e-05 1e06\n\t\t\tflipped\n"
             "\t\t\tsphereMatsRaw\n"
             "\t\t\t0.3 0 0 0\n\t\t\t0 0.3 0 0\n\t\t\t0 0 0.3 0\n\t\t\t1 0 0 1\n"
             "\n\t\t\t0.6 0 0 0\n\t\t\t0 0.6 0 0\n\t\t\t0 0 0.6 0\n\t\t\t0 0 0 1\n"
             "\t\t\tnullZoneSphereRaw\n"
             "\t\t\t0.1 0 0 0\n\t\t\t0 0.1 0 0\n\t\t\t0 0 0.1 0\n\t\t\t0 0 0 1\n"
             "\t\t\tdoBulge 1\n\t\t\tposBulgeLeft 0.5\n\t\t\tposBulgeRight 1e07\n\t\t\tnegBulgeLeft -0.25\n"
             "\t\t\tnegBulgeRight 2\n\t\t\tjointMult 1.5\n\t\t\tcalcWeights\n\t\t\t}\n"},
        {"twist: range, no angles or bulges", "twistY", "startPt 0.25\nendPt 1.5\ndoBulge 1\nangles 1 2 3 4",
         "\t\ttwistY c\n\t\t\t{\n" + DefaultBody("c", 1) +
             "\t\t\tmatrixActor NULL\n\t\t\tcenter 0 0 0\n\t\t\tstartPt 0.25\n\t\t\tendPt 1.5\n"
             "\t\t\tcalcWeights\n\t\t\t}\n"},
        {"smooth scale: no centre even when set", "smoothScaleY",
         "smoothZones 0 0.5 1 2\notherActor lShldr\ncenter 1 2 3\nflipped",
         "\t\tsmoothScaleY c\n\t\t\t{\n" + DefaultBody("c", 1) +
             "\t\t\tsmoothZones 0 0.5 1 2\n\t\t\totherActor lShldr\n\t\t\tflipped\n\t\t\tcalcWeights\n\t\t\t}\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(WrittenBlock(c.keyword, "c", c.body), c.want) << c.label;
}

TEST_F(ChannelWritingTest, MorphTargetBlocks) {
    const std::string sparse =
        "indexes 3\nnumbDeltas 5\ndeltas\n{\nd 1 0.5 -1 2\nd 3 5e-7 2e-6 3e7\nd 4 0.333333343 0 -1e-7\n}";
    // Tracking scale after the read: 5e-05 over the largest component 3e7.
    const std::string sparseHead = "\t\ttargetGeom m\n\t\t\t{\n\t\t\tname m\n\t\t\tinitValue 0\n\t\t\thidden 0\n"
                                   "\t\t\tforceLimits 0\n\t\t\tmin -100000\n\t\t\tmax 100000\n"
                                   "\t\t\ttrackingScale 1.66667e-12\n"
                                   "\t\t\tkeys\n\t\t\t\t{\n\t\t\t\tstatic  0\n\t\t\t\tk  0  0\n\t\t\t\tsl  1\n"
                                   "\t\t\t\tspl\n\t\t\t\tsm\n\t\t\t\t}\n\t\t\tinterpStyleLocked 0\n";
    EXPECT_EQ(WrittenBlock("targetGeom", "m", sparse),
              sparseHead +
                  "\t\t\tindexes 3\n\t\t\tnumbDeltas 5\n\t\t\tdeltas \n\t\t\t\t{ \n"
                  "\t\t\t\td 1 0.5 -1 2 \n\t\t\t\td 3 0 2e-06 3e07 \n\t\t\t\td 4 0.3333333 0 0 \n"
                  "\t\t\t\t} \n\t\t\t}\n")
        << "sparse; components below 1e-6 written as 0";
    EXPECT_EQ(WrittenBlock("targetGeom", "m", sparse, kWriteMorphsOnly), sparseHead + "\t\t\t}\n")
        << "morphs only: the body without the deltas";
    EXPECT_EQ(WrittenBlock("targetGeom", "m", ""),
              "\t\ttargetGeom m\n\t\t\t{\n\t\t\tname m\n\t\t\tinitValue 0\n\t\t\thidden 0\n\t\t\tforceLimits 0\n"
              "\t\t\tmin -100000\n\t\t\tmax 100000\n\t\t\ttrackingScale 0.02\n"
              "\t\t\tkeys\n\t\t\t\t{\n\t\t\t\tstatic  0\n\t\t\t\tk  0  0\n\t\t\t\tsl  1\n"
              "\t\t\t\tspl\n\t\t\t\tsm\n\t\t\t\t}\n\t\t\tinterpStyleLocked 0\n"
              "\t\t\tindexes 0\n\t\t\tnumbDeltas 0\n\t\t\tdeltas \n\t\t\t\t{ \n\t\t\t\t} \n\t\t\t}\n")
        << "no deltas";
}

TEST_F(ChannelWritingTest, WritingKeepsTheChannelsFields) {
    // A delta of 5e-7 (kept by a channel made in memory) is written as 0
    // and stays 5e-7; a display name longer than the field's 31 characters
    // in canonical form is not an issue of the field: it is written from a
    // copy.
    Actor* actor = ReadActor(Block("targetGeom", "m", "indexes 1\nnumbDeltas 2\ndeltas { d 0 1 1 1 }"));
    ASSERT_NE(actor, nullptr);
    auto* morph = static_cast<TargetGeomChannel*>(actor->FindChannelByName("m"));
    ASSERT_NE(morph, nullptr);
    morph->deltas[0] = Vec3{5e-7f, 1.0f, -5e-7f};
    const std::string before = channel_dump::Dump(*actor);
    const std::string text = Written(actor);
    EXPECT_NE(text.find("\t\t\t\td 0 0 1 0 \n"), std::string::npos) << text;
    EXPECT_EQ(channel_dump::Dump(*actor), before);
    EXPECT_EQ(morph->deltas[0].x, 5e-7f);
}

// Blocks of the reading tests (common lines, zone lines, morph deltas,
// keys, value operations, class lines): each is read, written, and read into
// a fresh scene with the same declarations; both reads dump alike, and a
// second write equals the first byte for byte.
TEST_F(ChannelWritingTest, RoundTripsThroughTheReader) {
    const struct {
        const char* label;
        std::string blocks;
    } cases[] = {
        {"common lines",
         Block("rotateX", "r", "name  Upper arm \nhidden 1\nforceLimits 1\ninitValue 2.5\nmin -5\nmax 7e2\n"
                               "trackingScale 0.5\ninterpStyleLocked 1") +
             Block("rotateY", "y", "keys { static 1\nk 0 3\n}\nstaticValue 3") +
             Block("focal", "f", "forceLimits 0\nmin -3") + Block("xOffsetB", "o", "hidden 0") +
             Block("liteAttenuation", "att", "initValue 0.3487")},
        {"keys", Block("translateX", "t",
                       "keys { k 0 0\nk 5 1.5\nspl\nbr\nk 12 -2\nlin\nsl 0.25\nk 20 1e-7\ncon\nk 30 1234567 }")},
        // A scale keeps no key below 0.001, and a key set on a morph target
        // forces its limits: the blocks hold keys as written files do.
        {"numbers", Block("scale", "s", "initValue 1e+06\nmin -3.4e38\nmax 3.4e38\ntrackingScale 1e-45\nkeys { k 0 1 }") +
                        Block("taperX", "tx", "initValue 0.333333343\nmin -1e-7\nmax 5e-7")},
        {"class lines",
         Block("mtlKdRed", "m", "mtlName Skin") + Block("geomChan", "g", "") +
             Block("pointAtParm", "p", "pointAtTarget target") + Block("valueParm", "v", "initValue 4")},
        {"value operations",
         Block("valueParm", "src", "initValue 2") +
             Block("rotateZ", "z",
                   "valueOpDeltaAdd\n_NO_FIG_\na\nsrc\ndeltaAddDelta 0.5\nvalueOpTimes\n_NO_FIG_\na\nsrc")},
        {"zones",
         Block("jointX", "j", "angles 60 0 0 30\notherActor lShldr\nmatrixActor NULL\ncenter 0.125 -2.5e-05 1e+06\n"
                              "flipped\nsphereMatsRaw\n0.3 0 0 0\n0 0.3 0 0\n0 0 0.3 0\n1 0 0 1\n\n"
                              "0.6 0 0 0\n0 0.6 0 0\n0 0 0.6 0\n0 0 0 1\nnullZoneSphereRaw\n"
                              "0.1 0 0 0\n0 0.1 0 0\n0 0 0.1 0\n0 0 0 1\ndoBulge 1\nposBulgeLeft 0.5\n"
                              "posBulgeRight 1e+06\nnegBulgeLeft -0.25\nnegBulgeRight 2\njointMult 1.5\ncalcWeights") +
             Block("twistZ", "tw", "startPt -0.5\nendPt 2\nflipped") +
             Block("smoothScaleZ", "sm", "smoothZones 0 0.5 1 2\notherActor lShldr") +
             Block("curve", "cv", "center 1 2 3")},
        {"morph deltas",
         Block("targetGeom", "m1", "keys { k 0 0.5 }\nindexes 2\nnumbDeltas 5\ndeltas\n{\nd 1 0.5 -1 2\nd 4 1e-3 0 3\n}") +
             Block("targetGeom", "m2", "keys { k 0 0.5 }\nindexes 1\nnumbDeltas 5\ndeltas { d 2 5e-7 2e-6 -5e-7 }") +
             Block("targetGeom", "m3", "keys { k 0 0.5 }\nnumbDeltas 3\ndeltas { d 0 0 0\nd 1 2 3\nd 0 0 0 }") +
             Block("targetGeom", "m4", "keys { k 0 0.5 }\nindexes 0\nnumbDeltas 5\ndeltas\n{ \n} ")},
    };
    for (const auto& c : cases) {
        Actor* first = ReadActor(c.blocks);
        ASSERT_NE(first, nullptr) << c.label;
        const std::string dump = channel_dump::Dump(*first);
        const std::string written = Written(first);
        Actor* second = ReadActor(Inner(written));
        ASSERT_NE(second, nullptr) << c.label;
        EXPECT_EQ(channel_dump::Dump(*second), dump) << c.label << "\n" << written;
        EXPECT_EQ(Written(second), written) << c.label;
    }
}

// A write under the mirrored-rotation option negates the keys inside the
// range in the text only: the channel, whose actor is locked, whose limits
// are forced and lopsided, with a value operation and a linked channel,
// keeps every key, its static value and the current frame.
TEST_F(ChannelWritingTest, MirroredWriteLeavesTheSceneAsItWas) {
    Actor* actor = ReadActor(Block("valueParm", "src", "initValue 2") +
                             Block("rotateY", "y",
                                   "forceLimits 1\nmin -10\nmax 40\n"
                                   "keys { k 0 5\nk 10 30\nk 20 -8\nk 40 12 }\n"
                                   "valueOpPlus\n_NO_FIG_\na\nsrc") +
                             Block("rotateZ", "z", "keys { k 0 1 }"));
    ASSERT_NE(actor, nullptr);
    Channel* y = actor->FindChannelByName("y");
    Channel* z = actor->FindChannelByName("z");
    ASSERT_NE(y, nullptr);
    y->SetLinkedChannel(z);
    y->staticValue = 7.0f;
    actor->SetLocked(true);
    scene_->movieInfo->SetCurrentFrame(33.0f, 0, false);
    const std::string before = channel_dump::Dump(*actor);

    GetFileIoState().WriteFrameFirst = 5;
    GetFileIoState().WriteFrameLast = 20;
    const std::string text = Written(actor, kWriteMirroredRotations);
    EXPECT_NE(text.find("\t\t\t\tk  0  5\n"), std::string::npos) << "outside the range: as it is\n" << text;
    EXPECT_NE(text.find("\t\t\t\tk  10  -30\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t\t\t\tk  20  8\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t\t\t\tk  40  12\n"), std::string::npos) << text;
    EXPECT_EQ(channel_dump::Dump(*actor), before);
    EXPECT_EQ(scene_->movieInfo->currentFrame, 33.0f);
    EXPECT_EQ(y->linkedChannel, z);
    EXPECT_EQ(Written(actor, kWriteMirroredRotations), text) << "a second write is the same";
    actor->SetLocked(false);
    GetFileIoState().WriteFrameFirst = 0;
    GetFileIoState().WriteFrameLast = 0;
}

// Names as files carry them: a name of the channel-name table (whatever
// its case) as a reference to its entry, which reads back in the table's
// case; a canonical form longer than the name field written whole from a
// copy; any other name as it is. Library mode leaves out the scene-only
// lines.
TEST_F(ChannelWritingTest, NamesAndLibraryLines) {
    std::vector<std::string> channelNames(28);
    channelNames[27] = "Shadow Strength";
    PortLists lists = SceneReaderLists();
    lists[1028] = channelNames;
    UseLists(lists);
    SetLocalizedNameForTesting(2032, 53, "male common");
    Actor* actor = ReadActor(Block("valueParm", "v", "name shadow STRENGTH") + Block("valueParm", "w", "name male common") +
                             Block("valueParm", "u", "name Own name") +
                             Block("rotateX", "r", "interpStyleLocked 1\nvalueOpPlus\n_NO_FIG_\na\nv"));
    ASSERT_NE(actor, nullptr);
    const std::string text = Written(actor);
    EXPECT_NE(text.find("\t\t\tname GetStringRes(1028,28)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t\t\tname :Runtime:figures:maleCommon.include\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t\t\tname Own name\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t\t\tvalueOpPlus\n"), std::string::npos) << text;
    EXPECT_STREQ(actor->FindChannelByName("w")->displayName, "male common");

    Actor* back = ReadActor(Inner(text));
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->FindChannelByName("v")->displayName, "Shadow Strength");
    EXPECT_STREQ(back->FindChannelByName("w")->displayName, "male common");
    EXPECT_STREQ(back->FindChannelByName("u")->displayName, "Own name");

    const std::string library = Written(back, kWriteLibraryFile);
    EXPECT_EQ(library.find("interpStyleLocked"), std::string::npos) << library;
    EXPECT_EQ(library.find("valueOp"), std::string::npos) << library;
    EXPECT_NE(library.find("\t\trotateX r\n"), std::string::npos) << library;
}

}  // namespace
