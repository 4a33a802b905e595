// The sample Voriz folder and scene of data/sample, read on a copy as the
// host reads a scene (Scene::ReadFile), posed at the keyed frames and
// compared with the hand-computed numbers of data/sample/README.md.
#include <gtest/gtest.h>

#ifdef VORIZ_SAMPLE_DATA

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/actors/MeshHolders.h"
#include "engine/figures/Figure.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/GeometryCache.h"
#include "engine/math/Geometry.h"
#include "engine/math/MaterialRecord.h"
#include "engine/port/DualPathSpec.h"
#include "engine/scene/ImageMapLibrary.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/SceneState.h"
#include "tests/engine/actors/ActorMeshTestSupport.h"
#include "tests/engine/scenefile/SceneFileTestSupport.h"

namespace {

// A name up to its first ':' (figure parts carry ":1").
std::string BareName(const std::string& name) { return name.substr(0, name.find(':')); }

// What a read of the sample makes, as numbers two reads can be compared by.
struct SampleCounts {
    int32_t frames = 0;
    int32_t figures = 0;
    int32_t figureActors = 0;
    int32_t universeActors = 0;
    int32_t lights = 0;
    int32_t images = 0;
    int32_t bumps = 0;
    int32_t vertices = 0;  // over every mesh of the scene
    int32_t polygons = 0;
    bool operator==(const SampleCounts&) const = default;
};

void PrintTo(const SampleCounts& c, std::ostream* out) {
    *out << "frames " << c.frames << ", figures " << c.figures << " of " << c.figureActors << " actors, "
         << c.universeActors << " universe-level actors, " << c.lights << " lights, " << c.images << " images, "
         << c.bumps << " bumps, " << c.vertices << " vertices, " << c.polygons << " polygons";
}

class SampleSceneReadTest : public SceneFileTest {
protected:
    void SetUp() override {
        SceneFileTest::SetUp();
        // The fixture's T:\Voriz is already the engine current and a writable
        // folder: the sample's Voriz folder goes over it, the scene beside it.
        namespace fs = std::filesystem;
        const fs::path sample(VORIZ_SAMPLE_DATA);
        fs::copy(sample / "Voriz", folder_.Host("Voriz"), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::copy_file(sample / "Wave.pz3", folder_.Host("Wave.pz3"));
        GetFileIoState().geometryCache = &cache_;
        maps_ = std::make_unique<ImageMapLibrary>(scene_.get());
        SceneState& state = GetSceneState();
        state.ImageMaps = maps_.get();
        state.CurrentScene = scene_.get();
        state.CurrentMovieInfo = scene_->movieInfo;
    }
    void TearDown() override {
        SceneState& state = GetSceneState();
        state.CurrentScene = nullptr;
        state.CurrentMovieInfo = nullptr;
        scene_.reset();  // while the cache is installed: meshes it holds are its own
        EXPECT_TRUE(GeometryCacheReferencesMatch("at the test's end")) << "every hand-out was given back";
        state.ImageMaps = nullptr;
        maps_.reset();
        GetFileIoState().geometryCache = nullptr;
        SceneFileTest::TearDown();
    }

    // Reads the file name of the test folder the way the host does.
    int32_t ReadAsHost(const std::string& name) {
        DualPathSpec record;
        const std::string path = folder_.Win(name);
        EXPECT_LT(path.size(), sizeof record.winPath);
        std::strncpy(record.winPath, path.c_str(), sizeof record.winPath - 1);
        return scene_->ReadFile(0, &record);
    }

    Figure* OnlyFigure() const {
        if (!scene_->figures || scene_->figures->Count() != 1) return nullptr;
        return static_cast<Figure*>(scene_->figures->GetAt(1));
    }

    SampleCounts Counts() const {
        SampleCounts counts;
        counts.frames = scene_->movieInfo->GetFrameCount();
        counts.figures = scene_->figures ? scene_->figures->Count() : 0;
        counts.universeActors = scene_->actors ? scene_->actors->Count() : 0;
        counts.lights = scene_->LightCount();
        counts.images = maps_->ImageCount();
        counts.bumps = maps_->BumpCount();
        auto addMeshes = [&](const ObjList* actors) {
            for (int32_t i = 1; actors && i <= actors->Count(); ++i) {
                const auto* actor = static_cast<const Actor*>(actors->GetAt(i));
                if (!actor || !actor->geometry) continue;
                counts.vertices += actor->geometry->vertexCount;
                counts.polygons += actor->geometry->polygonCount;
            }
        };
        addMeshes(scene_->actors);
        for (int32_t f = 1; f <= counts.figures; ++f) {
            const auto* figure = static_cast<const Figure*>(scene_->figures->GetAt(f));
            counts.figureActors += figure->actors ? figure->actors->Count() : 0;
            addMeshes(figure->actors);
        }
        return counts;
    }

    // The posed meshes at frame.
    std::vector<RecordingMeshSink::Call> PosedAt(float frame) {
        RecordingMeshSink sink;
        PoseSceneInto(scene_.get(), frame, &sink);
        return sink.calls;
    }

    GeometryCache cache_;
    std::unique_ptr<ImageMapLibrary> maps_;
};

// The sample's README: one figure of 11 actors (BODY without mesh and ten
// boxes of 8 vertices and 6 quads), ball (6 vertices, 8 triangles) and hat
// (5 vertices, 5 polygons); UNIVERSE, ball, hat, the main camera, the
// light's shadow camera and the light at universe level; two image maps (Shirt, HatTrans) and one bump map, each
// list after its built-in no-map entry.
constexpr SampleCounts kSampleCounts{30, 1, 11, 6, 1, 1 + 2, 1 + 1, 80 + 6 + 5, 60 + 8 + 5};

TEST_F(SampleSceneReadTest, ReadsAsTheHostReadsIt) {
    ASSERT_EQ(ReadAsHost("Wave.pz3"), 0);
    EXPECT_TRUE(sink_.texts.empty()) << sink_.texts.front();
    EXPECT_TRUE(sink_.alerts.empty());
    EXPECT_EQ(Counts(), kSampleCounts);

    Figure* figure = OnlyFigure();
    ASSERT_NE(figure, nullptr);
    EXPECT_STREQ(figure->displayName, "Boxer");
    ASSERT_NE(figure->rootActor, nullptr);
    EXPECT_EQ(BareName(figure->rootActor->internalName), "BODY");
    std::vector<std::string> parts;
    for (int32_t i = 1; i <= figure->actors->Count(); ++i)
        parts.push_back(BareName(static_cast<Actor*>(figure->actors->GetAt(i))->internalName));
    for (const char* part : {"BODY", "hip", "chest", "neck", "head", "lShldr", "lForeArm", "rShldr", "rForeArm",
                             "lThigh", "rThigh"})
        EXPECT_NE(std::find(parts.begin(), parts.end(), part), parts.end()) << part;

    Actor* universe = scene_->FindActorByName("UNIVERSE");
    Actor* ball = scene_->FindActorByName("ball");
    Actor* hat = scene_->FindActorByName("hat");
    Actor* camera = scene_->FindActorByName("MAIN_CAMERA");
    Actor* light = scene_->FindActorByName("LIGHT_1");
    ASSERT_TRUE(universe && ball && hat && camera && light);
    EXPECT_EQ(scene_->rootActor, universe);
    EXPECT_EQ(static_cast<Actor*>(scene_->currentCamera), camera);
    EXPECT_EQ(scene_->GetLight(0), light);
    EXPECT_EQ(ball->parent, universe);
    ASSERT_NE(hat->parent, nullptr);
    EXPECT_EQ(BareName(hat->parent->internalName), "head");
    EXPECT_EQ(hat->parent->figure, figure) << "the hat rides on the figure's head";
    EXPECT_EQ(hat->figure, nullptr) << "but stays a universe-level prop";

    // Every material and its maps: the file a map names is registered in the
    // library; "no map" is index 1 or less.
    struct MaterialCase {
        Actor* owner;  // null: the figure's materials
        const char* material;
        const char* texture;
        const char* bump;
        const char* transparency;
    };
    const MaterialCase materials[] = {
        {nullptr, "skin", nullptr, nullptr, nullptr},
        {nullptr, "shirt", "Shirt.bmp", nullptr, nullptr},
        {nullptr, "pants", nullptr, "PantsBump.bmp", nullptr},
        {ball, "ballRed", nullptr, nullptr, nullptr},
        {hat, "hatFelt", nullptr, nullptr, "HatTrans.bmp"},
    };
    for (const MaterialCase& c : materials) {
        SCOPED_TRACE(c.material);
        const MaterialRecord* record = c.owner ? c.owner->GetMaterialList() : figure->materials;
        while (record && std::strcmp(record->name, c.material) != 0) record = record->next;
        ASSERT_NE(record, nullptr);
        auto expectMap = [&](const char* what, int32_t index, const char* file, bool bump) {
            SCOPED_TRACE(what);
            if (!file) {
                EXPECT_LE(index, 1);
                return;
            }
            const MapEntry* entry = bump ? maps_->GetBump(index) : maps_->GetImage(index);
            ASSERT_NE(entry, nullptr) << index;
            EXPECT_NE(std::string(entry->name).find(file), std::string::npos) << entry->name;
        };
        expectMap("texture", record->textureMap, c.texture, false);
        expectMap("bump", record->bumpMap, c.bump, true);
        expectMap("transparency", record->transparencyMap, c.transparency, false);
        EXPECT_LE(record->reflectionMap, 1);
    }
}

TEST_F(SampleSceneReadTest, PosedAtTheKeyedFramesAsComputedByHand) {
    ASSERT_EQ(ReadAsHost("Wave.pz3"), 0);
    struct Vertex {
        const char* actor;
        int32_t index;  // within the actor's own mesh (Boxer: minus the part's first vertex)
        Vec3 atFrame[3];  // frames 0, 14 and 29
    };
    // The README's table of posed world-space vertices.
    const Vertex vertices[] = {
        {"lShldr", 33 - 32, {{0.3125f, 0.8125f, -0.03125f}, {0.15625f, 1.03125f, -0.03125f}, {0.3125f, 0.8125f, -0.03125f}}},
        {"lForeArm", 46 - 40, {{0.5f, 0.875f, 0.03125f}, {0.09375f, 1.21875f, 0.03125f}, {0.5f, 0.875f, 0.03125f}}},
        {"rForeArm", 56 - 56, {{-0.5f, 0.8125f, -0.03125f}, {-0.5f, 0.8125f, -0.03125f}, {-0.5f, 0.8125f, -0.03125f}}},
        {"head", 30 - 24, {{0.0625f, 1.0625f, 0.0625f}, {0.0625f, 1.0625f, -0.0625f}, {0.0625f, 1.0625f, 0.0625f}}},
        {"hat", 1, {{0.0625f, 1.0625f, -0.0625f}, {-0.0625f, 1.0625f, -0.0625f}, {0.0625f, 1.0625f, -0.0625f}}},
        {"hat", 4, {{0.0f, 1.1875f, 0.0f}, {0.0f, 1.1875f, 0.0f}, {0.0f, 1.1875f, 0.0f}}},
        {"ball", 2, {{-0.5f, 0.125f, 0.5f}, {0.0f, 0.375f, 0.5f}, {0.5f, 0.125f, 0.5f}}},
        {"ball", 0, {{-0.4375f, 0.0625f, 0.5f}, {0.0625f, 0.3125f, 0.5f}, {0.5625f, 0.0625f, 0.5f}}},
    };
    const float frames[3] = {0.0f, 14.0f, 29.0f};
    for (size_t f = 0; f < 3; ++f) {
        SCOPED_TRACE(frames[f]);
        const std::vector<RecordingMeshSink::Call> posed = PosedAt(frames[f]);
        EXPECT_EQ(posed.size(), 12u) << "ten body parts, ball and hat";
        for (const Vertex& v : vertices) {
            SCOPED_TRACE(std::string(v.actor) + " vertex " + std::to_string(v.index));
            const RecordingMeshSink::Call* mesh = nullptr;
            for (const RecordingMeshSink::Call& call : posed)
                if (BareName(call.internal) == v.actor) mesh = &call;
            ASSERT_NE(mesh, nullptr);
            ASSERT_LT(static_cast<size_t>(v.index), mesh->vertices.size());
            const Vec3& got = mesh->vertices[static_cast<size_t>(v.index)];
            const Vec3& want = v.atFrame[f];
            EXPECT_NEAR(got.x, want.x, 1e-5);
            EXPECT_NEAR(got.y, want.y, 1e-5);
            EXPECT_NEAR(got.z, want.z, 1e-5);
        }
    }
}

TEST_F(SampleSceneReadTest, GzipTwinReadsToTheSameCounts) {
    const std::string plain = folder_.Read("Wave.pz3");
    ASSERT_FALSE(plain.empty());
    folder_.MakeFile("WaveGz.pz3", Gzip(plain));
    ASSERT_EQ(ReadAsHost("WaveGz.pz3"), 0);
    EXPECT_TRUE(sink_.texts.empty()) << sink_.texts.front();
    EXPECT_EQ(Counts(), kSampleCounts);
    Figure* figure = OnlyFigure();
    ASSERT_NE(figure, nullptr);
    EXPECT_STREQ(figure->displayName, "Boxer");
}

}  // namespace

#endif
