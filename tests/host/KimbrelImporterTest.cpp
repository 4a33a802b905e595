#include "host/KimbrelImporter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/fileio/FileIoState.h"
#include "engine/math/MathStateTesting.h"
#include "engine/port/DynArray.h"
#include "host/LoadedSceneCache.h"
#include "host/ModuleResources.h"
#include "host/VorizSceneInterface.h"
#include "host/VorizSceneReader.h"
#include "platform/host/GSUSInfo.h"
#include "platform/host/HostProgram.h"
#include "platform/host/HostTesting.h"
#include "platform/quillon/VorizMesh.h"
#include "platform/quillon/VorizMeshTesting.h"
#include "platform/win32/Win32MemoryTesting.h"
#include "tests/host/HostSceneTestSupport.h"
#include "tests/host/ScriptedHostUi.h"

#ifdef VORIZ_SAMPLE_DATA
namespace {

using Voriz::KimbrelImporter;
using Voriz::VorizMesh;

constexpr uint32_t kStartEdit = 1002;
constexpr uint32_t kEndEdit = 1003;
constexpr uint32_t kStatisticsEdit = 1004;

// Imports through the module's importer, linked in, with its resources
// registered as a module's, over a copy of the sample Voriz folder (T:\Voriz)
// and two scenes: the sample (T:\Wave.pz3, 30 frames) and the same scene of
// 10 frames (T:\Wave10.pz3).
class ImporterTest : public LinkedSampleTest {
protected:
    void SetUp() override {
        LinkedSampleTest::SetUp();
        if (HasFatalFailure()) return;
        std::ifstream in(folder_->Host("Wave.pz3"), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string scene = text.str();
        const size_t at = scene.find("numFrames 30");
        ASSERT_NE(at, std::string::npos);
        scene.replace(at, 12, "numFrames 10");
        std::ofstream(folder_->Host("Wave10.pz3"), std::ios::binary) << scene;
        // The same scene cut short inside the hat's section.
        const size_t hat = scene.find("prop hat\n\t{\n\tname");
        ASSERT_NE(hat, std::string::npos);
        std::ofstream(folder_->Host("Cut.pz3"), std::ios::binary) << scene.substr(0, hat + 40);

        QuillonResetStateForTesting();
        QuillonRecordTrackCalls(true);
    }
    void TearDown() override {
        objects_.shut_down();
        QuillonResetStateForTesting();
        LinkedSampleTest::TearDown();
    }

    // The imported mesh, or null when nothing was inserted.
    VorizMesh* Import(const char* file) {
        KimbrelImporter importer;
        importer.import_file(file, objects_);
        if (objects_.count == 0) return nullptr;
        auto* object = static_cast<GRTTIObject*>(objects_.at(objects_.count - 1));
        return static_cast<VorizMesh*>(object->cast_to_(VorizMesh::gTypeInfo_));
    }
    // The frames dialog answered with start and end, the tree with OK.
    void Frames(long start, long end) {
        ui_.dialogScripts.push_back(
            TypeAndConfirm({{kStartEdit, std::to_string(start)}, {kEndEdit, std::to_string(end)}}));
        ui_.dialogScripts.push_back(Press(IDOK));
    }
    // The loaded scene, or null.
    static Scene* LoadedScene() {
        LoadedSceneCache& cache = TheLoadedSceneCache();
        return cache.count ? cache.Entry(0)->sceneInterface->scene : nullptr;
    }
    static Actor* Ball() { return LoadedScene() ? LoadedScene()->FindActorByName("ball") : nullptr; }

    GCollection objects_{4, 4, 1};
};

std::vector<long> KeyFrames(VorizMesh* mesh) {
    std::vector<long> frames;
    if (mesh)
        for (const auto& key : mesh->vertex_track().keys()) frames.push_back(key.frame);
    return frames;
}

// The sample with a prop "stray" more (the ball's OBJ, 6 vertices, under
// UNIVERSE), written as T:\name; with listed, an "addActor stray" line adds
// it.
void WriteSampleWithStray(const Win32TestFolder& folder, const char* name, bool listed) {
    std::ifstream in(folder.Host("Wave.pz3"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string scene = text.str();
    const size_t doc = scene.find("doc\n");
    ASSERT_NE(doc, std::string::npos);
    scene.insert(doc, "prop stray\n\t{\n\tstorageOffset 0 0 0\n\tobjFileGeom 0 0 :Runtime:Geometries:Sample:Ball.obj\n"
                      "\t}\nprop stray\n\t{\n\tname Stray\n\ton\n\tbend 1\n\thidden 0\n\tparent UNIVERSE\n\t}\n");
    if (listed) {
        const size_t hat = scene.find("\taddActor hat\n");
        ASSERT_NE(hat, std::string::npos);
        scene.insert(hat, "\taddActor stray\n");
    }
    std::ofstream(folder.Host(name), std::ios::binary) << scene;
}

// A prop that the file reads but that no "addActor" line adds is not part
// of the scene: neither the object tree nor the mesh has it. With its line
// the same prop is imported.
TEST_F(ImporterTest, APropNoLineAddsIsNeitherInTheTreeNorInTheMesh) {
    WriteSampleWithStray(*folder_, "Stray.pz3", false);
    WriteSampleWithStray(*folder_, "Listed.pz3", true);
    struct Case {
        const char* file;
        bool offered;
        long vertices;  // the sample's 91, and the stray's 6 when it is imported
    } cases[] = {{"T:\\Stray.pz3", false, 91}, {"T:\\Listed.pz3", true, 91 + 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> offered;
        ui_.dialogScripts.push_back(Press(IDOK));
        ui_.dialogScripts.push_back([&offered](CDialog& dialog) {
            for (HostTreeItem* item : TreeItems(dialog)) offered.push_back(item->text);
            dialog.PressButton(IDOK);
        });
        VorizMesh* mesh = Import(c.file);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->vertexCount, c.vertices);
        EXPECT_NE(std::find(offered.begin(), offered.end(), "Ball"), offered.end());
        EXPECT_EQ(std::find(offered.begin(), offered.end(), "Stray") != offered.end(), c.offered);
    }
}

// What the user does and what the import should do, case by case, on the
// ten-frame scene unless a file is given.
struct ImportCase {
    const char* label;
    const char* file = "T:\\Wave10.pz3";
    bool ratioCancelled = false;
    long start = 0;  // with end: the frames typed; 0 keeps what the dialog shows
    long end = 0;
    int32_t dialogsAccepted = 2;        // 0: the frames dialog cancelled; 1: the tree's
    const char* refuseKeyAt = nullptr;  // information text before which a key is refused; "" the first key
    int32_t keyAnswer = IDOK;
    const char* ballOffAt = nullptr;  // information texts at which the ball goes off and on again
    const char* ballOnAt = nullptr;
    bool firstBuildFails = false;  // the scene cannot go to a frame until a box is shown
    // Expected.
    bool inserted = false;
    const char* trackCalls = "";
    std::vector<long> keys = {};
    std::vector<std::string> infos = {};
    std::vector<UiCall> boxes = {};  // a text ending in '*' is a prefix
    int32_t dialogs = 2;
};

TEST_F(ImporterTest, EachWayAnImportEnds) {
    const std::string question = "Can't insert key frame of VorizMesh.";
    const std::vector<ImportCase> cases = {
        {.label = "ratio question cancelled", .ratioCancelled = true, .dialogs = 0},
        {.label = "start equal to end",
         .start = 4,
         .end = 4,
         .inserted = true,
         .trackCalls = "prepare first 3",
         .keys = {3}},
        {.label = "first frame 1: no prepare",
         .start = 1,
         .end = 2,
         .inserted = true,
         .trackCalls = "first 0 key 1",
         .keys = {0, 1},
         .infos = {"T:\\Wave10.pz3#2"}},
        {.label = "frames 3 to 5",
         .start = 3,
         .end = 5,
         .inserted = true,
         .trackCalls = "prepare first 2 key 3 key 4",
         .keys = {2, 3, 4},
         .infos = {"T:\\Wave10.pz3#4", "T:\\Wave10.pz3#5"}},
        {.label = "the whole range as the dialog offers it",
         .inserted = true,
         .trackCalls = "first 0 key 1 key 2 key 3 key 4 key 5 key 6 key 7 key 8 key 9",
         .keys = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         .infos = {"T:\\Wave10.pz3#2", "T:\\Wave10.pz3#3", "T:\\Wave10.pz3#4", "T:\\Wave10.pz3#5", "T:\\Wave10.pz3#6",
                   "T:\\Wave10.pz3#7", "T:\\Wave10.pz3#8", "T:\\Wave10.pz3#9", "T:\\Wave10.pz3#10"}},
        {.label = "an update fails in mid-range: only that frame's key is lost",
         .start = 3,
         .end = 5,
         .ballOffAt = "T:\\Wave10.pz3#4",
         .ballOnAt = "T:\\Wave10.pz3#5",
         .inserted = true,
         .trackCalls = "prepare first 2 key 4",
         .keys = {2, 4},
         .infos = {"T:\\Wave10.pz3#4", "T:\\Wave10.pz3#5"},
         .boxes = {{"box", kHostStyleError, "Can't load 'T:\\Wave10.pz3#3': invalid count of geometric vertices."}}},
        {.label = "a further key refused, answered 1: the import goes on",
         .start = 3,
         .end = 5,
         .refuseKeyAt = "T:\\Wave10.pz3#4",
         .keyAnswer = 1,
         .inserted = true,
         .trackCalls = "prepare first 2 key 3 key 4",
         .keys = {2, 4},
         .infos = {"T:\\Wave10.pz3#4", "T:\\Wave10.pz3#5"},
         .boxes = {{"box", kHostStyleQuestion, question}}},
        {.label = "a further key refused, answered otherwise: the mesh is deleted",
         .start = 3,
         .end = 5,
         .refuseKeyAt = "T:\\Wave10.pz3#4",
         .keyAnswer = IDCANCEL,
         .trackCalls = "prepare first 2 key 3",
         .infos = {"T:\\Wave10.pz3#4"},
         .boxes = {{"box", kHostStyleQuestion, question}}},
        {.label = "the first key refused, answered otherwise",
         .start = 3,
         .end = 5,
         .refuseKeyAt = "",
         .keyAnswer = IDCANCEL,
         .trackCalls = "prepare first 2",
         .boxes = {{"box", kHostStyleQuestion, question}}},
        {.label = "a key refused at the last frame, answered 1",
         .start = 1,
         .end = 2,
         .refuseKeyAt = "T:\\Wave10.pz3#2",
         .keyAnswer = 1,
         .inserted = true,
         .trackCalls = "first 0 key 1",
         .keys = {0},
         .infos = {"T:\\Wave10.pz3#2"},
         .boxes = {{"box", kHostStyleQuestion, question}}},
        {.label = "the first frame cannot be built: the mesh is deleted",
         .start = 3,
         .end = 5,
         .firstBuildFails = true,
         .boxes = {{"box", kHostStyleError, "Can't enumerate Voriz geometries at 'T:\\Wave10.pz3': -1"}}},
        // The engine's own report reaches the host as information.
        {.label = "an unreadable file",
         .file = "T:\\Missing.pz3",
         .infos = {"The file T:\\Missing.pz3 could not be opened."},
         .boxes = {{"box", kHostStyleError, "Can't open Voriz file 'T:\\Missing.pz3': *"}},
         .dialogs = 0},
        // A scene file cut short (inside the hat's section, before the doc
        // block) is no scene: the engine's report, the open failure with the
        // reader's status (-1), no dialog and no mesh.
        {.label = "a scene file cut short",
         .file = "T:\\Cut.pz3",
         .infos = {"This is not a whole Voriz scene file: a block does not begin with \"{\" or ends before its \"}\"."},
         .boxes = {{"box", kHostStyleError, "Can't open Voriz file 'T:\\Cut.pz3': -1"}},
         .dialogs = 0},
        {.label = "an empty file name",
         .file = "",
         .boxes = {{"box", kHostStyleError, "Can't enumerate Voriz scene at '': -1024"}},
         .dialogs = 0},
        {.label = "the frames dialog cancelled", .dialogsAccepted = 0, .dialogs = 1},
        {.label = "the tree dialog cancelled", .dialogsAccepted = 1},
    };
    for (const ImportCase& c : cases) {
        SCOPED_TRACE(c.label);
        ui_ = ScriptedHostUi();
        QuillonRecordTrackCalls(true);
        objects_.shut_down();
        if (c.ratioCancelled) ui_.ratio.reset();
        ui_.boxAnswers = {c.keyAnswer};
        ScriptedHostUi::DialogScript frames =
            c.start ? TypeAndConfirm({{kStartEdit, std::to_string(c.start)}, {kEndEdit, std::to_string(c.end)}})
                    : Press(IDOK);
        ui_.dialogScripts.push_back(c.dialogsAccepted >= 1 ? frames : Press(IDCANCEL));
        MovieInfo* movie = nullptr;
        ui_.dialogScripts.push_back([&](CDialog& dialog) {
            if (c.refuseKeyAt && !*c.refuseKeyAt) QuillonFailNextKey();
            if (c.firstBuildFails) std::swap(movie, LoadedScene()->movieInfo);
            if (c.dialogsAccepted >= 2) dialog.PressButton(IDOK);
        });
        ui_.onBox = [&](const std::string&) {
            if (movie) std::swap(movie, LoadedScene()->movieInfo);
        };
        ui_.onInfo = [&](const std::string& text) {
            if (c.refuseKeyAt && text == c.refuseKeyAt) QuillonFailNextKey();
            if (c.ballOffAt && text == c.ballOffAt) Ball()->SetOn(false);
            if (c.ballOnAt && text == c.ballOnAt) Ball()->SetOn(true);
        };

        VorizMesh* mesh = Import(c.file);

        EXPECT_EQ(mesh != nullptr, c.inserted);
        EXPECT_EQ(objects_.count, c.inserted ? 1 : 0);
        EXPECT_EQ(QuillonTrackCalls(), c.trackCalls);
        EXPECT_EQ(KeyFrames(mesh), c.keys);
        std::vector<std::string> infos;
        for (const UiCall& call : ui_.Calls("info")) infos.push_back(call.text);
        EXPECT_EQ(infos, c.infos);
        const std::vector<UiCall> boxes = ui_.Calls("box");
        ASSERT_EQ(boxes.size(), c.boxes.size()) << ::testing::PrintToString(boxes);
        for (size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_EQ(boxes[i].style, c.boxes[i].style);
            const std::string& expected = c.boxes[i].text;
            if (!expected.empty() && expected.back() == '*')
                EXPECT_EQ(boxes[i].text.substr(0, expected.size() - 1), expected.substr(0, expected.size() - 1));
            else
                EXPECT_EQ(boxes[i].text, expected);
        }
        EXPECT_EQ(ui_.Calls("dialog").size(), static_cast<size_t>(c.dialogs));
        const std::vector<std::string> kinds = ui_.Kinds();
        ASSERT_FALSE(kinds.empty());
        EXPECT_EQ(kinds.front(), "ratio");
        if (c.ratioCancelled) {
            EXPECT_EQ(kinds.size(), 1u) << "no wait cursor, no file access, no message";
        } else {
            ASSERT_GE(kinds.size(), 3u);
            EXPECT_EQ(kinds[1], "wait on");
            EXPECT_EQ(kinds.back(), "wait off") << "the wait cursor stays on to the very end";
        }
        EXPECT_TRUE(ui_.Calls("file box").empty());
        EXPECT_EQ(TheLoadedSceneCache().count, 0) << "the scene is given back";
        if (Ball()) Ball()->SetOn(true);
    }
}

TEST_F(ImporterTest, WhatTheDialogsShow) {
    Frames(1, 10);
    ASSERT_NE(Import("T:\\Wave10.pz3"), nullptr);
    ASSERT_EQ(ui_.dialogs.size(), 2u);
    const DialogSnapshot& frames = ui_.dialogs[0];
    EXPECT_EQ(frames.templateId, kDialogImportOptions);
    EXPECT_EQ(frames.caption, "Voriz Import");
    EXPECT_EQ(frames.Find(kStartEdit)->text, "1");
    EXPECT_EQ(frames.Find(kEndEdit)->text, "10");
    EXPECT_EQ(frames.Find(1009)->check, 1) << "rotate model starts ticked";
    // One statistic per line.
    std::vector<std::string> lines;
    const std::string statistics = frames.Find(kStatisticsEdit)->text;
    for (size_t from = 0;;) {
        const size_t at = statistics.find("\r\n", from);
        lines.push_back(statistics.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + 2;
    }
    ASSERT_EQ(lines.size(), 11u) << statistics;
    EXPECT_EQ(lines[0].substr(lines[0].size() - 4), " ms.");
    EXPECT_EQ(lines[2], "Frames: 10");
    EXPECT_EQ(lines[4], "Figures: 1");

    const DialogSnapshot& tree = ui_.dialogs[1];
    EXPECT_EQ(tree.templateId, kDialogSelection);
    ASSERT_FALSE(tree.tree.empty());
    for (const TreeItemSnapshot& item : tree.tree) EXPECT_NE(item.state & TVIS_SELECTED, 0u) << item.text;
}

TEST_F(ImporterTest, TheMeshIsLabelledScaledAndShownAtTheMovieFrame) {
    ui_.ratio = 2.0;
    MovieController::gGlobalController.set_current_frame(7);
    Frames(6, 9);
    VorizMesh* mesh = Import("T:\\Wave.pz3");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->label(), "Wave.pz3") << "the name without its folder";
    EXPECT_EQ(GSUSInfo::InputScale(), 2.0) << "the ratio becomes the input scale";
    const auto& keys = mesh->vertex_track().keys();
    ASSERT_EQ(KeyFrames(mesh), (std::vector<long>{5, 6, 7, 8}));
    const auto& shown = keys[2].vertices;
    ASSERT_EQ(static_cast<long>(shown.size()), mesh->vertexCount);
    size_t differing = 0, moved = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        const Vector3D& v = mesh->vertices[static_cast<long>(i)];
        if (v.x != shown[i].x || v.y != shown[i].y || v.z != shown[i].z) ++differing;
        if (shown[i].x != keys[3].vertices[i].x) ++moved;
    }
    EXPECT_EQ(differing, 0u) << "the mesh shows the key of the movie's frame";
    EXPECT_NE(moved, 0u) << "the frames differ, so no other key would do";
}

// The entry of the imported mesh whose label ends in name, or null.
MatEntry* EntryLabelled(VorizMesh* mesh, const std::string& name) {
    EmulatedMaterial3DS* native = mesh ? mesh->native_material() : nullptr;
    for (long i = 0; native && i < native->entryCount(); ++i) {
        const std::string label = native->get_entry(i)->label;
        if (label.size() >= name.size() && label.compare(label.size() - name.size(), name.size(), name) == 0)
            return static_cast<MatEntry*>(native->get_entry(i)->cast_to_(MatEntry::gTypeInfo_));
    }
    return nullptr;
}

// The sample with the ball's texture and bump map both naming Gone.bmp,
// which the Voriz folder lacks, and the hat's texture map naming Shirt.bmp,
// which it has. The import succeeds with the sample's mesh (91 vertices,
// 134 triangles, 5 entries: nothing but map names changed); the hat's entry
// gets the picture. The ball's entry names the file the host was given and
// has no picture, and the host is told once (the same file twice in one
// material). Its name: the stored path Runtime\textures\Sample\Gone.bmp
// already holds the textures folder, so no candidate adds it, and the folder
// T:\Voriz with a separator goes before it; no candidate exists, so the
// first one is the name.
TEST_F(ImporterTest, AMissingMapPictureIsToldOnceAndAPresentOneAttached) {
    std::ifstream in(folder_->Host("Wave.pz3"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string scene = text.str();
    const std::string none = "textureMap NO_MAP\n\t\tbumpMap NO_MAP";
    const size_t ball = scene.find(none, scene.find("material ballRed"));
    ASSERT_NE(ball, std::string::npos);
    scene.replace(ball, none.size(),
                  "textureMap \":Runtime:textures:Sample:Gone.bmp\"\n \t\t\t\t0 0 \n"
                  "\t\tbumpMap \":Runtime:textures:Sample:Gone.bmp\"\n \t\t\t\t0 0 ");
    const size_t hat = scene.find("textureMap NO_MAP", scene.find("material hatFelt"));
    ASSERT_NE(hat, std::string::npos);
    scene.replace(hat, 17, "textureMap \":Runtime:textures:Sample:Shirt.bmp\"\n \t\t\t\t0 0 ");
    std::ofstream(folder_->Host("Maps.pz3"), std::ios::binary) << scene;

    Frames(1, 1);
    VorizMesh* mesh = Import("T:\\Maps.pz3");
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(ui_.Calls("box").empty());
    std::vector<std::string> infos;
    for (const UiCall& call : ui_.Calls("info")) infos.push_back(call.text);
    const std::string gone = "T:\\Voriz\\Runtime\\textures\\Sample\\Gone.bmp";
    EXPECT_EQ(infos, (std::vector<std::string>{"Can't load map picture '" + gone + "': file not found."}));
    EXPECT_EQ(mesh->vertexCount, 91);
    EXPECT_EQ(mesh->faceCount, 134);
    ASSERT_NE(mesh->native_material(), nullptr);
    EXPECT_EQ(mesh->native_material()->entryCount(), 5);
    MatEntry* hatFelt = EntryLabelled(mesh, " / hatFelt");
    MatEntry* ballRed = EntryLabelled(mesh, " / ballRed");
    ASSERT_NE(hatFelt, nullptr);
    ASSERT_NE(ballRed, nullptr);
    EXPECT_STREQ(hatFelt->textureMap.location.file().str, "T:\\Voriz\\Runtime\\textures\\Sample\\Shirt.bmp");
    EXPECT_NE(hatFelt->textureMap.location.get_map(), nullptr) << "the present picture is attached";
    EXPECT_EQ(std::string(ballRed->textureMap.location.file().str), gone);
    EXPECT_EQ(std::string(ballRed->bumpMap.location.file().str), gone);
    EXPECT_EQ(ballRed->textureMap.location.get_map(), nullptr) << "the material goes on without the picture";
    EXPECT_EQ(ballRed->bumpMap.location.get_map(), nullptr);
}

// A reader of its own holds the scene across the import, so that every key
// can be compared with a fresh build at its frame.
class SampleImportTest : public ImporterTest {
protected:
    void SetUp() override {
        ImporterTest::SetUp();
        ASSERT_TRUE(fresh_.Open(GFile("T:\\Wave.pz3"))) << fresh_.errorText.str;
        fresh_.scale = 2.0;
        fresh_.rotateModel = true;
        ui_.ratio = 2.0;
    }
    void TearDown() override {
        fresh_.Close();
        ImporterTest::TearDown();
    }
    // Each key's vertices against the build of its frame, without the
    // vertices of the object left out.
    void ExpectKeysAreFreshBuilds(VorizMesh* mesh, uint32_t leftOut) {
        const auto& keys = mesh->vertex_track().keys();
        ASSERT_EQ(keys.size(), 30u);
        for (size_t k = 0; k < keys.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(keys[k].frame, static_cast<long>(k));
            Emulated3DSMesh built;
            ASSERT_TRUE(fresh_.Build(static_cast<float>(k), &built)) << fresh_.errorText.str;
            std::vector<Vector3D> expected;
            long at = 0;
            for (const CollectedObject& object : fresh_.builtObjects) {
                for (long i = 0; i < object.vertexCount; ++i, ++at)
                    if (object.id != leftOut) expected.push_back(built.vertices[at]);
            }
            ASSERT_EQ(at, built.vertexCount);
            ASSERT_EQ(keys[k].vertices.size(), expected.size());
            size_t differing = 0;
            for (size_t i = 0; i < expected.size(); ++i) {
                const Vector3D& v = keys[k].vertices[i];
                if (v.x != expected[i].x || v.y != expected[i].y || v.z != expected[i].z) ++differing;
            }
            EXPECT_EQ(differing, 0u);
        }
    }

    VorizSceneReader fresh_;
};

TEST_F(SampleImportTest, EveryFrameOfTheSample) {
    ui_.dialogScripts = {Press(IDOK), Press(IDOK)};
    VorizMesh* mesh = Import("T:\\Wave.pz3");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(ui_.dialogs[0].Find(kEndEdit)->text, "30");
    EXPECT_EQ(mesh->vertexCount, 91);
    EXPECT_EQ(mesh->faceCount, 134);
    ASSERT_NE(mesh->native_material(), nullptr);
    EXPECT_EQ(mesh->native_material()->entryCount(), 5);
    ExpectKeysAreFreshBuilds(mesh, 0);
    const auto& keys = mesh->vertex_track().keys();
    EXPECT_NE(keys[0].vertices[0].x, keys[14].vertices[0].x) << "the scene moves over its frames";
    EXPECT_TRUE(ui_.Calls("box").empty());
    ASSERT_EQ(TheLoadedSceneCache().count, 1);
    EXPECT_EQ(TheLoadedSceneCache().Entry(0)->users, 1) << "only the test's own reader holds the scene";
}

TEST_F(SampleImportTest, TheBallUnticked) {
    ui_.dialogScripts.push_back(Press(IDOK));
    ui_.dialogScripts.push_back([](CDialog& dialog) {
        for (HostTreeItem* item : TreeItems(dialog))
            if (item->text == "Ball") item->state &= ~TVIS_SELECTED;
        dialog.PressButton(IDOK);
    });
    VorizMesh* mesh = Import("T:\\Wave.pz3");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->vertexCount, 91 - 6);
    Emulated3DSMesh probe;
    ASSERT_TRUE(fresh_.Build(0.0f, &probe));
    uint32_t ball = 0;  // the one object of 6 vertices
    for (const CollectedObject& object : fresh_.builtObjects)
        if (object.vertexCount == 6) ball = object.id;
    ASSERT_NE(ball, 0u);
    ExpectKeysAreFreshBuilds(mesh, ball);
}

// What one import left behind, for comparing imports: the boxes, the mesh
// (counts, faces, materials, every key's vertices) and the statistics the
// frames dialog showed, without the load time.
struct ImportOutcome {
    std::vector<UiCall> boxes;
    bool inserted = false;
    std::vector<long> counts;
    std::vector<long> faces;  // vertex, texture and normal indices, then the material
    std::vector<double> keys;
    std::string statistics;

    bool operator==(const ImportOutcome&) const = default;
};

// Fails the array allocation after the next succeeding ones (returning
// null, as a full heap does), once; counts every allocation meanwhile.
struct CountingArrays {
    static inline ArrayAllocator plain;
    static inline long before = -1;  // negative: none fails
    static inline long made = 0;

    static bool Grant() {
        ++made;
        if (before < 0) return true;
        return before-- != 0;
    }
    static void* Alloc(size_t bytes) { return Grant() ? plain.Alloc(bytes) : nullptr; }
    static void* Calloc(size_t count, size_t size) { return Grant() ? plain.Calloc(count, size) : nullptr; }
    static void* Realloc(void* block, size_t bytes) { return Grant() ? plain.Realloc(block, bytes) : nullptr; }
};

// A failure in the middle of an import (an allocation of the read, an array
// of the host mesh) fails that import with a box and inserts nothing, and
// leaves the engine as usable as before: the next import of the sample in
// the same process gives what the first one gave, and nothing a read raises
// is left raised.
class FailedImportTest : public ImporterTest {
protected:
    void SetUp() override {
        ImporterTest::SetUp();
        ASSERT_EQ(TheLoadedSceneCache().universe->Select(), 0);  // its records are the ones a read uses
        SetArrayAllocator(nullptr, &CountingArrays::plain);
        ArrayAllocator counting = CountingArrays::plain;
        counting.Alloc = CountingArrays::Alloc;
        counting.Calloc = CountingArrays::Calloc;
        counting.Realloc = CountingArrays::Realloc;
        SetArrayAllocator(&counting, nullptr);
        CountingArrays::before = -1;
    }
    void TearDown() override {
        ASSERT_EQ(TheLoadedSceneCache().universe->Select(), 0);
        SetArrayAllocator(&CountingArrays::plain, nullptr);
        Win32FailGlobalAllocations(0);
        HostFailMeshArrayForTesting(-1);
        ImporterTest::TearDown();
    }

    // Imports the ten-frame scene over its whole range.
    ImportOutcome ImportWave10() {
        ui_ = ScriptedHostUi();
        ui_.dialogScripts = {Press(IDOK), [this](CDialog& tree) {
                                 const std::function<void(CDialog&)> fail = std::move(treeFailure_);
                                 treeFailure_ = nullptr;
                                 if (fail) fail(tree);
                                 tree.PressButton(IDOK);
                             }};
        objects_.shut_down();
        ImportOutcome outcome;
        VorizMesh* mesh = Import("T:\\Wave10.pz3");
        outcome.boxes = ui_.Calls("box");
        outcome.inserted = mesh != nullptr;
        if (!ui_.dialogs.empty()) {
            const std::string shown = ui_.dialogs[0].Find(kStatisticsEdit)->text;
            outcome.statistics = shown.substr(shown.find("\r\n"));
        }
        if (!mesh) return outcome;
        outcome.counts = {mesh->vertexCount, mesh->faceCount, mesh->texvertCount, mesh->normalsCount,
                          mesh->native_material() ? mesh->native_material()->entryCount() : -1};
        for (long f = 0; f < mesh->faceCount; ++f) {
            for (const MeshFace* face : {mesh->faces, mesh->texFaces, mesh->normalFaces})
                outcome.faces.insert(outcome.faces.end(), face[f].index, face[f].index + 3);
            outcome.faces.push_back(mesh->faceMaterials[f]);
        }
        for (const auto& key : mesh->vertex_track().keys()) {
            outcome.keys.push_back(static_cast<double>(key.frame));
            for (const Vector3D& v : key.vertices) outcome.keys.insert(outcome.keys.end(), {v.x, v.y, v.z});
        }
        return outcome;
    }
    // Nothing that a read or a build raises is left raised.
    void ExpectNothingRaised() {
        ASSERT_EQ(TheLoadedSceneCache().universe->Select(), 0);
        const FileIoState& io = GetFileIoState();
        EXPECT_EQ(io.SceneLoadingFlag, 0);
        EXPECT_EQ(io.UniverseReadingFlag, 0);
        EXPECT_EQ(io.includeChain, nullptr);
        EXPECT_EQ(io.includeDepth, 0);
        EXPECT_EQ(io.SceneFileOptions, kReaderOptionsIdle);
        EXPECT_EQ(OutOfMemoryFlag(), 0);
        EXPECT_EQ(TheLoadedSceneCache().count, 0) << "the scene is given back";
        EXPECT_EQ(ui_.Kinds().back(), "wait off");
    }

    // What happens to the tree dialog of the next import while it is open.
    std::function<void(CDialog&)> treeFailure_;
};

TEST_F(FailedImportTest, TheNextImportIsAsInAFreshProcess) {
    const ImportOutcome fresh = ImportWave10();
    ASSERT_TRUE(fresh.inserted);
    ASSERT_TRUE(fresh.boxes.empty());
    ASSERT_EQ(fresh.counts[0], 91);
    ASSERT_EQ(fresh.keys.size(), 10u * (1u + 3u * 91u));
    // The arrays of an import after the first (which also fills the
    // geometry caches).
    const long arraysBefore = CountingArrays::made;
    ASSERT_TRUE(ImportWave10() == fresh);
    const long arraysOfAnImport = CountingArrays::made - arraysBefore;
    ASSERT_GT(arraysOfAnImport, 100);

    struct Case {
        std::string label;
        std::function<void()> arm;  // makes the failure happen in the next import
        const char* box;            // the end of the failure's box when it must fail
    };
    const std::string readFailed = "Can't open Voriz file 'T:\\Wave10.pz3': ";
    const std::string buildFailed = "Can't enumerate Voriz geometries at 'T:\\Wave10.pz3': ";
    std::vector<Case> cases;
    // The port memory of the read, from its first allocations on (the
    // import's last global allocation is found by the sweep below).
    for (uint32_t granted = 0; granted < 4096; granted = granted * 2 + 1)
        cases.push_back({"port memory refused after " + std::to_string(granted),
                         [granted] { Win32FailGlobalAllocations(1, granted); }, nullptr});
    // Arrays, over the read and the build.
    for (long granted : {0L, 7L, 50L, arraysOfAnImport / 4, arraysOfAnImport / 2, arraysOfAnImport - 40})
        cases.push_back({"arrays refused after " + std::to_string(granted),
                         [granted] { CountingArrays::before = granted; }, nullptr});
    // The host mesh's arrays: vertices, the four face arrays, texture
    // vertices, normals (the sample has no smoothing masks).
    for (long granted = 0; granted < 7; ++granted)
        cases.push_back({"mesh array " + std::to_string(granted) + " throws",
                         [granted] { HostFailMeshArrayForTesting(granted); }, "-1024"});
    // The mesh's material, made by the build, cannot be attached to it.
    cases.push_back({"the material's attachment throws", [] { HostFailShaderAttachForTesting(0); }, "-1024"});

    // The dialogs: a handler of the module that caught an exception ends its
    // dialog with the exception's status; the host's user interface throws.
    cases.push_back({"a handler of the tree dialog failed",
                     [this] { treeFailure_ = [](CDialog& tree) { tree.EndDialog(kEngineExceptionStatus); }; },
                     "-1024"});
    cases.push_back({"the user interface throws in the tree dialog",
                     [this] { treeFailure_ = [](CDialog&) { throw std::bad_alloc(); }; }, "-1024"});

    int readFailures = 0, absorbed = 0;
    bool portMemoryDone = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (portMemoryDone && c.label.rfind("port memory", 0) == 0) continue;
        c.arm();
        const ImportOutcome failed = ImportWave10();
        // A global allocation that fails now was not reached by the import.
        HGLOBAL probe = GlobalAlloc(GMEM_FIXED, 1);
        GlobalFree(probe);
        const bool reached = probe != nullptr && CountingArrays::before < 0;
        Win32FailGlobalAllocations(0);
        CountingArrays::before = -1;
        HostFailMeshArrayForTesting(-1);
        HostFailShaderAttachForTesting(-1);
        ExpectNothingRaised();
        if (!reached) {
            // Past the import's last global allocation: the sweep ends.
            EXPECT_TRUE(failed == fresh);
            ASSERT_EQ(c.label.rfind("port memory", 0), 0u) << "every other failure lies within an import";
            portMemoryDone = true;
            continue;
        }
        if (failed.inserted && !c.box) {
            // A failure the engine works around (a geometry cache that is not
            // written, say) must not change what is imported.
            ++absorbed;
            EXPECT_TRUE(failed == fresh) << ::testing::PrintToString(failed.boxes);
        } else {
            EXPECT_FALSE(failed.inserted);
            ASSERT_EQ(failed.boxes.size(), 1u) << ::testing::PrintToString(failed.boxes);
            const std::string& text = failed.boxes[0].text;
            EXPECT_EQ(failed.boxes[0].style, kHostStyleError);
            const bool read = text.rfind(readFailed, 0) == 0;
            readFailures += read ? 1 : 0;
            EXPECT_TRUE(read || text.rfind(buildFailed, 0) == 0) << text;
            if (c.box) {
                EXPECT_EQ(text, buildFailed + c.box);
            }
        }

        const ImportOutcome again = ImportWave10();
        ExpectNothingRaised();
        EXPECT_TRUE(again == fresh) << ::testing::PrintToString(again.boxes) << again.statistics;
    }
    EXPECT_GE(readFailures, 8) << "most of the allocation failures are the read's; " << absorbed << " absorbed";
}

}  // namespace
#endif
