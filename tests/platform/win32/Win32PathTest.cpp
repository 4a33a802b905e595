#include "platform/win32/Win32Path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/win32/Win32Error.h"
#include "tests/base/CaseLocale.h"
#include "tests/platform/win32/Win32TestFolder.h"

namespace {

TEST(Win32PathTest, FullPathNormalisesLikeWindows) {
    Win32TestFolder folder;
    folder.MakeFolder("cur/sub");
    ASSERT_TRUE(SetCurrentDirectoryA("T:\\cur\\sub"));
    struct Case {
        const char* path;
        const char* full;
    };
    const Case cases[] = {
        {"C:\\Voriz\\Runtime", "C:\\Voriz\\Runtime"},
        {"c:/voriz//runtime/", "C:\\voriz\\runtime"},
        {"C:\\a\\.\\b\\..\\c", "C:\\a\\c"},
        {"C:\\..\\..\\etc", "C:\\etc"},  // ".." stops at the drive's root
        {"C:", "C:\\"},
        {"name.obj", "T:\\cur\\sub\\name.obj"},
        {"..\\x", "T:\\cur\\x"},
        {"\\top\\y", "T:\\top\\y"},
        {"T:rel", "T:\\cur\\sub\\rel"},  // drive-relative on the current drive
        {"D:rel", "D:\\rel"},            // another drive: from its root
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string full;
        ASSERT_TRUE(Win32FullPath(c.path, &full));
        EXPECT_EQ(full, c.full);
    }
    std::string full;
    EXPECT_FALSE(Win32FullPath("\\\\server\\share\\x", &full));
    EXPECT_FALSE(Win32FullPath("", &full));
    EXPECT_FALSE(Win32FullPath(nullptr, &full));
}

// A component matches a name that differs from it in ASCII case alone,
// and a drive letter is ASCII alone, whatever locale the process has set:
// under one whose case folding takes in Latin-1 letters, "\xC4" (A with
// diaeresis) still names no file "\xE4", as the refusal memory's fold,
// which folds ASCII alone, has it; under a Turkish one, "i:" is still drive
// I, though toupper('i') is no 'I' there.
TEST(Win32PathTest, ComponentsMatchIgnoringCase) {
    Win32TestFolder folder;
    folder.MakeFile("Runtime/Geometries/Props/Ball.OBJ", "v 0 0 0\n");
    folder.MakeFile("Runtime/textures/skin.TIF");
    folder.MakeFile("Runtime/\xE4.obj", "v 0 0 0\n");
    ASSERT_TRUE(Win32SetDriveRoot('I', folder.Host().c_str()));
    struct Case {
        const char* win;
        const char* host;  // relative to the test folder
    };
    const Case cases[] = {
        {"T:\\Runtime\\Geometries\\Props\\Ball.OBJ", "Runtime/Geometries/Props/Ball.OBJ"},
        {"t:\\RUNTIME\\geometries\\props\\ball.obj", "Runtime/Geometries/Props/Ball.OBJ"},
        {"T:/runtime/TEXTURES/Skin.tif", "Runtime/textures/skin.TIF"},
        // A missing last component keeps the caller's spelling.
        {"T:\\runtime\\textures\\New.Bmp", "Runtime/textures/New.Bmp"},
        // Components after a missing one are kept as written.
        {"T:\\runtime\\Missing\\Deeper\\f.txt", "Runtime/Missing/Deeper/f.txt"},
        {"T:\\..\\..\\runtime", "Runtime"},
        // Letters beyond ASCII match only themselves.
        {"T:\\Runtime\\\xC4.obj", "Runtime/\xC4.obj"},
        {"T:\\RUNTIME\\\xE4.OBJ", "Runtime/\xE4.obj"},
        // Both cases of a drive letter name one drive.
        {"i:\\runtime\\geometries\\props\\ball.obj", "Runtime/Geometries/Props/Ball.OBJ"},
        {"I:\\RUNTIME\\TEXTURES\\SKIN.TIF", "Runtime/textures/skin.TIF"},
    };
    // The host path as written looks at nothing on the disk and equals the
    // mapped one but for ASCII case.
    const auto folded = [](std::string text) {
        for (char& ch : text) {
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        }
        return text;
    };
    ForEachCaseLocale([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.win);
            std::string host;
            ASSERT_TRUE(Win32MapPath(c.win, &host));
            EXPECT_EQ(host, folder.Host(c.host));
            std::string written;
            const uint64_t listings = Win32FolderListings();
            ASSERT_TRUE(Win32HostPathAsWritten(c.win, &written));
            EXPECT_EQ(Win32FolderListings(), listings);
            EXPECT_EQ(folded(written), folded(host));
        }
    });
}

TEST(Win32PathTest, ResourcePathsTakeBackslashesExceptAtADrive) {
    struct Case {
        const char* resource;
        const char* windows;
    };
    const Case cases[] = {
        {":Runtime:geometries:props:ball.obj", "Runtime\\geometries\\props\\ball.obj"},
        {"Runtime:textures:", "Runtime\\textures"},  // a final ':' goes
        {"C:\\Voriz:Runtime", "C:\\Voriz\\Runtime"},
        {":", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resource);
        std::string out(std::char_traits<char>::length(c.resource), '\0');
        out.resize(Win32ResourcePathToWinPath(c.resource, out.size(), out.data()));
        EXPECT_EQ(out, c.windows);
    }
}

// What a user types for a path the engine names: drive paths through the
// drive's root, resource paths in the given folder, both matched ignoring
// case; anything else is no engine path.
TEST(Win32PathTest, EnginePathsMapToTheHostPathsUsersType) {
    Win32TestFolder folder;  // T: is the test folder
    folder.MakeFile("Voriz/Runtime/Geometries/Props/Ball.obj");
    const std::string voriz = folder.Host("Voriz");
    struct Case {
        const char* label;
        std::string path;
        std::string resourceFolder;
        std::string host;  // empty: not mapped
    };
    const Case cases[] = {
        {"a drive path", "T:\\voriz\\runtime\\GEOMETRIES\\props\\ball.obj", "",
         folder.Host("Voriz/Runtime/Geometries/Props/Ball.obj")},
        {"'/' separators", "t:/Voriz/Runtime/Missing.obj", "", folder.Host("Voriz/Runtime/Missing.obj")},
        {"a drive without a root", "Q:\\no-such-voriz-folder\\Loop.cr2", "", "/no-such-voriz-folder/Loop.cr2"},
        {"a resource path", ":Runtime:geometries:props:ball.obj", voriz,
         folder.Host("Voriz/Runtime/Geometries/Props/Ball.obj")},
        {"a missing resource", ":runtime:geometries:props:gone.obj", voriz,
         folder.Host("Voriz/Runtime/Geometries/Props/gone.obj")},
        {"a resource folder", ":Runtime:", voriz, folder.Host("Voriz/Runtime")},
        {"a resource path without a folder", ":Runtime:a.obj", "", ""},
        {"a relative folder", ":Runtime:a.obj", "Voriz", ""},
        {"a host path", "/tmp/a.obj", voriz, ""},
        {"a relative Windows path", "Runtime\\a.obj", voriz, ""},
        {"a drive-relative path", "C:a.obj", voriz, ""},
        {"a UNC path", "\\\\server\\a.obj", voriz, ""},
        {"two colons", "::a", voriz, ""},
        {"a bare colon", ":", voriz, ""},
        {"nothing", "", voriz, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string host = "untouched";
        EXPECT_EQ(Win32EnginePathToHostPath(c.path, c.resourceFolder, &host), !c.host.empty());
        EXPECT_EQ(host, c.host.empty() ? "untouched" : c.host);
    }
    // Drive roots hold for resource paths too: the folder's drive maps back.
    ASSERT_TRUE(Win32SetDriveRoot('V', voriz.c_str()));
    std::string host;
    ASSERT_TRUE(Win32EnginePathToHostPath(":RUNTIME:Geometries", voriz, &host));
    EXPECT_EQ(host, folder.Host("Voriz/Runtime/Geometries"));
    ASSERT_TRUE(Win32EnginePathToHostPath("v:\\runtime", "", &host));
    EXPECT_EQ(host, folder.Host("Voriz/Runtime"));
    EXPECT_FALSE(Win32EnginePathToHostPath(":a", voriz, nullptr));
}

TEST(Win32PathTest, ExactNameWinsAndCaseTiesAreStable) {
    Win32TestFolder folder;
    folder.MakeFile("dup/readme.txt", "lower");
    folder.MakeFile("dup/README.TXT", "upper");
    std::string host;
    ASSERT_TRUE(Win32MapPath("T:\\dup\\readme.txt", &host));
    EXPECT_EQ(host, folder.Host("dup/readme.txt"));
    ASSERT_TRUE(Win32MapPath("T:\\dup\\ReadMe.Txt", &host));
    EXPECT_EQ(host, folder.Host("dup/README.TXT"));  // 'R' < 'r'
}

TEST(Win32PathTest, DrivesMapToTheirRootsOrToSlash) {
    Win32TestFolder folder;
    std::string host;
    ASSERT_TRUE(Win32MapPath("Q:\\tmp", &host));
    EXPECT_EQ(host, "/tmp");
    ASSERT_TRUE(Win32MapPath("Q:\\", &host));
    EXPECT_EQ(host, "/");
    ASSERT_TRUE(Win32MapPath("T:\\", &host));
    EXPECT_EQ(host, folder.Host());

    EXPECT_FALSE(Win32SetDriveRoot('1', "/tmp"));
    EXPECT_FALSE(Win32SetDriveRoot('D', "relative/folder"));
    ASSERT_TRUE(Win32SetDriveRoot('d', "/srv/voriz/"));
    ASSERT_TRUE(Win32MapPath("D:\\Runtime", &host));
    EXPECT_EQ(host, "/srv/voriz/Runtime");
    ASSERT_TRUE(Win32SetDriveRoot('D', nullptr));
    ASSERT_TRUE(Win32MapPath("D:\\Runtime", &host));
    EXPECT_EQ(host, "/Runtime");
}

TEST(Win32PathTest, HostPathsMapBackToTheLongestRoot) {
    Win32TestFolder folder;  // T: is the test folder
    ASSERT_TRUE(Win32SetDriveRoot('U', (folder.Host() + "/inner").c_str()));
    struct Case {
        std::string host;
        std::string win;
    };
    const Case cases[] = {
        {folder.Host("a/b.txt"), "T:\\a\\b.txt"},
        {folder.Host("inner/c"), "U:\\c"},
        {folder.Host("inner"), "U:\\"},
        {folder.Host("innerX"), "T:\\innerX"},
        {"/usr/share/x", "C:\\usr\\share\\x"},
        {"/", "C:\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        std::string win;
        ASSERT_TRUE(Win32HostToWinPath(c.host, &win));
        EXPECT_EQ(win, c.win);
    }
    std::string win;
    EXPECT_FALSE(Win32HostToWinPath("relative", &win));
}

TEST(Win32PathTest, InsideTestsStopAtFolderBoundaries) {
    Win32TestFolder folder;
    folder.MakeFolder("a/b");
    folder.MakeFolder("a/bc");
    folder.MakeFolder("outside");
    std::filesystem::create_directory_symlink(folder.Host("outside"), folder.Host("a/b/link"));
    std::filesystem::create_symlink("../../outside/new.txt", folder.Host("a/b/gone.txt"));
    std::filesystem::create_symlink("loop.txt", folder.Host("a/b/loop.txt"));
    struct Case {
        const char* path;
        const char* folder;
        bool inside;
    };
    const Case cases[] = {
        {"T:\\a\\b\\file.txt", "T:\\a\\b", true},
        {"T:\\A\\B\\new\\deeper.txt", "T:\\a\\b", true},
        {"T:\\a\\b", "T:\\a\\b\\", true},
        {"T:\\a\\bc\\d.txt", "T:\\a\\b", false},
        {"T:\\a\\b\\..\\bc\\d.txt", "T:\\a\\b", false},
        {"T:\\a\\b\\link\\x.txt", "T:\\a\\b", false},  // a link that leaves the folder
        {"T:\\a\\b\\gone.txt", "T:\\a\\b", false},     // a dangling link that leads out
        {"T:\\a\\b\\loop.txt", "T:\\a\\b", false},     // links that never end
        {"T:\\a", "T:\\a\\b", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " in " + c.folder);
        EXPECT_EQ(Win32PathIsInside(c.path, c.folder), c.inside);
    }
}

TEST(Win32PathTest, CurrentFolderAnswersAndMoves) {
    Win32TestFolder folder;
    folder.MakeFolder("Work");
    ASSERT_TRUE(SetCurrentDirectoryA("t:\\WORK"));
    char buffer[MAX_PATH];
    uint32_t length = GetCurrentDirectoryA(sizeof buffer, buffer);
    EXPECT_STREQ(buffer, "T:\\WORK");
    EXPECT_EQ(length, 7u);
    char small[4] = "xyz";
    EXPECT_EQ(GetCurrentDirectoryA(sizeof small, small), 8u);  // size needed
    EXPECT_STREQ(small, "xyz");
    EXPECT_FALSE(SetCurrentDirectoryA("T:\\missing"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    std::string host;
    ASSERT_TRUE(Win32MapPath("file.txt", &host));
    EXPECT_EQ(host, folder.Host("Work/file.txt"));
}

// Links are followed component by component, a dangling one to the file it
// would make, and the walk gives up on a loop instead of going round it.
TEST(Win32PathTest, LinksResolveToTheFileTheyLeadTo) {
    Win32TestFolder folder;
    folder.MakeFile("real/file.txt", "x");
    folder.MakeFolder("real/deep/deeper");
    folder.MakeFolder("top");
    namespace fs = std::filesystem;
    fs::create_symlink("../real/file.txt", folder.Host("top/rel"));
    fs::create_symlink(folder.Host("real/file.txt"), folder.Host("top/abs"));
    fs::create_symlink("rel", folder.Host("top/chain"));
    fs::create_directory_symlink("../real/deep/deeper", folder.Host("top/dir"));
    fs::create_symlink("../real/missing.txt", folder.Host("top/dangling"));
    fs::create_symlink("dangling", folder.Host("top/toDangling"));
    fs::create_symlink("loopB", folder.Host("top/loopA"));
    fs::create_symlink("loopA", folder.Host("top/loopB"));
    fs::create_symlink("self", folder.Host("top/self"));
    // 40 links in a row resolve; one more is taken for a loop.
    for (int i = 0; i + 1 < kWin32LinkHops; ++i)
        fs::create_symlink("hop" + std::to_string(i + 1), folder.Host("top/hop" + std::to_string(i)));
    fs::create_symlink("../real/file.txt", folder.Host("top/hop" + std::to_string(kWin32LinkHops - 1)));
    fs::create_symlink("hop0", folder.Host("top/tooMany"));
    struct Case {
        const char* label;
        const char* path;                   // under the folder
        const char* resolved;               // under the folder; null when it fails
        const char* winResolved = nullptr;  // the Windows path's, when it differs
    };
    const Case cases[] = {
        {"plain file", "real/file.txt", "real/file.txt"},
        {"missing file kept as written", "real/New.txt", "real/New.txt"},
        {"relative link", "top/rel", "real/file.txt"},
        {"absolute link", "top/abs", "real/file.txt"},
        {"link to a link", "top/chain", "real/file.txt"},
        {"folder link, then a new file", "top/dir/new.txt", "real/deep/deeper/new.txt"},
        // A Windows path drops ".." before it reaches the host.
        {"\"..\" after a folder link climbs from where it leads", "top/dir/../x", "real/deep/x", "top/x"},
        {"dangling link", "top/dangling", "real/missing.txt"},
        {"link to a dangling link", "top/toDangling", "real/missing.txt"},
        {"under a file", "real/file.txt/x", "real/file.txt/x"},
        {"forty links", "top/hop0", "real/file.txt"},
        {"forty-one links", "top/tooMany", nullptr},
        {"loop of two", "top/loopA", nullptr},
        {"link to itself", "top/self/x", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetLastError(ERROR_SUCCESS);
        std::string resolved;
        EXPECT_EQ(Win32ResolveHostLinks(folder.Host(c.path), &resolved), c.resolved != nullptr);
        std::string win;
        EXPECT_EQ(Win32ResolveLinks(folder.Win(c.path).c_str(), &win), c.resolved != nullptr);
        if (c.resolved) {
            EXPECT_EQ(resolved, folder.Host(c.resolved));
            std::string expected = folder.Win(c.winResolved ? c.winResolved : c.resolved);
            std::replace(expected.begin(), expected.end(), '/', '\\');
            EXPECT_EQ(win, expected);
        } else {
            EXPECT_EQ(GetLastError(), ERROR_CANT_RESOLVE_FILENAME);
        }
    }
    std::string resolved;
    EXPECT_FALSE(Win32ResolveHostLinks("", &resolved));
    EXPECT_FALSE(Win32ResolveLinks(nullptr, &resolved));
}

// A link that leads under another drive's root gives that drive's path; the
// path's own drive wins when both hold the file.
TEST(Win32PathTest, ResolvedWindowsPathsTakeTheDriveThatHoldsTheFile) {
    Win32TestFolder folder;
    folder.MakeFile("other/file.txt", "x");
    folder.MakeFolder("mine");
    std::filesystem::create_symlink(folder.Host("other/file.txt"), folder.Host("mine/link"));
    ASSERT_TRUE(Win32SetDriveRoot('U', folder.Host("mine").c_str()));
    ASSERT_TRUE(Win32SetDriveRoot('V', folder.Host("other").c_str()));
    std::string win;
    ASSERT_TRUE(Win32ResolveLinks("U:\\link", &win));
    EXPECT_EQ(win, "V:\\file.txt");
    ASSERT_TRUE(Win32ResolveLinks("T:\\mine\\link", &win));
    EXPECT_EQ(win, "T:\\other\\file.txt");
    Win32SetDriveRoot('U', nullptr);
    Win32SetDriveRoot('V', nullptr);
}

}  // namespace
