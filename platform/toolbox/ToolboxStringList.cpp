/*
 * Keeps one port resource file and reads strings from its 'STR#' lists. Both setters turn their
 * path into a location and share SetPortResourceFile, which closes the former port file before it
 * opens the next. ToolboxGetListString then searches the entries of that file alone, whichever
 * file is current, and leaves its outcome in the shared lastError.
 */
#include "platform/toolbox/ToolboxStringList.h"

#include "base/ByteCursor.h"
#include "platform/toolbox/ResourceFileIo.h"
#include "platform/toolbox/ToolboxResourceState.h"
#include "platform/toolbox/ToolboxResources.h"

#include <cstring>
#include <span>

namespace {

constexpr uint32_t kStringListType = MakeFourCharCode("STR#");

// Entry index (from 1) of the list in bytes, or an empty span when absent.
bool FindListEntry(std::span<const uint8_t> list, int32_t index, std::span<const uint8_t>& text) {
    if (list.size() < 2 || index < 1) return false;
    const int32_t count = LoadU16(list.data(), ByteOrder::Big);
    if (index > count) return false;
    // Entries have no offset table, so the walk goes from length byte to length byte. In 00 02 03
    // a b c 01 x, entry 2 is reached by stepping from offset 2 to 6, and its text is the single x
    // at 7.
    size_t at = 2;
    for (int32_t i = 1;; ++i) {
        // The count may promise more entries than the bytes hold, so the length byte and the text
        // are each checked against the real size.
        if (at >= list.size()) return false;
        const size_t length = list[at];
        if (at + 1 + length > list.size()) return false;
        if (i == index) {
            text = list.subspan(at + 1, length);
            return true;
        }
        at += 1 + length;
    }
}


// Closes the port file set before (the current file stays current), then
// opens the one at location unless it is null.
int16_t SetPortResourceFile(const ResourceFileLocation* location) {
    ToolboxResourceState& state = ToolboxResources();
    if (state.portFile >= 0) {
        // Closing can change the current file, so it is noted first. It is restored only if still
        // open; when the port file was itself current, the choice made by the close stands.
        const int16_t current = state.current;
        ToolboxCloseResourceFile(state.portFile);  // forgets the port file
        if (ToolboxFindOpenFile(current)) state.current = current;
    }
    if (!location) return kToolboxNoResourceFile;
    const int16_t reference = ToolboxOpenResourceFileAt(*location);
    // A failed open is stored too, and its negative reference then means that no port file is set.
    state.portFile = reference;
    return reference;
}

}  // namespace

int16_t ToolboxSetPortResourceFile(const char* winPath) {
    if (!winPath) return SetPortResourceFile(nullptr);
    ResourceFileLocation location;
    if (!ResourceLocationOfWinPath(winPath, &location)) {
        // A path that cannot be located still closes the former port file. The error is set after
        // that, so the close cannot overwrite it.
        SetPortResourceFile(nullptr);
        ToolboxResources().lastError = kToolboxFileNotFound;
        return kToolboxNoResourceFile;
    }
    return SetPortResourceFile(&location);
}

int16_t ToolboxSetPortResourceFileAtHostPath(const char* hostPath) {
    if (!hostPath) return SetPortResourceFile(nullptr);
    const ResourceFileLocation location = ResourceLocationOfHostPath(hostPath);
    return SetPortResourceFile(&location);
}

int16_t ToolboxPortResourceFile() { return ToolboxResources().portFile; }

void ToolboxGetListString(unsigned char* destination, int16_t listId, int16_t index) {
    ToolboxResourceState& state = ToolboxResources();
    // Failure is assumed first, so each early return below reports it; only a completed copy sets
    // 0.
    state.lastError = kToolboxResourceNotFound;
    if (!destination) return;
    destination[0] = 0;
    ToolboxResourceFileRecord* file = ToolboxFindOpenFile(state.portFile);
    if (!file) return;
    for (const auto& link : file->entries) {
        if (link->resource.type != kStringListType || link->resource.id != listId) continue;
        // A loaded list may have been changed in memory; its bytes win.
        std::span<const uint8_t> list(link->resource.data);
        if (link->handle)
            list = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(link->handle->block),
                                            size_t(link->handle->size));
        std::span<const uint8_t> text;
        if (!FindListEntry(list, index, text)) return;
        // The length came from a single byte, so it fits the prefix, and prefix and text together
        // need at most 256 bytes.
        destination[0] = uint8_t(text.size());
        if (!text.empty()) std::memcpy(destination + 1, text.data(), text.size());
        state.lastError = 0;
        return;
    }
}
