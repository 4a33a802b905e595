#include "engine/plugins/SceneExport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/channels/ChannelState.h"
#include "engine/figures/Camera.h"
#include "engine/figures/Light.h"
#include "engine/math/GeometryMaterials.h"
#include "engine/math/MaterialRecord.h"
#include "engine/math/MathStateTesting.h"
#include "engine/plugins/PluginSuites.h"
#include "engine/plugins/ThreeDFileFormatSuite.h"
#include "engine/port/DynArray.h"
#include "engine/scene/SceneState.h"
#include "platform/crt/CrtConsoleTesting.h"
#include "platform/toolbox/ToolboxDialogs.h"
#include "platform/toolbox/ToolboxEvents.h"
#include "tests/engine/actors/ActorMeshTestSupport.h"
#include "tests/engine/actors/ActorTestSupport.h"
#include "tests/engine/math/GeometryTestSupport.h"
#include "tests/engine/plugins/PluginTestFixture.h"
#include "tests/engine/scene/SceneBuilders.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

const ThreeDFileFormatSuite& ExportSuite() {
    return *static_cast<const ThreeDFileFormatSuite*>(FindSuite("AI 3D File Format Suite", 4));
}

using Triple = std::array<int32_t, 3>;

struct StoredTriangle {
    int16_t object;
    Triple vertices, texCoords;
    int16_t material;
    bool operator==(const StoredTriangle&) const = default;
};

std::ostream& operator<<(std::ostream& out, const StoredTriangle& t) {
    return out << "object " << t.object << " v " << t.vertices[0] << ',' << t.vertices[1] << ',' << t.vertices[2]
               << " t " << t.texCoords[0] << ',' << t.texCoords[1] << ',' << t.texCoords[2] << " m " << t.material;
}

// The stored triangles as slot 38 hands them out; their normal indices
// must equal their vertex indices.
std::vector<StoredTriangle> StoredTriangles() {
    int32_t total = 0;
    EXPECT_EQ(ExportSuite().GetPolygonTotal(&total), 0);
    std::vector<StoredTriangle> out;
    for (int32_t i = 0; i < total; ++i) {
        TriangleIndexRecord r{};
        EXPECT_EQ(ExportSuite().GetTriangleIndices(i, &r), 0);
        EXPECT_EQ(r.edgeFlags, 7);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(r.normals[k], r.vertices[k]);
        out.push_back({r.object,
                       {r.vertices[0], r.vertices[1], r.vertices[2]},
                       {r.texCoords[0], r.texCoords[1], r.texCoords[2]},
                       r.material});
    }
    return out;
}

struct WalkedPolygon {
    int16_t object;
    std::vector<int32_t> vertices, texCoords;
    int32_t material;
    bool operator==(const WalkedPolygon&) const = default;
};

// Slot 81 from index 0 to the total.
std::vector<WalkedPolygon> WalkedPolygons() {
    int32_t total = 0;
    EXPECT_EQ(ExportSuite().GetPolygonTotal(&total), 0);
    std::vector<WalkedPolygon> out;
    for (int32_t i = 0; i < total; ++i) {
        int32_t v[8] = {}, n[8] = {}, t[8] = {};
        ExportPolygon p{0, 0, v, n, t, 0};
        EXPECT_EQ(ExportSuite().GetExportPolygon(i, &p), 0) << "polygon " << i;
        const auto corners = static_cast<size_t>(p.cornerCount);
        EXPECT_TRUE(std::equal(v, v + corners, n));
        out.push_back({p.object, {v, v + corners}, {t, t + corners}, p.material});
    }
    return out;
}

int16_t ObjectCount() {
    int16_t objects = -1;
    EXPECT_EQ(ExportSuite().GetObjectCount(&objects), 0);
    return objects;
}

ObjectCounts CountsOf(int32_t object) {
    ObjectCounts c{};
    EXPECT_EQ(ExportSuite().GetObjectCounts(object, &c), 0);
    return c;
}

void ExpectCounts(const ObjectCounts& c, std::array<int32_t, 5> want, const void* firstActor) {
    EXPECT_EQ((std::array<int32_t, 5>{c.polygons, c.vertices, c.normals, c.texCoords, c.largestCorners}), want);
    EXPECT_EQ(c.firstActor, firstActor);
}

// A user suite whose cancel answers 1 from the call numbered cancelAt on.
struct ScriptedUser {
    static inline int32_t cancelAt = 0, checks = 0;
    static inline std::vector<std::array<int32_t, 2>> reports;
    static inline std::string text;
    static inline int32_t closes = 0;
    static int32_t CheckCancel() { return cancelAt > 0 && ++checks >= cancelAt ? 1 : 0; }
    static int32_t Report(int32_t current, int32_t total) {
        reports.push_back({current, total});
        return 0;
    }
    static int32_t SetText(const char* t) {
        text = t;
        return 0;
    }
    static int32_t Close() {
        ++closes;
        return 0;
    }
    static inline UserSuite table{};
    // Starts again and installs the table as the acquired user suite.
    static void Install() {
        cancelAt = checks = closes = 0;
        reports.clear();
        text.clear();
        table = UserSuite{};
        table.CheckCancel = &CheckCancel;
        table.ReportProgress = &Report;
        table.SetProgressText = &SetText;
        table.CloseProgress = &Close;
        GetPluginHostState().suites.user = &table;
    }
};

// A scene built in code: a prop "box" (one quadrilateral, material
// "wood"), a figure "Fig" of two parts, "hip" (a textured quadrilateral,
// material "skin") and "chest" (a quadrilateral, a hidden triangle, a line
// and a point, material "skin"), the chest's vertices 0 and 1 welded to
// the hip's 3 and 2; a light and a camera. Nothing is posed: every vertex
// is where its mesh has it.
class SceneExportTest : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        scene_ = std::make_unique<Scene>(nullptr, nullptr);
        GetSceneState().CurrentScene = scene_.get();
    }
    void TearDown() override {
        ExportSuite().EndSceneExport();
        // The scripted table is not the host's to free.
        if (GetPluginHostState().suites.user == &ScriptedUser::table) GetPluginHostState().suites.user = nullptr;
        GetSceneState().CurrentScene = nullptr;
        scene_.reset();
        PluginTest::TearDown();
    }

    Actor* AddProp(const char* name, Geometry* mesh) {
        Actor* a = AddUniverseActor(*scene_, name);
        EXPECT_EQ(a->SetGeometry(mesh, nullptr, false), 0);
        a->SetIncluded(true);
        return a;
    }
    Actor* AddMeshPart(Figure* figure, const char* name, Geometry* mesh) {
        Actor* a = AddPart(figure, name);
        EXPECT_EQ(a->SetGeometry(mesh, nullptr, false), 0);
        a->SetIncluded(true);
        return a;
    }

    void BuildSmallScene() {
        box_ = AddProp("box", MakeSquare(0, 0, 0, "wood"));
        figure_ = AddFigure(*scene_, "Fig");
        Geometry* hip = MakeMesh({{10, 0, 0}, {11, 0, 0}, {11, 1, 0}, {10, 1, 0}}, {}, "skin");
        AddTextureVertices(hip, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        AddTexturedPolygon(hip, {0, 1, 2, 3}, {0, 1, 2, 3}, kPolygonFaceOutline);
        hip_ = AddMeshPart(figure_, "hip", hip);
        Geometry* chest = MakeMesh({{10, 1, 0}, {11, 1, 0}, {11, 2, 0}, {10, 2, 0}}, {{0, 1, 2, 3}, {0, 1, 2}, {2, 3}},
                                   "skin");
        AddPolygon(chest, {3}, kPolygonPoints);
        GeometryPolygonAt(chest, 1)->flags |= kPolygonHidden;
        chest_ = AddMeshPart(figure_, "chest", chest);
        SetWeld(chest_, 0, hip_, {3, 2, -1, -1});
        AddUniverseActor<Light>(*scene_, "light")->SetIncluded(true);
        AddUniverseActor<Camera>(*scene_, "camera")->SetIncluded(true);
    }

    int32_t Begin(int32_t mode, int32_t ownMaterials = 1) {
        header_ = ExportHeader{};
        header_.mode = mode;
        header_.ownMaterials = ownMaterials;
        return ExportSuite().BeginSceneExport(&header_);
    }

    std::unique_ptr<Scene> scene_;
    SceneStateScope sceneState_;
    ActorStateScope actorState_;
    FileIoStateScope fileIo_;
    MathStateScope mathState_;
    ChannelStateScope channelState_;
    StandardNames names_;
    ExportHeader header_{};
    Actor* box_ = nullptr;
    Figure* figure_ = nullptr;
    Actor* hip_ = nullptr;
    Actor* chest_ = nullptr;
};

TEST_F(SceneExportTest, TheHeaderIsFilledAndItsInputsWrittenBack) {
    BuildSmallScene();
    SetExportSetting(-2);
    header_ = ExportHeader{};
    std::memset(&header_, 0x5A, sizeof header_);
    header_.mode = 3;
    header_.keepWinding = 1;
    header_.ownMaterials = 9;
    ASSERT_EQ(ExportSuite().BeginSceneExport(&header_), 0);
    EXPECT_EQ(header_.fileType, MakeFourCharCode("DA3D"));
    EXPECT_STREQ(header_.application, "Voriz 4.0");
    EXPECT_EQ(header_.application[200], 0) << "the rest of the name is zeroed";
    EXPECT_EQ(header_.mode, 3);
    EXPECT_EQ(header_.setting, -2);
    EXPECT_EQ(header_.keepWinding, 1);
    EXPECT_EQ(header_.ownMaterials, 9);
    uint32_t bits = 0;
    std::memcpy(&bits, &header_.scale, sizeof bits);
    EXPECT_EQ(bits, 0x42CE739Du);
    EXPECT_EQ(GetExportMode(), kExportPolygonWalkMode);
    ASSERT_EQ(Begin(0), 0);
    EXPECT_EQ(GetExportMode(), kExportTriangleMode);
    ASSERT_EQ(ExportSuite().BeginSceneExport(nullptr), 0);
    EXPECT_EQ(GetExportMode(), kExportTriangleMode) << "without a header the mode stays";
}

// StoredTriangle mode with figure grouping: the box is object 1 (vertices 0-3),
// the figure object 2 (hip 4-7, chest 8-11; the hip's texture coordinates
// 0-3). Each quadrilateral splits into (0 1 2) and (2 3 0). Materials: the
// box's "wood" is entry 1, the figure's range starts after it: "skin" is
// entry 2. The seam join sends the chest's vertices 8 and 9 to the hip's
// 7 and 6 (map entries 3 and 2 over the hip's base 4).
TEST_F(SceneExportTest, FigureTriangleModeJoinsTheSeams) {
    BuildSmallScene();
    ASSERT_EQ(Begin(0), 0);
    EXPECT_EQ(ObjectCount(), 2);
    ExpectCounts(CountsOf(0), {6, 12, 12, 4, 3}, nullptr);
    ExpectCounts(CountsOf(1), {2, 4, 4, 0, 3}, box_);
    ExpectCounts(CountsOf(2), {4, 8, 8, 4, 3}, hip_);
    const std::vector<StoredTriangle> want{
        {1, {0, 1, 2}, {0, 0, 0}, 1},   {1, {2, 3, 0}, {0, 0, 0}, 1},    // box
        {2, {4, 5, 6}, {0, 1, 2}, 2},   {2, {6, 7, 4}, {2, 3, 0}, 2},    // hip
        {2, {7, 6, 10}, {0, 0, 0}, 2},  {2, {10, 11, 7}, {0, 0, 0}, 2},  // chest, joined
    };
    EXPECT_EQ(StoredTriangles(), want);

    ObjectInfo info{};
    ASSERT_EQ(ExportSuite().GetObjectInfo(2, &info), 0);
    EXPECT_EQ(info.object, 2);
    EXPECT_EQ(info.firstObject, 0);
    EXPECT_STREQ(info.name, "Fig");
    for (int16_t v : info.values) EXPECT_EQ(v, -1);
    ASSERT_EQ(ExportSuite().GetObjectInfo(1, &info), 0);
    EXPECT_EQ(info.firstObject, 1);
    EXPECT_STREQ(info.name, "box");

    // Slot 43: the corners looked up; the hip's texture V mirrored over
    // the range 0..1.
    ExportTriangleRecord t{};
    ASSERT_EQ(ExportSuite().GetTriangle(3, &t), 0);
    EXPECT_EQ(t.object, 2);
    EXPECT_EQ(t.flags, 7);
    EXPECT_EQ(t.material, 2);
    EXPECT_EQ((std::array<float, 3>{t.positions[1][0], t.positions[1][1], t.positions[1][2]}),
              (std::array<float, 3>{10, 1, 0}));
    EXPECT_EQ((std::array<float, 3>{t.normals[1][0], t.normals[1][1], t.normals[1][2]}), (std::array<float, 3>{0, 0, 1}));
    EXPECT_EQ((std::array<float, 2>{t.texCoords[1][0], t.texCoords[1][1]}), (std::array<float, 2>{0, 0}));
    EXPECT_EQ((std::array<float, 2>{t.texCoords[0][0], t.texCoords[0][1]}), (std::array<float, 2>{1, 0}));

    // Slot 81 in triangle mode hands out the stored triangles.
    const std::vector<WalkedPolygon> polygons = WalkedPolygons();
    ASSERT_EQ(polygons.size(), 6u);
    EXPECT_EQ(polygons[4], (WalkedPolygon{2, {7, 6, 10}, {0, 0, 0}, 2}));
}

// Weld maps made for other meshes are read within both meshes: entries
// past the partner's vertices, negative entries and vertices past the map
// keep their own vertex, in the seam join and in the polygon walk alike.
TEST_F(SceneExportTest, StaleWeldMapsAreReadWithinBothMeshes) {
    BuildSmallScene();
    // Vertex 0: past the hip's 4 vertices; vertex 1: welded to hip 2 (6);
    // vertex 2: negative; vertex 3: past the map's 3 entries.
    SetWeld(chest_, 0, hip_, {4, 2, -9});
    ASSERT_EQ(Begin(0), 0);
    const std::vector<StoredTriangle> triangles = StoredTriangles();
    ASSERT_EQ(triangles.size(), 6u);
    EXPECT_EQ(triangles[4].vertices, (Triple{8, 6, 10}));
    EXPECT_EQ(triangles[5].vertices, (Triple{10, 11, 8}));
    ASSERT_EQ(Begin(3), 0);
    EXPECT_EQ(WalkedPolygons()[2].vertices, (std::vector<int32_t>{8, 6, 10, 11}));
    // An untagged partner is not joined to.
    hip_->SetIncluded(false);
    ASSERT_EQ(Begin(0), 0);
    EXPECT_EQ(StoredTriangles()[2].vertices, (Triple{4, 5, 6}));
}

// A long chain of parts, each welded to the one before: every seam goes
// to the part before it, once, in one pass over the triangles.
TEST_F(SceneExportTest, ManyWeldedPartsJoinInOnePass) {
    constexpr int kParts = 3000;
    Figure* figure = AddFigure(*scene_, "Chain");
    std::vector<Actor*> parts;
    for (int i = 0; i < kParts; ++i) {
        parts.push_back(AddMeshPart(figure, ("p" + std::to_string(i)).c_str(), MakeSquare(0, static_cast<float>(i))));
        if (i > 0) SetWeld(parts.back(), 0, parts[static_cast<size_t>(i - 1)], {3, 2, -1, -1});
    }
    ASSERT_EQ(Begin(0), 0);
    const std::vector<StoredTriangle> triangles = StoredTriangles();
    ASSERT_EQ(triangles.size(), 2u * kParts);
    // Part i (first vertex 4i): (4i 4i+1 4i+2) becomes (4i-1 4i-2 4i+2).
    for (int i = 1; i < kParts; i += 997) {
        SCOPED_TRACE(i);
        EXPECT_EQ(triangles[static_cast<size_t>(2 * i)].vertices, (Triple{4 * i - 1, 4 * i - 2, 4 * i + 2}));
    }
}

// One object per body part: no seam join; the figure's two parts share
// the figure's object number and material range.
TEST_F(SceneExportTest, PerActorTrianglesKeepTheirOwnVertices) {
    BuildSmallScene();
    SetObjectPerActor(1);
    ASSERT_EQ(Begin(0), 0);
    EXPECT_EQ(ObjectCount(), 3);
    ExpectCounts(CountsOf(2), {2, 4, 4, 4, 3}, hip_);
    ExpectCounts(CountsOf(3), {2, 4, 4, 0, 3}, chest_);
    const std::vector<StoredTriangle> want{
        {1, {0, 1, 2}, {0, 0, 0}, 1},  {1, {2, 3, 0}, {0, 0, 0}, 1},  {2, {4, 5, 6}, {0, 1, 2}, 2},
        {2, {6, 7, 4}, {2, 3, 0}, 2},  {3, {8, 9, 10}, {0, 0, 0}, 2}, {3, {10, 11, 8}, {0, 0, 0}, 2},
    };
    EXPECT_EQ(StoredTriangles(), want);
    std::array<std::string, 3> names;
    std::array<int16_t, 3> numbers{};
    for (int16_t i = 1; i <= 3; ++i) {
        ObjectInfo info{};
        ASSERT_EQ(ExportSuite().GetObjectInfo(i, &info), 0);
        names[static_cast<size_t>(i - 1)] = info.name;
        numbers[static_cast<size_t>(i - 1)] = info.object;
    }
    EXPECT_EQ(names, (std::array<std::string, 3>{"box", "hip", "chest"}));
    EXPECT_EQ(numbers, (std::array<int16_t, 3>{1, 2, 2}));
    int16_t found = 0;
    EXPECT_EQ(ExportSuite().FindObjectByNumber(2, &found), 0);
    EXPECT_EQ(found, 2) << "the first object of that number";
    EXPECT_EQ(ExportSuite().FindObjectByNumber(3, &found), 0);
    EXPECT_EQ(found, -1) << "no object numbered 3";
}

// WalkedPolygon mode: nothing triangulated; the walk visits box, hip, chest.
// The chest's welded corners 0 and 1 are the hip's vertices 7 and 6; its
// texture indices are 0 (no texture data); the hip's are its own corners
// over its texture base 0.
TEST_F(SceneExportTest, PolygonModeWalksTheFacesAndRestartsAtZero) {
    BuildSmallScene();
    ASSERT_EQ(Begin(3), 0);
    ExpectCounts(CountsOf(0), {3, 12, 12, 4, 4}, nullptr);
    ExpectCounts(CountsOf(1), {1, 4, 4, 0, 4}, box_);
    ExpectCounts(CountsOf(2), {2, 8, 8, 4, 4}, hip_);
    const std::vector<WalkedPolygon> want{
        {1, {0, 1, 2, 3}, {0, 0, 0, 0}, 1},
        {2, {4, 5, 6, 7}, {0, 1, 2, 3}, 2},
        {2, {7, 6, 10, 11}, {0, 0, 0, 0}, 2},
    };
    EXPECT_EQ(WalkedPolygons(), want);
    EXPECT_EQ(WalkedPolygons(), want) << "index 0 restarts the walk";
    int32_t v[4], n[4], t[4];
    ExportPolygon p{0, 0, v, n, t, 0};
    EXPECT_EQ(ExportSuite().GetExportPolygon(3, &p), kPlugInBadParameter);
    EXPECT_EQ(ExportSuite().GetExportPolygon(2, &p), kPlugInCannot) << "the walk is past the last object";
    p.normals = nullptr;
    EXPECT_EQ(ExportSuite().GetExportPolygon(0, &p), kPlugInBadParameter);
    TriangleIndexRecord r{};
    EXPECT_EQ(ExportSuite().GetTriangleIndices(0, &r), kPlugInBadParameter) << "no triangles are stored";
    ObjectMesh* mesh = nullptr;
    EXPECT_EQ(ExportSuite().GetObjectMesh(1, &mesh), kPlugInCannot);
    EXPECT_EQ(mesh, nullptr);
}

// Props and figures: the Part's count table.
TEST_F(SceneExportTest, ObjectsOfAPropAndAFigureOfTwelveMeshes) {
    AddProp("ball", MakeSquare(0, 0, 0, "a"));
    Figure* figure = AddFigure(*scene_, "Twelve");
    for (int i = 0; i < 12; ++i)
        AddMeshPart(figure, ("part" + std::to_string(i)).c_str(), MakeSquare(static_cast<float>(i), 5, 0, "b"));
    const struct {
        const char* label;
        int16_t perActor;
        int16_t objects;
    } cases[] = {{"one object per figure", 0, 2}, {"one object per body part", 1, 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SetObjectPerActor(c.perActor);
        ASSERT_EQ(Begin(0), 0);
        EXPECT_EQ(ObjectCount(), c.objects);
        int16_t materials = 0;
        ASSERT_EQ(ExportSuite().GetMaterialCount(&materials), 0);
        EXPECT_EQ(materials, 2);
        // The number is checked against the objects, not the materials.
        int16_t found = 0;
        EXPECT_EQ(ExportSuite().FindObjectByNumber(c.objects, &found), 0);
        EXPECT_EQ(found, c.objects == 2 ? 2 : -1);
        EXPECT_EQ(ExportSuite().FindObjectByNumber(static_cast<int16_t>(c.objects + 1), &found), kPlugInBadParameter);
        EXPECT_EQ(found, -1);
        EXPECT_EQ(ExportSuite().FindObjectByNumber(0, &found), kPlugInBadParameter);
        ExpectCounts(CountsOf(0), {26, 52, 52, 0, 3}, nullptr);
    }
    SetObjectPerActor(0);
}

TEST_F(SceneExportTest, QueriesOutsideTheCounts) {
    BuildSmallScene();
    int16_t found = 0;
    EXPECT_EQ(ExportSuite().FindObjectByNumber(1, &found), kPlugInCannot) << "no export yet";
    EXPECT_EQ(found, -1);
    ASSERT_EQ(Begin(0), 0);
    ObjectInfo info{};
    info.object = 55;
    EXPECT_EQ(ExportSuite().GetObjectInfo(3, &info), kPlugInBadParameter);
    EXPECT_EQ(info.object, 0) << "zeroed";
    EXPECT_EQ(ExportSuite().GetObjectInfo(0, &info), kPlugInBadParameter);
    ObjectCounts c{};
    for (int32_t object : {-1, 3, 1 << 20}) EXPECT_EQ(ExportSuite().GetObjectCounts(object, &c), kPlugInBadParameter);
    TriangleIndexRecord r{};
    float three[3];
    float two[2];
    ExportTriangleRecord t{};
    for (int32_t index : {-1, 6, 1 << 30}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(ExportSuite().GetTriangleIndices(index, &r), kPlugInBadParameter);
        EXPECT_EQ(ExportSuite().GetTriangle(index, &t), kPlugInBadParameter);
    }
    for (int32_t index : {-1, 12}) {
        EXPECT_EQ(ExportSuite().GetVertex(index, three), kPlugInBadParameter);
        EXPECT_EQ(ExportSuite().GetNormal(index, three), kPlugInBadParameter);
    }
    EXPECT_EQ(ExportSuite().GetTexCoord(4, two), kPlugInBadParameter);
    EXPECT_EQ(ExportSuite().GetTexCoord(-1, two), kPlugInBadParameter);
    EXPECT_EQ(ExportSuite().GetVertex(0, nullptr), kPlugInBadParameter);
    EXPECT_EQ(ExportSuite().GetTriangle(0, nullptr), kPlugInBadParameter);
}

TEST_F(SceneExportTest, TextureRangeAndMirroredV) {
    Geometry* mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {}, "m");
    AddTextureVertices(mesh, {{0.2f, 0.1f}, {0.5f, 1.5f}, {0.5f, 0.5f}});
    AddTexturedPolygon(mesh, {0, 1, 2}, {0, 1, 2}, kPolygonFaceOutline);
    AddProp("card", mesh);
    ASSERT_EQ(Begin(0), 0);
    // u stays 0..1, v grows to 0..1.5: v' = 1.5 - v.
    const struct {
        int32_t index;
        float u, v;
    } cases[] = {{0, 0.2f, 1.4f}, {1, 0.5f, 0.0f}, {2, 0.5f, 1.0f}};
    for (const auto& c : cases) {
        float two[2] = {-1, -1};
        ASSERT_EQ(ExportSuite().GetTexCoord(c.index, two), 0);
        EXPECT_FLOAT_EQ(two[0], c.u);
        EXPECT_FLOAT_EQ(two[1], c.v);
    }
    float again[2];
    ASSERT_EQ(ExportSuite().GetTexCoord(0, again), 0);
    EXPECT_FLOAT_EQ(again[1], 1.4f) << "the store is not mirrored";
}

TEST_F(SceneExportTest, WithoutTextureCoordinatesSlot41AnswersZeros) {
    AddProp("card", MakeSquare());
    ASSERT_EQ(Begin(0), 0);
    float two[2] = {7, 7};
    EXPECT_EQ(ExportSuite().GetTexCoord(12345, two), 0);
    EXPECT_EQ(two[0], 0.0f);
    EXPECT_EQ(two[1], 0.0f);
}

// Object meshes: own index triples and texture coordinates, the store left
// as it is. The figure's chest triangles were joined to the hip: (7 6 10)
// over the figure's first vertex 4 is (3 2 6).
TEST_F(SceneExportTest, ObjectMeshesInAnyOrderAndTwice) {
    BuildSmallScene();
    ASSERT_EQ(Begin(0), 0);
    const std::vector<StoredTriangle> stored = StoredTriangles();
    float storedUv[2];
    ASSERT_EQ(ExportSuite().GetTexCoord(0, storedUv), 0);

    ObjectMesh* figureMesh = nullptr;
    ObjectMesh* boxMesh = nullptr;
    ObjectMesh* figureAgain = nullptr;
    ASSERT_EQ(ExportSuite().GetObjectMesh(2, &figureMesh), 0);
    ASSERT_EQ(ExportSuite().GetObjectMesh(1, &boxMesh), 0);
    ASSERT_EQ(ExportSuite().GetObjectMesh(2, &figureAgain), 0);
    EXPECT_EQ(StoredTriangles(), stored);

    auto triples = [](const ObjectMesh* m) {
        std::vector<std::array<int32_t, 9>> out;
        for (int32_t i = 0; i < m->part.polygons; ++i) {
            const PolygonRef& r = m->part.polygonRefs[i];
            EXPECT_EQ(r.cornerCount, 3);
            out.push_back({r.vertices[0], r.vertices[1], r.vertices[2], r.normals[0], r.normals[1], r.normals[2],
                           r.texCoords[0], r.texCoords[1], r.texCoords[2]});
        }
        return out;
    };
    const std::vector<std::array<int32_t, 9>> figureWant{
        {0, 1, 2, 0, 1, 2, 0, 1, 2}, {2, 3, 0, 2, 3, 0, 2, 3, 0}, {3, 2, 6, 3, 2, 6, 0, 0, 0}, {6, 7, 3, 6, 7, 3, 0, 0, 0}};
    EXPECT_EQ(triples(figureMesh), figureWant);
    EXPECT_EQ(triples(figureAgain), figureWant);
    EXPECT_EQ(triples(boxMesh), (std::vector<std::array<int32_t, 9>>{{0, 1, 2, 0, 1, 2, 0, 0, 0},
                                                                       {2, 3, 0, 2, 3, 0, 0, 0, 0}}));
    for (const ObjectMesh* m : {figureMesh, figureAgain}) {
        EXPECT_EQ(m->object, 2);
        EXPECT_EQ(m->firstObject, 0);
        EXPECT_EQ(m->two, 2);
        EXPECT_EQ(m->part.edgeFlags, 7);
        EXPECT_EQ((std::array<int32_t, 3>{m->part.vertices, m->part.normals, m->part.texCoords}),
                  (std::array<int32_t, 3>{8, 8, 4}));
        EXPECT_EQ((std::array<float, 6>{m->bounds[0], m->bounds[1], m->bounds[2], m->bounds[3], m->bounds[4],
                                        m->bounds[5]}),
                  (std::array<float, 6>{10, 11, 0, 2, 0, 0}));
        EXPECT_EQ(m->part.firstVertex[0], 10.0f);  // the hip's vertex 0
        EXPECT_EQ(m->part.firstTexCoord[3 * 2 + 1], 0.0f) << "(0, 1) mirrored to (0, 0)";
        EXPECT_EQ(m->part.firstTexCoord[0 * 2 + 1], 1.0f);
    }
    EXPECT_EQ(boxMesh->firstObject, 1);
    EXPECT_EQ(boxMesh->part.firstTexCoord, nullptr);
    ObjectInfo info{};
    ASSERT_EQ(ExportSuite().GetObjectInfo(1, &info), 0);
    EXPECT_EQ((std::array<float, 6>{info.bounds[0], info.bounds[1], info.bounds[2], info.bounds[3], info.bounds[4],
                                    info.bounds[5]}),
              (std::array<float, 6>{0, 1, 0, 1, 0, 0}));
    float uv[2];
    ASSERT_EQ(ExportSuite().GetTexCoord(0, uv), 0);
    EXPECT_EQ(uv[1], storedUv[1]) << "the stored V is not mirrored by a fetch";

    EXPECT_EQ(ExportSuite().DisposeObjectMesh(figureMesh), 0);
    EXPECT_EQ(ExportSuite().DisposeObjectMesh(figureMesh), kPlugInBadParameter) << "only once";
    EXPECT_EQ(ExportSuite().DisposeObjectMesh(nullptr), kPlugInBadParameter);
    EXPECT_EQ(ExportSuite().DisposeObjectMesh(boxMesh), 0);
    // figureAgain is freed by the end of the export.
    ObjectMesh* none = boxMesh;
    EXPECT_EQ(ExportSuite().GetObjectMesh(3, &none), kPlugInBadParameter);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(ExportSuite().GetObjectMesh(0, &none), kPlugInBadParameter);
}

TEST_F(SceneExportTest, AnObjectWithoutVerticesHasZeroBounds) {
    AddProp("card", MakeSquare(2, 3, 4));
    AddFigure(*scene_, "Empty");  // visible, no meshes: an object of nothing
    ASSERT_EQ(Begin(0), 0);
    ASSERT_EQ(ObjectCount(), 2);
    ObjectMesh* mesh = nullptr;
    ASSERT_EQ(ExportSuite().GetObjectMesh(2, &mesh), 0);
    for (float b : mesh->bounds) EXPECT_EQ(b, 0.0f);
    EXPECT_EQ(mesh->part.polygons, 0);
    EXPECT_EQ(mesh->part.firstVertex, nullptr);
    EXPECT_EQ(ExportSuite().DisposeObjectMesh(mesh), 0);
}

// Materials, flag on and off, one and several objects. Every triangle's
// number names an entry of its own object's range.
TEST_F(SceneExportTest, MaterialTableFollowsTheTriangleNumbers) {
    MaterialRecord red{};
    red.KdColor[0] = 1.0f;
    red.KdColor[1] = 0.5f;
    red.KdColor[2] = 0.0f;
    red.KdColor[3] = 0.75f;
    red.KsColor[3] = 0.25f;
    // Two props sharing "skin", the second with two materials used by its
    // two triangles; then a figure whose first mesh has "hair".
    Actor* one = AddProp("one", MakeSquare(0, 0, 0, "skin"));
    one->geometry->materials[0].record = &red;
    Geometry* two = MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}}, "skin");
    FindOrAddGeometryMaterial(two, "cloth");
    AddPolygon(two, {2, 3, 0}, kPolygonFaceOutline, 1);
    AddProp("two", two);
    Figure* figure = AddFigure(*scene_, "Fig");
    AddMeshPart(figure, "hip", MakeSquare(5, 0, 0, "hair"));

    // Numbers: one 0+0+1 = 1; two 1+0+1 = 2 and 1+1+1 = 3; the figure's
    // base is 1 + 2 = 3: 3+0+1 = 4.
    const std::vector<int16_t> numbers{1, 1, 2, 3, 4, 4};
    const struct {
        const char* label;
        int32_t ownMaterials;
        std::vector<std::string> names;
    } cases[] = {
        {"own materials", 1, {"skin:1", "skin:2", "cloth:2", "hair:3"}},
        {"one default per object", 0, {"one:1", "two:2", "two:2", "Fig:3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(Begin(0, c.ownMaterials), 0);
        const std::vector<StoredTriangle> triangles = StoredTriangles();
        ASSERT_EQ(triangles.size(), numbers.size());
        for (size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(triangles[i].material, numbers[i]) << i;
        int16_t count = 0, slots = 0;
        ASSERT_EQ(ExportSuite().GetMaterialCount(&count), 0);
        ASSERT_EQ(ExportSuite().GetMaterialSlots(&slots), 0);
        EXPECT_EQ(count, 4);
        EXPECT_EQ(slots, 5);
        std::vector<std::string> names;
        for (int16_t m = 1; m <= count; ++m) {
            ExportMaterial e{};
            ASSERT_EQ(ExportSuite().GetMaterial(m, &e), 0);
            names.emplace_back(e.name);
        }
        EXPECT_EQ(names, c.names);
        ExportMaterial e{};
        ASSERT_EQ(ExportSuite().GetMaterial(1, &e), 0);
        if (c.ownMaterials) {
            EXPECT_EQ(e.colour, 0xFF7F00u);  // 255, 127.5 truncated, 0
            EXPECT_EQ(e.diffuse, 0.75f);
            EXPECT_EQ(e.specular, 0.25f);
        } else {
            EXPECT_EQ(e.colour, 0xFFFFFFu);
            EXPECT_EQ(e.diffuse, 0.6f);
            EXPECT_EQ(e.specular, 0.4f);
        }
        EXPECT_EQ(e.zero, 0.0f);
    }
}

// A mesh without material entries gets the preview entry, as the draw
// pass gives it: the bare prop's range is entry 1 ("Preview"), the next
// prop's starts after it (0+0+1 = 1, then 1+0+1 = 2).
TEST_F(SceneExportTest, AMeshWithoutMaterialsOwnsItsNumber) {
    AddProp("bare", MakeSquare());
    AddProp("dressed", MakeSquare(3, 0, 0, "cloth"));
    ASSERT_EQ(Begin(0), 0);
    const std::vector<StoredTriangle> triangles = StoredTriangles();
    ASSERT_EQ(triangles.size(), 4u);
    EXPECT_EQ((std::array<int16_t, 4>{triangles[0].material, triangles[1].material, triangles[2].material,
                                      triangles[3].material}),
              (std::array<int16_t, 4>{1, 1, 2, 2}));
    std::vector<std::string> names;
    for (int16_t m = 1; m <= 2; ++m) {
        ExportMaterial e{};
        ASSERT_EQ(ExportSuite().GetMaterial(m, &e), 0);
        names.emplace_back(e.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Preview:1", "cloth:2"}));
}

TEST_F(SceneExportTest, OneObjectNamesItsMaterialsAlone) {
    AddProp("solo", MakeSquare(0, 0, 0, "skin"));
    for (int32_t own : {1, 0}) {
        ASSERT_EQ(Begin(0, own), 0);
        ExportMaterial e{};
        ASSERT_EQ(ExportSuite().GetMaterial(1, &e), 0);
        EXPECT_STREQ(e.name, own ? "skin" : "solo");
    }
}

TEST_F(SceneExportTest, MaterialIndexChecks) {
    AddProp("solo", MakeSquare(0, 0, 0, "skin"));
    ASSERT_EQ(Begin(0), 0);
    const struct {
        int16_t material;
        int32_t result;
        const char* name;
    } cases[] = {
        {0, 0, ""}, {1, 0, "skin"}, {2, kPlugInBadParameter, ""}, {-1, kPlugInBadParameter, ""},
        {240, kPlugInBadParameter, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.material);
        ExportMaterial e{};
        std::memset(&e, 0x33, sizeof e);
        EXPECT_EQ(ExportSuite().GetMaterial(c.material, &e), c.result);
        EXPECT_STREQ(e.name, c.name);
        if (c.material != 1) {
            EXPECT_EQ(e.diffuse, 0.6f) << "the default material";
            EXPECT_EQ(e.colour, 0xFFFFFFu);
        }
    }
}

TEST_F(SceneExportTest, FailuresOfBegin) {
    GetSceneState().CurrentScene = nullptr;
    EXPECT_EQ(Begin(0), kPlugInNoDocument);
    GetSceneState().CurrentScene = scene_.get();
    EXPECT_EQ(Begin(0), kPlugInCannot) << "no objects";
    Actor* hidden = AddProp("hidden", MakeSquare());
    hidden->SetIncluded(false);
    EXPECT_EQ(Begin(0), kPlugInCannot) << "an untagged prop is not exported";
    Figure* figure = AddFigure(*scene_, "Off");
    figure->visible = 0;
    AddMeshPart(figure, "hip", MakeSquare());
    EXPECT_EQ(Begin(0), kPlugInCannot) << "a figure whose visible word is clear";
}

// Counts handed out in 16-bit fields: at the limit the export goes on and
// the plug-in reads the counts; one more and the begin refuses with 'CANT'
// and message 95 of list 1031, handing out no objects, rather than counts
// that wrap negative. Cheap scenes reach the limits: empty figures are
// objects and rows of their own; one prop's mesh carries the materials.
TEST_F(SceneExportTest, NumbersPastSixteenBitsRefuseTheExport) {
    RecordingTextSink sink;
    SetMessageSink(&sink);
    const std::string message =
        "This scene cannot be exported: a plug-in can be given at most 32,767 objects (props and figures) and 32,766 "
        "materials.";
    struct Case {
        const char* label;
        int32_t figures;    // empty visible figures after one prop
        int32_t materials;  // material entries of the prop's mesh
        int32_t answer;
        int16_t objects, slots;  // as the plug-in then reads them
    };
    const Case cases[] = {
        {"objects at the limit", 32766, 1, 0, 32767, 2},
        {"one object more", 32767, 1, kPlugInCannot, 0, 1},
        {"materials at the limit", 0, 32766, 0, 1, 32767},
        {"one material more", 0, 32767, kPlugInCannot, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ExportSuite().EndSceneExport();
        scene_ = std::make_unique<Scene>(nullptr, nullptr);
        GetSceneState().CurrentScene = scene_.get();
        Geometry* mesh = AddProp("box", MakeSquare(0, 0, 0, "wood"))->geometry;
        mesh->materials = static_cast<GeometryMaterialEntry*>(DynArray::Resize(mesh->materials, c.materials));
        ASSERT_EQ(DynArray::Count(mesh->materials), c.materials);
        for (int32_t i = 1; i < c.materials; ++i) mesh->materials[i] = GeometryMaterialEntry{};
        mesh->materialCount = c.materials;
        // Made without Init, which is not what is measured here.
        for (int32_t i = 0; i < c.figures; ++i) {
            auto* figure = new Figure(scene_.get(), nullptr);
            figure->visible = 1;
            scene_->figures->Append(figure);
        }
        sink.texts.clear();
        EXPECT_EQ(Begin(0), c.answer);
        EXPECT_EQ(ObjectCount(), c.objects);
        int16_t slots = 0;
        EXPECT_EQ(ExportSuite().GetMaterialSlots(&slots), 0);
        EXPECT_EQ(slots, c.slots);
        EXPECT_EQ(sink.texts, c.answer ? std::vector<std::string>{message} : std::vector<std::string>{});
        ObjectInfo info{};
        EXPECT_EQ(ExportSuite().GetObjectInfo(1, &info), c.answer ? kPlugInBadParameter : 0);
    }
    RemoveMessageSink();
}

// An object mesh names its object in one byte: object 255 is handed out
// with index 255, object 256 is refused rather than handed out as object 0.
// The other queries reach every object.
TEST_F(SceneExportTest, ObjectMeshesPastTheIndexByteAreRefused) {
    for (int i = 0; i < 256; ++i) AddProp(("p" + std::to_string(i)).c_str(), MakeSquare(static_cast<float>(i)));
    ASSERT_EQ(Begin(0), 0);
    ASSERT_EQ(ObjectCount(), 256);
    ObjectMesh* mesh = nullptr;
    ASSERT_EQ(ExportSuite().GetObjectMesh(255, &mesh), 0);
    EXPECT_EQ(mesh->part.objectIndex, 255);
    EXPECT_EQ(mesh->object, 255);
    EXPECT_EQ(ExportSuite().DisposeObjectMesh(mesh), 0);
    mesh = reinterpret_cast<ObjectMesh*>(&mesh);
    EXPECT_EQ(ExportSuite().GetObjectMesh(256, &mesh), kPlugInBadParameter);
    EXPECT_EQ(mesh, nullptr);
    ExpectCounts(CountsOf(256), {2, 4, 4, 0, 3}, scene_->actors->GetAt(scene_->actors->Count()));
    ObjectInfo info{};
    ASSERT_EQ(ExportSuite().GetObjectInfo(256, &info), 0);
    EXPECT_STREQ(info.name, "p255");
}

// A mesh whose posed copy cannot be made is not exported unposed: the
// export answers '!MEM'.
TEST_F(SceneExportTest, AnUncopiableMeshFailsTheExport) {
    BuildSmallScene();
    {
        RefusingArrays refuse;
        EXPECT_EQ(Begin(0), kPlugInOutOfMemory);
    }
    OutOfMemoryFlag() = 0;
    EXPECT_EQ(Begin(0), 0);
    EXPECT_EQ(StoredTriangles().size(), 6u);
}

// A second begin without an end frees what the first left and starts
// the counts again.
TEST_F(SceneExportTest, ASecondBeginStartsAfresh) {
    BuildSmallScene();
    ASSERT_EQ(Begin(0), 0);
    ObjectMesh* mesh = nullptr;
    ASSERT_EQ(ExportSuite().GetObjectMesh(1, &mesh), 0);
    ASSERT_EQ(Begin(0), 0);
    ExpectCounts(CountsOf(0), {6, 12, 12, 4, 3}, nullptr);
    EXPECT_EQ(StoredTriangles().size(), 6u);
    EXPECT_EQ(ExportSuite().DisposeObjectMesh(mesh), kPlugInBadParameter) << "freed by the second begin";
    EXPECT_EQ(ExportSuite().EndSceneExport(), 0);
    int16_t objects = 5;
    ASSERT_EQ(ExportSuite().GetObjectCount(&objects), 0);
    EXPECT_EQ(objects, 0);
    EXPECT_EQ(ExportSuite().GetTriangleIndices(0, nullptr), kPlugInBadParameter);
}

TEST_F(SceneExportTest, ViewRectangleNeedsACamera) {
    int16_t four[4] = {};
    EXPECT_EQ(ExportSuite().GetViewRect(four), kPlugInNoDocument);
    auto* camera = AddUniverseActor<Camera>(*scene_, "camera");
    scene_->currentCamera = camera;
    scene_->viewRect[0] = 10;   // top
    scene_->viewRect[1] = 20;   // left
    scene_->viewRect[2] = 110;  // bottom
    scene_->viewRect[3] = 220;  // right
    ASSERT_EQ(ExportSuite().GetViewRect(four), 0);
    EXPECT_EQ((std::array<int16_t, 4>{four[0], four[1], four[2], four[3]}), (std::array<int16_t, 4>{100, 200, 10, 20}));
    GetSceneState().CurrentScene = nullptr;
    EXPECT_EQ(ExportSuite().GetViewRect(four), kPlugInNoDocument);
    GetSceneState().CurrentScene = scene_.get();
    scene_->currentCamera = nullptr;
}

TEST_F(SceneExportTest, CallbackWordsAndMessages) {
    int32_t* a = nullptr;
    int32_t* b = nullptr;
    ASSERT_EQ(ExportSuite().GetCallbackWords(&a, &b), 0);
    ASSERT_EQ(ExportSuite().SetCallbackWords(5, -6), 0);
    EXPECT_EQ(*a, 5);
    EXPECT_EQ(*b, -6);
    EXPECT_EQ(ExportSuite().GetCallbackWords(nullptr, &b), kPlugInBadParameter);

    EXPECT_EQ(ExportSuite().ShowPlugInMessage("Exported."), 0);
    EXPECT_STREQ(ToolboxAlertText(0), "Exported.");
    const std::string longText(400, 'x');
    EXPECT_EQ(ExportSuite().ShowPlugInMessage(longText.c_str()), 0);
    EXPECT_EQ(std::string(ToolboxAlertText(0)), std::string(255, 'x')) << "cut at 255 characters";
    EXPECT_EQ(ExportSuite().ShowPlugInMessage(nullptr), kPlugInBadParameter);
}

// Progress through the user suite: 2 universe steps (light, camera) + 1
// prop + 2 meshes + 1 figure + 3 again for the seam join = 9 steps; 7 are
// taken (the seam join steps for the chest alone) before the closing 9 of 9.
TEST_F(SceneExportTest, ProgressAndCancel) {
    BuildSmallScene();
    ScriptedUser::Install();
    ASSERT_EQ(Begin(0), 0);
    EXPECT_FALSE(ScriptedUser::text.empty());
    ASSERT_FALSE(ScriptedUser::reports.empty());
    EXPECT_EQ(ScriptedUser::reports.front(), (std::array<int32_t, 2>{0, 0}));
    EXPECT_EQ(ScriptedUser::reports.back(), (std::array<int32_t, 2>{9, 9}));
    EXPECT_EQ(ScriptedUser::reports.size(), 9u);  // the opening report, 7 steps, the closing report
    for (const auto& r : ScriptedUser::reports) EXPECT_LE(r[0], 9);
    EXPECT_EQ(ScriptedUser::closes, 1);

    // A cancel at the first check (the box) ends the export after the
    // universe actors.
    ScriptedUser::Install();
    ScriptedUser::cancelAt = 1;
    EXPECT_EQ(Begin(0), kPlugInStopped);
    TriangleIndexRecord r{};
    EXPECT_EQ(ExportSuite().GetTriangleIndices(1, &r), 0);
    EXPECT_EQ(ExportSuite().GetTriangleIndices(2, &r), kPlugInBadParameter) << "only the box was exported";
    EXPECT_EQ(ScriptedUser::closes, 1);

    // A cancel during the figure lets its meshes export.
    ScriptedUser::Install();
    ScriptedUser::cancelAt = 5;
    EXPECT_EQ(Begin(0), kPlugInStopped);
    EXPECT_EQ(StoredTriangles().size(), 6u);
}

// The host's own user suite, once a plug-in has acquired it: the progress
// text (entry 40 of list 1031), then a line for every step (a total below
// 16 writes each). 9 steps are counted: light, camera, box, hip, chest,
// figure, and box, hip and chest again for the seam join; 7 are taken, as
// the seam join steps only for the chest, the one part with links. The
// closing report says 9 of 9; then the progress is closed.
// The cancel key queued before the export is found at the first check
// (after the box): 'STOP'.
TEST_F(SceneExportTest, ProgressThroughTheHostsUserSuite) {
    BuildSmallScene();
    const void* user = nullptr;
    ASSERT_EQ(AcquireSuite("AI User Suite", 2, &user), 0);
    CrtConsoleCapture console;
    ASSERT_EQ(Begin(0), 0);
    EXPECT_EQ(console.Text(),
              "Progress: Exporting the scene\n"
              "Progress: 11.111111 %\nProgress: 22.222222 %\nProgress: 33.333333 %\nProgress: 44.444444 %\n"
              "Progress: 55.555556 %\nProgress: 66.666667 %\nProgress: 77.777778 %\n"
              "Progress: 100.000000 %\n");
    EXPECT_EQ(GetPluginHostState().progressOpen, 0u);

    ToolboxQueueEvent(kToolboxKeyDown, '.', kToolboxCommandModifier);
    EXPECT_EQ(Begin(0), kPlugInStopped);
    EXPECT_EQ(GetPluginHostState().progressOpen, 0u) << "closed on the way out";
}

TEST(SceneExportHostOperationsTest, VectorHelpers) {
    const struct {
        const char* label;
        std::array<float, 3> a, b, product;
    } crosses[] = {
        {"x by y", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"y by x", {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {"parallel", {2, 4, 6}, {1, 2, 3}, {0, 0, 0}},
        {"general", {1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
    };
    for (const auto& c : crosses) {
        SCOPED_TRACE(c.label);
        std::array<float, 3> out{};
        CrossProduct(c.a.data(), c.b.data(), out.data());
        EXPECT_EQ(out, c.product);
        std::array<float, 3> inPlace = c.a;
        CrossProduct(inPlace.data(), c.b.data(), inPlace.data());
        EXPECT_EQ(inPlace, c.product) << "out may be a";
    }
    float v[3] = {3, 0, 4};
    float length = 0;
    NormalizeVector(v, &length);
    EXPECT_EQ(length, 5.0f);
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    EXPECT_FLOAT_EQ(v[2], 0.8f);
    float zero[3] = {0, 0, 0};
    length = -1;
    NormalizeVector(zero, &length);
    EXPECT_EQ(length, 0.0f) << "the length is written for a zero vector too";
    EXPECT_EQ(zero[0], 0.0f);
}

}  // namespace
