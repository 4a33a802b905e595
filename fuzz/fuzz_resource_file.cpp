// Opens arbitrary bytes as a resource file through the toolbox library and
// reads every resource in it (with the engine's byte-order conversion
// installed), every entry of its string lists, and its text dump.
// Invariants checked: writing a file that was read is stable, and its dump
// compiles back to the same bytes.
#include "engine/port/ResourceByteOrder.h"
#include "base/ProcessState.h"
#include "base/ResourceFork.h"
#include "platform/toolbox/ResourceText.h"
#include "platform/toolbox/ToolboxHandles.h"
#include "platform/toolbox/ToolboxResources.h"
#include "platform/toolbox/ToolboxStringList.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kStringList = MakeFourCharCode("STR#");
constexpr int kMaxListIndex = 300;

std::string ScratchPath() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                     ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path(ec);
    return (base / ("voriz-fuzz-resource-" + std::to_string(getpid()) + ".rsr")).string();
}

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckWriteAndDump(const ResourceFork& fork) {
    std::vector<uint8_t> written;
    if (SerializeResourceFork(fork, written) != ResourceForkStatus::Ok) return;
    ResourceFork reread;
    Check(ParseResourceFork(written, reread) == ResourceForkStatus::Ok);
    std::vector<uint8_t> again;
    Check(SerializeResourceFork(reread, again) == ResourceForkStatus::Ok);
    Check(again == written);

    ResourceFork compiled;
    ResourceTextError error;
    Check(ParseResourceText(FormatResourceText(reread), compiled, error));
    std::vector<uint8_t> fromText;
    Check(SerializeResourceFork(compiled, fromText) == ResourceForkStatus::Ok);
    Check(fromText == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = ScratchPath();
    static const bool installed = (InstallResourceByteOrderCallback(), true);
    (void)installed;

    ResourceFork fork;
    const bool parsed = ParseResourceFork(std::span<const uint8_t>(data, size), fork) == ResourceForkStatus::Ok;
    if (parsed) CheckWriteAndDump(fork);

    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    const int32_t handles = ToolboxLiveHandleCount();
    const int16_t ref = ToolboxSetPortResourceFileAtHostPath(path.c_str());
    Check((ref >= 0) == parsed);
    if (ref >= 0) {
        unsigned char text[256];
        for (const ResourceEntry& entry : fork.entries) {
            ToolboxHandle h = ToolboxGetResource(entry.type, entry.id);
            if (h) {
                const int32_t n = ToolboxGetHandleSize(h);
                volatile uint8_t sum = 0;
                for (int32_t i = 0; i < n; ++i) sum = uint8_t(sum + uint8_t((*h)[i]));
                ToolboxReleaseResource(h);
            }
            if (entry.type == kStringList)
                for (int16_t index = 0; index <= kMaxListIndex; ++index) ToolboxGetListString(text, entry.id, index);
        }
    }
    ResetAllProcessState();
    InstallResourceByteOrderCallback();
    Check(ToolboxLiveHandleCount() == handles);
    return 0;
}
