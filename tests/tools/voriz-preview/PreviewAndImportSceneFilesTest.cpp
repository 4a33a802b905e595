// The files a scene names, as both programs find and report them: each
// built program run on an edited sample, from a working folder other than
// the Voriz folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/tools/voriz-import/PathMessageTestSupport.h"
#include "tests/tools/voriz-import/ProgramTestSupport.h"

namespace {

namespace fs = std::filesystem;
using vorizimport::testing::CopySample;
using vorizimport::testing::EngineWindowsPath;
using vorizimport::testing::HelpOnOneLine;
using vorizimport::testing::Near;
using vorizimport::testing::ObjContents;
using vorizimport::testing::ObjPoint;
using vorizimport::testing::PathMessage;
using vorizimport::testing::ProgramRun;
using vorizimport::testing::ReadObj;
using vorizimport::testing::ReadWholeFile;
using vorizimport::testing::RunProgram;
using vorizimport::testing::Said;
using vorizimport::testing::ScratchFolder;

constexpr int kWritten = 0;
constexpr int kUsage = 2;
constexpr int kIncomplete = 3;
constexpr size_t kSampleVertices = 91;  // the boxer's 80, the ball's 6, the hat's 5
constexpr size_t kBallVertices = 6;
constexpr size_t kHatVertices = 5;

// An OBJ file the reader refuses: more materials than a mesh holds.
std::string TooManyMaterials() {
    std::string text = "v -1 0.5 -1\nv 1 0.5 -1\nv 1 0.5 1\ng floor\nf 1 2 3\n";
    for (int k = 0; k <= 65536; ++k) text += "usemtl m" + std::to_string(k) + "\n";
    return text;
}

class SceneFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        sample_ = folder_ / "sample";
        fs::create_directories(sample_);
        CopySample(VORIZ_SAMPLE_DATA, sample_);
        work_ = folder_ / "work";
        fs::create_directories(work_);
    }

    fs::path Geometries() const { return sample_ / "Voriz/Runtime/Geometries/Sample"; }
    // The warning of a file of the sample's geometry folder: one the engine
    // could not open (named by its ':' path), or one the OBJ reader refused
    // for its materials (named by its Windows path).
    PathMessage GeometryWarning(const std::string& file, bool refused) const {
        const std::string host = (Geometries() / file).string();
        if (refused)
            return {"The file %s could not be read: it names more than 65,536 materials.",
                    EngineWindowsPath(Geometries() / file), host};
        return {"The resource file %s could not be opened.", ":Runtime:Geometries:Sample:" + file, host};
    }

    // The sample's ball with an alternate geometry of the file named by
    // path (':' form), its geometry switch keyed to it from frame fromFrame
    // (counted from 1, as the programs count; before it, the ball's own).
    void GiveTheBallAnAlternate(const std::string& path, int fromFrame = 1) {
        std::string scene = ReadWholeFile(sample_ / "Wave.pz3");
        const std::string geometry = "\tobjFileGeom 0 0 :Runtime:Geometries:Sample:Ball.obj\n";
        const size_t at = scene.find(geometry);
        ASSERT_NE(at, std::string::npos);
        scene.insert(at + geometry.size(), "\talternateGeom alt1\n\t\t{\n\t\tobjFile 1 " + path + "\n\t\t}\n");
        const std::string channels = "prop ball\n\t{\n\tname Ball\n";
        const size_t ball = scene.find(channels);
        ASSERT_NE(ball, std::string::npos);
        const size_t open = scene.find("\tchannels\n\t\t{\n", ball);
        ASSERT_NE(open, std::string::npos);
        const std::string keys =
            fromFrame <= 1 ? "\t\t\t\tk  0  1\n"
                           : "\t\t\t\tk  0  0\n\t\t\t\tk  " + std::to_string(fromFrame - 2) + "  0\n\t\t\t\tk  " +
                                 std::to_string(fromFrame - 1) + "  1\n";
        scene.insert(open + 13,
                     "\t\tgeomChan geom\n\t\t\t{\n\t\t\tname geom\n\t\t\tinitValue 1\n\t\t\thidden 0\n"
                     "\t\t\tforceLimits 1\n\t\t\tmin 0\n\t\t\tmax 1\n\t\t\ttrackingScale 1\n"
                     "\t\t\tkeys\n\t\t\t\t{\n\t\t\t\tstatic  0\n" +
                         keys + "\t\t\t\t}\n\t\t\t}\n");
        std::ofstream(sample_ / "Wave.pz3", std::ios::binary) << scene;
    }

    // A file at a path below the working folder, as a file of the Voriz
    // folder is below it.
    void PutInWorkingFolder(const std::string& relative, const std::string& text) {
        fs::create_directories((work_ / relative).parent_path());
        std::ofstream(work_ / relative, std::ios::binary) << text;
    }

    // The import of one frame (frame 1 unless named), run from the working
    // folder.
    ProgramRun Import(int frame = 1) { return Import(frame, frame); }
    // The import of frames first to last.
    ProgramRun Import(int first, int last) {
        fs::remove_all(folder_ / "out");
        return RunProgram(VORIZ_IMPORT_PROGRAM,
                          {"-q", "--start", std::to_string(first), "--end", std::to_string(last), "--voriz-dir",
                           (sample_ / "Voriz").string(), "-o", (folder_ / "out").string(),
                           (sample_ / "Wave.pz3").string()},
                          folder_.path(), work_);
    }
    ObjContents Imported() const { return ReadObj(folder_ / "out/Wave_0001.obj"); }

    // The preview of one frame (frame 1 unless named), run from the working
    // folder, with more options when given.
    ProgramRun Preview(const std::string& picture, int frame = 1, const std::vector<std::string>& more = {}) {
        std::vector<std::string> args{
            "-q", "--size", "160x120", "--frame", std::to_string(frame), "--voriz-dir", (sample_ / "Voriz").string()};
        args.insert(args.end(), more.begin(), more.end());
        args.insert(args.end(), {(sample_ / "Wave.pz3").string(), (folder_ / picture).string()});
        return RunProgram(VORIZ_PREVIEW_PROGRAM, args, folder_.path(), work_);
    }

    ScratchFolder folder_;
    fs::path sample_;
    fs::path work_;
};

// An alternate geometry is the file the scene names in the Voriz folder,
// wherever the program runs: never a file at the same relative path below
// the working folder. Frame 1 by hand: the ball (origin moved to x -0.5 by
// its keys) shows the hat's mesh, so its 6 vertices give way to the hat's
// 5, each moved by -0.5 in x; the boxer and the hat stay as they are.
TEST_F(SceneFilesTest, AnAlternateGeometryIsReadFromTheVorizFolderWhereverTheProgramRuns) {
    const std::string decoy = "v -0.5 0 0\nv 0.5 0 0\nv 0 1 0\nf 1 2 3\n";
    PutInWorkingFolder("Runtime/Geometries/Sample/Hat.obj", decoy);
    GiveTheBallAnAlternate(":Runtime:Geometries:Sample:Hat.obj");

    const ProgramRun import = Import();
    ASSERT_EQ(import.status, kWritten) << import.err;
    EXPECT_EQ(import.err, "");
    const ObjContents obj = Imported();
    ASSERT_EQ(obj.vertices.size(), kSampleVertices - kBallVertices + kHatVertices);
    const ObjPoint hat[kHatVertices] = {{-0.0625, 1.0625, -0.0625},
                                        {0.0625, 1.0625, -0.0625},
                                        {0.0625, 1.0625, 0.0625},
                                        {-0.0625, 1.0625, 0.0625},
                                        {0, 1.1875, 0}};
    for (size_t i = 0; i < kHatVertices; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Near(obj.vertices[i], {hat[i].x - 0.5, hat[i].y, hat[i].z}));
    }

    // The preview draws the same: the picture is the one drawn from a
    // working folder without the decoy, and not the sample's own.
    const ProgramRun withDecoy = Preview("decoy.png");
    ASSERT_EQ(withDecoy.status, kWritten) << withDecoy.err;
    EXPECT_EQ(withDecoy.err, "");
    fs::remove_all(work_ / "Runtime");
    const ProgramRun clean = Preview("clean.png");
    ASSERT_EQ(clean.status, kWritten) << clean.err;
    EXPECT_EQ(ReadWholeFile(folder_ / "decoy.png"), ReadWholeFile(folder_ / "clean.png"));
    fs::create_directories(folder_ / "plain");
    CopySample(VORIZ_SAMPLE_DATA, folder_ / "plain");
    const ProgramRun plain = RunProgram(VORIZ_PREVIEW_PROGRAM,
                                        {"-q", "--size", "160x120", (folder_ / "plain/Wave.pz3").string(),
                                         (folder_ / "plain.png").string()},
                                        folder_.path(), work_);
    ASSERT_EQ(plain.status, kWritten) << plain.err;
    EXPECT_NE(ReadWholeFile(folder_ / "decoy.png"), ReadWholeFile(folder_ / "plain.png"));
}

// An alternate whose file is not in the Voriz folder is not read from the
// working folder either: the ball keeps its mesh, and the file is said to be
// unread; one the OBJ reader refuses is one warning with its reason. Both
// programs say each once, in the same words.
TEST_F(SceneFilesTest, AnAlternateThatCannotBeReadKeepsTheMeshAndIsSaidOnce) {
    struct Case {
        const char* label;
        const char* file;  // in the sample's geometry folder, for the alternate
        bool refused;      // the file is there, and the reader refuses it
    };
    const Case cases[] = {
        {"a file only the working folder holds", "Elsewhere.obj", false},
        {"a file the reader refuses", "Many.obj", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(sample_);
        fs::remove_all(work_);
        SetUp();
        PutInWorkingFolder(std::string("Runtime/Geometries/Sample/") + c.file, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
        if (c.refused) std::ofstream(Geometries() / c.file, std::ios::binary) << TooManyMaterials();
        GiveTheBallAnAlternate(std::string(":Runtime:Geometries:Sample:") + c.file);
        const PathMessage warning = GeometryWarning(c.file, c.refused);

        const ProgramRun import = Import();
        EXPECT_EQ(import.status, kIncomplete) << import.err;
        EXPECT_EQ(Imported().vertices.size(), kSampleVertices);
        const ProgramRun preview = Preview("p.png");
        EXPECT_EQ(preview.status, kIncomplete) << preview.err;
        for (const auto& [program, run] : {std::pair{"voriz-import: ", &import}, {"voriz-preview: ", &preview}}) {
            SCOPED_TRACE(program);
            const std::string line = std::string(program) + "warning: " + Said(warning, run->err);
            const size_t at = run->err.find(line);
            ASSERT_NE(at, std::string::npos) << run->err;
            if (c.refused) {
                EXPECT_EQ(run->err.find(line, at + 1), std::string::npos) << run->err;
                EXPECT_EQ(run->err.find("could not be opened"), std::string::npos) << run->err;
            }
        }
    }
}

// An alternate that only a later frame switches to is not met while the
// scene is read (at its frame 1): the frame that switches to it is drawn or
// imported with the ball's own mesh, a warning naming the file once, and
// status 3 from both programs alike, for a file that is not there and for
// one the OBJ reader refuses. The frame before is whole, status 0.
TEST_F(SceneFilesTest, AnAlternateOfTheDrawnFrameOnlyIsSaidOnceAndCounts) {
    struct Case {
        const char* label;
        const char* file;  // in the sample's geometry folder
        bool refused;      // there, and the reader refuses it; else not there
    };
    const Case cases[] = {
        {"a file that is not there", "Gone.obj", false},
        {"a file the reader refuses", "Many.obj", true},
    };
    const std::string written[] = {
        "voriz-import: written, but the module could not read everything (see the warnings above)\n",
        "voriz-preview: written, but the scene could not be read or drawn whole (see the warnings above)\n"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(sample_);
        fs::remove_all(work_);
        SetUp();
        if (c.refused) std::ofstream(Geometries() / c.file, std::ios::binary) << TooManyMaterials();
        GiveTheBallAnAlternate(std::string(":Runtime:Geometries:Sample:") + c.file, 6);
        const PathMessage warning = GeometryWarning(c.file, c.refused);

        const ProgramRun before = Import(5);
        EXPECT_EQ(before.status, kWritten) << before.err;
        EXPECT_EQ(before.err, "");
        const ProgramRun beforePreview = Preview("p5.png", 5);
        EXPECT_EQ(beforePreview.status, kWritten) << beforePreview.err;
        EXPECT_EQ(beforePreview.err, "");

        const ProgramRun import = Import(6);
        EXPECT_EQ(import.status, kIncomplete);
        EXPECT_EQ(import.err, "voriz-import: warning: " + Said(warning, import.err) + "\n" + written[0]);
        EXPECT_EQ(ReadObj(folder_ / "out/Wave_0006.obj").vertices.size(), kSampleVertices);
        const ProgramRun preview = Preview("p6.png", 6);
        EXPECT_EQ(preview.status, kIncomplete);
        EXPECT_EQ(preview.err, "voriz-preview: warning: " + Said(warning, preview.err) + "\n" + written[1]);
        EXPECT_TRUE(fs::is_regular_file(folder_ / "p6.png"));
    }
}

// Reading a scene poses the frame it was saved at, so an alternate that
// frame switches to is tried, and said, while the scene is read, whatever
// frames are drawn or imported; a frame of theirs that tries it again says
// it again, counted in one line. The scene is saved at frame 7
// ("currentFrame 6", counted from 0), where the ball switches to a missing
// file: from frame 6 on, or at frame 7 only. Frame 5 (the ball's own mesh)
// and frame 7 (the read's frame: its updates try the file once) say it
// once; frame 8 says it for the read and for itself. An import that comes
// back to frame 7 after frames on the ball's own mesh tries it again. Both
// programs alike, status 3 in each.
TEST_F(SceneFilesTest, AnAlternateOfTheSavedFrameIsSaidWhenTheSceneIsRead) {
    const struct {
        bool onlyAtSaved;  // the switch at frame 7 only, else from frame 6 on
        int first, last;   // imported; drawn too when one frame
        const char* count;
    } cases[] = {
        {false, 5, 5, ""}, {false, 7, 7, ""}, {false, 8, 8, " (2 times)"},
        {true, 5, 9, " (2 times)"}, {true, 7, 9, ""},
    };
    const PathMessage warning = GeometryWarning("Gone.obj", false);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "frames " << c.first << " to " << c.last
                                        << (c.onlyAtSaved ? ", the switch at frame 7 only" : ""));
        fs::remove_all(sample_);
        fs::remove_all(work_);
        SetUp();
        GiveTheBallAnAlternate(":Runtime:Geometries:Sample:Gone.obj", 7 - (c.onlyAtSaved ? 0 : 1));
        std::string scene = ReadWholeFile(sample_ / "Wave.pz3");
        const std::string saved = "\tcurrentFrame 0\n";
        const size_t at = scene.find(saved);
        ASSERT_NE(at, std::string::npos);
        scene.replace(at, saved.size(), "\tcurrentFrame 6\n");
        if (c.onlyAtSaved) {
            const std::string on = "\t\t\t\tk  6  1\n";
            const size_t key = scene.find(on, scene.find("\t\t\tname geom\n"));
            ASSERT_NE(key, std::string::npos);
            scene.insert(key + on.size(), "\t\t\t\tk  7  0\n");
        }
        std::ofstream(sample_ / "Wave.pz3", std::ios::binary) << scene;

        const ProgramRun import = Import(c.first, c.last);
        EXPECT_EQ(import.status, kIncomplete);
        EXPECT_EQ(import.err, "voriz-import: warning: " + Said(warning, import.err) + c.count +
                                  "\nvoriz-import: written, but the module could not read everything (see the "
                                  "warnings above)\n");
        for (int frame = c.first; frame <= c.last; ++frame) {
            char name[32];
            std::snprintf(name, sizeof name, "out/Wave_%04d.obj", frame);
            EXPECT_EQ(ReadObj(folder_ / name).vertices.size(), kSampleVertices) << name;
        }
        if (c.first != c.last) continue;
        const ProgramRun preview = Preview("p.png", c.first);
        EXPECT_EQ(preview.status, kIncomplete);
        EXPECT_EQ(preview.err, "voriz-preview: warning: " + Said(warning, preview.err) + c.count +
                                   "\nvoriz-preview: written, but the scene could not be read or drawn whole (see "
                                   "the warnings above)\n");
    }
}

// A sound or background movie line is looked for as every path a scene
// names is (a ':' path converted, a relative one taken in the Voriz folder,
// never the working folder, which holds a file of each path): a file that
// is there gives no warning, so a movie there is one that opened; one found
// neither where its line says nor (a sound) in the sound folder is named as
// it was looked for, the same warning from both programs, and status 3. A
// movie that is there but does not open is said the same way, with why:
// its video is not decoded here (compressed, as most movies are), or it is
// no movie (no AVI, or one cut short).
TEST_F(SceneFilesTest, AMissingSoundFileIsNamed) {
    PutInWorkingFolder("Sounds/gone.wav", "not the scene's");
    PutInWorkingFolder("Movies/gone.avi", "not the scene's");
    const std::string original = ReadWholeFile(sample_ / "Wave.pz3");
    const std::string frames = "\tnumFrames 30\n";
    ASSERT_NE(original.find(frames), std::string::npos);
    const fs::path data = VORIZ_TEST_DATA;
    const std::string movie = ReadWholeFile(data / "movie/bgr24.avi");
    ASSERT_GT(movie.size(), 100u);
    const std::string palette = ReadWholeFile(data / "movie/pal8.avi");
    // The 8-bit movie marked run-length encoded (BI_RLE8): its video
    // stream's format, the first "strf", holds the compression 16 bytes in.
    std::string runLength = palette;
    const size_t format = runLength.find("strf");
    ASSERT_NE(format, std::string::npos);
    ASSERT_EQ(runLength.substr(format + 8 + 16, 4), std::string(4, '\0'));
    runLength[format + 8 + 16] = '\1';
    const std::string notFound = " of this scene could not be found.";
    const std::string unopened =
        " of this scene could not be opened: it is not a movie, or it is damaged or cut short.";
    const std::string undecoded = " of this scene could not be opened: its video is compressed or of a kind not "
                                  "decoded here; only uncompressed video is read.";
    struct Case {
        const char* label;
        const char* line;   // of the movie settings, followed by "0 0"
        const char* there;  // below the Voriz folder, or null
        std::string bytes;  // of the file there
        const char* named;  // below the Voriz folder, or null: no warning
        const char* kind;   // of the warning
        std::string said;   // the warning's end
    };
    const Case cases[] = {
        {"a Windows sound path, missing", "soundFile Sounds\\gone.wav", nullptr, "", "Sounds/gone.wav", "sound",
         notFound},
        {"a ':' sound path, missing", "soundFile :Sounds:gone.wav", nullptr, "", "Sounds/gone.wav", "sound", notFound},
        {"a ':' sound path, there", "soundFile :Sounds:gone.wav", "Sounds/gone.wav",
         ReadWholeFile(data / "sound/tone8.wav"), nullptr, nullptr, ""},
        {"a Windows movie path, missing", "movieFile Movies\\gone.avi", nullptr, "", "Movies/gone.avi",
         "background movie", notFound},
        {"a ':' movie path, missing", "movieFile :Movies:gone.avi", nullptr, "", "Movies/gone.avi", "background movie",
         notFound},
        {"a ':' movie path, there", "movieFile :Movies:gone.avi", "Movies/gone.avi", movie, nullptr, nullptr, ""},
        {"a movie there that is no AVI", "movieFile Movies\\bg.avi", "Movies/bg.avi", "RIFF and nothing more",
         "Movies/bg.avi", "background movie", unopened},
        {"a movie there cut short", "movieFile :Movies:bg.avi", "Movies/bg.avi", movie.substr(0, movie.size() / 2),
         "Movies/bg.avi", "background movie", unopened},
        {"an empty movie there", "movieFile :Movies:bg.avi", "Movies/bg.avi", "", "Movies/bg.avi",
         "background movie", unopened},
        {"an 8-bit movie there", "movieFile :Movies:bg.avi", "Movies/bg.avi", palette, nullptr, nullptr, ""},
        {"a Motion JPEG movie there", "movieFile Movies\\bg.avi", "Movies/bg.avi",
         ReadWholeFile(data / "movie/mjpeg.avi"), "Movies/bg.avi", "background movie", undecoded},
        {"a run-length encoded movie there", "movieFile :Movies:bg.avi", "Movies/bg.avi", runLength,
         "Movies/bg.avi", "background movie", undecoded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string scene = original;
        scene.insert(scene.find(frames) + frames.size(), "\t" + std::string(c.line) + "\n\t0 0\n");
        std::ofstream(sample_ / "Wave.pz3", std::ios::binary) << scene;
        fs::remove_all(sample_ / "Voriz/Sounds");
        fs::remove_all(sample_ / "Voriz/Movies");
        if (c.there) {
            fs::create_directories((sample_ / "Voriz" / c.there).parent_path());
            std::ofstream(sample_ / "Voriz" / c.there, std::ios::binary) << c.bytes;
        }

        const ProgramRun import = Import();
        const ProgramRun preview = Preview("p.png");
        EXPECT_EQ(Imported().vertices.size(), kSampleVertices);
        if (!c.named) {
            EXPECT_EQ(import.status, kWritten) << import.err;
            EXPECT_EQ(import.err, "");
            EXPECT_EQ(preview.status, kWritten) << preview.err;
            EXPECT_EQ(preview.err, "");
            continue;
        }
        // Named by the Windows path it was looked for at.
        const fs::path named = sample_ / "Voriz" / c.named;
        const PathMessage warning{"The " + std::string(c.kind) + " file %s" + c.said, EngineWindowsPath(named),
                                  named.string()};
        EXPECT_EQ(import.status, kIncomplete);
        EXPECT_EQ(import.err, "voriz-import: warning: " + Said(warning, import.err) +
                                  "\nvoriz-import: written, but the module could not read everything (see the "
                                  "warnings above)\n");
        EXPECT_EQ(preview.status, kIncomplete);
        EXPECT_EQ(preview.err, "voriz-preview: warning: " + Said(warning, preview.err) +
                                   "\nvoriz-preview: written, but the scene could not be read or drawn whole (see the "
                                   "warnings above)\n");
    }
}

// A map whose name is too short for the map folders to be tried (":ab") is
// still the file of the Voriz folder, never one of the working folder: the
// hat's transparency map so named is written as the Voriz folder's file,
// with a decoy of that name in the working folder or without one.
TEST_F(SceneFilesTest, AMapOfAShortNameIsTheVorizFoldersFile) {
    const std::string named = "transparencyMap \":Runtime:textures:Sample:HatTrans.bmp\"";
    std::string scene = ReadWholeFile(sample_ / "Wave.pz3");
    ASSERT_NE(scene.find(named), std::string::npos);
    scene.replace(scene.find(named), named.size(), "transparencyMap \":ab\"");
    std::ofstream(sample_ / "Wave.pz3", std::ios::binary) << scene;
    const fs::path textures = sample_ / "Voriz/Runtime/textures/Sample";
    fs::copy_file(textures / "HatTrans.bmp", sample_ / "Voriz/ab");
    for (const bool decoy : {true, false}) {
        SCOPED_TRACE(decoy ? "a decoy in the working folder" : "no decoy");
        fs::remove(work_ / "ab");
        if (decoy) fs::copy_file(textures / "Shirt.bmp", work_ / "ab");
        const ProgramRun import = Import();
        EXPECT_EQ(import.status, kWritten) << import.err;
        EXPECT_EQ(import.err, "");
        const std::string mtl = ReadWholeFile(folder_ / "out/Wave.mtl");
        EXPECT_NE(mtl.find("map_d " + (sample_ / "Voriz/ab").string() + "\n"), std::string::npos) << mtl;
        EXPECT_EQ(mtl.find((work_ / "ab").string()), std::string::npos) << mtl;
        const ProgramRun preview = Preview("p.png");
        EXPECT_EQ(preview.status, kWritten) << preview.err;
    }
}

// Both programs look for a map's file by one rule, in the Voriz folder: a
// name that does not hold the textures folder is tried below
// Runtime\textures first, then below the Voriz folder itself; a full
// Windows path is taken as it is ("C:\" is the host's "/"); "C:name" is the
// file name in the folder C. The hat's transparency map, named in each form,
// is the file the import's MTL names and the textured preview draws (a file
// that is no picture stands where the rule does not look, and the preview
// would warn of it), or, when it is nowhere, the same host path is named
// missing by both, each with status 3.
TEST_F(SceneFilesTest, AMapIsLookedForByOneRule) {
    const std::string named = "transparencyMap \":Runtime:textures:Sample:HatTrans.bmp\"";
    const std::string original = ReadWholeFile(sample_ / "Wave.pz3");
    ASSERT_NE(original.find(named), std::string::npos);
    const fs::path voriz = sample_ / "Voriz";
    const std::string picture = ReadWholeFile(voriz / "Runtime/textures/Sample/HatTrans.bmp");
    ASSERT_FALSE(picture.empty());
    // An absolute path outside the Voriz folder, in Windows form.
    const fs::path outside = folder_ / "maps/Hat.bmp";
    std::string absolute = "C:" + outside.string();
    std::replace(absolute.begin(), absolute.end(), '/', '\\');
    struct Case {
        const char* label;
        std::string line;  // the map's name in the scene
        fs::path there;    // where the picture is; empty: nowhere
        fs::path decoy;    // a file that is no picture; empty: none
        fs::path looked;   // the file both programs take
    };
    const fs::path textures = voriz / "Runtime/textures";
    const fs::path none;
    const Case cases[] = {
        {"':' path with the textures folder", ":Runtime:textures:Sample:HatTrans.bmp", textures / "Sample/HatTrans.bmp",
         voriz / "Sample/HatTrans.bmp", textures / "Sample/HatTrans.bmp"},
        {"':' path with the textures folder, missing", ":Runtime:textures:Sample:HatTrans.bmp", none, none,
         textures / "Sample/HatTrans.bmp"},
        {"':' path", ":Sample:HatTrans.bmp", textures / "Sample/HatTrans.bmp", voriz / "Sample/HatTrans.bmp",
         textures / "Sample/HatTrans.bmp"},
        {"':' path, below the Voriz folder only", ":Sample:HatTrans.bmp", voriz / "Sample/HatTrans.bmp", none,
         voriz / "Sample/HatTrans.bmp"},
        {"':' path, missing", ":Sample:HatTrans.bmp", none, none, textures / "Sample/HatTrans.bmp"},
        {"plain name", "HatTrans.bmp", textures / "HatTrans.bmp", voriz / "HatTrans.bmp", textures / "HatTrans.bmp"},
        {"plain name, missing", "HatTrans.bmp", none, none, textures / "HatTrans.bmp"},
        {"Windows relative path", "Sample\\HatTrans.bmp", textures / "Sample/HatTrans.bmp",
         voriz / "Sample/HatTrans.bmp", textures / "Sample/HatTrans.bmp"},
        {"Windows relative path, missing", "Sample\\HatTrans.bmp", none, none, textures / "Sample/HatTrans.bmp"},
        {"absolute path", absolute, outside, none, outside},
        {"absolute path, missing", absolute, none, none, outside},
        {"C:name in the folder C", "C:HatTrans.bmp", voriz / "C/HatTrans.bmp", none, voriz / "C/HatTrans.bmp"},
        {"C:name below the textures folder", "C:HatTrans.bmp", textures / "C/HatTrans.bmp", voriz / "C/HatTrans.bmp",
         textures / "C/HatTrans.bmp"},
        {"C:name, missing", "C:HatTrans.bmp", none, none, textures / "C/HatTrans.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string scene = original;
        scene.replace(scene.find(named), named.size(), "transparencyMap \"" + c.line + "\"");
        std::ofstream(sample_ / "Wave.pz3", std::ios::binary) << scene;
        for (const fs::path& place :
             {textures / "Sample/HatTrans.bmp", voriz / "Sample/HatTrans.bmp", textures / "HatTrans.bmp",
              voriz / "HatTrans.bmp", outside, voriz / "C/HatTrans.bmp", textures / "C/HatTrans.bmp"})
            fs::remove(place);
        for (const auto& [place, bytes] : {std::pair{c.there, picture}, {c.decoy, std::string("BM no picture")}}) {
            if (place.empty()) continue;
            fs::create_directories(place.parent_path());
            std::ofstream(place, std::ios::binary) << bytes;
        }

        const ProgramRun import = Import();
        const std::string mtl = ReadWholeFile(folder_ / "out/Wave.mtl");
        const ProgramRun preview = Preview("p.png", 1, {"--mode", "TEXTURESHADED"});
        if (!c.there.empty()) {
            EXPECT_EQ(import.status, kWritten) << import.err;
            EXPECT_EQ(import.err, "");
            EXPECT_NE(mtl.find("map_d " + c.looked.string() + "\n"), std::string::npos) << mtl;
            EXPECT_EQ(preview.status, kWritten) << preview.err;
            EXPECT_EQ(preview.err, "");
            continue;
        }
        EXPECT_EQ(mtl.find("map_d "), std::string::npos) << mtl;
        EXPECT_EQ(import.status, kIncomplete);
        EXPECT_EQ(import.err, "voriz-import: warning: Can't load map picture '" + c.looked.string() +
                                  "': file not found.\nvoriz-import: written, but the module could not read "
                                  "everything (see the warnings above)\n");
        EXPECT_EQ(preview.status, kIncomplete);
        EXPECT_EQ(preview.err, "voriz-preview: warning: the image map " + c.looked.string() +
                                   " could not be read; drawn in its material's colour\nvoriz-preview: written, but "
                                   "the scene could not be read or drawn whole (see the warnings above)\n");
    }
}

// A file the OBJ reader refuses, named by two props in two letter cases, is
// the one file the platform opens: read and said once, by both programs.
TEST_F(SceneFilesTest, ARefusedFileNamedInTwoLetterCasesIsSaidOnce) {
    std::ofstream(Geometries() / "Many.obj", std::ios::binary) << TooManyMaterials();
    std::string scene = ReadWholeFile(sample_ / "Wave.pz3");
    std::string props;
    for (const auto& [name, file] : std::vector<std::pair<std::string, std::string>>{
             {"mat", "Many.obj"}, {"rug", "MANY.OBJ"}}) {
        props += "prop " + name + "\n{\nobjFileGeom 0 0 :Runtime:Geometries:Sample:" + file + "\n}\n";
        props += "prop " + name + "\n{\nname " + name + "\non\nparent UNIVERSE\n}\n";
    }
    const size_t doc = scene.find("doc\n\t{\n");
    ASSERT_NE(doc, std::string::npos);
    scene.insert(doc, props);
    std::ofstream(sample_ / "Wave.pz3", std::ios::binary) << scene;

    const PathMessage warning = GeometryWarning("Many.obj", true);
    const ProgramRun import = Import();
    EXPECT_EQ(import.status, kIncomplete) << import.err;
    const ProgramRun preview = Preview("p.png");
    EXPECT_EQ(preview.status, kIncomplete) << preview.err;
    EXPECT_EQ(import.err,
              "voriz-import: warning: " + Said(warning, import.err) +
                  "\nvoriz-import: written, but the module could not read everything (see the warnings above)\n");
    EXPECT_EQ(preview.err, "voriz-preview: warning: " + Said(warning, preview.err) +
                               "\nvoriz-preview: written, but the scene could not be read or drawn whole (see the "
                               "warnings above)\n");
}

// A warning means the scene could not be read (or drawn) whole: every run
// of either program that prints one ends with status 3, or worse where
// nothing is written (a frame the scene does not have: 2), and no run ends
// with 3 without one, frames the import could not make among them (the
// ball switched at frame 6 to the hat's mesh, of another vertex count:
// frames 6 and 7 of 5 to 7 have no key, a warning that names them; frame 6
// alone is whole). The runs: the sample as it is, and edited so that each
// kind of warning comes; a note (the files an earlier import kept) or the
// --shadows line of a scene whose light casts none is no warning. A
// missing map is read by the import (its MTL file names it) and by a
// textured preview, and by neither listing nor a shaded preview.
TEST_F(SceneFilesTest, AWarningGivesStatusThreeAndStatusThreeComesWithAWarning) {
    // What is done to the sample before the run.
    enum class Edit {
        None,
        EarlierImport,
        MissingObj,
        RefusedObj,
        MissingMap,
        MissingSound,
        Newer,
        NoShadows,
        GrowingMap,
        SwitchAtFrame6
    };
    struct Case {
        const char* label;
        Edit edit;
        bool preview;                      // voriz-preview; else voriz-import
        std::vector<std::string> options;  // besides -q, the Voriz folder, the scene and the output
        int status;
        bool warns;
    };
    const std::vector<std::string> textured{"--mode", "TEXTURESHADED", "--shadows"};
    const Case cases[] = {
        {"clean: import", Edit::None, false, {}, kWritten, false},
        {"clean: --list", Edit::None, false, {"--list"}, kWritten, false},
        {"clean: preview", Edit::None, true, {}, kWritten, false},
        {"clean: textured preview with shadows", Edit::None, true, textured, kWritten, false},
        {"an earlier import kept", Edit::EarlierImport, false, {"--start", "1", "--end", "5"}, kWritten, false},
        {"--shadows, no light casts one", Edit::NoShadows, true, {"--shadows"}, kWritten, false},
        {"missing OBJ: import", Edit::MissingObj, false, {}, kIncomplete, true},
        {"missing OBJ: --list", Edit::MissingObj, false, {"--list"}, kIncomplete, true},
        {"missing OBJ: preview", Edit::MissingObj, true, {}, kIncomplete, true},
        {"missing OBJ: a frame past the end", Edit::MissingObj, false, {"--start", "31"}, kUsage, true},
        {"missing OBJ: preview of a frame past the end", Edit::MissingObj, true, {"--frame", "31"}, kUsage, true},
        {"refused OBJ: import", Edit::RefusedObj, false, {}, kIncomplete, true},
        {"refused OBJ: --list", Edit::RefusedObj, false, {"--list"}, kIncomplete, true},
        {"refused OBJ: preview", Edit::RefusedObj, true, {}, kIncomplete, true},
        {"missing map: import", Edit::MissingMap, false, {}, kIncomplete, true},
        {"missing map: --list", Edit::MissingMap, false, {"--list"}, kWritten, false},
        {"missing map: shaded preview", Edit::MissingMap, true, {}, kWritten, false},
        {"missing map: textured preview", Edit::MissingMap, true, textured, kIncomplete, true},
        {"missing sound: import", Edit::MissingSound, false, {}, kIncomplete, true},
        {"missing sound: --list", Edit::MissingSound, false, {"--list"}, kIncomplete, true},
        {"missing sound: preview", Edit::MissingSound, true, {}, kIncomplete, true},
        {"newer version: import", Edit::Newer, false, {}, kIncomplete, true},
        {"newer version: --list", Edit::Newer, false, {"--list"}, kIncomplete, true},
        {"newer version: preview", Edit::Newer, true, {}, kIncomplete, true},
        {"a shadow map refused: preview", Edit::GrowingMap, true, {"--shadows"}, kIncomplete, true},
        {"a shadow map refused: preview without shadows", Edit::GrowingMap, true, {}, kWritten, false},
        {"a shadow map refused: import", Edit::GrowingMap, false, {}, kWritten, false},
        {"frames without a key", Edit::SwitchAtFrame6, false, {"--start", "5", "--end", "7"}, kIncomplete, true},
        {"a frame of another mesh alone", Edit::SwitchAtFrame6, false, {"--start", "6", "--end", "6"}, kWritten,
         false},
        {"a frame of another mesh: preview", Edit::SwitchAtFrame6, true, {"--frame", "6"}, kWritten, false},
    };
    const auto replace = [this](const std::string& from, const std::string& to) {
        std::string scene = ReadWholeFile(sample_ / "Wave.pz3");
        const size_t at = scene.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        scene.replace(at, from.size(), to);
        std::ofstream(sample_ / "Wave.pz3", std::ios::binary) << scene;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(sample_);
        fs::remove_all(work_);
        fs::remove_all(folder_ / "out");
        SetUp();
        const std::string voriz = (sample_ / "Voriz").string();
        const std::string out = (folder_ / "out").string();
        switch (c.edit) {
            case Edit::None: break;
            case Edit::EarlierImport: {  // every frame, into the output folder
                const ProgramRun earlier = RunProgram(
                    VORIZ_IMPORT_PROGRAM, {"-q", "--voriz-dir", voriz, "-o", out, (sample_ / "Wave.pz3").string()},
                    folder_.path(), work_);
                ASSERT_EQ(earlier.status, kWritten) << earlier.err;
                break;
            }
            case Edit::MissingObj: ASSERT_TRUE(fs::remove(Geometries() / "Ball.obj")); break;
            case Edit::RefusedObj:
                std::ofstream(Geometries() / "Ball.obj", std::ios::binary) << TooManyMaterials();
                break;
            case Edit::MissingMap: ASSERT_TRUE(fs::remove(sample_ / "Voriz/Runtime/textures/Sample/Shirt.bmp")); break;
            case Edit::MissingSound:
                replace("\tnumFrames 30\n", "\tnumFrames 30\n\tsoundFile Sounds\\gone.wav\n\t0 0\n");
                break;
            case Edit::Newer: replace("\tnumber 4.2\n", "\tnumber 5\n"); break;
            case Edit::NoShadows: replace("\tdoShadow 1\n", "\tdoShadow 0\n"); break;
            case Edit::GrowingMap:
                fs::copy_file(fs::path(VORIZ_TEST_DATA) / "shadows/GrowingMap.pz3", sample_ / "Wave.pz3",
                              fs::copy_options::overwrite_existing);
                break;
            case Edit::SwitchAtFrame6: GiveTheBallAnAlternate(":Runtime:Geometries:Sample:Hat.obj", 6); break;
        }
        std::vector<std::string> args{"-q", "--voriz-dir", voriz};
        if (c.preview) args.insert(args.end(), {"--size", "160x120"});
        if (!c.preview) args.insert(args.end(), {"-o", out});
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back((sample_ / "Wave.pz3").string());
        if (c.preview) args.push_back((folder_ / "p.png").string());
        const ProgramRun run =
            RunProgram(c.preview ? VORIZ_PREVIEW_PROGRAM : VORIZ_IMPORT_PROGRAM, args, folder_.path(), work_);
        const bool warned = run.err.find("warning:") != std::string::npos;
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(warned, c.warns) << run.err;
        // The rule itself, whatever the row expects.
        if (warned) {
            EXPECT_NE(run.status, kWritten) << run.err;
        }
        if (run.status == kIncomplete) {
            EXPECT_TRUE(warned) << run.err;
        }
    }
}

// Both programs' help give the rule, not only its causes: status 3 is a
// written run that printed a warning, whatever the warning.
TEST(PreviewAndImportHelpTest, BothHelpTextsSayAWarningGivesStatusThree) {
    ScratchFolder folder;
    for (const char* program : {VORIZ_IMPORT_PROGRAM, VORIZ_PREVIEW_PROGRAM}) {
        SCOPED_TRACE(program);
        const std::string text = HelpOnOneLine(program, folder.path());
        const size_t incomplete = text.find("; 3 written");
        ASSERT_NE(incomplete, std::string::npos) << text;
        const std::string clause = text.substr(incomplete, text.find("; 128 + the signal") - incomplete);
        EXPECT_NE(clause.find(", but a warning was printed: the scene could not be read"), std::string::npos)
            << clause;
    }
}

}  // namespace
