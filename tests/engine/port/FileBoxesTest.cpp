/*
 * Tests the open and save file boxes, the filter behind them and the volume size figures, using a
 * scripted toolbox and made-up disk figures. The filter is process-wide: SetFileBoxFilter stores
 * it, and both FileBoxFilter and AskFileToOpen go by it afterwards. Box tests follow one order:
 * set the filter if needed, script the user's answer, ask, then read the last recorded run to see
 * what the box was given. The volume chosen in a box is kept apart from the name and read back
 * through LastChosenVolume.
 */
#include "engine/port/FileBoxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ProcessState.h"
#include "engine/port/PortStateTesting.h"
#include "platform/toolbox/ToolboxFileBoxesTesting.h"
#include "platform/win32/Win32FolderTesting.h"
#include "tests/engine/port/PortFilesFixture.h"

namespace {

constexpr uint32_t kText = 0x54455854;   // 'TEXT'
constexpr uint32_t kPict = 0x50494354;   // 'PICT'
constexpr uint32_t kArpi = 0x41525049;   // 'ARPI'
constexpr uint32_t kMine = 0x4D494E45;   // 'MINE'
constexpr uint32_t kOther = 0x4F544852;  // 'OTHR'

// The filter and the chosen volume outlive a single call, so state is reset on both sides of a
// test; a filter left set would change what the next test sees listed.
class FileBoxesTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAllProcessState(); }
    void TearDown() override { ResetAllProcessState(); }
    PortStateScope state_;
};

// A true result means hide. The creator decides first: when one is set and differs, the entry is
// hidden whatever its type. Types are then compared only if the first one is set, and zero in any
// filter field means no condition.
TEST_F(FileBoxesTest, FilterHidesByCreatorThenTypes) {
    struct Case {
        const char* label;
        uint32_t type1, type2, creator;  // the filter
        uint32_t entryType, entryCreator;
        bool hidden;
    };
    // Take the filter kText, kPict, kMine with a kPict entry by kMine: the creator agrees, the
    // first type does not, the second does, so the entry is shown. With kOther as creator it would
    // be hidden before its type mattered.
    const Case cases[] = {
        {"no filter hides nothing", 0, 0, 0, kText, kOther, false},
        {"no filter, no type", 0, 0, 0, 0, 0, false},
        {"creator differs", 0, 0, kMine, kText, kOther, true},
        {"creator matches, no type set", 0, 0, kMine, kText, kMine, false},
        {"first type matches", kText, 0, 0, kText, kOther, false},
        {"first type differs, no second", kText, 0, 0, kPict, kOther, true},
        {"second type matches", kText, kPict, 0, kPict, kOther, false},
        {"neither type", kText, kPict, 0, kArpi, kOther, true},
        {"type matches but creator differs", kText, 0, kMine, kText, kOther, true},
        {"type and creator match", kText, kPict, kMine, kPict, kMine, false},
    };
    for (const Case& c : cases) {
        SetFileBoxFilter(c.type1, c.type2, c.creator);
        CatalogRecord entry;
        entry.fileType = c.entryType;
        entry.creator = c.entryCreator;
        EXPECT_EQ(FileBoxFilter(&entry), c.hidden) << c.label;
    }
}

TEST_F(FileBoxesTest, OpenBoxListsFilteredEntriesAndKeepsTheVolume) {
    SetFileBoxFilter(kText, kPict, kMine);
    // One script answers one box. It holds both the entries on offer and the user's choice, so the
    // same object can be queued again for later boxes.
    ToolboxFileBoxScript script;
    script.entries = {{"a.txt", kText, kMine}, {"b.txt", kText, kOther}, {"c.pct", kPict, kMine},
                      {"d.plg", kArpi, kMine}};
    script.choose = true;
    script.name = "c.pct";
    script.volume = -20;
    ToolboxScriptFileBox(script);
    // The buffer starts with other text so that the comparison below proves the box wrote the
    // name.
    char name[256] = "untouched";
    EXPECT_EQ(AskFileToOpen("Open which?", name), 1);
    EXPECT_STREQ(name, "c.pct");
    // The volume is kept as an unsigned 16-bit value, so -20 reads back as 65516; the cast puts
    // both sides in the same form.
    EXPECT_EQ(LastChosenVolume(), static_cast<uint16_t>(-20));
    const ToolboxFileBoxRun& run = ToolboxFileBoxRuns().back();
    EXPECT_FALSE(run.save);
    EXPECT_EQ(run.where.v, 80);
    EXPECT_EQ(run.where.h, 100);
    EXPECT_EQ(run.prompt, "Open which?");
    EXPECT_EQ(run.typeCount, 2);
    EXPECT_EQ(run.types, (std::vector<uint32_t>{kText, kPict}));
    EXPECT_EQ(run.listed, (std::vector<std::string>{"a.txt", "c.pct"})) << "b: another creator; d: another type";

    // A cancel leaves the name and the volume.
    char kept[256] = "kept";
    // No script is queued for this call, and a box without one counts as cancelled: the result is
    // 0 and nothing is stored.
    EXPECT_EQ(AskFileToOpen("Again", kept), 0);
    EXPECT_STREQ(kept, "kept");
    EXPECT_EQ(LastChosenVolume(), static_cast<uint16_t>(-20));

    // Only a first type: one type listed; no first type: every type.
    SetFileBoxFilter(kArpi, 0, 0);
    ToolboxScriptFileBox(script);
    AskFileToOpen("", name);
    EXPECT_EQ(ToolboxFileBoxRuns().back().typeCount, 1);
    EXPECT_EQ(ToolboxFileBoxRuns().back().listed, (std::vector<std::string>{"d.plg"}));
    // A second type alone has no effect. With the first type zero the count passed on is -1, and
    // all four entries appear, including those that are not kPict.
    SetFileBoxFilter(0, kPict, 0);
    ToolboxScriptFileBox(script);
    AskFileToOpen("", name);
    EXPECT_EQ(ToolboxFileBoxRuns().back().typeCount, -1);
    EXPECT_EQ(ToolboxFileBoxRuns().back().listed.size(), 4u);
}

TEST_F(FileBoxesTest, SaveBoxTakesPromptAndDefaultName) {
    char name[256] = "";
    // The first call shows that a cancelled box still records its run, so the default name and the
    // save flag can be checked without a choice being made.
    EXPECT_EQ(AskFileToSave("Save as:", "Untitled", name), 0) << "no script: cancelled";
    EXPECT_EQ(ToolboxFileBoxRuns().back().defaultName, "Untitled");
    EXPECT_TRUE(ToolboxFileBoxRuns().back().save);
    ToolboxFileBoxScript script;
    script.choose = true;
    script.name = "scene.pz3";
    script.volume = -3;
    ToolboxScriptFileBox(script);
    EXPECT_EQ(AskFileToSave("Save as:", "Untitled", name), 1);
    EXPECT_STREQ(name, "scene.pz3");
    EXPECT_EQ(LastChosenVolume(), static_cast<uint16_t>(-3));
}

// Builds on the files fixture because the figures are asked for volume -20, which stands for the
// drive of its test folder.
class VolumeTest : public PortFilesTest {};

// Block size is sectors per cluster times bytes per sector, and free bytes are that times the free
// blocks. For the small disk 8 * 512 = 4096, and 4096 * 1000 = 4096000.
TEST_F(VolumeTest, FreeBytesAreFreeBlocksTimesBlockSize) {
    struct Case {
        const char* label;
        int64_t sectorsPerCluster, bytesPerSector, freeClusters, totalClusters;
        uint16_t blocks, freeBlocks;
        uint32_t blockBytes, freeBytes;
    };
    // In the large case both 70000 clusters and 100000 free ones end at 65535, so free bytes come
    // from the limited count: 65535 * 4096 = 268431360, not 409600000.
    const Case cases[] = {
        {"small disk", 8, 512, 1000, 5000, 5000, 1000, 4096, 4096000},
        // The block counts are 16-bit: larger counts stand at 65535.
        {"large disk", 8, 512, 100000, 70000, 65535, 65535, 4096, 65535u * 4096u},
        {"full disk", 64, 512, 0, 65535, 65535, 0, 32768, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Win32SetDiskFigures('T', c.sectorsPerCluster, c.bytesPerSector, c.freeClusters, c.totalClusters);
        // The results start at 1 so that the zero expected for the full disk must really have been
        // written.
        uint16_t blocks = 1, freeBlocks = 1;
        uint32_t blockBytes = 1;
        GetVolumeParams(-20, &blocks, &blockBytes, &freeBlocks);  // T:, the test folder's drive
        EXPECT_EQ(blocks, c.blocks);
        EXPECT_EQ(blockBytes, c.blockBytes);
        EXPECT_EQ(freeBlocks, c.freeBlocks);
        EXPECT_EQ(GetVolumeFreeBytes(-20), c.freeBytes);
        EXPECT_EQ(ToolboxModeFlags(0) & kToolboxVolumeQueryMode, 0u) << "the mode bit is cleared again";
    }
    uint16_t blocks = 1, freeBlocks = 1;
    uint32_t blockBytes = 1;
    // Had the call left its outputs alone, the sum below would be 3 instead of 0.
    GetVolumeParams(5, &blocks, &blockBytes, &freeBlocks);
    EXPECT_EQ(blocks + freeBlocks + blockBytes, 0u) << "no such volume: zeros";
}

}  // namespace
