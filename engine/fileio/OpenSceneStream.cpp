/*
 * Turns the path a caller gives into a full Windows path and opens a stream on it. OpenSceneStream
 * has SceneStreamWindowsPath convert the path and join it to the engine current folder, then
 * passes the result to OpenOnce, which chooses the stream mode. A read that finds nothing gets a
 * second attempt under the compressed twin's name. The append option comes from the shared
 * FileIoState, so it has to be set before the call, and the path used is left there afterwards.
 */
#include "engine/fileio/OpenSceneStream.h"

#include <cstring>

#include "base/FixedField.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/KeywordReader.h"
#include "engine/fileio/ListMessage.h"
#include "engine/fileio/OpenStream.h"
#include "engine/port/CompressedTwin.h"
#include "engine/port/FileSpec.h"
#include "engine/port/MacPath.h"
#include "engine/port/WritableRoots.h"
#include "platform/toolbox/ToolboxCatalog.h"

namespace {

constexpr int32_t kWindowsPathBytes = 512;

// Windows takes '/' as a separator too: "/tmp/a.pz3" is rooted.
bool IsAbsoluteWindowsPath(const char* path) {
    return path[0] == '\\' || path[0] == '/' || (path[0] != '\0' && path[1] == ':');
}

FileStream* OpenOnce(const char* windowsPath, uint8_t forWriting) {
    if (!forWriting) return OpenStream(windowsPath, kStreamRead, 0);
    // Checked before OpenStream is called, because opening for writing already makes a temporary
    // file; a refused path leaves nothing on disk.
    if (!PortIsWritablePath(windowsPath)) return nullptr;
    const uint32_t mode = (GetFileIoState().SceneFileOptions & kOptionAppend) ? kStreamAppend : kStreamWrite;
    return OpenStream(windowsPath, mode, GetCompressOutput());
}

}  // namespace

bool SceneStreamWindowsPath(const char* path, bool native, char* out, int32_t capacity) {
    if (!path || !out || capacity < 1) return false;
    out[0] = '\0';
    char windows[kWindowsPathBytes];
    if (native) {
        if (std::strlen(path) >= sizeof windows) return false;
        std::memcpy(windows, path, std::strlen(path) + 1);
    } else if (MacPathToWinPath(path, windows, sizeof windows) != 0) {
        return false;
    }
    if (IsAbsoluteWindowsPath(windows)) {
        if (std::strlen(windows) >= static_cast<size_t>(capacity)) return false;
        std::memcpy(out, windows, std::strlen(windows) + 1);
        return true;
    }
    // Relative paths resolve against the engine current folder; the FileSpec
    // settles it (and leaves the default folder as it was).
    FileSpec settle;
    int16_t volume = 0;
    int32_t folder = 0;
    GetEngineCurrentFolder(&volume, &folder);
    char base[kWindowsPathBytes];
    if (!ToolboxFolderPath(volume, folder, base, sizeof base)) return false;
    const size_t baseLength = std::strlen(base);
    const bool slash = baseLength > 0 && base[baseLength - 1] == '\\';
    // total leaves out the terminator, hence the >= below: "C:\a" and "b.pz3" give 4 + 1 + 5 = 10
    // and need a capacity of 11.
    const size_t total = baseLength + (slash ? 0 : 1) + std::strlen(windows);
    if (total >= static_cast<size_t>(capacity)) return false;
    std::memcpy(out, base, baseLength);
    size_t n = baseLength;
    if (!slash) out[n++] = '\\';
    std::memcpy(out + n, windows, std::strlen(windows) + 1);
    return true;
}

FileStream* OpenSceneStream(const char* path, uint8_t forWriting, const char* nativePath, uint8_t report) {
    const bool native = nativePath != nullptr;
    const char* used = native ? nativePath : path;
    FileStream* stream = nullptr;
    // Starts out empty so that windows[0] tells the message below whether a converted path exists;
    // if not, the path is shown as the caller gave it.
    char windows[kWindowsPathBytes] = {};
    if (used && SceneStreamWindowsPath(used, native, windows, sizeof windows)) {
        stream = OpenOnce(windows, forWriting);
        // Only a read falls back to the twin: a write goes to the path asked
        // for or nowhere.
        if (!stream && !forWriting) {
            char twin[kWindowsPathBytes];
            if (CompressedTwinExtension(windows, twin, sizeof twin)) stream = OpenOnce(twin, forWriting);
        }
    }
    if (!stream && report) {
        const char* shown = windows[0] ? windows : (used ? used : "");
        ShowListMessage(kReaderMessageList, kIncludeNotOpenedMessage, shown);
    }
    CopyToField(GetFileIoState().CurrentResourceFile.path, used ? used : "");
    return stream;
}
