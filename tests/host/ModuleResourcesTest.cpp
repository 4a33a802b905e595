/*
 * Compares the module's dialog templates, read straight from HostModuleResources, with tables
 * written out here, then opens one of them as a live page. Expected pages are found by template
 * id, and their controls are matched by index, so a control that changes place fails as surely as
 * one that changes text. A second pass looks for repeated control ids in the whole resource table,
 * and the last test runs the host's own page class over the material template.
 */
#include "host/ModuleResources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/host/PEPage.h"
#include "tests/host/ScriptedHostUi.h"

namespace {

using Kind = HostControlKind;

// Both id and style are compared for equality, so a style bit that the template has and the table
// lacks is a failure too.
struct ExpectedControl {
    Kind kind;
    uint32_t id;
    const char* text;  // null: none
    uint32_t style;
};

struct ExpectedDialog {
    const char* label;
    uint32_t id;
    uint16_t width, height;
    std::vector<ExpectedControl> controls;
};

// Group boxes and labels share this id, as no code addresses them; it may therefore repeat within
// a page.
constexpr uint32_t kNone = kHostStaticId;
// Edit: multi-line 0x4, automatic horizontal scrolling 0x80, read-only
// 0x800. List box: notify 0x1, no selection 0x4000; vertical scroll bar
// 0x200000.
constexpr uint32_t kReadOnlyScrolling = 0x0880;
constexpr uint32_t kReadOnly = 0x0800;
constexpr uint32_t kReadOnlyMultiLine = 0x0804;
constexpr uint32_t kNamesOnlyList = 0x4000 | 0x200000;
constexpr uint32_t kNotifyingList = 0x0001 | 0x200000;

// Control ids need to differ only within a page: 1012 is the Remove button on the file page and
// the list box on the object list page.
const ExpectedDialog kPages[] = {
    {"Voriz File page",
     14377,
     133,
     148,
     {
         {Kind::GroupBox, kNone, "Voriz File", 0},
         {Kind::Edit, 1008, nullptr, kReadOnlyScrolling},
         {Kind::DefaultPushButton, 1010, "Load...", 0},
         {Kind::PushButton, 1011, "Reload", 0},
         {Kind::PushButton, 1012, "Remove", 0},
         {Kind::Static, kNone, "Voriz Frame:", 0},
         {Kind::Edit, 1007, nullptr, 0},
         {Kind::Static, kNone, "of", 0},
         {Kind::Edit, 1013, nullptr, kReadOnly},
         {Kind::Static, kNone, "Import Scale:", 0},
         {Kind::Edit, 1009, nullptr, 0},
         {Kind::CheckBox, 1014, "Load on project open", 0},
         {Kind::CheckBox, 1006, "Rotate model", 0},
         {Kind::CheckBox, 1005, "Loop animation", 0},
         {Kind::Edit, 1004, nullptr, kReadOnlyMultiLine},
     }},
    {"object list page",
     14379,
     133,
     148,
     {
         {Kind::ListBox, 1012, nullptr, kNamesOnlyList},
         {Kind::PushButton, 1013, "Select...", 0},
         {Kind::CheckBox, 1014, "Don't import selected objects", 0},
     }},
    {"material table page",
     14097,
     132,
     144,
     {
         {Kind::ListBox, 14464, nullptr, kNotifyingList},
         {Kind::CheckBox, 1015, "Substitute materials", 0},
     }},
    {"material page",
     14016,
     141,
     151,
     {
         {Kind::Static, kNone, "Voriz Object:", 0},
         {Kind::Edit, 14139, nullptr, 0},
         {Kind::Static, kNone, "Voriz Material:", 0},
         {Kind::Edit, 14140, nullptr, 0},
         {Kind::CheckBox, 1016, "Editable", 0},
         {Kind::PushButton, 1017, "Reload", 0},
         {Kind::Static, kNone, "Material:", 0},
         {Kind::Edit, 14138, nullptr, 0},
         {Kind::GroupBox, kNone, "Material Preview", 0},
         {Kind::PushButton, 14086, "Representation", 0},
         {Kind::ComboBox, 14240, nullptr, 0},
         {Kind::GroupBox, kNone, "Background", 0},
         {Kind::CheckBox, 14361, nullptr, 0},
         {Kind::PushButton, 14350, nullptr, 0},
         {Kind::CheckBox, 14241, "Checker Board", 0},
     }},
};

// The search goes on after a match so that a second template of the same id is reported; the last
// match is returned, or null when there is none.
const HostDialogResource* FindDialog(uint32_t id) {
    const HostDialogResource* found = nullptr;
    for (uint32_t i = 0; i < HostModuleResources.dialogCount; ++i)
        if (HostModuleResources.dialogs[i].id == id) {
            EXPECT_EQ(found, nullptr) << "template " << id << " stands twice";
            found = &HostModuleResources.dialogs[i];
        }
    return found;
}

std::string Text(const char* text) { return text ? text : "(none)"; }

TEST(ModuleResourcesTest, PageTemplatesHoldTheirControlsInOrder) {
    // kPages holds plain numbers, so the named constants are tied to the same numbers here.
    EXPECT_EQ(kDialogVorizFile, 14377u);
    EXPECT_EQ(kDialogObjectList, 14379u);
    EXPECT_EQ(kDialogMaterialTable, 14097u);
    EXPECT_EQ(kDialogMaterial, 14016u);
    for (const ExpectedDialog& page : kPages) {
        SCOPED_TRACE(page.label);
        const HostDialogResource* dialog = FindDialog(page.id);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->caption, nullptr);  // a child page has none
        ASSERT_NE(dialog->fontName, nullptr);
        EXPECT_STREQ(dialog->fontName, "MS Sans Serif");
        EXPECT_EQ(dialog->fontSize, 8);
        EXPECT_EQ(dialog->width, page.width);
        EXPECT_EQ(dialog->height, page.height);
        // The loop indexes the template's controls by the expected count, so a difference must end
        // the test before a shorter array is read past its end.
        ASSERT_EQ(dialog->controlCount, page.controls.size());
        for (size_t i = 0; i < page.controls.size(); ++i) {
            const ExpectedControl& want = page.controls[i];
            const HostControlResource& got = dialog->controls[i];
            SCOPED_TRACE("control " + std::to_string(i) + " " + std::to_string(want.id) + " " + Text(want.text));
            EXPECT_EQ(got.kind, want.kind);
            EXPECT_EQ(got.id, want.id);
            EXPECT_EQ(Text(got.text), Text(want.text));
            EXPECT_EQ(got.style, want.style);
        }
    }
}

// Every addressed control id stands once in its template, in the pages as
// in the two import dialogs: a second control of an id would never be
// reached.
TEST(ModuleResourcesTest, ControlIdsAreUniqueInEachTemplate) {
    for (uint32_t d = 0; d < HostModuleResources.dialogCount; ++d) {
        const HostDialogResource& dialog = HostModuleResources.dialogs[d];
        SCOPED_TRACE(dialog.id);
        std::vector<uint32_t> seen;
        for (uint32_t c = 0; c < dialog.controlCount; ++c) {
            const uint32_t id = dialog.controls[c].id;
            if (id == kHostStaticId) continue;
            // Repeats are stored as well, so an id standing three times fails three times: once at
            // its second place and twice at its third.
            for (uint32_t other : seen) EXPECT_NE(other, id);
            seen.push_back(id);
        }
    }
}

using ModuleResourcesPageTest = ScriptedDialogTest;

// The host's material title page made over the module's material template:
// a child page without a caption whose exchange reaches the host's own
// controls (the name and the checker board).
TEST_F(ModuleResourcesPageTest, TheMaterialTemplateServesTheHostsTitlePage) {
    MaterialTitleDlg page;
    // The members are set before Create because the page's exchange carries them into the controls
    // while the dialog is being made.
    page.m_materialName = "Skin";
    page.m_checkerBoard = 1;
    ASSERT_TRUE(page.Create(module_.instance(), kDialogMaterial, nullptr));
    EXPECT_STREQ(page.Caption(), "");
    CString name;
    EXPECT_TRUE(page.GetDlgItemText(kMaterialNameEditId, name));
    EXPECT_STREQ(static_cast<const char*>(name), "Skin");
    EXPECT_EQ(page.IsDlgButtonChecked(kMaterialCheckerBoardId), 1u);
    // This is the combo box of the material page in kPages; only its presence is checked, not its
    // contents.
    EXPECT_NE(page.FindControl(14240), nullptr);
}

}  // namespace
