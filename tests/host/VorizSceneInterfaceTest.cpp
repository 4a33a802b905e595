/*
 * Drives VorizSceneInterface through counting, frames, posed meshes, loading, map paths and map
 * pictures, and with VORIZ_SAMPLE_DATA over a sample scene. Scenes are built in code or read from
 * files. The engine keeps its current scene and map library in global state behind
 * GetSceneState(), and selecting a universe installs that universe's state, so tests with two
 * universes read it again after a switch. An interface from ForScene has no universe and borrows
 * its scene, while Load leaves it owning one. Pictures need OpenImage before their name or pixels
 * can be read.
 */
#include "host/VorizSceneInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/channels/ChannelState.h"
#include "engine/math/MaterialRecord.h"
#include "engine/math/MathStateTesting.h"
#include "engine/port/MacPath.h"
#include "engine/port/PathRoutines.h"
#include "engine/scene/ImageMapLibrary.h"
#include "engine/scene/MapFileLookup.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/OffscreenBuffer.h"
#include "engine/scene/PosedMeshCollector.h"
#include "engine/scene/SceneState.h"
#include "host/EngineBoundary.h"
#include "host/EngineGlobalState.h"
#include "host/VorizUniverseTesting.h"
#include "tests/engine/scene/SceneTestSupport.h"
#include "tests/host/HostSceneTestSupport.h"

namespace {

// --- Counting, on scenes built in code --------------------------------------

class SceneCountTest : public ModelTest {
protected:
    // Googletest makes a new fixture object for each test, so these scopes are entered afresh
    // every time and left in reverse order of declaration.
    MathStateScope math_;
    ChannelStateScope channels_;
    StandardNames names_;
};

// Each case fills an empty scene through its build function; ForScene then counts it, and the five
// counts are compared one by one so that a failure names the wrong one.
TEST_F(SceneCountTest, EveryKindOfActorCountsInItsPlace) {
    struct Counts {
        int32_t figures, bodyParts, props, cameras, lights;
        bool operator==(const Counts&) const = default;
    };
    struct Case {
        const char* label;
        // Receives the scene and its UNIVERSE actor; the cases that do not parent anything to the
        // root leave the second argument unnamed.
        std::function<void(Scene&, Actor* root)> build;
        Counts expected;
    };
    const Case cases[] = {
        {"universe prop",
         [](Scene& s, Actor* root) {
             Prop* p = AddUniverseActor(s, "ball");
             p->SetParent(root, 0, 0, 0, nullptr, 0, 0);
             GiveMesh(p);
         },
         {0, 0, 1, 0, 0}},
        {"prop parented into a figure",
         [](Scene& s, Actor*) {
             // The ring is added to the figure's own actors, so it counts as a body part beside
             // the hip: two body parts and no prop.
             Figure* f = AddFigure(s, "Figure 1");
             BodyPartActor* hip = AddPart(f, "hip");
             auto* p = Named(new Prop(kPropCode, &s, nullptr), "ring");
             f->AddActor(p);
             p->SetParent(hip, 0, 0, 0, nullptr, 0, 0);
             GiveMesh(hip);
             GiveMesh(p);
         },
         {1, 2, 0, 0, 0}},
        {"universe prop under a body part",
         [](Scene& s, Actor*) {
             // The head has no mesh and so adds nothing to the body parts; only the figure and the
             // hat are counted.
             Figure* f = AddFigure(s, "Figure 1");
             BodyPartActor* head = AddPart(f, "head");
             Prop* hat = AddUniverseActor(s, "hat");
             hat->SetParent(head, 0, 0, 0, nullptr, 0, 0);
             // Cleared after SetParent: a prop that belongs to no figure is counted as a prop even
             // when its parent is a body part.
             hat->figure = nullptr;
             GiveMesh(hat);
         },
         {1, 0, 1, 0, 0}},
        {"switched-off actor",
         [](Scene& s, Actor*) {
             // Both actors have meshes and would count but for kActorOff; the figure itself still
             // counts although its only part is off.
             Figure* f = AddFigure(s, "Figure 1");
             BodyPartActor* hip = AddPart(f, "hip");
             GiveMesh(hip);
             hip->flags |= kActorOff;
             Prop* p = AddUniverseActor(s, "ball");
             GiveMesh(p);
             p->flags |= kActorOff;
         },
         {1, 0, 0, 0, 0}},
        {"actor without polygons or without mesh",
         [](Scene& s, Actor*) {
             Prop* empty = AddUniverseActor(s, "empty");
             // A failed ASSERT here only leaves the lambda; the loop would still go on to count
             // the scene.
             ASSERT_EQ(empty->SetGeometry(NewGeometry(32), nullptr, false), 0);
             AddUniverseActor(s, "bare");
         },
         {0, 0, 0, 0, 0}},
        {"camera and light, meshes or not",
         [](Scene& s, Actor*) {
             // Cameras and lights count without a mesh, and the mesh on the second light does not
             // make it a prop as well.
             AddUniverseActor<Camera>(s, "cam");
             AddUniverseActor<Light>(s, "lite");
             Light* second = AddUniverseActor<Light>(s, "lite2");
             GiveMesh(second);
         },
         {0, 0, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scene scene(nullptr, nullptr);
        // The root is itself a body part actor, but it has no mesh and therefore shows up in none
        // of the counts.
        Actor* root = AddUniverseActor<BodyPartActor>(scene, "UNIVERSE");
        scene.rootActor = root;
        c.build(scene, root);
        // The caller owns what ForScene returns. Declared after the scene, the interface is
        // destroyed first, while the scene still exists.
        std::unique_ptr<VorizSceneInterface> counted(VorizSceneInterface::ForScene(&scene));
        const Counts got{counted->figures, counted->bodyParts, counted->props, counted->cameras, counted->lights};
        EXPECT_EQ(got.figures, c.expected.figures);
        EXPECT_EQ(got.bodyParts, c.expected.bodyParts);
        EXPECT_EQ(got.props, c.expected.props);
        EXPECT_EQ(got.cameras, c.expected.cameras);
        EXPECT_EQ(got.lights, c.expected.lights);
        // With the flag set, the interface would delete a scene that lives on the stack.
        EXPECT_EQ(counted->ownsScene, 0);
        EXPECT_EQ(counted->universe, nullptr);
    }
}

// Compares the counts with the number of maps added. The library also has an entry of its own at
// index 1, which must not be counted, so an untouched library gives 0.
TEST_F(SceneCountTest, ImagesAndBumpsLeaveOutTheBuiltInEntries) {
    struct Case {
        const char* label;
        int32_t maps;
    };
    for (const Case& c : {Case{"none", 0}, Case{"one", 1}, Case{"two", 2}}) {
        SCOPED_TRACE(c.label);
        ImageMapLibrary library(nullptr);
        for (int32_t i = 0; i < c.maps; ++i) {
            const std::string name = "map" + std::to_string(i);
            library.AddImage(name.c_str(), nullptr);
            library.AddBump(name.c_str(), nullptr);
        }
        // Counting finds the library through the global state, so it has to be installed before
        // ForScene runs.
        GetSceneState().ImageMaps = &library;
        Scene scene(nullptr, nullptr);
        std::unique_ptr<VorizSceneInterface> counted(VorizSceneInterface::ForScene(&scene));
        EXPECT_EQ(counted->images, c.maps);
        EXPECT_EQ(counted->bumps, c.maps);
        // Taken out before the local library is destroyed at the end of the round, or the global
        // pointer would dangle.
        GetSceneState().ImageMaps = nullptr;
    }
    // The loop left no library installed, so this counts with a null pointer and must still
    // answer.
    Scene scene(nullptr, nullptr);
    std::unique_ptr<VorizSceneInterface> counted(VorizSceneInterface::ForScene(&scene));
    EXPECT_EQ(counted->images, 0) << "no library";
}

// --- Frames, posed meshes and loads in a universe -----------------------------

class SceneInterfaceTest : public HostUniverseTest {
protected:
    // An interface of universe over a scene built in code.
    std::unique_ptr<VorizSceneInterface> OverCodeScene(VorizUniverse* universe) {
        // Made current first, so that the scene is built under this universe's engine state and
        // not under that of whichever universe was current before.
        universe->Select();
        auto made = std::make_unique<VorizSceneInterface>(universe);
        // The fixture owns the scene. A second call replaces s_ and destroys the earlier scene, so
        // a test that wants two must take the first out with release().
        s_ = std::make_unique<EnumerationScene>();
        made->scene = s_->scene;
        // Twelve frames are numbered 0 to 11, which is where the clamping test gets its 11.
        made->scene->movieInfo->SetFrameCount(12, 0, false);
        // The scene was assigned to the interface directly, without Load or ForScene, so the
        // counts have to be made by hand.
        made->CountObjects();
        return made;
    }
    // A path record of text.
    static DualPathSpec Record(const std::string& text) {
        DualPathSpec record;
        // Unchecked copy: the text and its terminator must fit winPath.
        std::strcpy(record.winPath, text.c_str());
        return record;
    }

    MathStateScope math_;
    StandardNames names_;
    // Declared last and so destroyed first of these members: the scene goes while the names and
    // the math state are still there.
    std::unique_ptr<EnumerationScene> s_;
};

TEST_F(SceneInterfaceTest, FramesOfACodeScene) {
    VorizUniverse* universe = StartUniverse();
    auto scene = OverCodeScene(universe);
    scene->scene->movieInfo->framesPerSecond = 24;
    EXPECT_EQ(scene->FrameRate(), 24);
    EXPECT_EQ(scene->FrameCount(), 12);
    EXPECT_EQ(scene->CurrentFrame(), 0.0f);
    EXPECT_EQ(scene->GoToFrame(4.0f), 0);
    EXPECT_EQ(scene->CurrentFrame(), 4.0f);
    // Going past the end is no error; the status is 0 and the frame becomes the last one.
    EXPECT_EQ(scene->GoToFrame(40.0f), 0);
    EXPECT_EQ(scene->CurrentFrame(), 11.0f) << "clamped to the last frame";
    EXPECT_EQ(GetSceneState().CurrentScene, scene->scene);

    // A universe but no scene: the getters answer 0 and the operations -1, without touching a null
    // scene.
    VorizSceneInterface empty(universe);
    EXPECT_EQ(empty.FrameRate(), 0);
    EXPECT_EQ(empty.FrameCount(), 0);
    EXPECT_EQ(empty.GoToFrame(1.0f), -1);
    RecordingMeshSink sink;
    EXPECT_EQ(empty.CollectGeometries(&sink, 0, 3), -1);
}

TEST_F(SceneInterfaceTest, CollectGeometriesHandsEveryPosedMeshToTheSink) {
    VorizUniverse* universe = StartUniverse();
    auto scene = OverCodeScene(universe);
    EXPECT_EQ(scene->props, 4) << "ball, hat, lens and bulb at universe level";
    EXPECT_EQ(scene->bodyParts, 4) << "hip, chest, head and the figure's badge";
    RecordingMeshSink sink;
    ASSERT_EQ(scene->CollectGeometries(&sink, 0, 3), 0);
    // The universe-level props come first, then the figure's actors with its badge at the end;
    // together they are the 4 + 4 objects counted above.
    EXPECT_EQ(sink.Names(), (std::vector<std::string>{"ball", "hat", "lens", "bulb", "hip", "chest", "head", "badge"}));
    EXPECT_EQ(sink.Find("ball")->vertexCount, 6);
    EXPECT_EQ(sink.Find("hip")->vertexCount, 4);
    EXPECT_EQ(sink.Find("hip")->figureName, "Boxer");
    EXPECT_EQ(sink.Find("hip")->parentName, "BODY");
    // The hat belongs to no figure, so its figure name is an empty string.
    EXPECT_EQ(sink.Find("hat")->figureName, "");
    EXPECT_EQ(scene->scene->meshSink, nullptr) << "the sink is not left installed";

    // A failure of the sink is the result, not only the evaluation's status.
    RecordingMeshSink failing;
    // The sink answers -5 for its meshes, but the caller sees the interface's own -1 and not the
    // sink's number.
    failing.status = -5;
    EXPECT_EQ(scene->CollectGeometries(&failing, 0, 3), -1);
    EXPECT_EQ(failing.meshes.size(), sink.meshes.size()) << "the emission goes on";
    EXPECT_EQ(scene->CollectGeometries(nullptr, 0, 3), -1);
}

// A sink that is also a host callback: what the grouping collector feeds.
class CallbackSink : public RecordingMeshSink, public HostMeshCallback {
public:
    // Called by the grouping collector instead of the sink's own recording. The name may be null,
    // which std::string cannot be built from, hence the empty string; 0 reports success.
    int32_t TakeMesh(const char* internalName, const char*, const char*, const char*, const char*, Geometry*, Vec3*,
                     Vec3*) override {
        taken.emplace_back(internalName ? internalName : "");
        return 0;
    }
    std::vector<std::string> taken;
};

TEST_F(SceneInterfaceTest, CollectGeometriesThroughTheEngineCollector) {
    VorizUniverse* universe = StartUniverse();
    auto scene = OverCodeScene(universe);
    RecordingMeshSink plain;
    // This flag puts the engine's collector between the scene and the sink, and the collector
    // needs a HostMeshCallback to deliver to. A sink that is only a mesh sink is therefore
    // refused.
    EXPECT_EQ(scene->CollectGeometries(&plain, kCollectTriangulate, 3), -1) << "no host callback";
    CallbackSink sink;
    EXPECT_EQ(scene->CollectGeometries(&sink, kCollectTriangulate, 3), 0);
    // The same eight objects as without the collector, now arriving through TakeMesh.
    EXPECT_EQ(sink.taken.size(), 8u);
    EXPECT_TRUE(sink.meshes.empty()) << "the collector is the scene's sink";
}

TEST_F(SceneInterfaceTest, LoadReadsAFileNamedByItsHostPath) {
    // Three vertices and one face; the three vertices are what the posed mesh is checked for at
    // the end.
    folder_->MakeFile("Voriz/Runtime/Geometries/tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    // The ball appears twice, first with its geometry file and then with its parent, and the doc
    // block adds both actors. The colon path starts at the Voriz folder, so it names the file made
    // above.
    folder_->MakeFile("scene.pz3",
                      "{\nversion\n\t{\n\tnumber 4.2\n\t}\nmovieInfo\n\t{\n\tnumFrames 12\n\tframesPerSec 24\n\t}\n"
                      "actor UNIVERSE\n\t{\n\t}\nprop ball\n\t{\n\tobjFileGeom 0 0 :Runtime:Geometries:tri.obj\n\t}\n"
                      "prop ball\n\t{\n\tparent UNIVERSE\n\t}\ndoc\n\t{\n\taddActor UNIVERSE\n\taddActor ball\n\t}\n}\n");
    VorizUniverse* universe = StartUniverse();
    // Fetched before the load, so that the owner check below looks at the library the universe
    // already had.
    ImageMapLibrary* maps = GetSceneState().ImageMaps;
    VorizSceneInterface scene(universe);
    const DualPathSpec file = Record(folder_->Host("scene.pz3"));
    ASSERT_EQ(scene.Load(&file), 0);
    ASSERT_NE(scene.scene, nullptr);
    // Unlike a scene handed to ForScene, a loaded one belongs to the interface and is deleted with
    // it.
    EXPECT_EQ(scene.ownsScene, 1);
    EXPECT_EQ(GetSceneState().CurrentScene, scene.scene);
    EXPECT_EQ(GetSceneState().CurrentMovieInfo, scene.scene->movieInfo);
    EXPECT_EQ(universe->state->Scene().CurrentMovieInfo, scene.scene->movieInfo) << "the universe's block";
    EXPECT_EQ(maps->owner, scene.scene);
    EXPECT_EQ(scene.FrameCount(), 12);
    EXPECT_EQ(scene.FrameRate(), 24);
    // The ball alone; UNIVERSE has no mesh.
    EXPECT_EQ(scene.props, 1);
    RecordingMeshSink sink;
    ASSERT_EQ(scene.CollectGeometries(&sink, 0, 3), 0);
    ASSERT_EQ(sink.Names(), std::vector<std::string>{"ball"});
    EXPECT_EQ(sink.meshes[0].vertexCount, 3);
}

TEST_F(SceneInterfaceTest, FailedLoads) {
    const DualPathSpec missing = Record("T:\\nothing.pz3");
    {
        // Without a universe the load stops before a scene is made, whereas the failure further
        // down leaves one behind.
        VorizSceneInterface lost(nullptr);
        EXPECT_EQ(lost.Load(&missing), -1) << "no universe";
        EXPECT_EQ(lost.scene, nullptr);
    }
    VorizUniverse* universe = StartUniverse();
    VorizSceneInterface scene(universe);
    EXPECT_EQ(scene.Load(nullptr), -1);
    // Only a value other than 0 is required here; which one the missing file gives is left open.
    EXPECT_NE(scene.Load(&missing), 0);
    EXPECT_NE(scene.scene, nullptr) << "the half-read scene goes with the interface";

    // Load reaches the file through this handler in the current state, so replacing it lets a
    // throw come from deep inside the load.
    GetSceneState().ReadSceneFileHandler = [](Scene*, const char*, uint8_t, DualPathSpec*, int32_t) -> int32_t {
        throw std::runtime_error("reader");
    };
    VorizSceneInterface throwing(universe);
    // The exception must not leave the interface; it is turned into a status for the caller.
    EXPECT_EQ(throwing.Load(&missing), kEngineExceptionStatus);
}

TEST_F(SceneInterfaceTest, AUniverseThatRefusesToBeSelectedRefusesEveryOperation) {
    VorizUniverse* started = StartUniverse();
    // Built over the same block but without Start, so Select refuses it while the other universe
    // stays current.
    VorizUniverse unstarted(block_);
    VorizSceneInterface scene(&unstarted);
    const DualPathSpec missing = Record("T:\\nothing.pz3");
    // The arguments below are valid ones, so that the refusals come from the universe and not from
    // a null check.
    DualPathSpec record;
    RecordingMeshSink sink;
    EXPECT_EQ(scene.Load(&missing), -1);
    EXPECT_EQ(scene.scene, nullptr);
    EXPECT_EQ(scene.GoToFrame(1.0f), -1);
    EXPECT_EQ(scene.CountObjects(), -1);
    EXPECT_EQ(scene.CollectGeometries(&sink, 0, 3), -1);
    EXPECT_EQ(scene.MapFileByKind(kMapKindTexture, 1, &record), -1);
    // This getter has no error value, so a refused universe looks like an interface without a
    // scene.
    EXPECT_EQ(scene.FrameCount(), 0);
    EXPECT_EQ(CurrentUniverse(), started) << "nothing was installed";
}

TEST_F(SceneInterfaceTest, DeletingTheInterfaceSelectsItsUniverseAndLeavesTheMapsWithoutOwner) {
    VorizUniverse* a = StartUniverse();
    ImageMapLibrary* mapsOfA = GetSceneState().ImageMaps;
    auto sceneA = std::make_unique<VorizSceneInterface>(a);
    const DualPathSpec missing = Record("T:\\nothing.pz3");
    // The result is ignored: the file is missing, but the failed load still leaves a scene that
    // owns the map library, and that is all this test needs.
    sceneA->Load(&missing);
    ASSERT_EQ(mapsOfA->owner, sceneA->scene);

    // Starting a universe makes it current, so from here on GetSceneState() shows the state of b
    // until something selects a again.
    VorizUniverse* b = StartUniverse();
    ImageMapLibrary* mapsOfB = GetSceneState().ImageMaps;
    VorizSceneInterface sceneB(b);
    sceneB.Load(&missing);
    ASSERT_EQ(CurrentUniverse(), b);

    // Deleted while b is current. The destructor has to select a before it deletes the scene, or
    // the cleanup would work on the maps and current scene of b.
    sceneA.reset();
    EXPECT_EQ(CurrentUniverse(), a) << "the scene went in its own universe";
    EXPECT_EQ(mapsOfA->owner, nullptr) << "no dangling owner";
    EXPECT_EQ(GetSceneState().CurrentScene, nullptr);
    // The deletion left a current, so b is selected again before its state can be looked at.
    ASSERT_EQ(b->Select(), 0);
    EXPECT_EQ(mapsOfB->owner, sceneB.scene);
    EXPECT_EQ(GetSceneState().CurrentScene, sceneB.scene);
}

TEST_F(SceneInterfaceTest, TwoUniversesUsedAlternatelyKeepTheirScenesAndState) {
    VorizUniverse* a = StartUniverse();
    auto sceneA = OverCodeScene(a);
    // Releasing s_ hands the first scene to the test; otherwise the next OverCodeScene would
    // destroy it while sceneA still points to it.
    EnumerationScene* codeA = s_.release();
    VorizUniverse* b = StartUniverse();
    auto sceneB = OverCodeScene(b);
    sceneB->scene->movieInfo->SetFrameCount(30, 0, false);
    // Set while b is current and so part of the state of b alone; the loop checks that it reads 0
    // under a and 1 under b.
    GetSceneState().options.depthCue = 1;

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // No Select in the test: each operation has to bring its own universe back. The frames
        // asked for are 1, 2, 3 in a and 20, 21, 22 in b, so a mix-up would show at once.
        ASSERT_EQ(sceneA->GoToFrame(static_cast<float>(round + 1)), 0);
        EXPECT_EQ(CurrentUniverse(), a);
        EXPECT_EQ(GetSceneState().CurrentScene, sceneA->scene);
        EXPECT_EQ(GetSceneState().options.depthCue, 0);
        ASSERT_EQ(sceneB->GoToFrame(static_cast<float>(20 + round)), 0);
        EXPECT_EQ(CurrentUniverse(), b);
        EXPECT_EQ(GetSceneState().CurrentScene, sceneB->scene);
        EXPECT_EQ(GetSceneState().options.depthCue, 1);
        // Asked while b is the current universe; the answer must still be the frame of a.
        EXPECT_EQ(sceneA->CurrentFrame(), static_cast<float>(round + 1));
        EXPECT_EQ(sceneB->CurrentFrame(), static_cast<float>(20 + round));
        EXPECT_EQ(sceneA->FrameCount(), 12);
        EXPECT_EQ(sceneB->FrameCount(), 30);
    }
    RecordingMeshSink sinkA;
    ASSERT_EQ(sceneA->CollectGeometries(&sinkA, 0, 3), 0);
    EXPECT_EQ(sinkA.meshes.size(), 8u);
    // The interfaces go before the scenes they borrow: codeA is deleted by hand afterwards, and
    // the scene of b goes with s_.
    sceneA.reset();
    sceneB.reset();
    delete codeA;
}

// --- Map files --------------------------------------------------------------

class MapFileTest : public SceneInterfaceTest {
protected:
    // The base class sets itself up before its folder is used. The contents do not matter, as only
    // the paths are looked up; one file lies in the textures folder, one in a folder below it and
    // one outside.
    void SetUp() override {
        SceneInterfaceTest::SetUp();
        folder_->MakeFile("Voriz/Runtime/textures/Skin.tif", "x");
        folder_->MakeFile("Voriz/Runtime/textures/Sample/Shirt.bmp", "x");
        folder_->MakeFile("Voriz/maps/wood.tif", "x");
    }
    // Adds an image and a bump entry named name (path when none) storing
    // path; their index.
    static int32_t AddMap(const std::string& path, const char* name = nullptr) {
        // Entries go into the library of the current universe, so a test must have started the
        // right one before it calls this.
        ImageMapLibrary* maps = GetSceneState().ImageMaps;
        DualPathSpec stored;
        std::strcpy(stored.winPath, path.c_str());
        const int32_t image = maps->AddImage(name ? name : path.c_str(), &stored);
        // The two tables must give the same index, so that the one returned serves image and bump
        // lookups alike. The record passed is a local, so the library has to keep its own copy.
        EXPECT_EQ(maps->AddBump(name ? name : path.c_str(), &stored), image);
        return image;
    }
};

TEST_F(MapFileTest, StoredPathsResolveAgainstTheVorizFolder) {
    VorizUniverse* universe = StartUniverse();
    VorizSceneInterface scene(universe);
    struct Case {
        const char* label;
        std::string stored;
        // 0 when the file exists, -1 when the resolved file is missing, and -3 (kMapNotResolvable)
        // when the stored path is not resolved and stays as it is.
        int32_t status;
        // Checked for failures too: a missing file still yields the full path that was tried.
        std::string path;
    };
    // A bare name is put under Runtime\textures, and a name with a folder goes straight under the
    // Voriz folder, with a leading separator not doubled. The inner slashes and letter case of the
    // stored path are kept, even where the file on disk is spelled differently.
    const Case cases[] = {
        {"under Runtime\\textures", "Runtime\\textures\\Skin.tif", 0, "T:\\Voriz\\Runtime\\textures\\Skin.tif"},
        {"under Runtime\\textures, missing", "Runtime\\textures\\Gone.tif", -1,
         "T:\\Voriz\\Runtime\\textures\\Gone.tif"},
        {"bare name", "Skin.tif", 0, "T:\\Voriz\\Runtime\\textures\\Skin.tif"},
        {"bare name, missing", "Nope.tif", -1, "T:\\Voriz\\Runtime\\textures\\Nope.tif"},
        {"leading separator", "\\Runtime\\textures\\Skin.tif", 0, "T:\\Voriz\\Runtime\\textures\\Skin.tif"},
        {"forward slashes", "Runtime/textures/Sample/Shirt.bmp", 0, "T:\\Voriz\\Runtime/textures/Sample/Shirt.bmp"},
        {"another letter case on disk", "runtime\\TEXTURES\\skin.TIF", 0, "T:\\Voriz\\runtime\\TEXTURES\\skin.TIF"},
        {"outside the textures folder", "maps\\Wood.TIF", 0, "T:\\Voriz\\maps\\Wood.TIF"},
        {"full Windows path", "D:\\maps\\skin.tif", -3, "D:\\maps\\skin.tif"},
        {"two characters", "ab", -3, "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const int32_t index = AddMap(c.stored);
        // Index 1 is the built-in entry, so added maps start at 2.
        ASSERT_GE(index, 2);
        for (const bool bump : {false, true}) {
            SCOPED_TRACE(bump ? "bump" : "image");
            DualPathSpec record;
            // A mark that must disappear: it shows that the whole stored record is written to the
            // caller's record, and not just the path.
            record.word1 = 7;
            EXPECT_EQ(bump ? scene.BumpMapFile(index, &record) : scene.ImageMapFile(index, &record), c.status);
            EXPECT_EQ(std::string(record.winPath), c.path);
            EXPECT_EQ(record.word1, 0) << "the stored record is copied";
        }
    }
}

TEST_F(MapFileTest, IndicesKindsAndRecords) {
    VorizUniverse* universe = StartUniverse();
    VorizSceneInterface scene(universe);
    const int32_t skin = AddMap("Skin.tif");
    const int32_t count = GetSceneState().ImageMaps->ImageCount();
    // The count equals the newest index, which makes count + 1 the first index beyond the library.
    ASSERT_EQ(skin, count);
    struct Case {
        const char* label;
        int32_t kind;
        int32_t index;
        // A status of 1 goes with the built-in entry, whose path is the text NO_MAP; it is neither
        // a found file nor a failure.
        int32_t status;
        std::string path;
    };
    // Texture, transparency and reflection look in the images and bump in the bumps. AddMap put
    // the same path in both tables, so all four expect the same file.
    const Case cases[] = {
        {"no map", kMapKindTexture, 1, 1, "NO_MAP"},
        {"no map, bump", kMapKindBump, 1, 1, "NO_MAP"},
        {"texture", kMapKindTexture, skin, 0, "T:\\Voriz\\Runtime\\textures\\Skin.tif"},
        {"transparency", kMapKindTransparency, skin, 0, "T:\\Voriz\\Runtime\\textures\\Skin.tif"},
        {"reflection", kMapKindReflection, skin, 0, "T:\\Voriz\\Runtime\\textures\\Skin.tif"},
        {"bump", kMapKindBump, skin, 0, "T:\\Voriz\\Runtime\\textures\\Skin.tif"},
        {"unknown kind", 4, skin, -1, "untouched"},
        {"index 0", kMapKindTexture, 0, -1, "untouched"},
        {"negative index", kMapKindTexture, -5, -1, "untouched"},
        {"beyond the library", kMapKindTexture, count + 1, -1, "untouched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DualPathSpec record;
        // Preset so that a refused kind or index can be seen to leave the caller's record alone.
        std::strcpy(record.winPath, "untouched");
        EXPECT_EQ(scene.MapFileByKind(c.kind, c.index, &record), c.status);
        EXPECT_EQ(std::string(record.winPath), c.path);
    }
    EXPECT_EQ(scene.ImageMapFile(skin, nullptr), -1);
}

TEST_F(MapFileTest, TheFolderWithOrWithoutATrailingSeparator) {
    struct Case {
        const char* folder;
        // In the last case the closing slash is dropped and a backslash joined on, while the slash
        // inside the folder stays as given.
        const char* found;
    };
    const Case cases[] = {
        {"T:\\Voriz", "T:\\Voriz\\Runtime\\textures\\Skin.tif"},
        {"T:\\Voriz\\", "T:\\Voriz\\Runtime\\textures\\Skin.tif"},
        {"T:/Voriz/", "T:/Voriz\\Runtime\\textures\\Skin.tif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        VorizUniverse* universe = StartUniverse(c.folder);
        VorizSceneInterface scene(universe);
        const int32_t skin = AddMap("Skin.tif");
        // Stored with a separator at both ends, to see that neither end leads to a doubled one.
        const int32_t gone = AddMap("\\Gone.tif\\");
        DualPathSpec record;
        EXPECT_EQ(scene.ImageMapFile(skin, &record), 0);
        EXPECT_STREQ(record.winPath, c.found);
        EXPECT_EQ(scene.ImageMapFile(gone, &record), -1);
        // The literal is two backslashes; the missing map's path must not contain them side by
        // side.
        EXPECT_EQ(std::string(record.winPath).find("\\\\"), std::string::npos) << record.winPath;
        // Compares positions: the textures folder has to start at the same character, right after
        // the Voriz folder, as in the path of the map that was found.
        EXPECT_EQ(std::string(record.winPath).find("\\Runtime\\textures\\Gone.tif"), std::string(c.found).find("\\Runtime"));
    }
}

TEST_F(MapFileTest, AFolderNamedByItsHostPath) {
    const std::string host = folder_->Host("Voriz");
    VorizUniverse* universe = StartUniverse(host.c_str());
    VorizSceneInterface scene(universe);
    const int32_t skin = AddMap("Runtime\\textures\\Skin.tif");
    DualPathSpec record;
    EXPECT_EQ(scene.ImageMapFile(skin, &record), 0);
    // The host's own spelling of the folder is kept, and only what is added to it uses
    // backslashes.
    EXPECT_EQ(std::string(record.winPath), host + "\\Runtime\\textures\\Skin.tif");
}

// The renderer looks for a map's file in the engine current folder, which
// the universe made of the folder it was given: for a universe given its
// Voriz folder by host path, as the programs give it, the renderer's path
// and the record name one host file, found or missing alike (the short
// name, left in the record, is taken in the same folder by both).
TEST_F(MapFileTest, TheRendererLooksWhereTheRecordSays) {
    const std::string host = folder_->Host("Voriz");
    VorizUniverse* universe = StartUniverse(host.c_str());
    VorizSceneInterface scene(universe);
    // The textures folder has a Sample folder too; this one lies directly under Voriz, where a
    // stored name with a folder is looked for. The file ab serves the short name at the end of the
    // list.
    folder_->MakeFile("Voriz/Sample/Hat.bmp", "x");
    folder_->MakeFile("Voriz/ab", "x");
    for (const char* stored : {"Runtime\\textures\\Skin.tif", "Skin.tif", "Sample\\Hat.bmp", "maps\\wood.tif",
                               "Sample\\Gone.bmp", "C\\Gone.bmp", "ab"}) {
        SCOPED_TRACE(stored);
        const int32_t index = AddMap(stored);
        DualPathSpec record;
        const int32_t status = scene.ImageMapFile(index, &record);
        char full[kDualPathBytes];
        std::string recorded = record.winPath;
        // The short name was left as stored, so it is first completed with the engine's current
        // folder; otherwise a relative name would be compared with a full one.
        if (status == kMapNotResolvable) {
            ASSERT_TRUE(FolderRelativeWinPath(0, 0, record.winPath, full, sizeof full));
            recorded = full;
        }
        char looked[kDualPathBytes];
        ASSERT_TRUE(EngineMapFile(stored, looked));
        // Compared as host files and not as text, since the two paths may spell the same file
        // differently.
        EXPECT_EQ(HostFileKey(looked), HostFileKey(recorded.c_str()));
        // The short name counts as present because its file was made above, though the record's
        // status is not 0.
        EXPECT_EQ(PathExists(looked), status == 0 || status == kMapNotResolvable);
    }
}

TEST_F(MapFileTest, WithoutAUsableFolderTheStoredPathStays) {
    // The map is added while this universe is current; the second half starts another one and
    // needs its own entry.
    VorizUniverse* emptyFolder = StartUniverse("");
    const int32_t inEmpty = AddMap("Skin.tif");
    {
        VorizSceneInterface scene(emptyFolder);
        DualPathSpec record;
        EXPECT_EQ(scene.ImageMapFile(inEmpty, &record), -1) << "empty Voriz folder";
        EXPECT_STREQ(record.winPath, "Skin.tif");
    }
    // An interface over a scene has no universe and so no folder.
    VorizUniverse* universe = StartUniverse();
    const int32_t skin = AddMap("Skin.tif");
    Scene* own = new Scene(nullptr, nullptr);
    {
        // The image is found, since the library comes from the current state, but without a
        // universe there is no folder to resolve against and the stored name comes back.
        std::unique_ptr<VorizSceneInterface> scene(VorizSceneInterface::ForScene(own));
        DualPathSpec record;
        EXPECT_EQ(scene->ImageMapFile(skin, &record), -1);
        EXPECT_STREQ(record.winPath, "Skin.tif");
    }
    // The interface has only borrowed the scene and is gone by now, so the test deletes it.
    delete own;
    // A name that would not fit the record is not tried, never cut.
    VorizSceneInterface scene(universe);
    // Folder, separator and name: 9 + 1 + 505 characters.
    const std::string longName(505, 'n');
    // The entry gets a short name of its own, so that only the stored path is long.
    const int32_t index = AddMap(longName, "long");
    DualPathSpec record;
    EXPECT_EQ(scene.ImageMapFile(index, &record), -1);
    EXPECT_EQ(std::string(record.winPath), longName);
}


// --- Map pictures -------------------------------------------------------------

class MapPictureTest : public SceneInterfaceTest {
protected:
    // Adds an image entry named name without file data: its index.
    static int32_t AddImage(const char* name) { return GetSceneState().ImageMaps->AddImage(name, nullptr); }
    // Makes a picture of width x height pixels at depth (32 or 16) whose
    // pixel (x, y) holds the low bytes of values[y x width + x] in memory
    // order (little-endian), and installs it as the picture of image map
    // index, unlocked or, as the load leaves images, locked.
    static void InstallPicture(int32_t index, int16_t width, int16_t height, int16_t depth,
                               const std::vector<uint32_t>& values, bool locked = false) {
        // A failed ASSERT only returns from this helper, so the calling test would go on without
        // the picture.
        ASSERT_EQ(values.size(), static_cast<size_t>(width * height));
        OffscreenBuffer* picture = GetSceneState().MapBufferMaker->NewBuffer();
        ASSERT_NE(picture, nullptr);
        picture->Create(width, height, 1, depth);
        ASSERT_TRUE(picture->HasWorld());
        // The pixels have an address only while the buffer is locked, so the lock comes before the
        // fill.
        picture->LockPixels();
        const ImageDescriptor* pixels = picture->LockedPixels();
        ASSERT_NE(pixels, nullptr);
        ASSERT_EQ(pixels->depth, depth);
        // The values are taken row by row: in a picture 3 wide, pixel (1, 1) is values[4]. Asking
        // for each pixel's address leaves the length of a memory row to the buffer, and depth / 8
        // copies 4 or 2 bytes.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                std::memcpy(pixels->PixelAddress(x, y), &values[static_cast<size_t>(y * width + x)],
                            static_cast<size_t>(depth / 8));
        if (!locked) picture->UnlockPixels();
        ImageMapLibrary* maps = GetSceneState().ImageMaps;
        ASSERT_NE(maps->SetImageSize(index, width, height), nullptr);
        // From here the library's entry holds the picture. FreeMaps clears this pointer, so it
        // should be fetched again after a call that may release maps.
        maps->GetImage(index)->buffer = picture;
    }
};

TEST_F(MapPictureTest, WithoutAnImageMapLibraryEveryOperationAnswersMinusOne) {
    // No universe is current yet, so an interface over a scene finds no
    // library; a universe whose start refused the library cannot be
    // selected.
    Scene* own = new Scene(nullptr, nullptr);
    std::unique_ptr<VorizSceneInterface> overScene(VorizSceneInterface::ForScene(own));
    ASSERT_EQ(GetSceneState().ImageMaps, nullptr);
    // The switch belongs to the global registry and makes Start fail for lack of a library; it is
    // turned off right after, or later universes would fail as well.
    GetUniverseRegistry().refuseImageMaps = true;
    VorizUniverse refused(block_);
    EXPECT_EQ(refused.Start(), kUniverseNoImageMaps);
    GetUniverseRegistry().refuseImageMaps = false;
    VorizSceneInterface inRefused(&refused);

    struct Case {
        const char* label;
        VorizSceneInterface* scene;
    };
    for (const Case& c : {Case{"over a scene, no universe current", overScene.get()},
                          Case{"a universe without library", &inRefused}}) {
        SCOPED_TRACE(c.label);
        VorizSceneInterface& s = *c.scene;
        // Preset values, so that a refused call can be seen to leave every output alone.
        int32_t width = 7, height = 7;
        char name[kMapEntryNameSize] = "untouched";
        uint8_t pixels[3] = {1, 2, 3};
        MaterialRecord record;
        EXPECT_EQ(s.SetMaxMapSize(64), -1);
        EXPECT_EQ(s.FreeMaps(), -1);
        EXPECT_EQ(s.LoadMaps(&record), -1);
        EXPECT_EQ(s.OpenImage(1, &width, &height), -1);
        EXPECT_EQ(width, 7);
        EXPECT_EQ(height, 7);
        EXPECT_EQ(s.ImageName(name, sizeof name), -1);
        EXPECT_STREQ(name, "untouched");
        EXPECT_EQ(s.ReadImagePixels(0, 0, 1, 1, pixels), -1);
        EXPECT_EQ(pixels[0], 1);
    }
    // The interface goes before the scene it was made over.
    overScene.reset();
    delete own;
}

TEST_F(MapPictureTest, OpeningImages) {
    VorizUniverse* universe = StartUniverse();
    VorizSceneInterface scene(universe);
    ImageMapLibrary* maps = GetSceneState().ImageMaps;
    const int32_t first = AddImage("first"), second = AddImage("second"), loaded = AddImage("loaded"),
                  bare = AddImage("bare");
    // The three pictures differ in size, so the width and height that OpenImage reports tell which
    // one was opened.
    InstallPicture(first, 3, 2, 32, std::vector<uint32_t>(6, 0));
    InstallPicture(second, 2, 5, 16, std::vector<uint32_t>(10, 0));
    InstallPicture(loaded, 4, 4, 32, std::vector<uint32_t>(16, 0), true);
    OffscreenBuffer* firstPicture = maps->GetImage(first)->buffer;
    OffscreenBuffer* secondPicture = maps->GetImage(second)->buffer;
    OffscreenBuffer* loadedPicture = maps->GetImage(loaded)->buffer;
    // Remembered before anything is opened; the loop compares it after each step to see that
    // opening and closing neither unlock this picture nor lock it anew.
    const ImageDescriptor* loadedPixels = loadedPicture->LockedPixels();
    char name[kMapEntryNameSize];
    uint8_t pixel[3];

    // Nothing is open yet.
    EXPECT_EQ(scene.ImageName(name, sizeof name), -1);
    EXPECT_EQ(scene.ReadImagePixels(0, 0, 1, 1, pixel), -1);

    struct Case {
        const char* label;
        int32_t index;
        int32_t status, width, height;
        OffscreenBuffer* locked;  // the one of first and second locked afterwards
        const char* name;         // of the open image, null: none open
    };
    // The rows are one sequence and must stay in order: an interface has one image open at a time,
    // so each row also checks that the previous one was closed. A map without a picture opens as 1
    // x 1.
    const Case cases[] = {
        {"a 32-bit picture", first, 0, 3, 2, firstPicture, "first"},
        {"another picture unlocks the first", second, 0, 2, 5, secondPicture, "second"},
        {"a map without picture", bare, 0, 1, 1, nullptr, "bare"},
        {"the built-in entry", 1, 0, 1, 1, nullptr, ""},
        {"the first again", first, 0, 3, 2, firstPicture, "first"},
        {"a picture the load locked", loaded, 0, 4, 4, nullptr, "loaded"},
        {"another after it", second, 0, 2, 5, secondPicture, "second"},
        {"index 0: no image open", 0, -1, -9, -9, nullptr, nullptr},
        {"beyond the library", bare + 1, -1, -9, -9, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Stays at -9 when the index is refused, which the last two rows expect.
        int32_t width = -9, height = -9;
        EXPECT_EQ(scene.OpenImage(c.index, &width, &height), c.status);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        // Both sides are truth values, so a picture must be locked exactly when the row names it;
        // one left locked from an earlier row fails here.
        EXPECT_EQ(firstPicture->LockedPixels() != nullptr, c.locked == firstPicture);
        EXPECT_EQ(secondPicture->LockedPixels() != nullptr, c.locked == secondPicture);
        EXPECT_EQ(loadedPicture->LockedPixels(), loadedPixels) << "the load's lock and description stay";
        if (c.name) {
            ASSERT_EQ(scene.ImageName(name, sizeof name), 0);
            EXPECT_STREQ(name, c.name);
        } else {
            // A refused index also closes the image that was open: the second picture was open
            // before index 0 was tried.
            EXPECT_EQ(scene.ImageName(name, sizeof name), -1);
            EXPECT_EQ(scene.ReadImagePixels(0, 0, 1, 1, pixel), -1);
        }
    }
    int32_t width = 0;
    // Both outputs are required; with either one null the call is refused.
    EXPECT_EQ(scene.OpenImage(first, &width, nullptr), -1);
    EXPECT_EQ(scene.OpenImage(first, nullptr, &width), -1);

    // Deleting the interface closes its image.
    {
        // A second interface with its own open image; leaving the block runs its destructor, which
        // has to undo the lock it took.
        VorizSceneInterface other(universe);
        int32_t height = 0;
        ASSERT_EQ(other.OpenImage(first, &width, &height), 0);
        ASSERT_NE(firstPicture->LockedPixels(), nullptr);
    }
    EXPECT_EQ(firstPicture->LockedPixels(), nullptr);
}

TEST_F(MapPictureTest, ImageNameTakesTheBufferSize) {
    VorizUniverse* universe = StartUniverse();
    VorizSceneInterface scene(universe);
    const std::string longest(kMapEntryNameSize - 1, 'n');
    struct Case {
        const char* label;
        std::string name;
        // The size counts the closing zero, so the eight characters of "Skin.tif" need a buffer of
        // 9.
        int32_t size;
        int32_t status;
    };
    const Case cases[] = {
        {"a buffer that fits", "Skin.tif", 9, 0},
        {"a larger one", "Skin.tif", 40, 0},
        {"one byte short", "Skin.tif", 8, -1},
        {"size 0", "Skin.tif", 0, -1},
        {"negative size", "Skin.tif", -1, -1},
        {"the longest name in a field-sized buffer", longest, kMapEntryNameSize, 0},
        {"the longest name, one byte short", longest, kMapEntryNameSize - 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        int32_t width = 0, height = 0;
        // These entries have no picture, but they open all the same and keep their name.
        ASSERT_EQ(scene.OpenImage(AddImage(c.name.c_str()), &width, &height), 0);
        // Filled with a mark and made larger than any size passed in, so a write into a buffer
        // that is too small can be seen.
        std::vector<char> out(kMapEntryNameSize + 8, '#');
        EXPECT_EQ(scene.ImageName(out.data(), c.size), c.status);
        if (c.status == 0) {
            // Reads up to the first zero byte, so this also shows that the name was terminated.
            EXPECT_EQ(std::string(out.data()), c.name);
        } else {
            // A name that does not fit is refused whole; a shortened copy would overwrite some of
            // the marks.
            EXPECT_EQ(std::count(out.begin(), out.end(), '#'), static_cast<long>(out.size())) << "nothing written";
        }
    }
    // The last image is still open, so the null buffer is what gets refused.
    EXPECT_EQ(scene.ImageName(nullptr, 10), -1);
}

// Each depth is read at its own pixel size, row after row. Every picture is
// 2 x 2; the pixels' memory values and the bytes they give, worked out by
// hand:
// - 32 bits, memory blue, green, red, fourth byte: 0x04030201 is red 3,
//   green 2, blue 1.
// - 16 bits, 5-5-5 (the buffers' own layout): 0x7C00 full red, 0x03E0 full
//   green, 0x0421 one step of each (1 << 3 = 8), 0x4210 the top bit of
//   each (16 << 3 | 16 >> 2 = 132).
// - 16 bits, 5-6-5: 0xF800 full red, 0x0020 one step of green's six bits
//   (1 << 2 = 4), 0x001F full blue, 0x8410 the top bits (132, 32 << 2 |
//   32 >> 4 = 130, 132).
// - 16 bits, 6-5-5: 0x8000 red's top bit (130), 0x7FFF all but it (red
//   31 << 2 | 31 >> 4 = 125, green and blue full).
TEST_F(MapPictureTest, ReadImagePixelsReadsEachDepthAtItsPixelSize) {
    VorizUniverse* universe = StartUniverse();
    VorizSceneInterface scene(universe);
    ImageMapLibrary* maps = GetSceneState().ImageMaps;
    struct Case {
        const char* label;
        int16_t depth;
        int32_t layout;  // the locked picture's pixel format
        std::vector<uint32_t> values;
        std::vector<uint8_t> whole;  // (0, 0, 2, 2)
    };
    // In the 32-bit row the fourth byte varies (0x04, 0x08, 0xFF, 0x00) and must not affect the
    // result: 0xFF0A0B0C gives 10, 11, 12. Full channels reach 255 because their top bits are
    // repeated below: 31 << 3 | 31 >> 2 = 248 + 7.
    const Case cases[] = {
        {"32 bits", 32, 0, {0x04030201, 0x08070605, 0xFF0A0B0C, 0x00FFFEFD},
         {3, 2, 1, 7, 6, 5, 10, 11, 12, 255, 254, 253}},
        {"16 bits, 5-5-5", 16, 0, {0x7C00, 0x03E0, 0x0421, 0x4210},
         {255, 0, 0, 0, 255, 0, 8, 8, 8, 132, 132, 132}},
        {"16 bits, 5-6-5", 16, 12, {0xF800, 0x0020, 0x001F, 0x8410},
         {255, 0, 0, 0, 4, 0, 0, 0, 255, 132, 130, 132}},
        {"16 bits, 6-5-5", 16, 10, {0x8000, 0x7FFF, 0x0000, 0xFFFF},
         {130, 0, 0, 125, 255, 255, 0, 0, 0, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const int32_t index = AddImage(c.label);
        InstallPicture(index, 2, 2, c.depth, c.values);
        int32_t width = 0, height = 0;
        ASSERT_EQ(scene.OpenImage(index, &width, &height), 0);
        // Set after OpenImage, since the description is there only while the picture is locked,
        // and before the read that depends on it.
        maps->GetImage(index)->buffer->LockedPixels()->pixelFormat = c.layout;
        // Three bytes more than the twelve of a 2 x 2 read, marked with 0xAB to catch one pixel
        // too many.
        std::vector<uint8_t> out(c.whole.size() + 3, 0xAB);
        ASSERT_EQ(scene.ReadImagePixels(0, 0, 2, 2, out.data()), 0);
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 12), c.whole);
        EXPECT_EQ(out[12], 0xAB) << "nothing past the rectangle";
        // The last pixel on its own: column 1 found at the pixel size.
        ASSERT_EQ(scene.ReadImagePixels(1, 1, 1, 1, out.data()), 0);
        // Pixel (1, 1) is the fourth one, so its bytes start at 3 x 3 = 9 in the expected data.
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 3),
                  std::vector<uint8_t>(c.whole.begin() + 9, c.whole.end()));
    }
}

TEST_F(MapPictureTest, ReadImagePixelsRectangles) {
    VorizUniverse* universe = StartUniverse();
    VorizSceneInterface scene(universe);
    // A 4 x 3 picture whose pixel (x, y) is red 10 x + y, green 100 + y,
    // blue 200 + x.
    const int32_t picture = AddImage("picture"), bare = AddImage("bare");
    std::vector<uint32_t> values;
    // Row after row, the order InstallPicture takes. The position is part of the colour, so a
    // swapped axis or wrong row length changes the bytes; the largest value, 203, fits a byte.
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 4; ++x) values.push_back((10 * x + y) << 16 | (100 + y) << 8 | (200 + x));
    InstallPicture(picture, 4, 3, 32, values);
    // Works out the expected bytes from the same formula without reading the picture. bytesOf(1,
    // 1, 2, 2) begins 11, 101, 201, 21, 101, 202 and goes on in row 2 with 12, 102, 201.
    auto bytesOf = [](int32_t x0, int32_t y0, int32_t width, int32_t height) {
        std::vector<uint8_t> bytes;
        for (int32_t y = y0; y < y0 + height; ++y)
            for (int32_t x = x0; x < x0 + width; ++x)
                bytes.insert(bytes.end(), {static_cast<uint8_t>(10 * x + y), static_cast<uint8_t>(100 + y),
                                           static_cast<uint8_t>(200 + x)});
        return bytes;
    };
    struct Case {
        const char* label;
        int32_t index;
        int32_t x, y, width, height;
        int32_t status;
        std::vector<uint8_t> written;
    };
    // A rectangle that leaves the picture is refused whole and not clipped, while an empty or
    // negative size succeeds and writes nothing. In the wrapping row 3 + 0x7FFFFFFF does not fit a
    // signed 32-bit number; a sum that wrapped to a negative value would look as if it lay inside.
    const Case cases[] = {
        {"the whole picture", picture, 0, 0, 4, 3, 0, bytesOf(0, 0, 4, 3)},
        {"an inner rectangle", picture, 1, 1, 2, 2, 0, bytesOf(1, 1, 2, 2)},
        {"the last column and row", picture, 3, 2, 1, 1, 0, bytesOf(3, 2, 1, 1)},
        {"negative x", picture, -1, 0, 1, 1, -1, {}},
        {"negative y", picture, 0, -1, 1, 1, -1, {}},
        {"one past the last column", picture, 1, 0, 4, 1, -1, {}},
        {"one past the last row", picture, 0, 1, 1, 3, -1, {}},
        {"beyond, and a width that wraps 32 bits", picture, 3, 0, 0x7FFFFFFF, 1, -1, {}},
        {"width 0", picture, 0, 0, 0, 1, 0, {}},
        {"height 0", picture, 0, 0, 1, 0, 0, {}},
        {"negative width", picture, 2, 0, -5, 1, 0, {}},
        {"negative height", picture, 0, 2, 1, -5, 0, {}},
        {"a map without picture", bare, 0, 0, 1, 1, 0, {255, 255, 255}},
        {"a map without picture is 1 x 1", bare, 0, 0, 2, 1, -1, {}},
        {"a map without picture, negative width", bare, 0, 0, -5, 1, 0, {}},
        {"a map without picture, width 0", bare, 0, 0, 0, 1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        int32_t width = 0, height = 0;
        ASSERT_EQ(scene.OpenImage(c.index, &width, &height), 0);
        // Larger than the 36 bytes of the whole picture, so there are marked bytes left after the
        // longest read.
        std::vector<uint8_t> out(64, 0xAB);
        EXPECT_EQ(scene.ReadImagePixels(c.x, c.y, c.width, c.height, out.data()), c.status);
        std::vector<uint8_t> expected = c.written;
        // Padding with the mark makes one comparison check both the bytes written and that nothing
        // else was touched.
        expected.resize(out.size(), 0xAB);
        EXPECT_EQ(out, expected);
    }
    // Pixel (0, 0) exists in the image still open, so only the null buffer can be the reason for
    // the refusal.
    EXPECT_EQ(scene.ReadImagePixels(0, 0, 1, 1, nullptr), -1);
}

TEST_F(MapPictureTest, AnInterfaceOverASceneUsesTheCurrentUniversesMaps) {
    // The returned universe is not needed: starting it makes it current, and that is how the
    // interface below finds a library.
    StartUniverse();
    ImageMapLibrary* maps = GetSceneState().ImageMaps;
    const int32_t index = AddImage("shared");
    InstallPicture(index, 2, 1, 32, {0x00102030, 0x00405060});
    Scene* own = new Scene(nullptr, nullptr);
    {
        std::unique_ptr<VorizSceneInterface> scene(VorizSceneInterface::ForScene(own));
        EXPECT_EQ(scene->SetMaxMapSize(32), 0);
        // The limit is stored in the library itself, so it holds for whatever uses these maps and
        // not just for this interface.
        EXPECT_EQ(maps->sizeLimit, 32);
        int32_t width = 0, height = 0;
        ASSERT_EQ(scene->OpenImage(index, &width, &height), 0);
        EXPECT_EQ(width, 2);
        uint8_t out[6] = {};
        ASSERT_EQ(scene->ReadImagePixels(0, 0, 2, 1, out), 0);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{0x10, 0x20, 0x30, 0x40, 0x50, 0x60}));
        // Called while the image is still open in this interface; the picture goes nonetheless and
        // the block can then end normally.
        EXPECT_EQ(scene->FreeMaps(), 0);
        EXPECT_EQ(maps->GetImage(index)->buffer, nullptr);
    }
    delete own;
}

TEST_F(MapPictureTest, AnEngineExceptionBecomesTheBoundaryStatus) {
    VorizUniverse* universe = StartUniverse();
    VorizSceneInterface scene(universe);
    // A picture whose lock throws, as an engine failure would.
    class ThrowingPicture : public OffscreenBuffer {
    public:
        void Dispose() override {}
        void RestorePort() override {}
        // OpenImage has to lock the picture to describe it, so the exception starts inside the
        // call. The other overrides do nothing and only make the class complete.
        void LockPixels() override { throw std::runtime_error("lock"); }
        void UnlockPixels() override {}
        ImageDescriptor* LockedPixels() override { return nullptr; }
    };
    ThrowingPicture picture;
    const int32_t index = AddImage("throwing");
    GetSceneState().ImageMaps->GetImage(index)->buffer = &picture;
    int32_t width = 0, height = 0;
    EXPECT_EQ(scene.OpenImage(index, &width, &height), kEngineExceptionStatus);
    // The picture is a local variable, so the library must let go of it before it is destroyed at
    // the end of the test.
    GetSceneState().ImageMaps->GetImage(index)->buffer = nullptr;
}

}  // namespace

#ifdef VORIZ_SAMPLE_DATA
// --- The sample scene -------------------------------------------------------

namespace {

// The index of the first image map whose file names file; 0 when none does.
int32_t ImageIndexOf(const ImageMapLibrary* maps, const char* file) {
    // Starts at 2, behind the built-in entry, and relies on GetImage answering null past the last
    // one. The file may match anywhere in the stored path, so a bare file name is enough.
    for (int32_t index = 2; maps->GetImage(index); ++index)
        if (std::strstr(maps->GetImage(index)->fileData.winPath, file)) return index;
    return 0;
}

void ExpectNear(const Vec3& got, const Vec3& expected) {
    // An absolute tolerance, far below the 1/32 steps in the expected coordinates, that leaves
    // room for rounding in the posing.
    EXPECT_NEAR(got.x, expected.x, 1e-5);
    EXPECT_NEAR(got.y, expected.y, 1e-5);
    EXPECT_NEAR(got.z, expected.z, 1e-5);
}

TEST_F(SampleSceneTest, FramesOfTheSample) {
    EXPECT_EQ(scene_->FrameRate(), 30);
    EXPECT_EQ(scene_->FrameCount(), 30);
    EXPECT_EQ(scene_->CurrentFrame(), 0.0f);
    EXPECT_EQ(scene_->GoToFrame(14.0f), 0);
    EXPECT_EQ(scene_->CurrentFrame(), 14.0f);
    EXPECT_EQ(scene_->figures, 1);
    // The ten body parts and two props are the twelve meshes that PosedMeshesAtTwoFrames lists by
    // name.
    EXPECT_EQ(scene_->bodyParts, 10);
    EXPECT_EQ(scene_->props, 2);
    EXPECT_EQ(scene_->cameras, 2);  // the main camera and the light's shadow camera
    EXPECT_EQ(scene_->lights, 1);
}

TEST_F(SampleSceneTest, MapsOfTheSampleResolveInTheVorizFolder) {
    EXPECT_EQ(scene_->images, 2) << "Shirt.bmp and HatTrans.bmp";
    EXPECT_EQ(scene_->bumps, 1) << "PantsBump.bmp";
    std::vector<std::string> found;
    for (const bool bump : {false, true}) {
        const int32_t count = bump ? scene_->bumps : scene_->images;
        // Added maps start at 2, so two images are indices 2 and 3 and the single bump is index 2
        // in its own table.
        for (int32_t index = 2; index < 2 + count; ++index) {
            SCOPED_TRACE(index);
            DualPathSpec record;
            EXPECT_EQ(scene_->MapFileByKind(bump ? kMapKindBump : kMapKindTexture, index, &record), 0);
            found.emplace_back(record.winPath);
        }
    }
    // Sorted so that the check does not depend on the order in which the scene entered its maps.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"T:\\Voriz\\Runtime\\textures\\Sample\\HatTrans.bmp",
                                               "T:\\Voriz\\Runtime\\textures\\Sample\\PantsBump.bmp",
                                               "T:\\Voriz\\Runtime\\textures\\Sample\\Shirt.bmp"}));
}

// The sample's three 8 x 8 BMP maps, loaded into the universe's map buffers
// after the read. Worked out from the files' bytes: Shirt.bmp is a checker
// of 2 x 2 blocks, blue (40, 60, 200) at the top left, light grey 240 beside
// it; HatTrans.bmp is white in its top four rows and black below; the
// columns of PantsBump.bmp are grey 128 and white 255 in turn, grey first.
// The loader stretches each picture to 128 x 128 with source column k at
// buffer column 16 k (bilinear between, the last 16 columns all column 7),
// the picture's top row first; sampling reads buffer column u x 127 and
// row (1 - v) x 127 and answers channel / 256.
TEST_F(SampleSceneTest, TheSamplesBmpMapsLoadAndSample) {
    ImageMapLibrary* maps = GetSceneState().ImageMaps;
    ASSERT_NE(maps, nullptr);
    ASSERT_EQ(maps->owner, scene_->scene);
    const int32_t shirt = ImageIndexOf(maps, "Shirt.bmp"), hat = ImageIndexOf(maps, "HatTrans.bmp");
    ASSERT_GT(shirt, 0);
    ASSERT_GT(hat, 0);
    ASSERT_NE(maps->GetBump(2), nullptr);
    EXPECT_EQ(maps->GetImage(shirt)->buffer, nullptr) << "nothing is loaded by the read";

    // Every prop and shown figure takes part under the custom display mode.
    GetSceneState().options.customRenderedDisplay = 1;
    // Loading is a separate step after the read. The display option set above is needed only while
    // this runs and is put back to 0 directly afterwards.
    maps->LoadSceneMaps(1, 1);
    GetSceneState().options.customRenderedDisplay = 0;
    for (MapEntry* entry : {maps->GetImage(shirt), maps->GetImage(hat), maps->GetBump(2)}) {
        SCOPED_TRACE(entry->fileData.winPath);
        ASSERT_NE(entry->buffer, nullptr);
        // The side of 128 less one, kept as a float: the factor that turns u or v from 0 to 1 into
        // a buffer position.
        EXPECT_EQ(entry->widthMinus1, 127.0f);
        EXPECT_EQ(entry->heightMinus1, 127.0f);
    }
    EXPECT_NE(maps->GetImage(shirt)->buffer->LockedPixels(), nullptr) << "images stay locked";
    EXPECT_EQ(maps->GetBump(2)->buffer->LockedPixels(), nullptr) << "bumps do not";

    struct Sample {
        const char* label;
        int32_t index;
        // Chosen where a block is pure. A block of two source pixels covers 32 columns, so column
        // 40 lies in the second block, between source columns 2 (at 32) and 3 (at 48), which have
        // the same colour.
        float column, row;  // in the 128 x 128 buffer
        float rgb[3];
    };
    constexpr float kBlue[3] = {40.0f, 60.0f, 200.0f}, kGrey[3] = {240.0f, 240.0f, 240.0f};
    const Sample samples[] = {
        {"shirt, top-left corner", shirt, 0, 0, {kBlue[0], kBlue[1], kBlue[2]}},
        {"shirt, inside the top-left block", shirt, 8, 8, {kBlue[0], kBlue[1], kBlue[2]}},
        {"shirt, the block right of it", shirt, 40, 8, {kGrey[0], kGrey[1], kGrey[2]}},
        {"shirt, the block below it", shirt, 8, 40, {kGrey[0], kGrey[1], kGrey[2]}},
        {"shirt, diagonally below", shirt, 40, 40, {kBlue[0], kBlue[1], kBlue[2]}},
        {"shirt, bottom-right corner (column 7 of row 7)", shirt, 127, 127, {kBlue[0], kBlue[1], kBlue[2]}},
        {"hat, the top half", hat, 64, 24, {255.0f, 255.0f, 255.0f}},
        {"hat, the bottom half", hat, 64, 100, {0.0f, 0.0f, 0.0f}},
    };
    for (const Sample& c : samples) {
        SCOPED_TRACE(c.label);
        float rgb[3] = {};
        // Turns the buffer position back into u and v. Row 8 gives v = 1 - 8 / 127, which sampling
        // maps to row 8 again; v runs upwards while rows run downwards.
        ASSERT_EQ(maps->SampleImage(c.index, c.column / 127.0f, 1.0f - c.row / 127.0f, &rgb[0], &rgb[1], &rgb[2]), 0);
        // Divided by 256 and not 255, so even white comes out just below 1: 255 / 256 = 0.996.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(rgb[i], c.rgb[i] / 256.0f, 1e-4f) << i;
    }

    // The bump bends the normal (0, 0, 1) by s = t = (channel / 255 - 0.5)
    // x 4 along P = (-1, 0, 0) and -Q = (0, -1, 0): (-s, -t, 1) normalised.
    // Grey 128 at column 0 gives s = 2 / 255; white at column 16 gives 2.
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    float out[3];
    // Column 0 is source column 0, the grey one. The columns are uniform from top to bottom, so
    // the v of 0.5 has no influence.
    maps->BumpNormal(2, 0.0f, 0.5f, normal, out, 1.0f, nullptr);
    const float s = 2.0f / 255.0f, length = std::sqrt(1.0f + 2.0f * s * s);
    EXPECT_NEAR(out[0], -s / length, 1e-5f);
    EXPECT_NEAR(out[1], -s / length, 1e-5f);
    EXPECT_NEAR(out[2], 1.0f / length, 1e-5f);
    // Column 16 is source column 1, white: s and t are 2 and the length is the root of 4 + 4 + 1,
    // which is 3.
    maps->BumpNormal(2, 16.0f / 127.0f, 0.5f, normal, out, 1.0f, nullptr);
    EXPECT_NEAR(out[0], -2.0f / 3.0f, 1e-4f);
    EXPECT_NEAR(out[1], -2.0f / 3.0f, 1e-4f);
    EXPECT_NEAR(out[2], 1.0f / 3.0f, 1e-4f);

    maps->ReleaseLoadedImages();
    EXPECT_EQ(maps->GetImage(shirt)->buffer, nullptr);
    // The bump goes as well, although the call speaks of images.
    EXPECT_EQ(maps->GetBump(2)->buffer, nullptr);
}

// The sample's map pictures loaded, read and freed through the interface,
// as a plug-in does. The figure's materials name Shirt.bmp as a texture
// and PantsBump.bmp as a bump map, the hat's HatTrans.bmp as a transparency
// map. With the largest side 100 each image picture is reduced to 64 x 64
// (the largest power of two not above 100). The buffer holds the picture's
// top row in its first memory row under a bottom-up description; the load
// turns a reduced picture's description over, so it reads top row first,
// and opening the images in turn keeps that description. Worked out from
// the files: Shirt.bmp is an 8 x 8 checker of 2 x 2 blocks, blue (40, 60,
// 200) at the top left, grey 240 beside it; HatTrans.bmp is white in its
// top four rows and black below. The loader stretches source column k onto
// column 16 k of 128 (bilinear between, the last 16 columns all column 7),
// so that in 64 columns block b is pure at least over columns 16 b to
// 16 b + 7 and block 3 up to 63; the rows likewise.
TEST_F(SampleSceneTest, PlugInsLoadReadAndFreeTheSamplesMapPictures) {
    ImageMapLibrary* maps = GetSceneState().ImageMaps;
    const int32_t shirt = ImageIndexOf(maps, "Shirt.bmp"), hat = ImageIndexOf(maps, "HatTrans.bmp");
    ASSERT_GT(shirt, 0);
    ASSERT_GT(hat, 0);
    Scene* scene = scene_->scene;
    ASSERT_NE(scene->figures, nullptr);
    // This collection counts from 1, so index 1 is the sample's only figure.
    const auto* figure = static_cast<const Figure*>(scene->figures->GetAt(1));
    const Actor* hatProp = scene->FindActorByName("hat");
    ASSERT_NE(figure, nullptr);
    ASSERT_NE(hatProp, nullptr);

    EXPECT_EQ(scene_->SetMaxMapSize(100), 0);
    // Only maps named by the materials passed in are loaded, so the hat's materials need a call of
    // their own. The size limit has to be set before, because it acts during the load.
    EXPECT_EQ(scene_->LoadMaps(figure->materials), 0);
    EXPECT_EQ(scene_->LoadMaps(hatProp->materials), 0);
    EXPECT_EQ(maps->GetBump(2)->buffer, nullptr) << "bump maps are not loaded";
    // The order matters for the name check below: the hat is opened last and is the image still
    // open.
    for (const int32_t index : {shirt, hat}) {
        int32_t width = 0, height = 0;
        ASSERT_EQ(scene_->OpenImage(index, &width, &height), 0);
        EXPECT_EQ(width, 64);
        EXPECT_EQ(height, 64);
    }
    char name[kMapEntryNameSize];
    ASSERT_EQ(scene_->ImageName(name, sizeof name), 0);
    EXPECT_STREQ(name, "Runtime\\textures\\Sample\\HatTrans.bmp");

    struct Pixel {
        const char* label;
        int32_t index, x, y;
        uint8_t rgb[3];
    };
    // At 64 x 64 each checker block is 16 pixels wide, and blocks whose column and row add up to
    // an even number are blue. Pixel (16, 63) is block 1 + 3 and blue, (0, 63) is block 0 + 3 and
    // grey. Read upside down, the left corners would swap colours.
    const Pixel pixels[] = {
        {"shirt, top left", shirt, 0, 0, {40, 60, 200}},
        {"shirt, the block right of it", shirt, 16, 0, {240, 240, 240}},
        {"shirt, bottom left", shirt, 0, 63, {240, 240, 240}},
        {"shirt, the block right of that", shirt, 16, 63, {40, 60, 200}},
        {"shirt, bottom right", shirt, 63, 63, {40, 60, 200}},
        {"hat, top", hat, 10, 0, {255, 255, 255}},
        {"hat, bottom", hat, 10, 63, {0, 0, 0}},
        {"shirt, top left after the hat", shirt, 0, 0, {40, 60, 200}},
    };
    for (const Pixel& p : pixels) {
        SCOPED_TRACE(p.label);
        int32_t width = 0, height = 0;
        // Opened again for each pixel, so that the rows switch between the two pictures and the
        // last one returns to the shirt after the hat.
        ASSERT_EQ(scene_->OpenImage(p.index, &width, &height), 0);
        uint8_t rgb[3] = {};
        ASSERT_EQ(scene_->ReadImagePixels(p.x, p.y, 1, 1, rgb), 0);
        EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 3), std::vector<uint8_t>(p.rgb, p.rgb + 3));
    }

    EXPECT_EQ(scene_->FreeMaps(), 0);
    EXPECT_EQ(maps->GetImage(shirt)->buffer, nullptr);
    EXPECT_EQ(maps->GetImage(hat)->buffer, nullptr);
    int32_t width = 0, height = 0;
    // Freeing removes the picture but not the map's entry, so it still opens, as 1 x 1.
    ASSERT_EQ(scene_->OpenImage(shirt, &width, &height), 0);
    EXPECT_EQ(width, 1) << "no picture now";
    EXPECT_EQ(height, 1);
}

TEST_F(SampleSceneTest, PosedMeshesAtTwoFrames) {
    struct Vertex {
        const char* actor;
        // Counts within the part: the first number of a difference is the vertex in the whole
        // figure, the second the part's first vertex, so 33 - 32 is its second one.
        int32_t index;
        Vec3 frame0;
        Vec3 frame14;
    };
    // The README's table (Boxer vertices are numbered from the part's own
    // first vertex).
    const Vertex vertices[] = {
        {"lShldr", 33 - 32, {0.3125f, 0.8125f, -0.03125f}, {0.15625f, 1.03125f, -0.03125f}},
        {"lForeArm", 46 - 40, {0.5f, 0.875f, 0.03125f}, {0.09375f, 1.21875f, 0.03125f}},
        {"rForeArm", 56 - 56, {-0.5f, 0.8125f, -0.03125f}, {-0.5f, 0.8125f, -0.03125f}},
        {"head", 30 - 24, {0.0625f, 1.0625f, 0.0625f}, {0.0625f, 1.0625f, -0.0625f}},
        {"hat", 1, {0.0625f, 1.0625f, -0.0625f}, {-0.0625f, 1.0625f, -0.0625f}},
        {"hat", 4, {0.0f, 1.1875f, 0.0f}, {0.0f, 1.1875f, 0.0f}},
        {"ball", 2, {-0.5f, 0.125f, 0.5f}, {0.0f, 0.375f, 0.5f}},
        {"ball", 0, {-0.4375f, 0.0625f, 0.5f}, {0.0625f, 0.3125f, 0.5f}},
    };
    // Both frames run through the same interface, so the second round also shows that moving on
    // replaces the earlier pose.
    for (const float frame : {0.0f, 14.0f}) {
        SCOPED_TRACE(frame);
        ASSERT_EQ(scene_->GoToFrame(frame), 0);
        RecordingMeshSink sink;
        ASSERT_EQ(scene_->CollectGeometries(&sink, 0, 3), 0);
        std::vector<std::string> bare;
        // Cuts an actor's name at the colon. A name without one stays whole, because find then
        // answers npos and substr takes everything.
        for (std::string name : sink.Names()) bare.push_back(name.substr(0, name.find(':')));
        EXPECT_EQ(bare, (std::vector<std::string>{"ball", "hat", "hip", "chest", "neck", "head", "lShldr", "lForeArm",
                                                  "rShldr", "rForeArm", "lThigh", "rThigh"}));
        for (const PosedMeshRecord& r : sink.meshes) {
            SCOPED_TRACE(r.internalName);
            // The ball has 6 vertices and the hat 5; every other mesh here is a body part with 8.
            EXPECT_EQ(r.vertexCount, r.internalName == "ball" ? 6 : r.internalName == "hat" ? 5 : 8);
        }
        // Between the frames the ball moves by (0.5, 0.25, 0). Head and hat make the same quarter
        // turn about the vertical axis, taking (x, z) to (z, -x), so hat vertex 4 on the axis
        // stays put. The right forearm must not move at all.
        for (const Vertex& v : vertices) {
            SCOPED_TRACE(v.actor);
            const PosedMeshRecord* mesh = nullptr;
            for (const PosedMeshRecord& r : sink.meshes)
                if (r.internalName.substr(0, r.internalName.find(':')) == v.actor) mesh = &r;
            ASSERT_NE(mesh, nullptr);
            // Checked before the access below, so that a mesh that is too short fails the test
            // instead of being read past its end.
            ASSERT_LT(v.index, static_cast<int32_t>(mesh->vertices.size()));
            ExpectNear(mesh->vertices[static_cast<size_t>(v.index)], frame == 0.0f ? v.frame0 : v.frame14);
        }
    }
}

}  // namespace
#endif
