/*
 * Takes in the records a port hands over at start-up, opens its resource file, fills its mirror
 * variables, and drops all of this again at shutdown. Everything is kept in the startup part of
 * the current ToolboxState, so a fresh state has nothing registered. ToolboxStartup stores the
 * record pointer before it looks for the file, so ToolboxBindGlobals accepts a binding even after
 * a failed open; ToolboxStartupComplete is what tells the two cases apart. The file itself is
 * opened and closed through the port resource file calls of ToolboxStringList.h.
 */
#include "platform/toolbox/ToolboxStartup.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/ByteCursor.h"
#include "platform/toolbox/ToolboxScreen.h"
#include "platform/toolbox/ToolboxStartupTesting.h"
#include "platform/toolbox/ToolboxState.h"
#include "platform/toolbox/ToolboxStringList.h"
#include "platform/win32/Win32Folder.h"
#include "platform/win32/Win32Path.h"

namespace {

constexpr int32_t kTypeChars = 4;
// Size of the fixed array in InstallByteOrderCallback; types after the sixteenth are dropped.
constexpr int32_t kMaxByteOrderTypes = 16;

ToolboxStartupState& Startup() { return ToolboxCurrentState().startup; }

// The host folder of the shared library this code is linked into; false
// when it is linked into the program itself.
bool ContainingLibraryFolder(std::string* hostFolder) {
    Dl_info info{};
    // dladdr finds the loaded module that contains the address of ToolboxStartup, and returns 0
    // when no module matches.
    if (dladdr(reinterpret_cast<void*>(&ToolboxStartup), &info) == 0 || !info.dli_fname || !info.dli_fname[0])
        return false;
    std::error_code ec;
    // Both paths are made canonical, so that a symbolic link or a relative name cannot make the
    // same file look like two.
    const std::filesystem::path library = std::filesystem::canonical(info.dli_fname, ec);
    if (ec) return false;
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", ec);
    // When the program's own path cannot be resolved, the module counts as a separate library.
    if (!ec && library == program) return false;
    *hostFolder = library.parent_path().string();
    return true;
}

// The host path of the port resource file named name: in the configured
// folder, else beside the shared library holding this code when it is
// there, else beside the host executable.
bool PortResourcePath(const char* name, std::string* hostPath) {
    // A configured folder wins without a look at the disk; a file missing there shows up only when
    // the open fails.
    if (!Startup().portFolder.empty()) {
        *hostPath = Startup().portFolder + "/" + name;
        return true;
    }
    std::string libraryFolder;
    if (ContainingLibraryFolder(&libraryFolder)) {
        std::error_code ec;
        const std::filesystem::path beside = std::filesystem::path(libraryFolder) / name;
        // The error_code form does not throw, so a folder that cannot be read just leads on to the
        // executable's folder.
        if (std::filesystem::is_regular_file(beside, ec)) {
            *hostPath = beside.string();
            return true;
        }
    }
    char module[MAX_PATH];
    const uint32_t n = GetModuleFileNameA(nullptr, module, sizeof module);
    // A full buffer means that the module name was cut short, so the result cannot be used.
    if (n == 0 || n >= sizeof module) return false;
    std::string winPath(module, n);
    const size_t separator = winPath.find_last_of("\\/");
    // The separator stays with the folder: C:\APP\HOST.EXE and ASIPORT.RSR give
    // C:\APP\ASIPORT.RSR. Without a separator the bare name is mapped.
    winPath = (separator == std::string::npos ? std::string() : winPath.substr(0, separator + 1)) + name;
    return Win32MapPath(winPath.c_str(), hostPath);
}

// The record's resource types as 32-bit values: each group of four
// characters is a little-endian number.
void InstallByteOrderCallback(const ToolboxStartupRecord& record) {
    if (!record.byteOrderCallback || !record.resourceTypes) return;
    // The division drops an incomplete last group: ten characters give two types.
    const size_t count = std::min<size_t>(std::strlen(record.resourceTypes) / kTypeChars, kMaxByteOrderTypes);
    uint32_t types[kMaxByteOrderTypes] = {};
    for (size_t i = 0; i < count; ++i) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(record.resourceTypes + i * kTypeChars);
        // The characters "#RTS" load as 0x53545223, which is the type 'STR#' with its first
        // character in the top byte.
        types[i] = LoadU32(bytes, ByteOrder::Little);
    }
    ToolboxSetByteOrderCallback(record.byteOrderCallback, types, static_cast<int32_t>(count));
}

}  // namespace

void ToolboxRegisterFileTypes(const ToolboxFileTypeRecord* types, const ToolboxCommandEntry* commands) {
    // One null table rejects both, and an earlier registration stays as it was. The copies below
    // read full tables, so shorter arrays would be overrun.
    if (!types || !commands) return;
    std::copy_n(types, kToolboxFileTypeRecordCount, Startup().types);
    std::copy_n(commands, kToolboxCommandEntryCount, Startup().commands);
    Startup().typesRegistered = true;
}

int16_t ToolboxStartup(const ToolboxStartupRecord* record) {
    if (!record || record->size != sizeof(ToolboxStartupRecord) || record->version != kToolboxStartupVersion)
        return kToolboxBadRecord;
    Startup().startup = record;
    InstallByteOrderCallback(*record);
    // Cleared before the search, so that a repeated start-up that fails does not still count as
    // ready from the time before.
    Startup().portFileOpen = false;
    std::string path;
    if (!record->resourceFile || !PortResourcePath(record->resourceFile, &path)) return kToolboxFileNotFound;
    if (ToolboxSetPortResourceFileAtHostPath(path.c_str()) < 0) {
        const int16_t status = ToolboxResourceError();
        // A failed open with status 0 must not look like success, so it is reported as file not
        // found.
        return status != 0 ? status : kToolboxFileNotFound;
    }
    Startup().portFileOpen = true;
    return 0;
}

void ToolboxCopyText(char* destination, const char* text) {
    if (!destination || !text) return;
    // memmove allows the two texts to overlap; the extra byte is the NUL.
    std::memmove(destination, text, std::strlen(text) + 1);
}

int16_t ToolboxBindGlobals(ToolboxBindingRecord* record) {
    if (!record || record->size != sizeof(ToolboxBindingRecord) || record->version != kToolboxBindingVersion)
        return kToolboxBadRecord;
    if (!Startup().startup) return kToolboxNotStarted;
    // A null slot means that the port offers no such variable, and it is skipped; the same holds
    // for the slots below.
    if (auto* bounds = static_cast<ToolboxRect*>(record->slots[kBindingScreenBounds])) {
        const ToolboxDevice* main = ToolboxMainDevice();
        *bounds = main ? main->rect : ToolboxRect();
    }
    // The library has no windows of its own yet: no window follows the frame.
    if (auto* child = static_cast<void**>(record->slots[kBindingChildWindow])) *child = nullptr;
    // The scrap starts empty.
    for (int32_t slot : {kBindingScrapSize, kBindingScrapChanges, kBindingScrapFirstFlag, kBindingScrapSecondFlag})
        if (auto* value = static_cast<int32_t*>(record->slots[slot])) *value = 0;
    // Kept only after the checks have passed, so a rejected record leaves an earlier binding in
    // use.
    Startup().binding = record;
    return 0;
}

int32_t ToolboxStartupComplete() {
    return Startup().startup && Startup().portFileOpen && Startup().binding ? 1 : 0;
}

void ToolboxShutdown() {
    // Without a start-up record, a port file or callback that was set by other means stays in
    // place.
    if (Startup().startup) {
        ToolboxSetPortResourceFile(nullptr);
        // This reads the caller's record, which must therefore still be alive here, and must
        // happen before the pointer is cleared below. The registered tables and the configured
        // folder survive the shutdown.
        if (Startup().startup->byteOrderCallback) ToolboxSetByteOrderCallback(nullptr, nullptr, 0);
    }
    Startup().startup = nullptr;
    Startup().portFileOpen = false;
    Startup().binding = nullptr;
    Startup().handlers.clear();
}

int16_t ToolboxInstallHandler(int32_t kind, uint32_t type, int32_t id, ToolboxHandlerProc handler) {
    // Entries are appended without a search for duplicates: installing the same kind, type and id
    // twice counts as two handlers.
    Startup().handlers.push_back(ToolboxInstalledHandler{kind, type, id, handler});
    return 0;
}

void ToolboxSetPortResourceFolder(const char* hostFolder) { Startup().portFolder = hostFolder ? hostFolder : ""; }

const ToolboxFileTypeRecord* ToolboxRegisteredFileTypes() {
    // The table is a fixed array that exists from the start, so the flag is what tells a
    // registration from the initial contents.
    return Startup().typesRegistered ? Startup().types : nullptr;
}

const ToolboxCommandEntry* ToolboxRegisteredCommands() {
    return Startup().typesRegistered ? Startup().commands : nullptr;
}

const ToolboxStartupRecord* ToolboxStartupRecordInUse() { return Startup().startup; }

const ToolboxBindingRecord* ToolboxBindingRecordInUse() { return Startup().binding; }

int32_t ToolboxHandlerCount() { return static_cast<int32_t>(Startup().handlers.size()); }
