/*
 * Checks how material records are created, copied and freed, with most attention on who owns the
 * texts in their buffers. A full record copy duplicates the texts, while the settings copy leaves
 * buffers alone; neither takes over the link to the next record. Records declared inside a test do
 * not go through the free functions for records, so their texts are released by hand at the end.
 * Failed allocations are provoked through the out-of-memory flag, which is raised only after the
 * test has made its own texts.
 */
#include "engine/math/MaterialRecord.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/port/DynArray.h"
#include "tests/engine/math/MathTestSupport.h"

namespace {

using MaterialRecordTest = MathTest;

TEST_F(MaterialRecordTest, CreateGivesDefaultsAndNoNextRecord) {
    MaterialRecord* record = CreateMaterialRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->name, "");
    EXPECT_EQ(record->next, nullptr);
    EXPECT_EQ(record->KdColor[0], 1.0f);
    EXPECT_EQ(record->KaColor[0], 0.0f);
    EXPECT_EQ(record->tExpo, 0.6f);
    EXPECT_EQ(record->textureMap, 1);
    EXPECT_EQ(record->buffers[0].text, nullptr);
    FreeMaterialRecord(record);
    // Null must be accepted, so a caller can free without checking first.
    FreeMaterialRecord(nullptr);
}

TEST_F(MaterialRecordTest, DestroyFreesCopiedTexts) {
    MaterialRecord source;
    std::strcpy(source.name, "skin");
    // This text is a local array, so a copy that merely kept the pointer would end with an attempt
    // to free memory that did not come from the allocator.
    char text[] = "skin.tif";
    source.buffers[0].text = text;
    MaterialRecord* record = CreateMaterialRecord();
    ASSERT_TRUE(CopyMaterialRecord(record, &source));
    EXPECT_STREQ(record->buffers[0].text, "skin.tif");
    EXPECT_NE(record->buffers[0].text, text);
    FreeMaterialRecord(record);  // the sanitizer pass checks the text is freed
}

TEST_F(MaterialRecordTest, CopyMaterialRecordDuplicatesTheTexts) {
    MaterialRecord source;
    std::strcpy(source.name, "skin");
    source.KdColor[0] = 0.25f;
    source.bumpMap = 7;
    source.materialFlags = kMaterialKsIgnoreTexture;
    source.buffers[0].text = NewMaterialText("skin.jpg");
    source.buffers[0].words[1] = 3;
    MaterialRecord other;
    source.next = &other;

    MaterialRecord target;
    // The target starts with a text in a slot that is empty in the source, to show that a copy
    // adds or replaces texts but does not clear them.
    target.buffers[1].text = NewMaterialText("kept.bmp");
    ASSERT_TRUE(CopyMaterialRecord(&target, &source));
    EXPECT_STREQ(target.name, "skin");
    EXPECT_EQ(target.KdColor[0], 0.25f);
    EXPECT_EQ(target.bumpMap, 7);
    EXPECT_EQ(target.materialFlags, kMaterialKsIgnoreTexture);
    EXPECT_EQ(target.next, nullptr);  // the link is not copied
    // The two records must hold different blocks, or the loop at the end would free the same text
    // twice.
    ASSERT_NE(target.buffers[0].text, source.buffers[0].text);
    EXPECT_STREQ(target.buffers[0].text, "skin.jpg");
    EXPECT_EQ(target.buffers[0].words[1], 3);
    EXPECT_STREQ(target.buffers[1].text, "kept.bmp");  // a null source text leaves it
    // Some of these slots are null, which the free function accepts.
    for (MaterialRecord* r : {&source, &target})
        for (MaterialBuffer& b : r->buffers) FreeMaterialText(b.text);
}

TEST_F(MaterialRecordTest, CopyMaterialRecordKeepsTheTargetTextWhenNoCopyCanBeMade) {
    MaterialRecord source;
    source.buffers[0].text = NewMaterialText("new.jpg");
    MaterialRecord target;
    target.buffers[0].text = NewMaterialText("old.jpg");
    OutOfMemoryFlag() = 1;
    // A refused copy reports false and leaves the old text readable, so the target still has a
    // usable name for its file.
    EXPECT_FALSE(CopyMaterialRecord(&target, &source));
    OutOfMemoryFlag() = 0;
    EXPECT_STREQ(target.buffers[0].text, "old.jpg");
    FreeMaterialText(source.buffers[0].text);
    FreeMaterialText(target.buffers[0].text);
}

TEST_F(MaterialRecordTest, TextsAndRecordBlocksComeFromThePortAllocator) {
    char* text = NewMaterialText("bump.tif");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "bump.tif");
    EXPECT_TRUE(DynArray::IsValid(text));
    FreeMaterialText(text);
    EXPECT_EQ(NewMaterialText(nullptr), nullptr);
    FreeMaterialText(nullptr);

    // The three records come as one block, already linked in order, with null ending the chain.
    MaterialRecord* block = NewMaterialRecordBlock(3);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[0].next, &block[1]);
    EXPECT_EQ(block[1].next, &block[2]);
    EXPECT_EQ(block[2].next, nullptr);
    EXPECT_EQ(block[1].NsExponent, 0.0f);  // zero-filled, not the defaults
    // The block owns the texts in its records, so freeing the block must release this one as well.
    block[2].buffers[1].text = NewMaterialText("freed with the block");
    FreeMaterialRecordBlock(block);
    FreeMaterialRecordBlock(nullptr);
    // A count of zero gives null rather than an empty block, and that alone does not mean memory
    // ran out; the flag tells the two apart.
    EXPECT_EQ(NewMaterialRecordBlock(0), nullptr);

    // A refused allocation flags out-of-memory and gives null.
    OutOfMemoryFlag() = 1;
    EXPECT_EQ(NewMaterialText("x"), nullptr);
    EXPECT_EQ(NewMaterialRecordBlock(2), nullptr);
    EXPECT_NE(OutOfMemoryFlag(), 0);
    OutOfMemoryFlag() = 0;
}

// The arguments run source first, target second, the reverse of the full record copy above.
TEST_F(MaterialRecordTest, MaterialCopyTakesSettingsButNotBuffersOrLink) {
    MaterialRecord source, target, next;
    std::strcpy(source.name, "src");
    source.KdColor[0] = 0.5f;
    source.ReflectionColor[2] = 0.25f;
    source.tExpo = 2.0f;
    // This value is set so that the zero expected in the target below shows it is left out of the
    // copy.
    source.unnamedValue = 9.0f;
    source.bumpMap = 4;
    source.materialFlags = 0xF;
    target.next = &next;
    // Both records hold a text, so a copy that touched the buffers would change the target's or
    // make the two share one.
    target.buffers[0].text = NewMaterialText("kept");
    source.buffers[0].text = NewMaterialText("not copied");
    Material::Copy(&source, &target);
    EXPECT_STREQ(target.name, "src");
    EXPECT_EQ(target.KdColor[0], 0.5f);
    EXPECT_EQ(target.ReflectionColor[2], 0.25f);
    EXPECT_EQ(target.tExpo, 2.0f);
    EXPECT_EQ(target.bumpMap, 4);
    EXPECT_EQ(target.materialFlags, 0xFu);
    EXPECT_EQ(target.unnamedValue, 0.0f);
    EXPECT_EQ(target.next, &next);
    EXPECT_STREQ(target.buffers[0].text, "kept");
    // An empty source name leaves the target's name.
    source.name[0] = '\0';
    Material::Copy(&source, &target);
    EXPECT_STREQ(target.name, "src");
    FreeMaterialText(source.buffers[0].text);
    FreeMaterialText(target.buffers[0].text);
}

}  // namespace
