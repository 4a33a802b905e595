// A scene read from a file and exported by a plug-in: the test plug-in,
// started from the plug-ins folder with a write format, answers "AI Go File
// Format" with the write option by exporting the current scene through the
// 3D file format suite and writing the arrays to a text file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/LocaleFreeNumbers.h"
#include "engine/math/MathStateTesting.h"
#include "engine/plugins/PluginHost.h"
#include "engine/plugins/PluginHostState.h"
#include "engine/plugins/PluginInterface.h"
#include "engine/plugins/PluginSuites.h"
#include "engine/plugins/SceneExport.h"
#include "engine/plugins/PlugInRecord.h"
#include "engine/plugins/PluginRuns.h"
#include "engine/figures/Prop.h"
#include "engine/math/MaterialRecord.h"
#include "engine/scene/ImageMapLibrary.h"
#include "engine/port/PortState.h"
#include "engine/scene/SceneState.h"
#include "host/VorizSceneInterface.h"
#include "platform/toolbox/ToolboxCatalog.h"
#include "tests/engine/plugins/plugin/TestPlugInControl.h"
#include "tests/host/HostSceneTestSupport.h"

namespace {

constexpr int32_t kWriteOption = 2;

std::string Number(double value) {
    char text[64];
    FormatText(text, sizeof text, "%g", value);
    return text;
}

// What the plug-in writes: the counts, every object, vertex, normal,
// texture coordinate (as slot 41 hands it out), triangle (slot 38) and
// material.
std::string ExportText(const ThreeDFileFormatSuite& s) {
    std::ostringstream out;
    int16_t objects = 0;
    s.GetObjectCount(&objects);
    ObjectCounts totals{};
    s.GetObjectCounts(0, &totals);
    out << "objects " << objects << " polygons " << totals.polygons << " vertices " << totals.vertices
        << " texcoords " << totals.texCoords << "\n";
    for (int16_t o = 1; o <= objects; ++o) {
        ObjectInfo info{};
        ObjectCounts c{};
        s.GetObjectInfo(o, &info);
        s.GetObjectCounts(o, &c);
        out << "object " << info.object << " " << info.name << " " << c.polygons << " " << c.vertices << " "
            << c.texCoords << "\n";
    }
    for (int32_t i = 0; i < totals.vertices; ++i) {
        float v[3], n[3];
        s.GetVertex(i, v);
        s.GetNormal(i, n);
        out << "v " << Number(v[0]) << " " << Number(v[1]) << " " << Number(v[2]) << " n " << Number(n[0]) << " "
            << Number(n[1]) << " " << Number(n[2]) << "\n";
    }
    for (int32_t i = 0; i < totals.texCoords; ++i) {
        float uv[2];
        s.GetTexCoord(i, uv);
        out << "vt " << Number(uv[0]) << " " << Number(uv[1]) << "\n";
    }
    for (int32_t i = 0; i < totals.polygons; ++i) {
        TriangleIndexRecord t{};
        s.GetTriangleIndices(i, &t);
        out << "f " << t.object << " " << t.vertices[0] << " " << t.vertices[1] << " " << t.vertices[2] << " / "
            << t.texCoords[0] << " " << t.texCoords[1] << " " << t.texCoords[2] << " m " << t.material << "\n";
    }
    int16_t materials = 0;
    s.GetMaterialCount(&materials);
    for (int16_t m = 1; m <= materials; ++m) {
        ExportMaterial e{};
        s.GetMaterial(m, &e);
        char colour[16];
        FormatText(colour, sizeof colour, "%06X", e.colour);
        out << "material " << m << " " << e.name << " " << colour << " " << Number(e.diffuse) << " "
            << Number(e.specular) << "\n";
    }
    return out.str();
}

class SceneExportPlugInTest : public HostUniverseTest {
protected:
    void SetUp() override {
        HostUniverseTest::SetUp();
        TestPlugInReset();
    }
    void TearDown() override {
        TestPlugInReset();
        HostUniverseTest::TearDown();
    }
    // The test plug-in and its side-car in T:\Voriz\Plug-ins with one
    // format, started as the host starts its plug-ins; the first record of
    // list, or null.
    PlugInRecord* StartPlugIn(const TestPlugInFormat& format, CircularNode& list) {
        folder_->MakeFolder("Voriz/Plug-ins");
        std::filesystem::copy_file(VORIZ_TEST_PLUGIN, folder_->Host("Voriz/Plug-ins/TestPlugIn.arp"));
        std::filesystem::copy_file(VORIZ_TEST_PLUGIN_SIDECAR, folder_->Host("Voriz/Plug-ins/TestPlugIn.rsr"));
        TestPlugInScriptFor("TestPlugIn.arp").formats = {format};
        PortIoState& io = GetPortState().io;
        int16_t volume = 0;
        io.currentFolderId = ToolboxResolveFolderPath("T:\\Voriz", &volume);
        io.currentVolume = volume;
        PluginHostInit();
        return list.next == &list ? nullptr : RecordOfLinks(list.next);
    }
    // The suite when the plug-in is called to write its format, else null.
    static const ThreeDFileFormatSuite* SuiteOfWriteCall(const char* selector, PlugInMessage* head) {
        if (std::string(selector) != "AI Go File Format") return nullptr;
        if (reinterpret_cast<FileFormatMessage*>(head)->option != kWriteOption) return nullptr;
        const void* table = nullptr;
        if (head->basic->AcquireSuite("AI 3D File Format Suite", 4, &table) != 0) return nullptr;
        return static_cast<const ThreeDFileFormatSuite*>(table);
    }
    // Calls the plug-in of record to write its format: the call's result.
    static int32_t CallWrite(PlugInRecord* record) {
        FileFormatMessage message{};
        message.formatReference = record->plugInReference;
        message.option = kWriteOption;
        if (AcquirePlugIn(record) != 0) return -1;
        const int32_t result = SendPlugInMessage(record, "AI Go File Format", &message);
        ReleasePlugIn(record);
        return result;
    }
    // With a write format.
    PlugInRecord* StartExportPlugIn() {
        TestPlugInFormat format;
        format.fileType = MakeFourCharCode("T3DX");
        format.name = "Test 3D";
        format.options = kPlugInFormatWrites;
        format.reference = 0x3D;
        return StartPlugIn(format, GetPluginHostState().writeFormatList);
    }

    MathStateScope math_;
    StandardNames names_;
};

// Two props read from OBJ files: "ball", a quadrilateral 2 wide and 1
// high with texture coordinates up to v = 2 and material "red"; "cone", a
// triangle at x = 5 with material "blue". Derivation of the expected text:
// - objects: props only, numbered in scene order: ball 1, cone 2; ball 2
//   triangles, 4 vertices, 4 texture coordinates; cone 1, 3, 0.
// - vertices in object order, unposed; every face lies in z = 0 and runs
//   counter-clockwise seen from +z: every normal is (0, 0, 1).
// - texture range: u 0..1, v 0..2 (raised by the v = 2 corners): handed
//   out as (u, 2 - v).
// - triangles: the quadrilateral splits into (0 1 2) and (2 3 0) with the
//   same texture corners; the cone's triangle is (4 5 6) over the ball's 4
//   vertices, without texture corners (0 0 0).
// - materials: the ball's range is entry 1 (one material), the cone's
//   starts after it: numbers 0+0+1 = 1 and 1+0+1 = 2; two objects, so
//   the names carry ":object"; the colour is the diffuse colour of the
//   scene's material block times 255, truncated (0.5 gives 127 = 0x7F),
//   and the factors are the alphas of its diffuse and specular colours.
TEST_F(SceneExportPlugInTest, APlugInWritesTheExportedSceneOfAFile) {
    folder_->MakeFile("Voriz/Runtime/Geometries/quad.obj",
                      "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 2\nvt 0 2\n"
                      "usemtl red\nf 1/1 2/2 3/3 4/4\n");
    folder_->MakeFile("Voriz/Runtime/Geometries/tri.obj", "v 5 0 0\nv 6 0 0\nv 5 1 0\nusemtl blue\nf 1 2 3\n");
    folder_->MakeFile("scene.pz3",
                      "{\nversion\n\t{\n\tnumber 4.2\n\t}\nmovieInfo\n\t{\n\tnumFrames 12\n\tframesPerSec 24\n\t}\n"
                      "actor UNIVERSE\n\t{\n\t}\n"
                      "prop ball\n\t{\n\tobjFileGeom 0 0 :Runtime:Geometries:quad.obj\n\t}\n"
                      "prop cone\n\t{\n\tobjFileGeom 0 0 :Runtime:Geometries:tri.obj\n\t}\n"
                      "prop ball\n\t{\n\tparent UNIVERSE\n"
                      "\tmaterial red\n\t\t{\n\t\tKdColor 1 0.5 0 0.75\n\t\tKsColor 1 1 1 0.25\n\t\t}\n\t}\n"
                      "prop cone\n\t{\n\tparent UNIVERSE\n"
                      "\tmaterial blue\n\t\t{\n\t\tKdColor 0 0 1 1\n\t\tKsColor 1 1 1 0.5\n\t\t}\n\t}\n"
                      "doc\n\t{\n\taddActor UNIVERSE\n\taddActor ball\n\taddActor cone\n\t}\n}\n");
    VorizUniverse* universe = StartUniverse();
    VorizSceneInterface scene(universe);
    DualPathSpec file;
    std::strcpy(file.winPath, folder_->Host("scene.pz3").c_str());
    ASSERT_EQ(scene.Load(&file), 0);
    scene.scene->SetAllActorsMarked(true);  // every actor chosen for export

    PlugInRecord* record = StartExportPlugIn();
    ASSERT_NE(record, nullptr);
    const std::string written = folder_->Host("export.txt");
    int32_t exported = -1;
    TestPlugInScriptFor("TestPlugIn.arp").during = [&](const char* selector, PlugInMessage* head) {
        const ThreeDFileFormatSuite* suite = SuiteOfWriteCall(selector, head);
        if (!suite) return;
        ExportHeader header{};
        header.ownMaterials = 1;
        exported = suite->BeginSceneExport(&header);
        std::ofstream(written) << ExportText(*suite);
        suite->EndSceneExport();
    };
    EXPECT_EQ(CallWrite(record), 0);
    EXPECT_EQ(exported, 0);

    std::ifstream in(written);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(),
              "objects 2 polygons 3 vertices 7 texcoords 4\n"
              "object 1 ball 2 4 4\n"
              "object 2 cone 1 3 0\n"
              "v 0 0 0 n 0 0 1\n"
              "v 2 0 0 n 0 0 1\n"
              "v 2 1 0 n 0 0 1\n"
              "v 0 1 0 n 0 0 1\n"
              "v 5 0 0 n 0 0 1\n"
              "v 6 0 0 n 0 0 1\n"
              "v 5 1 0 n 0 0 1\n"
              "vt 0 2\n"
              "vt 1 2\n"
              "vt 1 0\n"
              "vt 0 0\n"
              "f 1 0 1 2 / 0 1 2 m 1\n"
              "f 1 2 3 0 / 2 3 0 m 1\n"
              "f 2 4 5 6 / 0 0 0 m 2\n"
              "material 1 red:1 FF7F00 0.75 0.25\n"
              "material 2 blue:2 0000FF 1 0.5\n");
}

// A read-format plug-in pushes a mesh into a scene read from a file. The
// scene holds "ball" (a quadrilateral from quad.obj) under UNIVERSE. The
// plug-in announces 2 triangles over 4 vertices and 4 texture coordinates
// and stores triangle-index records (0 1 2) with material 1 and (0 2 3)
// with material 2; material 1 is "red" (colour FF8000, diffuse 0.5,
// specular 0.25), material 2 has no name. Derivation of the expectations:
// - vertices (0 0 0) (4 0 0) (4 2 0) (0 2 0): bounds x 0..4, y 0..2, so
//   centred on (2 1 0) and scaled by 0.6975 / 4 = 0.174375 (default
//   options): x = +-2 * 0.174375 = +-0.34875, y = +-0.174375, z = 0.
// - texture coordinates (0 0) (1 0) (1 1) (0 1): v mirrored on this route
//   (Flip V off), so (0 1) (1 1) (1 0) (0 0).
// - material n names record n - 1: triangle 0 gets 0 ("red"), triangle 1
//   gets 1 ("Material 2"); red's texture colour (1, 128/255, 0, 1), its
//   diffuse 0.5 times that, specular 0.25 times that, reflection = diffuse.
// - the name: the file read, "pot.msh", and the counter, which the module
//   start set to 1: "pot.msh 1"; a new prop under UNIVERSE, kind 13,
//   imported, while "ball" keeps its 4 vertices.
TEST_F(SceneExportPlugInTest, AReadFormatPlugInPushesAMeshIntoASceneReadFromAFile) {
    folder_->MakeFile("Voriz/Runtime/Geometries/quad.obj",
                      "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 0 1 0\nf 1 2 3 4\n");
    folder_->MakeFile("scene.pz3",
                      "{\nversion\n\t{\n\tnumber 4.2\n\t}\n"
                      "actor UNIVERSE\n\t{\n\t}\n"
                      "prop ball\n\t{\n\tobjFileGeom 0 0 :Runtime:Geometries:quad.obj\n\t}\n"
                      "prop ball\n\t{\n\tparent UNIVERSE\n\t}\n"
                      "doc\n\t{\n\taddActor UNIVERSE\n\taddActor ball\n\t}\n}\n");
    VorizUniverse* universe = StartUniverse();
    VorizSceneInterface sceneInterface(universe);
    DualPathSpec path;
    std::strcpy(path.winPath, folder_->Host("scene.pz3").c_str());
    ASSERT_EQ(sceneInterface.Load(&path), 0);
    Scene* scene = sceneInterface.scene;
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(GetSceneState().CurrentScene, scene);
    const int32_t actorsBefore = scene->CountActors();

    TestPlugInFormat format;
    format.fileType = MakeFourCharCode("MSH ");
    format.name = "Mesh";
    format.options = kPlugInFormatReads;
    format.reference = 0x51;
    ASSERT_NE(StartPlugIn(format, GetPluginHostState().readFormatList), nullptr);
    TestPlugInScript& script = TestPlugInScriptFor("TestPlugIn.arp");
    int32_t pushed = -1;
    script.during = [&pushed](const char* selector, PlugInMessage* head) {
        if (std::strcmp(selector, kFileFormatGoSelector) != 0) return;
        if (reinterpret_cast<const FileFormatMessage*>(head)->option != kFileFormatRead) return;
        const void* table = nullptr;
        if (head->basic->AcquireSuite("AI 3D File Format Suite", 4, &table) != 0) return;
        const auto& t = *static_cast<const ThreeDFileFormatSuite*>(table);
        int32_t r = t.BeginGeometryImport(nullptr);
        r |= t.SetImportCounts(2, 4, 0, 4, 3, 0);
        const float corners[4][2] = {{0, 0}, {4, 0}, {4, 2}, {0, 2}};
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int32_t v = 0; v < 4; ++v) {
            r |= t.SetImportVertex(v, corners[v][0], corners[v][1], 0);
            r |= t.SetImportTexCoord(v, uv[v][0], uv[v][1]);
        }
        r |= t.SetMaterialCount(1);
        ExportMaterial red{};
        red.diffuse = 0.5f;
        red.specular = 0.25f;
        red.colour = 0x00FF8000;
        std::strcpy(red.name, "red");
        r |= t.SetMaterial(1, &red);
        ExportMaterial unnamed{};
        unnamed.diffuse = 1.0f;
        r |= t.SetMaterial(2, &unnamed);
        const int32_t triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (int32_t i = 0; i < 2; ++i) {
            TriangleIndexRecord record{};
            record.object = 1;
            record.material = static_cast<int16_t>(i + 1);
            for (int k = 0; k < 3; ++k) record.vertices[k] = record.texCoords[k] = triangles[i][k];
            r |= t.SetImportTriangle(i, &record);
        }
        r |= t.FinishGeometryImport();
        pushed = r;
    };
    PlugInFileSpec file{};
    file.folderId = ToolboxResolveFolderPath("T:\\Voriz", &file.volume);
    std::memcpy(file.name, "\x07" "pot.msh", 8);
    ASSERT_EQ(ImportWithPlugIn(1, false, nullptr, &file, nullptr, 0, nullptr), 0);  // the one read format
    EXPECT_EQ(pushed, 0);

    EXPECT_EQ(scene->CountActors(), actorsBefore + 1);
    const Actor* ball = scene->FindActorByName("ball");
    ASSERT_NE(ball, nullptr);
    ASSERT_NE(ball->geometry, nullptr);
    EXPECT_EQ(ball->geometry->vertexCount, 4);
    const auto* prop = static_cast<const Prop*>(scene->FindActorByName("pot.msh 1"));
    ASSERT_NE(prop, nullptr);
    EXPECT_STREQ(prop->displayName, "pot.msh 1");
    ASSERT_NE(prop->parent, nullptr);
    EXPECT_STREQ(prop->parent->internalName, "UNIVERSE");
    EXPECT_EQ(prop->kindWord, 13);
    EXPECT_EQ(prop->imported, 1);
    const Geometry* g = prop->geometry;
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->vertexCount, 4);
    ASSERT_EQ(g->polygonCount, 2);
    const float sx = 0.34875f, sy = 0.174375f;
    const float at[4][2] = {{-sx, -sy}, {sx, -sy}, {sx, sy}, {-sx, sy}};
    for (int32_t v = 0; v < 4; ++v) {
        EXPECT_NEAR(g->vertices[v].x, at[v][0], 1e-6f) << v;
        EXPECT_NEAR(g->vertices[v].y, at[v][1], 1e-6f) << v;
        EXPECT_EQ(g->vertices[v].z, 0.0f) << v;
    }
    const int32_t corners[6] = {0, 1, 2, 0, 2, 3};
    const float mirrored[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    ASSERT_EQ(g->cornerCount, 6);
    ASSERT_NE(g->textureData, nullptr);
    for (int32_t c = 0; c < 6; ++c) {
        EXPECT_EQ(g->cornerVertexIndices[c], corners[c]) << c;
        const TextureVertex& t = g->textureData->textureVertices[g->textureData->textureCornerIndices[c]];
        EXPECT_FLOAT_EQ(t.u, mirrored[corners[c]][0]) << c;
        EXPECT_FLOAT_EQ(t.v, mirrored[corners[c]][1]) << c;
    }
    EXPECT_EQ(+GeometryPolygonAt(g, 0)->material, 0);
    EXPECT_EQ(+GeometryPolygonAt(g, 1)->material, 1);
    MaterialRecord* record = nullptr;
    ASSERT_TRUE(prop->FindMaterial("red", &record));
    const float g8 = 128.0f / 255.0f;
    const float texture[4] = {1.0f, g8, 0.0f, 1.0f}, diffuse[4] = {0.5f, 0.5f * g8, 0.0f, 1.0f},
                specular[4] = {0.25f, 0.25f * g8, 0.0f, 1.0f};
    for (int c = 0; c < 4; ++c) {
        EXPECT_FLOAT_EQ(record->TextureColor[c], texture[c]) << c;
        EXPECT_FLOAT_EQ(record->KdColor[c], diffuse[c]) << c;
        EXPECT_FLOAT_EQ(record->KsColor[c], specular[c]) << c;
        EXPECT_FLOAT_EQ(record->ReflectionColor[c], diffuse[c]) << c;
    }
    EXPECT_TRUE(prop->FindMaterial("Material 2", &record));
}

// A 24-bit BMP of 4 x 4 pixels in four 2 x 2 quarters: top left, top
// right, bottom left, bottom right, each (red, green, blue).
std::string QuarterBmp(const uint8_t quarters[4][3]) {
    auto le = [](uint32_t v, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
        return out;
    };
    constexpr uint32_t kRowBytes = 12, kPixelBytes = 4 * kRowBytes;
    std::string bmp = "BM" + le(54 + kPixelBytes, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(4, 4) + le(4, 4) +
                      le(1, 2) + le(24, 2) + le(0, 4) + le(kPixelBytes, 4) + le(2835, 4) + le(2835, 4) + le(0, 4) +
                      le(0, 4);
    for (int row = 3; row >= 0; --row)  // the bottom row first
        for (int column = 0; column < 4; ++column) {
            const uint8_t* c = quarters[(row < 2 ? 0 : 2) + (column < 2 ? 0 : 1)];
            bmp += {static_cast<char>(c[2]), static_cast<char>(c[1]), static_cast<char>(c[0])};
        }
    return bmp;
}

// A plug-in reads the picture of a texture map of a scene read from a
// file. The prop "board" has material "paint" whose texture map is
// board.bmp, four quarters of 2 x 2 pixels: top left (200, 10, 20), top
// right (30, 210, 40), bottom left (50, 60, 220), bottom right (250, 240,
// 230). Derivation of the log:
// - the texture is the library's first map: index 2; its name is the
//   scene's map path in Windows form.
// - the largest side 100 reduces the loaded 128 x 128 picture to 64 x 64;
//   the buffer holds the picture's top row in its first memory row under a
//   bottom-up description, which the load turns over for a reduced
//   picture: row 0 reads the picture's top, row 63 its bottom.
// - the loader stretches source column k onto column 32 k of 128 (bilinear
//   between), so each quarter is pure away from the middle: in 64 columns
//   at least columns 0 to 15 and 32 to 63; the rows likewise.
// - the 2 x 2 pixels from (62, 62) are the bottom right's; a rectangle one
//   column wider reaches past column 63: -1.
// - after the maps are freed the image has no picture: 1 x 1, bytes 255.
TEST_F(SceneExportPlugInTest, APlugInReadsTheMapPicturesOfASceneReadFromAFile) {
    const uint8_t quarters[4][3] = {{200, 10, 20}, {30, 210, 40}, {50, 60, 220}, {250, 240, 230}};
    folder_->MakeFile("Voriz/Runtime/textures/board.bmp", QuarterBmp(quarters));
    folder_->MakeFile("Voriz/Runtime/Geometries/quad.obj",
                      "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                      "usemtl paint\nf 1/1 2/2 3/3 4/4\n");
    folder_->MakeFile("scene.pz3",
                      "{\nversion\n\t{\n\tnumber 4.2\n\t}\n"
                      "actor UNIVERSE\n\t{\n\t}\n"
                      "prop board\n\t{\n\tobjFileGeom 0 0 :Runtime:Geometries:quad.obj\n\t}\n"
                      "prop board\n\t{\n\tparent UNIVERSE\n"
                      "\tmaterial paint\n\t\t{\n\t\tKdColor 1 1 1 1\n"
                      "\t\ttextureMap \":Runtime:textures:board.bmp\"\n\t\t\t0 0\n\t\t}\n\t}\n"
                      "doc\n\t{\n\taddActor UNIVERSE\n\taddActor board\n\t}\n}\n");
    VorizUniverse* universe = StartUniverse();
    VorizSceneInterface scene(universe);
    DualPathSpec file;
    std::strcpy(file.winPath, folder_->Host("scene.pz3").c_str());
    ASSERT_EQ(scene.Load(&file), 0);
    const Actor* board = scene.scene->FindActorByName("board");
    ASSERT_NE(board, nullptr);
    MaterialRecord* materials = board->materials;

    PlugInRecord* record = StartExportPlugIn();
    ASSERT_NE(record, nullptr);
    std::vector<std::string> log;
    TestPlugInScriptFor("TestPlugIn.arp").during = [&](const char* selector, PlugInMessage* head) {
        const ThreeDFileFormatSuite* suite = SuiteOfWriteCall(selector, head);
        if (!suite) return;
        SceneInterfaceOut out{};
        ASSERT_EQ(suite->OpenSceneInterface(&out), 0);
        auto* maps = static_cast<VorizSceneInterface*>(out.sceneInterface);
        ASSERT_NE(maps, nullptr);
        const int32_t texture = materials->textureMap;
        log.push_back("texture " + std::to_string(texture));
        log.push_back("limit " + std::to_string(maps->SetMaxMapSize(100)));
        log.push_back("load " + std::to_string(maps->LoadMaps(materials)));
        auto open = [&] {
            int32_t width = 0, height = 0;
            const int32_t status = maps->OpenImage(texture, &width, &height);
            log.push_back("open " + std::to_string(status) + " " + std::to_string(width) + " x " +
                          std::to_string(height));
        };
        open();
        char name[kMapEntryNameSize] = {};
        log.push_back("name " + std::to_string(maps->ImageName(name, sizeof name)) + " " + name);
        auto read = [&](int32_t x, int32_t y, int32_t w, int32_t h) {
            std::vector<uint8_t> bytes(static_cast<size_t>(std::max(w * h * 3, 0)), 0);
            const int32_t status = maps->ReadImagePixels(x, y, w, h, bytes.data());
            std::string line = "read " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) +
                               " x " + std::to_string(h) + ": " + std::to_string(status);
            for (const uint8_t b : bytes) line += " " + std::to_string(b);
            log.push_back(line);
        };
        read(0, 0, 1, 1);
        read(63, 0, 1, 1);
        read(0, 63, 1, 1);
        read(62, 62, 2, 2);
        read(62, 62, 3, 1);
        log.push_back("free " + std::to_string(maps->FreeMaps()));
        open();
        read(0, 0, 1, 1);
        suite->CloseSceneInterface();
    };
    EXPECT_EQ(CallWrite(record), 0);

    EXPECT_EQ(log, (std::vector<std::string>{
                       "texture 2",
                       "limit 0",
                       "load 0",
                       "open 0 64 x 64",
                       "name 0 Runtime\\textures\\board.bmp",
                       "read 0 0 1 x 1: 0 200 10 20",
                       "read 63 0 1 x 1: 0 30 210 40",
                       "read 0 63 1 x 1: 0 50 60 220",
                       "read 62 62 2 x 2: 0 250 240 230 250 240 230 250 240 230 250 240 230",
                       "read 62 62 3 x 1: -1 0 0 0 0 0 0 0 0 0",
                       "free 0",
                       "open 0 1 x 1",
                       "read 0 0 1 x 1: 0 255 255 255",
                   }));
}

#ifdef VORIZ_SAMPLE_DATA
// The sample scene (two props and a figure of 10 body parts, 8 vertices
// each) exported whole: 2 + 10 objects with one per body part, 2 + 1 with
// figure grouping; every triangle's vertices lie in its own object's
// range, its normals are its vertices, its texture indices lie in their
// array and its material number names an entry.
TEST_F(SampleSceneTest, TheSampleExportsWithinItsArrays) {
    scene_->scene->SetAllActorsMarked(true);
    GetSceneState().CurrentScene = scene_->scene;
    const auto& suite = *static_cast<const ThreeDFileFormatSuite*>(FindSuite("AI 3D File Format Suite", 4));
    for (const int16_t perActor : {int16_t{1}, int16_t{0}}) {
        SCOPED_TRACE(perActor ? "one object per body part" : "one object per figure");
        SetObjectPerActor(perActor);
        ExportHeader header{};
        header.ownMaterials = 1;
        ASSERT_EQ(suite.BeginSceneExport(&header), 0);
        int16_t objects = 0, materials = 0;
        suite.GetObjectCount(&objects);
        suite.GetMaterialCount(&materials);
        EXPECT_EQ(objects, perActor ? 12 : 3);
        ObjectCounts totals{};
        suite.GetObjectCounts(0, &totals);
        std::vector<int32_t> firstVertex(static_cast<size_t>(objects) + 2, 0);
        for (int16_t o = 1; o <= objects; ++o) {
            ObjectCounts c{};
            suite.GetObjectCounts(o, &c);
            firstVertex[static_cast<size_t>(o) + 1] = firstVertex[static_cast<size_t>(o)] + c.vertices;
        }
        for (int32_t i = 0; i < totals.polygons; ++i) {
            TriangleIndexRecord t{};
            ASSERT_EQ(suite.GetTriangleIndices(i, &t), 0);
            ASSERT_GE(t.object, 1);
            ASSERT_LE(t.object, objects);
            EXPECT_GE(t.material, 1);
            EXPECT_LE(t.material, materials);
            for (int k = 0; k < 3; ++k) {
                ASSERT_GE(t.vertices[k], firstVertex[static_cast<size_t>(t.object)]) << "triangle " << i;
                ASSERT_LT(t.vertices[k], firstVertex[static_cast<size_t>(t.object) + 1]) << "triangle " << i;
                EXPECT_EQ(t.normals[k], t.vertices[k]);
                EXPECT_GE(t.texCoords[k], 0);
                EXPECT_LT(t.texCoords[k], std::max(totals.texCoords, 1));
            }
        }
        EXPECT_EQ(totals.vertices, firstVertex.back()) << "the objects' vertices make the total";
        suite.EndSceneExport();
    }
}
#endif

}  // namespace
