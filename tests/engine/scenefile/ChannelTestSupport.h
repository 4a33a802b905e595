// Fixture of the channel-block tests: the scene-file fixture with a
// universe, a movie of 60 frames, and helpers that write actor sections
// holding channels blocks and read them through ReadSceneFile.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/actors/Actor.h"
#include "engine/actors/BodyPartActor.h"
#include "engine/channels/Channel.h"
#include "engine/channels/KeyTrack.h"
#include "engine/fileio/FileIoState.h"
#include "engine/math/MathStateTesting.h"
#include "engine/scene/ImageMapLibrary.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/SceneState.h"
#include "tests/engine/scenefile/SceneFileTestSupport.h"

class ChannelFileTest : public SceneFileTest {
protected:
    void SetUp() override {
        SceneFileTest::SetUp();
        universe_ = AddUniverseActor<BodyPartActor>(*scene_, "UNIVERSE");
        scene_->rootActor = universe_;
        ASSERT_EQ(scene_->movieInfo->SetFrameCount(kFrames, 0, false), 0);
    }
    // A new empty scene (universe and movie as at set-up) in place of the
    // one read; declarations come again with each file.
    void FreshScene() {
        scene_.reset();
        scene_ = std::make_unique<Scene>(nullptr, &owner_);
        universe_ = AddUniverseActor<BodyPartActor>(*scene_, "UNIVERSE");
        scene_->rootActor = universe_;
        ASSERT_EQ(scene_->movieInfo->SetFrameCount(kFrames, 0, false), 0);
    }
    // Reads a file of the given sections under the option word.
    int32_t Read(const std::string& sections, uint32_t options = kReaderOptionsSceneRead) {
        GetFileIoState().SceneFileOptions = options;
        return ReadText("{\n" + sections + "\n}\n", "file" + std::to_string(files_++) + ".pz3");
    }
    // A section holding one channels block.
    static std::string Section(const std::string& keyword, const std::string& name, const std::string& channels,
                               const std::string& list = "channels") {
        return keyword + " " + name + "\n\t{\n\t" + list + "\n\t\t{\n" + channels + "\n\t\t}\n\t}\n";
    }
    // One channel block.
    static std::string Block(const std::string& keyword, const std::string& name, const std::string& body) {
        return "\t\t" + keyword + " " + name + "\n\t\t\t{\n" + body + "\n\t\t\t}\n";
    }
    Actor* FindActor(const char* name) const { return FindMadeActor(*scene_, name); }
    Channel* FindChannel(const char* actor, const char* channel) const {
        Actor* found = FindActor(actor);
        return found ? found->FindChannelByName(channel) : nullptr;
    }
    int32_t ChannelCount(const char* actor) const {
        Actor* found = FindActor(actor);
        return found && found->channels ? found->channels->Count() : -1;
    }
    // Resets the range of key frames read, as the library readers do.
    static void ResetReadFrames() {
        GetFileIoState().ReadFrameLow = INT32_MAX;
        GetFileIoState().ReadFrameHigh = INT32_MIN;
    }
    static float ValueAt(Channel* channel, int32_t frame) { return channel->keyTrack->ValueAt(static_cast<float>(frame)); }

    static constexpr int32_t kFrames = 60;
    MathStateScope mathState_;  // the sine table of the rotations
    BodyPartActor* universe_ = nullptr;
    int32_t files_ = 0;
};

// The fixture of the writers' tests: the channel-file fixture with an
// image-map library installed, which the material lines name their maps in.
class WritingFileTest : public ChannelFileTest {
protected:
    void SetUp() override {
        ChannelFileTest::SetUp();
        library_ = std::make_unique<ImageMapLibrary>(nullptr);
        GetSceneState().ImageMaps = library_.get();
    }
    void TearDown() override {
        GetSceneState().ImageMaps = nullptr;
        ChannelFileTest::TearDown();
        library_.reset();
    }

    std::unique_ptr<ImageMapLibrary> library_;
};
