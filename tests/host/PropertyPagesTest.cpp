#include "host/PropertyPages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/EditorHandlers.h"
#include "host/HierarchySelectionDlg.h"
#include "host/KimbrelMesh.h"
#include "host/VorizSceneInterface.h"
#include "platform/host/ContextManager.h"
#include "platform/host/HostProgram.h"
#include "tests/host/PropertyEditorTestSupport.h"
#include "tests/host/ScriptedHostUi.h"

#ifdef VORIZ_SAMPLE_DATA

using Voriz::CVorizObjectListDlg;
using Voriz::CVorizSceneDlg;
using Voriz::KimbrelMesh;

namespace {

// The page buttons on live meshes of the host's scene. The sample at frame
// 0 has 91 vertices: the figure's 80, the ball's 6 and the hat's 5.
class PageButtonTest : public LiveEditorTest {
protected:
    // Opens the Voriz File page of mesh and presses button there.
    CVorizSceneDlg* PressOnFilePage(KimbrelMesh* mesh, int32_t button) {
        return Open<CVorizSceneDlg>(mesh, "KimbrelHandler", [button](CDialog& page) {
            EXPECT_TRUE(page.PressButton(static_cast<uint32_t>(button)));
        });
    }
    CVorizObjectListDlg* PressSelect(KimbrelMesh* mesh) {
        return Open<CVorizObjectListDlg>(mesh, "VorizObjectListHandler", [](CDialog& page) {
            EXPECT_TRUE(page.PressButton(static_cast<uint32_t>(Voriz::kObjectSelectButton)));
        });
    }
    // The ticks of the last selection dialog shown, by item name.
    std::vector<std::string> Ticked() const {
        std::vector<std::string> names;
        for (auto dialog = ui_.dialogs.rbegin(); dialog != ui_.dialogs.rend(); ++dialog) {
            if (dialog->templateId != 10010) continue;
            for (const TreeItemSnapshot& item : dialog->tree)
                if (item.state & TVIS_SELECTED) names.push_back(item.text);
            break;
        }
        return names;
    }
    size_t SelectionDialogs() const {
        size_t n = 0;
        for (const UiCall& call : ui_.Calls("dialog")) n += call.style == 10010 ? 1u : 0u;
        return n;
    }
    static std::string ReadFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

// --- "Load..." --------------------------------------------------------------------------

// Cancelling the file box changes nothing and records nothing.
TEST_F(PageButtonTest, LoadCancelledChangesNothing) {
    KimbrelMesh* mesh = Built(0.0f);
    ASSERT_NE(PressOnFilePage(mesh, Voriz::kSceneLoadButton), nullptr);
    EXPECT_EQ(ui_.Kinds(), (std::vector<std::string>{"page", "file box"}));
    EXPECT_EQ(ui_.calls[1].text, "Select file to import");
    EXPECT_EQ(HostUndoableCount(), 0u);
    EXPECT_EQ(mesh->vertexCount, 91);
    EXPECT_STREQ(mesh->vorizFile.str, kEditorSample);
}

// "Don't import selected objects" set (the default): the file is loaded and
// built at the mesh's frame with no question; undone, the mesh is unbound;
// redone, loaded and built again.
TEST_F(PageButtonTest, LoadBindsBuildsAndIsUndoable) {
    KimbrelMesh* mesh = NewMesh();
    mesh->vorizFrame = 14.0f;
    ui_.fileChoices.push_back(kEditorSample);
    ASSERT_NE(PressOnFilePage(mesh, Voriz::kSceneLoadButton), nullptr);
    EXPECT_EQ(SelectionDialogs(), 0u);
    EXPECT_STREQ(mesh->vorizFile.str, kEditorSample);
    EXPECT_EQ(mesh->vorizFrame, 14.0f);
    EXPECT_EQ(mesh->vertexCount, 91);
    EXPECT_EQ(mesh->materials.count, 5);
    EXPECT_EQ(HostUndoableCount(), 1u);
    EXPECT_TRUE(ui_.Calls("box").empty());

    ASSERT_TRUE(HostUndo());
    EXPECT_TRUE(mesh->vorizFile.empty());
    EXPECT_EQ(mesh->sceneInterface, nullptr);
    EXPECT_EQ(mesh->vertexCount, 0);
    ASSERT_TRUE(HostRedo());
    EXPECT_NE(mesh->sceneInterface, nullptr);
    EXPECT_EQ(mesh->vertexCount, 91);
}

// With "Don't import selected objects" clear the objects are asked for at
// once, every one ticked. Cancelled: the list stays empty and the build
// still runs, with nothing listed to build; accepted: every object is
// listed and built. Either way the command is recorded.
TEST_F(PageButtonTest, LoadAsksForTheObjectsWhenOnlyListedOnesAreBuilt) {
    struct Case {
        const char* label;
        bool accept;
        long vertices;
    } const cases[] = {{"cancelled", false, 0}, {"accepted", true, 91}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        KimbrelMesh* mesh = NewMesh();
        mesh->collector.excludeFlag = 0;
        ui_.fileChoices.push_back(kEditorSample);
        ui_.dialogScripts.push_back(c.accept ? Press(IDOK) : Press(IDCANCEL));
        const size_t history = HostUndoableCount();
        ASSERT_NE(PressOnFilePage(mesh, Voriz::kSceneLoadButton), nullptr);
        ASSERT_EQ(ui_.dialogs.back().templateId, 10010u);
        const std::vector<TreeItemSnapshot>& tree = ui_.dialogs.back().tree;
        ASSERT_FALSE(tree.empty());
        for (const TreeItemSnapshot& item : tree) EXPECT_TRUE(item.state & TVIS_SELECTED) << item.text;
        EXPECT_EQ(mesh->collector.selection.Count() != 0, c.accept);
        if (c.accept) {
            EXPECT_EQ(static_cast<size_t>(mesh->collector.selection.Count()), tree.size());
        }
        EXPECT_EQ(mesh->vertexCount, c.vertices);
        EXPECT_EQ(HostUndoableCount(), history + 1);
        ASSERT_TRUE(HostUndo());
        EXPECT_TRUE(mesh->vorizFile.empty());
        ASSERT_TRUE(HostRedo());
        EXPECT_EQ(mesh->vertexCount, c.vertices) << "the same list again";
    }
}

// A file that cannot be opened: the open failure in a box (style 1), the
// mesh bound to it without a scene, and the command recorded so that undo
// brings the previous file back.
TEST_F(PageButtonTest, AFailedLoadIsShownAndStillRecorded) {
    KimbrelMesh* mesh = Built(0.0f);
    ui_.fileChoices.push_back("T:\\Missing.pz3");
    ASSERT_NE(PressOnFilePage(mesh, Voriz::kSceneLoadButton), nullptr);
    const std::vector<UiCall> boxes = ui_.Calls("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].style, 1u);
    EXPECT_EQ(boxes[0].text.rfind("Can't open Voriz file 'T:\\Missing.pz3': ", 0), 0u) << boxes[0].text;
    EXPECT_STREQ(mesh->vorizFile.str, "T:\\Missing.pz3");
    EXPECT_EQ(mesh->sceneInterface, nullptr);
    EXPECT_EQ(mesh->vertexCount, 0);
    EXPECT_EQ(HostUndoableCount(), 1u);

    ASSERT_TRUE(HostUndo());
    EXPECT_STREQ(mesh->vorizFile.str, kEditorSample);
    EXPECT_EQ(mesh->vertexCount, 91);
    EXPECT_EQ(HostRedo(), false) << "the missing file again fails";
    EXPECT_STREQ(mesh->vorizFile.str, "T:\\Missing.pz3");
    EXPECT_EQ(HostRedoableCount(), 1u) << "still undone";
}

// --- "Reload" ---------------------------------------------------------------------------

// A file moved since it was bound is found by the host's search of its
// folders or by the user's answer, then opened and built; a file found by
// neither is passed over without a word.
TEST_F(PageButtonTest, ReloadFollowsAMovedFile) {
    struct Case {
        const char* label;
        bool search;
        bool answer;
        bool found;
    } const cases[] = {
        {"search folders", true, false, true},
        {"the user's answer", false, true, true},
        {"not found", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        HostSetSearchFolders(c.search ? std::vector<std::string>{"T:\\"} : std::vector<std::string>{});
        GObjectFilePlacement::s_AskFunction = c.answer ? +[](GFile& path) {
            path = "T:\\Wave.pz3";
            return true;
        }
                                                       : nullptr;
        KimbrelMesh* mesh = NewMesh();
        mesh->SetFile("T:\\Moved\\Wave.pz3", false);
        ui_.calls.clear();
        const size_t notices = HostContextNotices().size();
        ASSERT_NE(PressOnFilePage(mesh, Voriz::kSceneReloadButton), nullptr);
        EXPECT_STREQ(mesh->vorizFile.str, c.found ? "T:\\Wave.pz3" : "T:\\Moved\\Wave.pz3");
        EXPECT_EQ(mesh->sceneInterface != nullptr, c.found);
        EXPECT_EQ(mesh->vertexCount, c.found ? 91 : 0);
        EXPECT_EQ(ui_.Kinds(), std::vector<std::string>{"page"}) << "no message";
        EXPECT_EQ(HostContextNotices().size(), notices + (c.found ? 1u : 0u));
        EXPECT_EQ(editor_->PendingRefreshes(), c.found ? 1u : 0u);
        EXPECT_EQ(HostUndoableCount(), 0u) << "not undoable";
    }
    GObjectFilePlacement::s_AskFunction = nullptr;
    HostSetSearchFolders({});
}

// The file changed on disk (20 frames instead of 30) while a second mesh
// holds its scene: "Reload" reads the new content, the second mesh keeps
// the scene it has, and a later open of the name finds the new one; so
// does a mesh that held no scene. The
// editor's tree is refreshed from its root and the context told (21, 0).
TEST_F(PageButtonTest, ReloadReadsAChangedFileAnew) {
    KimbrelMesh* mesh = Built(0.0f);
    KimbrelMesh* other = Built(0.0f);
    ASSERT_EQ(mesh->sceneInterface, other->sceneInterface) << "one scene shared";
    const std::filesystem::path file = folder_->Host("Wave.pz3");
    std::string text = ReadFile(file);
    const size_t at = text.find("numFrames 30");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 12, "numFrames 20");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;

    ASSERT_NE(PressOnFilePage(mesh, Voriz::kSceneReloadButton), nullptr);
    ASSERT_NE(mesh->sceneInterface, nullptr);
    EXPECT_NE(mesh->sceneInterface, other->sceneInterface);
    EXPECT_EQ(mesh->sceneInterface->FrameCount(), 20);
    EXPECT_EQ(other->sceneInterface->FrameCount(), 30);
    EXPECT_EQ(mesh->vertexCount, 91);
    EXPECT_TRUE(ui_.Calls("box").empty());
    ASSERT_EQ(HostContextNotices().size(), 1u);
    EXPECT_EQ(HostContextNotices()[0], (std::pair<long, long>{21, 0}));
    EXPECT_EQ(editor_->PendingRefreshes(), 1u);
    EXPECT_EQ(editor_->RunDelayedRefreshes(), 1u);

    KimbrelMesh* third = Built(0.0f);
    EXPECT_EQ(third->sceneInterface, mesh->sceneInterface) << "later look-ups find the new scene first";
    EXPECT_EQ(TheLoadedSceneCache().count, 2);

    // Changed again (10 frames): a mesh bound to the file but holding no
    // scene reads it too, not the scene the others hold.
    const size_t again = text.find("numFrames 20");
    ASSERT_NE(again, std::string::npos);
    text.replace(again, 12, "numFrames 10");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    KimbrelMesh* unloaded = NewMesh();
    unloaded->SetFile(kEditorSample, false);
    ASSERT_NE(PressOnFilePage(unloaded, Voriz::kSceneReloadButton), nullptr);
    ASSERT_NE(unloaded->sceneInterface, nullptr);
    EXPECT_EQ(unloaded->sceneInterface->FrameCount(), 10);
    EXPECT_EQ(mesh->sceneInterface->FrameCount(), 20);
    EXPECT_EQ(TheLoadedSceneCache().count, 3);
}

// --- "Remove" and "Select..." ------------------------------------------------------------

// "Remove": the scene closed, the selection and the non-editable materials
// cleared; undone, the file is built again with the hat left out as before
// (91 - 5 vertices); redone, removed again.
TEST_F(PageButtonTest, RemoveUnbindsAndIsUndoable) {
    KimbrelMesh* mesh = Built(0.0f);
    mesh->collector.selection.Insert(IdOf(*mesh, "hat"));
    ASSERT_TRUE(mesh->Rebuild(0.0f, true));
    ASSERT_EQ(mesh->vertexCount, 86);
    mesh->materials.Material(1)->editable = 1;  // Boxer / pants
    ASSERT_NE(PressOnFilePage(mesh, Voriz::kSceneRemoveButton), nullptr);
    EXPECT_TRUE(mesh->vorizFile.empty());
    EXPECT_EQ(mesh->sceneInterface, nullptr);
    EXPECT_EQ(mesh->collector.selection.Count(), 0);
    EXPECT_EQ(Labels(*mesh), std::vector<std::string>{"Boxer / pants"});
    EXPECT_EQ(mesh->vertexCount, 0);
    EXPECT_EQ(HostUndoableCount(), 1u);

    ASSERT_TRUE(HostUndo());
    EXPECT_STREQ(mesh->vorizFile.str, kEditorSample);
    EXPECT_EQ(mesh->collector.selection.Count(), 1);
    EXPECT_EQ(mesh->vertexCount, 86);
    ASSERT_TRUE(HostRedo());
    EXPECT_TRUE(mesh->vorizFile.empty());
    EXPECT_EQ(mesh->vertexCount, 0);
    EXPECT_TRUE(ui_.Calls("box").empty());

    ASSERT_NE(Open<CVorizSceneDlg>(NewMesh(), "KimbrelHandler",
                                   [](CDialog& page) {
                                       EXPECT_FALSE(page.PressButton(static_cast<uint32_t>(Voriz::kSceneRemoveButton)))
                                           << "disabled without a file";
                                   }),
              nullptr);
    EXPECT_EQ(HostUndoableCount(), 1u);
}

// "Select...": disabled without a scene; cancelled, nothing is recorded;
// accepted, the ticked objects become the list, the mesh is rebuilt and the
// change recorded. Only the listed objects built: the ball alone is its 6
// vertices; inverted, everything but the ball, 91 - 6.
TEST_F(PageButtonTest, SelectChoosesTheObjectsUndoably) {
    KimbrelMesh* unloaded = NewMesh();
    unloaded->SetFile(kEditorSample, false);
    auto* disabled = Open<CVorizObjectListDlg>(unloaded, "VorizObjectListHandler");
    ASSERT_NE(disabled, nullptr);
    EXPECT_FALSE(disabled->PressButton(static_cast<uint32_t>(Voriz::kObjectSelectButton)));

    KimbrelMesh* mesh = Built(0.0f);
    mesh->collector.excludeFlag = 0;
    mesh->collector.selection.Insert(IdOf(*mesh, "ball"));
    ASSERT_TRUE(mesh->Rebuild(0.0f, true));
    ASSERT_EQ(mesh->vertexCount, 6);

    ui_.dialogScripts.push_back(Press(IDCANCEL));
    ASSERT_NE(PressSelect(mesh), nullptr);
    EXPECT_EQ(Ticked(), std::vector<std::string>{"Ball"}) << "the list's objects start ticked";
    EXPECT_EQ(HostUndoableCount(), 0u);
    EXPECT_EQ(mesh->collector.selection.Count(), 1);

    ui_.dialogScripts.push_back([](CDialog& dialog) {
        dialog.PressButton(static_cast<uint32_t>(Voriz::kSelectionInvertButton));
        dialog.PressButton(IDOK);
    });
    ASSERT_NE(PressSelect(mesh), nullptr);
    EXPECT_FALSE(mesh->collector.selection.Find(IdOf(*mesh, "ball")));
    EXPECT_EQ(mesh->vertexCount, 85);
    EXPECT_EQ(HostUndoableCount(), 1u);

    ASSERT_TRUE(HostUndo());
    EXPECT_EQ(mesh->vertexCount, 6);
    ASSERT_TRUE(HostRedo());
    EXPECT_EQ(mesh->vertexCount, 85);
    EXPECT_TRUE(ui_.Calls("box").empty());
}

}  // namespace

#endif
