#include "engine/scenefile/SceneReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/ResourceFork.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/KeywordReader.h"
#include "engine/fileio/OpenSceneStream.h"
#include "engine/math/GeometryMaterials.h"
#include "engine/math/MaterialRecord.h"
#include "engine/port/DualPathSpec.h"
#include "engine/port/FileSpec.h"
#include "engine/scene/MovieInfo.h"
#include "platform/toolbox/ToolboxScreenTesting.h"
#include "tests/engine/scenefile/SceneFileTestSupport.h"

namespace {

class SceneReaderTest : public SceneFileTest {};

TEST_F(SceneReaderTest, VersionBlocks) {
    EXPECT_EQ(ReadText("{\nversion\n\t{\n\tnumber 4.2\n\t}\nsetChannelWarning 2\n}\n"), 0);
    EXPECT_TRUE(sink_.texts.empty());
    EXPECT_EQ(GetFileIoState().SceneFileVersion, 4.2f);
    EXPECT_EQ(GetFileIoState().ChannelWarningFlag, 2);

    EXPECT_EQ(ReadText("{\nversion { number 4.3 }\nsetChannelWarning 5\n}\n"), 0);
    EXPECT_EQ(sink_.texts, std::vector<std::string>{"m41"});
    EXPECT_EQ(GetFileIoState().ChannelWarningFlag, 5);  // read on after the message
}

TEST_F(SceneReaderTest, ChannelWarningAlertOnlyWhenAsked) {
    PutVoriz("warned.pz3", "{ setChannelWarning 1 }");
    const int32_t before = ToolboxAlertCount();
    EXPECT_EQ(ReadSceneFile(scene_.get(), ":warned.pz3", 0, nullptr, 1), 0);
    EXPECT_EQ(ToolboxAlertCount(), before);  // not asked to warn
    EXPECT_EQ(ReadSceneFile(scene_.get(), ":warned.pz3", 1, nullptr, 1), 0);
    EXPECT_EQ(ToolboxAlertCount(), before + 1);
    EXPECT_EQ(ToolboxLastAlert(), 169);
    PutVoriz("quiet.pz3", "{ }");
    EXPECT_EQ(ReadSceneFile(scene_.get(), ":quiet.pz3", 1, nullptr, 1), 0);
    EXPECT_EQ(ToolboxAlertCount(), before + 1);  // the flag was cleared first
}

TEST_F(SceneReaderTest, AppendedFilesHoldTwoBlocks) {
    const std::string text = "{ setChannelWarning 1 }\n{ disableGenitals 1 }\n";
    EXPECT_EQ(ReadText(text), 0);
    EXPECT_EQ(scene_->disableGenitals, 0);
    GetFileIoState().SceneFileOptions |= kOptionAppend;
    EXPECT_EQ(ReadText(text), 0);
    EXPECT_EQ(scene_->disableGenitals, 1);
}

TEST_F(SceneReaderTest, FailedReadsStillRunTheFixUps) {
    Figure* figure = AddFigure(*scene_, "Figure 3");
    figure->number = 3;
    AddPart(figure, "hip:1");
    struct Case {
        const char* label;
        std::string bytes;
        int32_t result;
        std::vector<std::string> messages;
    };
    // Padding inside the block, so that a cut stream ends inside it.
    const std::string good = "{\n" + std::string(5000, '\n') + "setChannelWarning 1\n}\n";
    const std::string packed = Gzip(good);
    const Case cases[] = {
        {"first token no brace", "version { number 4.2 }\n", kSceneReadFailed, {"m39"}},
        {"empty file", "", kSceneReadFailed, {}},
        {"truncated gzip", packed.substr(0, packed.size() - 12), kSceneReadFailed, {"m39"}},
        {"plain, cut inside the block", good.substr(0, 2000), kSceneReadFailed, {"m39"}},
        {"corrupt gzip", packed.substr(0, 10) + std::string(packed.size() - 10, 'z'), kSceneReadFailed, {"m39"}},
        {"whole gzip", packed, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        sink_.texts.clear();
        owner_.sceneMessages.clear();
        EXPECT_EQ(ReadText(c.bytes), c.result);
        EXPECT_EQ(sink_.texts, c.messages);
        EXPECT_EQ(owner_.SceneMessageNumbers(), std::vector<int32_t>{kSceneReadMessage});
        EXPECT_STREQ(static_cast<Actor*>(figure->actors->GetAt(1))->internalName, "hip:3");
        EXPECT_EQ(scene_->keywordReader, nullptr);
    }
    // A file that does not open touches nothing.
    owner_.sceneMessages.clear();
    EXPECT_EQ(ReadSceneFile(scene_.get(), ":missing.pz3", 0, nullptr, 1), kSceneReadFailed);
    EXPECT_TRUE(owner_.sceneMessages.empty());
}

// A plain file cut short inside a block, at any depth, fails with message 39
// after what it held before the cut was read (the fix-ups still run: see
// above); a file whose block closes reads whatever follows it. Every text
// sets the channel warning to 3 before any cut, so each case shows that the
// read went as far as the cut.
TEST_F(SceneReaderTest, AFileCutInsideABlockFails) {
    const std::string head = "{\nsetChannelWarning 3\n";
    const std::string prop = "prop p\n{\n}\nprop p\n{\n";
    struct Case {
        const char* label;
        std::string text;
        bool append;  // the file holds two blocks
        int32_t result;
        std::vector<std::string> messages;
        int32_t genitals;  // what disableGenitals ends as (a line before the cut sets 1)
    };
    const Case cases[] = {
        {"inside the version block", head + "version\n{\nnumber 4.2\n", false, kSceneReadFailed, {"m39"}, 0},
        {"the version block with nothing after it", "{ version { number 4.2", false, kSceneReadFailed, {"m39"}, 0},
        {"inside a doc block", head + "disableGenitals 1\ndoc\n{\naddActor UNIVERSE\n", false, kSceneReadFailed,
         {"m39"}, 1},
        {"inside a channel's keys",
         head + prop + "channels\n{\nrotateX xrot\n{\nkeys\n{\nstatic 0\nk 0 1\n", false, kSceneReadFailed,
         {"m39"}, 0},
        {"inside a figure block", head + "figure\n{\nname Figure\n", false, kSceneReadFailed, {"m39"}, 0},
        {"inside an inline geometry", head + prop + "geomCustom\n{\nnumbVerts 3\nv 0 0 0\n", false,
         kSceneReadFailed, {"m39"}, 0},
        {"inside a skipped block", head + "mystery\n{\ninner\n{\n", false, kSceneReadFailed, {"m39"}, 0},
        {"the last brace in a comment", head + "# }\n", false, kSceneReadFailed, {"m39"}, 0},
        {"right after the last brace", head + "}", false, 0, {}, 0},
        {"blanks after the last brace", head + "}\n\n\t \n", false, 0, {}, 0},
        {"a cut block after the block is not read", head + "}\n{ disableGenitals 1\n", false, 0, {}, 0},
        {"two blocks appended", head + "}\n{ disableGenitals 1 }\n", true, 0, {}, 1},
        {"appended, no second block", head + "}\n", true, 0, {}, 0},
        {"appended, the second block cut", head + "}\n{ disableGenitals 1\n", true, kSceneReadFailed, {"m39"}, 1},
        {"appended, the first block cut", head + "disableGenitals 1\n", true, kSceneReadFailed, {"m39"}, 1},
    };
    FileIoState& io = GetFileIoState();
    const uint32_t options = io.SceneFileOptions;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        scene_ = std::make_unique<Scene>(nullptr, &owner_);
        sink_.texts.clear();
        owner_.sceneMessages.clear();
        io.ChannelWarningFlag = 0;
        io.SceneFileOptions = c.append ? options | kOptionAppend : options;
        EXPECT_EQ(ReadText(c.text), c.result);
        io.SceneFileOptions = options;
        EXPECT_EQ(sink_.texts, c.messages);
        const std::vector<int32_t> told = owner_.SceneMessageNumbers();
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.back(), kSceneReadMessage) << "the fix-ups ran last";
        EXPECT_EQ(scene_->keywordReader, nullptr);
        if (c.text.rfind(head, 0) == 0) {
            EXPECT_EQ(io.ChannelWarningFlag, 3);
        }
        EXPECT_EQ(scene_->disableGenitals, c.genitals);
    }
}

// An included file cut short is reported; the scene file itself is whole,
// so it reads on after the include and succeeds, as after an include that
// does not open.
TEST_F(SceneReaderTest, ACutIncludeIsReportedAndTheSceneReadsOn) {
    PutVoriz("part.cr2", "{\ndisableGenitals 1\nfigure\n{\nname Figure\n");
    EXPECT_EQ(ReadText("{\nreadScript :part.cr2\nsetChannelWarning 3\n}\n"), 0);
    EXPECT_EQ(sink_.texts, std::vector<std::string>{"m39"});
    EXPECT_EQ(scene_->disableGenitals, 1);
    EXPECT_EQ(GetFileIoState().ChannelWarningFlag, 3) << "read on after the include";
}

// Files of a folder whose path is longer than a stream's path field keeps
// are told apart by their whole paths: a scene there that includes a file
// beside it reads it, with no include loop said. The folders below the
// Voriz folder are walked one at a time.
TEST_F(SceneReaderTest, FilesOfADeepFolderAreToldApartByTheirWholePaths) {
    const std::string first(200, 'd');
    const std::string second(200, 'e');
    PutVoriz(first + "/" + second + "/part.cr2", "{\nsetChannelWarning 3\n}\n");
    PutVoriz(first + "/" + second + "/scene.pz3", "{\nreadScript :part.cr2\n}\n");
    int16_t volume = 0;
    int32_t folder = 0;
    GetEngineCurrentFolder(&volume, &folder);
    FileSpec spec;
    ASSERT_TRUE(WalkToFolder({first, second}, &spec));
    SetEngineCurrentFolder(spec.volume, spec.folderId);
    const int32_t result = ReadSceneFile(scene_.get(), ":scene.pz3", 0, nullptr, 1);
    SetEngineCurrentFolder(volume, folder);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(sink_.texts.empty()) << sink_.texts.front();
    EXPECT_EQ(GetFileIoState().ChannelWarningFlag, 3) << "the included file was read";
}

// A message sink of the host that throws (its own allocation failed), and
// what the reader's words were when it did.
class ThrowingSink : public RecordingSink {
public:
    int32_t AlertText(int16_t, int16_t, const char*) override {
        const FileIoState& io = GetFileIoState();
        loadingWhenThrown = io.SceneLoadingFlag;
        depthWhenThrown = io.includeDepth;
        throw std::bad_alloc();
    }
    int32_t loadingWhenThrown = -1;
    int32_t depthWhenThrown = -1;
};

// Nothing that a read raised is left raised: the options are as they were.
void ExpectNothingRaised(const Scene& scene, uint32_t options) {
    const FileIoState& io = GetFileIoState();
    EXPECT_EQ(io.SceneLoadingFlag, 0);
    EXPECT_EQ(io.includeDepth, 0);
    EXPECT_EQ(io.includeChain, nullptr);
    EXPECT_EQ(io.SceneFileOptions, options);
    EXPECT_EQ(scene.keywordReader, nullptr);
}

// An exception in an included file unwinds the whole read: the loading flag,
// the include chain and the options are as before, the scene has no keyword
// reader left, every stream is closed (LeakSanitizer), and the same file
// then reads as it does in a fresh process.
TEST_F(SceneReaderTest, AnExceptionUnwindsTheReadAndLeavesNothingRaised) {
    PutVoriz("part.cr2", "oops { }");
    PutVoriz("scene.pz3", "{ readScript :part.cr2\nsetChannelWarning 1 }");
    ThrowingSink throwing;
    SetMessageSink(&throwing);
    FileIoState& io = GetFileIoState();
    io.SceneFileOptions = kReaderOptionsIdle;
    DualPathSpec file;
    std::strcpy(file.winPath, "T:\\Voriz\\scene.pz3");
    EXPECT_THROW(scene_->ReadFile(0, &file), std::bad_alloc);
    SetMessageSink(&sink_);
    EXPECT_EQ(throwing.loadingWhenThrown, 1);
    EXPECT_EQ(throwing.depthWhenThrown, 1);
    ExpectNothingRaised(*scene_, kReaderOptionsIdle);

    EXPECT_EQ(scene_->ReadFile(0, &file), 0);
    EXPECT_EQ(sink_.texts, std::vector<std::string>{"m39"});
    EXPECT_EQ(io.ChannelWarningFlag, 1) << "the scene read on after the include";
}

// A message sink that throws inside each kind of nested block (the block's
// first word is no "{", which the block's reader reports): the exception
// passes every reader and every object the blocks made so far without a
// leak (LeakSanitizer), the reader's words are put back, and the same file
// then reads into a new scene as it did before.
TEST_F(SceneReaderTest, AnExceptionThroughNestedBlocksLeavesNothingBehind) {
    struct Case {
        const char* label;
        const char* text;
    };
    const Case cases[] = {
        {"actor section", "prop p\noops\n"},
        {"material in a prop", "prop p\n{\nmaterial m\noops\n}\n"},
        {"channels in a prop", "prop p\n{\nchannels\noops\n}\n"},
        {"channel in a prop", "prop p\n{\nchannels\n{\ntargetGeom t\noops\n}\n}\n"},
        {"alternate geometry", "prop p\n{\nalternateGeom a\noops\n}\n"},
        {"inline geometry", "prop p\n{\ngeomCustom\noops\n}\n"},
        {"light section", "light l\noops\n"},
        {"camera section", "camera c\noops\n"},
        {"figure block", "figure\noops\n"},
        {"chain in a figure", "figure\n{\ninkyChain c\noops\n}\n"},
        {"version block", "version\noops\n"},
        {"movie block", "movieInfo\noops\n"},
        {"doc block", "doc\noops\n"},
        {"vertex block", "vertex v\noops\n"},
        {"matrix block", "matrix m\noops\n"},
    };
    FileIoState& io = GetFileIoState();
    DualPathSpec file;
    std::strcpy(file.winPath, "T:\\Voriz\\scene.pz3");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PutVoriz("scene.pz3", std::string("{\n") + c.text + "setChannelWarning 1\n}\n");
        scene_ = std::make_unique<Scene>(nullptr, &owner_);
        sink_.texts.clear();
        const int32_t before = scene_->ReadFile(0, &file);
        const std::vector<std::string> messages = sink_.texts;
        EXPECT_EQ(messages, std::vector<std::string>{"m39"});

        scene_ = std::make_unique<Scene>(nullptr, &owner_);
        ThrowingSink throwing;
        SetMessageSink(&throwing);
        const uint32_t options = io.SceneFileOptions;
        EXPECT_THROW(scene_->ReadFile(0, &file), std::bad_alloc);
        SetMessageSink(&sink_);
        EXPECT_EQ(throwing.loadingWhenThrown, 1);
        ExpectNothingRaised(*scene_, options);
        scene_.reset();  // with whatever the blocks made before the exception

        scene_ = std::make_unique<Scene>(nullptr, &owner_);
        sink_.texts.clear();
        io.ChannelWarningFlag = 0;
        EXPECT_EQ(scene_->ReadFile(0, &file), before);
        EXPECT_EQ(sink_.texts, messages);
        EXPECT_EQ(io.ChannelWarningFlag, 1) << "the scene read on after the block";
    }
}

TEST_F(SceneReaderTest, ReaderThatCannotBeMade) {
    PutVoriz("scene.pz3", "{ setChannelWarning 1 }");
    StreamPtr stream(OpenSceneStream(":scene.pz3", 0, nullptr, 1));
    ASSERT_TRUE(stream);
    ASSERT_EQ(stream->Getc(), '{');  // the stream has its buffer
    stream->Ungetc('{');
    RefusingArrays refusing;
    EXPECT_EQ(ParseScene(scene_.get(), stream.get()), kSceneReadNoReader);
    EXPECT_EQ(GetFileIoState().ChannelWarningFlag, 0);
    EXPECT_EQ(scene_->keywordReader, nullptr);
    EXPECT_EQ(ParseScene(scene_.get(), nullptr), kSceneReadFailed);
}

TEST_F(SceneReaderTest, FigureActorsAreRenumbered) {
    Figure* figure = AddFigure(*scene_, "Figure 3");
    figure->number = 3;
    AddPart(figure, "hip:1");
    AddPart(figure, "abdomen");
    AddPart(figure, "a:b:c");
    AddPart(figure, std::string(31, 'q').c_str());
    Figure* big = AddFigure(*scene_, "Figure 9");
    big->number = 2147483647;
    AddPart(big, std::string(31, 'r').c_str());
    EXPECT_EQ(ReadText("{ }"), 0);
    auto name = [](Figure* f, int32_t i) { return std::string(static_cast<Actor*>(f->actors->GetAt(i))->internalName); };
    EXPECT_EQ(name(figure, 1), "hip:3");
    EXPECT_EQ(name(figure, 2), "abdomen:3");
    EXPECT_EQ(name(figure, 3), "a:3");
    EXPECT_EQ(name(figure, 4), std::string(29, 'q') + ":3");
    EXPECT_EQ(name(big, 1), std::string(20, 'r') + ":2147483647");
}

TEST_F(SceneReaderTest, SmallTopLevelKeywords) {
    GetFileIoState().decodeOffset = Vec3{0.0f, 0.3487f, 0.0f};
    EXPECT_EQ(ReadText("{\ndemoOnly 1\nsetGeomHandlerOffset 1 2\nthighLength 3.5\ndisableGenitals 1\n}"), 0);
    EXPECT_EQ(GetFileIoState().decodeOffset.y, 0.3487f);  // the third number failed
    EXPECT_EQ(scene_->disableGenitals, 1);
    EXPECT_EQ(ReadText("{\nsetGeomHandlerOffset 1 2 -3e+0\n}"), 0);
    EXPECT_EQ(GetFileIoState().decodeOffset.x, 1.0f);
    EXPECT_EQ(GetFileIoState().decodeOffset.z, -3.0f);
    EXPECT_TRUE(sink_.texts.empty());
}

TEST_F(SceneReaderTest, ClearFigureKeys) {
    MovieInfo* movie = scene_->movieInfo;
    movie->SetFrameCount(12, 0, false);
    movie->SetCurrentFrame(5.0f, 0, false);
    // The range set by the handler lasts for the rest of the read.
    KeywordReader reader;
    reader.scene = scene_.get();
    StreamPtr s = Over("10 2147483647");
    ReadClearFigureKeys(s.get(), &reader, "clearFigureKeys", nullptr, nullptr);
    EXPECT_EQ(scene_->keyClearFirst, 5);
    EXPECT_EQ(scene_->keyClearLast, 14);
    EXPECT_EQ(movie->GetFrameCount(), 12);  // no sink: the answer is 0
    ReadClearFigureKeys(s.get(), &reader, "clearFigureKeys", nullptr, nullptr);
    EXPECT_EQ(scene_->keyClearLast, INT32_MAX);  // f + n - 1 without overflow

    sink_.answer = 1;
    sink_.alerts.clear();
    EXPECT_EQ(ReadText("{ clearFigureKeys 10 }"), 0);
    ASSERT_EQ(sink_.alerts.size(), 1u);
    EXPECT_EQ(sink_.alerts[0].alertId, kExtendFramesAlert);
    EXPECT_EQ(sink_.alerts[0].index, kExtendFramesMessage);
    EXPECT_EQ(movie->GetFrameCount(), 15);
    EXPECT_EQ(scene_->keyClearFirst, 0);  // back after the read
    EXPECT_EQ(scene_->keyClearLast, 0);
}

TEST_F(SceneReaderTest, UseResFileForms) {
    PutResourceFile("Runtime/Libraries/fig.rsr");
    PutResourceFile("Runtime/Libraries/default.rsr");
    PutResourceFile("Runtime/new.rsr");
    const std::string longName(250, 'n');
    const std::string joined = "{ version { number 4.2 }\nuseResFile :" + longName + "\n}";
    const std::string joinedMessage = "m72 :" + longName;
    struct Case {
        const char* label;
        const char* text;
        const char* path;  // CurrentResourceFile afterwards
        uint8_t remapped;
        const char* message;
    };
    const Case cases[] = {
        {"empty", "{ useResFile\n}", "", 0, nullptr},
        {"cameras and lights", "{ useResFile :scripts:camerasAndLights\n}", "", 0, nullptr},
        {"universe file", "{ useResFile :Runtime:Universe.pz3\n}", "", 0, nullptr},
        {"current file", "{ version { number 4.2 }\nuseResFile :Runtime:new.pz3\n}", ":Runtime:new.pz3", 0,
         nullptr},
        {"old path remapped", "{ version { number 2.1 }\nuseResFile :Runtime:Old:fig\n}", ":Runtime:Libraries:fig", 1,
         nullptr},
        {"old path under Runtime", "{ useResFile :figures:man\n}", ":Runtime:Libraries:default", 1, nullptr},
        {"newer file not remapped", "{ version { number 3 }\nuseResFile :Runtime:Old:fig\n}", "", 0,
         "m37 T:\\Voriz\\Runtime\\Old\\fig %d"},
        // Its line keeps it, but not the engine once it is joined to its
        // folder: said to be too long, never that it could not be opened.
        {"too long once joined", joined.c_str(), "", 0, joinedMessage.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        sink_.texts.clear();
        GetFileIoState().CurrentResourceFile = ResourceFileName();
        // The path of the file read is the current file name until a line
        // names another; a refused line keeps it.
        EXPECT_EQ(ReadText(c.text), 0);
        const std::string expected = c.path[0] ? c.path : ":scene.pz3";
        EXPECT_EQ(std::string(GetFileIoState().CurrentResourceFile.path), expected);
        EXPECT_EQ(GetFileIoState().CurrentResourceFile.reference >= 0, c.path[0] != '\0');
        EXPECT_EQ(GetFileIoState().ResFileRemapped, c.remapped);
        if (c.message) {
            EXPECT_EQ(sink_.texts, std::vector<std::string>{c.message});
        } else {
            EXPECT_TRUE(sink_.texts.empty());
        }
    }
}

TEST_F(SceneReaderTest, FigureResFileIsKeptForFigures) {
    PutResourceFile("Runtime/new.rsr");
    EXPECT_EQ(ReadText("{ version { number 4 }\nfigureResFile :Runtime:new.obj\nfigureResFile :Runtime:none.obj\n}"), 0);
    EXPECT_STREQ(GetFileIoState().FigureResourceFile.path, ":Runtime:none.obj");
    EXPECT_EQ(GetFileIoState().FigureResourceFile.reference, kNoResourceFileRef);
    EXPECT_TRUE(sink_.texts.empty());  // figure mode reports nothing
    EXPECT_EQ(ReadText("{ }"), 0);
    EXPECT_STREQ(GetFileIoState().FigureResourceFile.path, "none");  // reset by every read
}

TEST_F(SceneReaderTest, EveryReadStartsFromTheSameState) {
    PutVoriz("inc.pz3", "{ version { number 2.0 } }");
    const std::string probe = "{ useResFile :Runtime:Old:fig\n}";
    PutResourceFile("Runtime/Libraries/fig.rsr");
    // Alone: a file without a version block reads as an old one.
    ReadText(probe, "probe.pz3");
    const uint8_t alone = GetFileIoState().ResFileRemapped;
    EXPECT_EQ(alone, 1);
    // After a newer file, and after one that ended with an include of an old
    // file, the same.
    ReadText("{ version { number 4.2 } }", "newer.pz3");
    ReadText(probe, "probe.pz3");
    EXPECT_EQ(GetFileIoState().ResFileRemapped, alone);
    // Inside one file, an include gives the file its version back.
    ReadText("{ version { number 4.2 }\nreadScript :inc.pz3\nuseResFile :Runtime:Old:fig\n}", "outer.pz3");
    EXPECT_EQ(GetFileIoState().ResFileRemapped, 0);
    EXPECT_EQ(GetFileIoState().SceneFileVersion, 4.2f);
}

TEST_F(SceneReaderTest, PlainAndGzipScenesReadAlike) {
    const std::string text = "{\nversion { number 4.2 }\nmovieInfo {\nnumFrames 40\ncurrentFrame 7\n}\n}\n";
    PutVoriz("Runtime/pose.p2z", Gzip(text));
    for (const char* path : {":plain.pz3", ":packed.pz3", ":Runtime:pose.pz2"}) {
        SCOPED_TRACE(path);
        scene_->movieInfo->SetFrameCount(1, 0, false);
        if (std::strcmp(path, ":plain.pz3") == 0) PutVoriz("plain.pz3", text);
        if (std::strcmp(path, ":packed.pz3") == 0) PutVoriz("packed.pz3", Gzip(text));
        EXPECT_EQ(ReadSceneFile(scene_.get(), path, 0, nullptr, 1), 0);
        EXPECT_EQ(scene_->movieInfo->GetFrameCount(), 40);
        EXPECT_EQ(scene_->movieInfo->GetCurrentFrame(), 7.0f);
    }
    EXPECT_TRUE(sink_.texts.empty());
}

TEST_F(SceneReaderTest, SceneReadFileReadsThroughTheReader) {
    PutVoriz("Runtime/host.pz3", "{ movieInfo { numFrames 25 } }");
    DualPathSpec file;
    std::strcpy(file.winPath, "T:\\Voriz\\Runtime\\HOST.pz3");
    EXPECT_EQ(scene_->ReadFile(0, &file), 0);
    EXPECT_EQ(scene_->movieInfo->GetFrameCount(), 25);
    EXPECT_EQ(GetFileIoState().SceneFileOptions, kReaderOptionsIdle);
    std::strcpy(file.winPath, "T:\\Voriz\\none.pz3");
    EXPECT_EQ(scene_->ReadFile(0, &file), kSceneReadFailed);
}

TEST(MaterialFixUpsTest, PreviewSettingsFillUnsettledMaterials) {
    MaterialRecord preview, skin, settled, unnamed, second;
    std::strcpy(preview.name, kPreviewMaterialName);
    preview.KdColor[0] = 0.25f;
    preview.materialFlags = 0x5;
    std::strcpy(skin.name, "skin");
    std::strcpy(settled.name, "eyes");
    settled.materialFlags = kMaterialSettled;
    std::strcpy(second.name, kPreviewMaterialName);
    skin.next = &preview;
    preview.next = &settled;
    settled.next = &unnamed;
    unnamed.next = &second;
    ApplyPreviewMaterial(&skin);
    EXPECT_STREQ(skin.name, "skin");
    EXPECT_EQ(skin.KdColor[0], 0.25f);
    EXPECT_EQ(skin.materialFlags, 0x5u | kMaterialSettled);
    EXPECT_EQ(settled.KdColor[0], 1.0f);  // had its settings
    EXPECT_EQ(unnamed.KdColor[0], 1.0f);  // no name
    EXPECT_EQ(second.KdColor[0], 1.0f);   // another "Preview"
    EXPECT_EQ(preview.materialFlags, 0x5u);

    MaterialRecord lone;
    std::strcpy(lone.name, "lone");
    ApplyPreviewMaterial(&lone);  // no "Preview" in the chain
    EXPECT_EQ(lone.materialFlags, kMaterialReflectThruLights);
    SettleMaterials(&lone);
    EXPECT_EQ(lone.materialFlags, kMaterialReflectThruLights | kMaterialSettled);
}

TEST_F(SceneReaderTest, MaterialsThatExistBeforeAReadKeepTheirSettings) {
    Figure* figure = AddFigure(*scene_, "Figure 1");
    MaterialRecord* preview = figure->AddMaterial(kPreviewMaterialName);
    MaterialRecord* skin = figure->AddMaterial("skin");
    ASSERT_TRUE(preview && skin);
    preview->KdColor[1] = 0.5f;
    EXPECT_EQ(ReadText("{ }"), 0);
    EXPECT_EQ(skin->KdColor[1], 1.0f);
    EXPECT_TRUE(skin->materialFlags & kMaterialSettled);
}

}  // namespace
