// The built program run on copies of the sample, as a user runs it: the
// module found beside the program (no --module), answers from the options,
// files written into the output folder.
#include "tools/voriz-import/ImportRun.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <csignal>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/voriz-import/PathMessageTestSupport.h"
#include "tests/tools/voriz-import/ProgramTestSupport.h"
#include "tools/voriz-import/ImportOptions.h"
#include "tools/voriz-import/ImportRunTesting.h"

namespace vorizimport {
namespace {

namespace fs = std::filesystem;
using testing::CopySample;
using testing::CopyDeepSample;
using testing::EngineWindowsPath;
using testing::Near;
using testing::ObjContents;
using testing::ObjPoint;
using testing::PathMessage;
using testing::ProgramRun;
using testing::ReadObj;
using testing::ReadWholeFile;
using testing::RunProgram;
using testing::Said;
using testing::ScratchFolder;

// The sample's counts (data/sample/README.md): ball 6 + hat 5 + ten boxes of
// 8 vertices; 8 + 6 + ten times 12 triangles; five materials.
constexpr size_t kSampleVertices = 91;
constexpr long kSampleTriangles = 134;
constexpr long kSampleMaterials = 5;
constexpr long kSampleFrames = 30;
constexpr size_t kBallVertices = 6;
constexpr long kBallTriangles = 8;

class ImportRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        sample_ = folder_ / "sample";
        fs::create_directories(sample_);
        CopySample(VORIZ_SAMPLE_DATA, sample_);
        out_ = folder_ / "out";
    }

    // The program on the sample with the Voriz folder given; extra options
    // first.
    ProgramRun Run(const std::vector<std::string>& options, const std::string& program = VORIZ_IMPORT_PROGRAM,
                   const testing::ChildStart& start = {}) {
        std::vector<std::string> args{"--voriz-dir", (sample_ / "Voriz").string(), "-o", out_.string()};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back((sample_ / "Wave.pz3").string());
        return RunProgram(program, args, folder_.path(), {}, start);
    }

    // The sample copied afresh, and no output folder.
    void FreshSample() {
        fs::remove_all(sample_);
        fs::create_directories(sample_);
        CopySample(VORIZ_SAMPLE_DATA, sample_);
        fs::remove_all(out_);
    }

    // The names of the files in the output folder, sorted.
    std::vector<std::string> Written() const {
        std::vector<std::string> names;
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(out_, error))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    ScratchFolder folder_;
    fs::path sample_;
    fs::path out_;
};

std::vector<std::string> ExpectedFiles(long first, long last) {
    std::vector<std::string> names{"Wave.mtl"};
    for (long frame = first; frame <= last; ++frame) {
        std::string digits = std::to_string(frame);
        names.push_back("Wave_" + std::string(4 - std::min<size_t>(4, digits.size()), '0') + digits + ".obj");
    }
    std::sort(names.begin(), names.end());
    return names;
}

// One listed object: its number, tick and indentation.
struct Listed {
    long index = 0;
    bool ticked = false;
    size_t indent = 0;
};

// The objects --list printed, by name (the last of a name wins).
std::map<std::string, Listed> ParseList(const std::string& text) {
    std::map<std::string, Listed> objects;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t hash = line.find('#');
        if (hash == std::string::npos || line.find("[", hash) == std::string::npos) continue;
        std::istringstream words(line.substr(hash + 1));
        Listed listed;
        std::string tick;
        std::string name;
        words >> listed.index >> tick;
        if (tick == "[") {  // "[ ]"
            words >> tick;
            listed.ticked = false;
        } else {
            listed.ticked = tick == "[x]";
        }
        words >> name;
        listed.indent = line.find(name, line.find(']')) - line.find(']');
        objects[name] = listed;
    }
    return objects;
}

TEST_F(ImportRunTest, ListPrintsTheStatisticsAndTheNumberedTreeAndWritesNothing) {
    const ProgramRun run = Run({"--list"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Statistics:\n  Load time: "), std::string::npos) << "the first line says what it is\n"
                                                                             << run.out;
    for (const char* statistic : {"  FPS: 30\n", "  Frames: 30\n", "  Props: 2\n", "  Figures: 1\n",
                                  "  Body Parts: 10\n", "  Cameras: 2\n", "  Lights: 1\n"})
        EXPECT_NE(run.out.find(statistic), std::string::npos) << statistic << run.out;
    EXPECT_NE(run.out.find("  #1 [x] UNIVERSE\n"), std::string::npos) << run.out;
    const std::map<std::string, Listed> objects = ParseList(run.out);
    // The tree shows display names: the props are "Ball" and "Hat".
    for (const char* name : {"UNIVERSE", "Ball", "Boxer", "BODY", "hip", "chest", "neck", "head", "lShldr",
                             "lForeArm", "rShldr", "rForeArm", "lThigh", "rThigh", "Hat"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(objects.count(name), 1u) << run.out;
        EXPECT_TRUE(objects.at(name).ticked);
    }
    // Numbered in the order shown: each object before what lies below it.
    EXPECT_LT(objects.at("Boxer").index, objects.at("BODY").index);
    EXPECT_LT(objects.at("head").index, objects.at("Hat").index);
    // Indented by depth.
    const std::pair<const char*, const char*> below[] = {
        {"UNIVERSE", "Boxer"}, {"Boxer", "BODY"}, {"neck", "head"}, {"head", "Hat"}, {"UNIVERSE", "Ball"}};
    for (const auto& [parent, child] : below)
        EXPECT_LT(objects.at(parent).indent, objects.at(child).indent) << parent << " " << child << "\n" << run.out;
    EXPECT_EQ(objects.at("lShldr").indent, objects.at("neck").indent);
    EXPECT_FALSE(fs::exists(out_)) << "nothing written, no output folder made";
}

// Selection options, in the order given, shown by --list's ticks.
TEST_F(ImportRunTest, SelectionByIndexAndByNameInOrder) {
    const ProgramRun all = Run({"--list"});
    ASSERT_EQ(all.status, 0) << all.err;
    const std::map<std::string, Listed> numbers = ParseList(all.out);
    ASSERT_EQ(numbers.count("head"), 1u);
    const std::string head = "#" + std::to_string(numbers.at("head").index);
    const std::string universe = "#" + std::to_string(numbers.at("UNIVERSE").index);

    struct Case {
        const char* label;
        std::vector<std::string> options;
        std::set<std::string> ticked;
    };
    const std::set<std::string> figure{"Boxer", "BODY", "hip", "chest", "neck", "head", "lShldr", "lForeArm",
                                       "rShldr", "rForeArm", "lThigh", "rThigh"};
    std::set<std::string> everything = figure;
    everything.insert({"UNIVERSE", "Ball", "Hat"});
    const Case cases[] = {
        {"none", {"--none"}, {}},
        {"invert of all", {"--invert"}, {}},
        {"none, then a name", {"--none", "--select", "Ball"}, {"Ball"}},
        {"a name takes what lies below", {"--deselect", "Boxer"}, {"UNIVERSE", "Ball"}},
        {"an index takes what lies below", {"--none", "--select", head}, {"head", "Hat"}},
        {"order matters", {"--deselect", head, "--invert"}, {"head", "Hat"}},
        {"select after deselect", {"--deselect", universe, "--select", "Hat"}, {"Hat"}},
        {"invert twice", {"--deselect", "Ball", "--invert", "--invert"},
         {"UNIVERSE", "Boxer", "BODY", "hip", "chest", "neck", "head", "lShldr", "lForeArm", "rShldr", "rForeArm",
          "lThigh", "rThigh", "Hat"}},
        {"all ticked at first", {}, everything},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> options = c.options;
        options.push_back("--list");
        const ProgramRun run = Run(options);
        ASSERT_EQ(run.status, 0) << run.err;
        std::set<std::string> ticked;
        for (const auto& [name, listed] : ParseList(run.out))
            if (listed.ticked) ticked.insert(name);
        EXPECT_EQ(ticked, c.ticked) << run.out;
    }
}

TEST_F(ImportRunTest, WhatTheSceneRefusesIsAUsageError) {
    struct Case {
        const char* label;
        std::vector<std::string> options;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"start past the end", {"--start", "31"}, {"frames 31 to 30", "the scene's frames are 1 to 30"}},
        {"end past the end", {"--end", "40"}, {"frames 1 to 40", "the scene's frames are 1 to 30"}},
        {"start past a given end", {"--start", "31", "--end", "31"}, {"frames 31 to 31"}},
        {"index past the last", {"--select", "#99"}, {"--select '#99': objects are #1 to #15"}},
        {"index zero", {"--deselect", "#0"}, {"--deselect '#0': objects are #1 to #15"}},
        {"index not a number", {"--select", "#x"}, {"--select '#x': objects are #1 to #15"}},
        {"unknown name", {"--select", "nobody"}, {"--select 'nobody': no object of that name", "Ball", "Boxer"}},
        {"a name's case counts", {"--deselect", "BALL"}, {"--deselect 'BALL': no object of that name"}},
        {"internal names are not shown", {"--deselect", "ball"}, {"--deselect 'ball': no object of that name"}},
        {"refused after a good step", {"--none", "--select", "Ball", "--select", "#16"}, {"objects are #1 to #15"}},
    };
    for (const Case& c : cases) {
        for (const bool list : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + (list ? " (--list)" : ""));
            std::vector<std::string> options = c.options;
            if (list) options.push_back("--list");
            const ProgramRun run = Run(options);
            EXPECT_EQ(run.status, kExitUsage) << run.err;
            EXPECT_EQ(run.err.rfind("voriz-import: ", 0), 0u) << run.err;
            for (const std::string& message : c.messages)
                EXPECT_NE(run.err.find(message), std::string::npos) << message << "\n" << run.err;
            EXPECT_FALSE(fs::exists(out_)) << "nothing written";
        }
    }
}

// A scene that is not there or not a regular file, or whose path the engine
// cannot name (its Windows paths take '\' for a separator), is refused before
// the module is loaded, saying what it is: status 1, no output folder. Nobody
// writes to the FIFO: a run that opened it would wait for ever. A link in a
// plain folder to the scene in the '\' folder is read as the scene.
TEST_F(ImportRunTest, ASceneTheEngineCannotReadAsAFileIsRefusedSayingWhy) {
    const std::vector<testing::RefusedScene> cases = testing::MakeRefusedScenes(sample_);
    for (const testing::RefusedScene& c : cases) {
        SCOPED_TRACE(c.label);
        const ProgramRun run = RunProgram(
            VORIZ_IMPORT_PROGRAM, {"-q", "--voriz-dir", c.vorizDir, "-o", out_.string(), c.scene}, folder_.path(), sample_);
        EXPECT_EQ(run.status, kExitFailed);
        EXPECT_EQ(run.err, "voriz-import: " + c.message);
        EXPECT_FALSE(fs::exists(out_));
    }
    fs::create_symlink(sample_ / "a\\b/Wave.pz3", sample_ / "Link.pz3");
    const ProgramRun run =
        RunProgram(VORIZ_IMPORT_PROGRAM,
                   {"-q", "--voriz-dir", (sample_ / "Voriz").string(), "-o", out_.string(), "--end", "1", "Link.pz3"},
                   folder_.path(), sample_);
    EXPECT_EQ(run.status, kExitWritten) << run.err;
    EXPECT_EQ(Written(), (std::vector<std::string>{"Link.mtl", "Link_0001.obj"}));
}

// The listing of a scene whose prop's OBJ file is missing is of a scene
// that could not be read whole: the tree is printed, the warning names the
// file, and the status is 3, as the import of that scene gives.
TEST_F(ImportRunTest, AListingWithAWarningIsStatusThree) {
    const fs::path ball = sample_ / "Voriz/Runtime/Geometries/Sample/Ball.obj";
    ASSERT_TRUE(fs::remove(ball));
    const ProgramRun run = Run({"--list"});
    EXPECT_EQ(run.status, kExitIncomplete) << run.err;
    EXPECT_NE(run.out.find("  #1 [x] UNIVERSE\n"), std::string::npos) << run.out;
    const PathMessage warning{"The resource file %s could not be opened.", ":Runtime:Geometries:Sample:Ball.obj",
                              ball.string()};
    EXPECT_EQ(run.err, "voriz-import: warning: " + Said(warning, run.err) +
                           "\nvoriz-import: listed, but the module could not read everything (see the warnings "
                           "above)\n");
    EXPECT_FALSE(fs::exists(out_)) << "nothing written, no output folder made";
    EXPECT_EQ(Run({"-q", "--end", "1"}).status, kExitIncomplete) << "as its import gives";
}

// A frame past the end of a scene that names a missing file: the warning of
// the reading first, then the frames' error; status 2 and nothing written.
TEST_F(ImportRunTest, AFramePastTheEndIsSaidAfterTheReadingsWarnings) {
    const fs::path ball = sample_ / "Voriz/Runtime/Geometries/Sample/Ball.obj";
    ASSERT_TRUE(fs::remove(ball));
    const ProgramRun run = Run({"-q", "--start", "31"});
    EXPECT_EQ(run.status, kExitUsage);
    const PathMessage notOpened{"The resource file %s could not be opened.", ":Runtime:Geometries:Sample:Ball.obj",
                                ball.string()};
    const std::string warning = "voriz-import: warning: " + Said(notOpened, run.err) + "\n";
    ASSERT_GT(run.err.size(), warning.size());
    EXPECT_EQ(run.err.substr(0, warning.size()), warning);
    const std::string lastLine = run.err.substr(run.err.rfind('\n', run.err.size() - 2) + 1);
    EXPECT_EQ(lastLine.rfind("voriz-import: frames 31 to 30: ", 0), 0u) << run.err;
    EXPECT_NE(lastLine.find("(the scene's frames are 1 to 30)"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out_));
}

TEST_F(ImportRunTest, FailuresOfTheImportOrTheOutputAreStatusOne) {
    // Without a Voriz folder the module asks for one: cancelled, with a hint.
    ProgramRun run = RunProgram(VORIZ_IMPORT_PROGRAM, {"-o", out_.string(), (sample_ / "Wave.pz3").string()},
                                folder_.path(), folder_.path());
    EXPECT_EQ(run.status, kExitFailed) << run.err;
    EXPECT_NE(run.err.find("pass --voriz-dir"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nothing imported"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out_));

    run = Run({"--module", (folder_ / "no-module.so").string()});
    EXPECT_EQ(run.status, kExitFailed);
    EXPECT_NE(run.err.find("voriz-import: cannot load the module '"), std::string::npos) << run.err;

    // A scene the module cannot read.
    std::ofstream(sample_ / "Broken.pz3") << "{\nversion\n{\nnumber";
    run = RunProgram(VORIZ_IMPORT_PROGRAM,
                     {"--voriz-dir", (sample_ / "Voriz").string(), "-o", out_.string(), (sample_ / "Broken.pz3").string()},
                     folder_.path());
    EXPECT_EQ(run.status, kExitFailed) << run.err;
    EXPECT_NE(run.err.find("Broken.pz3"), std::string::npos) << "the module's text names the file\n" << run.err;
    EXPECT_FALSE(fs::exists(out_));

    // An output folder that cannot be made.
    std::ofstream(folder_ / "AFile") << "x";
    run = RunProgram(VORIZ_IMPORT_PROGRAM,
                     {"--voriz-dir", (sample_ / "Voriz").string(), "-q", "-o", (folder_ / "AFile" / "sub").string(),
                      (sample_ / "Wave.pz3").string()},
                     folder_.path());
    EXPECT_EQ(run.status, kExitFailed) << run.err;
    EXPECT_NE(run.err.find("voriz-import: cannot make the output folder"), std::string::npos) << run.err;
}

// The first vertex of the 'count' vertices whose first and last are
// first and last; -1 when there is not exactly one such run.
long FindRun(const std::vector<ObjPoint>& vertices, size_t count, const ObjPoint& first, const ObjPoint& last) {
    long found = -1;
    for (size_t i = 0; i + count <= vertices.size(); ++i) {
        if (!Near(vertices[i], first) || !Near(vertices[i + count - 1], last)) continue;
        if (found >= 0) return -1;
        found = static_cast<long>(i);
    }
    return found;
}

// A chosen vertex of data/sample/README.md: the object's run of vertices
// (found at frame 1 by its first and last vertex), the vertex in it, and its
// place at frames 1, 15 and 30.
struct ChosenVertex {
    const char* label;
    size_t count;
    ObjPoint runFirst, runLast;
    size_t offset;
    ObjPoint at[3];
};

const ChosenVertex kChosen[] = {
    {"lShldr 33", 8, {0.125, 0.8125, -0.03125}, {0.125, 0.875, 0.03125}, 1,
     {{0.3125, 0.8125, -0.03125}, {0.15625, 1.03125, -0.03125}, {0.3125, 0.8125, -0.03125}}},
    {"lForeArm 46", 8, {0.3125, 0.8125, -0.03125}, {0.3125, 0.875, 0.03125}, 6,
     {{0.5, 0.875, 0.03125}, {0.09375, 1.21875, 0.03125}, {0.5, 0.875, 0.03125}}},
    {"rForeArm 56", 8, {-0.5, 0.8125, -0.03125}, {-0.5, 0.875, 0.03125}, 0,
     {{-0.5, 0.8125, -0.03125}, {-0.5, 0.8125, -0.03125}, {-0.5, 0.8125, -0.03125}}},
    {"head 30", 8, {-0.0625, 0.9375, -0.0625}, {-0.0625, 1.0625, 0.0625}, 6,
     {{0.0625, 1.0625, 0.0625}, {0.0625, 1.0625, -0.0625}, {0.0625, 1.0625, 0.0625}}},
    {"hat 1", 5, {-0.0625, 1.0625, -0.0625}, {0, 1.1875, 0}, 1,
     {{0.0625, 1.0625, -0.0625}, {-0.0625, 1.0625, -0.0625}, {0.0625, 1.0625, -0.0625}}},
    {"hat 4", 5, {-0.0625, 1.0625, -0.0625}, {0, 1.1875, 0}, 4, {{0, 1.1875, 0}, {0, 1.1875, 0}, {0, 1.1875, 0}}},
    {"ball 2", 6, {-0.4375, 0.0625, 0.5}, {-0.5, 0.0625, 0.4375}, 2,
     {{-0.5, 0.125, 0.5}, {0, 0.375, 0.5}, {0.5, 0.125, 0.5}}},
    {"ball 0", 6, {-0.4375, 0.0625, 0.5}, {-0.5, 0.0625, 0.4375}, 0,
     {{-0.4375, 0.0625, 0.5}, {0.0625, 0.3125, 0.5}, {0.5625, 0.0625, 0.5}}},
};

// Voriz's Y-up point as written: scaled, and turned Z-up when asked.
ObjPoint Placed(const ObjPoint& p, double scale, bool zUp) {
    const ObjPoint s{p.x * scale, p.y * scale, p.z * scale};
    return zUp ? ObjPoint{s.x, -s.z, s.y} : s;
}

void ExpectChosenVertices(const fs::path& out, double scale, bool zUp) {
    const ObjContents frames[3] = {ReadObj(out / "Wave_0001.obj"), ReadObj(out / "Wave_0015.obj"),
                                   ReadObj(out / "Wave_0030.obj")};
    for (const ChosenVertex& chosen : kChosen) {
        SCOPED_TRACE(chosen.label);
        const long first = FindRun(frames[0].vertices, chosen.count, Placed(chosen.runFirst, scale, zUp),
                                   Placed(chosen.runLast, scale, zUp));
        ASSERT_GE(first, 0) << "the object's vertices at frame 1";
        const size_t index = static_cast<size_t>(first) + chosen.offset;
        for (int f = 0; f < 3; ++f) {
            SCOPED_TRACE(f);
            ASSERT_LT(index, frames[f].vertices.size());
            const ObjPoint expected = Placed(chosen.at[f], scale, zUp);
            const ObjPoint& got = frames[f].vertices[index];
            EXPECT_TRUE(Near(got, expected)) << got.x << " " << got.y << " " << got.z << " expected " << expected.x
                                             << " " << expected.y << " " << expected.z;
        }
    }
}

// The MTL file's material names.
std::vector<std::string> MtlNames(const fs::path& mtl) {
    std::vector<std::string> names;
    std::istringstream lines(ReadWholeFile(mtl));
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("newmtl ", 0) == 0) names.push_back(line.substr(7));
    return names;
}

TEST_F(ImportRunTest, TheSampleImportsIntoOneMtlAndThirtyCompleteObjFiles) {
    const ProgramRun run = Run({});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("voriz-import: wrote Wave.mtl and 30 OBJ files to "), std::string::npos) << run.err;
    ASSERT_EQ(Written(), ExpectedFiles(1, kSampleFrames));
    const std::vector<std::string> materials = MtlNames(out_ / "Wave.mtl");
    EXPECT_EQ(static_cast<long>(materials.size()), kSampleMaterials);
    for (long frame = 1; frame <= kSampleFrames; ++frame) {
        SCOPED_TRACE(frame);
        const ObjContents obj = ReadObj(out_ / ExpectedFiles(frame, frame)[1]);
        EXPECT_EQ(obj.mtllib, "Wave.mtl");
        EXPECT_EQ(obj.vertices.size(), kSampleVertices);
        EXPECT_EQ(obj.faces, kSampleTriangles);
        EXPECT_EQ(obj.faceCorners, 3 * kSampleTriangles);
        for (const std::string& used : obj.materialsUsed)
            EXPECT_NE(std::find(materials.begin(), materials.end(), used), materials.end()) << used;
    }
    ExpectChosenVertices(out_, 1.0, false);
}

TEST_F(ImportRunTest, ZUpAndScaleTurnAndScaleEveryFrame) {
    const ProgramRun run = Run({"--z-up", "--scale", "2", "-q"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "") << "quiet";
    ASSERT_EQ(Written(), ExpectedFiles(1, kSampleFrames));
    ExpectChosenVertices(out_, 2.0, true);
}

TEST_F(ImportRunTest, AFrameRangeWritesThoseFramesOnly) {
    const ProgramRun run = Run({"--start", "10", "--end", "12"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Written(), ExpectedFiles(10, 12));
    // One frame, the last.
    fs::remove_all(out_);
    const ProgramRun last = Run({"--start", "30"});
    ASSERT_EQ(last.status, 0) << last.err;
    EXPECT_EQ(Written(), ExpectedFiles(30, 30));
    EXPECT_EQ(ReadObj(out_ / "Wave_0030.obj").vertices.size(), kSampleVertices);
}

TEST_F(ImportRunTest, DeselectingTheBallRemovesItsVertices) {
    const ProgramRun run = Run({"--deselect", "Ball", "--end", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(Written(), ExpectedFiles(1, 1));
    const ObjContents obj = ReadObj(out_ / "Wave_0001.obj");
    EXPECT_EQ(obj.vertices.size(), kSampleVertices - kBallVertices);
    EXPECT_EQ(obj.faces, kSampleTriangles - kBallTriangles);
    EXPECT_EQ(FindRun(obj.vertices, kBallVertices, {-0.4375, 0.0625, 0.5}, {-0.5, 0.0625, 0.4375}), -1);
    for (const ObjPoint& p : obj.vertices) EXPECT_LT(p.z, 0.4) << "no ball vertex (the ball lies at z 0.4375 on)";
    EXPECT_EQ(MtlNames(out_ / "Wave.mtl").size(), 4u) << "nor its material";
}

// The module is found from the program's own place, in the build tree (the
// tests above) and installed.
TEST_F(ImportRunTest, TheInstalledProgramImportsTheInstalledSample) {
    const fs::path prefix = folder_ / "prefix";
    const ProgramRun install =
        RunProgram(VORIZ_CMAKE_COMMAND, {"--install", VORIZ_BUILD_DIR, "--prefix", prefix.string()}, folder_.path());
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    for (const char* file : {"bin/voriz-import", "lib/voriz/libvoriz-module.so", "lib/voriz/libqvs.so",
                             "lib/voriz/libquillon.so", "lib/voriz/ASIPORT.RSR", "share/voriz/sample/Wave.pz3",
                             "share/voriz/sample/Voriz/Voriz.exe"})
        EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;

    fs::remove_all(sample_);
    fs::copy(prefix / "share" / "voriz" / "sample", sample_, fs::copy_options::recursive);
    const ProgramRun run = Run({"--end", "2"}, (prefix / "bin" / "voriz-import").string());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Written(), ExpectedFiles(1, 2));
    EXPECT_EQ(ReadObj(out_ / "Wave_0002.obj").faces, kSampleTriangles);
}

// What the engine could not read is no success: each file it reports is a
// warning naming the host path a user would type, and the status is 3. The
// vertex counts follow from the sample's table (data/sample/README.md): 91 =
// Boxer.obj's 80 + Ball.obj's 6 + Hat.obj's 5. Without Ball.obj the ball has
// no geometry: 91 - 6 = 85. Without the figure's geometry file (Boxer.obj)
// the figure has none: 6 + 5 = 11 (the hat, parented to the head, is a prop
// of its own). Without the figure's library file (Boxer.cr2, read by
// "readScript") there is no figure: the scene's "actor head" section makes a
// head that no doc line adds, so it stays out of the scene, and the hat
// hanging from it with it: 6. A scene that includes itself is read once,
// whole: 91.
// The sample lies so deep (Boxer.obj's host path of 200 characters,
// wherever the test runs) that the ball's Windows path is longer than an
// actor's geometry field (127 characters), and that the engine shortens the
// paths of some of these messages and not others: a resource path is short
// whatever folder it maps to.
TEST_F(ImportRunTest, MissingFilesTheSceneNamesAreWarningsWithHostPathsAndStatusThree) {
    sample_ = CopyDeepSample(VORIZ_SAMPLE_DATA, folder_ / "deep", 200);
    const std::string ballLine = "objFileGeom 0 0 :Runtime:Geometries:Sample:Ball.obj";
    const std::string includeLine = "readScript \":Runtime:Libraries:Character:Sample:Boxer.cr2\"";
    struct Case {
        const char* label;
        const char* removed;      // under the Voriz folder; null: none
        std::string line;         // a line of the scene
        std::string replacement;  // what it becomes
        PathMessage warning;
        size_t vertices;
    };
    const fs::path voriz = sample_ / "Voriz";
    const fs::path ball = voriz / "Runtime/Geometries/Sample/Ball.obj";
    const fs::path figure = voriz / "Runtime/Geometries/Sample/Boxer.obj";
    const fs::path boxer = voriz / "Runtime/Libraries/Character/Sample/Boxer.cr2";
    const fs::path scene = sample_ / "Wave.pz3";
    const std::string notOpened = "The resource file %s could not be opened.";
    const Case cases[] = {
        {"a prop's OBJ file", "Runtime/Geometries/Sample/Ball.obj", "", "",
         {notOpened, ":Runtime:Geometries:Sample:Ball.obj", ball.string()}, 85},
        // A Windows path longer than an actor's source field is not read.
        {"a prop's OBJ file by its Windows path", "Runtime/Geometries/Sample/Ball.obj", ballLine,
         "objFileGeom 0 0 " + EngineWindowsPath(ball),
         {"The path of the file %s is longer than Voriz can carry; the file was not read.", EngineWindowsPath(ball),
          ball.string()},
         85},
        // Folders that exist in another case are named as they are.
        {"a stock geometry", nullptr, ballLine, "objFileGeom 0 0 :runtime:geometries:props:ball.obj",
         {notOpened, ":runtime:geometries:props:ball.obj", (voriz / "Runtime/Geometries/props/ball.obj").string()},
         85},
        {"the figure's geometry file", "Runtime/Geometries/Sample/Boxer.obj", "", "",
         {notOpened, EngineWindowsPath(figure), figure.string()}, 11},
        {"an included library file", "Runtime/Libraries/Character/Sample/Boxer.cr2", "", "",
         {"The file %s could not be opened.", EngineWindowsPath(boxer), boxer.string()}, 6},
        {"a scene that includes itself", nullptr, includeLine,
         includeLine + "\nreadScript \"" + EngineWindowsPath(scene) + "\"",
         {"The file %s includes itself, directly or through the files it includes; that include was skipped.",
          EngineWindowsPath(scene), scene.string()},
         91},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FreshSample();
        if (c.removed) {
            ASSERT_TRUE(fs::remove(voriz / c.removed));
        }
        if (!c.line.empty()) {
            std::string text = ReadWholeFile(scene);
            const size_t at = text.find(c.line);
            ASSERT_NE(at, std::string::npos);
            text.replace(at, c.line.size(), c.replacement);
            std::ofstream(scene, std::ios::binary) << text;
        }
        const ProgramRun run = Run({"--end", "2"});
        EXPECT_EQ(run.status, kExitIncomplete) << run.err;
        const std::string warning = "voriz-import: warning: " + Said(c.warning, run.err);
        EXPECT_NE(run.err.find(warning), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("C:\\"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find(" :"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("wrote Wave.mtl and 2 OBJ files"), std::string::npos) << run.err;
        EXPECT_EQ(ReadObj(out_ / "Wave_0002.obj").vertices.size(), c.vertices);
    }
}

// A path is read whole or refused, never cut to its line's field: the
// figure's geometry file named by a path of 255 or 256 characters that ends
// "Boxer.objX", and the figure's library file by a path of 255 (quoted) or
// 256 characters that ends "Boxer.cr2X". Beside each stands the file a cut
// path would name ("Boxer.obj", the figure's geometry with one triangle
// more, of three vertices of its own; "Boxer.cr2", a library that holds
// nothing), so that reading it shows. By hand: the figure read whole is the
// sample (91 vertices); from the cut geometry file, 94; without its
// geometry it leaves the ball and the hat (11); without its library file,
// the ball (6).
TEST_F(ImportRunTest, APathLongerThanItsLineKeepsIsRefusedNeverCut) {
    const fs::path voriz = sample_ / "Voriz";
    const fs::path figureFile = voriz / "Runtime/Libraries/Character/Sample/Boxer.cr2";
    const std::string geometryLine = "figureResFile :Runtime:Geometries:Sample:Boxer.obj";
    const std::string includeLine = "readScript \":Runtime:Libraries:Character:Sample:Boxer.cr2\"";
    struct Case {
        const char* label;
        bool geometry;  // the figure's geometry line, else the scene's include line
        size_t length;  // of the path in the line
        bool quoted;
        int status;
        size_t vertices;
    };
    const Case cases[] = {
        {"geometry, 255 characters", true, 255, false, kExitWritten, kSampleVertices},
        {"geometry, 256 characters", true, 256, false, kExitIncomplete, 11},
        {"library, 255 characters quoted", false, 255, true, kExitWritten, kSampleVertices},
        {"library, 256 characters", false, 256, false, kExitIncomplete, kBallVertices},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FreshSample();
        const std::string head = c.geometry ? ":Runtime:Geometries:" : ":Runtime:Libraries:Character:";
        const std::string file = c.geometry ? "Boxer.objX" : "Boxer.cr2X";
        const std::string folder(c.length - head.size() - file.size() - 1, 'd');
        const std::string path = head + folder + ":" + file;
        ASSERT_EQ(path.size(), c.length);
        const fs::path place = voriz / (c.geometry ? "Runtime/Geometries" : "Runtime/Libraries/Character") / folder;
        fs::create_directories(place);
        if (c.geometry) {
            const std::string boxer = ReadWholeFile(voriz / "Runtime/Geometries/Sample/Boxer.obj");
            std::ofstream(place / "Boxer.objX", std::ios::binary) << boxer;
            std::ofstream(place / "Boxer.obj", std::ios::binary)
                << boxer << "v 0 0 0.5\nv 0.125 0 0.5\nv 0 0.125 0.5\nf 81 82 83\n";
        } else {
            fs::copy_file(figureFile, place / "Boxer.cr2X");
            std::ofstream(place / "Boxer.cr2", std::ios::binary) << "{\n}\n";
        }
        const fs::path edited = c.geometry ? figureFile : sample_ / "Wave.pz3";
        std::string text = ReadWholeFile(edited);
        const std::string& line = c.geometry ? geometryLine : includeLine;
        const size_t at = text.find(line);
        ASSERT_NE(at, std::string::npos);
        const std::string value = c.quoted ? "\"" + path + "\"" : path;
        text.replace(at, line.size(), (c.geometry ? "figureResFile " : "readScript ") + value);
        std::ofstream(edited, std::ios::binary) << text;

        const ProgramRun run = Run({"--end", "1"});
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(ReadObj(out_ / "Wave_0001.obj").vertices.size(), c.vertices);
        if (c.status == kExitWritten) {
            EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
        } else {
            // One warning, its sentence whole, naming the file (its path
            // shortened: the path alone fills the engine's text).
            const PathMessage tooLong{
                "The path of the file %s is longer than Voriz can carry; the file was not read.", path,
                (place / file).string()};
            EXPECT_NE(run.err.find("voriz-import: warning: " + Said(tooLong, run.err) + "\n"), std::string::npos)
                << run.err;
            EXPECT_EQ(run.err.find("could not be opened"), std::string::npos) << run.err;
        }
    }
}

// A second prop naming the ball's OBJ file shares the file's mesh with the
// ball, but keeps its own material: its 6 vertices and 8 faces are written
// with a material of its own colour, the ball's with the ball's.
TEST_F(ImportRunTest, TwoPropsOfOneObjFileKeepTheirOwnMaterials) {
    std::string scene = ReadWholeFile(sample_ / "Wave.pz3");
    const std::string ballHead = "prop ball\n\t{\n\tname Ball\n";
    const size_t start = scene.find(ballHead);
    const std::string ballEnd = "\tlocked 0\n\t}\n";
    ASSERT_NE(start, std::string::npos);
    const size_t end = scene.find(ballEnd, start) + ballEnd.size();
    std::string second = scene.substr(start, end - start);
    second.replace(0, ballHead.size(), "prop ball2\n\t{\n\tname Ball2\n");
    const std::string red = "KdColor 0.8 0.1 0.1 1";
    ASSERT_NE(second.find(red), std::string::npos);
    second.replace(second.find(red), red.size(), "KdColor 0.1 0.2 0.9 1");
    scene.insert(end, second);
    const std::string hatHead = "prop hat\n\t{\n\tstorageOffset";
    ASSERT_NE(scene.find(hatHead), std::string::npos);
    scene.insert(
        scene.find(hatHead),
        "prop ball2\n\t{\n\tstorageOffset 0 0 0\n\tobjFileGeom 0 0 :Runtime:Geometries:Sample:Ball.obj\n\t}\n");
    scene.replace(scene.find("\taddActor ball\n"), 15, "\taddActor ball\n\taddActor ball2\n");
    std::ofstream(sample_ / "Wave.pz3", std::ios::binary) << scene;

    const ProgramRun run = Run({"--end", "1"});
    ASSERT_EQ(run.status, kExitWritten) << run.err;
    EXPECT_EQ(ReadObj(out_ / "Wave_0001.obj").vertices.size(), kSampleVertices + kBallVertices);
    const std::string mtl = ReadWholeFile(out_ / "Wave.mtl");
    EXPECT_NE(mtl.find("newmtl Ball___ballRed\nKa 0 0 0\nKd 0.8 0.1 0.1\n"), std::string::npos) << mtl;
    EXPECT_NE(mtl.find("newmtl Ball2___ballRed\nKa 0 0 0\nKd 0.1 0.2 0.9\n"), std::string::npos) << mtl;
    std::map<std::string, long> faces;
    std::istringstream lines(ReadWholeFile(out_ / "Wave_0001.obj"));
    std::string material;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("usemtl ", 0) == 0) material = line.substr(7);
        if (line.rfind("f ", 0) == 0) ++faces[material];
    }
    EXPECT_EQ(faces["Ball___ballRed"], kBallTriangles);
    EXPECT_EQ(faces["Ball2___ballRed"], kBallTriangles);
}

// A prop named GROUND is flattened onto the ground; a prop sharing its OBJ
// file keeps its shape: the ball's six vertices as the file gives them, the
// ground's all at height 0.
TEST_F(ImportRunTest, AGroundOfTheSameObjFileLeavesTheOtherPropsShape) {
    const char* prop = "prop %s\n{\nstorageOffset 0 0 0\nobjFileGeom 0 0 :Runtime:Geometries:Sample:Ball.obj\n}\n";
    const auto block = [&](const char* name) {
        std::string text(prop);
        text.replace(text.find("%s"), 2, name);
        return text + "prop " + name + "\n{\nname " + name + "\non\nbend 1\nhidden 0\nparent UNIVERSE\n}\n";
    };
    std::ofstream(sample_ / "Ground.pz3", std::ios::binary)
        << "{\nversion\n{\nnumber 4.2\n}\nmovieInfo\n{\nnumFrames 1\ncurrentFrame 0\nframesPerSec 30\n}\n"
           "actor UNIVERSE\n{\non\n}\n"
        << block("ball") << block("GROUND")
        << "doc\n{\naddActor UNIVERSE\naddActor ball\naddActor GROUND\nrootActor UNIVERSE\n}\n}\n";
    const ProgramRun run = RunProgram(
        VORIZ_IMPORT_PROGRAM,
        {"-q", "--voriz-dir", (sample_ / "Voriz").string(), "-o", out_.string(), (sample_ / "Ground.pz3").string()},
        folder_.path());
    ASSERT_EQ(run.status, kExitWritten) << run.err;
    const std::vector<ObjPoint> vertices = ReadObj(out_ / "Ground_0001.obj").vertices;
    ASSERT_EQ(vertices.size(), 2 * kBallVertices);
    const ObjPoint ball[] = {{0.0625, 0.0625, 0.5}, {-0.0625, 0.0625, 0.5}, {0, 0.125, 0.5},
                             {0, 0, 0.5},           {0, 0.0625, 0.5625},    {0, 0.0625, 0.4375}};
    for (size_t i = 0; i < kBallVertices; ++i) {
        EXPECT_TRUE(Near(vertices[i], ball[i])) << "ball vertex " << i << " y " << vertices[i].y;
        EXPECT_EQ(vertices[kBallVertices + i].y, 0.0) << "ground vertex " << i;
    }
}

// A floor group appended to the sample figure's OBJ file, and a scene that
// reads the figure and names that group for two props, GROUND and mat, in
// either order. Worked out from the file: the floor's quad is two triangles
// per prop; mat's points are the file's (y 0.5), GROUND's are flattened to
// y 0.
class FloorGroupTest : public ImportRunTest {
protected:
    void SetUp() override {
        ImportRunTest::SetUp();
        std::ofstream(sample_ / "Voriz/Runtime/Geometries/Sample/Boxer.obj", std::ios::app)
            << "g floor\nusemtl skin\nv -1 0.5 -1\nv 1 0.5 -1\nv 1 0.5 1\nv -1 0.5 1\nf -4 -3 -2 -1\n";
    }
    // The scene with the props in order, each naming group of path.
    void WriteScene(const std::vector<std::pair<std::string, std::string>>& props,
                    const std::string& path = ":Runtime:Geometries:Sample:Boxer.obj") const {
        std::ofstream scene(sample_ / "Floor.pz3", std::ios::binary);
        scene << "{\nversion\n{\nnumber 4.2\n}\nmovieInfo\n{\nnumFrames 1\ncurrentFrame 0\nframesPerSec 30\n}\n"
                 "readScript \":Runtime:Libraries:Character:Sample:Boxer.cr2\"\nactor UNIVERSE\n{\non\n}\n";
        for (const auto& [name, group] : props)
            scene << "prop " << name << "\n{\nstorageOffset 0 0 0\ngeomGroupFromFile 0 0 " << path << "\n"
                  << group << "\n}\n";
        for (const auto& [name, group] : props)
            scene << "prop " << name << "\n{\nname " << name << "\non\nhidden 0\nparent UNIVERSE\n}\n";
        scene << "doc\n{\naddActor UNIVERSE\n";
        for (const auto& [name, group] : props) scene << "addActor " << name << "\n";
        scene << "rootActor UNIVERSE\n}\n}\n";
    }
    ProgramRun Import() {
        return RunProgram(VORIZ_IMPORT_PROGRAM,
                          {"-q", "--voriz-dir", (sample_ / "Voriz").string(), "-o", out_.string(),
                           (sample_ / "Floor.pz3").string()},
                          folder_.path());
    }
};

TEST_F(FloorGroupTest, EveryPropNamingTheGroupIsWritten) {
    const std::vector<ObjPoint> file = {{-1, 0.5, -1}, {1, 0.5, -1}, {1, 0.5, 1}, {-1, 0.5, 1}};
    for (const bool groundFirst : {true, false}) {
        SCOPED_TRACE(groundFirst ? "GROUND first" : "mat first");
        fs::remove_all(out_);
        WriteScene(groundFirst ? std::vector<std::pair<std::string, std::string>>{{"GROUND", "floor"}, {"mat", "floor"}}
                               : std::vector<std::pair<std::string, std::string>>{{"mat", "floor"}, {"GROUND", "floor"}});
        const ProgramRun run = Import();
        ASSERT_EQ(run.status, kExitWritten) << run.err;
        EXPECT_EQ(run.err, "");
        const ObjContents obj = ReadObj(out_ / "Floor_0001.obj");
        ASSERT_EQ(obj.vertices.size(), 8u);
        EXPECT_EQ(obj.faces, 4);
        const size_t ground = groundFirst ? 0 : 4;
        const size_t mat = groundFirst ? 4 : 0;
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_TRUE(Near(obj.vertices[mat + i], file[i])) << "mat vertex " << i;
            EXPECT_TRUE(Near(obj.vertices[ground + i], {file[i].x, 0, file[i].z})) << "GROUND vertex " << i;
        }
    }
}

// A prop left without geometry is named with its group and file, and the
// run says it is incomplete; the other prop is written.
TEST_F(FloorGroupTest, APropWithoutItsGroupIsAWarning) {
    const std::string geometries = (sample_ / "Voriz/Runtime/Geometries/Sample").string();
    const struct {
        const char* label;
        const char* group;
        const char* path;
        PathMessage warning;
    } cases[] = {
        {"no such group", "nothere", ":Runtime:Geometries:Sample:Boxer.obj",
         {"An actor was left without geometry: its file holds no such group (%s).",
          "\"mat\", group \"nothere\", file :Runtime:Geometries:Sample:Boxer.obj",
          "\"mat\", group \"nothere\", file " + geometries + "/Boxer.obj"}},
        {"the file is missing", "floor", ":Runtime:Geometries:Sample:Gone.obj",
         {"An actor was left without geometry: its file could not be read (%s).",
          "\"mat\", group \"floor\", file :Runtime:Geometries:Sample:Gone.obj",
          "\"mat\", group \"floor\", file " + geometries + "/Gone.obj"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(out_);
        WriteScene({{"GROUND", "floor"}});
        std::string scene = ReadWholeFile(sample_ / "Floor.pz3");
        const std::string mat = std::string("prop mat\n{\ngeomGroupFromFile 0 0 ") + c.path + "\n" + c.group +
                                "\n}\nprop mat\n{\nname mat\non\nparent UNIVERSE\n}\ndoc\n{\naddActor mat\n";
        scene.replace(scene.find("doc\n{\n"), 6, mat);
        std::ofstream(sample_ / "Floor.pz3", std::ios::binary) << scene;
        const ProgramRun run = Import();
        EXPECT_EQ(run.status, kExitIncomplete) << run.err;
        EXPECT_NE(run.err.find("voriz-import: warning: " + Said(c.warning, run.err) + "\n"), std::string::npos)
            << run.err;
        EXPECT_EQ(ReadObj(out_ / "Floor_0001.obj").vertices.size(), 4u) << "GROUND is written";
    }
}

// A geometry file the OBJ reader refuses (more materials than a mesh holds)
// whose group two props name: one warning, naming the file by its host path
// and the reason, and none of a file that could not be opened or of the
// actors left without geometry; the run is incomplete, GROUND is written.
TEST_F(FloorGroupTest, AFileTheReaderRefusesIsOneWarningWithItsReason) {
    const fs::path geometries = sample_ / "Voriz/Runtime/Geometries/Sample";
    {
        std::ofstream many(geometries / "Many.obj", std::ios::binary);
        many << "v -1 0.5 -1\nv 1 0.5 -1\nv 1 0.5 1\ng floor\nf 1 2 3\n";
        for (int k = 0; k <= 65536; ++k) many << "usemtl m" << k << "\n";
    }
    WriteScene({{"GROUND", "floor"}});
    std::string scene = ReadWholeFile(sample_ / "Floor.pz3");
    std::string props;
    for (const std::string name : {"mat", "rug"}) {
        props += "prop " + name + "\n{\ngeomGroupFromFile 0 0 :Runtime:Geometries:Sample:Many.obj\nfloor\n}\n";
        props += "prop " + name + "\n{\nname " + name + "\non\nparent UNIVERSE\n}\n";
    }
    scene.replace(scene.find("doc\n{\n"), 6, props + "doc\n{\naddActor mat\naddActor rug\n");
    std::ofstream(sample_ / "Floor.pz3", std::ios::binary) << scene;
    const ProgramRun run = Import();
    EXPECT_EQ(run.status, kExitIncomplete) << run.err;
    const PathMessage refused{"The file %s could not be read: it names more than 65,536 materials.",
                              EngineWindowsPath(geometries / "Many.obj"), (geometries / "Many.obj").string()};
    const std::string warning = "voriz-import: warning: " + Said(refused, run.err) + "\n";
    const std::string incomplete =
        "voriz-import: written, but the module could not read everything (see the warnings above)\n";
    EXPECT_EQ(run.err, warning + incomplete);
    EXPECT_EQ(ReadObj(out_ / "Floor_0001.obj").vertices.size(), 4u) << "GROUND is written";
}

// The sample in a folder so deep that the figure's OBJ path is longer than
// a cache entry's path field (259 characters; and 290, where the Voriz
// folder has 254 of the 255 characters the engine carries for it) imports
// whole: frame 1's 134 triangles, no warning, the OBJ file as from the
// sample's own folder and the MTL file too but for its maps' paths. A Voriz
// folder longer than the engine carries is refused, naming it.
TEST_F(ImportRunTest, ASampleInADeepFolderIsImportedWhole) {
    const ProgramRun near = Run({"-q", "--start", "1", "--end", "1"});
    ASSERT_EQ(near.status, kExitWritten) << near.err;
    const std::string obj = ReadWholeFile(out_ / "Wave_0001.obj");
    const std::string mtl = ReadWholeFile(out_ / "Wave.mtl");
    ASSERT_EQ(ReadObj(out_ / "Wave_0001.obj").faces, kSampleTriangles);
    const auto import = [&](const fs::path& sample) {
        fs::remove_all(out_);
        return RunProgram(VORIZ_IMPORT_PROGRAM,
                          {"-q", "--voriz-dir", (sample / "Voriz").string(), "-o", out_.string(), "--start", "1",
                           "--end", "1", (sample / "Wave.pz3").string()},
                          folder_.path());
    };
    for (const size_t length : {259u, 290u}) {
        SCOPED_TRACE(length);
        const fs::path deep = CopyDeepSample(VORIZ_SAMPLE_DATA, folder_ / std::to_string(length), length);
        const ProgramRun run = import(deep);
        EXPECT_EQ(run.status, kExitWritten) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(ReadObj(out_ / "Wave_0001.obj").faces, kSampleTriangles);
        EXPECT_EQ(ReadWholeFile(out_ / "Wave_0001.obj"), obj);
        std::string maps = ReadWholeFile(out_ / "Wave.mtl");
        for (size_t at = maps.find(deep.string()); at != std::string::npos; at = maps.find(deep.string(), at))
            maps.replace(at, deep.string().size(), sample_.string());
        EXPECT_EQ(maps, mtl);
    }
    const fs::path tooDeep = CopyDeepSample(VORIZ_SAMPLE_DATA, folder_ / "292", 292);
    const ProgramRun refused = import(tooDeep);
    EXPECT_EQ(refused.status, kExitFailed);
    EXPECT_EQ(refused.err, "voriz-import: cannot use the Voriz folder '" + (tooDeep / "Voriz").string() +
                               "': its path has 256 characters, and the engine carries a Voriz folder path of 255 "
                               "at most: move it to a shorter path\n");
    EXPECT_FALSE(fs::exists(out_));
}

// A prop asks for a group as the scene writes its name and gets the group
// the OBJ reader keeps under it: blanks dropped (a vertical tab is a blank
// that does not end the name in the file), 15 characters kept. Groups
// appended to the figure's file, each a quad at its own height (by hand:
// each prop's four points at its group's height, two triangles each).
TEST_F(FloorGroupTest, AGroupIsFoundByTheNameTheReaderKeeps) {
    const struct {
        const char* inFile;
        double height;
    } groups[] = {{"my\vfloor", 1}, {"abcdefghijklmno", 2}, {"bcdefghijklmnopq", 3}, {"cdefghijklmnopqrst", 4},
                  {"long\vfloor\vname\vhere", 5}};
    {
        std::ofstream obj(sample_ / "Voriz/Runtime/Geometries/Sample/Boxer.obj", std::ios::app);
        for (const auto& g : groups) {
            const std::string y = std::to_string(g.height);
            obj << "g " << g.inFile << "\nv -1 " << y << " -1\nv 1 " << y << " -1\nv 1 " << y << " 1\nv -1 " << y
                << " 1\nf -4 -3 -2 -1\n";
        }
    }
    const struct {
        const char* label;
        const char* group;  // as the scene writes it
        double height;
    } props[] = {{"a plain name", "floor", 0.5},
                 {"a blank", "my floor", 1},
                 {"a tab", "my\tfloor", 1},
                 {"15 characters", "abcdefghijklmno", 2},
                 {"16 characters", "bcdefghijklmnopq", 3},
                 {"18 characters", "cdefghijklmnopqrst", 4},
                 {"blanks and more than 15 characters", "long floor name here", 5}};
    std::vector<std::pair<std::string, std::string>> scene;
    for (size_t i = 0; i < std::size(props); ++i) scene.emplace_back("p" + std::to_string(i), props[i].group);
    WriteScene(scene);
    const ProgramRun run = Import();
    ASSERT_EQ(run.status, kExitWritten) << run.err;
    EXPECT_EQ(run.err, "");
    const ObjContents obj = ReadObj(out_ / "Floor_0001.obj");
    ASSERT_EQ(obj.vertices.size(), 4 * std::size(props));
    EXPECT_EQ(obj.faces, static_cast<long>(2 * std::size(props)));
    for (size_t i = 0; i < std::size(props); ++i) {
        SCOPED_TRACE(props[i].label);
        for (size_t v = 0; v < 4; ++v) EXPECT_EQ(obj.vertices[4 * i + v].y, props[i].height) << v;
    }
}

// Nothing ticked: the mesh has no faces, so there is nothing to write.
TEST_F(ImportRunTest, AnImportWithoutFacesWritesNothing) {
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--none"}, std::vector<std::string>{"--invert", "-q"}}) {
        SCOPED_TRACE(options[0]);
        const ProgramRun run = Run(options);
        EXPECT_EQ(run.status, kExitFailed) << run.err;
        EXPECT_NE(run.err.find("voriz-import: nothing to import: the chosen objects have no faces"), std::string::npos)
            << run.err;
        EXPECT_FALSE(fs::exists(out_)) << "no file, and the folder the run made is gone again";
    }
}

// An earlier import's files beyond this run's range stay, named once in a
// note: every chosen frame was written, so no warning, and status 0.
TEST_F(ImportRunTest, FilesOfAnEarlierRunBeyondTheRangeAreKeptAndNamed) {
    ASSERT_EQ(Run({"-q"}).status, 0);
    const std::string earlier15 = ReadWholeFile(out_ / "Wave_0015.obj");
    const ObjPoint earlier10 = ReadObj(out_ / "Wave_0010.obj").vertices.at(0);
    const ProgramRun run = Run({"--end", "10", "--scale", "2"});
    EXPECT_EQ(run.status, kExitWritten) << run.err;
    EXPECT_NE(run.err.find("voriz-import: note: kept from an earlier run (not written now): Wave_0011.obj to "
                           "Wave_0030.obj\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
    const ProgramRun quiet = Run({"-q", "--start", "1", "--end", "5"});
    EXPECT_EQ(quiet.status, kExitWritten) << quiet.err;
    EXPECT_EQ(quiet.err,
              "voriz-import: note: kept from an earlier run (not written now): Wave_0006.obj to "
              "Wave_0030.obj\n");
    EXPECT_EQ(Written(), ExpectedFiles(1, kSampleFrames));
    EXPECT_EQ(ReadWholeFile(out_ / "Wave_0015.obj"), earlier15);
    EXPECT_TRUE(Near(ReadObj(out_ / "Wave_0010.obj").vertices.at(0),
                     {2 * earlier10.x, 2 * earlier10.y, 2 * earlier10.z}))
        << "frame 10 is the new, scaled one";
}

// --- Runs that fail half way, in this process (ImportRunTesting.h) ---------

// The output folder of a run that fails or is interrupted half way is left
// exactly as the earlier run left it, with no staging folder.
TEST_F(ImportRunTest, AFailedOrInterruptedReImportLeavesTheEarlierFilesIntact) {
    ASSERT_EQ(Run({"-q"}).status, 0);
    std::map<std::string, std::string> earlier;
    for (const std::string& name : Written()) earlier[name] = ReadWholeFile(out_ / name);

    ImportOptions options;
    options.scene = (sample_ / "Wave.pz3").string();
    options.outDir = out_.string();
    options.vorizDir = (sample_ / "Voriz").string();
    options.modulePath = VORIZ_MODULE_FILE;
    options.scale = 2;  // every frame's file would differ
    struct Case {
        const char* label;
        void (*arm)(long);
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"the disk fills at frame 15", FailWritingFrameForTesting, kExitFailed, "No space left on device"},
        {"Ctrl-C at frame 15", InterruptAtFrameForTesting, 130, "interrupted: nothing written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // SIGINT is raised in this process: at its default, as from a
        // terminal, whatever the test was started with.
        const testing::ScopedEndingSignals asFromATerminal(SIG_DFL, SIG_UNBLOCK);
        c.arm(15);
        std::ostringstream out;
        std::ostringstream err;
        const int status = RunImport(options, out, err, false);
        c.arm(0);
        EXPECT_EQ(status, c.status) << err.str();
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        EXPECT_NE(err.str().find("writing frame 1 of 30"), std::string::npos) << "frames were written as made";
        std::map<std::string, std::string> now;
        for (const std::string& name : Written()) now[name] = ReadWholeFile(out_ / name);
        EXPECT_TRUE(now == earlier) << "every earlier file as it was, and nothing else (no staging folder)";
    }
    // The same run without a fault replaces them.
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(RunImport(options, out, err, false), kExitWritten) << err.str();
    EXPECT_EQ(Written(), ExpectedFiles(1, kSampleFrames));
    EXPECT_NE(ReadWholeFile(out_ / "Wave_0015.obj"), earlier["Wave_0015.obj"]);
}

// Whether a file of that name is in the staging folder, waiting up to 30
// seconds for it.
bool StagedSoon(const fs::path& out, const std::string& name) {
    for (int wait = 0; wait < 600; ++wait) {
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(out, error))
            if (fs::exists(entry.path() / name)) return true;
        usleep(50000);
    }
    return false;
}

// A scene whose frame count is far beyond what memory could hold keyed:
// frames are written as they are made, so the first ones are on disk (in the
// staging folder) while the import goes on. Every signal that ends the
// process (a closed terminal, Ctrl-C, Ctrl-\\, kill, the user signals) then
// ends the run with 128 + the signal: its staging folder and the output
// folder it made are removed. A run started with SIGINT ignored (a
// background job of a script) goes on past it.
TEST_F(ImportRunTest, FramesAreWrittenAsTheyAreMadeAndEverySignalLeavesNothing) {
    std::string scene = ReadWholeFile(sample_ / "Wave.pz3");
    const size_t at = scene.find("numFrames 30");
    ASSERT_NE(at, std::string::npos);
    scene.replace(at, 12, "numFrames 2000000000");
    std::ofstream(sample_ / "Wave.pz3", std::ios::binary) << scene;

    struct Case {
        const char* label;
        int signal;
        int ignoredAtStart;  // sent first, and the run goes on (0: none)
    };
    const Case cases[] = {
        {"SIGHUP", SIGHUP, 0},   {"Ctrl-C", SIGINT, 0},   {"SIGQUIT", SIGQUIT, 0},
        {"SIGTERM", SIGTERM, 0}, {"SIGUSR1", SIGUSR1, 0}, {"SIGUSR2", SIGUSR2, 0},
        {"SIGINT ignored at the start", SIGTERM, SIGINT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path errFile = folder_ / "interrupted.err";
        testing::ChildStart start;
        if (c.ignoredAtStart != 0) start.ignoredSignals.push_back(c.ignoredAtStart);
        const pid_t child = vorizimport::testing::StartProgram(
            VORIZ_IMPORT_PROGRAM,
            {"--voriz-dir", (sample_ / "Voriz").string(), "-o", out_.string(), (sample_ / "Wave.pz3").string()},
            errFile, start);
        ASSERT_GT(child, 0);
        // Frame 4 on disk while the run goes on.
        const bool written = StagedSoon(out_, "Wave_0004.obj");
        bool wentOn = true;
        if (written && c.ignoredAtStart != 0) {
            kill(child, c.ignoredAtStart);
            wentOn = StagedSoon(out_, "Wave_0012.obj");
        }
        kill(child, c.signal);
        const std::optional<int> ended = testing::WaitForProgram(child);
        const std::string err = ReadWholeFile(errFile);
        fs::remove(errFile);
        ASSERT_TRUE(ended) << err;
        const int status = *ended;
        ASSERT_TRUE(written) << err;
        EXPECT_TRUE(wentOn) << err;
        EXPECT_TRUE(WIFEXITED(status)) << err;
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 128 + c.signal);
        EXPECT_NE(err.find("writing frame 1 of 2000000000"), std::string::npos) << err;
        EXPECT_NE(err.find("voriz-import: interrupted: nothing written"), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(out_)) << "the folder the run made is gone with its staging folder";
        fs::remove_all(out_);  // no fault carries over
    }
}

// A file size limit (`ulimit -f`) is a write error that names its reason:
// status 1, the earlier files as they were, no staging folder.
TEST_F(ImportRunTest, AFileSizeLimitIsAWriteErrorThatSaysWhy) {
    constexpr rlim_t kLimit = 2048;
    ASSERT_EQ(Run({"-q"}).status, 0);
    ASSERT_GT(fs::file_size(out_ / "Wave_0001.obj"), kLimit);
    std::map<std::string, std::string> earlier;
    for (const std::string& name : Written()) earlier[name] = ReadWholeFile(out_ / name);
    // Every frame's file would differ.
    const ProgramRun run =
        Run({"-q", "--scale", "2"}, VORIZ_IMPORT_PROGRAM, {.ignoredSignals = {}, .fileSizeLimit = kLimit});
    EXPECT_EQ(run.status, kExitFailed);
    EXPECT_NE(run.err.find(": File too large; nothing written\n"), std::string::npos) << run.err;
    std::map<std::string, std::string> now;
    for (const std::string& name : Written()) now[name] = ReadWholeFile(out_ / name);
    EXPECT_TRUE(now == earlier) << "every earlier file as it was, and nothing else (no staging folder)";
}

// A scene whose name makes the output's names 250 bytes long (the
// file system's limit is 255): the temporary names are short whatever
// these are.
TEST_F(ImportRunTest, OutputNamesOf250BytesAreWritten) {
    const std::string stem(241, 'W');
    fs::rename(sample_ / "Wave.pz3", sample_ / (stem + ".pz3"));
    const ProgramRun run = RunProgram(VORIZ_IMPORT_PROGRAM,
                                      {"-q", "--voriz-dir", (sample_ / "Voriz").string(), "-o", out_.string(),
                                       "--end", "2", (sample_ / (stem + ".pz3")).string()},
                                      folder_.path());
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_EQ((stem + "_0001.obj").size(), 250u);
    EXPECT_EQ(Written(), (std::vector<std::string>{stem + ".mtl", stem + "_0001.obj", stem + "_0002.obj"}));
}

// A real client reads what we wrote: assimp's raw import (corners not
// shared) sees our faces, our materials and our texture files.
TEST_F(ImportRunTest, AssimpReadsTheFirstAndLastFrames) {
    fs::path assimp;
    const char* pathVariable = std::getenv("PATH");
    std::istringstream folders(pathVariable ? pathVariable : "");
    std::string folder;
    while (assimp.empty() && std::getline(folders, folder, ':'))
        if (!folder.empty() && fs::is_regular_file(fs::path(folder) / "assimp")) assimp = fs::path(folder) / "assimp";
    if (assimp.empty()) GTEST_SKIP() << "assimp is not installed (scripts/setup installs assimp-utils)";

    const ProgramRun run = Run({"-q"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> materials = MtlNames(out_ / "Wave.mtl");
    for (const char* file : {"Wave_0001.obj", "Wave_0030.obj"}) {
        SCOPED_TRACE(file);
        const ProgramRun info = RunProgram(assimp.string(), {"info", (out_ / file).string(), "-r"}, folder_.path());
        ASSERT_EQ(info.status, 0) << info.out << info.err;
        EXPECT_NE(info.out.find("Faces:              " + std::to_string(kSampleTriangles) + "\n"), std::string::npos)
            << info.out;
        EXPECT_NE(info.out.find("Vertices:           " + std::to_string(3 * kSampleTriangles) + "\n"),
                  std::string::npos);
        for (const std::string& name : materials)
            EXPECT_NE(info.out.find("'" + name + "' (prop)"), std::string::npos) << name;
        const size_t refs = info.out.find("Texture Refs:");
        ASSERT_NE(refs, std::string::npos);
        for (const char* texture : {"Shirt.bmp'", "PantsBump.bmp'", "HatTrans.bmp'"})
            EXPECT_NE(info.out.find(texture, refs), std::string::npos) << texture;
    }
}

}  // namespace
}  // namespace vorizimport

// --- Faults, through a scripted stand-in of the module ----------------------
// (tests/tools/voriz-import/module: the script is the "scene" file.)

namespace vorizimport {
namespace {

class ScriptedImportTest : public ::testing::Test {
protected:
    ProgramRun Run(const std::string& script, const std::vector<std::string>& options = {}) {
        std::ofstream(folder_ / "Script.pz3") << script;
        std::vector<std::string> args{"--module", VORIZ_SCRIPTED_MODULE, "-o", (folder_ / "out").string()};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back((folder_ / "Script.pz3").string());
        return RunProgram(VORIZ_IMPORT_PROGRAM, args, folder_.path());
    }
    std::vector<std::string> Written() const {
        std::vector<std::string> names;
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder_ / "out", error))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    ScratchFolder folder_;
};

TEST_F(ScriptedImportTest, StatusMessagesAndFilesOnFaults) {
    struct Case {
        const char* label;
        const char* script;
        std::vector<std::string> options;
        int status;
        std::vector<std::string> messages;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"every frame keyed", "frames 3\nkeys 1 2 3\n", {}, kExitWritten, {"wrote Script.mtl and 3 OBJ files"},
         {"Script.mtl", "Script_0001.obj", "Script_0002.obj", "Script_0003.obj"}},
        {"a frame without a key", "frames 4\nbox Can't load 'S#3'\nkeys 1 2 4\n", {}, kExitIncomplete,
         {"voriz-import: Can't load 'S#3'\n", "voriz-import: warning: frames without a key: 3\n"},
         {"Script.mtl", "Script_0001.obj", "Script_0002.obj", "Script_0004.obj"}},
        {"frames missing inside a chosen range", "frames 9\nkeys 3 6\n", {"--start", "2", "--end", "6"},
         kExitIncomplete, {"voriz-import: warning: frames without a key: 2, 4, 5\n"}, {"Script.mtl", "Script_0003.obj", "Script_0006.obj"}},
        {"the key-frame question is answered stop",
         "frames 2\nquestion Can't insert key frame of VorizMesh.\nkeys 1 2\n", {}, kExitFailed,
         {"voriz-import: Can't insert key frame of VorizMesh. (answered: stop)\n", "voriz-import: nothing imported"},
         {}},
        {"repeated texts once with a count", "box failed\nbox other\nbox failed\nbox failed\n", {}, kExitFailed,
         {"voriz-import: failed (3 times)\nvoriz-import: other\nvoriz-import: nothing imported"}, {}},
        {"a refused key imports nothing", "frames 3\nkeys 2 1\n", {}, kExitFailed, {"nothing imported"}, {}},
        {"a frame the dialog refuses", "frames 3\nkeys 1\n", {"--end", "4"}, kExitUsage,
         {"voriz-import: frames 1 to 4: ", "(the scene's frames are 1 to 3)"}, {}},
        // Off a terminal: the first frame written, then one line per 10
        // seconds, and the last; the module's per-frame texts say nothing.
        {"progress: the first and the last frame written", "frames 3\nprogress 2\nprogress 3\nkeys 1 2 3\n", {},
         kExitWritten,
         {"voriz-import: writing frame 1 of 3\nvoriz-import: writing frame 3 of 3\nvoriz-import: wrote"},
         {"Script.mtl", "Script_0001.obj", "Script_0002.obj", "Script_0003.obj"}},
        {"quiet: no progress, no summary", "frames 3\nprogress 2\nkeys 1 2 3\n", {"-q"}, kExitWritten, {},
         {"Script.mtl", "Script_0001.obj", "Script_0002.obj", "Script_0003.obj"}},
        // The module's information texts report what it could not read.
        {"information texts are warnings", "frames 2\ninfo Can't open 'a.obj'\nprogress 2\ninfo Can't open 'a.obj'\n"
         "keys 1 2\n", {"-q"}, kExitIncomplete,
         {"voriz-import: warning: Can't open 'a.obj' (2 times)\n", "the module could not read everything"},
         {"Script.mtl", "Script_0001.obj", "Script_0002.obj"}},
        {"an error box while every frame is keyed", "frames 1\nbox Can't load 'x'\nkeys 1\n", {"-q"},
         kExitIncomplete, {"voriz-import: Can't load 'x'\n"}, {"Script.mtl", "Script_0001.obj"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(folder_ / "out");
        const ProgramRun run = Run(c.script, c.options);
        EXPECT_EQ(run.status, c.status) << run.err;
        for (const std::string& message : c.messages)
            EXPECT_NE(run.err.find(message), std::string::npos) << message << "\n" << run.err;
        if (c.messages.empty()) {
            EXPECT_EQ(run.err, "");
        }
        EXPECT_EQ(Written(), c.files);
    }
    // The key's own vertices go to its frame's file.
    Run("frames 5\nkeys 2 5\n");
    EXPECT_EQ(ReadObj(folder_ / "out" / "Script_0005.obj").vertices[1].x, 6.0);
}

}  // namespace
}  // namespace vorizimport
