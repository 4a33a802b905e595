/*
 * Opens scene files for the host through the shared loaded-scene cache and reports on them. Open
 * and Reopen both lead to OpenFile, which gives back the scene in use, starts the cache's universe
 * if there is none, and takes a scene from the cache. The reader and its collector hold the same
 * scene pointer, so both are set and cleared together. Each successful open is balanced by one
 * Release in Close, which the destructor calls too.
 */
#include "host/VorizSceneReader.h"

#include "host/EngineBoundary.h"
#include "host/LoadedSceneCache.h"
#include "host/ModuleResources.h"
#include "host/VorizSceneInterface.h"
#include "platform/host/CWinApp.h"
#include "platform/host/HostUi.h"

// The file box appears only when the path from the profile does not exist, and a choice is written
// back so that the next call finds it. Without an application object the bare program name is
// tried and nothing is stored. A cancelled box gives an empty result.
GString VorizLocation() {
    CWinApp* app = AfxGetApp();
    GFile program(kVorizProgramFile);
    if (app) program = static_cast<const char*>(app->GetProfileString(kVorizProfileSection, kVorizPathKey, kVorizProgramFile));
    if (!program.exists()) {
        GFile chosen;
        if (MsgBox::FileBox(kVorizLocationFilter, kVorizLocationTitle, chosen, 0) == 1) {
            program = chosen;
            if (app) app->WriteProfileString(kVorizProfileSection, kVorizPathKey, chosen.str);
        }
    }
    return program.exists() ? program.get_directory() : GString();
}

VorizSceneReader::VorizSceneReader() { rotateModel = true; }

VorizSceneReader::~VorizSceneReader() { Close(); }

bool VorizSceneReader::Open(const GFile& file) { return OpenFile(file, false); }

bool VorizSceneReader::Reopen() {
    if (!sceneInterface) return false;
    const GFile file(fileName);  // Close empties the name
    return OpenFile(file, true);
}

bool VorizSceneReader::OpenFile(const GFile& file, bool fresh) {
    Close();
    // An empty name is a success that opens nothing, so Open then amounts to Close.
    if (file.empty()) return true;
    LoadedSceneCache& cache = TheLoadedSceneCache();
    if (!cache.universe) {
        const GString folder = VorizLocation();
        // A universe is started once: without a folder none is started, so
        // that a later open can start it once the folder is known.
        status = folder.empty() ? kHostRefused : cache.StartUniverse(GFile(folder));
        if (status != 0) {
            SetErrorText(kStringUniverseFailed, status);
            return false;
        }
    }
    VorizSceneInterface* opened = nullptr;
    // The result goes to a local first; the members, emptied by Close, are filled only on success.
    status = fresh ? cache.LoadFresh(file, &opened) : cache.Load(file, &opened);
    if (status != 0) {
        SetErrorText(kStringOpenFailed, file.str, status);
        return false;
    }
    loadTime = cache.LoadTime(opened);
    sceneInterface = opened;
    collector.sceneInterface = opened;
    fileName = file;
    return true;
}

void VorizSceneReader::Close() {
    // The pointer is cleared below, so a second Close does not give the same use back twice.
    if (sceneInterface) TheLoadedSceneCache().Release(sceneInterface);
    fileName = "";
    sceneInterface = nullptr;
    collector.sceneInterface = nullptr;
    loadTime = 0;
}

bool VorizSceneReader::EnumerateObjects(ObjectTreeItemList* items, uint32_t options) {
    ObjectTreeVisitor visitor(sceneInterface, items, options, &collector.objectIds);
    status = visitor.Walk();
    if (status != 0) {
        SetErrorText(kStringEnumerateFailed, fileName.str, status);
        return false;
    }
    SetSelectedFlags(*items, collector.selection);
    return true;
}

GString VorizSceneReader::SceneStatisticsText(const char* separator) {
    if (!sceneInterface) return GString();
    VorizSceneInterface& s = *sceneInterface;
    const char* sep = separator ? separator : "";
    // Frame rate and frame count are asked of the engine now, while the other numbers are those of
    // the last count. Geoms is a sum: 3 props and 20 body parts print 23.
    return GString::Format(
        "%d ms.%sFPS: %d%sFrames: %d%sProps: %d%sFigures: %d%sBody Parts: %d%sCameras: %d%sLights: %d%sGeoms: "
        "%d%sImages: %d%sBumps: %d",
        static_cast<int>(loadTime), sep, s.FrameRate(), sep, s.FrameCount(), sep, s.props, sep, s.figures, sep,
        s.bodyParts, sep, s.cameras, sep, s.lights, sep, s.props + s.bodyParts, sep, s.images, sep, s.bumps);
}

void VorizSceneReader::SetExceptionFailure(const GFile& file) {
    collector.Reset();
    status = kEngineExceptionStatus;
    SetErrorText(kStringGeometriesFailed, file.str, status);
}
