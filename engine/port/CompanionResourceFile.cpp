/*
 * Derives the name of a data file's companion and opens it as a resource file. The opening routine
 * converts the length-prefixed path to a C string, rewrites it in place, checks that the result
 * may be written to, and converts it back for the library. A failure at any of these steps answers
 * kToolboxNoResourceFile.
 */
#include "engine/port/CompanionResourceFile.h"

#include <cstring>

#include "engine/port/WritableRoots.h"
#include "platform/toolbox/ToolboxResources.h"
#include "platform/toolbox/ToolboxText.h"

namespace {

constexpr size_t kWorkBytes = 512;
constexpr size_t kLengthPrefixedChars = 255;

bool IsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

}  // namespace

bool CompanionResourcePath(const char* dataPath, char* out, size_t capacity) {
    if (!out || capacity == 0) return false;
    if (!dataPath) {
        out[0] = 0;
        return false;
    }
    // out may be dataPath itself: measure before writing.
    const size_t length = std::strlen(dataPath);
    // The search for a dot starts after the last separator, so in "C:\my.dir\figure" the folder's
    // dot isn't taken for an extension.
    size_t nameStart = length;
    while (nameStart > 0 && !IsSeparator(dataPath[nameStart - 1])) --nameStart;
    const char* dot = std::strrchr(dataPath + nameStart, '.');
    const size_t stem = dot ? static_cast<size_t>(dot - dataPath) : length;
    // sizeof counts the terminating zero, so the suffix takes 5 bytes. With a capacity of 256, a
    // stem of 251 characters just fits and 252 fails.
    if (stem + sizeof kCompanionExtension > capacity) {
        out[0] = 0;
        return false;
    }
    // memmove is needed because out and dataPath may be the same buffer.
    std::memmove(out, dataPath, stem);
    std::memcpy(out + stem, kCompanionExtension, sizeof kCompanionExtension);
    return true;
}

int16_t OpenCompanionResourceFile(const unsigned char* path) {
    const int16_t noted = ToolboxCurrentResourceFile();
    if (!path) return kToolboxNoResourceFile;
    char work[kWorkBytes];
    ToolboxLengthPrefixedToC(path, work);

    // The companion name must fit a length-prefixed text.
    if (!CompanionResourcePath(work, work, kLengthPrefixedChars + 1)) return kToolboxNoResourceFile;

    if (!PortIsWritablePath(work)) return kToolboxNoResourceFile;
    unsigned char name[kLengthPrefixedChars + 1];
    ToolboxCToLengthPrefixed(work, name);
    int16_t reference = ToolboxOpenResourceFile(name);
    // A failed open may still have changed the current file, so the one noted at the start is
    // selected again.
    if (reference == kToolboxNoResourceFile && ToolboxCurrentResourceFile() != noted) ToolboxUseResourceFile(noted);
    return reference;
}
