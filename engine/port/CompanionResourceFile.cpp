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

int16_t OpenCompanionResourceFile(const unsigned char* path) {
    const int16_t noted = ToolboxCurrentResourceFile();
    if (!path) return kToolboxNoResourceFile;
    char work[kWorkBytes];
    ToolboxLengthPrefixedToC(path, work);

    // Replace the extension: the last '.' of the file name, not of a folder.
    size_t length = std::strlen(work);
    size_t nameStart = length;
    while (nameStart > 0 && !IsSeparator(work[nameStart - 1])) --nameStart;
    char* dot = std::strrchr(work + nameStart, '.');
    size_t stem = dot ? static_cast<size_t>(dot - work) : length;
    if (stem + sizeof kCompanionExtension - 1 > kLengthPrefixedChars) return kToolboxNoResourceFile;
    std::memcpy(work + stem, kCompanionExtension, sizeof kCompanionExtension);

    if (!PortIsWritablePath(work)) return kToolboxNoResourceFile;
    unsigned char name[kLengthPrefixedChars + 1];
    ToolboxCToLengthPrefixed(work, name);
    int16_t reference = ToolboxOpenResourceFile(name);
    if (reference == kToolboxNoResourceFile && ToolboxCurrentResourceFile() != noted) ToolboxUseResourceFile(noted);
    return reference;
}
