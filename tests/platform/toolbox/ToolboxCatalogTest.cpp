/*
 * Tests how file extensions map to types, and how volumes, folder ids and length-prefixed names
 * resolve to files on a scratch drive. The fixture maps a temporary folder to T: and names a
 * module in its App folder, where the default folder starts. ToolboxGetFolderInfo moves that
 * default, while ToolboxResolvePath only looks a folder up; the volume and id they yield feed the
 * catalogue and file specification calls. Volume 0 with folder 0 means the default folder, so
 * several calls depend on an earlier move in the same test. This state belongs to the process,
 * hence the reset around each fixture test.
 */
#include "platform/toolbox/ToolboxCatalog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/ProcessState.h"
#include "base/ResourceFork.h"
#include "platform/toolbox/ToolboxFileTypes.h"
#include "platform/toolbox/ToolboxResources.h"
#include "platform/toolbox/ToolboxText.h"
#include "platform/win32/Win32FolderTesting.h"
#include "tests/base/CaseLocale.h"
#include "tests/platform/win32/Win32TestFolder.h"

namespace {

// Drive T: is volume -20.
constexpr int16_t kVolumeT = -20;

// Builds a length-prefixed name in a 256-byte buffer: byte 0 is the length, the characters follow
// and the rest stays zero. "new.rsr" gives 7 and then its seven characters. The text must not
// exceed 255 characters, as a longer one would overrun the buffer and could not be counted in one
// byte.
std::vector<unsigned char> Pascal(const std::string& text) {
    std::vector<unsigned char> out(256, 0);
    out[0] = static_cast<unsigned char>(text.size());
    std::copy(text.begin(), text.end(), out.begin() + 1);
    return out;
}

std::string FolderPath(int16_t volume, int32_t folder) {
    char path[MAX_PATH];
    return ToolboxFolderPath(volume, folder, path, sizeof path) ? path : "<none>";
}

// Gives each test its own folder tree on drive T: with App\host.exe as the running module.
// GoogleTest makes a new fixture object per test, so a folder id found in one test must not be
// relied on in another.
class ToolboxCatalogTest : public ::testing::Test {
protected:
    // The test folder resets all process state when it is made.
    void SetUp() override {
        // Must follow the construction of folder_, whose reset would wipe the module name. Members
        // are built before SetUp runs, which gives that order.
        Win32SetModuleFileName(folder_.Win("App\\host.exe").c_str());
        folder_.MakeFile("App/host.exe");
    }
    // Runs before folder_ is destroyed, so the process state is cleared while the folder it refers
    // to still exists.
    void TearDown() override { ResetAllProcessState(); }

    Win32TestFolder folder_;
};

TEST(ToolboxFileTypesTest, TypesComeFromTheExtensionTable) {
    struct Case {
        const char* name;
        uint32_t type;
    };
    // Only the text after the last dot of the last path part counts. "a.tar.tif" is therefore a
    // TIFF, while "dir.cr2\file" has no extension, its dot being in the folder part. An extension
    // the table lacks ("obz", "p"), an empty one and none at all give 0.
    const Case cases[] = {
        {"man.cr2", MakeFourCharCode("cr2T")},   {"Ball.OBJ", MakeFourCharCode("OBJ ")},
        {"x.obj", MakeFourCharCode("OBJ ")},     {"scene.pz3", MakeFourCharCode("PZ3F")},
        {"man.crz", MakeFourCharCode("cr2Z")},   {"pose.p2z", MakeFourCharCode("pz2Z")},
        {"run.py", MakeFourCharCode("PY  ")},    {"pic.bmp", MakeFourCharCode("BMP ")},
        {"plug.arp", MakeFourCharCode("ARPI")},  {"old.poz", MakeFourCharCode(".poz")},
        {"a.tar.tif", MakeFourCharCode("TIFF")}, {"geom.obz", 0},
        {"noextension", 0},                      {"dir.cr2\\file", 0},
        {"trailing.", 0},                        {"x.p", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToolboxFileTypeOfName(c.name), c.type);
    }
    // A null name is allowed and gets the same 0 as an unknown extension.
    EXPECT_EQ(ToolboxFileTypeOfName(nullptr), 0u);
    // These two checks pin positions as well as contents: an entry inserted near the front of the
    // table would shift index 3 and fail here.
    EXPECT_EQ(ToolboxFileTypeTable()[3].type, MakeFourCharCode("cr2T"));
    EXPECT_EQ(ToolboxFileTypeTable()[kToolboxFileTypeCount - 1].type, MakeFourCharCode("pp2Z"));
}

// An extension matches the table ignoring ASCII case alone, whatever locale
// the process has set: under a Turkish one toupper('i') is no 'I', and
// toupper('\xFD'), a dotless i, is.
TEST(ToolboxFileTypesTest, ExtensionsMatchIgnoringASCIICaseAlone) {
    struct Case {
        const char* name;
        uint32_t type;
    };
    // The last literal is split because a hex escape takes in every hex digit that follows, and
    // 'f' is one. Joined, it would read as a single escape too large for a char instead of the
    // byte 0xFD and the letter f.
    const Case cases[] = {
        {"skin.tif", MakeFourCharCode("TIFF")},
        {"SKIN.TIF", MakeFourCharCode("TIFF")},
        {"hair.phi", MakeFourCharCode("PHI ")},
        {"skin.t\xFD" "f", 0},
    };
    ForEachCaseLocale([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(ToolboxFileTypeOfName(c.name), c.type);
        }
    });
}

TEST_F(ToolboxCatalogTest, DefaultFolderStartsAtTheModuleAndMoves) {
    CatalogRecord record;
    // A record left as constructed asks for no particular volume, folder or name, and so resolves
    // to the default folder. At this point that is the folder of the module set in SetUp.
    ASSERT_EQ(ToolboxResolvePath(&record, 0), 0);
    // Drive volumes are negative and numbered by letter: T is the 20th letter, so -20, just as K,
    // the 11th, is -11 in a later test.
    EXPECT_EQ(record.volume, kVolumeT);
    EXPECT_EQ(FolderPath(record.volume, record.folderId), "T:\\App");
    // Kept so that the test can return to App by id after the default folder has moved away.
    const int32_t appId = record.folderId;

    folder_.MakeFolder("Runtime/Geometries");
    auto name = Pascal("..\\runtime\\GEOMETRIES");  // relative to T:\App, any case
    CatalogRecord move;
    move.name = name.data();
    // This call fills the record and also makes the folder the new default, which the empty record
    // resolved next confirms.
    ASSERT_EQ(ToolboxGetFolderInfo(&move, 0), 0);
    EXPECT_EQ(FolderPath(move.volume, move.folderId), "T:\\Runtime\\Geometries");  // as on the disk
    CatalogRecord now;
    ASSERT_EQ(ToolboxResolvePath(&now, 0), 0);
    EXPECT_EQ(now.folderId, move.folderId);

    // The same folder under another spelling keeps its id.
    auto again = Pascal("T:\\Runtime\\Geometries");
    CatalogRecord same;
    same.name = again.data();
    ASSERT_EQ(ToolboxResolvePath(&same, 0), 0);
    // Code that compares folders by id relies on this: a second id for the same folder would make
    // the two look different.
    EXPECT_EQ(same.folderId, move.folderId);

    // Failures leave the default folder alone.
    struct Failure {
        const char* label;
        int16_t volume;
        int32_t folderId;
        const char* name;
        int16_t result;
    };
    // Volume 0 and folder 0 start at the default folder, so "nowhere" is sought in
    // T:\Runtime\Geometries. The host.exe case starts at appId, where that file does exist, to
    // show that a file does not pass for a folder. An id that belongs to T: is not accepted on
    // volume -3, and volume 5 has a code of its own.
    const Failure failures[] = {
        {"missing folder", 0, 0, "nowhere", kToolboxFolderNotFound},
        {"a file, not a folder", 0, appId, "host.exe", kToolboxFolderNotFound},
        {"unknown id", kVolumeT, 9999, "", kToolboxFolderNotFound},
        {"id of another volume", -3, move.folderId, "", kToolboxFolderNotFound},
        {"no such volume", 5, 0, "", kToolboxNoSuchVolume},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.label);
        auto text = Pascal(f.name);
        CatalogRecord bad;
        bad.volume = f.volume;
        bad.folderId = f.folderId;
        bad.name = text.data();
        EXPECT_EQ(ToolboxGetFolderInfo(&bad, 0), f.result);
        // The default folder is read again after each failure, so a call that moved it before
        // failing is caught at its own case.
        CatalogRecord check;
        ASSERT_EQ(ToolboxResolvePath(&check, 0), 0);
        EXPECT_EQ(check.folderId, move.folderId);
    }

    // Back by volume and id; a leading '\' starts at the volume's root.
    CatalogRecord back;
    // No name is set: the volume and the id are enough to find the folder and make it the default
    // again.
    back.volume = kVolumeT;
    back.folderId = appId;
    ASSERT_EQ(ToolboxGetFolderInfo(&back, 0), 0);
    // The record's volume stays unset, so the root is that of the default folder's volume, T:.
    // Taken relative to T:\App instead, the name would mean T:\App\Runtime, which was never made.
    auto rooted = Pascal("\\Runtime");
    CatalogRecord fromRoot;
    fromRoot.name = rooted.data();
    ASSERT_EQ(ToolboxResolvePath(&fromRoot, 0), 0);
    EXPECT_EQ(FolderPath(fromRoot.volume, fromRoot.folderId), "T:\\Runtime");
    CatalogRecord root;
    root.volume = kVolumeT;
    root.folderId = kToolboxRootFolderId;
    ASSERT_EQ(ToolboxResolvePath(&root, 0), 0);
    // The root keeps its closing backslash, while the other folder paths here have none.
    EXPECT_EQ(FolderPath(kVolumeT, kToolboxRootFolderId), "T:\\");
}

// Walks a folder the way the engine does: entries by index, folders at once.
void Walk(int16_t volume, int32_t folderId, CatalogRecord& record, std::vector<std::string>& seen,
          const std::string& indent) {
    // Indices start at 1 and the walk ends at the first result that is not 0. The inputs are set
    // again on each pass because the record is shared with the call and the recursion: for a
    // folder entry, folderId comes back as that entry's own id, and the next call would otherwise
    // list the wrong folder.
    for (int16_t index = 1;; ++index) {
        record.volume = volume;
        record.folderId = folderId;
        record.index = index;
        record.cleared = 0;
        if (ToolboxGetCatalogEntry(&record, 0) != 0) break;
        // The name is copied out before any recursion, since record.name points at one buffer that
        // deeper calls overwrite.
        std::string name(reinterpret_cast<char*>(record.name + 1), record.name[0]);
        EXPECT_EQ(record.parentFolderId, folderId);
        if (record.attributes & kCatalogFolderAttribute) {
            seen.push_back(indent + name + "/");
            // The id is passed by value, so the inner walk keeps the folder it was given even as
            // it overwrites the shared record.
            Walk(volume, record.folderId, record, seen, indent + "  ");
        } else {
            // Unpacks the type from its highest byte down, so the code for "cr2T" gives c, r, 2,
            // T, and the final 0 ends the string. A type of 0, as for "readme", adds nothing after
            // the name.
            char type[5] = {char(record.fileType >> 24), char(record.fileType >> 16), char(record.fileType >> 8),
                            char(record.fileType), 0};
            seen.push_back(indent + name + (record.fileType ? std::string(" ") + type : std::string()));
        }
    }
}

TEST_F(ToolboxCatalogTest, CatalogueEntriesWalkATree) {
    folder_.MakeFile("Lib/man.cr2");
    folder_.MakeFile("Lib/Woman.CRZ");
    folder_.MakeFile("Lib/readme");
    folder_.MakeFile("Lib/Props/ball.obj");
    folder_.MakeFile("Lib/Props/Deep/box.OBJ");
    folder_.MakeFolder("Lib/empty");
    auto name = Pascal("T:\\Lib");
    CatalogRecord lib;
    lib.name = name.data();
    ASSERT_EQ(ToolboxResolvePath(&lib, 0), 0);

    unsigned char buffer[64];
    CatalogRecord record;
    // The caller supplies the name buffer and states its full size, length byte included, in
    // nameBytes.
    record.name = buffer;
    record.nameBytes = sizeof buffer;
    std::vector<std::string> seen;
    Walk(lib.volume, lib.folderId, record, seen, "");
    // Entries come sorted by name without regard to case, files and folders mixed: empty, man.cr2,
    // Props, readme, Woman.CRZ. An order by byte value would put Props and Woman.CRZ first. The
    // contents of Props stand before readme because the walk enters a folder as soon as it meets
    // it.
    const std::vector<std::string> expected = {
        "empty/", "man.cr2 cr2T", "Props/", "  ball.obj OBJ ", "  Deep/", "    box.OBJ OBJ ", "readme",
        "Woman.CRZ cr2Z",
    };
    EXPECT_EQ(seen, expected);

    // Past the last entry, and bad indices.
    record.volume = lib.volume;
    record.folderId = lib.folderId;
    // Lib itself holds five entries, so 9 is past the end. Index 0 is not an end but a wrong
    // argument, as counting starts at 1, and a null record gets the same code.
    record.index = 9;
    EXPECT_EQ(ToolboxGetCatalogEntry(&record, 0), kToolboxFileNotFound);
    record.index = 0;
    EXPECT_EQ(ToolboxGetCatalogEntry(&record, 0), kToolboxParamError);
    EXPECT_EQ(ToolboxGetCatalogEntry(nullptr, 0), kToolboxParamError);
}

TEST_F(ToolboxCatalogTest, LongNamesAreCutToTheNameBuffer) {
    // The name has 104 characters, while a 64-byte buffer holds 63 after its length byte.
    const std::string longName = std::string(100, 'n') + ".cr2";
    folder_.MakeFile("Long/" + longName);
    auto name = Pascal("T:\\Long");
    CatalogRecord lib;
    lib.name = name.data();
    ASSERT_EQ(ToolboxResolvePath(&lib, 0), 0);
    unsigned char buffer[64 + 8];
    // The array is eight bytes longer than the size given in nameBytes, and the fill value makes a
    // write beyond that size visible.
    std::fill(std::begin(buffer), std::end(buffer), 0xEE);
    CatalogRecord record;
    record.name = buffer;
    record.nameBytes = 64;
    record.volume = lib.volume;
    record.folderId = lib.folderId;
    record.index = 1;
    ASSERT_EQ(ToolboxGetCatalogEntry(&record, 0), 0);
    EXPECT_EQ(buffer[0], 63);
    EXPECT_EQ(buffer[64], 0xEE);  // nothing written past the buffer
    // The type comes from the full name on disk: the 63 characters that were kept are all 'n' and
    // contain no extension.
    EXPECT_EQ(record.fileType, MakeFourCharCode("cr2T"));
}

TEST_F(ToolboxCatalogTest, FileSpecificationsMakeAndDelete) {
    folder_.MakeFile("Data/Runtime/libraries/man.crz", "z");
    folder_.MakeFile("Data/locked.obz", "l");
    auto data = Pascal("T:\\Data");
    CatalogRecord dataFolder;
    dataFolder.name = data.data();
    // Moves the default folder to T:\Data. The calls below that pass volume 0 and folder 0 depend
    // on it.
    ASSERT_EQ(ToolboxGetFolderInfo(&dataFolder, 0), 0);

    ToolboxFileSpec spec;
    auto twin = Pascal("runtime\\Libraries\\MAN.CRZ");
    // The folder part becomes an id, so its path reads back as spelled on the disk,
    // "Runtime\libraries". The last part is kept as typed, "MAN.CRZ", although the file is
    // man.crz.
    ASSERT_EQ(ToolboxMakeFileSpec(dataFolder.volume, dataFolder.folderId, twin.data(), &spec), 0);
    EXPECT_EQ(spec.volume, kVolumeT);
    EXPECT_EQ(FolderPath(spec.volume, spec.parentId), "T:\\Data\\Runtime\\libraries");
    char path[MAX_PATH];
    ASSERT_TRUE(ToolboxFileSpecPath(&spec, path, sizeof path));
    EXPECT_STREQ(path, "T:\\Data\\Runtime\\libraries\\MAN.CRZ");
    // Ten bytes cannot hold this path, and the call says so by returning false.
    EXPECT_FALSE(ToolboxFileSpecPath(&spec, path, 10));
    EXPECT_EQ(ToolboxDeleteFileSpec(&spec), 0);
    EXPECT_FALSE(folder_.Exists("Data/Runtime/libraries/man.crz"));
    // The specification outlives the file, being made of a volume, a folder id and a name, so it
    // can be used again and now finds nothing.
    EXPECT_EQ(ToolboxDeleteFileSpec(&spec), kToolboxFileNotFound);

    // A file that is not there yet still gets its specification.
    auto fresh = Pascal("new.rsr");
    // The result reports a missing file, yet spec is filled in, as code about to create the file
    // needs. A missing folder gives a different code, so the two cases can be told apart.
    EXPECT_EQ(ToolboxMakeFileSpec(0, 0, fresh.data(), &spec), kToolboxFileNotFound);
    ASSERT_TRUE(ToolboxFileSpecPath(&spec, path, sizeof path));
    EXPECT_STREQ(path, "T:\\Data\\new.rsr");
    auto lost = Pascal("nowhere\\new.rsr");
    EXPECT_EQ(ToolboxMakeFileSpec(0, 0, lost.data(), &spec), kToolboxFolderNotFound);
    auto empty = Pascal("");
    EXPECT_EQ(ToolboxMakeFileSpec(0, 0, empty.data(), &spec), kToolboxBadName);

    // Locked and busy files stay.
    auto locked = Pascal("locked.obz");
    ASSERT_EQ(ToolboxMakeFileSpec(0, 0, locked.data(), &spec), 0);
    ASSERT_TRUE(SetFileAttributesA(folder_.Win("Data\\locked.obz").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(ToolboxDeleteFileSpec(&spec), kToolboxFileLocked);
    // Clearing the read-only mark first keeps the two causes apart: the next refusal can then come
    // only from the open handle.
    ASSERT_TRUE(SetFileAttributesA(folder_.Win("Data\\locked.obz").c_str(), FILE_ATTRIBUTE_NORMAL));
    // Share mode 0 denies other opens, including one for deletion, for as long as the handle
    // lives. It is closed before the fixture ends, since Windows does not remove a folder while a
    // file in it is held like this.
    HANDLE open = CreateFileA(folder_.Win("Data\\locked.obz").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(ToolboxDeleteFileSpec(&spec), kToolboxFileBusy);
    CloseHandle(open);
    EXPECT_TRUE(folder_.Exists("Data/locked.obz"));
    auto sub = Pascal("Runtime");
    // A folder's name makes a valid specification; it is the deletion that refuses it.
    ASSERT_EQ(ToolboxMakeFileSpec(0, 0, sub.data(), &spec), 0);
    EXPECT_EQ(ToolboxDeleteFileSpec(&spec), kToolboxFileBusy);  // folders are not deleted
}

// A name with a drive but no root ("T:song.wav") is taken in the folder
// it is given in when that is on its drive (else at the drive's root), and
// never in the process's current folder, though that holds a file of the
// name. A drive letter is ASCII alone, whatever locale the process has set:
// under a Turkish one "i:name" is on drive I, though toupper('i') is no 'I'
// there, and a dotless i ('\xFD', whose toupper is 'I') is no drive letter;
// nor is "\xC4", a letter under a Latin-1 one. A name that starts with no
// drive letter is a name in the folder.
TEST_F(ToolboxCatalogTest, ADriveRelativeNameIsTakenInItsFolder) {
    folder_.MakeFile("Data/song.wav", "d");
    folder_.MakeFile("App/song.wav", "a");
    folder_.MakeFile("root.wav", "r");
    // I: shows the same host folder as T:, so the files made above are also there under I:\Data.
    ASSERT_TRUE(Win32SetDriveRoot('I', folder_.Host().c_str()));
    // With a song.wav in the current folder too, a result of 0 alone would not tell which file was
    // found. The path comparison below does.
    ASSERT_TRUE(SetCurrentDirectoryA(folder_.Win("App").c_str()));
    struct Case {
        const char* folder;
        const char* name;
        int16_t result;
        const char* path;
    };
    // A rooted name such as "T:\root.wav" ignores the given folder. The name keeps the case typed,
    // while the drive comes back as a capital. With 0xFD or 0xC4 in front, the colon is no drive
    // mark, so the whole text becomes the file name inside I:\Data, where no such file exists.
    const Case cases[] = {
        {"T:\\Data", "T:song.wav", 0, "T:\\Data\\song.wav"},
        {"T:\\Data", "t:SONG.WAV", 0, "T:\\Data\\SONG.WAV"},
        {"T:\\Data", "T:\\root.wav", 0, "T:\\root.wav"},
        {"T:\\Data", "T:none.wav", kToolboxFileNotFound, "T:\\Data\\none.wav"},
        {"I:\\Data", "i:song.wav", 0, "I:\\Data\\song.wav"},
        {"i:\\Data", "I:song.wav", 0, "I:\\Data\\song.wav"},
        {"I:\\Data", "i:\\root.wav", 0, "I:\\root.wav"},
        {"I:\\Data", "\xFD:song.wav", kToolboxFileNotFound, "I:\\Data\\\xFD:song.wav"},
        {"I:\\Data", "\xC4:song.wav", kToolboxFileNotFound, "I:\\Data\\\xC4:song.wav"},
    };
    ForEachCaseLocale([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            auto data = Pascal(c.folder);
            CatalogRecord dataFolder;
            dataFolder.name = data.data();
            // A failing ASSERT returns from the lambda alone: it skips the remaining cases of that
            // call but does not end the test function.
            ASSERT_EQ(ToolboxResolvePath(&dataFolder, 0), 0);
            auto name = Pascal(c.name);
            ToolboxFileSpec spec;
            EXPECT_EQ(ToolboxMakeFileSpec(dataFolder.volume, dataFolder.folderId, name.data(), &spec), c.result);
            char path[MAX_PATH] = "";
            // The not-found cases are checked as well, since their specification is filled in too.
            // The path starts empty, so a failed call leaves no stale text to compare.
            EXPECT_TRUE(ToolboxFileSpecPath(&spec, path, sizeof path));
            EXPECT_STREQ(path, c.path);
        }
    });
}

TEST_F(ToolboxCatalogTest, SpecificationsResolveToTheirFolder) {
    folder_.MakeFile("Plugins/Filters/blur.arp");
    auto plugins = Pascal("T:\\Plugins");
    CatalogRecord start;
    start.name = plugins.data();
    ASSERT_EQ(ToolboxResolvePath(&start, 0), 0);
    struct Case {
        const char* name;
        int16_t result;
        const char* folder;
    };
    // An empty name stands for the starting folder, a folder's name for that folder, and a file's
    // name for the folder holding it. "filters" and "Filters\blur.arp" thus end in the same place.
    // A missing last part and a missing folder on the way have different codes.
    const Case cases[] = {
        {"", 0, "T:\\Plugins"},
        {"filters", 0, "T:\\Plugins\\Filters"},
        {"Filters\\blur.arp", 0, "T:\\Plugins\\Filters"},
        {"Filters\\none.arp", kToolboxFileNotFound, nullptr},
        {"Gone\\none.arp", kToolboxFolderNotFound, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto name = Pascal(c.name);
        CatalogRecord spec;
        // The volume and id are input and output at once: they give the start and are replaced by
        // the folder found, so each case fills a new record.
        spec.volume = start.volume;
        spec.folderId = start.folderId;
        spec.code = MakeFourCharCode("CPHR");
        spec.name = name.data();
        EXPECT_EQ(ToolboxResolveSpec(&spec, 0), c.result);
        // A null folder marks the failing cases, where the volume and id left in the record are
        // not checked.
        if (c.folder) {
            EXPECT_EQ(FolderPath(spec.volume, spec.folderId), c.folder);
        }
    }
}

TEST_F(ToolboxCatalogTest, LocationOfAnOpenResourceFile) {
    folder_.MakeFolder("Res");
    // The folder is found in any case; the new file keeps the case given.
    std::vector<unsigned char> name(256);
    ToolboxCToLengthPrefixed("t:\\RES\\geom.rsr", name.data());
    ToolboxCreateResourceFile(name.data());
    int16_t reference = ToolboxOpenResourceFile(name.data());
    ASSERT_GE(reference, 0);
    unsigned char leaf[256];
    FileLocationRecord location;
    // The leaf name is written to this buffer in length-prefixed form, while the folder comes back
    // as a volume and an id.
    location.name = leaf;
    location.fileReference = reference;
    ASSERT_EQ(ToolboxGetFileLocation(&location), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(leaf + 1), leaf[0]), "geom.rsr");
    char folder[MAX_PATH];
    ASSERT_TRUE(ToolboxFolderPath(location.volume, location.parentFolderId, folder, sizeof folder));
    EXPECT_EQ(std::string(folder), folder_.Win("Res"));  // under its drive, T:
    ToolboxCloseResourceFile(reference);
    // Once closed, the reference must be refused and not answered from what was known while the
    // file was open.
    location.fileReference = reference;
    EXPECT_EQ(ToolboxGetFileLocation(&location), kToolboxBadFileReference);
}

TEST_F(ToolboxCatalogTest, ModeFlagsKeepUnmaskedBits) {
    // The arguments are a mask and its bits for word 0, then the same for word 1, and only bits
    // under a mask change. In the last call, mask 0x10000 with bits 0 clears word 0, while mask 0
    // with bits 0xFFFF leaves word 1 at 0x100.
    ToolboxSetModeFlags(0, 0, 0x100, 0x100);
    EXPECT_EQ(ToolboxSetModeFlags(0x10000, 0x10000, 0, 0), 0);
    EXPECT_EQ(ToolboxModeFlags(0), 0x10000u);
    EXPECT_EQ(ToolboxModeFlags(1), 0x100u);
    ToolboxSetModeFlags(0x10000, 0, 0, 0xFFFF);
    EXPECT_EQ(ToolboxModeFlags(0), 0u);
    EXPECT_EQ(ToolboxModeFlags(1), 0x100u);
}

TEST_F(ToolboxCatalogTest, FolderPathsResolveToTheirVolumeAndId) {
    folder_.MakeFolder("Voriz/Runtime");
    folder_.MakeFile("Voriz/file.txt");
    int16_t volume = 0;
    // The id is the return value and the volume comes through the pointer. An id of 0 means
    // failure.
    const int32_t voriz = ToolboxResolveFolderPath("T:\\Voriz", &volume);
    EXPECT_EQ(volume, kVolumeT);
    EXPECT_EQ(FolderPath(volume, voriz), "T:\\Voriz");
    // Neither letter case nor a closing backslash may lead to a second id.
    EXPECT_EQ(ToolboxResolveFolderPath("t:\\VORIZ\\", &volume), voriz) << "one id per folder";
    EXPECT_EQ(ToolboxResolveFolderPath("T:\\", &volume), kToolboxRootFolderId);

    struct Case {
        const char* label;
        std::string path;
    };
    // The last path has 9 + 250 = 259 characters, more than the 255 that a one-byte length can
    // count.
    const Case refused[] = {
        {"empty path", ""},
        {"missing folder", "T:\\Missing"},
        {"a file, not a folder", "T:\\Voriz\\file.txt"},
        {"longer than a name holds", "T:\\Voriz\\" + std::string(250, 'a')},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.label);
        // The 7 is a marker: a refused path must set the volume to 0 and not leave the caller's
        // earlier value.
        volume = 7;
        EXPECT_EQ(ToolboxResolveFolderPath(c.path.c_str(), &volume), 0);
        EXPECT_EQ(volume, 0);
    }
    // Both pointers may be null, and the result is that of a refused path.
    EXPECT_EQ(ToolboxResolveFolderPath(nullptr, nullptr), 0);
    CatalogRecord record;
    ASSERT_EQ(ToolboxResolvePath(&record, 0), 0);
    EXPECT_EQ(FolderPath(record.volume, record.folderId), "T:\\App") << "the default folder is unchanged";
}

TEST_F(ToolboxCatalogTest, TheApplicationVolumeStaysWhenTheDefaultFolderMoves) {
    // Must be made before the two calls below. Made after them, it would wipe the T: mapping and
    // the module name again.
    Win32TestFolder other('K');
    // The other folder reset all process state: the module again.
    Win32SetDriveRoot('T', folder_.Host().c_str());
    Win32SetModuleFileName(folder_.Win("App\\host.exe").c_str());
    other.MakeFolder("Elsewhere");
    EXPECT_EQ(ToolboxApplicationVolume(), kVolumeT);
    std::vector<unsigned char> name = Pascal("K:\\Elsewhere");
    CatalogRecord record;
    record.name = name.data();
    ASSERT_EQ(ToolboxGetFolderInfo(&record, 0), 0);
    EXPECT_EQ(record.volume, -11);
    // The default folder is now on K:, but the application volume still follows the drive of the
    // module.
    EXPECT_EQ(ToolboxApplicationVolume(), kVolumeT);
}

}  // namespace

namespace {

TEST_F(ToolboxCatalogTest, FinderInformationIsKeptPerFileAndDefaultsToTheExtension) {
    folder_.MakeFile("Data/walk.pz2", "{}");
    folder_.MakeFile("Data/Other.cr2", "{}");
    // The name carries a known extension, so the failure table can show that a folder is not taken
    // for a file on its name alone.
    folder_.MakeFolder("Data/sub.pz2");
    auto data = Pascal("T:\\Data");
    CatalogRecord dataFolder;
    dataFolder.name = data.data();
    ASSERT_EQ(ToolboxGetFolderInfo(&dataFolder, 0), 0);

    // Nothing stored: the extension's type, creator 0.
    auto walk = Pascal("walk.pz2");
    // Starting from 1 and 1 proves that the call itself wrote the zero creator.
    FinderInfoRecord info{1, 1};
    ASSERT_EQ(ToolboxGetFinderInfo(walk.data(), 0, &info), 0);
    EXPECT_EQ(info.fileType, MakeFourCharCode("pz2T"));
    EXPECT_EQ(info.creator, 0u);

    // Stored through one name, read through another of the same file.
    const FinderInfoRecord stamp{MakeFourCharCode("pz2Z"), MakeFourCharCode("DA3D")};
    // The stored type differs from the pz2T that the extension gives, so reading it back proves
    // that it came from the store.
    ASSERT_EQ(ToolboxSetFinderInfo(walk.data(), 0, &stamp), 0);
    auto other = Pascal("T:\\data\\WALK.PZ2");
    ASSERT_EQ(ToolboxGetFinderInfo(other.data(), 0, &info), 0);
    EXPECT_EQ(info.fileType, stamp.fileType);
    EXPECT_EQ(info.creator, stamp.creator);
    // Another file keeps its own.
    auto cr2 = Pascal("Other.cr2");
    ASSERT_EQ(ToolboxGetFinderInfo(cr2.data(), 0, &info), 0);
    EXPECT_EQ(info.fileType, MakeFourCharCode("cr2T"));
    EXPECT_EQ(info.creator, 0u);
    // Nothing is written beside the file.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_.Host("Data"))) ++entries;
    // These are the two files and the folder made above; a companion file holding the stored
    // values would be a fourth.
    EXPECT_EQ(entries, 3u);

    struct Case {
        const char* label;
        std::string name;
        int16_t result;
    };
    // Get and set must agree on each code. A missing folder counts as a missing file here, whereas
    // ToolboxMakeFileSpec reports it as kToolboxFolderNotFound.
    const Case failures[] = {
        {"missing file", "gone.pz2", kToolboxFileNotFound},
        {"a folder", "sub.pz2", kToolboxFileNotFound},
        {"missing folder", "nowhere\\walk.pz2", kToolboxFileNotFound},
        {"empty name", "", kToolboxBadName},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.label);
        auto name = Pascal(c.name);
        EXPECT_EQ(ToolboxGetFinderInfo(name.data(), 0, &info), c.result);
        EXPECT_EQ(ToolboxSetFinderInfo(name.data(), 0, &stamp), c.result);
    }
    // A null record is a parameter error, while a null name is treated like an empty one, as a bad
    // name.
    EXPECT_EQ(ToolboxGetFinderInfo(walk.data(), 0, nullptr), kToolboxParamError);
    EXPECT_EQ(ToolboxSetFinderInfo(nullptr, 0, &stamp), kToolboxBadName);
}

}  // namespace
