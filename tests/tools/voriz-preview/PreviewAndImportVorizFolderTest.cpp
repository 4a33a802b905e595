// voriz-preview and voriz-import hold one rule for the Voriz folder: each
// built program run on the sample, the Voriz folder the same for both.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tests/tools/voriz-import/ProgramTestSupport.h"

namespace {

namespace fs = std::filesystem;
using vorizimport::testing::CopyDeepSample;
using vorizimport::testing::CopySample;
using vorizimport::testing::ProgramRun;
using vorizimport::testing::RunProgram;
using vorizimport::testing::ScratchFolder;

// The Voriz folder's part of the figure's OBJ path that CopyDeepSample
// measures: "/Runtime/Geometries/Sample/Boxer.obj".
constexpr size_t kBelowVorizFolder = 36;

// What each program makes of one Voriz folder, given on its command line
// as here: the same status from both; a refusal (status 1) is the same line
// after the program's name, and nothing is written. Folders the engine
// carries (up to 255 characters, however given) are taken: the import lists
// the scene (the module has started the engine on the folder) and the
// preview draws it.
TEST(PreviewAndImportTest, BothProgramsTakeAndRefuseTheSameVorizFolders) {
    ScratchFolder folder;
    // A sample whose Voriz folder's path has length characters; its folder.
    const auto sampleWithVorizOf = [&](size_t length) {
        const fs::path sample =
            CopyDeepSample(VORIZ_SAMPLE_DATA, folder / ("v" + std::to_string(length)), length + kBelowVorizFolder);
        EXPECT_EQ((sample / "Voriz").string().size(), length);
        return sample;
    };
    const fs::path plain = folder / "plain";
    fs::create_directories(plain);
    CopySample(VORIZ_SAMPLE_DATA, plain);
    const fs::path noProgram = folder / "noProgram";
    fs::create_directories(noProgram);
    CopySample(VORIZ_SAMPLE_DATA, noProgram);
    fs::remove(noProgram / "Voriz" / "Voriz.exe");
    const fs::path longest = sampleWithVorizOf(255);
    const fs::path tooLong = sampleWithVorizOf(256);

    struct Case {
        const char* label;
        fs::path sample;    // its Wave.pz3 is the scene
        std::string voriz;  // as given
        int status;
        std::string refusal;  // after the program's name; empty when taken
    };
    const std::string cannotUse = "cannot use the Voriz folder '";
    std::vector<Case> cases = {
        {"253 characters", sampleWithVorizOf(253), "", 0, ""},
        {"254 characters", sampleWithVorizOf(254), "", 0, ""},
        {"255 characters", longest, "", 0, ""},
        {"255 characters, given with a trailing '/'", longest, (longest / "Voriz").string() + "/", 0, ""},
        {"256 characters", tooLong, "", 1,
         cannotUse + (tooLong / "Voriz").string() +
             "': its path has 256 characters, and the engine carries a Voriz folder path of 255 at most: move it to "
             "a shorter path\n"},
        {"missing", plain, (folder / "Nowhere").string(), 1,
         cannotUse + (folder / "Nowhere").string() + "': no such folder\n"},
        {"without Voriz.exe", noProgram, "", 1,
         cannotUse + (noProgram / "Voriz").string() + "': it holds no Voriz.exe, so it is not a Voriz folder\n"},
    };
    // Permissions bind users other than root only: a folder that can be
    // listed but not searched (its Voriz.exe is named there, not reached)
    // and one that cannot be listed either.
    struct Guarded {
        const char* label;
        fs::path sample;
        fs::perms mode;  // of its Voriz folder
    };
    const Guarded guarded[] = {
        {"listed, not searched (mode 644)", folder / "listOnly", static_cast<fs::perms>(0644)},
        {"neither listed nor searched (mode 000)", folder / "closed", fs::perms::none},
    };
    if (::geteuid() != 0) {
        for (const Guarded& g : guarded) {
            fs::create_directories(g.sample);
            CopySample(VORIZ_SAMPLE_DATA, g.sample);
            fs::permissions(g.sample / "Voriz", g.mode);
            cases.push_back(
                {g.label, g.sample, "", 1, cannotUse + (g.sample / "Voriz").string() + "': Permission denied\n"});
        }
    }
    const fs::path out = folder / "out";
    const fs::path picture = folder / "picture.png";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string voriz = c.voriz.empty() ? (c.sample / "Voriz").string() : c.voriz;
        const std::string scene = (c.sample / "Wave.pz3").string();
        const ProgramRun import = RunProgram(
            VORIZ_IMPORT_PROGRAM, {"-q", "--list", "--voriz-dir", voriz, "-o", out.string(), scene}, folder.path());
        const ProgramRun preview =
            RunProgram(VORIZ_PREVIEW_PROGRAM, {"-q", "--size", "8x6", "--voriz-dir", voriz, scene, picture.string()},
                       folder.path());
        EXPECT_EQ(import.status, c.status) << import.err;
        EXPECT_EQ(preview.status, c.status) << preview.err;
        if (c.refusal.empty()) {
            EXPECT_EQ(import.err, "");
            EXPECT_EQ(preview.err, "");
            EXPECT_NE(import.out.find("Ball"), std::string::npos) << "the scene's objects are listed\n" << import.out;
            EXPECT_TRUE(fs::is_regular_file(picture));
        } else {
            EXPECT_EQ(import.err, "voriz-import: " + c.refusal);
            EXPECT_EQ(preview.err, "voriz-preview: " + c.refusal);
            EXPECT_EQ(import.out, "");
            EXPECT_FALSE(fs::exists(picture));
        }
        EXPECT_FALSE(fs::exists(out)) << "--list writes nothing";
        fs::remove(picture);
    }
    // So that the scratch folder can be removed.
    std::error_code ignored;
    for (const Guarded& g : guarded) fs::permissions(g.sample / "Voriz", fs::perms::owner_all, ignored);
}

// Both programs give the engine the scene's host path as well, so a scene
// path the engine carries (511 characters) is read by both and a longer one
// refused by both, saying why.
TEST(PreviewAndImportTest, BothProgramsReadTheSameLongestScenePath) {
    ScratchFolder folder;
    CopySample(VORIZ_SAMPLE_DATA, folder.path());
    const std::string voriz = (folder / "Voriz").string();
    const std::string name = "/Wave.pz3";
    for (const auto& [length, status] : {std::pair<size_t, int>{511, 0}, std::pair<size_t, int>{512, 1}}) {
        SCOPED_TRACE(length);
        std::string scene = (folder / ("s" + std::to_string(length))).string();
        while (scene.size() + name.size() < length) {
            const size_t left = length - name.size() - scene.size() - 1;
            scene += "/" + std::string(left <= 200 ? left : std::min<size_t>(200, left - 2), 's');
        }
        fs::create_directories(scene);
        scene += name;
        ASSERT_EQ(scene.size(), length);
        fs::copy_file(folder / "Wave.pz3", scene);
        const ProgramRun import =
            RunProgram(VORIZ_IMPORT_PROGRAM, {"-q", "--list", "--voriz-dir", voriz, scene}, folder.path());
        const ProgramRun preview = RunProgram(
            VORIZ_PREVIEW_PROGRAM, {"-q", "--size", "8x6", "--voriz-dir", voriz, scene, (folder / "p.png").string()},
            folder.path());
        EXPECT_EQ(import.status, status) << import.err;
        EXPECT_EQ(preview.status, status) << preview.err;
        if (status != 0) {
            // Refused before the engine starts, saying why, in one line.
            const std::string reason = "': its path has 512 characters, and the engine carries a scene path of 511 at "
                                       "most: move it to a shorter path\n";
            EXPECT_EQ(import.err, "voriz-import: cannot read the scene '" + scene + reason);
            EXPECT_EQ(preview.err, "voriz-preview: cannot read the scene '" + scene + reason);
        }
    }
}

// Both programs' help give a Voriz folder that is missing or not one the
// same status, in the same words.
TEST(PreviewAndImportTest, BothHelpTextsGiveAVorizFolderThatIsNoneStatusOne) {
    ScratchFolder folder;
    for (const char* program : {VORIZ_IMPORT_PROGRAM, VORIZ_PREVIEW_PROGRAM}) {
        SCOPED_TRACE(program);
        const ProgramRun help = RunProgram(program, {"--help"}, folder.path());
        ASSERT_EQ(help.status, 0) << help.err;
        std::string text = help.out;
        std::replace(text.begin(), text.end(), '\n', ' ');
        const size_t failed = text.find("; 1 nothing ");
        const size_t usage = text.find("; 2 usage");
        ASSERT_NE(failed, std::string::npos) << text;
        ASSERT_NE(usage, std::string::npos) << text;
        EXPECT_NE(text.substr(failed, usage - failed).find("or a Voriz folder that is missing or holds no Voriz.exe"),
                  std::string::npos)
            << "said with status 1\n"
            << text;
        EXPECT_NE(text.find("--voriz-dir DIR"), std::string::npos);
        EXPECT_NE(text.find("the Voriz folder (the one holding Voriz.exe)"), std::string::npos) << text;
    }
}

}  // namespace
