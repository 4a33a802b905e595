// Geometry sources: the record of where an actor's mesh came from, and the
// loader of stock geometry files through their companion resource files.
#include "engine/actors/ActorGeometrySource.h"

#include <cstring>

#include "base/FixedField.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorKinds.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/GeometryResourceFile.h"
#include "engine/fileio/ListMessage.h"
#include "engine/fileio/ResourceGeometry.h"
#include "engine/port/CompanionResourceFile.h"
#include "engine/port/FileSpec.h"
#include "engine/port/MacPath.h"
#include "platform/toolbox/ToolboxResources.h"
#include "platform/toolbox/ToolboxText.h"

namespace {

// Records where an actor's mesh came from and loads stock geometry through the companion resource
// file of an OBJ path. The loader turns the path into a Windows path, opens the companion and
// looks for the geometry resource, having it written first when it is not found. The current
// resource file is shared state that the search changes, so it is noted at the start and put back
// at the end. The wrapper lends the opened file to the actor for one load and then decides whether
// to close it.
constexpr size_t kStockPathBytes = 512;
constexpr size_t kStockPathChars = 255;
constexpr int16_t kStockGeometryMessage = 37;  // list 1031: the geometry file cannot be had

// Opens the companion of a Windows path; -1 when it cannot be named or opened.
int16_t OpenCompanion(const char* windowsPath) {
    // A length-prefixed string keeps its length in one byte, so 255 characters are the most it can
    // hold; with that byte they fill the 256-byte buffer exactly.
    if (std::strlen(windowsPath) > kStockPathChars) return kToolboxNoResourceFile;
    unsigned char text[kStockPathChars + 1];
    ToolboxCToLengthPrefixed(windowsPath, text);
    return OpenCompanionResourceFile(text);
}

}  // namespace

void Actor::SetGeometrySource(int32_t kind, int32_t id, const char* name, int32_t sourceVolume,
                              int32_t sourceFolder, const char* path) {
    geometrySourceKind = kind;
    geometrySourceId = id;
    // The custom material flag survives a change of source only on props or when the new source is
    // itself custom.
    if (!IsOfFamily(this, kPropFamily) && kind != kGeometrySourceCustom) flags &= ~kActorCustomMaterial;
    CopyToField(geometrySourceName, name ? name : "");
    CopyToField(geometrySourcePath, path ? path : "");
    geometrySourceVolume = sourceVolume;
    geometrySourceFolder = sourceFolder;
}

void LoadActorGeometryResource(Actor* actor, const char* path, int16_t volume, int32_t folder, int16_t id) {
    if (!actor) return;
    const int16_t file = LoadActorGeometry(path, volume, folder);
    const int16_t ownFile = actor->resourceFile;
    // LoadGeometryResource takes no file argument, so the file is lent through the actor's
    // resourceFile for this one call.
    actor->resourceFile = file;
    actor->LoadGeometryResource(id);
    actor->resourceFile = ownFile;
    const FileIoState& io = GetFileIoState();
    // A file that the running scene read refers to must stay open, since closing it here would
    // leave that read with a dead reference.
    const bool heldByRead = file == io.CurrentResourceFile.reference || file == io.FigureResourceFile.reference;
    if (file != kNoActorGeometryFile && !heldByRead) ToolboxCloseResourceFile(file);
}

int16_t LoadActorGeometry(const char* path, int16_t volume, int32_t folder) {
    if (!path || !path[0]) return kNoActorGeometryFile;
    const int16_t remembered = ToolboxCurrentResourceFile();
    int16_t file = kToolboxNoResourceFile;
    {
        FileSpec spec;
        if (volume != 0 || folder != 0) spec.SetFolder(volume, folder);
        char relativePath[kStockPathBytes];
        char windowsPath[kStockPathBytes];
        if (MacPathToWinPath(path, relativePath, sizeof relativePath) == 0 &&
            FolderRelativeWinPath(volume, folder, relativePath, windowsPath, sizeof windowsPath)) {
            file = OpenCompanion(windowsPath);
            bool holdsGeometry = false;
            if (file != kToolboxNoResourceFile) {
                ToolboxUseResourceFile(file);
                // The lookup searches only the current resource file, so the companion has to be
                // made current first. The handle serves only to show that the resource exists and
                // is released at once.
                if (ToolboxHandle handle = ToolboxGetResourceInCurrentFile(kActrResourceType, kGeometryResourceId)) {
                    ToolboxReleaseResource(handle);
                    holdsGeometry = true;
                }
            }
            if (!holdsGeometry) {
                // Writes the resource only where companions may be written.
                CacheObjGeometry(windowsPath, windowsPath, kGeometryResourceId, false, static_cast<uint32_t>(volume),
                                 static_cast<uint32_t>(folder), nullptr);
                file = OpenCompanion(windowsPath);
            }
        }
    }
    if (file == kToolboxNoResourceFile) ShowListMessage(kReaderMessageList, kStockGeometryMessage, path);
    // Runs on the failing path too, so a caller finds its own resource file current whatever the
    // outcome.
    if (remembered != kToolboxNoResourceFile) ToolboxUseResourceFile(remembered);
    return file;
}
