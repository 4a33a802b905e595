/*
 * Checks whole-file reading and replacing, path facts and file keys against a real temporary
 * folder on the host. Most tests set up files, folders, FIFOs or links by host path, go through
 * the Windows-style path in a different case, then look at the host side again for contents,
 * leftover temporaries and permissions. Failures are checked by the last error as well as by the
 * return value, so GetLastError has to be read straight after the call under test. Tests that
 * touch a FIFO hold a Watchdog, because a blocking open would otherwise never return.
 */
#include "platform/win32/Win32WholeFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32File.h"
#include "platform/win32/Win32Stdio.h"
#include "tests/platform/win32/Win32TestFolder.h"

namespace {

// Fails the test program instead of letting a blocking open hang it.
class Watchdog {
public:
    // The default action of SIGALRM ends the process, so a hang becomes a failed run after 20
    // seconds.
    Watchdog() { ::alarm(kSeconds); }
    // Cancels the pending alarm; left armed, it would end the program during some later test.
    ~Watchdog() { ::alarm(0); }

private:
    static constexpr unsigned kSeconds = 20;
};

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Lists the entry names of a host folder, without descending into subfolders. The iterator gives
// them in no specified order, so callers compare a single name, a count or a sorted copy.
std::vector<std::string> Names(const std::string& hostFolder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(hostFolder))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(Win32WholeFileTest, ReadsAndReplacesThroughMixedCaseWindowsPaths) {
    Win32TestFolder folder;
    folder.MakeFile("Voriz/Figure.rsr", "old bytes");
    std::vector<uint8_t> bytes;
    // Both the folder and the file name differ in case from what is on disk, and the lower-case
    // drive letter is accepted too.
    ASSERT_TRUE(Win32ReadWholeFile("t:\\VORIZ\\figure.RSR", 1000, &bytes));
    EXPECT_EQ(bytes, Bytes("old bytes"));

    ASSERT_TRUE(Win32ReplaceWholeFile("T:\\voriz\\FIGURE.rsr", "new", 3));
    EXPECT_EQ(folder.Read("Voriz/Figure.rsr"), "new");
    // The name on disk keeps its own case, although the call spelled it FIGURE.rsr; a second entry
    // would mean the replacement was made under the caller's spelling.
    EXPECT_EQ(Names(folder.Host("Voriz")), std::vector<std::string>{"Figure.rsr"});  // no temporary left

    // A new file gets the caller's name inside the folder found in any case.
    ASSERT_TRUE(Win32ReplaceWholeFile("T:\\VORIZ\\Added.rsr", "", 0));
    EXPECT_TRUE(folder.Exists("Voriz/Added.rsr"));
    EXPECT_FALSE(std::filesystem::exists("T:\\VORIZ\\Added.rsr"));  // nothing in the current folder

    Win32PathFacts facts;
    ASSERT_TRUE(Win32GetPathFacts("t:\\voriz\\figure.rsr", &facts));
    EXPECT_EQ(facts.kind, Win32PathKind::File);
    // Three bytes, the length of "new" written above.
    EXPECT_EQ(facts.size, 3u);
    ASSERT_TRUE(Win32GetPathFacts("T:\\Voriz", &facts));
    EXPECT_EQ(facts.kind, Win32PathKind::Folder);
    // A missing file is an answer, not a failure: the call returns true and the kind tells that
    // nothing is there.
    ASSERT_TRUE(Win32GetPathFacts("T:\\Voriz\\none", &facts));
    EXPECT_EQ(facts.kind, Win32PathKind::Missing);

    std::string a, b;
    ASSERT_TRUE(Win32FileKey("T:\\Voriz\\Figure.rsr", &a));
    // Two spellings of one file have to give one key, here with other case and a detour through
    // "..".
    ASSERT_TRUE(Win32FileKey("t:\\VORIZ\\..\\voriz\\FIGURE.RSR", &b));
    EXPECT_EQ(a, b);
    // The key made from a host path equals the one made from a Windows path, and the "." component
    // drops out, so keys from both sides can be compared.
    EXPECT_EQ(Win32FileKeyAtHostPath(folder.Host("Voriz/./Figure.rsr")), a);
}

TEST(Win32WholeFileTest, HostPathEntryPointsTakeHostPathsAsTheyAre) {
    Win32TestFolder folder;
    const std::string host = folder.Host("Port.rsr");
    ASSERT_TRUE(Win32ReplaceWholeFileAtHostPath(host, "abc", 3));
    std::vector<uint8_t> bytes;
    // The limit equals the file's size of 3 bytes, which is still allowed.
    ASSERT_TRUE(Win32ReadWholeFileAtHostPath(host, 3, &bytes));
    EXPECT_EQ(bytes, Bytes("abc"));
    Win32PathFacts facts;
    ASSERT_TRUE(Win32GetPathFactsAtHostPath(host, &facts));
    EXPECT_EQ(facts.kind, Win32PathKind::File);
    // No case matching on the host side.
    EXPECT_FALSE(Win32ReadWholeFileAtHostPath(folder.Host("PORT.RSR"), 3, &bytes));
    // Relies on a host file system that tells case apart; the failed read reports the name as
    // missing.
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// Tries to replace targets that have to be refused, and checks that each refusal gives its own
// error, leaves the read-only file's contents alone and leaves no stray file in the folder.
TEST(Win32WholeFileTest, FailuresLeaveTheOldFileWhole) {
    Win32TestFolder folder;
    folder.MakeFile("Keep.rsr", "keep");
    folder.MakeFolder("Folder");
    ASSERT_EQ(::mkfifo(folder.Host("pipe").c_str(), 0600), 0);
    folder.MakeFile("ReadOnly.rsr", "locked");
    // The attribute is set through the Win32 layer, so this also ties SetFileAttributesA to the
    // check the replacement makes.
    ASSERT_TRUE(SetFileAttributesA(folder.Win("ReadOnly.rsr").c_str(), FILE_ATTRIBUTE_READONLY));

    struct Case {
        const char* label;
        std::string path;
        uint32_t error;
    } cases[] = {
        {"missing folder", folder.Win("None\\x.rsr"), ERROR_PATH_NOT_FOUND},
        {"a folder", folder.Win("folder"), ERROR_ACCESS_DENIED},
        {"a FIFO", folder.Win("PIPE"), ERROR_ACCESS_DENIED},
        {"read-only", folder.Win("readonly.rsr"), ERROR_ACCESS_DENIED},
    };
    // Opening a FIFO for writing can block until a reader appears, and nothing reads this one.
    Watchdog watchdog;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(Win32ReplaceWholeFile(c.path.c_str(), "x", 1));
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(folder.Read("ReadOnly.rsr"), "locked");
    // The four entries are Keep.rsr, Folder, pipe and ReadOnly.rsr.
    EXPECT_EQ(Names(folder.Host()).size(), 4u);  // no temporary left
}

// The limit is inclusive: ten bytes are read with a limit of 10 and refused as too large with 9.
// Other kinds of target fail with an error that depends on the kind, so a FIFO or device looks
// missing while a folder is access denied.
TEST(Win32WholeFileTest, ReadsOnlyRegularFilesWithinTheLimit) {
    Win32TestFolder folder;
    folder.MakeFile("Ten.bin", "0123456789");
    folder.MakeFolder("Folder");
    ASSERT_EQ(::mkfifo(folder.Host("Pipe").c_str(), 0600), 0);

    struct Case {
        const char* label;
        std::string path;
        // The largest size in bytes the read may accept.
        uint64_t largest;
        bool reads;
        uint32_t error;
    } cases[] = {
        {"at the limit", folder.Win("ten.bin"), 10, true, ERROR_SUCCESS},
        {"over the limit", folder.Win("ten.bin"), 9, false, ERROR_FILE_TOO_LARGE},
        {"a FIFO", folder.Win("pipe"), 10, false, ERROR_FILE_NOT_FOUND},
        {"a device", "C:\\dev\\zero", 10, false, ERROR_FILE_NOT_FOUND},
        {"a folder", folder.Win("FOLDER"), 10, false, ERROR_ACCESS_DENIED},
        {"missing", folder.Win("none.bin"), 10, false, ERROR_FILE_NOT_FOUND},
        {"missing folder", folder.Win("none\\x.bin"), 10, false, ERROR_PATH_NOT_FOUND},
        {"unmappable", "\\\\server\\share\\x", 10, false, ERROR_INVALID_PARAMETER},
    };
    Watchdog watchdog;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Starts with contents so that a failed read has something to clear; a caller who ignores
        // the result then sees an empty buffer, not old bytes.
        std::vector<uint8_t> bytes = Bytes("stale");
        EXPECT_EQ(Win32ReadWholeFile(c.path.c_str(), c.largest, &bytes), c.reads);
        // A successful read is expected to leave ERROR_SUCCESS, so an error from an earlier case
        // must not remain.
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(bytes.size(), c.reads ? 10u : 0u);
    }
}

// Every way into the file layer reports a FIFO or a device as not found for
// reading instead of blocking on it.
TEST(Win32WholeFileTest, OpensForReadingNeverBlockOnAFifo) {
    // The name on disk and the name used differ in case, so the FIFO is first found by case
    // matching and then refused for its kind.
    Win32TestFolder folder;
    ASSERT_EQ(::mkfifo(folder.Host("Scene.pz3").c_str(), 0600), 0);
    const std::string pipe = folder.Win("SCENE.PZ3");
    Watchdog watchdog;

    EXPECT_EQ(CreateFileA(pipe.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // For writing, the same FIFO gives access denied instead of not found, since OPEN_ALWAYS would
    // otherwise suggest that a missing file could be created.
    EXPECT_EQ(CreateFileA(pipe.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(CreateFileA("C:\\dev\\null", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    EXPECT_EQ(Win32Fopen(pipe.c_str(), "rb"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    std::string host;
    // Mapping a path opens nothing for the caller, but it applies the same refusal: the mode
    // string decides whether the error is the one for reading or the one for writing.
    EXPECT_FALSE(Win32MapFilePath(pipe.c_str(), "rb", &host));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(Win32MapFilePath(pipe.c_str(), "wb", &host));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// Through a link the file it leads to is replaced (or made) and the link
// stays a link; the new file is made beside the one it replaces.
TEST(Win32WholeFileTest, ReplacesTheFileALinkLeadsTo) {
    Win32TestFolder folder;
    folder.MakeFile("real/file.rsr", "old");
    folder.MakeFolder("links");
    namespace fs = std::filesystem;
    // A relative link target is resolved from the folder holding the link, so "../real/file.rsr"
    // inside links leads to real/file.rsr.
    fs::create_symlink("../real/file.rsr", folder.Host("links/file.rsr"));
    fs::create_directory_symlink("../real", folder.Host("links/dir"));
    // Its target does not exist yet; the replacement has to create real/made.rsr and not a plain
    // file in place of the link.
    fs::create_symlink("../real/made.rsr", folder.Host("links/dangling.rsr"));
    // Points at itself, so resolving it can never end at a file.
    fs::create_symlink("loop.rsr", folder.Host("links/loop.rsr"));
    // Sets a known mode, so that the check after the loop can tell whether the new file took over
    // the old one's permissions.
    ASSERT_EQ(::chmod(folder.Host("real/file.rsr").c_str(), 0640), 0);
    struct Case {
        const char* label;
        const char* path;     // under the folder
        const char* written;  // the file that holds the bytes afterwards; null when refused
    };
    const Case cases[] = {
        {"link to a file", "links/file.rsr", "real/file.rsr"},
        {"new file through a folder link", "links/dir/new.rsr", "real/new.rsr"},
        {"dangling link: its file is made", "links/dangling.rsr", "real/made.rsr"},
        {"loop", "links/loop.rsr", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const bool written = Win32ReplaceWholeFile(folder.Win(c.path).c_str(), "new", 3);
        // A null written field marks the case that has to be refused, so the expected result
        // follows from it.
        EXPECT_EQ(written, c.written != nullptr);
        if (c.written)
            EXPECT_EQ(folder.Read(c.written), "new");
        else
            EXPECT_EQ(GetLastError(), ERROR_CANT_RESOLVE_FILENAME);
    }
    struct stat st;
    ASSERT_EQ(::stat(folder.Host("real/file.rsr").c_str(), &st), 0);
    // The mask drops the file type bits, leaving the permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // the replaced file's permissions
    // A replacement that renamed its new file over the link itself would turn the link into a
    // regular file and fail here.
    for (const char* link : {"file.rsr", "dir", "dangling.rsr", "loop.rsr"})
        EXPECT_TRUE(fs::is_symlink(folder.Host("links/") + link)) << link;
    // Takes the list by value and sorts that copy, since the directory order is unspecified.
    auto sorted = [](std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        return names;
    };
    // Exact lists also show that no temporary was left, either beside the real files or beside the
    // links.
    EXPECT_EQ(sorted(Names(folder.Host("real"))), (std::vector<std::string>{"file.rsr", "made.rsr", "new.rsr"}));
    EXPECT_EQ(sorted(Names(folder.Host("links"))),
              (std::vector<std::string>{"dangling.rsr", "dir", "file.rsr", "loop.rsr"}));
}

}  // namespace
