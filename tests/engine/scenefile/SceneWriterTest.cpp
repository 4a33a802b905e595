// The whole-scene writer: the empty scene's exact text, the version block,
// failures at every stage leaving the target as it was, append mode, the
// pose-only write, and scenes written, read back and written again alike.
#include "engine/scenefile/SceneWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "engine/actors/ActorSectionWriter.h"
#include "engine/channels/Channel.h"
#include "engine/channels/ChannelWriter.h"
#include "engine/channels/KeyTrack.h"
#include "engine/figures/Figure.h"
#include "engine/figures/FigureWriter.h"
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
    // The parts of the file as the writers below the scene writer give
    // them, in the order the scene writer lays them out (the option word
    // as WriteScene leaves it for the passes).
    std::vector<std::pair<std::string, std::string>> Parts(uint8_t poseOnly = 0) {
        const uint32_t options = GetFileIoState().SceneFileOptions;
        if (poseOnly) GetFileIoState().SceneFileOptions |= kWriteCurrentPose;
        std::vector<std::pair<std::string, std::string>> parts;
        auto part = [&parts](const char* label, auto&& write) {
            TextCaptureStream out;
            write(&out);
            parts.emplace_back(label, out.text);
        };
        auto eachActor = [this](auto&& fn) {
            for (int32_t i = 1; scene_->actors && i <= scene_->actors->Count(); ++i)
                fn(static_cast<Actor*>(scene_->actors->GetAt(i)));
        };
        auto eachFigure = [this](auto&& fn) {
            for (int32_t i = 1; scene_->figures && i <= scene_->figures->Count(); ++i)
                fn(static_cast<Figure*>(scene_->figures->GetAt(i)));
        };
        part("version block", [](FileStream* out) { out->Printf("{\n\n"), WriteVersionBlock(out); });
        part("movie block", [this](FileStream* out) { scene_->movieInfo->WriteMovieInfo(out); });
        part("declarations", [&](FileStream* out) { eachActor([out](Actor* a) { WriteActorHeader(a, out); }); });
        part("figure declarations",
             [&](FileStream* out) { eachFigure([out](Figure* f) { WriteFigureDeclarationsCallback(f, out); }); });
        part("sections", [&](FileStream* out) { eachActor([out](Actor* a) { WriteActorSectionCallback(a, out); }); });
        part("figure blocks", [&](FileStream* out) { eachFigure([out](Figure* f) { WriteFigureDataCallback(f, out); }); });
        part("doc block", [this](FileStream* out) { WriteDocBlock(scene_.get(), out); });
        part("sketch settings", [this](FileStream* out) { WriteIllustrationParms(scene_->sketchSettings, out); });
        part("offset line", [](FileStream* out) { out->Printf("setGeomHandlerOffset 0 0.3487 0\n"); });
        part("closing brace", [](FileStream* out) { out->Printf("}\n"); });
        GetFileIoState().SceneFileOptions = options;
        return parts;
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

// Stick.pz3 written whole: exactly its parts in the writer's order, and a
// figure set-up in progress ends for the write and starts again once.
TEST_F(SceneWriterTest, TheStickSceneIsItsPartsInOrderAlsoInFigureSetup) {
    ReadStick();
    std::string expected;
    for (const auto& [label, text] : Parts()) {
        EXPECT_FALSE(text.empty()) << label;
        expected += text;
    }
    ASSERT_TRUE(WriteTo("stick.pz3"));
    EXPECT_EQ(Read("Voriz/stick.pz3"), expected);

    ASSERT_EQ(scene_->BeginFigureSetup(), 0);
    ASSERT_TRUE(scene_->flags & kSceneFigureSetup);
    Counting().begun = 0;
    Counting().ended = 0;
    ASSERT_TRUE(WriteTo("setup.pz3"));
    EXPECT_EQ(Counting().ended, 1);
    EXPECT_EQ(Counting().begun, 1);
    EXPECT_TRUE(scene_->flags & kSceneFigureSetup);
    // Written with the set-up ended: the keys are back in the file (in the
    // set-up every channel is static). hip's translateX has keys at frames
    // 0, 15 and 29 (tests/data/scene/README.md).
    FreshEmptyScene();
    ASSERT_EQ(ReadSceneFile(scene_.get(), ":setup.pz3", 0, nullptr, 1), 0);
    Actor* hip = FindMadeActor(*scene_, "hip");
    ASSERT_NE(hip, nullptr);
    const Channel* x = hip->FindChannelByKind(kKindTranslateX);
    ASSERT_TRUE(x && x->keyTrack);
    EXPECT_EQ(x->keyTrack->KeyCount(), 3);
}

// A write failing a few bytes into each part, a close that fails (the target
// made read-only while it is written), a target outside the writable
// folders: false, the old file byte for byte, its compressed twin kept, no
// temporary file, alert 156 only for the close, the set-up restarted once.
// After a success the twin is gone.
TEST_F(SceneWriterTest, FailuresLeaveTheTargetAsItWas) {
    ReadStick();
    const auto parts = Parts();
    ASSERT_EQ(scene_->BeginFigureSetup(), 0);
    struct Case {
        std::string label;
        int64_t failAfter;  // -1: the writes do not fail
        bool failClose;
    };
    std::vector<Case> cases;
    int64_t start = 0;
    for (const auto& [label, text] : parts) {
        cases.push_back({label, start + std::min<int64_t>(3, static_cast<int64_t>(text.size()) - 1), false});
        start += static_cast<int64_t>(text.size());
    }
    cases.push_back({"the last byte", start - 1, false});
    cases.push_back({"a failing close", -1, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string old = "{\nold scene\n}\n";
        PutVoriz("scene.pz2", old);
        PutVoriz("scene.p2z", "twin");
        sink_.alerts.clear();
        Counting().begun = 0;
        Counting().ended = 0;
        std::unique_ptr<FileStream> stream(OpenSceneStream(":scene.pz2", 1, nullptr, 1));
        ASSERT_NE(stream, nullptr);
        if (c.failAfter >= 0) FailWritesAfter(*stream, c.failAfter);
        if (c.failClose) {
            ASSERT_TRUE(SetFileAttributesA(folder_.Win("Voriz\\scene.pz2").c_str(), FILE_ATTRIBUTE_READONLY));
        }
        EXPECT_FALSE(WriteScene(scene_.get(), stream.get(), 0));
        // A failed write leaves the abandoned stream to the caller, whose
        // close discards it; the failing close was the writer's own.
        EXPECT_EQ(stream->Close(), c.failClose);
        stream.reset();
        if (c.failClose) {
            ASSERT_TRUE(SetFileAttributesA(folder_.Win("Voriz\\scene.pz2").c_str(), FILE_ATTRIBUTE_NORMAL));
        }
        EXPECT_EQ(Read("Voriz/scene.pz2"), old);
        EXPECT_EQ(Read("Voriz/scene.p2z"), "twin");
        EXPECT_TRUE(Temporaries().empty());
        EXPECT_EQ(GetFileIoState().WriteFailedFlag, c.failClose ? 0 : 1);
        EXPECT_EQ(sink_.alerts.size(), c.failClose ? 1u : 0u);
        if (c.failClose && !sink_.alerts.empty()) {
            EXPECT_EQ(sink_.alerts[0].kind, 2);
            EXPECT_EQ(sink_.alerts[0].alertId, kSceneCloseFailedAlert);
        }
        EXPECT_EQ(Counting().ended, 1);
        EXPECT_EQ(Counting().begun, 1);
        EXPECT_TRUE(scene_->flags & kSceneFigureSetup);
    }

    // A success replaces the file, and only then removes the twin.
    PutVoriz("scene.p2z", "twin");
    ASSERT_TRUE(WriteTo("scene.pz2"));
    EXPECT_EQ(Read("Voriz/scene.pz2").substr(0, 10), "{\n\nversion");
    EXPECT_FALSE(folder_.Exists("Voriz/scene.p2z"));

    // Outside the writable folders nothing is opened, nothing made.
    folder_.MakeFolder("Elsewhere");
    EXPECT_EQ(OpenSceneStream(nullptr, 1, folder_.Win("Elsewhere\\scene.pz3").c_str(), 0), nullptr);
    EXPECT_TRUE(std::filesystem::is_empty(folder_.Host("Elsewhere")));
}

// A stream whose writer runs out of memory at its write number throwAt.
class ThrowingStream : public TextCaptureStream {
public:
    explicit ThrowingStream(int throwAt) : throwAt_(throwAt) {}
    bool VPrintf(const char* format, va_list arguments) override {
        if (writes == throwAt_) throw std::bad_alloc();
        return TextCaptureStream::VPrintf(format, arguments);
    }

private:
    int throwAt_;
};

// An exception in the middle of a pose-only write in the figure set-up goes
// on to the caller with the option word as it was and the set-up restarted
// once, at every stage of the file.
TEST_F(SceneWriterTest, AnExceptionLeavesTheOptionsAndTheSetUpAsTheyWere) {
    ReadStick();
    ASSERT_EQ(scene_->BeginFigureSetup(), 0);
    const uint32_t options = GetFileIoState().SceneFileOptions;
    for (int throwAt : {0, 1, 5, 40}) {
        SCOPED_TRACE(throwAt);
        Counting().begun = 0;
        Counting().ended = 0;
        ThrowingStream stream(throwAt);
        EXPECT_THROW(WriteScene(scene_.get(), &stream, 1), std::bad_alloc);
        EXPECT_EQ(GetFileIoState().SceneFileOptions, options);
        EXPECT_EQ(Counting().ended, 1);
        EXPECT_EQ(Counting().begun, 1);
        EXPECT_TRUE(scene_->flags & kSceneFigureSetup);
    }
    EXPECT_TRUE(WriteTo("after.pz3")) << "the scene writes as before";
}

// Appending (0x400000) keeps the old blocks in front of the new one, and the
// option word comes back with the bit; a failed append leaves the file as it
// was.
TEST_F(SceneWriterTest, AppendingKeepsTheOldBlocks) {
    ReadStick();
    const std::string old = "{\nold scene\n}\n";
    PutVoriz("append.pz3", old);
    GetFileIoState().SceneFileOptions = kReaderOptionsIdle | kOptionAppend;
    std::string appended = old;
    for (const auto& part : Parts()) appended += part.second;
    ASSERT_TRUE(WriteTo("append.pz3"));
    EXPECT_EQ(Read("Voriz/append.pz3"), appended);
    EXPECT_EQ(GetFileIoState().SceneFileOptions, kReaderOptionsIdle | kOptionAppend);
    for (int64_t failAfter : {int64_t{0}, int64_t{40}, static_cast<int64_t>(appended.size() - old.size() - 1)}) {
        SCOPED_TRACE(failAfter);
        EXPECT_FALSE(WriteTo("append.pz3", 0, failAfter));
        EXPECT_EQ(Read("Voriz/append.pz3"), appended);
        EXPECT_TRUE(Temporaries().empty());
    }
}

// A pose-only write gives one key per channel; the option word comes back
// as it was, so a full write after it (no read between) keeps every key.
TEST_F(SceneWriterTest, APoseOnlyWriteLeavesTheNextFullWriteWhole) {
    ReadStick();
    std::string full;
    for (const auto& part : Parts()) full += part.second;
    std::string pose;
    for (const auto& part : Parts(1)) pose += part.second;
    ASSERT_NE(full, pose);
    const uint32_t options = GetFileIoState().SceneFileOptions;
    ASSERT_TRUE(WriteTo("pose.pz3", 1));
    EXPECT_EQ(Read("Voriz/pose.pz3"), pose);
    EXPECT_EQ(GetFileIoState().SceneFileOptions, options);
    ASSERT_TRUE(WriteTo("full.pz3"));
    EXPECT_EQ(Read("Voriz/full.pz3"), full);

    // Read back: hip's translateX keeps its keys 0, 0.5, 0.25 at frames 0,
    // 15, 29 (tests/data/scene/README.md) in the full file; the pose file
    // holds one key at frame 0 with the value at the current frame 0.
    for (const auto& [name, keys] : {std::pair<const char*, int32_t>{":full.pz3", 3}, {":pose.pz3", 1}}) {
        SCOPED_TRACE(name);
        FreshEmptyScene();
        ASSERT_EQ(ReadSceneFile(scene_.get(), name, 0, nullptr, 1), 0);
        Actor* hip = FindMadeActor(*scene_, "hip");
        ASSERT_NE(hip, nullptr);
        const Channel* x = hip->FindChannelByKind(kKindTranslateX);
        ASSERT_NE(x, nullptr);
        ASSERT_NE(x->keyTrack, nullptr);
        EXPECT_EQ(x->keyTrack->KeyCount(), keys);
    }
}

}  // namespace
