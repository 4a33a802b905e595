#include "host/VorizSceneReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/fileio/FileIoState.h"
#include "engine/fileio/GeometryCache.h"
#include "engine/math/MathStateTesting.h"
#include "host/EngineReports.h"
#include "host/LoadedSceneCache.h"
#include "host/VorizSceneInterface.h"
#include "platform/host/CWinApp.h"
#include "tests/host/HostSceneTestSupport.h"
#include "tests/host/ScriptedHostUi.h"
#include "platform/host/HostProgram.h"
#include "platform/host/HostTesting.h"
#include "platform/host/HostUi.h"

namespace {

// Readers over the module's one cache; its universe is taken down after
// each test.
class SceneReaderTest : public HostUniverseTest {
protected:
    void TearDown() override {
        LoadedSceneCache& cache = TheLoadedSceneCache();
        delete cache.universe;
        cache.universe = nullptr;
        HostUniverseTest::TearDown();
    }
};

TEST_F(SceneReaderTest, AnEmptyNameOpensNothing) {
    VorizSceneReader reader;
    EXPECT_TRUE(reader.Open(GFile("")));
    EXPECT_EQ(reader.sceneInterface, nullptr);
    EXPECT_EQ(TheLoadedSceneCache().universe, nullptr) << "no universe is started for nothing";
    EXPECT_EQ(reader.SceneStatisticsText(", "), "");
    EXPECT_TRUE(reader.rotateModel);
    EXPECT_EQ(reader.scale, 1.0);
    ObjectTreeItemList items;
    EXPECT_FALSE(reader.EnumerateObjects(&items, kHostObjectOptions));
    EXPECT_EQ(reader.status, -1024);
    EXPECT_EQ(reader.errorText, "Can't enumerate Voriz scene at '': -1024");
}

TEST_F(SceneReaderTest, AMissingFileGivesTextTen) {
    ASSERT_EQ(TheLoadedSceneCache().StartUniverse(GFile("T:\\Voriz")), 0);
    VorizSceneReader reader;
    EXPECT_FALSE(reader.Open(GFile("T:\\Missing.pz3")));
    EXPECT_NE(reader.status, 0);
    EXPECT_EQ(reader.errorText.str, "Can't open Voriz file 'T:\\Missing.pz3': " + std::to_string(reader.status));
    EXPECT_EQ(reader.sceneInterface, nullptr);
    EXPECT_EQ(TheLoadedSceneCache().count, 0);
}

// --- Selection through a scene file -------------------------------------------

// Two props under UNIVERSE whose names give one checksum: prop120 (a
// triangle at x 0 to 1) and prop201 (a quad at x 5 to 6, y 0 to 2).
constexpr char kCollidingPropsScene[] = R"({
version
	{
	number 4.2
	}
movieInfo
	{
	numFrames 1
	currentFrame 0
	framesPerSec 30
	}
actor UNIVERSE
	{
	on
	}
prop prop120
	{
	storageOffset 0 0 0
	geomCustom
		{
		numbVerts 3
		numbTVerts 0
		numbTSets 0
		numbElems 1
		numbSets 3
		v 0 0 0
		v 1 0 0
		v 0 1 0
		f 1 2 3
		}
	}
prop prop201
	{
	storageOffset 0 0 0
	geomCustom
		{
		numbVerts 4
		numbTVerts 0
		numbTSets 0
		numbElems 1
		numbSets 4
		v 5 0 0
		v 6 0 0
		v 6 2 0
		v 5 2 0
		f 1 2 3 4
		}
	}
prop prop120
	{
	name Prop120
	on
	parent UNIVERSE
	endPoint 0 0 0
	origin 0 0 0
	}
prop prop201
	{
	name Prop201
	on
	parent UNIVERSE
	endPoint 0 0 0
	origin 0 0 0
	}
doc
	{
	addActor UNIVERSE
	addActor prop120
	addActor prop201
	rootActor UNIVERSE
	}
}
)";

// The user leaves prop120 out, as "voriz-import --deselect prop120" does.
// The checksums of the two props collide, so before their ids were made
// unique the choice of prop201 also chose prop120. Expected by hand: only
// prop201 is built, its four points as written (scale 1, not turned) and
// its quad as the fan (0 1 2) (0 2 3).
TEST_F(SceneReaderTest, LeavingOutOneOfTwoCollidingPropsBuildsTheOther) {
    MathStateScope math;
    ASSERT_EQ(ComputeObjectId("prop120", "UNIVERSE", nullptr), ComputeObjectId("prop201", "UNIVERSE", nullptr));
    folder_->MakeFile("Pair.pz3", kCollidingPropsScene);
    ASSERT_EQ(TheLoadedSceneCache().StartUniverse(GFile("T:\\Voriz")), 0);
    VorizSceneReader reader;
    ASSERT_TRUE(reader.Open(GFile("T:\\Pair.pz3"))) << reader.errorText.str;
    ObjectTreeItemList items(kTreeItemGrowStep);
    ASSERT_TRUE(reader.EnumerateObjects(&items, kHostObjectOptions)) << reader.errorText.str;
    int32_t props = 0;
    for (long i = 0; i < items.count(); ++i) {
        const std::string name = items[i].name;
        props += name == "prop120" || name == "prop201";
        items[i].selected = name == "prop120" ? 0 : 1;
    }
    ASSERT_EQ(props, 2);
    ApplySelection(items, reader.collector.selection);
    reader.collector.excludeFlag = 0;
    reader.scale = 1.0;
    reader.rotateModel = false;
    Emulated3DSMesh mesh;
    ASSERT_TRUE(reader.Build(0.0f, &mesh)) << reader.errorText.str;
    ASSERT_EQ(mesh.vertexCount, 4);
    const double expected[4][3] = {{5, 0, 0}, {6, 0, 0}, {6, 2, 0}, {5, 2, 0}};
    for (long i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mesh.vertices[i].x, expected[i][0]);
        EXPECT_EQ(mesh.vertices[i].y, expected[i][1]);
        EXPECT_EQ(mesh.vertices[i].z, expected[i][2]);
    }
    ASSERT_EQ(mesh.faceCount, 2);
    EXPECT_EQ(std::vector<long>(mesh.faces[1].index, mesh.faces[1].index + 3), (std::vector<long>{0, 2, 3}));
    reader.Close();
}

// A scene of one prop "shape" whose polygon has the given points (x y z
// each) under UNIVERSE.
std::string OneShapeScene(const std::vector<std::string>& points) {
    std::string polygon = "f";
    std::string vertices;
    for (size_t i = 0; i < points.size(); ++i) {
        vertices += "\t\tv " + points[i] + "\n";
        polygon += " " + std::to_string(i + 1);
    }
    const std::string count = std::to_string(points.size());
    return "{\nversion\n\t{\n\tnumber 4.2\n\t}\n"
           "actor UNIVERSE\n\t{\n\ton\n\t}\n"
           "prop shape\n\t{\n\tstorageOffset 0 0 0\n\tgeomCustom\n\t\t{\n\t\tnumbVerts " +
           count + "\n\t\tnumbTVerts 0\n\t\tnumbTSets 0\n\t\tnumbElems 1\n\t\tnumbSets " + count + "\n" + vertices +
           "\t\t" + polygon + "\n\t\t}\n\t}\n"
           "prop shape\n\t{\n\tname Shape\n\ton\n\tparent UNIVERSE\n\tendPoint 0 0 0\n\torigin 0 0 0\n\t}\n"
           "doc\n\t{\n\taddActor UNIVERSE\n\taddActor shape\n\trootActor UNIVERSE\n\t}\n}\n";
}

// The points a reader's scene builds at frame 0, every object, scale 1, not
// turned upright.
std::vector<std::vector<double>> BuiltPoints(VorizSceneReader& reader) {
    reader.collector.excludeFlag = 1;
    reader.collector.selection.Clear();
    reader.scale = 1.0;
    reader.rotateModel = false;
    Emulated3DSMesh mesh;
    EXPECT_TRUE(reader.Build(0.0f, &mesh)) << reader.errorText.str;
    std::vector<std::vector<double>> points;
    for (long i = 0; i < mesh.vertexCount; ++i)
        points.push_back({mesh.vertices[i].x, mesh.vertices[i].y, mesh.vertices[i].z});
    return points;
}

// The file changes on disk while a second reader holds the same scene (two
// live meshes bound to one file). Expected by hand: the scene as first
// read builds the triangle's three points as written; the rewritten file
// builds the quad's four; scale 1 and no turn leave the points unchanged.
TEST_F(SceneReaderTest, ReopenReadsTheFileAnewWhileAnotherReaderKeepsItsScene) {
    MathStateScope math;
    const std::vector<std::vector<double>> triangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::vector<std::vector<double>> quad = {{5, 0, 0}, {6, 0, 0}, {6, 2, 0}, {5, 2, 0}};
    ASSERT_EQ(TheLoadedSceneCache().StartUniverse(GFile("T:\\Voriz")), 0);
    LoadedSceneCache& cache = TheLoadedSceneCache();
    struct Case {
        const char* label;
        bool reopenedClosesFirst;
    };
    for (const Case& c : {Case{"the reopened reader closes first", true}, Case{"the other closes first", false}}) {
        SCOPED_TRACE(c.label);
        folder_->MakeFile("Shape.pz3", OneShapeScene({"0 0 0", "1 0 0", "0 1 0"}));
        VorizSceneReader reloading, other;
        ASSERT_TRUE(reloading.Open(GFile("T:\\Shape.pz3"))) << reloading.errorText.str;
        ASSERT_TRUE(other.Open(GFile("T:\\Shape.pz3")));
        ASSERT_EQ(other.sceneInterface, reloading.sceneInterface);
        VorizSceneInterface* const old = other.sceneInterface;

        folder_->MakeFile("Shape.pz3", OneShapeScene({"5 0 0", "6 0 0", "6 2 0", "5 2 0"}));
        ASSERT_TRUE(reloading.Reopen()) << reloading.errorText.str;
        EXPECT_EQ(reloading.status, 0);
        EXPECT_NE(reloading.sceneInterface, old);
        EXPECT_EQ(reloading.collector.sceneInterface, reloading.sceneInterface);
        EXPECT_EQ(reloading.fileName, "T:\\Shape.pz3");
        EXPECT_EQ(reloading.loadTime, cache.LoadTime(reloading.sceneInterface));
        EXPECT_EQ(BuiltPoints(reloading), quad) << "the new content";
        EXPECT_EQ(other.sceneInterface, old);
        EXPECT_EQ(BuiltPoints(other), triangle) << "the other keeps its scene";

        VorizSceneReader later;
        ASSERT_TRUE(later.Open(GFile("T:\\Shape.pz3")));
        EXPECT_EQ(later.sceneInterface, reloading.sceneInterface) << "a plain open finds the new one";
        later.Close();
        ASSERT_EQ(cache.count, 2);

        (c.reopenedClosesFirst ? reloading : other).Close();
        EXPECT_EQ(cache.count, 1);
        (c.reopenedClosesFirst ? other : reloading).Close();
        EXPECT_EQ(cache.count, 0) << "both entries freed";
    }
}

// A scene whose ball and GROUND props name one OBJ file (T:\Voriz\Ball.obj).
std::string SharedObjScene() {
    const auto prop = [](const std::string& name) {
        return "prop " + name + "\n\t{\n\tstorageOffset 0 0 0\n\tobjFileGeom 0 0 :Ball.obj\n\t}\n" + "prop " + name +
               "\n\t{\n\tname " + name + "\n\ton\n\tparent UNIVERSE\n\t}\n";
    };
    return "{\nversion\n\t{\n\tnumber 4.2\n\t}\nactor UNIVERSE\n\t{\n\ton\n\t}\n" + prop("ball") + prop("GROUND") +
           "doc\n\t{\n\taddActor UNIVERSE\n\taddActor ball\n\taddActor GROUND\n\trootActor UNIVERSE\n\t}\n}\n";
}

std::string TriangleObj(int height) {
    const std::string h = std::to_string(height);
    return "v 0 " + h + " 0\nv 1 " + h + " 0\nv 0 " + h + " 1\nf 1 2 3\n";
}

// The props of a scene share their file's mesh through the geometry cache,
// and closing the scene gives it back: the cache is empty again, so the
// file changed on disk is read anew (not the old points, nor the ground's
// flattened ones), and opening and closing many scenes leaves it empty.
// Expected by hand: the ball keeps the file's height, the ground is at 0.
TEST_F(SceneReaderTest, ClosingASceneGivesItsSharedMeshesBack) {
    MathStateScope math;
    ASSERT_EQ(TheLoadedSceneCache().StartUniverse(GFile("T:\\Voriz")), 0);
    const GeometryCache* meshes = GetFileIoState().geometryCache;
    ASSERT_NE(meshes, nullptr);
    for (int height : {2, 5}) {
        SCOPED_TRACE(height);
        folder_->MakeFile("Voriz/Ball.obj", TriangleObj(height));
        folder_->MakeFile("Shared.pz3", SharedObjScene());
        VorizSceneReader reader;
        ASSERT_TRUE(reader.Open(GFile("T:\\Shared.pz3"))) << reader.errorText.str;
        const double h = height;
        const std::vector<std::vector<double>> expected = {{0, h, 0}, {1, h, 0}, {0, h, 1},
                                                           {0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
        EXPECT_EQ(BuiltPoints(reader), expected);
        EXPECT_EQ(meshes->Count(), 1) << "the ball's reference";
        reader.Close();
        EXPECT_EQ(meshes->Count(), 0) << "nothing held after the close";
    }
    for (int i = 0; i < 40; ++i) {
        const std::string name = "Scene" + std::to_string(i) + ".pz3";
        folder_->MakeFile(name, SharedObjScene());
        VorizSceneReader reader;
        ASSERT_TRUE(reader.Open(GFile(("T:\\" + name).c_str()))) << reader.errorText.str;
        reader.Close();
        ASSERT_EQ(meshes->Count(), 0) << name;
    }
}

// A prop that names one group of the sample figure's OBJ file (a floor
// appended to Boxer.obj), while the sample scene keeps the file's other
// groups cached: closed and opened again, the scene builds the same points,
// the floor's four as the file gives them.
TEST_F(SceneReaderTest, AReopenedSceneFindsTheGroupAnotherSceneKeepsCached) {
    MathStateScope math;
    CopySample(*folder_);
    std::ofstream(folder_->Host("Voriz/Runtime/Geometries/Sample/Boxer.obj"), std::ios::app)
        << "g floor\nusemtl skin\nv -1 0.5 -1\nv 1 0.5 -1\nv 1 0.5 1\nv -1 0.5 1\nf -4 -3 -2 -1\n";
    folder_->MakeFile("Mat.pz3",
                      "{\nversion\n\t{\n\tnumber 4.2\n\t}\nactor UNIVERSE\n\t{\n\ton\n\t}\n"
                      "prop mat\n\t{\n\tstorageOffset 0 0 0\n"
                      "\tgeomGroupFromFile 0 0 :Runtime:Geometries:Sample:Boxer.obj\n\tfloor\n\t}\n"
                      "prop mat\n\t{\n\tname mat\n\ton\n\tparent UNIVERSE\n\t}\n"
                      "doc\n\t{\n\taddActor UNIVERSE\n\taddActor mat\n\trootActor UNIVERSE\n\t}\n}\n");
    ASSERT_EQ(TheLoadedSceneCache().StartUniverse(GFile("T:\\Voriz")), 0);
    VorizSceneReader sample;
    ASSERT_TRUE(sample.Open(GFile("T:\\Wave.pz3"))) << sample.errorText.str;
    const std::vector<std::vector<double>> floor = {{-1, 0.5, -1}, {1, 0.5, -1}, {1, 0.5, 1}, {-1, 0.5, 1}};
    for (const char* pass : {"first open", "opened again"}) {
        SCOPED_TRACE(pass);
        VorizSceneReader reader;
        ASSERT_TRUE(reader.Open(GFile("T:\\Mat.pz3"))) << reader.errorText.str;
        EXPECT_EQ(BuiltPoints(reader), floor);
        reader.Close();
    }
    sample.Close();
    EXPECT_EQ(GetFileIoState().geometryCache->Count(), 0) << "nothing held, nothing kept";
}

// A scene of one prop on group of T:\Voriz\Mesh.obj.
std::string GroupPropScene(const std::string& group) {
    return "{\nversion\n\t{\n\tnumber 4.2\n\t}\nactor UNIVERSE\n\t{\n\ton\n\t}\n"
           "prop p\n\t{\n\tstorageOffset 0 0 0\n\tgeomGroupFromFile 0 0 :Mesh.obj\n\t" +
           group +
           "\n\t}\nprop p\n\t{\n\tname p\n\ton\n\tparent UNIVERSE\n\t}\n"
           "doc\n\t{\n\taddActor UNIVERSE\n\taddActor p\n\trootActor UNIVERSE\n\t}\n}\n";
}

// Scene A holds group hip of Mesh.obj; the file is then rewritten with a
// group floor added, or with floor moved, and scene B, on floor, is opened
// while A is open or after A was closed. B builds the floor the file holds
// now (its triangle at height 5, by hand), no message is shown, and nothing
// stays cached once both are closed. A mesh somebody holds is shared as it
// was read; one nobody holds is read as its file holds it now.
TEST_F(SceneReaderTest, AGroupNobodyHoldsIsReadAsItsFileHoldsItNow) {
    MathStateScope math;
    ASSERT_EQ(TheLoadedSceneCache().StartUniverse(GFile("T:\\Voriz")), 0);
    const GeometryCache* meshes = GetFileIoState().geometryCache;
    const auto obj = [](bool floor, int height) {
        const std::string h = std::to_string(height);
        return "v 0 0 0\nv 1 0 0\nv 0 1 0\ng hip\nf 1 2 3\n" +
               (floor ? "v 0 " + h + " 0\nv 1 " + h + " 0\nv 0 " + h + " 1\ng floor\nf 4 5 6\n" : std::string());
    };
    folder_->MakeFile("A.pz3", GroupPropScene("hip"));
    folder_->MakeFile("B.pz3", GroupPropScene("floor"));
    const std::vector<std::vector<double>> hip = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::vector<std::vector<double>> floorNow = {{0, 5, 0}, {1, 5, 0}, {0, 5, 1}};
    for (const bool added : {true, false}) {
        for (const bool aOpen : {true, false}) {
            SCOPED_TRACE(std::string(added ? "floor added" : "floor moved") +
                         (aOpen ? ", A open" : ", A closed"));
            ScriptedHostUi ui;
            HostInstallUi(&ui);
            const EngineReportObserver reports;
            folder_->MakeFile("Voriz/Mesh.obj", obj(!added, 2));
            VorizSceneReader a;
            ASSERT_TRUE(a.Open(GFile("T:\\A.pz3"))) << a.errorText.str;
            EXPECT_EQ(BuiltPoints(a), hip);
            if (!aOpen) a.Close();
            folder_->MakeFile("Voriz/Mesh.obj", obj(true, 5));
            VorizSceneReader b;
            ASSERT_TRUE(b.Open(GFile("T:\\B.pz3"))) << b.errorText.str;
            EXPECT_EQ(BuiltPoints(b), floorNow);
            if (aOpen) {
                EXPECT_EQ(BuiltPoints(a), hip) << "A keeps the group it holds";
            }
            b.Close();
            a.Close();
            HostInstallUi(nullptr);
            std::vector<std::string> infos;
            for (const UiCall& call : ui.Calls("info")) infos.push_back(call.text);
            EXPECT_EQ(infos, std::vector<std::string>{});
            EXPECT_EQ(meshes->Count(), 0) << "nothing held, nothing kept";
        }
    }
}

// A prop whose section names its OBJ file twice holds the file's mesh once:
// after the close nothing is cached, so the file changed on disk is read
// anew.
TEST_F(SceneReaderTest, AFileNamedTwiceIsGivenBackAtTheClose) {
    MathStateScope math;
    ASSERT_EQ(TheLoadedSceneCache().StartUniverse(GFile("T:\\Voriz")), 0);
    const GeometryCache* meshes = GetFileIoState().geometryCache;
    folder_->MakeFile("Twice.pz3",
                      "{\nversion\n\t{\n\tnumber 4.2\n\t}\nactor UNIVERSE\n\t{\n\ton\n\t}\n"
                      "prop ball\n\t{\n\tstorageOffset 0 0 0\n\tobjFileGeom 0 0 :Ball.obj\n"
                      "\tobjFileGeom 0 0 :Ball.obj\n\t}\n"
                      "prop ball\n\t{\n\tname ball\n\ton\n\tparent UNIVERSE\n\t}\n"
                      "doc\n\t{\n\taddActor UNIVERSE\n\taddActor ball\n\trootActor UNIVERSE\n\t}\n}\n");
    for (int height : {2, 5}) {
        SCOPED_TRACE(height);
        folder_->MakeFile("Voriz/Ball.obj", TriangleObj(height));
        VorizSceneReader reader;
        ASSERT_TRUE(reader.Open(GFile("T:\\Twice.pz3"))) << reader.errorText.str;
        const double h = height;
        EXPECT_EQ(BuiltPoints(reader), (std::vector<std::vector<double>>{{0, h, 0}, {1, h, 0}, {0, h, 1}}));
        ASSERT_EQ(meshes->Count(), 1);
        EXPECT_EQ(meshes->EntryAt(1)->referenceCount, 1);
        reader.Close();
        EXPECT_EQ(meshes->Count(), 0);
    }
}

// Reopen fails as Open fails when the file has gone or turned unreadable:
// the reader then holds nothing, and a second holder keeps its scene.
// Without a scene there is nothing to reopen.
TEST_F(SceneReaderTest, AReopenThatFailsGivesOpensFailure) {
    ASSERT_EQ(TheLoadedSceneCache().StartUniverse(GFile("T:\\Voriz")), 0);
    LoadedSceneCache& cache = TheLoadedSceneCache();
    VorizSceneReader idle;
    idle.status = 5;
    EXPECT_FALSE(idle.Reopen());
    EXPECT_EQ(idle.status, 5) << "nothing open, nothing changed";
    EXPECT_EQ(idle.sceneInterface, nullptr);

    struct Case {
        const char* label;
        bool remove;
        const char* contents;
    };
    const Case cases[] = {
        {"the file was removed", true, nullptr},
        {"the file is empty", false, ""},
        {"the file is no scene", false, "\x89PNG\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        folder_->MakeFile("Shape.pz3", OneShapeScene({"0 0 0", "1 0 0", "0 1 0"}));
        VorizSceneReader reloading, other;
        ASSERT_TRUE(reloading.Open(GFile("T:\\Shape.pz3"))) << reloading.errorText.str;
        ASSERT_TRUE(other.Open(GFile("T:\\Shape.pz3")));
        if (c.remove)
            std::filesystem::remove(folder_->Host("Shape.pz3"));
        else
            folder_->MakeFile("Shape.pz3", c.contents);

        EXPECT_FALSE(reloading.Reopen());
        EXPECT_NE(reloading.status, 0);
        EXPECT_EQ(reloading.errorText.str,
                  "Can't open Voriz file 'T:\\Shape.pz3': " + std::to_string(reloading.status));
        EXPECT_EQ(reloading.sceneInterface, nullptr);
        EXPECT_EQ(reloading.collector.sceneInterface, nullptr);
        EXPECT_EQ(reloading.fileName, "");
        ASSERT_EQ(cache.count, 1);
        EXPECT_EQ(cache.Entry(0)->sceneInterface, other.sceneInterface);
        EXPECT_EQ(cache.Entry(0)->users, 1);
        other.Close();
        EXPECT_EQ(cache.count, 0);

        // Now that nothing holds the name, a plain open reads the file and
        // fails the same way.
        VorizSceneReader fresh;
        EXPECT_FALSE(fresh.Open(GFile("T:\\Shape.pz3")));
        EXPECT_EQ(fresh.status, reloading.status);
        EXPECT_EQ(fresh.errorText, reloading.errorText);
    }
}

// A file box that records what it is asked and answers with chosenFile
// (empty: cancelled).
class FileBoxUi : public HostUi {
public:
    bool FileBox(const char* filter, const char* title, GString& path) override {
        fileBoxes.emplace_back(filter, title);
        if (chosenFile.empty()) return false;
        path = chosenFile.c_str();
        return true;
    }
    std::vector<std::pair<std::string, std::string>> fileBoxes;
    std::string chosenFile;
};

// The Voriz folder from the host profile, or asked for.
class LocationTest : public SceneReaderTest {
protected:
    void SetUp() override {
        SceneReaderTest::SetUp();
        HostResetStateForTesting();
        HostInstallUi(&ui_);
        HostSetDriveRoot('T', folder_->Host().c_str());
        folder_->MakeFile("Voriz/Voriz.exe", "x");
    }
    void TearDown() override {
        HostSetDriveRoot('T', nullptr);
        HostInstallUi(nullptr);
        HostResetStateForTesting();
        SceneReaderTest::TearDown();
    }
    static std::string Profile() {
        return static_cast<const char*>(AfxGetApp()->GetProfileString("Advanced", "VorizPath", "(none)"));
    }
    FileBoxUi ui_;
};

TEST_F(LocationTest, ProgramFilePresentMissingCancelledAndChosen) {
    AfxGetApp()->WriteProfileString("Advanced", "VorizPath", "T:\\Voriz\\Voriz.exe");
    EXPECT_EQ(VorizLocation(), "T:\\Voriz");
    EXPECT_TRUE(ui_.fileBoxes.empty());

    AfxGetApp()->WriteProfileString("Advanced", "VorizPath", "T:\\Gone\\Voriz.exe");
    EXPECT_EQ(VorizLocation(), "");
    ASSERT_EQ(ui_.fileBoxes.size(), 1u);
    EXPECT_EQ(ui_.fileBoxes[0].first, "Voriz executable (Voriz.exe)|Voriz.exe||");
    EXPECT_EQ(ui_.fileBoxes[0].second, "Set Voriz Location");
    EXPECT_EQ(Profile(), "T:\\Gone\\Voriz.exe") << "a cancelled box writes nothing";

    ui_.chosenFile = "T:\\Voriz\\Voriz.exe";
    EXPECT_EQ(VorizLocation(), "T:\\Voriz");
    EXPECT_EQ(Profile(), "T:\\Voriz\\Voriz.exe");
}

TEST_F(LocationTest, WithoutAFolderNoUniverseIsStarted) {
    VorizSceneReader reader;
    EXPECT_FALSE(reader.Open(GFile("T:\\Wave.pz3")));
    EXPECT_EQ(reader.status, -1);
    EXPECT_EQ(reader.errorText, "Can't create Voriz Universe: -1");
    EXPECT_EQ(TheLoadedSceneCache().universe, nullptr);
    EXPECT_EQ(Profile(), "(none)");
    // Once the user names the program, the next open starts the universe.
    ui_.chosenFile = "T:\\Voriz\\Voriz.exe";
    EXPECT_FALSE(reader.Open(GFile("T:\\Wave.pz3")));
    EXPECT_NE(TheLoadedSceneCache().universe, nullptr);
    EXPECT_EQ(reader.errorText.str, "Can't open Voriz file 'T:\\Wave.pz3': " + std::to_string(reader.status));
}

}  // namespace

#ifdef VORIZ_SAMPLE_DATA
namespace {

class SampleReaderTest : public SceneReaderTest {
protected:
    void SetUp() override {
        SceneReaderTest::SetUp();
        CopySample(*folder_);
        ASSERT_EQ(TheLoadedSceneCache().StartUniverse(GFile("T:\\Voriz")), 0);
    }
    MathStateScope math_;
};

TEST_F(SampleReaderTest, OpenShareCloseAndDescribe) {
    auto first = std::make_unique<VorizSceneReader>();
    ASSERT_TRUE(first->Open(GFile("T:\\Wave.pz3"))) << first->errorText.str;
    ASSERT_NE(first->sceneInterface, nullptr);
    EXPECT_EQ(first->collector.sceneInterface, first->sceneInterface);
    EXPECT_EQ(first->fileName, "T:\\Wave.pz3");
    VorizSceneReader second;
    ASSERT_TRUE(second.Open(GFile("T:\\Wave.pz3")));
    EXPECT_EQ(second.sceneInterface, first->sceneInterface);
    EXPECT_EQ(second.loadTime, first->loadTime);
    EXPECT_EQ(TheLoadedSceneCache().Entry(0)->users, 2);

    const std::string load = std::to_string(first->loadTime);
    EXPECT_EQ(std::string(first->SceneStatisticsText(" | ").str),
              load + " ms. | FPS: 30 | Frames: 30 | Props: 2 | Figures: 1 | Body Parts: 10 | Cameras: 2 | Lights: 1"
                     " | Geoms: 12 | Images: 2 | Bumps: 1");

    ObjectTreeItemList items;
    first->collector.selection.Insert(ComputeObjectId("ball", "UNIVERSE", nullptr));
    ASSERT_TRUE(first->EnumerateObjects(&items, kHostObjectOptions));
    std::vector<std::string> selected;
    for (long i = 0; i < items.count(); ++i)
        if (items[i].selected) selected.emplace_back(items[i].name);
    EXPECT_EQ(selected, std::vector<std::string>{"ball"});

    first->Close();
    first->Close();
    EXPECT_EQ(first->sceneInterface, nullptr);
    EXPECT_EQ(first->fileName, "");
    ASSERT_EQ(TheLoadedSceneCache().count, 1);
    EXPECT_EQ(TheLoadedSceneCache().Entry(0)->users, 1) << "closing twice releases once";
    first.reset();
    EXPECT_EQ(TheLoadedSceneCache().Entry(0)->users, 1);
    second.Close();
    EXPECT_EQ(TheLoadedSceneCache().count, 0);
}

}  // namespace
#endif
