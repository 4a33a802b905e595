#include "platform/toolbox/ToolboxStartup.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/toolbox/ToolboxScreen.h"
#include "platform/toolbox/ToolboxStringList.h"
#include "platform/win32/Win32Folder.h"
#include "platform/win32/Win32Path.h"

namespace {

constexpr int32_t kTypeChars = 4;
constexpr int32_t kMaxByteOrderTypes = 16;

struct Handler {
    int32_t kind = 0;
    uint32_t type = 0;
    int32_t id = 0;
    ToolboxHandlerProc procedure = nullptr;
};

struct ToolboxStartupState {
    bool typesRegistered = false;
    ToolboxFileTypeRecord types[kToolboxFileTypeRecordCount];
    ToolboxCommandEntry commands[kToolboxCommandEntryCount];
    const ToolboxStartupRecord* startup = nullptr;
    bool portFileOpen = false;
    ToolboxBindingRecord* binding = nullptr;
    std::string portFolder;  // host folder; empty: the executable's
    std::vector<Handler> handlers;
};

ToolboxStartupState gStartup;

// The host path of the port resource file named name.
bool PortResourcePath(const char* name, std::string* hostPath) {
    if (!gStartup.portFolder.empty()) {
        *hostPath = gStartup.portFolder + "/" + name;
        return true;
    }
    char module[MAX_PATH];
    const uint32_t n = GetModuleFileNameA(nullptr, module, sizeof module);
    if (n == 0 || n >= sizeof module) return false;
    std::string winPath(module, n);
    const size_t separator = winPath.find_last_of("\\/");
    winPath = (separator == std::string::npos ? std::string() : winPath.substr(0, separator + 1)) + name;
    return Win32MapPath(winPath.c_str(), hostPath);
}

// The record's resource types as 32-bit values: each group of four
// characters is a little-endian number.
void InstallByteOrderCallback(const ToolboxStartupRecord& record) {
    if (!record.byteOrderCallback || !record.resourceTypes) return;
    const size_t count = std::min<size_t>(std::strlen(record.resourceTypes) / kTypeChars, kMaxByteOrderTypes);
    uint32_t types[kMaxByteOrderTypes] = {};
    for (size_t i = 0; i < count; ++i) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(record.resourceTypes + i * kTypeChars);
        types[i] = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
    }
    ToolboxSetByteOrderCallback(record.byteOrderCallback, types, static_cast<int32_t>(count));
}

}  // namespace

void ToolboxRegisterFileTypes(const ToolboxFileTypeRecord* types, const ToolboxCommandEntry* commands) {
    if (!types || !commands) return;
    std::copy_n(types, kToolboxFileTypeRecordCount, gStartup.types);
    std::copy_n(commands, kToolboxCommandEntryCount, gStartup.commands);
    gStartup.typesRegistered = true;
}

int16_t ToolboxStartup(const ToolboxStartupRecord* record) {
    if (!record || record->size != sizeof(ToolboxStartupRecord) || record->version != kToolboxStartupVersion)
        return kToolboxBadRecord;
    gStartup.startup = record;
    InstallByteOrderCallback(*record);
    gStartup.portFileOpen = false;
    std::string path;
    if (!record->resourceFile || !PortResourcePath(record->resourceFile, &path)) return kToolboxFileNotFound;
    if (ToolboxSetPortResourceFileAtHostPath(path.c_str()) < 0) {
        const int16_t status = ToolboxResourceError();
        return status != 0 ? status : kToolboxFileNotFound;
    }
    gStartup.portFileOpen = true;
    return 0;
}

void ToolboxCopyText(char* destination, const char* text) {
    if (!destination || !text) return;
    std::memmove(destination, text, std::strlen(text) + 1);
}

int16_t ToolboxBindGlobals(ToolboxBindingRecord* record) {
    if (!record || record->size != sizeof(ToolboxBindingRecord) || record->version != kToolboxBindingVersion)
        return kToolboxBadRecord;
    if (!gStartup.startup) return kToolboxNotStarted;
    if (auto* bounds = static_cast<ToolboxRect*>(record->slots[kBindingScreenBounds])) {
        const ToolboxDevice* main = ToolboxMainDevice();
        *bounds = main ? main->rect : ToolboxRect();
    }
    // The library has no windows of its own yet: no window follows the frame.
    if (auto* child = static_cast<void**>(record->slots[kBindingChildWindow])) *child = nullptr;
    gStartup.binding = record;
    return 0;
}

int32_t ToolboxStartupComplete() {
    return gStartup.startup && gStartup.portFileOpen && gStartup.binding ? 1 : 0;
}

void ToolboxShutdown() {
    if (gStartup.startup) {
        ToolboxSetPortResourceFile(nullptr);
        if (gStartup.startup->byteOrderCallback) ToolboxSetByteOrderCallback(nullptr, nullptr, 0);
    }
    gStartup.startup = nullptr;
    gStartup.portFileOpen = false;
    gStartup.binding = nullptr;
    gStartup.handlers.clear();
}

int16_t ToolboxInstallHandler(int32_t kind, uint32_t type, int32_t id, ToolboxHandlerProc handler) {
    gStartup.handlers.push_back(Handler{kind, type, id, handler});
    return 0;
}

void ToolboxSetPortResourceFolder(const char* hostFolder) { gStartup.portFolder = hostFolder ? hostFolder : ""; }

const ToolboxFileTypeRecord* ToolboxRegisteredFileTypes() {
    return gStartup.typesRegistered ? gStartup.types : nullptr;
}

const ToolboxCommandEntry* ToolboxRegisteredCommands() {
    return gStartup.typesRegistered ? gStartup.commands : nullptr;
}

const ToolboxStartupRecord* ToolboxStartupRecordInUse() { return gStartup.startup; }

const ToolboxBindingRecord* ToolboxBindingRecordInUse() { return gStartup.binding; }

int32_t ToolboxHandlerCount() { return static_cast<int32_t>(gStartup.handlers.size()); }

void ToolboxResetStartupState() {
    ToolboxShutdown();
    gStartup = ToolboxStartupState();
}
