/*
 * Drives the file calls of the Win32 layer against files in folders made for each test. Open turns
 * a path into a handle, ReadAll reads on from the handle's current position, and the folder object
 * sets up files and looks at the outcome by host name. Several tests are tables whose rows hold a
 * setup and the expected result. A last error is read straight after the call it belongs to, since
 * a later call may change it. Handles are closed before the next conflicting open, because share
 * modes are enforced between them.
 */
#include "platform/win32/Win32File.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/win32/Win32Error.h"
#include "tests/platform/win32/Win32TestFolder.h"

namespace {

// Share mode 0 is the default, so while such a handle is open another open of the same file is
// refused. Tests that need two handles at once must pass a share mode.
HANDLE Open(const std::string& path, uint32_t access, uint32_t creation, uint32_t share = 0) {
    SECURITY_ATTRIBUTES inherit;
    inherit.bInheritHandle = 1;
    return CreateFileA(path.c_str(), access, share, &inherit, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Makes a single read of at most 256 bytes from the current file pointer, and moves the pointer by
// what it read. Test data must stay below that size, or the result is cut short.
std::string ReadAll(HANDLE file) {
    char buffer[256];
    uint32_t done = 0;
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &done, nullptr));
    return std::string(buffer, done);
}

// The file is made as f.txt but opened as F.TXT, so finding it at all depends on names being
// matched without regard to case. For "open always, present" the open succeeds, still reports
// ERROR_ALREADY_EXISTS, and leaves "old" in place; "create always, present" reports the same error
// but empties the file.
TEST(Win32FileTest, CreationDispositions) {
    constexpr uint32_t kReadWrite = GENERIC_READ | GENERIC_WRITE;
    struct Case {
        const char* label;
        uint32_t creation;
        bool exists;
        bool opens;
        uint32_t error;     // last error after the call
        const char* after;  // contents afterwards (null: no file)
    };
    const Case cases[] = {
        {"create new, absent", CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        {"create new, present", CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {"create always, absent", CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {"create always, present", CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {"open existing, absent", OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {"open existing, present", OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
        {"open always, absent", OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {"open always, present", OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {"truncate existing, absent", TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {"truncate existing, present", TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
        {"disposition 0", 0, true, false, ERROR_INVALID_PARAMETER, "old"},
        {"disposition 6", 6, false, false, ERROR_INVALID_PARAMETER, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh folder for each row keeps the files of one disposition from deciding the outcome
        // of the next.
        Win32TestFolder folder;
        if (c.exists) folder.MakeFile("f.txt", "old");
        HANDLE file = Open(folder.Win("F.TXT"), kReadWrite, c.creation);
        // Rows that succeed without a remark expect ERROR_SUCCESS although nothing here resets the
        // value, so the open itself has to clear what a failed row left behind. The check must
        // precede CloseHandle.
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens);
        if (file != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(file));
        }
        // An existing file keeps its name; a new one gets the caller's.
        const char* name = c.exists ? "f.txt" : "F.TXT";
        const char* otherName = c.exists ? "F.TXT" : "f.txt";
        if (c.after) {
            ASSERT_TRUE(folder.Exists(name));
            EXPECT_EQ(folder.Read(name), c.after);
            // Catches an open that made a second file beside the first instead of finding the one
            // spelled in the other case.
            EXPECT_FALSE(folder.Exists(otherName));
        } else {
            EXPECT_FALSE(folder.Exists("f.txt"));
            EXPECT_FALSE(folder.Exists("F.TXT"));
        }
    }
}

// Separates the two kinds of "not found": a missing parent folder gives ERROR_PATH_NOT_FOUND,
// whereas a missing last name gives ERROR_FILE_NOT_FOUND, as the disposition table expects. A
// folder opened as a file is denied, and a network path counts as a path that is not found.
TEST(Win32FileTest, MissingFoldersAndFoldersAsFiles) {
    Win32TestFolder folder;
    folder.MakeFolder("dir");
    EXPECT_EQ(Open(folder.Win("nowhere\\f.txt"), GENERIC_WRITE, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(Open(folder.Win("dir"), GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Open("\\\\server\\share\\f", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// Follows one handle through a chain of steps in which each seek or read starts from the pointer
// left by the one before, so the order of the lines matters.
TEST(Win32FileTest, ReadWriteSeekSizeAndEnd) {
    Win32TestFolder folder;
    HANDLE file = Open(folder.Win("data.bin"), GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    uint32_t done = 0;
    ASSERT_TRUE(WriteFile(file, "0123456789", 10, &done, nullptr));
    EXPECT_EQ(done, 10u);
    // Starts at 7 so that the zero below shows the high half was really written.
    uint32_t high = 7;
    EXPECT_EQ(GetFileSize(file, &high), 10u);
    EXPECT_EQ(high, 0u);

    EXPECT_EQ(SetFilePointer(file, 2, nullptr, FILE_BEGIN), 2u);
    // Relative to the current position: 2 + 3 = 5, so the read that follows returns the five bytes
    // from "5" on and leaves the pointer at the end, 10.
    EXPECT_EQ(SetFilePointer(file, 3, nullptr, FILE_CURRENT), 5u);
    EXPECT_EQ(ReadAll(file), "56789");
    // Counted back from the size: 10 - 4 = 6.
    EXPECT_EQ(SetFilePointer(file, -4, nullptr, FILE_END), 6u);
    EXPECT_EQ(ReadAll(file), "6789");
    // 10 - 11 would be -1, before the start of the file, so the move fails with an error of its
    // own.
    EXPECT_EQ(SetFilePointer(file, -11, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    // The move methods are 0, 1 and 2, so 3 is an invalid parameter and not a bad position.
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, 3), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // Past the end, then end the file there: it grows with zeros.
    int32_t upper = 0;
    // With a pointer for the high half the distance is a 64-bit value. 12 fits in the low half, so
    // the high half comes back as 0.
    EXPECT_EQ(SetFilePointer(file, 12, &upper, FILE_BEGIN), 12u);
    EXPECT_EQ(upper, 0);
    ASSERT_TRUE(SetEndOfFile(file));
    EXPECT_EQ(GetFileSize(file, nullptr), 12u);
    // The same call also shortens: with the pointer at 4 the bytes from there on are dropped,
    // which leaves the "0123" read back at the end.
    ASSERT_TRUE(SetFilePointer(file, 4, nullptr, FILE_BEGIN) == 4u && SetEndOfFile(file));
    EXPECT_EQ(GetFileSize(file, nullptr), 4u);
    EXPECT_TRUE(FlushFileBuffers(file));
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(folder.Read("data.bin"), "0123");

    // A closed handle is refused.
    EXPECT_FALSE(ReadFile(file, &done, 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetFileSize(INVALID_HANDLE_VALUE, nullptr), INVALID_FILE_SIZE);
}

// Rights are checked on the handle and not on the file: the same file refuses a write through the
// reader and a read through the writer.
TEST(Win32FileTest, AccessRightsOfTheHandle) {
    Win32TestFolder folder;
    folder.MakeFile("f.txt", "abc");
    HANDLE reader = Open(folder.Win("f.txt"), GENERIC_READ, OPEN_EXISTING, FILE_SHARE_READ);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // Starts at 9 to show that a refused write still sets the count to 0.
    uint32_t done = 9;
    EXPECT_FALSE(WriteFile(reader, "x", 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(done, 0u);
    EXPECT_FALSE(SetEndOfFile(reader));
    // Flushing needs write access as well, so a handle opened for reading cannot do it.
    EXPECT_FALSE(FlushFileBuffers(reader));
    EXPECT_EQ(ReadAll(reader), "abc");
    CloseHandle(reader);

    // Works only because the reader is closed by now; that one shared reading alone and would have
    // refused a writer.
    HANDLE writer = Open(folder.Win("f.txt"), GENERIC_WRITE, OPEN_EXISTING);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    char c;
    EXPECT_FALSE(ReadFile(writer, &c, 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(writer);
}

// Sharing has to agree in both directions: the first handle's share mode must allow the second's
// access, and the second's share mode must allow the first's access. In the last row the first
// handle shares writing, so the writer would be let in, but the writer shares nothing while the
// first is reading, and the open is refused.
TEST(Win32FileTest, ShareModesBetweenHandles) {
    Win32TestFolder folder;
    folder.MakeFile("f.txt", "abc");
    const std::string path = folder.Win("f.txt");
    struct Case {
        const char* label;
        uint32_t firstAccess, firstShare, secondAccess, secondShare;
        bool secondOpens;
    };
    const Case cases[] = {
        {"exclusive blocks readers", GENERIC_READ | GENERIC_WRITE, 0, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
         false},
        {"shared reads", GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, true},
        {"read share refuses a writer", GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, FILE_SHARE_READ, false},
        {"second must share the first's access", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_WRITE, 0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        HANDLE first = Open(path, c.firstAccess, OPEN_EXISTING, c.firstShare);
        ASSERT_NE(first, INVALID_HANDLE_VALUE);
        HANDLE second = Open(path, c.secondAccess, OPEN_EXISTING, c.secondShare);
        EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.secondOpens);
        if (second == INVALID_HANDLE_VALUE) {
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        } else {
            CloseHandle(second);
        }
        // The rows use the same path, so a handle left open here would make the next row's first
        // open fail.
        CloseHandle(first);
    }
    // Deleting an open file needs FILE_SHARE_DELETE.
    HANDLE open = Open(path, GENERIC_READ, OPEN_EXISTING, FILE_SHARE_READ);
    EXPECT_FALSE(DeleteFileA(path.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // Closing the handle is all that changes between the refused delete and the one that works.
    CloseHandle(open);
    EXPECT_TRUE(DeleteFileA(path.c_str()));
}

// Sets combinations of attributes and expects exactly the same value back, through a path spelled
// in another case than the file.
TEST(Win32FileTest, AttributesRoundTrip) {
    Win32TestFolder folder;
    folder.MakeFile("plain.txt", "x");
    folder.MakeFolder("dir");
    const std::string plain = folder.Win("PLAIN.txt");
    // A file made on the host, with no attributes set through the layer, reports the archive bit.
    EXPECT_EQ(GetFileAttributesA(plain.c_str()), FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(GetFileAttributesA(folder.Win("dir").c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesA(folder.Win("none").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // The folder part is missing here, not just the last name, hence the other error code.
    EXPECT_EQ(GetFileAttributesA(folder.Win("none\\deeper").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    // The order counts. A read-only set is followed by another one, which shows that read-only
    // files still accept new attributes, and the last set includes read-only for the permission
    // check after the loop.
    const uint32_t sets[] = {
        FILE_ATTRIBUTE_NORMAL,
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
        FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE,
        FILE_ATTRIBUTE_TEMPORARY,
        FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM |
            FILE_ATTRIBUTE_TEMPORARY,
    };
    for (uint32_t set : sets) {
        SCOPED_TRACE(set);
        ASSERT_TRUE(SetFileAttributesA(plain.c_str(), set));
        EXPECT_EQ(GetFileAttributesA(plain.c_str()), set);
    }
    // The read-only bit is the host's: the owner may not write.
    EXPECT_EQ(std::filesystem::status(folder.Host("plain.txt")).permissions() & std::filesystem::perms::owner_write,
              std::filesystem::perms::none);
}

// The read-only attribute blocks writing, replacing and deleting, but not reading. Clearing it at
// the end makes the same delete succeed.
TEST(Win32FileTest, ReadOnlyFilesRefuseChanges) {
    Win32TestFolder folder;
    folder.MakeFile("ro.txt", "keep");
    const std::string path = folder.Win("ro.txt");
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(Open(path, GENERIC_WRITE, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Asks for read access only, yet is refused, because this disposition would empty the file.
    EXPECT_EQ(Open(path, GENERIC_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(DeleteFileA(path.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // The modes are those of the C access call: 2 asks for writing, 4 for reading and 0 for
    // existence, and the result is 0 for yes and -1 for no.
    EXPECT_EQ(Win32Access(path.c_str(), 2), -1);
    EXPECT_EQ(Win32Access(path.c_str(), 4), 0);
    EXPECT_EQ(Win32Access(path.c_str(), 0), 0);
    EXPECT_EQ(folder.Read("ro.txt"), "keep");
    HANDLE reader = Open(path, GENERIC_READ, OPEN_EXISTING);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    // Opened without sharing, so it has to be closed before the delete below can work.
    CloseHandle(reader);
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFileA(path.c_str()));
    EXPECT_EQ(Win32Access(path.c_str(), 0), -1);
}

TEST(Win32FileTest, DeleteAndCopy) {
    Win32TestFolder folder;
    folder.MakeFile("src.txt", "payload");
    folder.MakeFile("dst.txt", "old");
    const std::string src = folder.Win("SRC.TXT");
    const std::string dst = folder.Win("dst.txt");

    // The last argument set to true means fail when the target exists; the old contents must
    // survive that.
    EXPECT_FALSE(CopyFileA(src.c_str(), dst.c_str(), true));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(folder.Read("dst.txt"), "old");
    ASSERT_TRUE(SetFileAttributesA(src.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_TRUE(CopyFileA(src.c_str(), dst.c_str(), false));
    EXPECT_EQ(folder.Read("dst.txt"), "payload");
    // The copy takes over the attributes of the source, including the hidden bit set just above.
    EXPECT_EQ(GetFileAttributesA(dst.c_str()), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_TRUE(CopyFileA(src.c_str(), folder.Win("new.txt").c_str(), true));
    EXPECT_EQ(folder.Read("new.txt"), "payload");

    // Onto itself (under another spelling): refused, the file stays whole.
    EXPECT_FALSE(CopyFileA(src.c_str(), folder.Win("src.txt").c_str(), false));
    EXPECT_EQ(folder.Read("src.txt"), "payload");
    EXPECT_FALSE(CopyFileA(folder.Win("absent").c_str(), dst.c_str(), false));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    // Deleting through the capital spelling must remove the file stored under the small one.
    EXPECT_TRUE(DeleteFileA(src.c_str()));
    EXPECT_FALSE(folder.Exists("src.txt"));
    EXPECT_FALSE(DeleteFileA(src.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    folder.MakeFolder("dir");
    EXPECT_FALSE(DeleteFileA(folder.Win("dir").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(Win32FileTest, AttributesOfAReplacedFileAreForgotten) {
    Win32TestFolder folder;
    folder.MakeFile("f.txt", "a");
    const std::string path = folder.Win("f.txt");
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
    // Deleted through this layer: the kept attributes go with the file, even
    // when the new file reuses the freed inode.
    ASSERT_TRUE(DeleteFileA(path.c_str()));
    folder.MakeFile("other.txt", "b");
    folder.MakeFile("f.txt", "c");
    // Only the hidden bit is tested, since a new file may carry others such as archive.
    EXPECT_EQ(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

// Each row moves src.txt, which holds "new", onto a target in its own folder. In "existing in
// another case" the file Old.txt is there and the move names OLD.TXT; the data ends up under
// Old.txt, so a replaced file keeps its own spelling.
TEST(Win32FileTest, MoveFileExReplacesInOneStepAndKeepsTheReadOnlyRule) {
    constexpr uint32_t kReplace = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    struct Case {
        const char* label;
        const char* target;  // name moved to ("" when it is not made first)
        const char* made;    // the file made under that name first (null: none; "/" a folder)
        bool readOnly;
        uint32_t flags;
        bool moves;
        uint32_t error;
        const char* found;  // the file that holds the new data afterwards (null: none)
    };
    const Case cases[] = {
        {"new name", "new.txt", nullptr, false, 0, true, ERROR_SUCCESS, "new.txt"},
        {"existing, not replacing", "old.txt", "old.txt", false, 0, false, ERROR_ALREADY_EXISTS, nullptr},
        {"existing, replacing", "old.txt", "old.txt", false, kReplace, true, ERROR_SUCCESS, "old.txt"},
        {"existing in another case", "OLD.TXT", "Old.txt", false, kReplace, true, ERROR_SUCCESS, "Old.txt"},
        {"read-only target", "old.txt", "old.txt", true, kReplace, false, ERROR_ACCESS_DENIED, nullptr},
        {"folder target", "dir", "/", false, kReplace, false, ERROR_ACCESS_DENIED, nullptr},
        {"missing folder", "no\\new.txt", nullptr, false, kReplace, false, ERROR_PATH_NOT_FOUND, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Win32TestFolder folder;
        folder.MakeFile("src.txt", "new");
        if (c.made && std::string(c.made) == "/")
            folder.MakeFolder(c.target);
        else if (c.made)
            folder.MakeFile(c.made, "old");
        if (c.readOnly) {
            // A read-only row must also name a file to make, because that name is used here
            // without a test for null.
            ASSERT_TRUE(SetFileAttributesA(folder.Win(c.made).c_str(), FILE_ATTRIBUTE_READONLY));
        }
        EXPECT_EQ(MoveFileExA(folder.Win("src.txt").c_str(), folder.Win(c.target).c_str(), c.flags), c.moves);
        EXPECT_EQ(GetLastError(), c.error);
        // The source disappears exactly when the move succeeds; a refused move must leave it where
        // it was.
        EXPECT_EQ(folder.Exists("src.txt"), !c.moves);
        if (c.found) {
            EXPECT_EQ(folder.Read(c.found), "new");
        } else if (c.made && std::string(c.made) != "/") {
            // A refused move must not have touched the old target either.
            EXPECT_EQ(folder.Read(c.made), "old");
        }
        // Never a second file beside one under another case.
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Host())) files += entry.is_regular_file();
        // After a move one file is left. After a refusal there are two if a target file was made,
        // source and target, and otherwise just the source; a target folder is not a regular file
        // and does not count.
        EXPECT_EQ(files, c.moves ? 1u : (c.made && std::string(c.made) != "/" ? 2u : 1u));
    }
}

// A replaced file's permission bits stay as they were, whatever the moved
// file had (a temporary file is made 0600); a new name keeps the moved
// file's own.
TEST(Win32FileTest, MoveFileExKeepsTheReplacedFilesPermissions) {
    namespace fs = std::filesystem;
    // The permissions in the target column are applied only to rows with an existing file, so the
    // 0 in the last row is never used; that row expects the source's 0600.
    const struct {
        const char* label;
        bool existing;
        fs::perms target;
        fs::perms expected;
    } cases[] = {
        {"shared reading", true, fs::perms(0644), fs::perms(0644)},
        {"group reading", true, fs::perms(0640), fs::perms(0640)},
        {"executable bits too", true, fs::perms(0755), fs::perms(0755)},
        {"new name", false, fs::perms(0), fs::perms(0600)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Win32TestFolder folder;
        folder.MakeFile("src.txt", "new");
        fs::permissions(folder.Host("src.txt"), fs::perms(0600));
        if (c.existing) {
            folder.MakeFile("old.txt", "old");
            fs::permissions(folder.Host("old.txt"), c.target);
        }
        ASSERT_TRUE(MoveFileExA(folder.Win("src.txt").c_str(), folder.Win("old.txt").c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
        EXPECT_EQ(folder.Read("old.txt"), "new");
        // The mask leaves the read, write and execute bits of owner, group and others, so special
        // bits play no part in the comparison.
        EXPECT_EQ(fs::status(folder.Host("old.txt")).permissions() & fs::perms::all, c.expected);
    }
}

TEST(Win32FileTest, MoveFileExTakesTheKeptAttributesAlongAndRespectsOpenHandles) {
    Win32TestFolder folder;
    folder.MakeFile("src.txt", "new");
    folder.MakeFile("dst.txt", "old");
    const std::string src = folder.Win("src.txt");
    const std::string dst = folder.Win("dst.txt");
    ASSERT_TRUE(SetFileAttributesA(src.c_str(), FILE_ATTRIBUTE_HIDDEN));
    // Shares reading but not deletion, and replacing a file removes the old one, so the move must
    // wait until this handle is closed.
    HANDLE held = Open(dst, GENERIC_READ, OPEN_EXISTING, FILE_SHARE_READ);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(MoveFileExA(src.c_str(), dst.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(folder.Read("dst.txt"), "old");
    CloseHandle(held);
    ASSERT_TRUE(MoveFileExA(src.c_str(), dst.c_str(), MOVEFILE_REPLACE_EXISTING));
    // Exactly the hidden bit: the value set on the source arrives at the new name, and nothing of
    // the old target's attributes is mixed in.
    EXPECT_EQ(GetFileAttributesA(dst.c_str()), FILE_ATTRIBUTE_HIDDEN);
    // The first move took the source away, so repeating it finds no file.
    EXPECT_FALSE(MoveFileExA(src.c_str(), dst.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(MoveFileExA(nullptr, dst.c_str(), 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
