// The built module, loaded through the host as the host program loads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/host/G3D_Importer.h"
#include "platform/host/GString.h"
#include "platform/host/HostModule.h"
#include "platform/host/HostTesting.h"

namespace {

class LoadedModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        instance_ = LoadModule(VORIZ_MODULE_FILE);
        ASSERT_NE(instance_, nullptr) << HostModuleError();
    }
    void TearDown() override {
        if (instance_ != nullptr) UnloadModule(instance_);
    }

    HINSTANCE instance_ = nullptr;
};

TEST_F(LoadedModuleTest, TheImporterIsFoundByNameAndCreated) {
    const GMetaClass* metaclass = GMetaClass::Find("Voriz::KimbrelImporter");
    ASSERT_NE(metaclass, nullptr);
    EXPECT_EQ(metaclass->hinstance(), instance_);
    EXPECT_TRUE(metaclass->isDerivedFrom(&G3D_Importer::metaclass_));
    GString caption;
    EXPECT_FALSE(metaclass->caption(caption)) << "the importer has no caption";

    GRTTIObject* object = metaclass->create();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->getMetaClass(), metaclass);
    EXPECT_TRUE(object->isKindOf(&G3D_Importer::metaclass_));
    auto* importer = static_cast<G3D_Importer*>(object->cast_to_(G3D_Importer::gTypeInfo_));
    ASSERT_NE(importer, nullptr);
    GString text;
    ASSERT_TRUE(importer->resource_string(text));
    EXPECT_TRUE(text == "Voriz File...|Voriz 3.0/4.0 file (*.pz3)|*.pz3");

    const type_info unrelated("Voriz::Unrelated");
    EXPECT_EQ(object->cast_to_(unrelated), nullptr);
    metaclass->destroy(object);
    metaclass->destroy(nullptr);
}

TEST_F(LoadedModuleTest, StringsAndCaptionsComeFromTheModule) {
    struct Case {
        uint32_t id;
        const char* text;
    };
    const Case cases[] = {
        {9, "Can't create Voriz Universe: %d"},
        {11, "Voriz SDK Exception!"},
        {15, "Voriz File Mesh"},
        {16, "Can't enumerate Voriz scene at '%s': %d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        std::string text;
        ASSERT_TRUE(HostLoadString(instance_, c.id, &text));
        EXPECT_EQ(text, c.text);
    }
    std::string captions;
    ASSERT_TRUE(HostLoadString(instance_, 64500, &captions));
    GString caption;
    ASSERT_TRUE(FindClassCaption(captions.c_str(), "KimbrelHandler", caption));
    EXPECT_TRUE(caption == "Voriz Import");
}

TEST(LoadedModuleUnloadTest, ASecondUnloadDestroysNothingTwice) {
    HINSTANCE instance = LoadModule(VORIZ_MODULE_FILE);
    ASSERT_NE(instance, nullptr) << HostModuleError();
    EXPECT_NE(GMetaClass::Find("Voriz::KimbrelImporter"), nullptr);
    EXPECT_TRUE(UnloadModule(instance));
    EXPECT_EQ(GMetaClass::Find("Voriz::KimbrelImporter"), nullptr);
    EXPECT_FALSE(UnloadModule(instance));
    EXPECT_EQ(GMetaClass::Find("Voriz::KimbrelImporter"), nullptr);
}

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The toolbox library inside the module looks for the port resource file
// beside the module, where the build puts a copy of the built file.
TEST(LoadedModulePortFileTest, ThePortResourceFileLiesBesideTheModule) {
    const std::filesystem::path beside = std::filesystem::path(VORIZ_MODULE_FILE).parent_path() / "ASIPORT.RSR";
    ASSERT_TRUE(std::filesystem::is_regular_file(beside)) << beside;
    const std::string built = FileBytes(VORIZ_PORT_RESOURCE_FILE);
    EXPECT_FALSE(built.empty());
    EXPECT_EQ(FileBytes(beside), built);
}

}  // namespace
