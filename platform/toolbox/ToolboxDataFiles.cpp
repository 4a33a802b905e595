/*
 * Opens, reads and closes data files through a fixed table of handles in the current library
 * state. Callers hold small numbers instead of handles: slot 0 is reference 1, and an empty slot
 * is a null handle. Opening takes the lowest empty slot, while reading and closing find theirs
 * through Slot, so a closed reference number can later name another file.
 */
#include "platform/toolbox/ToolboxDataFiles.h"

#include <cstring>

#include "platform/toolbox/ToolboxResources.h"
#include "platform/toolbox/ToolboxState.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32File.h"
#include "platform/win32/Win32Handle.h"

namespace {

HANDLE* Slot(int16_t reference) {
    auto& files = ToolboxCurrentState().dataFiles.files;
    if (reference < 1 || reference > kToolboxMaxOpenDataFiles) return nullptr;
    HANDLE* slot = &files[static_cast<size_t>(reference - 1)];
    return *slot ? slot : nullptr;
}

}  // namespace

// Closes whatever callers left open when the state that holds the table goes away.
ToolboxDataFileState::~ToolboxDataFileState() {
    for (HANDLE& file : files)
        if (file) CloseHandle(file);
}

int16_t ToolboxOpenDataFile(const ToolboxFileSpec* spec, int16_t* reference) {
    if (!spec || !reference) return kToolboxParamError;
    *reference = 0;
    auto& files = ToolboxCurrentState().dataFiles.files;
    size_t free = 0;
    while (free < files.size() && files[free]) ++free;
    if (free == files.size()) return kToolboxTooManyDataFiles;
    char path[1024];
    if (!ToolboxFileSpecPath(spec, path, sizeof path)) return kToolboxFolderNotFound;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return kToolboxFileNotFound;
    files[free] = file;
    *reference = static_cast<int16_t>(free + 1);
    return 0;
}

int16_t ToolboxReadDataFile(int16_t reference, void* buffer, int32_t* count, bool endAtReturn) {
    if (!count || *count < 0 || (!buffer && *count > 0)) return kToolboxParamError;
    // The request is saved and *count zeroed first, so a later failure reports no bytes read.
    const int32_t wanted = *count;
    *count = 0;
    HANDLE* file = Slot(reference);
    if (!file) return kToolboxBadFileReference;
    uint32_t done = 0;
    // A count of 0 skips ReadFile, as buffer may then be null, and succeeds even at the end of the
    // file.
    if (wanted > 0 && !ReadFile(*file, buffer, static_cast<uint32_t>(wanted), &done, nullptr)) return kToolboxIoError;
    if (endAtReturn && done > 0) {
        // Give back what follows the first carriage return.
        const void* cr = std::memchr(buffer, '\r', done);
        if (cr) {
            const auto kept = static_cast<uint32_t>(static_cast<const char*>(cr) - static_cast<const char*>(buffer)) + 1;
            // Reading 10 bytes "ab\rcdefghi" gives kept = 3 and moves the position back 7, so the
            // next read starts at "c". The buffer still holds the bytes after the return; only
            // *count marks the end.
            if (kept < done) SetFilePointer(*file, -static_cast<int32_t>(done - kept), nullptr, FILE_CURRENT);
            *count = static_cast<int32_t>(kept);
            return 0;
        }
    }
    *count = static_cast<int32_t>(done);
    return static_cast<int32_t>(done) < wanted ? kToolboxEndOfFile : 0;
}

int16_t ToolboxCloseDataFile(int16_t reference) {
    HANDLE* file = Slot(reference);
    if (!file) return kToolboxBadFileReference;
    CloseHandle(*file);
    *file = nullptr;
    return 0;
}

int32_t ToolboxOpenDataFileCount() {
    int32_t open = 0;
    for (HANDLE file : ToolboxCurrentState().dataFiles.files)
        if (file) ++open;
    return open;
}
