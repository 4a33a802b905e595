/*
 * Checks that shared libraries load and unload by count, and that their resources come from a
 * side-car file with the same base name and the ending .rsr. PlaceLibrary copies a built module
 * into the test folder, SideCar turns resource entries into the bytes written beside it, and
 * ResourceText reads a resource back through the Win32 calls. Loads of one file share a handle,
 * and its resources last until the final FreeLibrary.
 */
#include "platform/win32/Win32Library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/ResourceFork.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32LibraryTesting.h"
#include "platform/win32/Win32Module.h"
#include "tests/platform/win32/Win32TestFolder.h"

namespace {

// A failed serialisation is reported with EXPECT because ASSERT cannot be used in a function that
// returns a value. The string is built from iterators, so zero bytes inside the fork are kept.
std::string SideCar(const std::vector<ResourceEntry>& entries) {
    ResourceFork fork;
    fork.entries = entries;
    std::vector<uint8_t> bytes;
    EXPECT_EQ(SerializeResourceFork(fork, bytes), ResourceForkStatus::Ok);
    return std::string(bytes.begin(), bytes.end());
}

// Taking the type as an array of 5 makes the compiler reject a literal that is not exactly four
// characters plus its terminator.
ResourceEntry Entry(const char (&type)[5], int16_t id, const std::string& data) {
    ResourceEntry entry;
    entry.type = MakeFourCharCode(type);
    entry.id = id;
    entry.data.assign(data.begin(), data.end());
    return entry;
}

std::string ResourceText(HMODULE module, uint16_t id, const char* type) {
    HRSRC found = FindResourceA(module, MakeIntResource(id), type);
    // A marker instead of an empty string, so that a missing resource differs from one without
    // data.
    if (!found) return "<none>";
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
    // Resource data has no terminator, so the length has to come from SizeofResource.
    return std::string(bytes, SizeofResource(module, found));
}

class Win32LibraryTest : public ::testing::Test {
protected:
    // A copy of a built shared library under a name of the test's choice.
    void PlaceLibrary(const std::string& name) {
        // copy_file does not create folders, so the target folder must exist first. Overwriting
        // lets a test place the same name again.
        folder.MakeFolder("Plug-ins");
        std::filesystem::copy_file(TOOLBOX_TEST_MODULE, folder.Host("Plug-ins/" + name),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    Win32TestFolder folder;
};

TEST_F(Win32LibraryTest, LoadsCountAndResourcesFollowTheLoads) {
    PlaceLibrary("Lib.arp");
    folder.MakeFile("Plug-ins/Lib.rsr", SideCar({Entry("PIPL", 16000, "props"), Entry("rsrc", 1985, "Lib.rsr")}));
    // Mixed case: the path goes through the case-insensitive mapping.
    const std::string path = folder.Win("PLUG-INS\\lib.ARP");

    HMODULE first = LoadLibraryA(path.c_str());
    ASSERT_NE(first, nullptr) << Win32LastLoaderMessage();
    EXPECT_EQ(ResourceText(first, 16000, "PIPL"), "props");
    // The entry was stored as "rsrc" and is asked for as "RSRC": types match without regard to
    // case.
    EXPECT_EQ(ResourceText(first, 1985, "RSRC"), "Lib.rsr");
    EXPECT_NE(GetProcAddress(first, "ToolboxModuleStartup"), nullptr);
    EXPECT_EQ(GetProcAddress(first, "NoSuchEntry"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(GetProcAddress(first, MakeIntResource(1)), nullptr) << "ordinals are not exported";

    HMODULE second = LoadLibraryA(path.c_str());
    EXPECT_EQ(second, first) << "the same file gives the same handle";
    EXPECT_EQ(Win32LibraryLoadCount(first), 2);
    // Two loads need two frees. The first lowers the count to 1 and leaves the resources in place;
    // the second unloads. A third free fails with ERROR_INVALID_HANDLE.
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(Win32LibraryLoadCount(first), 1);
    EXPECT_EQ(ResourceText(first, 16000, "PIPL"), "props") << "still loaded";
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(Win32LibraryLoadCount(first), 0);
    EXPECT_EQ(ResourceText(first, 16000, "PIPL"), "<none>") << "resources leave with the last load";
    EXPECT_EQ(GetProcAddress(first, "ToolboxModuleStartup"), nullptr);
    EXPECT_FALSE(FreeLibrary(first));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    // A later load of the file gives the same handle and reads the side-car again.
    folder.MakeFile("Plug-ins/Lib.rsr", SideCar({Entry("PIPL", 16000, "newer")}));
    EXPECT_EQ(LoadLibraryA(path.c_str()), first);
    EXPECT_EQ(ResourceText(first, 16000, "PIPL"), "newer");
    EXPECT_TRUE(FreeLibrary(first));
}

TEST_F(Win32LibraryTest, SideCarsThatCannotBeReadLeaveNoResources) {
    struct Case {
        const char* label;
        const char* name;
        const char* sideCar;  // null: none
    };
    const Case cases[] = {
        {"no side-car", "Bare.arp", nullptr},
        {"truncated side-car", "Short.arp", "\x00\x00\x01\x00"},
        {"side-car of text", "Text.arp", "0123456789abcdefghijklmnopqrstuvwxyz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PlaceLibrary(c.name);
        if (c.sideCar) {
            std::string side(c.name);
            // Swaps the four characters of ".arp" for ".rsr", so Text.arp gets Text.rsr beside it.
            folder.MakeFile("Plug-ins/" + side.substr(0, side.size() - 4) + ".rsr", c.sideCar);
        }
        HMODULE module = LoadLibraryA(folder.Win(std::string("Plug-ins\\") + c.name).c_str());
        // The library itself must still load: an unreadable side-car costs only the resources.
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(FindResourceA(module, MakeIntResource(16000), "PIPL"), nullptr);
        EXPECT_TRUE(FreeLibrary(module));
    }
}

TEST_F(Win32LibraryTest, FilesThatAreNoLibraryFail) {
    folder.MakeFile("Plug-ins/Fake.arp", "not a shared object");
    struct Case {
        const char* label;
        const char* path;
    };
    // The table keeps bare pointers into these strings, so they need names that outlive the loop;
    // a temporary's c_str() would dangle.
    const std::string fake = folder.Win("Plug-ins\\Fake.arp");
    const std::string missing = folder.Win("Plug-ins\\Missing.arp");
    const std::string folderPath = folder.Win("Plug-ins");
    const Case cases[] = {
        {"not a library", fake.c_str()},
        {"missing", missing.c_str()},
        {"a folder", folderPath.c_str()},
        {"null", nullptr},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetLastError(0);
        EXPECT_EQ(LoadLibraryA(c.path), nullptr);
        // The failures share one error code, including a null path, an empty one and a folder.
        EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    }
    EXPECT_FALSE(FreeLibrary(nullptr));
    // The handle of the running program is valid for other calls, but no LoadLibraryA stands
    // behind it, so there is no load to give back.
    EXPECT_FALSE(FreeLibrary(GetModuleHandleA(nullptr))) << "the executable is no loaded library";
    EXPECT_EQ(GetProcAddress(nullptr, "ToolboxModuleStartup"), nullptr);
}

}  // namespace
