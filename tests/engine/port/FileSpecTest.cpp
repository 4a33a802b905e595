/*
 * Tests FileSpec, which changes the toolbox default folder for as long as it lives, along with its
 * folder walks and the path resolving beside it. The fixture builds a small tree on T: and makes
 * T:\Voriz the engine current folder, the base for relative paths. Tests then construct a
 * FileSpec, move it by path or by folder id, and compare the default folder seen from outside. The
 * walk tests add a second tree and log each name handed to the callback.
 */
#include "engine/port/FileSpec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/ResourceFork.h"
#include "platform/toolbox/ToolboxText.h"
#include "tests/engine/port/PortFilesFixture.h"

namespace {

constexpr int16_t kVolumeT = -20;

// Resolving a record without a name yields the current default folder, which is then turned into a
// path. Failures return marker text, so a comparison in a test fails with a readable value.
std::string DefaultFolder() {
    CatalogRecord record;
    if (ToolboxResolvePath(&record, 0) != 0) return "<error>";
    char path[MAX_PATH];
    return ToolboxFolderPath(record.volume, record.folderId, path, sizeof path) ? path : "<none>";
}

std::string FolderOf(int16_t volume, int32_t folderId) {
    char path[MAX_PATH];
    return ToolboxFolderPath(volume, folderId, path, sizeof path) ? path : "<none>";
}

class FileSpecTest : public PortFilesTest {
protected:
    // The record only points at the name buffer, so the buffer has to stay alive across the
    // resolve call. The resolved volume and id then become the engine current folder.
    void SetUp() override {
        PortFilesTest::SetUp();
        folder_.MakeFile("Voriz/Runtime/geometries/props/ball.obj");
        // The engine current folder is T:\Voriz.
        auto name = Pascal(folder_.Win("Voriz"));
        CatalogRecord voriz;
        voriz.name = name.data();
        ASSERT_EQ(ToolboxResolvePath(&voriz, 0), 0);
        SetEngineCurrentFolder(voriz.volume, voriz.folderId);
        vorizId_ = voriz.folderId;
    }
    // Builds a length-prefixed string: the first byte is the length and the text follows. 256
    // bytes hold the longest such name, 255 characters plus the length byte. The caller must keep
    // the returned buffer while a record points into it.
    static std::vector<unsigned char> Pascal(const std::string& text) {
        std::vector<unsigned char> out(256, 0);
        ToolboxCToLengthPrefixed(text.c_str(), out.data());
        return out;
    }
    int32_t vorizId_ = 0;
};

// A FileSpec puts back, when destroyed, the default folder it found when constructed. Nested ones
// must therefore end in reverse order, which the inner scope ensures: the inner one returns to the
// outer one's folder and not to T:\App.
TEST_F(FileSpecTest, BracketRestoresTheDefaultFolder) {
    EXPECT_EQ(DefaultFolder(), "T:\\App");
    {
        FileSpec outer;
        // This has to be a writable array and not a pointer to a literal, because the call
        // rewrites the text: the leading colon goes and the other colons become backslashes.
        char path[] = ":Runtime:geometries:props";
        ASSERT_EQ(outer.SetFolderFromPath(path), 0);
        EXPECT_STREQ(path, "Runtime\\geometries\\props");  // converted in place
        EXPECT_EQ(DefaultFolder(), "T:\\Voriz\\Runtime\\geometries\\props");
        EXPECT_EQ(outer.volume, kVolumeT);
        EXPECT_EQ(FolderOf(outer.volume, outer.folderId), "T:\\Voriz\\Runtime\\geometries\\props");
        {
            FileSpec inner;
            ASSERT_EQ(inner.SetFolder(kVolumeT, vorizId_), 0);
            EXPECT_EQ(DefaultFolder(), "T:\\Voriz");
        }
        EXPECT_EQ(DefaultFolder(), "T:\\Voriz\\Runtime\\geometries\\props");
    }
    EXPECT_EQ(DefaultFolder(), "T:\\App");
}

// A new FileSpec per case brings the default folder back to T:\App each time, so the folder found
// afterwards shows how far the call got.
TEST_F(FileSpecTest, SetFolderFromPathForms) {
    struct Case {
        const char* label;
        std::string path;
        int32_t result;
        const char* folder;  // the default folder afterwards
    };
    // The two failures stop at different points. For a missing folder the default has already
    // moved to T:\Voriz, the base of the relative path. The last path has 301 characters, more
    // than the 255 a length byte can count, and fails before the default folder is touched.
    const Case cases[] = {
        {"engine form, relative", ":Runtime:GEOMETRIES", 0, "T:\\Voriz\\Runtime\\geometries"},
        {"Windows form, relative", "Runtime\\geometries\\props", 0, "T:\\Voriz\\Runtime\\geometries\\props"},
        {"absolute", folder_.Win("App"), 0, "T:\\App"},
        {"missing", ":Runtime:none", kFolderCallFailed, "T:\\Voriz"},
        {"longer than a name can hold", ":" + std::string(300, 'x'), kFolderCallFailed, "T:\\App"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FileSpec spec;
        // A copy is passed because the conversion writes into the string and the table is const.
        std::string path = c.path;
        EXPECT_EQ(spec.SetFolderFromPath(path.data()), c.result);
        EXPECT_EQ(DefaultFolder(), c.folder);
    }
    // Without a path: the engine current folder itself.
    FileSpec spec;
    EXPECT_EQ(spec.SetFolderFromPath(nullptr), 0);
    EXPECT_EQ(DefaultFolder(), "T:\\Voriz");
    EXPECT_EQ(spec.folderId, vorizId_);
    // A failed SetFolder keeps the FileSpec's folder.
    EXPECT_EQ(spec.SetFolder(kVolumeT, 4242), kToolboxFolderNotFound);
    EXPECT_EQ(spec.folderId, vorizId_);
}

TEST_F(FileSpecTest, CurrentFolderComesFromTheResourceFile) {
    // With the engine current folder cleared, the next FileSpec has to find one itself, and takes
    // the folder of the open resource file.
    SetEngineCurrentFolder(0, 0);
    folder_.MakeFolder("Voriz/Data");
    // The path is spelt in the wrong case on purpose: the folder expected below has the spelling
    // on disk, so it comes from the catalogue and not from this text.
    auto name = Pascal("t:\\VORIZ\\data\\Port.rsr");
    ToolboxCreateResourceFile(name.data());
    int16_t reference = ToolboxOpenResourceFile(name.data());
    ASSERT_GE(reference, 0);
    {
        // Construction alone does the work. The engine folder and the application fields read
        // below stay set after this object is gone.
        FileSpec spec;
        EXPECT_EQ(spec.resourceFile, reference);
    }
    int16_t volume = 0;
    int32_t folderId = 0;
    GetEngineCurrentFolder(&volume, &folderId);
    EXPECT_EQ(volume, kVolumeT);
    EXPECT_EQ(FolderOf(volume, folderId), "T:\\Voriz\\Data");
    EXPECT_EQ(GetPortState().io.applicationVolume, kVolumeT);
    EXPECT_EQ(GetPortState().io.applicationResourceFile, reference);
    ToolboxCloseResourceFile(reference);
}

TEST_F(FileSpecTest, TypesStopAtTheFirstZero) {
    // The zero in third place ends the list, so the fourth type is dropped although it is not
    // zero.
    FileSpec spec(MakeFourCharCode("OBJ "), MakeFourCharCode("cr2T"), 0, MakeFourCharCode("pz2T"));
    EXPECT_EQ(spec.typeCount, 2);
    EXPECT_EQ(spec.types[1], MakeFourCharCode("cr2T"));
    EXPECT_EQ(spec.types[2], 0u);
    EXPECT_EQ(spec.Unused(nullptr), -1);
}

struct WalkLog {
    std::vector<std::string> names;
};

// The name is length-prefixed, so the text starts at name + 1 and runs for name[0] bytes. The
// attribute check makes sure that these walks report files only, never folders.
void Record(unsigned char* name, int16_t, CatalogRecord* entry, void* user) {
    static_cast<WalkLog*>(user)->names.push_back(std::string(reinterpret_cast<char*>(name + 1), name[0]));
    EXPECT_EQ(entry->attributes & kCatalogFolderAttribute, 0);
}

class FolderWalkTest : public FileSpecTest {
protected:
    // In Lib the names of files and folders alternate (a.cr2, B, c.obj, D, e.cr2). Only such a mix
    // makes the two walk orders give different lists.
    void SetUp() override {
        FileSpecTest::SetUp();
        folder_.MakeFile("Lib/a.cr2");
        folder_.MakeFile("Lib/B/b1.obj");
        folder_.MakeFile("Lib/B/b2.cr2");
        folder_.MakeFile("Lib/B/Deep/d.cr2");
        folder_.MakeFile("Lib/c.obj");
        folder_.MakeFile("Lib/D/d.txt");
        folder_.MakeFile("Lib/e.cr2");
        auto name = Pascal(folder_.Win("Lib"));
        CatalogRecord lib;
        lib.name = name.data();
        ASSERT_EQ(ToolboxGetFolderInfo(&lib, 0), 0);  // the walks read the default volume
        libId_ = lib.folderId;
    }
    int32_t libId_ = 0;
};

// Catalogue order enters B as soon as it is met, so b1.obj comes before c.obj. Files first
// finishes the files of Lib before entering B.
TEST_F(FolderWalkTest, OrdersAndTypes) {
    const uint32_t cr2[] = {MakeFourCharCode("cr2T")};
    const uint32_t two[] = {MakeFourCharCode("OBJ "), MakeFourCharCode("TEXT")};
    struct Case {
        const char* label;
        int32_t order;
        int16_t typeCount;
        const uint32_t* types;
        std::vector<std::string> names;
        int32_t folders;
    };
    // The folder count covers B, Deep and D whatever the types are: D holds no cr2 file but still
    // counts in the one-type case. An unknown order is not an error; it returns 0 with both counts
    // zero.
    const Case cases[] = {
        {"catalogue order, every file", kWalkCatalogOrder, 0, nullptr,
         {"a.cr2", "b1.obj", "b2.cr2", "d.cr2", "c.obj", "d.txt", "e.cr2"}, 3},
        {"files first, every file", kWalkFilesFirst, 0, nullptr,
         {"a.cr2", "c.obj", "e.cr2", "b1.obj", "b2.cr2", "d.cr2", "d.txt"}, 3},
        {"catalogue order, one type", kWalkCatalogOrder, 1, cr2, {"a.cr2", "b2.cr2", "d.cr2", "e.cr2"}, 3},
        {"files first, two types", kWalkFilesFirst, 2, two, {"c.obj", "b1.obj", "d.txt"}, 3},
        {"unknown order walks nothing", 3, 0, nullptr, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FileSpec spec;
        WalkLog log;
        // Starting at -1 shows that the walk writes both counts, even when they come out as zero.
        int32_t files = -1, folders = -1;
        EXPECT_EQ(spec.SearchFolder(c.order, c.typeCount, c.types, &log, Record, &files, &folders, libId_), 0);
        EXPECT_EQ(log.names, c.names);
        EXPECT_EQ(files, static_cast<int32_t>(c.names.size()));
        EXPECT_EQ(folders, c.folders);
        EXPECT_EQ(ToolboxModeFlags(0) & kWalkModeBit, 0u);  // cleared after the walk
    }
    // Counting alone, without a callback.
    FileSpec spec;
    int32_t files = 0;
    // The callback, its user pointer and the folder count may all be null. The four files are
    // a.cr2, b2.cr2, d.cr2 and e.cr2.
    spec.SearchFolder(kWalkCatalogOrder, 1, cr2, nullptr, nullptr, &files, nullptr, libId_);
    EXPECT_EQ(files, 4);
}

// Up leads to Lib, which is already on the path being walked, so it is neither entered nor counted
// as a folder.
TEST_F(FolderWalkTest, LinkToAnAncestorIsNotEnteredAgain) {
    // Lib/B/Up leads back to Lib: before, the walk went round it until the
    // stack overflowed.
    std::filesystem::create_directory_symlink(folder_.Host("Lib"), folder_.Host("Lib/B/Up"));
    for (int32_t order : {kWalkCatalogOrder, kWalkFilesFirst}) {
        SCOPED_TRACE(order);
        FileSpec spec;
        WalkLog log;
        int32_t files = -1, folders = -1;
        EXPECT_EQ(spec.SearchFolder(order, 0, nullptr, &log, Record, &files, &folders, libId_), 0);
        EXPECT_EQ(files, 7) << "each file once";
        EXPECT_EQ(folders, 3) << "B, Deep and D; not Up";
        // The two orders log the names differently; sorting lets one expected list serve both and
        // would still show a file reported twice.
        std::vector<std::string> sorted = log.names;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<std::string>{"a.cr2", "b1.obj", "b2.cr2", "c.obj", "d.cr2", "d.txt", "e.cr2"}));
    }
}

// The path is taken relative to the folder in the record. The name buffer is rewritten in Windows
// form, length byte included, and the record's folder id moves to the folder found.
TEST_F(FileSpecTest, ResolveSpecPathTakesEnginePaths) {
    auto name = Pascal(":Runtime:geometries");
    CatalogRecord spec;
    spec.volume = kVolumeT;
    spec.folderId = vorizId_;
    spec.name = name.data();
    ASSERT_EQ(ResolveSpecPath(&spec, 0), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name.data() + 1), name[0]), "Runtime\\geometries");
    EXPECT_EQ(FolderOf(spec.volume, spec.folderId), "T:\\Voriz\\Runtime\\geometries");
    // A record without a name already describes its folder, so the call succeeds and changes
    // nothing in the id.
    CatalogRecord plain;
    plain.volume = kVolumeT;
    plain.folderId = vorizId_;
    EXPECT_EQ(ResolveSpecPath(&plain, 0), 0);
    EXPECT_EQ(plain.folderId, vorizId_);
    auto missing = Pascal(":Nowhere:x");
    plain.name = missing.data();
    EXPECT_EQ(ResolveSpecPath(&plain, 0), kToolboxFolderNotFound);
}

}  // namespace
