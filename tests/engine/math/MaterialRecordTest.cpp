#include "engine/math/MaterialRecord.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(MaterialRecordTest, CreateGivesDefaultsAndNoNextRecord) {
    MaterialRecord* record = CreateMaterialRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->name, "");
    EXPECT_EQ(record->next, nullptr);
    EXPECT_EQ(record->KdColor[0], 1.0f);
    EXPECT_EQ(record->KaColor[0], 0.0f);
    EXPECT_EQ(record->tExpo, 0.6f);
    EXPECT_EQ(record->textureMap, 1);
    EXPECT_EQ(record->buffers[0].text, nullptr);
    DestroyMaterialRecord(record);
    DestroyMaterialRecord(nullptr);
}

TEST(MaterialRecordTest, DestroyFreesCopiedTexts) {
    MaterialRecord source;
    std::strcpy(source.name, "skin");
    char text[] = "skin.tif";
    source.buffers[0].text = text;
    MaterialRecord* record = CreateMaterialRecord();
    ASSERT_TRUE(CopyMaterialRecord(record, &source));
    EXPECT_STREQ(record->buffers[0].text, "skin.tif");
    EXPECT_NE(record->buffers[0].text, text);
    DestroyMaterialRecord(record);  // the sanitizer pass checks the text is freed
}

}  // namespace
