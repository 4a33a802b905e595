/*
 * Drives VorizUniverse through construction, Start, Select, Deactivate, Release and destruction,
 * and checks what the engine's process-wide state holds after each step. The tests read that state
 * through accessors such as GetSceneState(), which return whichever record is installed at that
 * moment, so the same expression can yield another universe's value after a switch. Values planted
 * before a call act as markers that show whether the call reset, kept or exchanged them. Because
 * the records, the port's reference count and the plug-in state outlive a single statement, the
 * order of the steps inside a test is part of what it proves.
 */
#include "host/VorizUniverse.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/actors/ActorMeshSupport.h"
#include "engine/actors/ActorState.h"
#include "engine/channels/ChannelState.h"
#include "engine/figures/FiguresState.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/RenderSettings.h"
#include "engine/names/LocalizedNames.h"
#include "engine/names/NamesState.h"
#include "engine/plugins/GeometryImport.h"
#include "engine/plugins/PluginHost.h"
#include "engine/plugins/PluginHostState.h"
#include "engine/port/PortEnvironment.h"
#include "engine/port/PortStartup.h"
#include "engine/port/WritableRoots.h"
#include "engine/scene/ImageMapLibrary.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "engine/fileio/KeywordReader.h"
#include "engine/fileio/ListMessage.h"
#include "engine/port/IndexedString.h"
#include "engine/port/MessageSink.h"
#include "engine/scenefile/SceneReader.h"
#include "host/EngineGlobalState.h"
#include "host/VorizSceneInterface.h"
#include "host/EngineReports.h"
#include "host/VorizUniverseTesting.h"
#include "platform/toolbox/ToolboxCatalog.h"
#include "platform/win32/Win32FolderTesting.h"
#include "platform/win32/Win32WindowTesting.h"
#include "tests/engine/port/PortPlatformFixture.h"
#include "tests/host/ScriptedHostUi.h"
#include "tests/platform/win32/Win32TestFolder.h"

namespace {

// Brings flags, words and 16.16 numbers to one type so that they fit in a single table. The whole
// numbers compared here are held exactly by a double, so an equality check on them needs no
// tolerance.
template <typename T>
double Value(T value) {
    return static_cast<double>(value);
}

// A missing environment counts as zero references, so a test can ask for the count before the
// first start or after the last reference has gone without a null check.
uint32_t References() {
    PortEnvironment* environment = CurrentPortEnvironment();
    return environment ? environment->referenceCount : 0;
}

// Gives each test a Voriz folder on drive T and a host program on drive C. With two different
// drives, a test can tell the volume taken from the folder from the one taken from the host's file
// name.
class VorizUniverseTest : public PortPlatformTest {
protected:
    void SetUp() override {
        PortPlatformTest::SetUp();
        // Made after the base fixture's set-up and dropped before its tear-down, so the folder
        // lives entirely inside the base fixture's lifetime.
        folder_ = std::make_unique<Win32TestFolder>();
        ToolboxSetPortResourceFolder(PortResourceFolder().c_str());
        // The directory is created under the folder's host path, while the engine is given it as
        // T:\Voriz. It has to exist before a universe starts, or the folder lookup finds nothing
        // and the engine folder stays unset.
        std::filesystem::create_directories(std::filesystem::path(folder_->Host()) / "Voriz");
        std::strcpy(block_.winPath, "T:\\Voriz");
        // The host program on another drive than the Voriz folder.
        Win32SetModuleFileName("C:\\Programs\\Host\\host.exe");
    }
    void TearDown() override {
        folder_.reset();
        PortPlatformTest::TearDown();
    }

    // Held by pointer so that its creation can wait for the base set-up and its destruction can
    // come before the base tear-down.
    std::unique_ptr<Win32TestFolder> folder_;
    // Passed to the constructor of each universe. A test that wants another folder must overwrite
    // winPath before it constructs the universe.
    DualPathSpec block_;
};

TEST_F(VorizUniverseTest, AStartedUniverseHoldsTheInitialValues) {
    VorizUniverse universe(block_);
    ASSERT_EQ(universe.Start(), 0);
    EXPECT_EQ(universe.started, 1);
    EXPECT_EQ(CurrentUniverse(), &universe);
    EXPECT_EQ(CurrentUniverseParameters(), universe.parameters);
    EXPECT_TRUE(universe.state->IsInstalled());

    // These references are taken after Start because Start installs the universe's own records.
    // Taken earlier, they would refer to the records that were installed before it.
    const SceneState& scene = GetSceneState();
    const EngineDocumentOptions& options = scene.options;
    const FileIoState& fileIo = GetFileIoState();
    const ActorState& actors = GetActorState();
    const FiguresState& figures = GetFiguresState();
    const PortIoState& io = GetPortState().io;
    const RenderSettings& render = fileIo.renderSettings;
    // Each value is copied while the table is built, so a row shows the state right after Start.
    // Volumes are the negated place of the drive letter: T is the 20th letter and gives -20, C the
    // 3rd and gives -3. A 16.16 value of 65536 is 1.0, since 1 times 2^16 is 65536.
    struct Field {
        const char* name;
        double value;
        double expected;
    };
    // Every value the universe switches, in the order the universe keeps
    // them, with what a started universe holds before anything runs.
    const Field fields[] = {
        {"current movie settings", Value(scene.CurrentMovieInfo != nullptr), Value(0)},
        {"image-map library made", Value(scene.ImageMaps != nullptr), Value(1)},
        {"geometry cache made", Value(fileIo.geometryCache != nullptr), Value(1)},
        {"current actor", Value(actors.CurrentActor != nullptr), Value(0)},
        {"render settings: first word", Value(render.firstWord), Value(0)},
        {"render settings: last word", Value(render.lastWord), Value(0)},
        {"engine word read by the preview", Value(actors.PreviewWord), Value(0)},
        {"engine word beside it", Value(actors.PreviewSpareWord), Value(0)},
        {"first preview option", Value(actors.PreviewOptionA), Value(1)},
        {"engine block: headGuides", Value(options.headGuides), Value(0)},
        {"engine block: hipShoulder", Value(options.hipShoulder), Value(0)},
        {"engine block: vanishingLines", Value(options.vanishingLines), Value(0)},
        {"engine block: horizon", Value(options.horizon), Value(0)},
        {"engine block: groundDisplay", Value(options.groundDisplay), Value(0)},
        {"engine block: useLimits", Value(options.useLimits), Value(0)},
        {"engine block: boxesAlways", Value(options.boxesAlways), Value(0)},
        {"engine block: lights option", Value(options.lightsOption), Value(0)},
        {"engine block: option byte A", Value(options.optionByteA), Value(0)},
        {"engine block: option byte B", Value(options.optionByteB), Value(0)},
        {"Voriz folder volume (drive T)", Value(io.currentVolume), Value(-20)},
        {"Voriz folder id known", Value(io.currentFolderId > kToolboxRootFolderId), Value(1)},
        {"reader-abort flag", Value(fileIo.readerAbortFlag), Value(0)},
        {"quatInterpolation", Value(options.quatInterpolation), Value(0)},
        {"depthCue", Value(options.depthCue), Value(0)},
        {"animation playing", Value(AnimationPlaying()), Value(0)},
        {"fastTracking", Value(options.fastTracking), Value(1)},
        {"groundShadows", Value(options.groundShadows), Value(1)},
        {"second preview option", Value(actors.PreviewOptionB), Value(1)},
        {"bendBodies", Value(options.bendBodies), Value(1)},
        {"custom-rendered display", Value(options.customRenderedDisplay), Value(0)},
        {"deformation option", Value(actors.DeformOption), Value(0)},
        {"current-tool word", Value(scene.CurrentTool), Value(14)},
        {"engine word one", Value(scene.SpareWordOne), Value(1)},
        {"scene option", Value(scene.SceneOption), Value(0)},
        {"guide option of figures and cameras", Value(figures.guideOption), Value(0)},
        {"view width", Value(figures.viewWidth), Value(300)},
        {"view height", Value(figures.viewHeight), Value(300)},
        {"guide option of figures", Value(figures.figureGuideOption), Value(0)},
        {"fgColor red", Value(options.defaultColor[0]), Value(0)},
        {"fgColor green", Value(options.defaultColor[1]), Value(65535)},
        {"fgColor blue", Value(options.defaultColor[2]), Value(0)},
        {"shadowColor red", Value(options.shadowColor[0]), Value(256)},
        {"shadowColor green", Value(options.shadowColor[1]), Value(256)},
        {"shadowColor blue", Value(options.shadowColor[2]), Value(256)},
        {"bgColor red", Value(options.bgColor[0]), Value(0)},
        {"bgColor green", Value(options.bgColor[1]), Value(0)},
        {"bgColor blue", Value(options.bgColor[2]), Value(0)},
        {"engine word zero", Value(scene.SpareWordZero), Value(0)},
        {"library-writing flag", Value(fileIo.libraryWritingFlag), Value(0)},
        {"file version", Value(fileIo.SceneFileVersion), Value(0)},
        {"sound folder text", Value(fileIo.SoundFolderPath[0]), Value(0)},
        {"render resolution (16.16)", Value(fileIo.NewWindowResolution), Value(65536)},
        {"second 16.16 value", Value(fileIo.renderSecondFixed), Value(65536)},
        {"universe-file flag", Value(fileIo.UniverseReadingFlag), Value(0)},
        {"camera word", Value(figures.cameraWord), Value(0)},
        {"view word", Value(figures.viewWord), Value(0)},
        {"section-reader flag", Value(fileIo.sectionReaderFlag), Value(0)},
        {"inverse-kinematics option", Value(figures.inkyChainsOption), Value(1)},
        {"drawing option", Value(actors.DrawingOption), Value(0)},
        {"keep-scene-settings flag", Value(fileIo.KeepSceneSettings), Value(0)},
        {"application volume (the host's drive C)", Value(io.applicationVolume), Value(-3)},
    };
    // The trace puts the row's name into a failure message, and EXPECT rather than ASSERT lets one
    // run report all the rows that differ.
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.value, f.expected);
    }
    // A new library is not empty: it starts with one image and one bump entry, and no owner is
    // set.
    EXPECT_EQ(scene.ImageMaps->ImageCount(), 1);
    EXPECT_EQ(scene.ImageMaps->BumpCount(), 1);
    EXPECT_EQ(scene.ImageMaps->owner, nullptr);
    // Receives the volume that the lookup also returns; only the folder id is compared. The table
    // could merely check that the id lies above the root's, whereas this resolves the path again
    // and asks for the exact id.
    int16_t volume = 0;
    EXPECT_EQ(io.currentFolderId, ToolboxResolveFolderPath("T:\\Voriz", &volume)) << "the Voriz folder's own id";
    // Starting makes the Voriz folder a writable root. A path deep below it is accepted although
    // the test creates no such file, and a path on the same drive but outside the folder is
    // refused, so the drive alone is not enough.
    EXPECT_TRUE(PortIsWritablePath("T:\\Voriz\\Runtime\\geometries\\a.obj"));
    EXPECT_FALSE(PortIsWritablePath("T:\\Elsewhere\\a.obj"));
}

TEST_F(VorizUniverseTest, TheStartClearsThePlugInListFlags) {
    // Nonzero markers of both signs, set before the start, so that the zeros found afterwards can
    // only come from Start.
    PluginListsReady()[0] = 1;
    PluginListsReady()[1] = -1;
    VorizUniverse universe(block_);
    ASSERT_EQ(universe.Start(), 0);
    EXPECT_EQ(PluginListsReady()[0], 0);
    EXPECT_EQ(PluginListsReady()[1], 0);
}

TEST_F(VorizUniverseTest, TheStartInstallsTheSceneInterfaceOfThePlugIns) {
    VorizUniverse universe(block_);
    ASSERT_EQ(universe.Start(), 0);
    const SceneInterfaceFactory& factory = GetPluginHostState().geometryImport.interfaceFactory;
    ASSERT_NE(factory.make, nullptr);
    ASSERT_NE(factory.destroy, nullptr);
    Scene scene(nullptr, nullptr);
    // The factory hands out an untyped pointer, so the caller must cast it back to
    // VorizSceneInterface before using it.
    void* made = factory.make(&scene);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<VorizSceneInterface*>(static_cast<VorizSceneInterface*>(made)), nullptr);
    // An object behind a void pointer cannot be deleted directly, so it goes back through the
    // factory's own destroy. This happens while the scene it was made for still exists.
    factory.destroy(made);
}

TEST_F(VorizUniverseTest, TheStartNumbersImportedPropsFromOneAgain) {
    // Plays the part of a counter left over from earlier imports; without the reset the next
    // number would go on from 7.
    GetPluginHostState().geometryImport.propNameCounter = 7;
    VorizUniverse universe(block_);
    ASSERT_EQ(universe.Start(), 0);
    EXPECT_EQ(GetPluginHostState().geometryImport.propNameCounter, 1);
}

TEST_F(VorizUniverseTest, AnUnknownVorizFolderLeavesTheEngineFolderUnset) {
    // Replaces the path from SetUp and must come before the constructor receives the block.
    std::strcpy(block_.winPath, "T:\\Missing");
    VorizUniverse universe(block_);
    ASSERT_EQ(universe.Start(), 0);
    // A folder that cannot be found is not a start error: Start answers 0 and leaves volume and id
    // at 0. The application volume comes from the host's file name on drive C and is still -3.
    EXPECT_EQ(GetPortState().io.currentVolume, 0);
    EXPECT_EQ(GetPortState().io.currentFolderId, 0);
    EXPECT_EQ(GetPortState().io.applicationVolume, -3);
}

TEST_F(VorizUniverseTest, OnlyTheFirstStartInitialisesThePortAndLoadsTheNames) {
    VorizUniverse a(block_);
    // Constructing a universe does not initialise the port; the instance handle appears only with
    // Start.
    ASSERT_EQ(PortInstanceHandle(), nullptr);
    ASSERT_EQ(a.Start(), 0);
    EXPECT_NE(PortInstanceHandle(), nullptr);
    EXPECT_EQ(References(), 1u);
    // Some name slots may be blank, so the scan looks for the first one with text. If it finds
    // none, slot equals kLocalizedNameCount and the assertion ends the test before that value is
    // used as an index.
    int slot = 0;
    while (slot < kLocalizedNameCount && GetNamesState().localizedNames[slot][0] == '\0') ++slot;
    ASSERT_LT(slot, kLocalizedNameCount) << "the names were loaded";
    // Marks a loaded name. The names are shared between universes, so a second load would
    // overwrite the marker, and its survival shows that B's start skipped the loading.
    std::strcpy(GetNamesState().localizedNames[slot], "changed");

    VorizUniverse b(block_);
    ASSERT_EQ(b.Start(), 0);
    EXPECT_STREQ(GetNamesState().localizedNames[slot], "changed") << "the names were not loaded again";
    // Each started universe holds one port reference of its own, even though the initialisation
    // ran just once.
    EXPECT_EQ(References(), 2u);
    EXPECT_EQ(Win32WindowClassCount(), 4) << "the window classes were registered once";
}

TEST_F(VorizUniverseTest, TwoUniversesKeepTheirOwnState) {
    VorizUniverse a(block_);
    ASSERT_EQ(a.Start(), 0);
    // The two markers are chosen to differ from the fresh values: depthCue starts at 0 and becomes
    // 1 in A, bendBodies starts at 1 and becomes 0 in B. A mix-up in either direction therefore
    // shows.
    GetSceneState().options.depthCue = 1;
    ImageMapLibrary* mapsOfA = GetSceneState().ImageMaps;

    VorizUniverse b(block_);
    ASSERT_EQ(b.Start(), 0);
    EXPECT_EQ(CurrentUniverse(), &b);
    // A newly started universe goes to the front of the list: B points on to A, A points back to
    // B, and nothing comes before B.
    EXPECT_EQ(b.next, &a);
    EXPECT_EQ(a.previous, &b);
    EXPECT_EQ(b.previous, nullptr);
    EXPECT_EQ(GetSceneState().options.depthCue, 0) << "A's value is not seen in B";
    EXPECT_NE(GetSceneState().ImageMaps, mapsOfA);
    GetSceneState().options.bendBodies = 0;

    // Selecting writes nothing into the values: A shows its own depthCue of 1 and its untouched
    // bendBodies of 1, while B's 0 waits in B's record.
    ASSERT_EQ(a.Select(), 0);
    EXPECT_EQ(CurrentUniverse(), &a);
    EXPECT_EQ(CurrentUniverseParameters(), a.parameters);
    EXPECT_EQ(GetSceneState().options.depthCue, 1) << "A's value is back";
    EXPECT_EQ(GetSceneState().options.bendBodies, 1);
    EXPECT_EQ(b.next, &a) << "selecting leaves the list alone";

    ASSERT_EQ(b.Select(), 0);
    EXPECT_EQ(GetSceneState().options.bendBodies, 0);
    // Releasing the current universe unlinks it and installs its next neighbour, so A's values are
    // back without a call to Select.
    ASSERT_EQ(b.Release(), 0);
    EXPECT_EQ(CurrentUniverse(), &a);
    EXPECT_EQ(CurrentUniverseParameters(), a.parameters);
    EXPECT_EQ(GetSceneState().options.depthCue, 1);
    EXPECT_EQ(GetSceneState().ImageMaps, mapsOfA);
    EXPECT_EQ(a.previous, nullptr);
    EXPECT_EQ(b.next, nullptr);
}

TEST_F(VorizUniverseTest, EveryRecordOfTheUniverseIsSwitched) {
    // One value of each record: set in A, unseen in B, back in A.
    struct Field {
        const char* record;
        // Plain function pointers made from lambdas without captures. They call the accessor anew
        // each time, so one row reads or writes whichever universe is current when it is used.
        int32_t (*get)();
        void (*set)(int32_t);
        // What the field holds after a start. None of these values is 7 or 9, so a marker cannot
        // be mistaken for a fresh value; both markers also fit the narrowest field, which is eight
        // bits wide.
        int32_t fresh;
    };
    const Field fields[] = {
        {"port", [] { return int32_t{GetPortState().io.applicationResourceFile}; },
         [](int32_t v) { GetPortState().io.applicationResourceFile = static_cast<int16_t>(v); }, 0},
        {"scene", [] { return GetSceneState().CurrentTool; }, [](int32_t v) { GetSceneState().CurrentTool = v; }, 14},
        {"actors", [] { return GetActorState().PreviewOptionA; }, [](int32_t v) { GetActorState().PreviewOptionA = v; },
         1},
        {"figures", [] { return GetFiguresState().viewWidth; }, [](int32_t v) { GetFiguresState().viewWidth = v; },
         300},
        {"channels", [] { return int32_t{GetChannelState().driverEdit}; },
         [](int32_t v) { GetChannelState().driverEdit = static_cast<uint8_t>(v); }, 0},
        {"file reader", [] { return int32_t{GetFileIoState().libraryWritingFlag}; },
         [](int32_t v) { GetFileIoState().libraryWritingFlag = static_cast<uint8_t>(v); }, 0},
    };
    VorizUniverse a(block_);
    ASSERT_EQ(a.Start(), 0);
    for (const Field& f : fields) f.set(7);
    VorizUniverse b(block_);
    ASSERT_EQ(b.Start(), 0);
    // The check has to come before the write: first B must show its fresh value, then it gets its
    // own marker 9 for the last round.
    for (const Field& f : fields) {
        SCOPED_TRACE(f.record);
        EXPECT_EQ(f.get(), f.fresh) << "A's value is not seen in B";
        f.set(9);
    }
    ASSERT_EQ(a.Select(), 0);
    for (const Field& f : fields) {
        SCOPED_TRACE(f.record);
        EXPECT_EQ(f.get(), 7) << "A's value is back";
    }
    ASSERT_EQ(b.Select(), 0);
    for (const Field& f : fields) {
        SCOPED_TRACE(f.record);
        EXPECT_EQ(f.get(), 9);
    }
}

TEST_F(VorizUniverseTest, SelectingTheCurrentUniverseInstallsNothing) {
    VorizUniverse a(block_);
    ASSERT_EQ(a.Start(), 0);
    // Installed behind the universe's back. If Select reinstalled the records of a universe that
    // is already current, this one would be replaced; that it stays shows that the call returns 0
    // without touching them.
    SceneState foreign;
    SceneState* own = SetSceneState(&foreign);
    EXPECT_EQ(a.Select(), 0);
    EXPECT_EQ(&GetSceneState(), &foreign);
    // The universe's own record must go back before the local one leaves scope, or the installed
    // pointer would dangle.
    SetSceneState(own);
}

TEST_F(VorizUniverseTest, ReleasingTheOnlyUniverseInstallsTheDefaults) {
    // Kept on the heap so that the test can destroy it at a chosen point and look at the reference
    // count afterwards.
    auto a = std::make_unique<VorizUniverse>(block_);
    ASSERT_EQ(a->Start(), 0);
    GetSceneState().options.depthCue = 1;
    ASSERT_EQ(a->Release(), 0);
    EXPECT_EQ(CurrentUniverse(), nullptr);
    EXPECT_EQ(CurrentUniverseParameters(), nullptr);
    EXPECT_FALSE(a->state->IsInstalled());
    EXPECT_TRUE(ProcessState<SceneState>::IsDefault(&GetSceneState()));
    // Read through the universe's own state, because GetSceneState() now returns the process
    // default. Release uninstalls the record but does not clear it.
    EXPECT_EQ(a->state->Scene().options.depthCue, 1) << "the universe's block keeps its values";
    // Release and destruction are separate steps: the port reference outlasts Release and is given
    // back when the universe is destroyed.
    EXPECT_EQ(References(), 1u);
    a.reset();
    EXPECT_EQ(References(), 0u);
}

TEST_F(VorizUniverseTest, AnUnstartedUniverseRefusesEveryOperation) {
    // The constructor already registers the parameters, but the universe becomes current and its
    // state is installed only by Start. Until then these four operations answer -1 and change
    // nothing checked here.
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
    // With no neighbour to take over, deactivating leaves no universe current. A second call then
    // answers -2, while further down A gets -3 because B is the current one.
    ASSERT_EQ(a.Deactivate(), 0);
    EXPECT_EQ(CurrentUniverse(), nullptr);
    EXPECT_EQ(a.Deactivate(), -2);
    // A deactivated universe is still started, so Select is enough to make it current again.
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
    // Each row names one stage of the start that is made to fail and the status Start must answer
    // for it.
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
        // SetUp ran before this reset, so the resource folder is given again for each case.
        ToolboxSetPortResourceFolder(PortResourceFolder().c_str());
        UniverseRegistryScope registry;
        // The status of the case decides which single fault is switched on; the other three
        // settings get the value that lets their stage pass. For kUniverseNoGeometryCache that
        // means -1, 0, true and false, in the order of these four statements.
        Win32SetMessageQueueLimit(c.status == kUniverseClassesFailed ? 7 : -1);
        Win32FailWindowCreations(c.status == kUniverseAppInitFailed ? 1 : 0, 0);
        registry.State().refuseGeometryCache = c.status == kUniverseNoGeometryCache;
        registry.State().refuseImageMaps = c.status == kUniverseNoImageMaps;
        // Another holder's reference, which the failed universe must keep.
        ASSERT_TRUE(PortEnvironmentStartup(0, 0));
        // Taken while a reference from outside the universe is held. Had the count started at
        // zero, a failed start that released one reference too many would be harder to notice.
        const uint32_t before = References();
        {
            // The inner block destroys the universe before the count is compared, so the
            // comparison covers the clean-up in Start and in the destructor together.
            VorizUniverse universe(block_);
            EXPECT_EQ(universe.Start(), c.status);
            EXPECT_EQ(universe.started, 0);
            EXPECT_EQ(CurrentUniverse(), nullptr);
            EXPECT_EQ(universe.Select(), -1);
        }
        EXPECT_EQ(References(), before);
        // Gives back the reference taken by the test itself; reaching zero shows that the failed
        // universe left none behind.
        PortEnvironmentShutdown();
        EXPECT_EQ(References(), 0u);
    }
}

// A started universe carries the observing sink: every report answers 0, as
// with no sink, and reaches the host as information only while an observer
// lives.
TEST_F(VorizUniverseTest, TheEngineReportsReachTheHostWhileObserved) {
    VorizUniverse universe(block_);
    ASSERT_EQ(universe.Start(), 0);
    EXPECT_EQ(GetPortState().io.messageSink, &EngineReportSink());
    ScriptedHostUi ui;
    HostInstallUi(&ui);
    // Makes five reports of different kinds and collects their answers. Elements in braces are
    // evaluated from left to right, so the reports reach the host in the order written, which the
    // comparison of texts relies on.
    auto reportAll = [] {
        return std::vector<int32_t>{SinkShowText("Parent Actor < x > not found\n"), SinkAlert(2, 141, 0, 0),
                                    SinkAlert(0, 7, kReaderMessageList, kIncludeNotOpenedMessage),
                                    SinkAsk(kReaderMessageList, kNewerVersionMessage), SinkRequest(1, 2)};
    };
    // The same five reports are made first without and then with an observer, so that the two
    // lists of answers can be compared.
    const std::vector<int32_t> unobserved = reportAll();
    EXPECT_TRUE(ui.Calls("info").empty()) << "dropped without an observer";
    std::vector<int32_t> observed;
    {
        // The observer's lifetime is the switch: reports are passed on from here to the closing
        // brace, and the text sent after it must not appear among the host's calls.
        const EngineReportObserver observer;
        observed = reportAll();
        SinkShowText("");  // nothing to tell
    }
    SinkShowText("after");
    // Uninstalled before the local object goes out of scope. The calls it recorded stay readable
    // in it.
    HostInstallUi(nullptr);
    EXPECT_EQ(unobserved, std::vector<int32_t>(5, 0));
    EXPECT_EQ(observed, unobserved) << "the engine's answers do not change";
    std::vector<std::string> infos;
    for (const UiCall& call : ui.Calls("info")) infos.push_back(call.text);
    char include[kIndexedStringBytes];
    char newer[kIndexedStringBytes];
    // The expected texts come from the same string lists that the reports name, so the test does
    // not depend on their wording. The assertion below keeps a blank text from counting as a
    // match.
    GetIndexedString(include, kReaderMessageList, kIncludeNotOpenedMessage);
    GetIndexedString(newer, kReaderMessageList, kNewerVersionMessage);
    ASSERT_NE(include[0], '\0');
    // Five reports give four texts, since the request produces none. The shown text loses its
    // trailing line break, an alert without a string list is told by its number, and the alert and
    // the question that name a list entry appear as that entry's text.
    EXPECT_EQ(infos, (std::vector<std::string>{"Parent Actor < x > not found", "the engine's alert 141", include,
                                               newer}));
}

}  // namespace
