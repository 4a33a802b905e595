// The scripted user interface drives a property page the property editor
// opens: it records the page, snapshots its controls and runs the page's
// script, which applies the page.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/host/GEditorHandler.h"
#include "platform/host/PEPage.h"
#include "platform/host/Shader.h"
#include "tests/host/ScriptedHostUi.h"

namespace {

// Used both in the page template and in the Create call, so the two must agree; the recorded page
// call reports it as its style.
constexpr UINT kScriptedPageId = 600;

const HostControlResource kScriptedPageControls[] = {
    {HostControlKind::Edit, kMaterialNameEditId, nullptr, 0},
    {HostControlKind::CheckBox, kMaterialCheckerBoardId, "Checker Board", 0},
};
const HostDialogResource kScriptedPages[] = {
    {kScriptedPageId, "", "MS Sans Serif", 8, 141, 151, kScriptedPageControls, std::size(kScriptedPageControls)}};
const HostResourceTable kScriptedPageResources = {kHostResourceVersion, nullptr, 0, kScriptedPages,
                                                  std::size(kScriptedPages)};
// Set in SetUp before a page can be opened, because get_editor creates its page from this module;
// null again after TearDown.
HINSTANCE gScriptedPageModule = nullptr;

// The host's material handler with the host's material page.
class ScriptedMaterialHandler : public Material3DSHandler {
    G_RTTI_DECLARE(ScriptedMaterialHandler);

public:
    ~ScriptedMaterialHandler() override;
    // The unique_ptr deletes the page when Create fails and null is returned; on success release()
    // hands the raw pointer to the caller.
    PEPage* get_editor(CWnd* parent) override {
        auto page = std::make_unique<MaterialTitleDlg>(this);
        if (!page->Create(gScriptedPageModule, kScriptedPageId, parent)) return nullptr;
        return page.release();
    }
};
G_RTTI_DEFINE(ScriptedMaterialHandler, "ScriptedMaterialHandler", nullptr, Material3DSHandler)
ScriptedMaterialHandler::~ScriptedMaterialHandler() = default;

class PropertyPageScriptTest : public ScriptedDialogTest {
protected:
    void SetUp() override {
        ScriptedDialogTest::SetUp();
        gScriptedPageModule = HostAddModuleResourcesForTesting(kScriptedPageResources);
        ASSERT_NE(gScriptedPageModule, nullptr);
    }
    void TearDown() override {
        // The exchange nulls the global before the module is unloaded, so no stale handle stays
        // behind.
        UnloadModule(std::exchange(gScriptedPageModule, nullptr));
        ScriptedDialogTest::TearDown();
    }
    // Ties the handler to Shader, so editing a Shader gives a root node whose handler opens the
    // scripted page.
    GEditorRegistrator shaders_{&ScriptedMaterialHandler::metaclass_, &Shader::metaclass_};
};

TEST_F(PropertyPageScriptTest, ThePageIsRecordedShownAndApplied) {
    Shader material(Shader::MaterialShader, "Skin");
    // Declared after material and so destroyed first, while the object it edits still exists.
    PropertiesEditor editor;
    ASSERT_TRUE(editor.edit(&material));
    // Queued before open(), which runs it. Setting the text changes only the control; Apply
    // carries it into the material's label.
    ui_.pageScripts.push_back([](CDialog& page) {
        page.SetDlgItemText(kMaterialNameEditId, "Skin 2");
        EXPECT_TRUE(static_cast<PEPage&>(page).Apply());
    });
    ASSERT_NE(editor.open(editor.root()->handler.get()), nullptr);
    EXPECT_EQ(ui_.Kinds(), std::vector<std::string>{"page"});
    EXPECT_EQ(ui_.calls[0].style, kScriptedPageId);
    ASSERT_EQ(ui_.dialogs.size(), 1u);
    ASSERT_NE(ui_.dialogs[0].Find(kMaterialNameEditId), nullptr);
    // The snapshot dates from before the script ran, so it still reads "Skin" although the label
    // is "Skin 2" by now.
    EXPECT_EQ(ui_.dialogs[0].Find(kMaterialNameEditId)->text, "Skin");  // set_data filled the page
    EXPECT_STREQ(material.label, "Skin 2");                             // Apply saved it
}

}  // namespace
