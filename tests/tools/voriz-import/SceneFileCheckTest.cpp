#include "tools/voriz-import/SceneFileCheck.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "tests/tools/voriz-import/ProgramTestSupport.h"

namespace vorizimport {
namespace {

namespace fs = std::filesystem;
using Fault = VorizFolderCheck::Fault;

// A folder whose absolute path has length characters, below root, holding
// Voriz.exe; its path.
std::string VorizFolderOfLength(const fs::path& root, size_t length) {
    std::string folder = root.string();
    while (folder.size() < length) {
        const size_t left = length - folder.size() - 1;  // after the separator
        // A part of up to 200 letters, leaving none or at least two characters
        // (a separator and a letter) for the next.
        folder += "/" + std::string(left <= 200 ? left : std::min<size_t>(200, left - 2), 'v');
    }
    EXPECT_EQ(folder.size(), length);
    fs::create_directories(folder);
    std::ofstream(fs::path(folder) / "Voriz.exe");
    return folder;
}

// The folder a program takes and the form the engine is given it in, or the
// refusal: one table for every way a --voriz-dir can be given or be wrong.
TEST(VorizFolderCheckTest, TakesAVorizFolderInTheEnginesFormOrSaysWhyNot) {
    testing::ScratchFolder scratch;
    const fs::path root = scratch.path();
    const std::string voriz = (root / "Voriz").string();
    fs::create_directories(voriz);
    std::ofstream(root / "Voriz" / "Voriz.exe");
    fs::create_directories(root / "Upper");
    std::ofstream(root / "Upper" / "VORIZ.EXE");
    fs::create_directories(root / "Empty");
    fs::create_directories(root / "Fake" / "Voriz.exe");
    std::ofstream(root / "AFile") << "x";
    fs::create_directory_symlink(root / "Voriz", root / "Link");
    fs::create_directory_symlink(root / "Gone", root / "Dangling");
    fs::create_directories(root / "a\\b" / "Voriz");
    std::ofstream(root / "a\\b" / "Voriz" / "Voriz.exe");
    const std::string longest = VorizFolderOfLength(root / "longest", kLongestVorizFolderPath);
    const std::string tooLong = VorizFolderOfLength(root / "tooLong", kLongestVorizFolderPath + 1);

    struct Case {
        const char* label;
        std::string given;
        Fault fault;
        std::string folder;   // as the engine is given it
        std::string program;  // its file name; empty when refused
        std::string reason;   // after "cannot use the Voriz folder 'FOLDER': "
    };
    std::vector<Case> cases = {
        {"plain", voriz, Fault::None, voriz, "Voriz.exe", ""},
        {"a trailing '/'", voriz + "/", Fault::None, voriz, "Voriz.exe", ""},
        {"'.' parts", (root / "." / "Voriz" / ".").string(), Fault::None, voriz, "Voriz.exe", ""},
        {"a '..' part", (root / "Empty" / ".." / "Voriz").string(), Fault::None, voriz, "Voriz.exe", ""},
        {"the program's name in capitals", (root / "Upper").string(), Fault::None, (root / "Upper").string(),
         "VORIZ.EXE", ""},
        {"a link, given as the link", (root / "Link").string(), Fault::None, (root / "Link").string(), "Voriz.exe", ""},
        {"the longest path", longest, Fault::None, longest, "Voriz.exe", ""},
        {"one character longer", tooLong, Fault::TooLong, tooLong, "",
         "its path has 256 characters, and the engine carries a Voriz folder path of 255 at most: move it to a "
         "shorter path"},
        {"one character longer, given with a trailing '/'", tooLong + "/", Fault::TooLong, tooLong, "",
         "its path has 256 characters, and the engine carries a Voriz folder path of 255 at most: move it to a "
         "shorter path"},
        {"without the program", (root / "Empty").string(), Fault::NoProgram, (root / "Empty").string(), "",
         "it holds no Voriz.exe, so it is not a Voriz folder"},
        {"a folder named like the program", (root / "Fake").string(), Fault::NoProgram, (root / "Fake").string(), "",
         "it holds no Voriz.exe, so it is not a Voriz folder"},
        {"missing", (root / "Nowhere").string(), Fault::Missing, (root / "Nowhere").string(), "", "no such folder"},
        {"a link to nothing", (root / "Dangling").string(), Fault::Missing, (root / "Dangling").string(), "",
         "no such folder"},
        {"below a file", (root / "AFile" / "Voriz").string(), Fault::Missing, (root / "AFile" / "Voriz").string(), "",
         "no such folder"},
        {"a file", (root / "AFile").string(), Fault::NotAFolder, (root / "AFile").string(), "", "it is not a folder"},
        {"a '\\' in its path", (root / "a\\b" / "Voriz").string(), Fault::Unnamable, (root / "a\\b" / "Voriz").string(),
         "", "its path holds a '\\', which the engine's Windows paths take for a folder separator: rename or move it"},
    };
    // Permissions bind users other than root only: a folder that can be
    // listed but not searched names its Voriz.exe without reaching it.
    struct Guarded {
        const char* label;
        std::string folder;
        fs::perms mode;
    };
    const Guarded guarded[] = {
        {"listed, not searched (mode 644)", (root / "ListOnly").string(), static_cast<fs::perms>(0644)},
        {"neither listed nor searched (mode 000)", (root / "Closed").string(), fs::perms::none},
    };
    if (::geteuid() != 0) {
        for (const Guarded& g : guarded) {
            fs::create_directories(g.folder);
            std::ofstream(fs::path(g.folder) / "Voriz.exe");
            fs::permissions(g.folder, g.mode);
            cases.push_back({g.label, g.folder, Fault::Unreachable, g.folder, "", "Permission denied"});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const VorizFolderCheck check = CheckVorizFolder(c.given);
        EXPECT_EQ(check.fault, c.fault);
        EXPECT_EQ(check.Ok(), c.fault == Fault::None);
        EXPECT_EQ(check.folder, c.folder);
        EXPECT_EQ(VorizFolderEnginePath(c.given), c.folder) << "the same form, the file system unread";
        if (c.program.empty()) {
            EXPECT_EQ(check.program, "");
            EXPECT_EQ(check.message, "cannot use the Voriz folder '" + c.folder + "': " + c.reason);
        } else {
            EXPECT_EQ(check.program, (fs::path(c.folder) / c.program).string());
            EXPECT_EQ(check.message, "");
        }
    }
    // So that the scratch folder can be removed.
    std::error_code ignored;
    for (const Guarded& g : guarded) fs::permissions(g.folder, fs::perms::owner_all, ignored);
    EXPECT_EQ(VorizFolderEnginePath(""), "");
    EXPECT_EQ(VorizFolderEnginePath("/"), "/");
}

}  // namespace
}  // namespace vorizimport
