// The built module, loaded through the host as the host program loads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/host/AbstractCommand.h"
#include "platform/host/G3D_Creator.h"
#include "platform/host/G3D_Importer.h"
#include "platform/host/GEditorHandler.h"
#include "platform/host/GSortedCollection.h"
#include "platform/host/GeneralCommand.h"
#include "platform/host/Emulated3DSMesh.h"
#include "platform/host/Shader.h"
#include "platform/host/GString.h"
#include "platform/host/HostModule.h"
#include "platform/host/HostTesting.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32GdiTesting.h"
#include "tests/host/ModuleClassCheck.h"

namespace {

// Each test gets a fresh fixture and so its own load of the module. instance_ and the classes
// found by name are good only inside the test body, because TearDown unloads the module again.
class LoadedModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        instance_ = LoadModule(VORIZ_MODULE_FILE);
        ASSERT_NE(instance_, nullptr) << HostModuleError();
    }
    void TearDown() override {
        // gtest still calls TearDown after a fatal failure in SetUp, so a failed load arrives here
        // with a null handle and there is nothing to unload.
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
    // The static_cast is right only because the type asked for, G3D_Importer::gTypeInfo_, belongs
    // to the very class named in the cast. Change both together.
    auto* importer = static_cast<G3D_Importer*>(object->cast_to_(G3D_Importer::gTypeInfo_));
    ASSERT_NE(importer, nullptr);
    GString text;
    ASSERT_TRUE(importer->resource_string(text));
    // One string carries three fields parted by '|': a label, a file type description and the
    // wildcard pattern.
    EXPECT_TRUE(text == "Voriz File...|Voriz 3.0/4.0 file (*.pz3)|*.pz3");

    // A type record made here on the spot, matching no class of the object. The cast must answer
    // null for it, not a pointer of the wrong type.
    const type_info unrelated("Voriz::Unrelated");
    EXPECT_EQ(object->cast_to_(unrelated), nullptr);
    // The object goes back through the metaclass that made it, and before TearDown unloads the
    // module that supplies the class. A null object must be accepted as well.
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
        // A string that cannot be loaded ends the whole test, so the rows after it go unchecked.
        // The trace names the id at fault.
        ASSERT_TRUE(HostLoadString(instance_, c.id, &text));
        EXPECT_EQ(text, c.text);
    }
    std::string captions;
    // String 64500 holds class captions together in one text, and FindClassCaption picks one out
    // by class name. This handler is registered without a "Voriz::" prefix, so it is looked up
    // without one.
    ASSERT_TRUE(HostLoadString(instance_, 64500, &captions));
    GString caption;
    ASSERT_TRUE(FindClassCaption(captions.c_str(), "KimbrelHandler", caption));
    EXPECT_TRUE(caption == "Voriz Import");
}

// Every host-visible class of the module is registered by name, with its
// base and its caption from string 64500 (none for the others).
TEST_F(LoadedModuleTest, EveryClassIsRegisteredWithItsBaseAndCaption) {
    // The base column holds the address of the base's own metaclass object, so the base is given
    // by identity and not by name.
    struct Row {
        const char* name;
        const GMetaClass* base;
        const char* caption;  // null: none
    } const rows[] = {
        {"Voriz::SetKimbrelCommand", &GeneralCommand::metaclass_, "Set Voriz File"},
        {"Voriz::SetSelectionListCommand", &GeneralCommand::metaclass_, "Set Voriz Selection"},
        {"Voriz::CreateVorizCommand", &CreateObjectCommand::metaclass_, nullptr},
        {"Voriz::VorizCreator", &G3D_Creator::metaclass_, nullptr},
        {"Voriz::KimbrelImporter", &G3D_Importer::metaclass_, nullptr},
        {"Voriz::VorizNativeMaterial", &EmulatedMaterial3DS::metaclass_, nullptr},
        {"Voriz::VorizMaterial", &Shader::metaclass_, nullptr},
        {"Voriz::VorizMatList", &GSortedCollection::metaclass_, nullptr},
        {"Voriz::KimbrelMesh", &Emulated3DSMesh::metaclass_, "Voriz_File_"},
        {"KimbrelMeshHandler", &Emulated3DSMeshHandler::metaclass_, nullptr},
        {"KimbrelHandler", &GEditorHandler::metaclass_, "Voriz Import"},
        {"VorizObjectListHandler", &GEditorHandler::metaclass_, "Hierarchy Selection"},
        {"VorizMaterialTableHandler", &GEditorHandler::metaclass_, "Voriz Materials"},
        {"VorizNativeMaterialHandler", &EmulatedMaterial3DSHandler::metaclass_, "Voriz Materials"},
        {"VorizMaterialHandler", &Material3DSHandler::metaclass_, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const GMetaClass* metaclass = ExpectModuleClass(row.name, row.base, row.caption, instance_);
        ASSERT_NE(metaclass, nullptr);
        // A registered name alone does not show which class stands behind it. Creating an object
        // and asking it for its own metaclass does: a row whose factory built some other class
        // would give a different pointer here.
        GRTTIObject* object = metaclass->create();
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->getMetaClass(), metaclass);
        metaclass->destroy(object);
    }
}

// The module's editor registrations: the handler the host makes for an
// object of each class.
TEST_F(LoadedModuleTest, TheEditorHandlersAreRegisteredForTheirClasses) {
    struct Row {
        const char* objectClass;
        const char* handlerClass;
    } const rows[] = {
        {"Voriz::KimbrelMesh", "KimbrelMeshHandler"},
        {"Voriz::VorizNativeMaterial", "VorizNativeMaterialHandler"},
        {"Voriz::VorizMaterial", "VorizMaterialHandler"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.objectClass);
        const GMetaClass* metaclass = GMetaClass::Find(row.objectClass);
        ASSERT_NE(metaclass, nullptr);
        GRTTIObject* object = metaclass->create();
        ASSERT_NE(object, nullptr);
        // The handler is chosen from the object alone. Its own metaclass then tells which class
        // was picked, and that name is compared as text.
        GEditorHandler* handler = GEditorHandler::CreateEditorHandlerFor(object);
        ASSERT_NE(handler, nullptr);
        EXPECT_STREQ(handler->getMetaClass()->name(), row.handlerClass);
        // The handler is destroyed first, so it does not outlive the object it was made for. Each
        // of the two goes back through its own metaclass.
        handler->getMetaClass()->destroy(handler);
        metaclass->destroy(object);
    }
}

TEST(LoadedModuleUnloadTest, ASecondUnloadDestroysNothingTwice) {
    // This test does without the fixture because it makes both unloads itself, and TearDown would
    // add a third one.
    HINSTANCE instance = LoadModule(VORIZ_MODULE_FILE);
    ASSERT_NE(instance, nullptr) << HostModuleError();
    EXPECT_NE(GMetaClass::Find("Voriz::KimbrelImporter"), nullptr);
    EXPECT_TRUE(UnloadModule(instance));
    // Unloading takes the classes out of the lookup by name. The second unload must report false
    // and leave the lookup as it is.
    EXPECT_EQ(GMetaClass::Find("Voriz::KimbrelImporter"), nullptr);
    EXPECT_FALSE(UnloadModule(instance));
    EXPECT_EQ(GMetaClass::Find("Voriz::KimbrelImporter"), nullptr);
}

// A new object of the class of that name, as T (null when absent).
template <class T>
T* Create(const char* className) {
    // The steps chain: an unknown name leaves metaclass null, that leaves object null, and that
    // returns null, so callers need a single check. The caller owns the result and gives it back
    // through getMetaClass()->destroy.
    const GMetaClass* metaclass = GMetaClass::Find(className);
    GRTTIObject* object = metaclass ? metaclass->create() : nullptr;
    return object ? static_cast<T*>(object->cast_to_(T::gTypeInfo_)) : nullptr;
}

// The module's entry places bitmap 108 among its resources: the creation
// command made through its class loads it as its icon (16 x 16), and the
// module's unload deletes it. The creator names that command's class.
TEST(LoadedModuleIconTest, TheCommandBitmapLivesWhileTheModuleIsLoaded) {
    // The count is taken before the load and later checks are relative to it, so bitmaps made
    // elsewhere in the process do not matter. With 3 before, the count is 4 once the icon is
    // loaded, still 4 after the command is gone, and 3 after the unload.
    const int32_t before = Win32BitmapCount();
    HINSTANCE instance = LoadModule(VORIZ_MODULE_FILE);
    ASSERT_NE(instance, nullptr) << HostModuleError();
    auto* creator = Create<G3D_Creator>("Voriz::VorizCreator");
    ASSERT_NE(creator, nullptr);
    EXPECT_EQ(creator->getObjectType(), 8);
    // The class name is asked of the creator while it still exists. The creator is destroyed
    // before the check on command, since a failed ASSERT would leave the test at once and skip it.
    auto* command = Create<AbstractAction>(creator->command_class_name());
    creator->getMetaClass()->destroy(creator);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->GetHelpID(), 40001);

    HBITMAP icon = command->ai_icon(nullptr);
    ASSERT_NE(icon, nullptr);
    BITMAP info;
    // GetObjectA returns the number of bytes stored, or 0 on failure, so info may be read only
    // after this check.
    ASSERT_NE(GetObjectA(icon, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, 16);
    EXPECT_EQ(info.bmHeight, 16);
    EXPECT_EQ(Win32BitmapCount(), before + 1);
    command->getMetaClass()->destroy(command);
    EXPECT_EQ(Win32BitmapCount(), before + 1) << "the class holds it, not the command";

    EXPECT_TRUE(UnloadModule(instance));
    EXPECT_EQ(Win32BitmapCount(), before);
}

// Binary mode keeps the bytes as they are, with no line end translation. A file that cannot be
// opened gives an empty string, not an error.
std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The toolbox library inside the module looks for the port resource file
// beside the module, where the build puts a copy of the built file.
TEST(LoadedModulePortFileTest, ThePortResourceFileLiesBesideTheModule) {
    // parent_path drops the file name of the module, so "out/a.dll" leads to "out/ASIPORT.RSR".
    const std::filesystem::path beside = std::filesystem::path(VORIZ_MODULE_FILE).parent_path() / "ASIPORT.RSR";
    ASSERT_TRUE(std::filesystem::is_regular_file(beside)) << beside;
    const std::string built = FileBytes(VORIZ_PORT_RESOURCE_FILE);
    // Two unreadable files would both give empty strings and compare equal below. This check rules
    // that out.
    EXPECT_FALSE(built.empty());
    EXPECT_EQ(FileBytes(beside), built);
}

}  // namespace
