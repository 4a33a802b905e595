/*
 * Exercises a library that keeps image maps and bump maps in two separate lists, reached by
 * one-based index or by name. The tests build a library without an owner, add names to it, and
 * compare the index handed back, the last index recorded and the entry found again. In both lists
 * index 1 is the entry with the empty name, so the first real name gets index 2, and 0 means that
 * an addition was refused. The test of failing memory swaps the port's allocator and must put it
 * back before it adds again.
 */
#include "engine/scene/ImageMapLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <cstdint>
#include <string>

#include "engine/port/PortContext.h"
#include "engine/port/PortMemory.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

using ImageMapLibraryTest = ModelTest;

// Marks a spec with one repeated character, in the path up to but not including its last element
// and in word2, so that a test can tell from either field which spec an entry was given.
DualPathSpec FileData(char fill) {
    DualPathSpec data;
    std::fill(std::begin(data.winPath), std::end(data.winPath) - 1, fill);
    data.word2 = fill;
    return data;
}

TEST_F(ImageMapLibraryTest, NewLibraryHoldsOnlyTheEmptyEntries) {
    ImageMapLibrary library(nullptr);
    EXPECT_EQ(library.ImageCount(), 1);
    EXPECT_EQ(library.BumpCount(), 1);
    EXPECT_EQ(library.lastImageIndex, 0);
    EXPECT_EQ(library.lastBumpIndex, 0);
    EXPECT_EQ(library.sizeLimit, 0);
    EXPECT_EQ(library.owner, nullptr);
    for (MapEntry* entry : {library.GetImage(1), library.GetBump(1)}) {
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->name, "");
        EXPECT_EQ(entry->hasFileData, 0);
        EXPECT_EQ(entry->buffer, nullptr);
    }
    // With one entry in each list, 0, 2 and -1 all lie outside it. Such an index gives null rather
    // than the empty entry.
    EXPECT_EQ(library.GetImage(0), nullptr);
    EXPECT_EQ(library.GetBump(0), nullptr);
    EXPECT_EQ(library.GetImage(2), nullptr);
    EXPECT_EQ(library.GetBump(-1), nullptr);
}

TEST_F(ImageMapLibraryTest, AddingANameTwiceKeepsTheFirstEntry) {
    ImageMapLibrary library(nullptr);
    const DualPathSpec first = FileData('w');
    const DualPathSpec second = FileData('s');
    EXPECT_EQ(library.AddImage("wood.tif", &first), 2);
    EXPECT_EQ(library.AddImage("skin.jpg", nullptr), 3);
    EXPECT_EQ(library.lastImageIndex, 3);
    // This addition brings other file data, and the checks below still find the 'w' of the first.
    // The last index drops from 3 to 2, as it follows the name asked for last and not the highest
    // index.
    EXPECT_EQ(library.AddImage("wood.tif", &second), 2);
    EXPECT_EQ(library.lastImageIndex, 2);
    EXPECT_EQ(library.ImageCount(), 3);

    const MapEntry* wood = library.GetImage(2);
    ASSERT_NE(wood, nullptr);
    EXPECT_EQ(wood->hasFileData, 1);
    EXPECT_EQ(wood->fileData.winPath[0], 'w');
    // An element near the far end of the path, to show that the copy is not cut short.
    EXPECT_EQ(wood->fileData.winPath[kDualPathBytes - 2], 'w');
    EXPECT_EQ(wood->fileData.word2, 'w');
    EXPECT_EQ(library.GetImage(3)->hasFileData, 0);
    EXPECT_EQ(library.FindImage("wood.tif"), wood);
    EXPECT_EQ(library.FindImage("Wood.tif"), nullptr);
    // The empty name finds the "no map" entry.
    EXPECT_EQ(library.FindImage(""), library.GetImage(1));
    EXPECT_EQ(library.AddImage("", nullptr), 1);
}

// A scene naming tens of thousands of maps: each name keeps its index, is
// found again, and a name added again makes no new entry.
TEST_F(ImageMapLibraryTest, ManyNamesEachKeepTheirIndex) {
    constexpr int32_t kNames = 30000;
    ImageMapLibrary library(nullptr);
    auto name = [](int32_t i) { return "map" + std::to_string(i) + ".tif"; };
    // The empty entry holds index 1, so name i, counted from 0, gets i + 2.
    for (int32_t i = 0; i < kNames; ++i) ASSERT_EQ(library.AddImage(name(i).c_str(), nullptr), i + 2);
    // Goes back from name 29999 in steps of 7 down to name 4, so names are looked up in another
    // order than they were added.
    for (int32_t i = kNames - 1; i >= 0; i -= 7) {
        EXPECT_EQ(library.FindImage(name(i).c_str()), library.GetImage(i + 2));
        EXPECT_EQ(library.AddImage(name(i).c_str(), nullptr), i + 2);
    }
    EXPECT_EQ(library.ImageCount(), kNames + 1);
    // The part that all the names share was never added itself, so a match on only part of a name
    // would show here.
    EXPECT_EQ(library.FindImage("map.tif"), nullptr);
    EXPECT_EQ(library.FindBump(name(0).c_str()), nullptr);
}

TEST_F(ImageMapLibraryTest, ImageAndBumpListsAreSeparate) {
    ImageMapLibrary library(nullptr);
    EXPECT_EQ(library.AddBump("bumps.bum", nullptr), 2);
    EXPECT_EQ(library.lastBumpIndex, 2);
    EXPECT_EQ(library.lastImageIndex, 0);
    EXPECT_EQ(library.FindImage("bumps.bum"), nullptr);
    EXPECT_NE(library.FindBump("bumps.bum"), nullptr);
    EXPECT_EQ(library.AddImage("bumps.bum", nullptr), 2);
    EXPECT_EQ(library.ImageCount(), 2);
    EXPECT_EQ(library.BumpCount(), 2);
    EXPECT_NE(library.GetImage(2), library.GetBump(2));
}

TEST_F(ImageMapLibraryTest, SetSizeStoresSidesLessOne) {
    ImageMapLibrary library(nullptr);
    ASSERT_EQ(library.AddImage("a.tif", nullptr), 2);
    ASSERT_EQ(library.AddBump("b.bum", nullptr), 2);
    MapEntry* image = library.SetImageSize(2, 256, 128);
    ASSERT_EQ(image, library.GetImage(2));
    EXPECT_EQ(image->widthMinus1, 255.0f);
    EXPECT_EQ(image->heightMinus1, 127.0f);
    // The smallest real map, one pixel a side, is stored as 0.
    MapEntry* bump = library.SetBumpSize(2, 1, 1);
    ASSERT_EQ(bump, library.GetBump(2));
    EXPECT_EQ(bump->widthMinus1, 0.0f);
    EXPECT_EQ(bump->heightMinus1, 0.0f);
    EXPECT_EQ(library.SetImageSize(9, 4, 4), nullptr);
    EXPECT_EQ(library.SetBumpSize(0, 4, 4), nullptr);
}

TEST_F(ImageMapLibraryTest, NamesThatDoNotFitTheEntryAreRefused) {
    ImageMapLibrary library(nullptr);
    // The entry's size includes the terminating zero, so the longest name it holds has one
    // character fewer.
    const std::string longest(kMapEntryNameSize - 1, 'n');
    const std::string tooLong(kMapEntryNameSize, 'n');
    EXPECT_EQ(library.AddImage(longest.c_str(), nullptr), 2);
    EXPECT_STREQ(library.GetImage(2)->name, longest.c_str());
    // Cut to fit, this name would land on the entry above.
    EXPECT_EQ(library.AddImage(tooLong.c_str(), nullptr), 0);
    // A refusal also resets the last index, which stood at 2 after the name that fitted.
    EXPECT_EQ(library.lastImageIndex, 0);
    EXPECT_EQ(library.AddBump(tooLong.c_str(), nullptr), 0);
    EXPECT_EQ(library.ImageCount(), 2);
    EXPECT_EQ(library.BumpCount(), 1);
    EXPECT_EQ(library.AddImage(nullptr, nullptr), 0);
}

TEST_F(ImageMapLibraryTest, AdditionFailsCleanlyWhenMemoryRunsOut) {
    ImageMapLibrary library(nullptr);
    PortMemoryFunctions refusing;
    refusing.NewPointer = [](int32_t, uint8_t) -> void* { return nullptr; };
    refusing.DisposePointer = [](void*) {};
    refusing.PointerSize = [](void*) -> int32_t { return 0; };
    refusing.enabled = 1;
    ASSERT_TRUE(SetPortAllocator(&refusing));
    const int32_t index = library.AddImage("late.tif", nullptr);
    // The allocator has to be back to normal before the second attempt below, which needs memory
    // to succeed.
    PortContextUnregister();
    EXPECT_EQ(index, 0);
    EXPECT_EQ(library.ImageCount(), 1);
    // The failed addition left nothing behind, so the same name now gets the first free index.
    EXPECT_EQ(library.AddImage("late.tif", nullptr), 2);
}

}  // namespace
