/*
 * Tests three folder walks that share one signature: a plain one by file type, one that can be
 * cancelled, and one that also reports sub-folders. Walk resolves a folder to its id, runs the
 * given function with NoteWalked as callback and returns the names in the order they came. The
 * tests compare these lists for order, for limits on breadth and depth, for cancelling and for
 * links that lead back up the tree. A cancel stays set in the process state, so it must be cleared
 * before the next cancellable walk.
 */
#include "engine/port/FolderWalks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/port/FolderWalkGuard.h"
#include "engine/port/PortProgress.h"
#include "engine/port/PortState.h"
#include "platform/toolbox/ToolboxEvents.h"
#include "platform/toolbox/ToolboxFileBoxesTesting.h"
#include "platform/toolbox/ToolboxText.h"
#include "tests/engine/port/PortFilesFixture.h"

namespace {

constexpr int16_t kWalkVolume = -20;  // T:
constexpr uint32_t kWalkArpi = 0x41525049;  // ".arp"
constexpr uint32_t kWalkText = 0x54455854;  // ".txt"

struct WalkedNames {
    std::vector<std::string> names;
    int16_t volume = 0;
    int32_t cancelAfter = -1;  // queue Command-. after this many names
};

// Logs the name and, at the chosen count, queues the cancel key from inside the walk, so the walk
// meets it while still running. A cancelAfter of -1 never equals a count, so nothing is queued
// then.
void NoteWalked(unsigned char* name, int16_t volume, CatalogRecord*, void* user) {
    WalkedNames* log = static_cast<WalkedNames*>(user);
    log->names.push_back(std::string(reinterpret_cast<char*>(name + 1), name[0]));
    log->volume = volume;
    if (static_cast<int32_t>(log->names.size()) == log->cancelAfter)
        ToolboxQueueEvent(kToolboxKeyDown, '.', kToolboxCommandModifier);
}

using WalkFunction = void (*)(int16_t, int32_t, int16_t, const uint32_t*, FolderWalkCallback, void*);

class FolderWalksTest : public PortFilesTest {
protected:
    int32_t FolderId(const std::string& relative) {
        unsigned char name[256];
        ToolboxCToLengthPrefixed(folder_.Win(relative).c_str(), name);
        CatalogRecord record;
        record.name = name;
        // A non-fatal check is used because the fatal gtest macros only work in functions that
        // return void.
        EXPECT_EQ(ToolboxResolvePath(&record, 0), 0) << relative;
        return record.folderId;
    }
    // Runs one walk over a folder and returns its names. The type list may be empty, which passes
    // a count of zero.
    std::vector<std::string> Walk(WalkFunction walk, const std::string& folder, std::vector<uint32_t> types,
                                  int32_t cancelAfter = -1) {
        WalkedNames log;
        log.cancelAfter = cancelAfter;
        walk(kWalkVolume, FolderId(folder), static_cast<int16_t>(types.size()), types.data(), NoteWalked, &log);
        // The volume is only noted by the callback, so after a walk without names it is still 0
        // and cannot be checked.
        if (!log.names.empty()) {
            EXPECT_EQ(log.volume, kWalkVolume);
        }
        EXPECT_EQ(ToolboxModeFlags(0) & kWalkModeBit, 0u) << "the walk's mode bit is cleared";
        return log.names;
    }
    // z.arp sorts after both sub-folders, so its place in the results shows whether a folder's own
    // files come before its sub-folders.
    void MakeTree() {
        for (const char* file : {"Plugins/a.arp", "Plugins/b.txt", "Plugins/Sub1/c.arp", "Plugins/Sub1/Deep/d.arp",
                                 "Plugins/Sub2/e.arp", "Plugins/z.arp"})
            folder_.MakeFile(file);
    }
};

using NameList = std::vector<std::string>;

TEST_F(FolderWalksTest, TypesAndCatalogueOrder) {
    MakeTree();
    // Each folder's files in catalogue order, then its sub-folders, depth first.
    EXPECT_EQ(Walk(WalkFolderForTypes, "Plugins", {kWalkArpi}), (NameList{"a.arp", "z.arp", "c.arp", "d.arp", "e.arp"}));
    // The order of the types does not matter: kWalkText is listed first, yet a.arp comes before
    // b.txt as in the catalogue.
    EXPECT_EQ(Walk(WalkFolderForTypes, "Plugins", {kWalkText, kWalkArpi}),
              (NameList{"a.arp", "b.txt", "z.arp", "c.arp", "d.arp", "e.arp"}));
    EXPECT_EQ(Walk(WalkFolderForTypes, "Plugins", {}), NameList{}) << "no types: no files";
    EXPECT_EQ(Walk(WalkFolderForTypesCancellable, "Plugins", {kWalkArpi}),
              (NameList{"a.arp", "z.arp", "c.arp", "d.arp", "e.arp"}));
    // Sub-folders are reported, then each is walked for files.
    EXPECT_EQ(Walk(WalkSubfolders, "Plugins", {kWalkArpi}), (NameList{"Sub1", "Sub2", "c.arp", "d.arp", "e.arp"}));
}

// Each of the 250 sub-folders holds one matching file, so the number of names equals the number of
// folders entered: 199 for the plain walk and 63 for the cancellable one.
TEST_F(FolderWalksTest, FoldersPerLevelAreBounded) {
    for (int i = 0; i < 250; ++i) {
        // Adding 1000 and dropping the first digit pads with zeros: 7 gives 1007 and then 007.
        // With equal lengths, alphabetical and numeric order agree.
        const std::string number = std::to_string(1000 + i).substr(1);  // three digits
        folder_.MakeFile("Many/F" + number + "/x.arp");
    }
    EXPECT_EQ(Walk(WalkFolderForTypes, "Many", {kWalkArpi}).size(), 199u);
    EXPECT_EQ(Walk(WalkFolderForTypesCancellable, "Many", {kWalkArpi}).size(), 63u);
    const NameList subfolders = Walk(WalkSubfolders, "Many", {kWalkArpi});
    // Every sub-folder is reported, the first 63 are walked.
    EXPECT_EQ(subfolders.size(), 250u + 63u);
}

TEST_F(FolderWalksTest, CancelStopsTheCancellableWalks) {
    MakeTree();
    // The cancel is queued while z.arp is being reported, so the files of Sub1 are never reached.
    EXPECT_EQ(Walk(WalkFolderForTypesCancellable, "Plugins", {kWalkArpi}, 2), (NameList{"a.arp", "z.arp"}));
    GetPortProcessState().toolbox.progress.cancelled = 0;  // as a new progress would
    // The count includes reported folders: Sub1, Sub2 and then c.arp make three, and the walk ends
    // before Deep.
    EXPECT_EQ(Walk(WalkSubfolders, "Plugins", {kWalkArpi}, 3), (NameList{"Sub1", "Sub2", "c.arp"}));
    GetPortProcessState().toolbox.progress.cancelled = 0;
    EXPECT_EQ(Walk(WalkFolderForTypes, "Plugins", {kWalkArpi}, 1).size(), 5u) << "the plain walk does not look";
}

TEST_F(FolderWalksTest, CancellableWalksConvertNamesForTheLibrary) {
    folder_.MakeFile("NameList/caf\xC3\xA9.arp");
    // The literal is split because a hex escape takes in every hex digit that follows, and the f
    // of the next part would be read as one.
    folder_.MakeFile("NameList/Pr\xC3\xBC" "fung/x.arp");
    // The library's names as the catalogue gives them, and as the
    // conversion leaves them (one character set on both sides).
    const NameList plain = Walk(WalkFolderForTypes, "NameList", {kWalkArpi});
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[1], "x.arp");
    EXPECT_EQ(Walk(WalkFolderForTypesCancellable, "NameList", {kWalkArpi}), plain);
    const NameList subfolders = Walk(WalkSubfolders, "NameList", {kWalkArpi});
    ASSERT_EQ(subfolders.size(), 2u);
    // Only the letters before the accented one are compared, so the check does not depend on how
    // that letter is encoded.
    EXPECT_EQ(subfolders[0].substr(0, 2), "Pr");
    EXPECT_EQ(subfolders[1], "x.arp");
}

TEST_F(FolderWalksTest, LinksBackUpTheTreeEndEveryWalk) {
    MakeTree();
    // Sub2/Up leads back to Plugins: before, each walk went round it until
    // the stack overflowed.
    std::filesystem::create_directory_symlink(folder_.Host("Plugins"), folder_.Host("Plugins/Sub2/Up"));
    EXPECT_EQ(Walk(WalkFolderForTypes, "Plugins", {kWalkArpi}), (NameList{"a.arp", "z.arp", "c.arp", "d.arp", "e.arp"}));
    EXPECT_EQ(Walk(WalkFolderForTypesCancellable, "Plugins", {kWalkArpi}),
              (NameList{"a.arp", "z.arp", "c.arp", "d.arp", "e.arp"}));
    EXPECT_EQ(Walk(WalkSubfolders, "Plugins", {kWalkArpi}), (NameList{"Sub1", "Sub2", "c.arp", "d.arp", "e.arp"}));
    // A link to a folder beside the path is walked as before.
    std::filesystem::create_directory_symlink(folder_.Host("Plugins/Sub1/Deep"), folder_.Host("Plugins/Sub2/Side"));
    // Side points to Deep, which is not on the path from Plugins to Sub2, so it is entered and
    // d.arp appears a second time. Only folders on the current path are barred, not those visited
    // earlier.
    EXPECT_EQ(Walk(WalkFolderForTypes, "Plugins", {kWalkArpi}),
              (NameList{"a.arp", "z.arp", "c.arp", "d.arp", "e.arp", "d.arp"}));
}

// The loop makes kMaxFolderWalkDepth + 6 nested folders with one file each. The number of names
// equals the limit, so the starting folder counts as the first level.
TEST_F(FolderWalksTest, DepthIsBounded) {
    std::string path = "Chain";
    for (int level = 0; level <= kMaxFolderWalkDepth + 5; ++level) {
        folder_.MakeFile(path + "/x.arp");
        path += "/d";
    }
    EXPECT_EQ(Walk(WalkFolderForTypes, "Chain", {kWalkArpi}).size(), static_cast<size_t>(kMaxFolderWalkDepth));
}

// A negative answer must come back as -2 and not as a large positive number. The two arguments are
// read back to show that they arrive in order.
TEST_F(FolderWalksTest, Operation408IsSignExtended) {
    ToolboxSetOperation408Answer(-2);
    EXPECT_EQ(CallToolbox408(7, 9), -2);
    int32_t first = 0, second = 0;
    ToolboxOperation408Arguments(&first, &second);
    EXPECT_EQ(first, 7);
    EXPECT_EQ(second, 9);
    EXPECT_EQ(ToolboxOperation408Calls(), 1);
}

}  // namespace
