/*
 * Finds the counterpart of a file name by swapping its extension, and deletes that counterpart on
 * request. A name is split to get its extension, converted to a Windows path, and given the
 * extension found in the table. Removal resolves that name against the current volume and folder
 * in the port's state, and deletes it only if the resulting path is writable.
 */
#include "engine/port/CompressedTwin.h"

#include <cstring>

#include "engine/port/MacPath.h"
#include "engine/port/PathRoutines.h"
#include "engine/port/PortState.h"
#include "engine/port/WritableRoots.h"
#include "platform/toolbox/ToolboxCatalog.h"
#include "platform/toolbox/ToolboxText.h"
#include "platform/win32/Win32Path.h"

namespace {

// Each pairing appears twice in the table, once in each direction, so one search on the first
// column serves both.
struct TwinPair {
    const char* extension;
    const char* twin;
};

constexpr TwinPair kTwins[] = {
    {"cr2", "crz"}, {"crz", "cr2"}, {"pz2", "p2z"}, {"p2z", "pz2"}, {"cm2", "cmz"}, {"cmz", "cm2"},
    {"lt2", "ltz"}, {"ltz", "lt2"}, {"fc2", "fcz"}, {"fcz", "fc2"}, {"hd2", "hdz"}, {"hdz", "hd2"},
    {"pp2", "ppz"}, {"ppz", "pp2"}, {"hr2", "hrz"}, {"hrz", "hr2"}, {"obj", "obz"}, {"obz", "obj"},
};

constexpr size_t kTwinNameBytes = 512;
constexpr size_t kLengthPrefixedChars = 255;

}  // namespace

const char* CompressedTwinOf(const char* extension) {
    if (!extension) return nullptr;
    for (const TwinPair& pair : kTwins) {
        if (std::strcmp(extension, pair.extension) == 0) return pair.twin;
    }
    return nullptr;
}

bool CompressedTwinExtension(const char* name, char* out, size_t capacity) {
    if (!name || !out || capacity == 0) return false;
    char extension[kTwinNameBytes];
    SplitExtension(name, extension, sizeof extension);
    if (MacPathToWinPath(name, out, capacity) != 0) return false;
    const char* twin = CompressedTwinOf(extension);
    // Without a twin the converted name is kept as it is and the answer is still true.
    // RemoveCompressedTwin therefore has to test for a twin itself before it deletes.
    if (twin && !ComposePath(out, capacity, twin)) {
        out[0] = '\0';
        return false;
    }
    return true;
}

int32_t RemoveCompressedTwin(const char* name) {
    if (!name) return 0;
    char extension[kTwinNameBytes];
    SplitExtension(name, extension, sizeof extension);
    // Without a twin of its own the converted name is the file just written.
    if (!CompressedTwinOf(extension)) return 0;
    char twin[kTwinNameBytes];
    if (!CompressedTwinExtension(name, twin, sizeof twin)) return kTwinRefused;
    // A length-prefixed name holds 255 characters; a cut one names another file.
    if (std::strlen(twin) > kLengthPrefixedChars) return kTwinRefused;

    unsigned char twinName[kLengthPrefixedChars + 1];
    ToolboxCToLengthPrefixed(twin, twinName);
    const PortIoState& io = GetPortState().io;
    ToolboxFileSpec spec;
    // Any nonzero status is treated as nothing to remove, so it answers 0 and not kTwinRefused.
    if (ToolboxMakeFileSpec(io.currentVolume, io.currentFolderId, twinName, &spec) != 0) return 0;  // no twin
    char path[MAX_PATH];
    // The path is taken from the same file spec that is deleted below, so the folder check applies
    // to the actual target and not to the text of the name.
    if (!ToolboxFileSpecPath(&spec, path, sizeof path) || !PortIsWritablePath(path)) return kTwinRefused;
    ToolboxDeleteFileSpec(&spec);
    return 0;
}
