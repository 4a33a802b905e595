#include "host/KimbrelImporter.h"

#include <cstdint>
#include <memory>

#include "host/EngineBoundary.h"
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

// The steps from the opening to the insertion: 0 once they have ended (the
// user told of any failure), kEngineExceptionStatus when a dialog broke off
// through a failure of its own handlers. Every object of them is scoped:
// whatever way they end, an exception included, the mesh (unless inserted),
// the dialogs and the object list go.
int32_t KimbrelImporter::ImportScene(const GFile& path, VorizSceneReader& reader, GCollection& objects) {
    ObjectTreeItemList items(kTreeItemGrowStep);
    if (!reader.Open(path) || !reader.EnumerateObjects(&items, kHostObjectOptions)) {
        GMessageBox(kHostStyleError, reader.errorText.str);
        return 0;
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
    // A dialog whose handler failed ends with the exception's status.
    for (CDialog* dialog : {static_cast<CDialog*>(&importDlg), static_cast<CDialog*>(&selectionDlg)}) {
        const int32_t answer = dialog->DoModal();
        if (answer == kEngineExceptionStatus) return answer;
        if (answer != IDOK) return 0;
    }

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
    if (!goOn) return 0;
    mesh->go_to_frame(MovieController::gGlobalController.current_frame(), GAnimationTrack::FirstField);
    // The collection owns the mesh once it is in: released only then.
    objects.v_insert(static_cast<GRTTIObject*>(mesh.get()));
    static_cast<void>(mesh.release());
    return 0;
}

// Nothing leaves for the host: an exception during the import is reported as
// a failed build (text 12 with kEngineExceptionStatus) after the steps'
// objects are gone; then the reader, which gives the scene back, and the
// wait cursor go. The engine's out-of-memory flag is recovered at the end.
void KimbrelImporter::import_file(const char* file, GCollection& objects) {
    HostEntry([&] {
        const EngineReportObserver reports;  // the engine's reports reach the host as information
        double ratio = GSUSInfo::InputScale();
        if (!GSUSImportExportDialog::GetImportExportRatio(ratio)) return 0;
        GSUSInfo::InputScale(ratio);

        const WaitCursor wait;
        const GFile path(file ? file : "");
        VorizSceneReader reader;
        const int32_t status = CatchEngineExceptions([&] { return ImportScene(path, reader, objects); });
        if (status != 0) {
            reader.SetExceptionFailure(path);
            GMessageBox(kHostStyleError, reader.errorText.str);
        }
        return status;
    });
}

bool KimbrelImporter::resource_string(GString& text) {
    // No engine work: nothing for HostEntry's out-of-memory recovery to
    // lower, and the engine's state is left unmade.
    return CatchEngineAnswer(false, [&] { return load_string(text, kStringImporterTexts); });
}

}  // namespace Voriz
