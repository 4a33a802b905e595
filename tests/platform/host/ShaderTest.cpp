/*
 * Checks label handling, the entries table of a native material, ownership of its entries and the
 * lookup of texture files. A material has no table until its first entry is added, and by default
 * it deletes its entries when it is destroyed. The table's shouldDelete flag turns that off.
 * CountedShader makes such deletions visible to the test.
 */
#include "platform/host/Shader.h"

#include <gtest/gtest.h>

#include "tests/platform/host/HostTestFixture.h"

namespace {

// Adds one to the caller's counter when destroyed. It keeps a reference, so the counter must
// outlive the shader.
class CountedShader : public Shader {
public:
    explicit CountedShader(int& deaths) : deaths_(deaths) {}
    ~CountedShader() override { ++deaths_; }

private:
    int& deaths_;
};

TEST(ShaderTest, LabelsAreCopiedAndNeverNull) {
    Shader shader(Shader::MaterialShader, "Skin");
    EXPECT_STREQ(shader.label, "Skin");
    // Setting a label from itself works only if the text is copied before the old storage is
    // released.
    shader.set_label(shader.label);
    EXPECT_STREQ(shader.label, "Skin");
    shader.set_label(nullptr);
    EXPECT_STREQ(shader.label, "");
    MatEntry entry;
    entry.set_label("Figure 1 / Skin");
    entry.name = entry.label;
    EXPECT_STREQ(entry.name.str, "Figure 1 / Skin");
    EXPECT_EQ(entry.kind, Shader::MaterialShader);
    shader.items.v_insert(static_cast<GRTTIObject*>(new MatEntry));
    EXPECT_EQ(shader.items.count, 1);
}

TEST(ShaderTest, EntriesTableComesWithTheFirstEntry) {
    EmulatedMaterial3DS material;
    EXPECT_EQ(material.get_entries_table(), nullptr);
    EXPECT_EQ(material.entryCount(), 0);
    EXPECT_EQ(material.get_entry(0), nullptr);

    auto* first = new MatEntry;
    auto* second = new MatEntry;
    EXPECT_EQ(material.add_mat_entry(first), 0);
    EXPECT_EQ(material.add_mat_entry(second), 1);
    // Null is refused with -1 and takes no slot, so the count below stays at 2.
    EXPECT_EQ(material.add_mat_entry(nullptr), -1);
    ASSERT_NE(material.get_entries_table(), nullptr);
    EXPECT_EQ(material.entryCount(), 2);
    EXPECT_EQ(material.get_entry(1), second);
    EXPECT_EQ(material.get_entry(2), nullptr);
    EXPECT_EQ(material.get_entry(-1), nullptr);

    material.get_entries_table()->empty();
    EXPECT_EQ(material.entryCount(), 0);
}

TEST(ShaderTest, AClearedFlagByteLeavesTheEntriesToTheirOwner) {
    int deaths = 0;
    // Lives on the stack and outlasts the material, so a material that deleted it would destroy an
    // object not made with new.
    CountedShader owned(deaths);
    {
        EmulatedMaterial3DS material;
        material.add_material(&owned);
        // Must be cleared before the block ends, as the material's destructor acts on it.
        material.get_entries_table()->shouldDelete = 0;
    }
    EXPECT_EQ(deaths, 0);
    {
        EmulatedMaterial3DS material;
        material.add_material(new CountedShader(deaths));
    }
    EXPECT_EQ(deaths, 1);
}

TEST(ShaderTest, GetMapAnswersWhetherTheMapsFileExists) {
    HostResetStateForTesting();
    HostTestFolder folder('T');
    folder.Write("Runtime/textures/Skin.JPG");

    MatEntry entry;
    // Differs in case from the file on disk, yet must be found; the picture keeps the spelling
    // given here.
    entry.opacityMap.set_picture_filename("T:\\runtime\\TEXTURES\\skin.jpg");
    PixelMap* picture = entry.opacityMap.location.get_map();
    ASSERT_NE(picture, nullptr);
    EXPECT_STREQ(picture->file.str, "T:\\runtime\\TEXTURES\\skin.jpg");

    entry.bumpMap.set_picture_filename("T:\\Runtime\\textures\\missing.jpg");
    EXPECT_EQ(entry.bumpMap.location.get_map(), nullptr);
    entry.textureMap.set_picture_filename("");
    EXPECT_EQ(entry.textureMap.location.get_map(), nullptr);
    entry.opacityMap.set_picture_filename("T:\\Runtime\\textures");  // a folder
    EXPECT_EQ(entry.opacityMap.location.get_map(), nullptr);
}

TEST(ShaderTest, MatEntryStartsEmpty) {
    const MatEntry entry;
    EXPECT_EQ(entry.shading, 0);
    EXPECT_EQ(entry.textureMap.amount, 0);
    EXPECT_EQ(entry.textureTint[1][1], 0.0f);
    EXPECT_STREQ(entry.textureMap.location.file().str, "");
}

}  // namespace
