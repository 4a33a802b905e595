#include "host/KimbrelImporter.h"

#include <cstdint>
#include <memory>

#include "host/EngineReports.h"
#include "host/HierarchySelectionDlg.h"
#include "host/ModuleInstance.h"
#include "host/ModuleResources.h"
#include "host/VorizImportDlg.h"
#include "host/VorizSceneInterface.h"
#include "host/VorizSceneReader.h"
#include "platform/host/CWinApp.h"
#include "platform/host/GSUSInfo.h"
#include "platform/host/HostModule.h"
#include "platform/host/HostUi.h"
#include "platform/quillon/VorizMesh.h"

namespace Voriz {

G_RTTI_DEFINE(KimbrelImporter, "Voriz::KimbrelImporter", &gVorizModuleInstance, G3D_Importer)

bool KimbrelImporter::resource_string(GString& text) { return load_string(text, kStringImporterTexts); }

namespace {

// The application's wait cursor while it lives.
class WaitCursor {
public:
    WaitCursor() {
        if (CWinApp* app = AfxGetApp()) app->BeginWaitCursor();
    }
    ~WaitCursor() {
        if (CWinApp* app = AfxGetApp()) app->EndWaitCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Asks whether to go on after a key that could not be stored.
bool GoOnWithoutKey(HINSTANCE instance) {
    return GMessageBox(kHostStyleQuestion, instance, kStringKeyFrameFailed) == 1;
}

}  // namespace

// Every object of the import is scoped: whatever way the import ends, the
// mesh (unless inserted), the dialogs, the object list and the reader (which
// gives the scene back) go, and then the wait cursor.
void KimbrelImporter::import_file(const char* file, GCollection& objects) {
    const EngineReportObserver reports;  // the engine's reports reach the host as information
    double ratio = GSUSInfo::InputScale();
    if (!GSUSImportExportDialog::GetImportExportRatio(ratio)) return;
    GSUSInfo::InputScale(ratio);

    const WaitCursor wait;
    const GFile path(file ? file : "");
    VorizSceneReader reader;
    ObjectTreeItemList items(kTreeItemGrowStep);
    if (!reader.Open(path) || !reader.EnumerateObjects(&items, kHostObjectOptions)) {
        GMessageBox(kHostStyleError, reader.errorText.str);
        return;
    }

    const HINSTANCE instance = hinstance();
    const long frameCount = reader.sceneInterface ? reader.sceneInterface->FrameCount() : 0;
    CVorizImportDlg importDlg(instance, nullptr);
    importDlg.rotateModel = 1;
    importDlg.startFrame = 1;
    importDlg.endFrame = frameCount;
    importDlg.lowestFrame = 1;
    importDlg.highestFrame = frameCount;
    importDlg.statistics = reader.SceneStatisticsText("\r\n").str;
    CHierarchySelectionDlg selectionDlg(instance, &items, 1, nullptr);
    if (importDlg.DoModal() != IDOK || selectionDlg.DoModal() != IDOK) return;

    const auto first = static_cast<int32_t>(importDlg.startFrame - 1);
    const auto last = static_cast<int32_t>(importDlg.endFrame - 1);
    reader.scale = GSUSInfo::InputScale();
    ApplySelection(items, reader.collector.selection);
    reader.rotateModel = importDlg.rotateModel != 0;
    reader.collector.excludeFlag = 0;

    auto mesh = std::make_unique<VorizMesh>();
    mesh->set_label(path.get_name().str);
    VertexKeyTrack& track = mesh->vertex_track();

    bool goOn = reader.Build(static_cast<float>(first), mesh.get());
    if (!goOn) {
        GMessageBox(kHostStyleError, reader.errorText.str);
    } else {
        if (first != 0) track.prepare();
        if (track.insert_first_key(first) == 0) goOn = GoOnWithoutKey(instance);
    }
    for (int32_t frame = first + 1; goOn && frame <= last; ++frame) {
        MsgBox::PutInfo(kHostTextProgress, path.str, frame + 1);
        if (!reader.UpdateVertices(static_cast<float>(frame), mesh.get())) {
            GMessageBox(kHostStyleError, reader.errorText.str);
            continue;
        }
        if (track.insert_key(frame) == 0) goOn = GoOnWithoutKey(instance);
    }
    if (!goOn) return;
    mesh->go_to_frame(MovieController::gGlobalController.current_frame(), GAnimationTrack::FirstField);
    objects.v_insert(static_cast<GRTTIObject*>(mesh.release()));
}

}  // namespace Voriz
