// Fixture of the actor tests that read and write files: a test folder as
// drive T: with the writable folder T:\Voriz, fresh model state, a scene
// whose owner records its notifications and a sink that records messages.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorState.h"
#include "engine/channels/ChannelState.h"
#include "engine/fileio/ResourceGeometry.h"
#include "engine/math/MathStateTesting.h"
#include "engine/port/ResourceByteOrder.h"
#include "engine/port/WritableRoots.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "platform/toolbox/ToolboxHandles.h"
#include "platform/toolbox/ToolboxResources.h"
#include "platform/toolbox/ToolboxText.h"
#include "tests/engine/actors/ActorTestSupport.h"
#include "tests/engine/fileio/FileIoTestSupport.h"
#include "tests/engine/scene/SceneTestSupport.h"

inline constexpr char kSquareObj[] = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n";
inline constexpr char kTriangleObj[] = "v 0 0 0\nv 2 0 0\nv 0 2 0\nf 1 2 3\n";
// The square with its third vertex lifted: a morph target of it.
inline constexpr char kLiftedSquareObj[] = "v 0 0 0\nv 1 0 0\nv 1 1 0.5\nv 0 1 0\nf 1 2 3 4\n";

// Files in T:\Voriz (a writable folder), a scene with a recording owner and
// a message sink that records texts.
class ActorFilesTest : public FileIoTest {
protected:
    void SetUp() override {
        FileIoTest::SetUp();
        InstallResourceByteOrderCallback();
        folder_.MakeFolder("Voriz");
        PortAddWritableRoot("T:\\Voriz");
        scene_ = std::make_unique<Scene>(nullptr, &owner_);
        scene_->movieInfo->SetFrameCount(30, 0, false);
        SetMessageSink(&sink_);
    }
    void TearDown() override {
        RemoveMessageSink();
        scene_.reset();
        FileIoTest::TearDown();
    }
    Actor* NewProp(const char* name) {
        auto* a = static_cast<Actor*>(CreateObjectByType(kPropCode, scene_.get(), nullptr));
        a->SetInternalName(name, 0);
        scene_->actors->Append(a);
        return a;
    }
    // Makes Voriz/name and returns its Windows path.
    std::string VorizFile(const std::string& name, const std::string& text) {
        folder_.MakeFile("Voriz/" + name, text);
        return "T:\\Voriz\\" + name;
    }
    // A resource file holding 'ACTR' blocks by id; it is left open and its
    // reference returned.
    int16_t ResourceFile(const std::string& name, const std::vector<std::pair<int16_t, std::vector<uint8_t>>>& blocks) {
        unsigned char text[256];
        ToolboxCToLengthPrefixed(("T:\\Voriz\\" + name).c_str(), text);
        ToolboxCreateResourceFile(text);
        const int16_t file = ToolboxOpenResourceFile(text);
        EXPECT_GE(file, 0);
        for (const auto& [id, bytes] : blocks) {
            ToolboxHandle h = ToolboxNewHandle(static_cast<int32_t>(bytes.size()));
            std::memcpy(*h, bytes.data(), bytes.size());
            ToolboxAddResource(h, kActrResourceType, id, nullptr);
            ToolboxWriteResource(h);
            ToolboxReleaseResource(h);
        }
        ToolboxUpdateResourceFile(file);
        return file;
    }

    SceneStateScope sceneState_;
    ActorStateScope actorState_;
    MathStateScope mathState_;
    ChannelStateScope channelState_;
    RecordingOwner owner_;
    RecordingTextSink sink_;
    std::unique_ptr<Scene> scene_;
};
