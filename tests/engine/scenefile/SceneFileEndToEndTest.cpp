// Whole scene files of tests/data/scene read through every registered block
// reader: broken scenes give an error status or a scene without the broken
// part, never a crash or a hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/actors/ActorKinds.h"
#include "engine/figures/Camera.h"
#include "engine/actors/ActorState.h"
#include "engine/figures/Figure.h"
#include "engine/figures/Light.h"
#include "engine/math/GeometryGroups.h"
#include "engine/fileio/FileIoState.h"
#include "engine/math/Geometry.h"
#include "engine/math/MaterialRecord.h"
#include "engine/scene/ImageMapLibrary.h"
#include "engine/scene/MeshSink.h"
#include "engine/scene/MovieInfo.h"
#include "tests/engine/channels/TextCaptureStream.h"
#include "tests/engine/scenefile/SceneFileTestData.h"

namespace {

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

class MalformedSceneTest : public SceneDataTest {};

TEST_F(MalformedSceneTest, BrokenScenesGiveAStatusOrASceneWithoutTheBrokenPart) {
    const std::string plain = ReadTestDataFile("Stick.pz3");
    const std::string packed = ReadTestDataFile("StickGz.pz3");
    ASSERT_FALSE(plain.empty());
    ASSERT_TRUE(IsGzip(packed));
    const size_t docAt = plain.find("doc\n");
    ASSERT_NE(docAt, std::string::npos);

    struct Case {
        const char* label;
        std::string bytes;
        std::vector<int32_t> results;  // the statuses allowed
        int docRead;                   // the doc block took effect: 1 yes, 0 no, -1 either
        const char* message;           // a message shown, or null
    };
    const Case cases[] = {
        {"whole plain", plain, {0}, 1, nullptr},
        {"whole gzip", packed, {0}, 1, nullptr},
        {"truncated gzip", packed.substr(0, packed.size() / 2), {kSceneReadFailed}, 0, "m39"},
        {"gzip without its trailer", packed.substr(0, packed.size() - 8), {0, kSceneReadFailed}, -1, nullptr},
        {"missing opening brace", plain.substr(plain.find('\n')), {kSceneReadFailed}, 0, "m39"},
        {"unknown blocks", plain.substr(0, docAt) + "mystery\n\t{\n\tinner\n\t\t{\n\t\tx 1\n\t\t}\n\t}\n" +
                               "strangeWord 1 2 3\n" + plain.substr(docAt),
         {0}, 1, nullptr},
        {"missing include", Replaced(plain, ":runtime:libraries:CHARACTER:mini:stick.cr2", ":nowhere:none.cr2"),
         {0}, 1, "m38"},
        {"missing geometry file", Replaced(plain, ":RUNTIME:geometries:Mini:BALL.OBJ", ":Runtime:none.obj"), {0},
         1, nullptr},
        {"keys past the frame count", Replaced(plain, "k  29  0.25", "k  2900000  0.25"), {0}, 1, nullptr},
        {"negative key frame", Replaced(plain, "k  15  90", "k  -15  90"), {0}, 1, nullptr},
        {"cut inside the doc block", plain.substr(0, docAt + 40), {kSceneReadFailed}, 0, "m39"},
        {"cut inside a channel", plain.substr(0, plain.find("keys", plain.find("prop ball\n\t{\n\tname")) + 20),
         {kSceneReadFailed}, 0, "m39"},
        {"cut before the last brace", plain.substr(0, plain.rfind('}')), {kSceneReadFailed}, 1, "m39"},
        {"cut right after the last brace", plain.substr(0, plain.rfind('}') + 1), {0}, 1, nullptr},
        {"doc naming nothing", Replaced(plain, "useCamera MAIN_CAMERA", "useCamera NOBODY\n\tpickActor NOBODY"), {0},
         0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        scene_.reset();
        scene_ = std::make_unique<Scene>(nullptr, &owner_);
        GetActorState().CurrentActor = nullptr;
        sink_.texts.clear();
        const int32_t result = ReadScene(c.bytes);
        EXPECT_NE(std::find(c.results.begin(), c.results.end(), result), c.results.end()) << "status " << result;
        EXPECT_EQ(scene_->keywordReader, nullptr);
        EXPECT_EQ(GetFileIoState().includeDepth, 0);
        if (c.docRead == 1) {
            Actor* camera = scene_->FindActorByName("MAIN_CAMERA");
            ASSERT_TRUE(IsExactType(camera, kCameraCode));
            EXPECT_EQ(scene_->currentCamera, camera);
            EXPECT_EQ(scene_->cameras[kMainCamera], camera);
        } else if (c.docRead == 0) {
            EXPECT_EQ(CurrentActor(), nullptr);
        }
        bool shown = c.message == nullptr;
        for (const std::string& text : sink_.texts)
            if (c.message && text.rfind(c.message, 0) == 0) shown = true;
        EXPECT_TRUE(shown) << (c.message ? c.message : "");
    }
}

TEST_F(MalformedSceneTest, DocumentSettingsOfTheFixture) {
    ASSERT_EQ(ReadScene(ReadTestDataFile("Stick.pz3")), 0);
    EXPECT_EQ(scene_->displayMode, 10);
    EXPECT_EQ(GetRenderSettings().GetAntialiasing(), 1);
    EXPECT_EQ(GetRenderSettings().renderOverBlack, 1);
    EXPECT_EQ(scene_->sketchSettings->bgStyle, 2);
    EXPECT_EQ(scene_->movieInfo->GetFrameCount(), 30);
}

}  // namespace

namespace {

struct PosedMesh {
    std::string figure;
    std::vector<Vec3> positions;
    std::vector<std::string> materials;
};

// Copies every posed mesh of an emitting pass, by internal name. During the
// call the mesh lends the posed world positions as its vertices; the two
// arrays are its vertex and polygon normals.
class RecordingMeshSink : public MeshSink {
public:
    int32_t AddPosedMesh(const char* internalName, const char*, const char*, const char*, const char* figureName,
                         Geometry* mesh, const Vec3*, const Vec3*) override {
        PosedMesh& posed = meshes[internalName ? internalName : ""];
        posed.figure = figureName ? figureName : "";
        if (mesh && mesh->vertices) posed.positions.assign(mesh->vertices, mesh->vertices + mesh->vertexCount);
        for (int32_t i = 0; mesh && i < mesh->materialCount; ++i) posed.materials.emplace_back(mesh->materials[i].name);
        return 0;
    }
    int32_t Finish() override { return 0; }
    std::map<std::string, PosedMesh> meshes;
};

// The OBJ vertices of the fixture (tests/data/scene/README.md).
constexpr float kHalf = 0.125f;
std::vector<Vec3> Box(float y0, float y1) {
    std::vector<Vec3> box;
    for (float y : {y0, y1})
        for (auto [x, z] : {std::pair{-kHalf, -kHalf}, {kHalf, -kHalf}, {kHalf, kHalf}, {-kHalf, kHalf}})
            box.push_back(Vec3{x, y, z});
    return box;
}
const std::vector<Vec3> kBall = {{0.0625f, 0.0625f, 0.5f}, {-0.0625f, 0.0625f, 0.5f}, {0.0f, 0.125f, 0.5f},
                                 {0.0f, 0.0f, 0.5f},       {0.0f, 0.0625f, 0.5625f},  {0.0f, 0.0625f, 0.4375f}};

// The keyed values at the three frames the test poses.
struct Pose {
    float frame;
    float hipX;      // hip translateX: the whole figure moves along x
    float chestYrot; // chest rotateY about its origin (0, 0.5, 0), degrees
    float ballY;     // ball translateY
};
constexpr Pose kPoses[] = {{0.0f, 0.0f, 0.0f, 0.0f}, {15.0f, 0.5f, 90.0f, 0.25f}, {29.0f, 0.25f, 0.0f, 0.0f}};

std::vector<Vec3> Moved(std::vector<Vec3> points, float degrees, Vec3 offset) {
    const double a = static_cast<double>(degrees) * 3.14159265358979323846 / 180.0;
    const auto c = static_cast<float>(std::cos(a));
    const auto s = static_cast<float>(std::sin(a));
    for (Vec3& p : points) {
        const Vec3 r{p.x * c + p.z * s, p.y, p.z * c - p.x * s};
        p = Vec3{r.x + offset.x, r.y + offset.y, r.z + offset.z};
    }
    return points;
}

bool Near(const Vec3& a, const Vec3& b) {
    return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
}

// Every expected point is a posed point and the counts agree (the order of a
// part's vertices is the reader's).
::testing::AssertionResult SamePoints(const std::vector<Vec3>& posed, const std::vector<Vec3>& expected) {
    if (posed.size() != expected.size())
        return ::testing::AssertionFailure() << posed.size() << " posed points, " << expected.size() << " expected";
    for (const Vec3& e : expected) {
        if (std::none_of(posed.begin(), posed.end(), [&](const Vec3& p) { return Near(p, e); }))
            return ::testing::AssertionFailure() << "no posed point at " << e.x << " " << e.y << " " << e.z;
    }
    return ::testing::AssertionSuccess();
}

class SceneEndToEndTest : public SceneDataTest {
protected:
    void SetUp() override {
        SceneDataTest::SetUp();
        maps_ = std::make_unique<ImageMapLibrary>(scene_.get());
        GetSceneState().ImageMaps = maps_.get();
    }
    void TearDown() override {
        scene_.reset();
        GetSceneState().ImageMaps = nullptr;
        maps_.reset();
        SceneDataTest::TearDown();
    }
    std::map<std::string, PosedMesh> PoseAt(float frame) {
        RecordingMeshSink sink;
        PoseSceneInto(scene_.get(), frame, &sink);
        return sink.meshes;
    }
    void ExpectTheFixtureScene() {
        ASSERT_EQ(scene_->figures->Count(), 1);
        auto* figure = static_cast<Figure*>(scene_->figures->GetAt(1));
        ASSERT_NE(figure->materials, nullptr);
        const MaterialRecord* skin = figure->materials;
        while (skin && std::strcmp(skin->name, "skin") != 0) skin = skin->next;
        ASSERT_NE(skin, nullptr);
        const MapEntry* map = maps_->GetImage(skin->textureMap);
        ASSERT_NE(map, nullptr);
        EXPECT_NE(std::string(map->name).find("Skin.bmp"), std::string::npos) << map->name;

        const std::vector<Vec3> hipRest = Box(0.25f, 0.5f);
        const std::vector<Vec3> chestRest = Box(0.5f, 0.75f);
        for (const Pose& pose : kPoses) {
            SCOPED_TRACE(pose.frame);
            std::map<std::string, PosedMesh> meshes = PoseAt(pose.frame);
            PosedMesh* hip = nullptr;
            PosedMesh* chest = nullptr;
            for (auto& [name, mesh] : meshes) {
                if (name.rfind("hip", 0) == 0) hip = &mesh;
                if (name.rfind("chest", 0) == 0) chest = &mesh;
            }
            ASSERT_NE(hip, nullptr);
            ASSERT_NE(chest, nullptr);
            ASSERT_EQ(meshes.count("ball"), 1u);
            const PosedMesh& ball = meshes["ball"];
            EXPECT_TRUE(SamePoints(hip->positions, Moved(hipRest, 0.0f, Vec3{pose.hipX, 0.0f, 0.0f})));
            EXPECT_TRUE(SamePoints(chest->positions, Moved(chestRest, pose.chestYrot, Vec3{pose.hipX, 0.0f, 0.0f})));
            EXPECT_TRUE(SamePoints(ball.positions, Moved(kBall, 0.0f, Vec3{0.0f, pose.ballY, 0.0f})));
            // The seam: every chest vertex at the seam height meets a hip vertex.
            for (const Vec3& p : chest->positions) {
                if (std::fabs(p.y - 0.5f) > 1e-5f) continue;
                EXPECT_TRUE(std::any_of(hip->positions.begin(), hip->positions.end(),
                                        [&](const Vec3& q) { return Near(p, q); }))
                    << "open seam at " << p.x << " " << p.z;
            }
            EXPECT_FALSE(hip->figure.empty()) << "a figure part";
            EXPECT_TRUE(ball.figure.empty());
            EXPECT_NE(std::find(hip->materials.begin(), hip->materials.end(), "skin"), hip->materials.end());
            EXPECT_NE(std::find(chest->materials.begin(), chest->materials.end(), "shirt"), chest->materials.end());
            EXPECT_NE(std::find(ball.materials.begin(), ball.materials.end(), "ballRed"), ball.materials.end());
        }
    }

    std::unique_ptr<ImageMapLibrary> maps_;
};

TEST_F(SceneEndToEndTest, PlainSceneEvaluatesToTheHandComputedPose) {
    ASSERT_EQ(ReadScene(ReadTestDataFile("Stick.pz3")), 0);
    ExpectTheFixtureScene();
}

// The single-mesh set-up, started and ended on the fixture figure. Worked
// by hand from Stick.obj: hip's mesh is the file's vertices 1-8 (8 vertices,
// 5 quads), chest's its vertices 5-12 (8 vertices, 5 quads). Merged in list
// order, hip's vertices come first (base 0) and chest's follow (base 8), so
// merged vertex 8 (chest's first, file vertex 5 at (-0.125, 0.5, -0.125))
// equals merged vertex 4 (hip's fifth, file vertex 5 too); polygons 0-4 are
// group "hip" and 5-9 group "chest". Cut apart again, each part has its 8
// vertices in their order and its 5 quads; chest's weld map to hip names
// hip's seam vertices 4-7 for its first four vertices and none for the
// others; and the scene poses exactly as the file says at every frame.
TEST_F(SceneEndToEndTest, SetupRoundTripGivesTheSameFigureBack) {
    ASSERT_EQ(ReadScene(ReadTestDataFile("Stick.pz3")), 0);
    ASSERT_EQ(scene_->figures->Count(), 1);
    auto* figure = static_cast<Figure*>(scene_->figures->GetAt(1));
    Actor* hip = figure->FindActorByInternalName("hip");
    Actor* chest = figure->FindActorByInternalName("chest");
    ASSERT_NE(hip, nullptr);
    ASSERT_NE(chest, nullptr);

    EXPECT_FALSE(figure->BuildSetupActor());
    Actor* prop = scene_->setupActor;
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(prop->parent, figure->rootActor);
    const Geometry* merged = prop->geometry;
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->vertexCount, 16);
    ASSERT_EQ(merged->polygonCount, 10);
    EXPECT_EQ(hip->setupVertexBase, 0);
    EXPECT_EQ(chest->setupVertexBase, 8);
    EXPECT_EQ(merged->vertices[8].x, -0.125f);
    EXPECT_EQ(merged->vertices[8].y, 0.5f);
    EXPECT_EQ(merged->vertices[8].z, -0.125f);
    EXPECT_EQ(merged->vertices[4].y, merged->vertices[8].y);
    for (int32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(IsPolygonInGroup(merged, "hip", i), i < 5) << "polygon " << i;
        EXPECT_EQ(IsPolygonInGroup(merged, "chest", i), i >= 5) << "polygon " << i;
    }
    // The merged materials are bound to the figure's records.
    for (int32_t k = 0; k < merged->materialCount; ++k) {
        MaterialRecord* record = nullptr;
        ASSERT_TRUE(figure->FindMaterial(merged->materials[k].name, &record)) << merged->materials[k].name;
        EXPECT_EQ(merged->materials[k].record, record) << merged->materials[k].name;
    }

    scene_->UpdateAll();
    GetActorState().CurrentActor = prop;
    EXPECT_EQ(figure->FinishSetupActor(true), 0);
    EXPECT_EQ(scene_->setupActor, nullptr);
    EXPECT_EQ(CurrentActor(), figure->rootActor);
    EXPECT_EQ(scene_->FindActorByName((std::string(figure->displayName) + "_SETUP").c_str()), nullptr);
    for (Actor* a : {hip, chest}) {
        ASSERT_NE(a->geometry, nullptr);
        EXPECT_EQ(a->geometry->vertexCount, 8);
        EXPECT_EQ(a->geometry->polygonCount, 5);
    }
    int32_t k = 0;
    while (k < chest->weldCount && chest->weldPartners[k] != hip) ++k;
    ASSERT_LT(k, chest->weldCount);
    const std::vector<int32_t> map(chest->weldMaps[k], chest->weldMaps[k] + 8);
    EXPECT_EQ(map, (std::vector<int32_t>{4, 5, 6, 7, -1, -1, -1, -1}));

    // Leaving the set-up mode gives the keys back (the scene's end of the
    // mode does this).
    for (Actor* a : {hip, chest}) a->SetKeyTracksStatic(false);
    ExpectTheFixtureScene();
}

TEST_F(SceneEndToEndTest, GzipSceneWithOnlyTheCompressedLibraryFile) {
    std::filesystem::remove(folder_.Host("Voriz/Runtime/Libraries/Character/Mini/Stick.cr2"));
    ASSERT_EQ(ReadScene(ReadTestDataFile("StickGz.pz3")), 0);
    ExpectTheFixtureScene();
}

// --- RIB text of what the scene file gives ------------------------------
// Names, materials, texture paths and transforms read from the file reach
// the RIB statements intact, and text from the file cannot leave its RIB
// string. Light numbers start from 1: the fixture starts from fresh state.

// The fixture scene with the ball's display name made to close its string
// and start a request, and its material's exponent out of range (the reader
// keeps 0 for it). At frame 0 every channel is 0, so the ball is where its
// OBJ file puts it: an octahedron about (0, 0.0625, 0.5) whose vertex
// normals point away from that centre (each vertex is shared by four faces
// whose unit normals (+-1, +-1, +-1) / sqrt 3 sum along its own axis).
// Its first face "f 1 3 5" is vertices (0.0625, 0.0625, 0.5),
// (0, 0.125, 0.5) and (0, 0.0625, 0.5625), normals +x, +y, +z; no texture
// coordinates. The material ballRed: Kd 1 x 1, Ka 0 x 1, Ks 0.2 x 1,
// opacity 1 - tMax 0, roughness 1 (exponent 0), "NO_MAP" is index 1, the
// library's empty entry, whose path is empty. The light LIGHT_1 is
// infinite, untransformed (its +z axis, from (0, 0, 100)), with only an
// intensity channel (1): no colour channel, so black.
TEST_F(SceneEndToEndTest, RibOfThePropAndTheLightOfTheFixtureScene) {
    std::string text = ReadTestDataFile("Stick.pz3");
    text = Replaced(text, "name Ball\n", "name Ball\"] Procedural \"RunProgram\n");
    text = Replaced(text, "NsExponent 30", "NsExponent 1e60");
    ASSERT_EQ(ReadScene(text), 0);
    PoseSceneInto(scene_.get(), 0.0f, nullptr);

    Actor* ball = FindMadeActor(*scene_, "ball");
    ASSERT_NE(ball, nullptr);
    TextCaptureStream rib;
    EXPECT_EQ(ball->WriteRib(&rib), 0);
    EXPECT_EQ(rib.text.substr(0, rib.text.find("Polygon", rib.text.find("Polygon") + 1)),
              "AttributeBegin\n"
              "Attribute \"identifier\" \"shadinggroup\" [\"Ball\\\"] Procedural \\\"RunProgram\"]\n"
              "ShadingInterpolation \"smooth\"\n"
              "Sides 1 \n"
              "TransformBegin\n"
              "Identity\n"
              "Orientation \"rh\"\n"
              "Displacement \"null\"\n"
              "TransformEnd \n"
              "Color [1.000000 1.000000 1.000000]\n"
              "Opacity [1.000000 1.000000 1.000000]\n"
              "Surface \"paintedplastic\" \"texturename\" [\"\"] \"Ka\" [0.000000] \"Kd\" [1.000000] "
              "\"Ks\" [0.200000] \"roughness\" [1.000000]\n"
              "Polygon \"P\" [\n"
              "0.062500 0.062500 0.500000  0.000000 0.125000 0.500000  0.000000 0.062500 0.562500] \"N\" [\n"
              "1.000000 0.000000 0.000000  0.000000 1.000000 0.000000  0.000000 0.000000 1.000000]\n");
    size_t polygons = 0;
    for (size_t at = rib.text.find("Polygon"); at != std::string::npos; at = rib.text.find("Polygon", at + 1))
        ++polygons;
    EXPECT_EQ(polygons, 8u);

    auto* light = static_cast<Light*>(FindMadeActor(*scene_, "LIGHT_1"));
    ASSERT_NE(light, nullptr);
    TextCaptureStream lights;
    EXPECT_EQ(light->WriteRib(&lights), 0);
    EXPECT_EQ(lights.text,
              "Attribute \"light\" \"shadows\" \"off\"\n"
              "LightSource \"distantlight\"  1 \"lightcolor\" [0.000000 0.000000 0.000000] \"intensity\" [1.000000] "
              "\"from\" [0.000000 0.000000 100.000000] \"to\"[0 0 0]\n"
              "Illuminate 1 1\n");
}

// The figure's hip wears the material skin, whose texture file the scene
// names ":Runtime:textures:Mini:Skin.bmp": the reader keeps it in Windows
// form relative to the Voriz folder, and that path, backslashes and all, is
// one RIB string.
TEST_F(SceneEndToEndTest, RibTexturePathFromTheSceneIsOneString) {
    ASSERT_EQ(ReadScene(ReadTestDataFile("Stick.pz3")), 0);
    PoseSceneInto(scene_.get(), 0.0f, nullptr);
    Actor* hip = FindMadeActor(*scene_, "hip:1");
    if (!hip) hip = FindMadeActor(*scene_, "hip");
    ASSERT_NE(hip, nullptr);
    TextCaptureStream rib;
    EXPECT_EQ(hip->WriteRib(&rib), 0);
    EXPECT_NE(rib.text.find("Surface \"paintedplastic\" \"texturename\" "
                            "[\"Runtime\\\\textures\\\\Mini\\\\Skin.bmp\"]"),
              std::string::npos)
        << rib.text;
}

}  // namespace
