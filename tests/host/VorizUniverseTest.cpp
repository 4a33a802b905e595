#include "host/VorizUniverse.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/actors/ActorState.h"
#include "engine/fileio/FileIoState.h"
#include "engine/names/LocalizedNames.h"
#include "engine/names/NamesState.h"
#include "engine/port/PortEnvironment.h"
#include "engine/port/PortStartup.h"
#include "engine/port/WritableRoots.h"
#include "engine/scene/ImageMapLibrary.h"
#include "engine/scene/SceneState.h"
#include "host/EngineGlobalState.h"
#include "host/VorizUniverseTesting.h"
#include "platform/win32/Win32WindowTesting.h"
#include "tests/engine/port/PortPlatformFixture.h"
#include "tests/platform/win32/Win32TestFolder.h"

namespace {

template <typename T>
double Value(T value) {
    return static_cast<double>(value);
}

uint32_t References() {
    PortEnvironment* environment = CurrentPortEnvironment();
    return environment ? environment->referenceCount : 0;
}

class VorizUniverseTest : public PortPlatformTest {
protected:
    void SetUp() override {
        PortPlatformTest::SetUp();
        folder_ = std::make_unique<Win32TestFolder>();
        ToolboxSetPortResourceFolder(PortResourceFolder().c_str());
        std::filesystem::create_directories(std::filesystem::path(folder_->Host()) / "Voriz");
        std::strcpy(block_.winPath, "T:\\Voriz");
    }
    void TearDown() override {
        folder_.reset();
        PortPlatformTest::TearDown();
    }

    std::unique_ptr<Win32TestFolder> folder_;
    DualPathSpec block_;
};

TEST_F(VorizUniverseTest, AStartedUniverseHoldsTheInitialValues) {
    VorizUniverse universe(block_);
    ASSERT_EQ(universe.Start(), 0);
    EXPECT_EQ(universe.started, 1);
    EXPECT_EQ(CurrentUniverse(), &universe);
    EXPECT_EQ(CurrentUniverseParameters(), universe.parameters);
    EXPECT_TRUE(universe.state->IsInstalled());

    const SceneState& scene = GetSceneState();
    const FileIoState& fileIo = GetFileIoState();
    const PortIoState& io = GetPortState().io;
    struct Field {
        const char* name;
        double value;
        double expected;
    };
    const Field fields[] = {
        {"current movie settings", Value(scene.CurrentMovieInfo != nullptr), Value(0)},
        {"image-map library", Value(scene.ImageMaps != nullptr), Value(1)},
        {"geometry cache", Value(fileIo.geometryCache != nullptr), Value(1)},
        {"current actor", Value(GetActorState().CurrentActor != nullptr), Value(0)},
        {"quatInterpolation", Value(scene.options.quatInterpolation), Value(0)},
        {"depthCue", Value(scene.options.depthCue), Value(0)},
        {"fastTracking", Value(scene.options.fastTracking), Value(1)},
        {"bendBodies", Value(scene.options.bendBodies), Value(1)},
        {"custom-rendered display", Value(scene.options.customRenderedDisplay), Value(0)},
        {"file version", Value(fileIo.SceneFileVersion), Value(0)},
        {"universe-file flag", Value(fileIo.UniverseReadingFlag), Value(0)},
        {"Voriz folder volume known", Value(io.currentVolume != 0), Value(1)},
        {"Voriz folder id known", Value(io.currentFolderId != 0), Value(1)},
        {"application volume", Value(io.applicationVolume), Value(io.currentVolume)},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.value, f.expected);
    }
    EXPECT_EQ(scene.ImageMaps->ImageCount(), 1);
    EXPECT_EQ(scene.ImageMaps->BumpCount(), 1);
    EXPECT_EQ(scene.ImageMaps->owner, nullptr);
    EXPECT_TRUE(PortIsWritablePath("T:\\Voriz\\Runtime\\geometries\\a.obj"));
    EXPECT_FALSE(PortIsWritablePath("T:\\Elsewhere\\a.obj"));
}

TEST_F(VorizUniverseTest, OnlyTheFirstStartInitialisesThePortAndLoadsTheNames) {
    VorizUniverse a(block_);
    ASSERT_EQ(PortInstanceHandle(), nullptr);
    ASSERT_EQ(a.Start(), 0);
    EXPECT_NE(PortInstanceHandle(), nullptr);
    EXPECT_EQ(References(), 1u);
    int slot = 0;
    while (slot < kLocalizedNameCount && GetNamesState().localizedNames[slot][0] == '\0') ++slot;
    ASSERT_LT(slot, kLocalizedNameCount) << "the names were loaded";
    std::strcpy(GetNamesState().localizedNames[slot], "changed");

    VorizUniverse b(block_);
    ASSERT_EQ(b.Start(), 0);
    EXPECT_STREQ(GetNamesState().localizedNames[slot], "changed") << "the names were not loaded again";
    EXPECT_EQ(References(), 2u);
    EXPECT_EQ(Win32WindowClassCount(), 4) << "the window classes were registered once";
}

TEST_F(VorizUniverseTest, TwoUniversesKeepTheirOwnState) {
    VorizUniverse a(block_);
    ASSERT_EQ(a.Start(), 0);
    GetSceneState().options.depthCue = 1;
    ImageMapLibrary* mapsOfA = GetSceneState().ImageMaps;

    VorizUniverse b(block_);
    ASSERT_EQ(b.Start(), 0);
    EXPECT_EQ(CurrentUniverse(), &b);
    EXPECT_EQ(b.next, &a);
    EXPECT_EQ(a.previous, &b);
    EXPECT_EQ(b.previous, nullptr);
    EXPECT_EQ(GetSceneState().options.depthCue, 0) << "A's value is not seen in B";
    EXPECT_NE(GetSceneState().ImageMaps, mapsOfA);
    GetSceneState().options.bendBodies = 0;

    ASSERT_EQ(a.Select(), 0);
    EXPECT_EQ(CurrentUniverse(), &a);
    EXPECT_EQ(CurrentUniverseParameters(), a.parameters);
    EXPECT_EQ(GetSceneState().options.depthCue, 1) << "A's value is back";
    EXPECT_EQ(GetSceneState().options.bendBodies, 1);
    EXPECT_EQ(b.next, &a) << "selecting leaves the list alone";

    ASSERT_EQ(b.Select(), 0);
    EXPECT_EQ(GetSceneState().options.bendBodies, 0);
    ASSERT_EQ(b.Release(), 0);
    EXPECT_EQ(CurrentUniverse(), &a);
    EXPECT_EQ(CurrentUniverseParameters(), a.parameters);
    EXPECT_EQ(GetSceneState().options.depthCue, 1);
    EXPECT_EQ(GetSceneState().ImageMaps, mapsOfA);
    EXPECT_EQ(a.previous, nullptr);
    EXPECT_EQ(b.next, nullptr);
}

TEST_F(VorizUniverseTest, SelectingTheCurrentUniverseInstallsNothing) {
    VorizUniverse a(block_);
    ASSERT_EQ(a.Start(), 0);
    SceneState foreign;
    SceneState* own = SetSceneState(&foreign);
    EXPECT_EQ(a.Select(), 0);
    EXPECT_EQ(&GetSceneState(), &foreign);
    SetSceneState(own);
}

TEST_F(VorizUniverseTest, ReleasingTheOnlyUniverseInstallsTheDefaults) {
    auto a = std::make_unique<VorizUniverse>(block_);
    ASSERT_EQ(a->Start(), 0);
    GetSceneState().options.depthCue = 1;
    ASSERT_EQ(a->Release(), 0);
    EXPECT_EQ(CurrentUniverse(), nullptr);
    EXPECT_EQ(CurrentUniverseParameters(), nullptr);
    EXPECT_FALSE(a->state->IsInstalled());
    EXPECT_TRUE(ProcessState<SceneState>::IsDefault(&GetSceneState()));
    EXPECT_EQ(a->state->Scene().options.depthCue, 1) << "the universe's block keeps its values";
    EXPECT_EQ(References(), 1u);
    a.reset();
    EXPECT_EQ(References(), 0u);
}

TEST_F(VorizUniverseTest, AnUnstartedUniverseRefusesEveryOperation) {
    VorizUniverse a(block_);
    EXPECT_EQ(CurrentUniverseParameters(), a.parameters) << "made parameters are registered";
    EXPECT_EQ(a.MakeCurrent(), -1);
    EXPECT_EQ(a.Select(), -1);
    EXPECT_EQ(a.Release(), -1);
    EXPECT_EQ(a.Deactivate(), -1);
    EXPECT_EQ(CurrentUniverse(), nullptr);
    EXPECT_FALSE(a.state->IsInstalled());
}

TEST_F(VorizUniverseTest, Deactivate) {
    VorizUniverse a(block_);
    ASSERT_EQ(a.Start(), 0);
    ASSERT_EQ(a.Deactivate(), 0);
    EXPECT_EQ(CurrentUniverse(), nullptr);
    EXPECT_EQ(a.Deactivate(), -2);
    ASSERT_EQ(a.Select(), 0);
    GetSceneState().options.depthCue = 1;

    VorizUniverse b(block_);
    ASSERT_EQ(b.Start(), 0);
    EXPECT_EQ(a.Deactivate(), -3);
    ASSERT_EQ(b.Deactivate(), 0);
    EXPECT_EQ(CurrentUniverse(), &a) << "the next neighbour takes over";
    EXPECT_EQ(GetSceneState().options.depthCue, 1);
    EXPECT_EQ(b.next, &a) << "the list is unchanged";
}

TEST_F(VorizUniverseTest, AFailedStartLeavesThePortReferencesAlone) {
    struct Case {
        const char* label;
        int32_t status;
    };
    const Case cases[] = {
        {"window classes refused", kUniverseClassesFailed},
        {"application start failed", kUniverseAppInitFailed},
        {"no geometry cache", kUniverseNoGeometryCache},
        {"no image-map library", kUniverseNoImageMaps},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh process: the port is not initialised yet.
        ResetAllProcessState();
        ToolboxSetPortResourceFolder(PortResourceFolder().c_str());
        UniverseRegistryScope registry;
        Win32SetMessageQueueLimit(c.status == kUniverseClassesFailed ? 7 : -1);
        Win32FailWindowCreations(c.status == kUniverseAppInitFailed ? 1 : 0, 0);
        registry.State().refuseGeometryCache = c.status == kUniverseNoGeometryCache;
        registry.State().refuseImageMaps = c.status == kUniverseNoImageMaps;
        // Another holder's reference, which the failed universe must keep.
        ASSERT_TRUE(PortEnvironmentStartup(0, 0));
        const uint32_t before = References();
        {
            VorizUniverse universe(block_);
            EXPECT_EQ(universe.Start(), c.status);
            EXPECT_EQ(universe.started, 0);
            EXPECT_EQ(CurrentUniverse(), nullptr);
            EXPECT_EQ(universe.Select(), -1);
        }
        EXPECT_EQ(References(), before);
        PortEnvironmentShutdown();
        EXPECT_EQ(References(), 0u);
    }
}

}  // namespace
