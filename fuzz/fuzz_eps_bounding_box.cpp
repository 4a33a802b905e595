// Writes the input as a file and reads its EPS bounding box, then reads the
// same bytes as lines from memory. Checked: the result is 0 or 10 (the file
// exists), a box is only found in data that starts with the header and holds
// the comment, the file is closed, and every memory line is shorter than 255
// characters, terminated, and moves the offset forward.
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/plugins/EpsBoundingBox.h"
#include "fuzz/FuzzSupport.h"
#include "platform/toolbox/ToolboxCatalog.h"
#include "platform/toolbox/ToolboxDataFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using fuzz_support::CheckAt;
    static const bool mapped = fuzz_support::MapScratchFolder("eps_bounding_box");
    CheckAt(mapped, __LINE__);
    fuzz_support::WriteMappedFile("T:\\in.eps", std::string(reinterpret_cast<const char*>(data), size));

    PlugInFileSpec spec{};
    spec.folderId = ToolboxResolveFolderPath("T:\\", &spec.volume);
    std::memcpy(spec.name + 1, "in.eps", 6);
    spec.name[0] = 6;
    int32_t box[4] = {};
    const int16_t result = ReadEpsBoundingBox(&spec, box);
    CheckAt(result == kEpsFound || result == kEpsNotFound, __LINE__);
    if (result == kEpsFound) {
        const std::string text(reinterpret_cast<const char*>(data), size);
        CheckAt(text.compare(0, 4, "%!PS") == 0, __LINE__);
        CheckAt(text.find("%%BoundingBox:") != std::string::npos, __LINE__);
    }
    CheckAt(ToolboxOpenDataFileCount() == 0, __LINE__);

    if (size > 0 && size < (1u << 24)) {
        ToolboxHandle memory = ToolboxNewHandle(static_cast<int32_t>(size));
        CheckAt(memory != nullptr, __LINE__);
        std::memcpy(*memory, data, size);
        int32_t offset = 0;
        char line[kTextLineBytes];
        for (;;) {
            const int32_t before = offset;
            if (!ReadTextLine(0, memory, &offset, line, false)) {
                CheckAt(offset == before, __LINE__);
                break;
            }
            const auto copied = offset - before;
            CheckAt(copied > 0 && copied < 255, __LINE__);
            CheckAt(line[copied] == '\0', __LINE__);
            CheckAt(std::memcmp(line, data + before, static_cast<size_t>(copied)) == 0, __LINE__);
        }
        ToolboxDisposeHandle(memory);
    }
    return 0;
}
