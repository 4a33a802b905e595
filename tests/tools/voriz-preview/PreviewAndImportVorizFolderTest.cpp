// voriz-preview and voriz-import hold one rule for the Voriz folder: each
// built program run on the sample, the Voriz folder the same for both.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "tests/tools/voriz-import/ProgramTestSupport.h"

namespace {

namespace fs = std::filesystem;
using vorizimport::testing::CopyDeepSample;
using vorizimport::testing::CopySample;
using vorizimport::testing::HelpOnOneLine;
using vorizimport::testing::ProgramRun;
using vorizimport::testing::RunProgram;
using vorizimport::testing::ScratchFolder;
using vorizimport::testing::UserIds;

// The Voriz folder's part of the figure's OBJ path that CopyDeepSample
// measures: "/Runtime/Geometries/Sample/Boxer.obj".
constexpr size_t kBelowVorizFolder = 36;

// Lets every user read what is below folder (and folder), search its
// folders and run what its owner may run.
void OpenToAll(const fs::path& folder) {
    const auto open = [](const fs::path& path, bool searched) {
        fs::perms more = fs::perms::group_read | fs::perms::others_read;
        if (searched) more |= fs::perms::group_exec | fs::perms::others_exec;
        fs::permissions(path, more, fs::perm_options::add);
    };
    open(folder, true);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        open(entry.path(),
             entry.is_directory() || (entry.status().permissions() & fs::perms::owner_exec) != fs::perms::none);
}

// Both programs as built, or copied with what they load.
struct Programs {
    std::string import = VORIZ_IMPORT_PROGRAM;
    std::string preview = VORIZ_PREVIEW_PROGRAM;
};

// The programs copied into folder with the folder they load their libraries,
// their module and its port resource file from, in the layout they are built
// and installed in (bin/, lib/voriz/), for a user who cannot reach the build
// folder to run them.
Programs CopyPrograms(const fs::path& folder) {
    const fs::path bin = folder / "bin";
    fs::create_directories(bin);
    Programs copies;
    for (std::string* program : {&copies.import, &copies.preview}) {
        const fs::path copy = bin / fs::path(*program).filename();
        fs::copy_file(*program, copy);
        *program = copy.string();
    }
    const fs::path loaded = fs::path(VORIZ_MODULE_FILE).parent_path();
    EXPECT_EQ(loaded, fs::path(VORIZ_IMPORT_PROGRAM).parent_path().parent_path() / "lib" / "voriz")
        << "the module beside the programs, as they load it";
    fs::create_directories(folder / "lib");
    fs::copy(loaded, folder / "lib" / "voriz", fs::copy_options::recursive);
    return copies;
}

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
    const std::vector<Case> cases = {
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
    // Permissions bind users other than root only: a Voriz folder that can
    // be listed but not searched (its Voriz.exe is named there, not reached),
    // one that can be neither, and ones that can be searched but not listed,
    // whose Voriz.exe and files are reached by their names (and whose
    // Voriz.exe, when no program, is said to be what it is). As root, both
    // programs run on these as an unprivileged user: copies of them, in
    // folders that user reaches down to each Voriz folder (still root's),
    // writing into a folder of that user's.
    struct Guarded {
        const char* label;
        fs::path sample;
        fs::perms mode;  // of its Voriz folder
        int status;
        bool programAFolder;  // its Voriz.exe replaced by a folder
        std::string reason;   // of a refusal
    };
    const std::string denied = "Permission denied";
    const Guarded guarded[] = {
        {"listed, not searched (mode 644)", folder / "listOnly", static_cast<fs::perms>(0644), 1, false, denied},
        {"neither listed nor searched (mode 000)", folder / "closed", fs::perms::none, 1, false, denied},
        {"searched, not listed by others (mode 711)", folder / "search711", static_cast<fs::perms>(0711), 0, false, ""},
        {"searched, not listed (mode 311)", folder / "search311", static_cast<fs::perms>(0311), 0, false, ""},
        {"searched, not listed (mode 111)", folder / "search111", static_cast<fs::perms>(0111), 0, false, ""},
        {"searched, not listed, Voriz.exe a folder (mode 111)", folder / "search111Folder",
         static_cast<fs::perms>(0111), 1, true,
         "it holds no Voriz.exe (Voriz.exe is a folder), so it is not a Voriz folder"},
    };
    for (const Guarded& g : guarded) {
        fs::create_directories(g.sample);
        CopySample(VORIZ_SAMPLE_DATA, g.sample);
        if (g.programAFolder) {
            fs::remove(g.sample / "Voriz" / "Voriz.exe");
            fs::create_directory(g.sample / "Voriz" / "Voriz.exe");
        }
    }
    const fs::path written = folder / "written";
    fs::create_directories(written);
    vorizimport::testing::ChildStart unprivileged;
    Programs guardedPrograms;
    if (::geteuid() == 0) {
        const UserIds user = vorizimport::testing::UnprivilegedUser();
        unprivileged.user = user;
        guardedPrograms = CopyPrograms(folder / "programs");
        OpenToAll(folder.path());  // the programs, the samples, their scenes
        ASSERT_EQ(::chown(written.c_str(), user.uid, user.gid), 0) << std::strerror(errno);
        // A run that fails here cannot tell a Voriz folder out of reach from
        // a scratch folder out of reach, or from copies that do not run.
        ASSERT_TRUE(vorizimport::testing::UserReaches(user, folder.path()));
        const ProgramRun help =
            RunProgram(guardedPrograms.import, {"--help"}, folder.path(), folder.path(), unprivileged);
        ASSERT_EQ(help.status, 0) << "user " << user.uid << " (group " << user.gid << ") cannot run the copies in "
                                  << folder.path() << "\n"
                                  << help.err;
    }
    for (const Guarded& g : guarded) fs::permissions(g.sample / "Voriz", g.mode);

    const fs::path out = written / "out";
    const fs::path picture = written / "picture.png";
    const auto expectRuns = [&](const Programs& programs, const vorizimport::testing::ChildStart& start,
                                const Case& c) {
        SCOPED_TRACE(c.label);
        const std::string voriz = c.voriz.empty() ? (c.sample / "Voriz").string() : c.voriz;
        const std::string scene = (c.sample / "Wave.pz3").string();
        const ProgramRun import =
            RunProgram(programs.import, {"-q", "--list", "--voriz-dir", voriz, "-o", out.string(), scene},
                       folder.path(), folder.path(), start);
        const ProgramRun preview =
            RunProgram(programs.preview, {"-q", "--size", "8x6", "--voriz-dir", voriz, scene, picture.string()},
                       folder.path(), folder.path(), start);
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
    };
    for (const Case& c : cases) expectRuns(Programs{}, {}, c);
    for (const Guarded& g : guarded)
        expectRuns(guardedPrograms, unprivileged,
                   {g.label, g.sample, "", g.status,
                    g.status == 0 ? "" : cannotUse + (g.sample / "Voriz").string() + "': " + g.reason + "\n"});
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
        const std::string text = HelpOnOneLine(program, folder.path());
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
