/*
 * Holds the module's texts and dialog layouts as constant arrays and exposes them through one
 * exported table. The data hangs together by reference: the table names the string array and the
 * dialog array, and each dialog row names its own control array. Counts come from std::size, so a
 * row can be added to an array without changing a number elsewhere. Ids tie a row to the code that
 * looks it up, so an id must change in both places at once.
 */
#include "host/ModuleResources.h"

#include <iterator>

#include "platform/host/HostExport.h"

namespace {

// Adjacent literals are joined with nothing between them, so the space ending each of the first
// two caption lines is what separates their entries; without it "(Hierarchy Selection)" would run
// straight into "VorizMaterialTableHandler". In the texts with two conversions the %s stands
// before the %d, and arguments have to be passed in that order.
constexpr HostStringResource kStrings[] = {
    {kStringImporterTexts, "Voriz File...|Voriz 3.0/4.0 file (*.pz3)|*.pz3"},
    {5, "Voriz import"},
    {kStringKeyFrameFailed, "Can't insert key frame of VorizMesh."},
    {kStringUniverseFailed, "Can't create Voriz Universe: %d"},
    {kStringOpenFailed, "Can't open Voriz file '%s': %d"},
    {kStringEngineException, "Voriz SDK Exception!"},
    {kStringGeometriesFailed, "Can't enumerate Voriz geometries at '%s': %d"},
    {kStringVertexCountChanged, "Can't load '%s#%d': invalid count of geometric vertices."},
    {kStringNormalCountChanged, "Can't load '%s#%d': invalid count of vertex normals."},
    {kStringMeshName, "Voriz File Mesh"},
    {kStringEnumerateFailed, "Can't enumerate Voriz scene at '%s': %d"},
    {17, "Voriz scene"},
    {kStringClassCaptions,
     "Voriz::KimbrelMesh=(Voriz_File_) KimbrelHandler=(Voriz Import) VorizObjectListHandler=(Hierarchy Selection) "
     "VorizMaterialTableHandler=(Voriz Materials) VorizNativeMaterialHandler=(Voriz Materials) "
     "Voriz::SetKimbrelCommand=(Set Voriz File) Voriz::SetSelectionListCommand=(Set Voriz Selection)"},
};

// Shared by all the dialog rows below, so a change here alters the text metrics of the property
// pages and the two captioned dialogs together.
constexpr const char* kDialogFont = "MS Sans Serif";
constexpr uint16_t kDialogFontSize = 8;

// Edit styles.
constexpr uint32_t kEditMultiLine = 0x0004;
// These are the Win32 edit style bits, so the values are fixed by the platform and can't be
// renumbered.
constexpr uint32_t kEditAutoVScroll = 0x0040;
// In a multi-line edit this style also turns word wrap off: long lines scroll sideways instead of
// breaking at the border.
constexpr uint32_t kEditAutoHScroll = 0x0080;
constexpr uint32_t kEditReadOnly = 0x0800;
// List box styles, and the window's vertical scroll bar.
constexpr uint32_t kListNotify = 0x0001;
// Items under this style can be seen and scrolled but not selected.
constexpr uint32_t kListNoSelection = 0x4000;
constexpr uint32_t kVerticalScrollBar = 0x00200000;

// Combines to 0x08C4. The horizontal scroll bit keeps each line of text unbroken; edit 1004 of the
// Voriz File page leaves it out and so wraps its lines.
constexpr uint32_t kStatisticsEditStyle = kEditMultiLine | kEditAutoVScroll | kEditAutoHScroll | kEditReadOnly;
// Tree styles: buttons, lines, lines at the root, selection always shown,
// full-row selection.
constexpr uint32_t kHierarchyTreeStyle = 0x0001 | 0x0002 | 0x0004 | 0x0020 | 0x1000;

// Control ids have meaning only together with their dialog: 1009 is a check box here and an edit
// field on the Voriz File page. Labels and group boxes share kHostStaticId, so they can't be told
// apart by id. Ids 1 and 2 are the Win32 IDOK and IDCANCEL, so "Next" acts as the OK button. An
// ampersand marks the keyboard shortcut letter.
constexpr HostControlResource kImportControls[] = {
    {HostControlKind::GroupBox, kHostStaticId, "Import options", 0},
    {HostControlKind::Static, kHostStaticId, "Start frame:", 0},
    {HostControlKind::Edit, 1002, nullptr, 0},
    {HostControlKind::Static, kHostStaticId, "End frame:", 0},
    {HostControlKind::Edit, 1003, nullptr, 0},
    {HostControlKind::CheckBox, 1009, "&Rotate model", 0},
    {HostControlKind::Edit, 1004, nullptr, kStatisticsEditStyle},
    {HostControlKind::DefaultPushButton, 1, "&Next >", 0},
    {HostControlKind::PushButton, 2, "&Cancel", 0},
};

// OK and Cancel keep the standard ids 1 and 2 although they stand last; ids 3 to 5 belong to the
// buttons that change the whole selection.
constexpr HostControlResource kSelectionControls[] = {
    {HostControlKind::GroupBox, kHostStaticId, nullptr, 0},
    {HostControlKind::TreeView, 10026, nullptr, kHierarchyTreeStyle},
    {HostControlKind::PushButton, 3, "&All", 0},
    {HostControlKind::PushButton, 4, "&None", 0},
    {HostControlKind::PushButton, 5, "&Invert", 0},
    {HostControlKind::PushButton, 2, "&Cancel", 0},
    {HostControlKind::DefaultPushButton, 1, "&OK", 0},
};

// The property pages: child windows of the property editor, no caption.
constexpr HostControlResource kVorizFileControls[] = {
    {HostControlKind::GroupBox, kHostStaticId, "Voriz File", 0},
    {HostControlKind::Edit, 1008, nullptr, kEditReadOnly | kEditAutoHScroll},
    {HostControlKind::DefaultPushButton, 1010, "Load...", 0},
    {HostControlKind::PushButton, 1011, "Reload", 0},
    {HostControlKind::PushButton, 1012, "Remove", 0},
    {HostControlKind::Static, kHostStaticId, "Voriz Frame:", 0},
    {HostControlKind::Edit, 1007, nullptr, 0},
    {HostControlKind::Static, kHostStaticId, "of", 0},
    {HostControlKind::Edit, 1013, nullptr, kEditReadOnly},
    {HostControlKind::Static, kHostStaticId, "Import Scale:", 0},
    {HostControlKind::Edit, 1009, nullptr, 0},
    {HostControlKind::CheckBox, 1014, "Load on project open", 0},
    {HostControlKind::CheckBox, 1006, "Rotate model", 0},
    {HostControlKind::CheckBox, 1005, "Loop animation", 0},
    {HostControlKind::Edit, 1004, nullptr, kEditReadOnly | kEditMultiLine},
};

// The list merely displays: it has neither the notify style nor selectable items, so the choice is
// changed through button 1013.
constexpr HostControlResource kObjectListControls[] = {
    {HostControlKind::ListBox, 1012, nullptr, kListNoSelection | kVerticalScrollBar},
    {HostControlKind::PushButton, 1013, "Select...", 0},
    {HostControlKind::CheckBox, 1014, "Don't import selected objects", 0},
};

// Unlike the object list, this one carries the notify style, so its parent window is told of
// clicks and double clicks.
constexpr HostControlResource kMaterialTableControls[] = {
    {HostControlKind::ListBox, 14464, nullptr, kListNotify | kVerticalScrollBar},
    {HostControlKind::CheckBox, 1015, "Substitute materials", 0},
};

// The page's own controls, then those the host's material title page
// exchanges and draws (name, preview, background). The preview shapes are
// added to the combo box when the page is made.
constexpr HostControlResource kMaterialControls[] = {
    {HostControlKind::Static, kHostStaticId, "Voriz Object:", 0},
    {HostControlKind::Edit, 14139, nullptr, 0},
    {HostControlKind::Static, kHostStaticId, "Voriz Material:", 0},
    {HostControlKind::Edit, 14140, nullptr, 0},
    {HostControlKind::CheckBox, 1016, "Editable", 0},
    {HostControlKind::PushButton, 1017, "Reload", 0},
    {HostControlKind::Static, kHostStaticId, "Material:", 0},
    {HostControlKind::Edit, 14138, nullptr, 0},
    {HostControlKind::GroupBox, kHostStaticId, "Material Preview", 0},
    {HostControlKind::PushButton, 14086, "Representation", 0},
    {HostControlKind::ComboBox, 14240, nullptr, 0},
    {HostControlKind::GroupBox, kHostStaticId, "Background", 0},
    {HostControlKind::CheckBox, 14361, nullptr, 0},
    {HostControlKind::PushButton, 14350, nullptr, 0},
    {HostControlKind::CheckBox, 14241, "Checker Board", 0},
};

// Each row must name the same control array twice, once as the data and once inside std::size; a
// mismatch would give a count that doesn't fit the array. The import dialog, for example, has 9
// controls and the selection dialog 7. The rows with a null caption are the property pages.
constexpr HostDialogResource kDialogs[] = {
    {kDialogImportOptions, "Voriz Import", kDialogFont, kDialogFontSize, 134, 135, kImportControls,
     static_cast<uint32_t>(std::size(kImportControls))},
    {kDialogSelection, "Hierarchy Selection", kDialogFont, kDialogFontSize, 218, 305, kSelectionControls,
     static_cast<uint32_t>(std::size(kSelectionControls))},
    {kDialogVorizFile, nullptr, kDialogFont, kDialogFontSize, 133, 148, kVorizFileControls,
     static_cast<uint32_t>(std::size(kVorizFileControls))},
    {kDialogObjectList, nullptr, kDialogFont, kDialogFontSize, 133, 148, kObjectListControls,
     static_cast<uint32_t>(std::size(kObjectListControls))},
    {kDialogMaterialTable, nullptr, kDialogFont, kDialogFontSize, 132, 144, kMaterialTableControls,
     static_cast<uint32_t>(std::size(kMaterialTableControls))},
    {kDialogMaterial, nullptr, kDialogFont, kDialogFontSize, 141, 151, kMaterialControls,
     static_cast<uint32_t>(std::size(kMaterialControls))},
};

}  // namespace

// extern "C" keeps the exported name unmangled, so it can be found as plain HostModuleResources.
// Each array is followed by its own count, at present 13 strings and 6 dialogs, and the pairs must
// stay together.
extern "C" HOST_EXPORT const HostResourceTable HostModuleResources = {
    kHostResourceVersion, kStrings, static_cast<uint32_t>(std::size(kStrings)), kDialogs,
    static_cast<uint32_t>(std::size(kDialogs))};
