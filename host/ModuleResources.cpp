#include "host/ModuleResources.h"

#include <iterator>

#include "platform/host/HostExport.h"

namespace {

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

// Edit styles: multi-line, automatic vertical and horizontal scrolling,
// read-only. Tree styles: buttons, lines, lines at the root, selection
// always shown, full-row selection.
constexpr uint32_t kStatisticsEditStyle = 0x0004 | 0x0040 | 0x0080 | 0x0800;
constexpr uint32_t kHierarchyTreeStyle = 0x0001 | 0x0002 | 0x0004 | 0x0020 | 0x1000;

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

constexpr HostControlResource kSelectionControls[] = {
    {HostControlKind::GroupBox, kHostStaticId, nullptr, 0},
    {HostControlKind::TreeView, 10026, nullptr, kHierarchyTreeStyle},
    {HostControlKind::PushButton, 3, "&All", 0},
    {HostControlKind::PushButton, 4, "&None", 0},
    {HostControlKind::PushButton, 5, "&Invert", 0},
    {HostControlKind::PushButton, 2, "&Cancel", 0},
    {HostControlKind::DefaultPushButton, 1, "&OK", 0},
};

constexpr HostDialogResource kDialogs[] = {
    {kDialogImportOptions, "Voriz Import", "MS Sans Serif", 8, 134, 135, kImportControls,
     static_cast<uint32_t>(std::size(kImportControls))},
    {kDialogSelection, "Hierarchy Selection", "MS Sans Serif", 8, 218, 305, kSelectionControls,
     static_cast<uint32_t>(std::size(kSelectionControls))},
};

}  // namespace

extern "C" HOST_EXPORT const HostResourceTable HostModuleResources = {
    kHostResourceVersion, kStrings, static_cast<uint32_t>(std::size(kStrings)), kDialogs,
    static_cast<uint32_t>(std::size(kDialogs))};
