#include "host/KimbrelCommands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/KimbrelCommandsTesting.h"
#include "host/KimbrelMesh.h"
#include "host/LoadedSceneCache.h"
#include "platform/host/HostCommands.h"
#include "platform/host/HostProgram.h"
#include "platform/host/HostTesting.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32GdiTesting.h"
#include "platform/win32/Win32Image.h"
#include "tests/host/HostSceneTestSupport.h"
#include "tests/host/ModuleClassCheck.h"
#include "tests/host/ScriptedHostUi.h"

extern "C" int32_t DllMain(HINSTANCE instance, uint32_t reason, void*);

using Voriz::CreateVorizCommand;
using Voriz::KimbrelMesh;
using Voriz::SetKimbrelCommand;
using Voriz::SetSelectionListCommand;
using Voriz::VorizCreator;

namespace {

// Fresh host and module state with the module's resources linked in and
// attached through its entry (bitmap 108 among them).
class CommandTest : public ScriptedDialogTest {
protected:
    void SetUp() override {
        ScriptedDialogTest::SetUp();
        Voriz::ResetCommandStateForTesting();
        ASSERT_EQ(DllMain(module_.instance(), DLL_PROCESS_ATTACH, nullptr), 1);
    }
    void TearDown() override {
        DllMain(module_.instance(), DLL_PROCESS_DETACH, nullptr);
        Voriz::ResetCommandStateForTesting();
        ScriptedDialogTest::TearDown();
    }
};

// The registrations: class name, base, caption (from string 64500) and the
// factory's object.
TEST_F(CommandTest, TheFourClassesRegisterWithTheirBasesAndCaptions) {
    struct Case {
        const char* name;
        const GMetaClass* base;
        const char* caption;  // null: none
    } const cases[] = {
        {"Voriz::SetKimbrelCommand", &GeneralCommand::metaclass_, "Set Voriz File"},
        {"Voriz::SetSelectionListCommand", &GeneralCommand::metaclass_, "Set Voriz Selection"},
        {"Voriz::CreateVorizCommand", &CreateObjectCommand::metaclass_, nullptr},
        {"Voriz::VorizCreator", &G3D_Creator::metaclass_, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GMetaClass* meta = ExpectModuleClass(c.name, c.base, c.caption, module_.instance());
        ASSERT_NE(meta, nullptr);
        GRTTIObject* made = meta->create();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getMetaClass(), meta);
        meta->destroy(made);
    }
}

TEST_F(CommandTest, MasksHelpIdAndObjectType) {
    EXPECT_EQ(SetKimbrelCommand().mask(), 533u);
    EXPECT_EQ(SetSelectionListCommand().mask(), 533u);
    KimbrelMesh mesh;
    EXPECT_EQ(SetKimbrelCommand(&mesh).mask(), 533u);
    EXPECT_EQ(SetSelectionListCommand(&mesh).mask(), 533u);
    EXPECT_EQ(CreateVorizCommand().GetHelpID(), 40001);
    VorizCreator creator;
    EXPECT_EQ(creator.getObjectType(), 8);
    EXPECT_STREQ(creator.command_class_name(), "Voriz::CreateVorizCommand");
    EXPECT_NE(GMetaClass::Find(creator.command_class_name()), nullptr);
}

// The action texts of each class, kept once per class. The start texts are
// the two commands' captions and string 15; the creation command's status
// bar text is single (the default asked for is the current one), the mesh
// commands keep a default of their own. The mesh commands take the host's
// description (their name).
TEST_F(CommandTest, ActionTextsPerClass) {
    struct Case {
        const char* label;
        std::function<AbstractAction*()> make;
        const char* start;
        bool singleStatus;
        const char* described;  // what ai_description("Desc") answers
    } const cases[] = {
        {"file", [] { return new SetKimbrelCommand; }, "Set Voriz File", false, "Set Voriz File"},
        {"selection", [] { return new SetSelectionListCommand; }, "Set Voriz Selection", false,
         "Set Voriz Selection"},
        {"create", [] { return new CreateVorizCommand; }, "Voriz File Mesh", true, "Desc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::unique_ptr<AbstractAction> one(c.make());
        std::unique_ptr<AbstractAction> two(c.make());
        EXPECT_STREQ(one->ai_tooltip(nullptr, false).str, c.start);
        EXPECT_STREQ(one->ai_tooltip(nullptr, true).str, c.start);
        EXPECT_STREQ(one->ai_menuitem(nullptr).str, c.start);
        EXPECT_STREQ(one->ai_statusbar(nullptr, false).str, c.start);

        EXPECT_STREQ(one->ai_tooltip("Tip", false).str, "Tip");
        EXPECT_STREQ(two->ai_tooltip(nullptr, false).str, "Tip") << "shared by the class";
        EXPECT_STREQ(two->ai_tooltip(nullptr, true).str, c.start) << "the default stays";
        two->ai_tooltip_reset();
        EXPECT_STREQ(one->ai_tooltip(nullptr, false).str, c.start);

        EXPECT_STREQ(one->ai_menuitem("Menu").str, "Menu");
        EXPECT_STREQ(two->ai_menuitem(nullptr).str, "Menu");

        EXPECT_STREQ(one->ai_statusbar("Bar", false).str, "Bar");
        EXPECT_STREQ(two->ai_statusbar(nullptr, true).str, c.singleStatus ? "Bar" : c.start);
        EXPECT_STREQ(two->ai_statusbar(nullptr, false).str, "Bar");
        one->ai_statusbar_reset();
        EXPECT_STREQ(two->ai_statusbar(nullptr, false).str, c.start);

        EXPECT_STREQ(one->ai_description("Desc").str, c.described);
        EXPECT_STREQ(two->ai_description(nullptr).str, c.described);
    }
    // The classes keep their texts apart.
    EXPECT_STREQ(SetKimbrelCommand().ai_menuitem(nullptr).str, "Menu");
    EXPECT_STREQ(SetKimbrelCommand().ai_statusbar(nullptr, true).str, "Set Voriz File");
}

// A command from the factory has no mesh; a command whose mesh the host
// deleted has none any more. Neither does anything (and, under the
// sanitizer, touches no freed memory).
TEST_F(CommandTest, WithoutItsMeshACommandDoesNothing) {
    struct Case {
        const char* label;
        std::function<AbstractCommand*(KimbrelMesh*)> make;
    } const cases[] = {
        {"file", [](KimbrelMesh* mesh) { return new SetKimbrelCommand(mesh); }},
        {"selection", [](KimbrelMesh* mesh) { return new SetSelectionListCommand(mesh); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::unique_ptr<AbstractCommand> factoryMade(c.make(nullptr));
        EXPECT_FALSE(factoryMade->execute_command());
        EXPECT_FALSE(factoryMade->Undo());
        EXPECT_FALSE(factoryMade->Redo());
        EXPECT_FALSE(c.make(nullptr)->Do()) << "nothing enters the history";
        EXPECT_EQ(HostUndoableCount(), 0u);

        auto* mesh = new KimbrelMesh;
        HostSceneInsert(mesh);
        mesh->collector.selection.Insert(7);
        ASSERT_TRUE(c.make(mesh)->Do());
        ASSERT_TRUE(HostDeleteObjectForTesting(mesh));
        EXPECT_FALSE(HostUndo());
        EXPECT_FALSE(HostRedo()) << "the failed undo left nothing to redo";
        EXPECT_EQ(HostHistoryAnswers(), "u0");
        EXPECT_EQ(HostUndoableCount(), 1u);
        EXPECT_TRUE(ui_.calls.empty());
        HostResetStateForTesting();
    }
}

// Each creation makes an unbound mesh labelled with the mesh class's caption
// and the smallest free number: "Voriz_File_1", then "Voriz_File_2". Undo
// takes the newest out of the scene, redo puts it back.
TEST_F(CommandTest, TheCreatorMakesUnboundMeshesWithUniqueLabels) {
    VorizCreator creator;
    ASSERT_TRUE(creator.create_it());
    ASSERT_TRUE(creator.do_create(nullptr));
    const std::vector<G3D_Object*>& objects = HostSceneObjects();
    ASSERT_EQ(objects.size(), 2u);
    const char* const labels[] = {"Voriz_File_1", "Voriz_File_2"};
    for (size_t i = 0; i < 2; ++i) {
        auto* mesh = static_cast<KimbrelMesh*>(objects[i]->cast_to_(KimbrelMesh::gTypeInfo_));
        ASSERT_NE(mesh, nullptr);
        EXPECT_STREQ(mesh->label().str, labels[i]);
        EXPECT_TRUE(mesh->vorizFile.empty());
        EXPECT_EQ(mesh->vorizFrame, 0.0f);
        EXPECT_EQ(mesh->sceneInterface, nullptr);
    }
    G3D_Object* second = objects[1];
    EXPECT_EQ(HostUndoableCount(), 2u);
    EXPECT_TRUE(HostUndo());
    EXPECT_FALSE(HostSceneHolds(second));
    EXPECT_EQ(HostSceneObjects().size(), 1u);
    EXPECT_TRUE(HostRedo());
    EXPECT_TRUE(HostSceneHolds(second));
    EXPECT_STREQ(second->label().str, "Voriz_File_2");
}

// The icon: bitmap 108 loaded once and shared; a bitmap given replaces the
// held one, which is deleted, unless it is that same bitmap; unloading the
// module deletes the held one.
TEST_F(CommandTest, TheIconIsLoadedOnceReplacedAndDeletedAtUnload) {
    const int32_t before = Win32BitmapCount();
    CreateVorizCommand one;
    CreateVorizCommand two;
    HBITMAP icon = one.ai_icon(nullptr);
    ASSERT_NE(icon, nullptr);
    BITMAP info;
    ASSERT_NE(GetObjectA(icon, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, 16);
    EXPECT_EQ(info.bmHeight, 16);
    EXPECT_EQ(two.ai_icon(nullptr), icon) << "one bitmap for the class";
    EXPECT_EQ(Win32BitmapCount(), before + 1);

    EXPECT_EQ(one.ai_icon(icon), icon) << "replaced by itself";
    EXPECT_EQ(Win32BitmapCount(), before + 1);
    EXPECT_NE(GetObjectA(icon, sizeof info, &info), 0) << "still alive";

    auto* other = static_cast<HBITMAP>(
        LoadImageA(module_.instance(), MakeIntResource(108), IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(Win32BitmapCount(), before + 2);
    EXPECT_EQ(two.ai_icon(other), other);
    EXPECT_EQ(Win32BitmapCount(), before + 1) << "the old one deleted";
    EXPECT_EQ(one.ai_icon(nullptr), other);

    DllMain(module_.instance(), DLL_PROCESS_DETACH, nullptr);
    EXPECT_EQ(Win32BitmapCount(), before);
    EXPECT_EQ(one.ai_icon(nullptr), nullptr) << "the resource went with the module";
    DllMain(module_.instance(), DLL_PROCESS_ATTACH, nullptr);
}

}  // namespace

// --- On the sample scene ---------------------------------------------------------------

#ifdef VORIZ_SAMPLE_DATA
namespace {

constexpr char kCommandSample[] = "T:\\Wave.pz3";

// Commands on live meshes over a copy of the sample (T:\Wave.pz3, 30
// frames). The meshes are the host's (in its scene).
class SampleCommandTest : public LinkedSampleTest {
protected:
    void TearDown() override {
        HostResetStateForTesting();  // the history and the scene's meshes go
        EXPECT_EQ(TheLoadedSceneCache().count, 0) << "every mesh gave its scene back";
        LinkedSampleTest::TearDown();
    }
    static KimbrelMesh* NewMesh() {
        auto* mesh = new KimbrelMesh;
        HostSceneInsert(mesh);
        return mesh;
    }
    // A mesh of the host bound to the sample, built at frame with the
    // objects of selection left out.
    static KimbrelMesh* Built(float frame, const std::vector<const char*>& leftOut = {}) {
        KimbrelMesh* mesh = NewMesh();
        EXPECT_TRUE(mesh->SetFile(kCommandSample, true)) << mesh->errorText.str;
        for (const char* name : leftOut) mesh->collector.selection.Insert(IdOf(*mesh, name));
        EXPECT_TRUE(mesh->Rebuild(frame, true)) << mesh->errorText.str;
        return mesh;
    }
    // A mesh built at frame with the hat left out, whose file was then
    // removed through "Set Voriz File"; selection takes the list it had.
    static KimbrelMesh* RemovedWithTheHatLeftOut(float frame, std::vector<uint32_t>& selection) {
        KimbrelMesh* mesh = Built(frame, {"hat"});
        selection = mesh->collector.selection.Ids();
        EXPECT_EQ(selection.size(), 1u);
        auto* command = new SetKimbrelCommand(mesh);
        mesh->SetFile("", false);
        EXPECT_TRUE(command->Do());
        return mesh;
    }
    static uint32_t IdOf(KimbrelMesh& mesh, const char* name) {
        ObjectTreeItemList items(kTreeItemGrowStep);
        EXPECT_TRUE(mesh.EnumerateObjects(&items, kHostObjectOptions));
        for (long i = 0; i < items.count(); ++i)
            if (std::strcmp(items[i].name, name) == 0) return items[i].id;
        ADD_FAILURE() << name;
        return 0;
    }
    // Same geometry as a mesh built afresh in the same way.
    static void ExpectBuiltLike(const KimbrelMesh& mesh, const KimbrelMesh& fresh) {
        ASSERT_GT(fresh.vertexCount, 0);
        ASSERT_EQ(mesh.vertexCount, fresh.vertexCount);
        EXPECT_EQ(mesh.faceCount, fresh.faceCount);
        for (long i = 0; i < mesh.vertexCount; ++i) {
            EXPECT_EQ(mesh.vertices[i].x, fresh.vertices[i].x) << i;
            EXPECT_EQ(mesh.vertices[i].y, fresh.vertices[i].y) << i;
            EXPECT_EQ(mesh.vertices[i].z, fresh.vertices[i].z) << i;
        }
    }
    void RemoveSampleFromDisk() { ASSERT_TRUE(std::filesystem::remove(folder_->Host("Wave.pz3"))); }
};

// Loading into a new mesh, undone, leaves it unbound and empty; redone, the
// file is opened from disk again and built at the Voriz frame the mesh has
// then (7, set between the two), not the one it was loaded at (3).
TEST_F(SampleCommandTest, LoadUndoneUnbindsAndRedoneReloadsAtTheCurrentFrame) {
    KimbrelMesh* mesh = NewMesh();
    auto* command = new SetKimbrelCommand(mesh);
    ASSERT_TRUE(mesh->SetFile(kCommandSample, true));
    ASSERT_TRUE(mesh->Rebuild(3.0f, true));
    ASSERT_TRUE(command->Do());
    EXPECT_STREQ(command->fileAfter.str, kCommandSample);

    ASSERT_TRUE(HostUndo());
    EXPECT_TRUE(mesh->vorizFile.empty());
    EXPECT_EQ(mesh->sceneInterface, nullptr);
    EXPECT_EQ(mesh->vertexCount, 0);
    EXPECT_EQ(TheLoadedSceneCache().count, 0) << "the scene was given back";

    mesh->vorizFrame = 7.0f;
    ASSERT_TRUE(HostRedo());
    EXPECT_STREQ(mesh->vorizFile.str, kCommandSample);
    ASSERT_NE(mesh->sceneInterface, nullptr);
    EXPECT_EQ(mesh->vorizFrame, 7.0f);
    KimbrelMesh* fresh = Built(7.0f);
    ExpectBuiltLike(*mesh, *fresh);
    EXPECT_TRUE(ui_.Calls("box").empty());
}

// Removing the file, undone: opened and built again with the selection it
// had before the removal (the hat left out).
TEST_F(SampleCommandTest, RemoveUndoneReopensWithTheOldSelection) {
    std::vector<uint32_t> selection;
    KimbrelMesh* mesh = RemovedWithTheHatLeftOut(5.0f, selection);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(mesh->collector.selection.Count(), 0);

    ASSERT_TRUE(HostUndo());
    EXPECT_STREQ(mesh->vorizFile.str, kCommandSample);
    EXPECT_EQ(mesh->collector.selection.Ids(), selection);
    ExpectBuiltLike(*mesh, *Built(5.0f, {"hat"}));

    ASSERT_TRUE(HostRedo());
    EXPECT_TRUE(mesh->vorizFile.empty());
    EXPECT_EQ(mesh->vertexCount, 0);
}

// A new selection, undone: the old list is back and the mesh rebuilt, with
// the file not opened again (it is gone from disk by then).
TEST_F(SampleCommandTest, SelectionUndoneRebuildsWithoutReopening) {
    KimbrelMesh* mesh = Built(2.0f);
    auto* command = new SetSelectionListCommand(mesh);
    mesh->collector.selection.Insert(IdOf(*mesh, "ball"));
    ASSERT_TRUE(mesh->Rebuild(2.0f, true));
    ASSERT_TRUE(command->Do());
    const long without = mesh->vertexCount;
    const VorizSceneInterface* scene = mesh->sceneInterface;
    RemoveSampleFromDisk();

    ASSERT_TRUE(HostUndo());
    EXPECT_EQ(mesh->collector.selection.Count(), 0);
    EXPECT_EQ(mesh->sceneInterface, scene);
    EXPECT_GT(mesh->vertexCount, without);
    ASSERT_TRUE(HostRedo());
    EXPECT_EQ(mesh->collector.selection.Count(), 1);
    EXPECT_EQ(mesh->vertexCount, without);
    EXPECT_TRUE(ui_.Calls("box").empty());
}

// Undo after the file was deleted from disk: the open failure in a box
// (style 1), the mesh bound to the file with its old selection (the hat left
// out) but without a scene, the answer false; a project saved then keeps
// that selection. The command stays done in the history.
TEST_F(SampleCommandTest, UndoOfAVanishedFileFailsInABox) {
    std::vector<uint32_t> selection;
    KimbrelMesh* mesh = RemovedWithTheHatLeftOut(0.0f, selection);
    ASSERT_FALSE(HasFailure());
    RemoveSampleFromDisk();

    EXPECT_FALSE(HostUndo());
    const std::vector<UiCall> boxes = ui_.Calls("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].style, 1u);
    EXPECT_EQ(boxes[0].text.rfind("Can't open Voriz file 'T:\\Wave.pz3': ", 0), 0u) << boxes[0].text;
    EXPECT_EQ(boxes[0].text, mesh->errorText.str);
    EXPECT_STREQ(mesh->vorizFile.str, kCommandSample);
    EXPECT_EQ(mesh->sceneInterface, nullptr);
    EXPECT_EQ(mesh->collector.selection.Ids(), selection);
    KimbrelMesh::WritePreloadSetting(false);
    opstream saved;
    saved.writeStreamable(*mesh);
    KimbrelMesh reopened;
    ipstream in(saved.bytes().data(), saved.bytes().size());
    in.readStreamable(reopened);
    ASSERT_TRUE(in.good());
    EXPECT_EQ(reopened.collector.selection.Ids(), selection);
    EXPECT_STREQ(reopened.vorizFile.str, kCommandSample);
    EXPECT_EQ(HostHistoryAnswers(), "u0");
    EXPECT_EQ(HostUndoableCount(), 1u);
    EXPECT_EQ(HostRedoableCount(), 0u);
}

// The removal's undo fails while the file is away and succeeds once it is
// back: the failed step leaves the command where it was, the selection (the
// hat left out) kept, and the second undo opens and builds the file with it.
TEST_F(SampleCommandTest, AFailedUndoIsTriedAgainOnceTheFileIsBack) {
    std::vector<uint32_t> selection;
    KimbrelMesh* mesh = RemovedWithTheHatLeftOut(4.0f, selection);
    ASSERT_FALSE(HasFailure());
    const std::filesystem::path file = folder_->Host("Wave.pz3");
    const std::filesystem::path away = folder_->Host("Wave.away");
    std::filesystem::rename(file, away);

    EXPECT_FALSE(HostUndo());
    EXPECT_EQ(HostUndoableCount(), 1u);
    EXPECT_EQ(HostRedoableCount(), 0u);
    EXPECT_EQ(mesh->sceneInterface, nullptr);
    EXPECT_EQ(mesh->collector.selection.Ids(), selection);

    std::filesystem::rename(away, file);
    ASSERT_TRUE(HostUndo());
    EXPECT_EQ(HostUndoableCount(), 0u);
    EXPECT_EQ(HostRedoableCount(), 1u);
    EXPECT_STREQ(mesh->vorizFile.str, kCommandSample);
    ASSERT_NE(mesh->sceneInterface, nullptr);
    EXPECT_EQ(mesh->collector.selection.Ids(), selection);
    ExpectBuiltLike(*mesh, *Built(4.0f, {"hat"}));
    EXPECT_EQ(HostHistoryAnswers(), "u0u1");
    EXPECT_EQ(ui_.Calls("box").size(), 1u) << "the failed open only";
}

}  // namespace
#endif
