// The program as a user runs it, on a copy of the sample.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/pictures/PngPicture.h"
#include "tests/tools/voriz-import/PathMessageTestSupport.h"
#include "tests/tools/voriz-import/ProgramTestSupport.h"

namespace {

namespace fs = std::filesystem;
using vorizimport::testing::CopyDeepSample;
using vorizimport::testing::CopySample;
using vorizimport::testing::EngineWindowsPath;
using vorizimport::testing::PathMessage;
using vorizimport::testing::ProgramRun;
using vorizimport::testing::ReadWholeFile;
using vorizimport::testing::RunProgram;
using vorizimport::testing::Said;
using vorizimport::testing::ScratchFolder;

// The largest difference of one channel (red, green or blue) between two
// pictures of one size; 256 when their sizes differ.
int32_t WorstDifference(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return 256;
    int32_t worst = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        for (int32_t shift : {16, 8, 0}) {
            const auto p = static_cast<int32_t>((a.pixels[i] >> shift) & 0xFFu);
            const auto q = static_cast<int32_t>((b.pixels[i] >> shift) & 0xFFu);
            worst = std::max(worst, p > q ? p - q : q - p);
        }
    return worst;
}

Picture PictureIn(const fs::path& file) {
    const std::string bytes = ReadWholeFile(file);
    Picture picture;
    EXPECT_TRUE(ReadPng(bytes.data(), bytes.size(), &picture).Ok()) << file;
    return picture;
}

// Puts to in place of the first from in file; false when from is not there.
bool Replace(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = ReadWholeFile(file);
    const size_t at = text.find(from);
    if (at == std::string::npos) return false;
    text.replace(at, from.size(), to);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    return true;
}

void WriteFile(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

class PreviewProgramTest : public ::testing::Test {
protected:
    void SetUp() override { CopySample(VORIZ_SAMPLE_DATA, folder_.path()); }
    fs::path Figure() const { return folder_ / "Voriz/Runtime/Libraries/Character/Sample/Boxer.cr2"; }
    fs::path Geometry() const { return folder_ / "Voriz/Runtime/Geometries/Sample/Boxer.obj"; }
    fs::path Map(const char* name) const { return folder_ / "Voriz/Runtime/textures/Sample" / name; }
    // The figure's own display mode in place of the sample's USEPARENT.
    void SetFigureMode(const char* mode) const {
        ASSERT_TRUE(Replace(Figure(), "\tdisplayMode USEPARENT\n\tmaterial skin",
                            std::string("\tdisplayMode ") + mode + "\n\tmaterial skin"));
    }
    // The document's display mode, written in the scene's doc block.
    void SetDocumentMode(const char* mode) const {
        ASSERT_TRUE(Replace(Scene(), "doc\n\t{\n", std::string("doc\n\t{\n\tdisplayMode ") + mode + "\n"));
    }
    // Frame 15 at 160 x 120 in mode into name; the run.
    ProgramRun Draw(const std::string& name, const char* mode) {
        return Run({"--size", "160x120", "--frame", "15", "--mode", mode, "-q", Scene(), (folder_ / name).string()});
    }
    ProgramRun Run(std::vector<std::string> args) { return RunProgram(VORIZ_PREVIEW_PROGRAM, args, folder_.path()); }
    // The files of the folder besides the sample's.
    std::vector<std::string> Written() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(folder_.path())) {
            const std::string name = e.path().filename().string();
            if (name != "Voriz" && name.find(".pz3") == std::string::npos) names.push_back(name);
        }
        return names;
    }
    std::string Scene() const { return (folder_ / "Wave.pz3").string(); }
    std::string Out() const { return (folder_ / "out.png").string(); }
    // A large picture's run, started with start, once its part file (a file
    // besides errFile) is there; the child's process id, or -1.
    pid_t StartLargePicture(const fs::path& errFile, const vorizimport::testing::ChildStart& start = {}) const {
        const pid_t child = vorizimport::testing::StartProgram(
            VORIZ_PREVIEW_PROGRAM, {"--size", "8191x8191", "-q", Scene(), Out()}, errFile, start);
        if (child <= 0) return -1;
        for (int wait = 0; wait < 2000; ++wait) {
            for (const std::string& name : Written())
                if (name != errFile.filename()) return child;
            usleep(5000);
        }
        kill(child, SIGKILL);
        vorizimport::testing::WaitForProgram(child);
        return -1;
    }

    ScratchFolder folder_;
};

TEST_F(PreviewProgramTest, WritesAPictureOfTheAskedSize) {
    const ProgramRun run = Run({"--size", "160x120", "--frame", "15", "-q", Scene(), Out()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Written(), std::vector<std::string>{"out.png"});
    const std::string bytes = ReadWholeFile(Out());
    Picture picture;
    ASSERT_TRUE(ReadPng(bytes.data(), bytes.size(), &picture).Ok());
    EXPECT_EQ(picture.width, 160);
    EXPECT_EQ(picture.height, 120);
    // The corners are the scene's background (black).
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{159, 0}, std::pair{0, 119}, std::pair{159, 119}})
        EXPECT_EQ(picture.At(x, y) & 0xFFFFFFu, 0u) << x << "," << y;
}

// The program draws what the preview pass draws: the sample's file frame 14
// in SHADED (the sample names no mode), within the tolerance of the host
// module's comparison of the same picture (SamplePreviewTest.cpp).
TEST_F(PreviewProgramTest, FrameFifteenIsTheReferencePicture) {
    const ProgramRun run = Run({"--size", "160x120", "--frame", "15", "-q", Scene(), Out()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_LE(WorstDifference(PictureIn(Out()),
                              PictureIn(std::string(VORIZ_TEST_DATA) + "/render/331-sample-frame15-shaded.png")),
              1);
}

TEST_F(PreviewProgramTest, FailuresLeaveNoFile) {
    struct Case {
        const char* label;
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const std::string missingFolder = (folder_ / "missing" / "out.png").string();
    // A scene with no Voriz folder beside it.
    fs::copy_file(Scene(), folder_ / "Voriz/Runtime/Wave.pz3");
    const Case cases[] = {
        {"missing scene", {(folder_ / "Nothing.pz3").string(), Out()}, 1,
         "voriz-preview: cannot read the scene '" + (folder_ / "Nothing.pz3").string() + "': no such file\n"},
        {"unwritable output", {Scene(), missingFolder}, 1,
         "voriz-preview: cannot write in '" + (folder_ / "missing").string() + "': No such file or directory\n"},
        {"output is a folder", {Scene(), folder_.path().string()}, 1,
         "voriz-preview: cannot write '" + folder_.path().string() + "': not a file name\n"},
        {"frame 0", {"--frame", "0", Scene(), Out()}, 2, "voriz-preview: --frame 0: frames count from 1\n"},
        {"frame past the end", {"--frame", "31", Scene(), Out()}, 2,
         "voriz-preview: --frame 31: the scene has 30 frames\n"},
        {"no Voriz folder", {"--voriz-dir", (folder_ / "NoVoriz").string(), Scene(), Out()}, 1,
         "voriz-preview: cannot use the Voriz folder '" + (folder_ / "NoVoriz").string() + "': no such folder\n"},
        {"no Voriz folder beside the scene", {(folder_ / "Voriz/Runtime/Wave.pz3").string(), Out()}, 1,
         "voriz-preview: cannot use the Voriz folder '" + (folder_ / "Voriz/Runtime/Voriz").string() +
             "': no such folder (the default, Voriz beside the scene; name one with --voriz-dir)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ProgramRun run = Run(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), c.message);
        EXPECT_TRUE(Written().empty());
    }
}

TEST_F(PreviewProgramTest, AFailedRunKeepsAnEarlierPicture) {
    ASSERT_EQ(Run({"--size", "16x12", "-q", Scene(), Out()}).status, 0);
    const std::string before = ReadWholeFile(Out());
    EXPECT_EQ(Run({"--frame", "40", Scene(), Out()}).status, 2);
    EXPECT_EQ(ReadWholeFile(Out()), before);
    EXPECT_EQ(Written(), std::vector<std::string>{"out.png"});
}

// A scene that is not there or not a regular file, or whose path the engine
// cannot name (its Windows paths take '\' for a separator), is refused before
// the engine starts, saying what it is: status 1 (as voriz-import gives), no
// file. Nobody writes to the FIFO: a run that opened it would wait for ever.
// A link in a plain folder to the scene in the '\' folder is read as the
// scene.
TEST_F(PreviewProgramTest, ASceneTheEngineCannotReadAsAFileIsRefusedSayingWhy) {
    const std::vector<vorizimport::testing::RefusedScene> cases = vorizimport::testing::MakeRefusedScenes(folder_.path());
    for (const vorizimport::testing::RefusedScene& c : cases) {
        SCOPED_TRACE(c.label);
        const ProgramRun run = RunProgram(VORIZ_PREVIEW_PROGRAM, {"-q", "--voriz-dir", c.vorizDir, c.scene, Out()},
                                          folder_.path(), folder_.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "voriz-preview: " + c.message);
        EXPECT_EQ(Written(), std::vector<std::string>{"a\\b"});
    }
    fs::create_symlink(folder_ / "a\\b/Wave.pz3", folder_ / "Link.pz3");
    const ProgramRun run = Run({"-q", "--size", "16x12", (folder_ / "Link.pz3").string(), Out()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_regular_file(Out()));
}

// --frame past the end of a scene that names a missing file: the warning of
// the reading first, then the frame's error; status 2 and no file.
TEST_F(PreviewProgramTest, AFramePastTheEndIsSaidAfterTheReadingsWarnings) {
    ASSERT_TRUE(Replace(Scene(), "Ball.obj", "NoBall.obj"));
    const ProgramRun run = Run({"-q", "--frame", "31", Scene(), Out()});
    EXPECT_EQ(run.status, 2);
    const PathMessage warning{"The resource file %s could not be opened.", ":Runtime:Geometries:Sample:NoBall.obj",
                              (folder_ / "Voriz/Runtime/Geometries/Sample/NoBall.obj").string()};
    EXPECT_EQ(run.err, "voriz-preview: warning: " + Said(warning, run.err) +
                           "\nvoriz-preview: --frame 31: the scene has 30 frames\n");
    EXPECT_TRUE(Written().empty());
}

// The pixels of the chest (the front of the figure's shirt at frame 15,
// columns 70 to 89 and rows 54 to 69 of 160 x 120) whose blue is well above
// their red: the shirt's texture is a checker of blue (40, 60, 200) and
// light grey (240), its plain colour white, which the white light keeps
// grey.
long BlueChestPixels(const Picture& picture) {
    long blue = 0;
    for (int32_t y = 54; y < 70; ++y)
        for (int32_t x = 70; x < 90; ++x) {
            const uint32_t p = picture.At(x, y);
            if (static_cast<int32_t>(p & 0xFFu) > static_cast<int32_t>((p >> 16) & 0xFFu) + 24) ++blue;
        }
    return blue;
}

// The sample's figure follows the document's mode: --mode TEXTURESHADED
// shows the shirt's texture map, SHADED the plain colour.
TEST_F(PreviewProgramTest, TextureShadedShowsTheShirtsTexture) {
    const ProgramRun textured = Draw("textured.png", "TEXTURESHADED");
    ASSERT_EQ(textured.status, 0) << textured.err;
    EXPECT_EQ(textured.err, "");
    const ProgramRun shaded = Draw("shaded.png", "SHADED");
    ASSERT_EQ(shaded.status, 0) << shaded.err;
    const Picture texturedPicture = PictureIn(folder_ / "textured.png");
    const Picture shadedPicture = PictureIn(folder_ / "shaded.png");
    // Half the checker's blocks are blue (the front shows them bent by
    // perspective and light): about half of the 320 pixels, none without
    // the map.
    EXPECT_GT(BlueChestPixels(texturedPicture), 100);
    EXPECT_LT(BlueChestPixels(texturedPicture), 220);
    EXPECT_EQ(BlueChestPixels(shadedPicture), 0);
    EXPECT_LE(WorstDifference(texturedPicture,
                              PictureIn(std::string(VORIZ_TEST_DATA) + "/render/333-sample-frame15-textureshaded.png")),
              1);
    EXPECT_EQ(WorstDifference(shadedPicture,
                              PictureIn(std::string(VORIZ_TEST_DATA) + "/render/331-sample-frame15-shaded.png")),
              0);
}

// The chest's pixels, as BlueChestPixels reads them.
Picture ChestOf(const Picture& picture) {
    Picture chest;
    chest.width = 20;
    chest.height = 16;
    for (int32_t y = 54; y < 70; ++y)
        for (int32_t x = 70; x < 90; ++x) chest.pixels.push_back(picture.At(x, y));
    return chest;
}

// A figure's own mode governs its body parts, whatever the document's (both
// read from the scene files, no --mode): TEXTURESHADED in a SHADED document
// draws the shirt as the textured sample does; SHADED in a TEXTURESHADED
// document draws the plain shirt and loads none of the figure's maps (the
// shirt's map is gone, and nothing says so).
TEST_F(PreviewProgramTest, AFiguresOwnModeGovernsItsBodyParts) {
    const std::string render = std::string(VORIZ_TEST_DATA) + "/render/";
    const Picture textured = ChestOf(PictureIn(render + "333-sample-frame15-textureshaded.png"));
    const Picture plain = ChestOf(PictureIn(render + "331-sample-frame15-shaded.png"));
    const struct {
        const char* figure;
        const char* document;
        bool textured;
    } cases[] = {{"TEXTURESHADED", "SHADED", true}, {"SHADED", "TEXTURESHADED", false}};
    const std::string figure = ReadWholeFile(Figure());
    const std::string scene = ReadWholeFile(Scene());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("figure ") + c.figure + ", document " + c.document);
        WriteFile(Figure(), figure);
        WriteFile(Scene(), scene);
        SetFigureMode(c.figure);
        SetDocumentMode(c.document);
        if (!c.textured) fs::remove(Map("Shirt.bmp"));
        const ProgramRun run = Run({"--size", "160x120", "--frame", "15", "-q", Scene(), Out()});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const Picture chest = ChestOf(PictureIn(Out()));
        if (c.textured) {
            EXPECT_GT(BlueChestPixels(PictureIn(Out())), 100);
            EXPECT_LE(WorstDifference(chest, textured), 1);
        } else {
            EXPECT_EQ(BlueChestPixels(PictureIn(Out())), 0);
            EXPECT_EQ(WorstDifference(chest, plain), 0);
        }
    }
}

// A map file that is missing or not a picture is named once (as the user
// would type it) and its material drawn in its own colour, as SHADED draws
// it; the picture is written and the status is 3.
TEST_F(PreviewProgramTest, AnUnreadableMapIsNamedOnceAndDrawnInItsMaterialsColour) {
    ASSERT_EQ(Draw("shaded.png", "SHADED").status, 0);
    const Picture shaded = PictureIn(folder_ / "shaded.png");
    const std::string shirt = Map("Shirt.bmp").string();
    const std::string expected = "voriz-preview: warning: the image map " + shirt +
                                 " could not be read; drawn in its material's colour\n"
                                 "voriz-preview: written, but the scene could not be read or drawn whole (see the "
                                 "warnings above)\n";
    struct Case {
        const char* label;
        bool missing;
    };
    for (const Case c : {Case{"missing", true}, Case{"not a picture", false}}) {
        SCOPED_TRACE(c.label);
        fs::remove(Map("Shirt.bmp"));
        if (!c.missing) WriteFile(Map("Shirt.bmp"), "BM but not a picture");
        const ProgramRun run = Draw("out.png", "TEXTURESHADED");
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.err, expected);
        EXPECT_EQ(WorstDifference(PictureIn(Out()), shaded), 0);
    }
}

// A reflection-mapped face hidden behind the chest, drawn first among the
// chest's faces: the chest keeps its texture, and the picture is the one
// without the face.
TEST_F(PreviewProgramTest, AReflectionMappedFaceBehindTheChestLeavesTheChestAsWithout) {
    ASSERT_EQ(Draw("without.png", "TEXTURESHADED").status, 0);
    // A material "chrome" that maps the shirt's picture as reflection.
    std::string figure = ReadWholeFile(Figure());
    const size_t shirtAt = figure.find("\tmaterial shirt\n");
    const size_t pantsAt = figure.find("\tmaterial pants\n");
    ASSERT_NE(shirtAt, std::string::npos);
    ASSERT_NE(pantsAt, std::string::npos);
    std::string chrome = figure.substr(shirtAt, pantsAt - shirtAt);
    const std::string textureLine = "textureMap \":Runtime:textures:Sample:Shirt.bmp\"\n \t\t\t\t0 0 \n";
    const size_t textureAt = chrome.find(textureLine);
    ASSERT_NE(textureAt, std::string::npos);
    chrome.replace(textureAt, textureLine.size(), "textureMap NO_MAP\n");
    chrome.replace(chrome.find("material shirt"), 14, "material chrome");
    chrome.replace(chrome.find("reflectionMap NO_MAP"), 20,
                   "reflectionMap \":Runtime:textures:Sample:Shirt.bmp\"\n \t\t\t\t0 0 ");
    figure.insert(pantsAt, chrome);
    WriteFile(Figure(), figure);
    // The face: four vertices just behind the chest's back (the chest's
    // vertices 9 to 16 become 13 to 20, and every later index moves by 4).
    std::istringstream lines(ReadWholeFile(Geometry()));
    std::string mesh, line;
    bool added = false;
    while (std::getline(lines, line)) {
        if (added && line.rfind("f ", 0) == 0) {
            std::istringstream corners(line.substr(2));
            std::string corner;
            line = "f";
            while (corners >> corner) {
                const size_t slash = corner.find('/');
                const long vertex = std::stol(corner.substr(0, slash));
                line += " " + std::to_string(vertex >= 9 ? vertex + 4 : vertex) + corner.substr(slash);
            }
        }
        if (!added && line == "usemtl shirt") {
            mesh += "usemtl chrome\nv -0.1 0.65 -0.07\nv 0.1 0.65 -0.07\nv 0.1 0.85 -0.07\nv -0.1 0.85 -0.07\n"
                    "f 9/1 10/2 11/3 12/4\n";
            added = true;
        }
        mesh += line + "\n";
    }
    ASSERT_TRUE(added);
    WriteFile(Geometry(), mesh);

    const ProgramRun run = Draw("with.png", "TEXTURESHADED");
    ASSERT_EQ(run.status, 0) << run.err;
    const Picture with = PictureIn(folder_ / "with.png");
    EXPECT_GT(BlueChestPixels(with), 100);
    EXPECT_EQ(WorstDifference(with, PictureIn(folder_ / "without.png")), 0);
}

// A file the scene names that the engine cannot read: the picture is
// written, the engine's message names the file as the user would type it,
// and the status is 3, as voriz-import's for the same scene.
// The sample in a folder so deep that the figure's OBJ path is longer than
// a cache entry's path field (259 characters) draws the picture it draws
// from its own folder, without a warning. A Voriz folder longer than the
// engine carries is refused, naming it, and no file is left.
TEST_F(PreviewProgramTest, ASampleInADeepFolderDrawsAsFromItsOwn) {
    const ProgramRun near = Run({"--size", "160x120", "--frame", "15", "-q", Scene(), Out()});
    ASSERT_EQ(near.status, 0) << near.err;
    const std::string picture = ReadWholeFile(Out());
    const fs::path deep = CopyDeepSample(VORIZ_SAMPLE_DATA, folder_ / "deep", 259);
    const std::string out = (folder_ / "deep.png").string();
    const ProgramRun run = Run({"--size", "160x120", "--frame", "15", "-q", (deep / "Wave.pz3").string(), out});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(ReadWholeFile(out) == picture) << "the same picture";

    const fs::path tooDeep = CopyDeepSample(VORIZ_SAMPLE_DATA, folder_ / "tooDeep", 292);
    const std::string refusedOut = (folder_ / "refused.png").string();
    const ProgramRun refused = Run({"-q", (tooDeep / "Wave.pz3").string(), refusedOut});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err.rfind("voriz-preview: cannot use the Voriz folder '" + (tooDeep / "Voriz").string() +
                                    "': its path has 256 characters, and the engine carries ",
                                0),
              0u)
        << refused.err;
    EXPECT_FALSE(fs::exists(refusedOut));
}

TEST_F(PreviewProgramTest, AFileTheSceneNamesThatCannotBeReadIsAWarningAndStatusThree) {
    const fs::path voriz = folder_ / "Voriz";
    const fs::path noBoxer = voriz / "Runtime/Libraries/Character/Sample/NoBoxer.cr2";
    const std::string longName(300, 'A');
    struct Case {
        const char* label;
        std::string from, to;
        PathMessage warning;
    };
    const Case cases[] = {
        {"missing geometry", "Ball.obj", "NoBall.obj",
         {"The resource file %s could not be opened.", ":Runtime:Geometries:Sample:NoBall.obj",
          (voriz / "Runtime/Geometries/Sample/NoBall.obj").string()}},
        {"missing readScript", "Boxer.cr2", "NoBoxer.cr2",
         {"The file %s could not be opened.", EngineWindowsPath(noBoxer), noBoxer.string()}},
        {"self-including readScript", "readScript \":Runtime:Libraries:Character:Sample:Boxer.cr2\"",
         "readScript \":Self.pz3\"",
         {"The file %s includes itself, directly or through the files it includes; that include was skipped.",
          EngineWindowsPath(voriz / "Self.pz3"), (voriz / "Self.pz3").string()}},
        {"over-long name", "Ball.obj", longName + ".obj",
         {"The path of the file %s is longer than Voriz can carry; the file was not read.",
          ":Runtime:Geometries:Sample:" + longName + ".obj",
          (voriz / "Runtime/Geometries/Sample" / (longName + ".obj")).string()}},
        {"a group the file does not hold", "objFileGeom 0 0 :Runtime:Geometries:Sample:Ball.obj",
         "geomGroupFromFile 0 0 :Runtime:Geometries:Sample:Boxer.obj\n\tnothere",
         {"An actor was left without geometry: its file holds no such group (%s).",
          "\"ball\", group \"nothere\", file :Runtime:Geometries:Sample:Boxer.obj",
          "\"ball\", group \"nothere\", file " + (voriz / "Runtime/Geometries/Sample/Boxer.obj").string()}},
    };
    const std::string scene = ReadWholeFile(Scene());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WriteFile(Scene(), scene);
        ASSERT_TRUE(Replace(Scene(), c.from, c.to));
        fs::copy_file(Scene(), folder_ / "Voriz/Self.pz3", fs::copy_options::overwrite_existing);
        fs::remove(Out());
        const ProgramRun run = Run({"-q", Scene(), Out()});
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.err.rfind("voriz-preview: warning: " + Said(c.warning, run.err) + "\n", 0), 0u) << run.err;
        EXPECT_NE(run.err.find("\nvoriz-preview: written, but the scene could not be read or drawn whole"), std::string::npos)
            << run.err;
        EXPECT_EQ(Written(), std::vector<std::string>{"out.png"});
    }
}

struct ChildEnd {
    int status = -1;  // exit status; -1 when ended by a signal
    std::string err;
};

ChildEnd WaitFor(pid_t child, const fs::path& errFile) {
    ChildEnd end;
    if (const std::optional<int> status = vorizimport::testing::WaitForProgram(child); status && WIFEXITED(*status))
        end.status = WEXITSTATUS(*status);
    end.err = ReadWholeFile(errFile);
    fs::remove(errFile);
    return end;
}

// Every signal that ends the process while the picture is drawn (a closed
// terminal, Ctrl-C, Ctrl-\\, kill and the user signals): the part file
// goes, and the status is 128 + the signal.
TEST_F(PreviewProgramTest, EverySignalThatEndsTheRunLeavesNoPartFile) {
    for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2}) {
        SCOPED_TRACE(signal);
        const fs::path errFile = folder_ / "interrupted.err";
        const pid_t child = StartLargePicture(errFile);
        ASSERT_GT(child, 0) << "no part file was made";
        kill(child, signal);
        const ChildEnd end = WaitFor(child, errFile);
        EXPECT_EQ(end.status, 128 + signal) << end.err;
        EXPECT_EQ(end.err, "voriz-preview: interrupted: nothing written\n");
        EXPECT_TRUE(Written().empty());
        for (const std::string& name : Written()) fs::remove(folder_ / name);  // no fault carries over
    }
}

// A run started with SIGINT ignored (a background job of a script) keeps
// ignoring it: SIGTERM, sent after it, is what ends the run.
TEST_F(PreviewProgramTest, ASignalIgnoredAtTheStartStaysIgnored) {
    const fs::path errFile = folder_ / "interrupted.err";
    const pid_t child = StartLargePicture(errFile, {.ignoredSignals = {SIGINT}, .fileSizeLimit = RLIM_INFINITY});
    ASSERT_GT(child, 0) << "no part file was made";
    kill(child, SIGINT);
    kill(child, SIGTERM);
    const ChildEnd end = WaitFor(child, errFile);
    EXPECT_EQ(end.status, 128 + SIGTERM) << end.err;
    EXPECT_EQ(end.err, "voriz-preview: interrupted: nothing written\n");
    EXPECT_TRUE(Written().empty());
}

// A file size limit (`ulimit -f`) is a write error that names its reason:
// status 1, no part file, the earlier picture as it was.
TEST_F(PreviewProgramTest, AFileSizeLimitIsAWriteErrorThatSaysWhy) {
    constexpr rlim_t kLimit = 1024;
    ASSERT_EQ(Run({"--size", "160x120", "-q", Scene(), Out()}).status, 0);
    ASSERT_GT(fs::file_size(Out()), kLimit) << "a picture past the limit";
    ASSERT_EQ(Run({"--size", "16x12", "-q", Scene(), Out()}).status, 0);
    const std::string earlier = ReadWholeFile(Out());
    ASSERT_LT(earlier.size(), kLimit);
    const ProgramRun run = RunProgram(VORIZ_PREVIEW_PROGRAM, {"--size", "160x120", "-q", Scene(), Out()},
                                      folder_.path(), {}, {.ignoredSignals = {}, .fileSizeLimit = kLimit});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "voriz-preview: cannot write '" + Out() + "': File too large\n");
    EXPECT_EQ(ReadWholeFile(Out()), earlier);
    EXPECT_EQ(Written(), std::vector<std::string>{"out.png"});
}

// An OUT that is there and is no regular file is refused without being
// opened (a FIFO would block the run) and stays as it was.
TEST_F(PreviewProgramTest, AnOutputThatIsNoRegularFileIsRefused) {
    ASSERT_EQ(mkfifo(Out().c_str(), 0644), 0);
    const ProgramRun run = Run({"--size", "16x12", "-q", Scene(), Out()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "voriz-preview: cannot write '" + Out() + "': not a regular file\n");
    EXPECT_TRUE(fs::is_fifo(Out()));
    EXPECT_EQ(Written(), std::vector<std::string>{"out.png"});
}

// An OUT whose name takes up to the file system's 255 bytes is written:
// the temporary name beside it is short whatever OUT's is.
TEST_F(PreviewProgramTest, AnOutputNameOfUpTo255BytesIsWritten) {
    for (const size_t length : {size_t{245}, size_t{250}, size_t{255}}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'p') + ".png";
        const ProgramRun run = Run({"--size", "16x12", "-q", Scene(), (folder_ / name).string()});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Written(), std::vector<std::string>{name});
        fs::remove(folder_ / name);
    }
}

// A scene that cannot be read or drawn: what the status means, as
// voriz-import says it, and no file.
TEST_F(PreviewProgramTest, AFailureSaysWhatItsStatusMeans) {
    std::string noCamera = ReadWholeFile(Scene());
    const size_t cameraAt = noCamera.find("camera MAIN_CAMERA\n");
    ASSERT_NE(cameraAt, std::string::npos);
    noCamera.erase(cameraAt, noCamera.find("\n\t}\n", cameraAt) + 4 - cameraAt);
    struct Case {
        const char* label;
        std::string text;
        std::string message;
    };
    const std::string bad = "voriz-preview: cannot read the scene '" + (folder_ / "Bad.pz3").string() + "': ";
    const Case cases[] = {
        {"empty", "", bad + "the file is empty: it is not a Voriz scene\n"},
        {"garbage", "garbage here",
         bad + "not a Voriz scene: a scene is one block in braces, and this file does not start with '{'\n"},
        {"truncated", ReadWholeFile(Scene()).substr(0, 3000), bad + "the file ends inside a block: it is truncated\n"},
        {"unclosed", "{\nversion\n\t{\n", bad + "the file ends inside a block: it is truncated\n"},
        {"no camera", noCamera, "voriz-preview: cannot draw frame 1: the scene has no camera to draw it through\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WriteFile(folder_ / "Bad.pz3", c.text);
        const ProgramRun run = Run({"-q", (folder_ / "Bad.pz3").string(), Out()});
        EXPECT_EQ(run.status, 1);
        ASSERT_GE(run.err.size(), c.message.size());
        EXPECT_EQ(run.err.substr(run.err.size() - c.message.size()), c.message) << run.err;
        EXPECT_TRUE(Written().empty());
    }
}

// An output that is the scene itself, however named, is refused before
// anything is read: status 2, the scene as it was.
TEST_F(PreviewProgramTest, AnOutputThatIsTheSceneIsRefused) {
    const std::string scene = ReadWholeFile(Scene());
    fs::create_symlink("Wave.pz3", folder_ / "Link.pz3");
    fs::create_hard_link(Scene(), folder_ / "Hard.pz3");
    fs::create_directory(folder_ / "sub");
    for (const std::string& out : {Scene(), (folder_ / "sub/../Wave.pz3").string(), (folder_ / "Link.pz3").string(),
                                   (folder_ / "Hard.pz3").string()}) {
        SCOPED_TRACE(out);
        const ProgramRun run = Run({"-q", Scene(), out});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "voriz-preview: '" + out + "' is the scene itself: name another file for the picture\n");
        EXPECT_EQ(ReadWholeFile(Scene()), scene);
        EXPECT_TRUE(fs::is_symlink(folder_ / "Link.pz3"));
    }
    fs::remove(folder_ / "sub");
    EXPECT_TRUE(Written().empty());
}

// --shadows with no light that can cast a shadow says so in one line and
// draws the picture without; a light with a shadow camera and its shadows
// on says nothing.
TEST_F(PreviewProgramTest, ShadowsWithoutALightThatCastsOneSaySo) {
    const std::string line = "voriz-preview: --shadows: no light casts a shadow (none has a shadow camera with shadows "
                             "on); drawn without shadows\n";
    const std::string scene = ReadWholeFile(Scene());
    // The sample's light: a shadow camera, shadows on.
    const std::string sample = "\tdoShadow 1\n\tdepthMapSize 1024\n\tdepthCamera SHADOW_CAM\n";
    struct Case {
        const char* label;
        const char* light;  // what takes the place of the sample's lines
        bool said;
    };
    const Case cases[] = {
        {"shadows off", "\tdoShadow 0\n\tdepthMapSize 1024\n\tdepthCamera SHADOW_CAM\n", true},
        {"no shadow camera", "\tdoShadow 1\n\tdepthMapSize 1024\n", true},
        {"the sample's: a shadow camera, shadows on", sample.c_str(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WriteFile(Scene(), scene);
        ASSERT_TRUE(Replace(Scene(), sample, c.light));
        const ProgramRun run = Run({"--shadows", "--size", "16x12", "-q", Scene(), Out()});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, c.said ? line : "");
        EXPECT_EQ(Written(), std::vector<std::string>{"out.png"});
    }
}

}  // namespace
