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
#include "engine/math/MathStateTesting.h"
#include "engine/scene/ImageMapLibrary.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/OffscreenBuffer.h"
#include "engine/scene/PosedMeshCollector.h"
#include "engine/scene/SceneState.h"
#include "host/EngineBoundary.h"
#include "host/EngineGlobalState.h"
#include "tests/engine/scene/SceneTestSupport.h"
#include "tests/host/HostSceneTestSupport.h"

namespace {

// --- Counting, on scenes built in code --------------------------------------

class SceneCountTest : public ModelTest {
protected:
    MathStateScope math_;
    ChannelStateScope channels_;
    StandardNames names_;
};

TEST_F(SceneCountTest, EveryKindOfActorCountsInItsPlace) {
    struct Counts {
        int32_t figures, bodyParts, props, cameras, lights;
        bool operator==(const Counts&) const = default;
    };
    struct Case {
        const char* label;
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
             Figure* f = AddFigure(s, "Figure 1");
             BodyPartActor* head = AddPart(f, "head");
             Prop* hat = AddUniverseActor(s, "hat");
             hat->SetParent(head, 0, 0, 0, nullptr, 0, 0);
             hat->figure = nullptr;
             GiveMesh(hat);
         },
         {1, 0, 1, 0, 0}},
        {"switched-off actor",
         [](Scene& s, Actor*) {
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
             ASSERT_EQ(empty->SetGeometry(NewGeometry(32), nullptr, false), 0);
             AddUniverseActor(s, "bare");
         },
         {0, 0, 0, 0, 0}},
        {"camera and light, meshes or not",
         [](Scene& s, Actor*) {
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
        Actor* root = AddUniverseActor<BodyPartActor>(scene, "UNIVERSE");
        scene.rootActor = root;
        c.build(scene, root);
        std::unique_ptr<VorizSceneInterface> counted(VorizSceneInterface::ForScene(&scene));
        const Counts got{counted->figures, counted->bodyParts, counted->props, counted->cameras, counted->lights};
        EXPECT_EQ(got.figures, c.expected.figures);
        EXPECT_EQ(got.bodyParts, c.expected.bodyParts);
        EXPECT_EQ(got.props, c.expected.props);
        EXPECT_EQ(got.cameras, c.expected.cameras);
        EXPECT_EQ(got.lights, c.expected.lights);
        EXPECT_EQ(counted->ownsScene, 0);
        EXPECT_EQ(counted->universe, nullptr);
    }
}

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
        GetSceneState().ImageMaps = &library;
        Scene scene(nullptr, nullptr);
        std::unique_ptr<VorizSceneInterface> counted(VorizSceneInterface::ForScene(&scene));
        EXPECT_EQ(counted->images, c.maps);
        EXPECT_EQ(counted->bumps, c.maps);
        GetSceneState().ImageMaps = nullptr;
    }
    Scene scene(nullptr, nullptr);
    std::unique_ptr<VorizSceneInterface> counted(VorizSceneInterface::ForScene(&scene));
    EXPECT_EQ(counted->images, 0) << "no library";
}

// --- Frames, posed meshes and loads in a universe -----------------------------

class SceneInterfaceTest : public HostUniverseTest {
protected:
    // An interface of universe over a scene built in code.
    std::unique_ptr<VorizSceneInterface> OverCodeScene(VorizUniverse* universe) {
        universe->Select();
        auto made = std::make_unique<VorizSceneInterface>(universe);
        s_ = std::make_unique<EnumerationScene>();
        made->scene = s_->scene;
        made->scene->movieInfo->SetFrameCount(12, 0, false);
        made->CountObjects();
        return made;
    }
    // A path record of text.
    static DualPathSpec Record(const std::string& text) {
        DualPathSpec record;
        std::strcpy(record.winPath, text.c_str());
        return record;
    }

    MathStateScope math_;
    StandardNames names_;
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
    EXPECT_EQ(scene->GoToFrame(40.0f), 0);
    EXPECT_EQ(scene->CurrentFrame(), 11.0f) << "clamped to the last frame";
    EXPECT_EQ(GetSceneState().CurrentScene, scene->scene);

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
    EXPECT_EQ(sink.Names(), (std::vector<std::string>{"ball", "hat", "lens", "bulb", "hip", "chest", "head", "badge"}));
    EXPECT_EQ(sink.Find("ball")->vertexCount, 6);
    EXPECT_EQ(sink.Find("hip")->vertexCount, 4);
    EXPECT_EQ(sink.Find("hip")->figureName, "Boxer");
    EXPECT_EQ(sink.Find("hip")->parentName, "BODY");
    EXPECT_EQ(sink.Find("hat")->figureName, "");
    EXPECT_EQ(scene->scene->meshSink, nullptr) << "the sink is not left installed";

    // A failure of the sink is the result, not only the evaluation's status.
    RecordingMeshSink failing;
    failing.status = -5;
    EXPECT_EQ(scene->CollectGeometries(&failing, 0, 3), -1);
    EXPECT_EQ(failing.meshes.size(), sink.meshes.size()) << "the emission goes on";
    EXPECT_EQ(scene->CollectGeometries(nullptr, 0, 3), -1);
}

// A sink that is also a host callback: what the grouping collector feeds.
class CallbackSink : public RecordingMeshSink, public HostMeshCallback {
public:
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
    EXPECT_EQ(scene->CollectGeometries(&plain, kCollectTriangulate, 3), -1) << "no host callback";
    CallbackSink sink;
    EXPECT_EQ(scene->CollectGeometries(&sink, kCollectTriangulate, 3), 0);
    EXPECT_EQ(sink.taken.size(), 8u);
    EXPECT_TRUE(sink.meshes.empty()) << "the collector is the scene's sink";
}

TEST_F(SceneInterfaceTest, LoadReadsAFileNamedByItsHostPath) {
    folder_->MakeFile("Voriz/Runtime/Geometries/tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    folder_->MakeFile("scene.pz3",
                      "{\nversion\n\t{\n\tnumber 4.2\n\t}\nmovieInfo\n\t{\n\tnumFrames 12\n\tframesPerSec 24\n\t}\n"
                      "actor UNIVERSE\n\t{\n\t}\nprop ball\n\t{\n\tobjFileGeom 0 0 :Runtime:Geometries:tri.obj\n\t}\n"
                      "prop ball\n\t{\n\tparent UNIVERSE\n\t}\ndoc\n\t{\n\taddActor UNIVERSE\n\taddActor ball\n\t}\n}\n");
    VorizUniverse* universe = StartUniverse();
    ImageMapLibrary* maps = GetSceneState().ImageMaps;
    VorizSceneInterface scene(universe);
    const DualPathSpec file = Record(folder_->Host("scene.pz3"));
    ASSERT_EQ(scene.Load(&file), 0);
    ASSERT_NE(scene.scene, nullptr);
    EXPECT_EQ(scene.ownsScene, 1);
    EXPECT_EQ(GetSceneState().CurrentScene, scene.scene);
    EXPECT_EQ(GetSceneState().CurrentMovieInfo, scene.scene->movieInfo);
    EXPECT_EQ(universe->state->Scene().CurrentMovieInfo, scene.scene->movieInfo) << "the universe's block";
    EXPECT_EQ(maps->owner, scene.scene);
    EXPECT_EQ(scene.FrameCount(), 12);
    EXPECT_EQ(scene.FrameRate(), 24);
    EXPECT_EQ(scene.props, 1);
    RecordingMeshSink sink;
    ASSERT_EQ(scene.CollectGeometries(&sink, 0, 3), 0);
    ASSERT_EQ(sink.Names(), std::vector<std::string>{"ball"});
    EXPECT_EQ(sink.meshes[0].vertexCount, 3);
}

TEST_F(SceneInterfaceTest, FailedLoads) {
    const DualPathSpec missing = Record("T:\\nothing.pz3");
    {
        VorizSceneInterface lost(nullptr);
        EXPECT_EQ(lost.Load(&missing), -1) << "no universe";
        EXPECT_EQ(lost.scene, nullptr);
    }
    VorizUniverse* universe = StartUniverse();
    VorizSceneInterface scene(universe);
    EXPECT_EQ(scene.Load(nullptr), -1);
    EXPECT_NE(scene.Load(&missing), 0);
    EXPECT_NE(scene.scene, nullptr) << "the half-read scene goes with the interface";

    GetSceneState().ReadSceneFileHandler = [](Scene*, const char*, uint8_t, DualPathSpec*, int32_t) -> int32_t {
        throw std::runtime_error("reader");
    };
    VorizSceneInterface throwing(universe);
    EXPECT_EQ(throwing.Load(&missing), kEngineExceptionStatus);
}

TEST_F(SceneInterfaceTest, AUniverseThatRefusesToBeSelectedRefusesEveryOperation) {
    VorizUniverse* started = StartUniverse();
    VorizUniverse unstarted(block_);
    VorizSceneInterface scene(&unstarted);
    const DualPathSpec missing = Record("T:\\nothing.pz3");
    DualPathSpec record;
    RecordingMeshSink sink;
    EXPECT_EQ(scene.Load(&missing), -1);
    EXPECT_EQ(scene.scene, nullptr);
    EXPECT_EQ(scene.GoToFrame(1.0f), -1);
    EXPECT_EQ(scene.CountObjects(), -1);
    EXPECT_EQ(scene.CollectGeometries(&sink, 0, 3), -1);
    EXPECT_EQ(scene.MapFileByKind(kMapKindTexture, 1, &record), -1);
    EXPECT_EQ(scene.FrameCount(), 0);
    EXPECT_EQ(CurrentUniverse(), started) << "nothing was installed";
}

TEST_F(SceneInterfaceTest, DeletingTheInterfaceSelectsItsUniverseAndLeavesTheMapsWithoutOwner) {
    VorizUniverse* a = StartUniverse();
    ImageMapLibrary* mapsOfA = GetSceneState().ImageMaps;
    auto sceneA = std::make_unique<VorizSceneInterface>(a);
    const DualPathSpec missing = Record("T:\\nothing.pz3");
    sceneA->Load(&missing);
    ASSERT_EQ(mapsOfA->owner, sceneA->scene);

    VorizUniverse* b = StartUniverse();
    ImageMapLibrary* mapsOfB = GetSceneState().ImageMaps;
    VorizSceneInterface sceneB(b);
    sceneB.Load(&missing);
    ASSERT_EQ(CurrentUniverse(), b);

    sceneA.reset();
    EXPECT_EQ(CurrentUniverse(), a) << "the scene went in its own universe";
    EXPECT_EQ(mapsOfA->owner, nullptr) << "no dangling owner";
    EXPECT_EQ(GetSceneState().CurrentScene, nullptr);
    ASSERT_EQ(b->Select(), 0);
    EXPECT_EQ(mapsOfB->owner, sceneB.scene);
    EXPECT_EQ(GetSceneState().CurrentScene, sceneB.scene);
}

TEST_F(SceneInterfaceTest, TwoUniversesUsedAlternatelyKeepTheirScenesAndState) {
    VorizUniverse* a = StartUniverse();
    auto sceneA = OverCodeScene(a);
    EnumerationScene* codeA = s_.release();
    VorizUniverse* b = StartUniverse();
    auto sceneB = OverCodeScene(b);
    sceneB->scene->movieInfo->SetFrameCount(30, 0, false);
    GetSceneState().options.depthCue = 1;

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(sceneA->GoToFrame(static_cast<float>(round + 1)), 0);
        EXPECT_EQ(CurrentUniverse(), a);
        EXPECT_EQ(GetSceneState().CurrentScene, sceneA->scene);
        EXPECT_EQ(GetSceneState().options.depthCue, 0);
        ASSERT_EQ(sceneB->GoToFrame(static_cast<float>(20 + round)), 0);
        EXPECT_EQ(CurrentUniverse(), b);
        EXPECT_EQ(GetSceneState().CurrentScene, sceneB->scene);
        EXPECT_EQ(GetSceneState().options.depthCue, 1);
        EXPECT_EQ(sceneA->CurrentFrame(), static_cast<float>(round + 1));
        EXPECT_EQ(sceneB->CurrentFrame(), static_cast<float>(20 + round));
        EXPECT_EQ(sceneA->FrameCount(), 12);
        EXPECT_EQ(sceneB->FrameCount(), 30);
    }
    RecordingMeshSink sinkA;
    ASSERT_EQ(sceneA->CollectGeometries(&sinkA, 0, 3), 0);
    EXPECT_EQ(sinkA.meshes.size(), 8u);
    sceneA.reset();
    sceneB.reset();
    delete codeA;
}

// --- Map files --------------------------------------------------------------

class MapFileTest : public SceneInterfaceTest {
protected:
    void SetUp() override {
        SceneInterfaceTest::SetUp();
        folder_->MakeFile("Voriz/Runtime/textures/Skin.tif", "x");
        folder_->MakeFile("Voriz/Runtime/textures/Sample/Shirt.bmp", "x");
        folder_->MakeFile("Voriz/maps/wood.tif", "x");
    }
    // Adds an image and a bump entry named name (path when none) storing
    // path; their index.
    static int32_t AddMap(const std::string& path, const char* name = nullptr) {
        ImageMapLibrary* maps = GetSceneState().ImageMaps;
        DualPathSpec stored;
        std::strcpy(stored.winPath, path.c_str());
        const int32_t image = maps->AddImage(name ? name : path.c_str(), &stored);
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
        int32_t status;
        std::string path;
    };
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
        ASSERT_GE(index, 2);
        for (const bool bump : {false, true}) {
            SCOPED_TRACE(bump ? "bump" : "image");
            DualPathSpec record;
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
    ASSERT_EQ(skin, count);
    struct Case {
        const char* label;
        int32_t kind;
        int32_t index;
        int32_t status;
        std::string path;
    };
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
        std::strcpy(record.winPath, "untouched");
        EXPECT_EQ(scene.MapFileByKind(c.kind, c.index, &record), c.status);
        EXPECT_EQ(std::string(record.winPath), c.path);
    }
    EXPECT_EQ(scene.ImageMapFile(skin, nullptr), -1);
}

TEST_F(MapFileTest, TheFolderWithOrWithoutATrailingSeparator) {
    struct Case {
        const char* folder;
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
        const int32_t gone = AddMap("\\Gone.tif\\");
        DualPathSpec record;
        EXPECT_EQ(scene.ImageMapFile(skin, &record), 0);
        EXPECT_STREQ(record.winPath, c.found);
        EXPECT_EQ(scene.ImageMapFile(gone, &record), -1);
        EXPECT_EQ(std::string(record.winPath).find("\\\\"), std::string::npos) << record.winPath;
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
    EXPECT_EQ(std::string(record.winPath), host + "\\Runtime\\textures\\Skin.tif");
}

TEST_F(MapFileTest, WithoutAUsableFolderTheStoredPathStays) {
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
        std::unique_ptr<VorizSceneInterface> scene(VorizSceneInterface::ForScene(own));
        DualPathSpec record;
        EXPECT_EQ(scene->ImageMapFile(skin, &record), -1);
        EXPECT_STREQ(record.winPath, "Skin.tif");
    }
    delete own;
    // A name that would not fit the record is not tried, never cut.
    VorizSceneInterface scene(universe);
    // Folder, separator and name: 9 + 1 + 505 characters.
    const std::string longName(505, 'n');
    const int32_t index = AddMap(longName, "long");
    DualPathSpec record;
    EXPECT_EQ(scene.ImageMapFile(index, &record), -1);
    EXPECT_EQ(std::string(record.winPath), longName);
}

}  // namespace

#ifdef VORIZ_SAMPLE_DATA
// --- The sample scene -------------------------------------------------------

namespace {

void ExpectNear(const Vec3& got, const Vec3& expected) {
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
    EXPECT_EQ(scene_->bodyParts, 10);
    EXPECT_EQ(scene_->props, 2);
    EXPECT_EQ(scene_->cameras, 1);
    EXPECT_EQ(scene_->lights, 1);
}

TEST_F(SampleSceneTest, MapsOfTheSampleResolveInTheVorizFolder) {
    EXPECT_EQ(scene_->images, 2) << "Shirt.bmp and HatTrans.bmp";
    EXPECT_EQ(scene_->bumps, 1) << "PantsBump.bmp";
    std::vector<std::string> found;
    for (const bool bump : {false, true}) {
        const int32_t count = bump ? scene_->bumps : scene_->images;
        for (int32_t index = 2; index < 2 + count; ++index) {
            SCOPED_TRACE(index);
            DualPathSpec record;
            EXPECT_EQ(scene_->MapFileByKind(bump ? kMapKindBump : kMapKindTexture, index, &record), 0);
            found.emplace_back(record.winPath);
        }
    }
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
    auto image = [maps](const char* file) {
        for (int32_t index = 2; maps->GetImage(index); ++index)
            if (std::strstr(maps->GetImage(index)->fileData.winPath, file)) return index;
        return 0;
    };
    const int32_t shirt = image("Shirt.bmp"), hat = image("HatTrans.bmp");
    ASSERT_GT(shirt, 0);
    ASSERT_GT(hat, 0);
    ASSERT_NE(maps->GetBump(2), nullptr);
    EXPECT_EQ(maps->GetImage(shirt)->buffer, nullptr) << "nothing is loaded by the read";

    // Every prop and shown figure takes part under the custom display mode.
    GetSceneState().options.customRenderedDisplay = 1;
    maps->LoadSceneMaps(1, 1);
    GetSceneState().options.customRenderedDisplay = 0;
    for (MapEntry* entry : {maps->GetImage(shirt), maps->GetImage(hat), maps->GetBump(2)}) {
        SCOPED_TRACE(entry->fileData.winPath);
        ASSERT_NE(entry->buffer, nullptr);
        EXPECT_EQ(entry->widthMinus1, 127.0f);
        EXPECT_EQ(entry->heightMinus1, 127.0f);
    }
    EXPECT_NE(maps->GetImage(shirt)->buffer->LockedPixels(), nullptr) << "images stay locked";
    EXPECT_EQ(maps->GetBump(2)->buffer->LockedPixels(), nullptr) << "bumps do not";

    struct Sample {
        const char* label;
        int32_t index;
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
        ASSERT_EQ(maps->SampleImage(c.index, c.column / 127.0f, 1.0f - c.row / 127.0f, &rgb[0], &rgb[1], &rgb[2]), 0);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(rgb[i], c.rgb[i] / 256.0f, 1e-4f) << i;
    }

    // The bump bends the normal (0, 0, 1) by s = t = (channel / 255 - 0.5)
    // x 4 along P = (-1, 0, 0) and -Q = (0, -1, 0): (-s, -t, 1) normalised.
    // Grey 128 at column 0 gives s = 2 / 255; white at column 16 gives 2.
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    float out[3];
    maps->BumpNormal(2, 0.0f, 0.5f, normal, out, 1.0f, nullptr);
    const float s = 2.0f / 255.0f, length = std::sqrt(1.0f + 2.0f * s * s);
    EXPECT_NEAR(out[0], -s / length, 1e-5f);
    EXPECT_NEAR(out[1], -s / length, 1e-5f);
    EXPECT_NEAR(out[2], 1.0f / length, 1e-5f);
    maps->BumpNormal(2, 16.0f / 127.0f, 0.5f, normal, out, 1.0f, nullptr);
    EXPECT_NEAR(out[0], -2.0f / 3.0f, 1e-4f);
    EXPECT_NEAR(out[1], -2.0f / 3.0f, 1e-4f);
    EXPECT_NEAR(out[2], 1.0f / 3.0f, 1e-4f);

    maps->ReleaseLoadedImages();
    EXPECT_EQ(maps->GetImage(shirt)->buffer, nullptr);
    EXPECT_EQ(maps->GetBump(2)->buffer, nullptr);
}

TEST_F(SampleSceneTest, PosedMeshesAtTwoFrames) {
    struct Vertex {
        const char* actor;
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
    for (const float frame : {0.0f, 14.0f}) {
        SCOPED_TRACE(frame);
        ASSERT_EQ(scene_->GoToFrame(frame), 0);
        RecordingMeshSink sink;
        ASSERT_EQ(scene_->CollectGeometries(&sink, 0, 3), 0);
        std::vector<std::string> bare;
        for (std::string name : sink.Names()) bare.push_back(name.substr(0, name.find(':')));
        EXPECT_EQ(bare, (std::vector<std::string>{"ball", "hat", "hip", "chest", "neck", "head", "lShldr", "lForeArm",
                                                  "rShldr", "rForeArm", "lThigh", "rThigh"}));
        for (const PosedMeshRecord& r : sink.meshes) {
            SCOPED_TRACE(r.internalName);
            EXPECT_EQ(r.vertexCount, r.internalName == "ball" ? 6 : r.internalName == "hat" ? 5 : 8);
        }
        for (const Vertex& v : vertices) {
            SCOPED_TRACE(v.actor);
            const PosedMeshRecord* mesh = nullptr;
            for (const PosedMeshRecord& r : sink.meshes)
                if (r.internalName.substr(0, r.internalName.find(':')) == v.actor) mesh = &r;
            ASSERT_NE(mesh, nullptr);
            ASSERT_LT(v.index, static_cast<int32_t>(mesh->vertices.size()));
            ExpectNear(mesh->vertices[static_cast<size_t>(v.index)], frame == 0.0f ? v.frame0 : v.frame14);
        }
    }
}

}  // namespace
#endif
