// The whole-scene writer: the empty scene's exact text, the version block,
// failures at every stage leaving the target as it was, append mode, the
// pose-only write, and scenes written, read back and written again alike.
#include "engine/scenefile/SceneWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/channels/Channel.h"
#include "engine/channels/ChannelWriter.h"
#include "engine/channels/KeyTrack.h"
#include "engine/figures/Figure.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStreamTesting.h"
#include "engine/fileio/OpenSceneStream.h"
#include "engine/fileio/VersionBlock.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scenefile/DocBlockWriter.h"
#include "engine/scenefile/SketchSettingsBlock.h"
#include "platform/win32/Win32File.h"
#include "tests/engine/channels/TextCaptureStream.h"
#include "tests/engine/scenefile/SceneDumpTestSupport.h"
#include "tests/engine/scenefile/SceneFileTestData.h"

namespace {

// A scene that counts how often its figure set-up starts and ends.
class CountingScene : public Scene {
public:
    using Scene::Scene;
    int32_t BeginFigureSetup() override {
        ++begun;
        return Scene::BeginFigureSetup();
    }
    int32_t EndFigureSetup(bool quiet) override {
        ++ended;
        return Scene::EndFigureSetup(quiet);
    }
    int begun = 0;
    int ended = 0;
};

class SceneWriterTest : public SceneDataTest {
protected:
    void SetUp() override {
        SceneDataTest::SetUp();
        FreshEmptyScene();
    }
    CountingScene& Counting() { return static_cast<CountingScene&>(*scene_); }
    void FreshEmptyScene() {
        scene_.reset();
        scene_ = std::make_unique<CountingScene>(nullptr, &owner_);
    }

    // Reads the fixture scene Stick.pz3 (plain) as the host reads it.
    void ReadStick() {
        ASSERT_EQ(ReadScene(ReadTestDataFile("Stick.pz3")), 0);
        GetFileIoState().SceneFileOptions = kReaderOptionsIdle;
    }
    // Opens Voriz\name for writing, lets its writes fail after failAfter
    // bytes (none when negative), writes the scene and closes the stream as
    // a caller does. The writer's result.
    bool WriteTo(const std::string& name, uint8_t poseOnly = 0, int64_t failAfter = -1) {
        std::unique_ptr<FileStream> stream(OpenSceneStream(nullptr, 1, folder_.Win("Voriz\\" + name).c_str(), 1));
        EXPECT_NE(stream, nullptr);
        if (!stream) return false;
        if (failAfter >= 0) FailWritesAfter(*stream, failAfter);
        const bool written = WriteScene(scene_.get(), stream.get(), poseOnly);
        stream->Close();
        return written;
    }
    // The files in T:\Voriz that are not part of the fixture folder.
    std::vector<std::string> Temporaries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.Host("Voriz"))) {
            const std::string name = entry.path().filename().string();
            if (name.size() > 4 && name.substr(name.size() - 4) == ".TMP") names.push_back(name);
        }
        return names;
    }
};

// An empty scene (no actors, no figures; the sketch settings every scene is
// made with): the opening brace and an empty line, the version block, the
// movie settings, the doc block, the sketch settings, the offset line and
// the closing brace, nothing else and nothing between. The blocks' own texts
// are their writers' (tested with them). The option word comes back as it
// was.
TEST_F(SceneWriterTest, TheEmptySceneWritesItsExactText) {
    GetFileIoState().SceneFileOptions = kReaderOptionsIdle;
    TextCaptureStream blocks[3];
    scene_->movieInfo->WriteMovieInfo(&blocks[0]);
    ASSERT_EQ(WriteDocBlock(scene_.get(), &blocks[1]), 0);
    ASSERT_NE(scene_->sketchSettings, nullptr);
    WriteIllustrationParms(scene_->sketchSettings, &blocks[2]);
    ASSERT_EQ(blocks[0].text.substr(0, 11), "\nmovieInfo\n");
    ASSERT_EQ(blocks[1].text.substr(0, 5), "\ndoc\n");
    ASSERT_EQ(blocks[2].text.substr(0, 19), "\nillustrationParms ");

    ASSERT_TRUE(WriteTo("empty.pz3"));
    const std::string text = Read("Voriz/empty.pz3");
    EXPECT_EQ(text, "{\n\nversion\n\t{\n\tnumber 4.2\n\t}\n" + blocks[0].text + blocks[1].text + blocks[2].text +
                        "setGeomHandlerOffset 0 0.3487 0\n}\n");
    EXPECT_EQ(GetFileIoState().SceneFileOptions, kReaderOptionsIdle);
    EXPECT_EQ(GetFileIoState().WriteFailedFlag, 0);
    EXPECT_TRUE(Temporaries().empty());
    // The empty scene reads back, and writes the same text again.
    FreshEmptyScene();
    ASSERT_EQ(ReadSceneFile(scene_.get(), ":empty.pz3", 0, nullptr, 1), 0);
    GetFileIoState().SceneFileOptions = kReaderOptionsIdle;
    ASSERT_TRUE(WriteTo("again.pz3"));
    EXPECT_EQ(Read("Voriz/again.pz3"), text);
}

// "version", "\tnumber 4.2" (the single-precision 4.2 under "%g"), "\t}";
// a failed line ends the block with -1.
TEST_F(SceneWriterTest, VersionBlock) {
    const std::string block = "version\n\t{\n\tnumber 4.2\n\t}\n";
    for (int failAfter = -1; failAfter <= 3; ++failAfter) {
        SCOPED_TRACE(failAfter);
        TextCaptureStream out;
        out.failAfter = failAfter;
        const int32_t result = WriteVersionBlock(&out);
        if (failAfter == -1 || failAfter == 3) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(out.text, block);
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(out.text.size(), std::vector<size_t>({0, 11, 23})[static_cast<size_t>(failAfter)]);
        }
    }
    EXPECT_EQ(WriteVersionBlock(nullptr), -1);
}

}  // namespace
