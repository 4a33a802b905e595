/*
 * Loads shared objects through the system loader and keeps one record per host path, whose address
 * is the module handle. LoadLibraryA creates or reuses the record and counts the load,
 * GetProcAddress looks names up while the count is above zero, and FreeLibrary undoes one load.
 * Records stay in the shared tables after the last free, so a later load of the same path gives
 * the same handle. Side-car resources come with the first load and go with the last free.
 */
#include "platform/win32/Win32Library.h"

#include <dlfcn.h>

#include <memory>
#include <string>
#include <vector>

#include "base/ResourceFork.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32LibraryTesting.h"
#include "platform/win32/Win32ModuleTesting.h"
#include "platform/win32/Win32Path.h"
#include "platform/win32/Win32State.h"
#include "platform/win32/Win32WholeFile.h"

namespace {

// Compares the handle only as a key and never dereferences it, so an unknown one gives null.
Win32Module* FindLibrary(HMODULE module) {
    const auto& handles = Win32Objects().libraryHandles;
    const auto found = handles.find(module);
    return found == handles.end() ? nullptr : found->second;
}

// "dir/x.arp" -> "dir/x.rsr"; a name without an extension gets one.
std::string CompanionPath(const std::string& hostPath) {
    const size_t slash = hostPath.find_last_of('/');
    const size_t dot = hostPath.find_last_of('.');
    // A dot before the last slash belongs to a directory: "dir.v2/x" becomes "dir.v2/x.rsr".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? hostPath.substr(0, dot) : hostPath) + ".rsr";
}

void RegisterCompanionResources(Win32Module* module) {
    std::vector<uint8_t> bytes;
    if (!Win32ReadWholeFileAtHostPath(CompanionPath(module->hostPath), kLibraryResourceFileLimit, &bytes)) return;
    ResourceFork fork;
    if (ParseResourceFork(bytes, fork) != ResourceForkStatus::Ok) return;
    for (const ResourceEntry& entry : fork.entries) {
        // The type is unpacked from its high byte down: 0x54455854 becomes "TEXT".
        const char type[5] = {static_cast<char>(entry.type >> 24), static_cast<char>(entry.type >> 16),
                              static_cast<char>(entry.type >> 8), static_cast<char>(entry.type), '\0'};
        Win32SetModuleResource(module, type, MakeIntResource(static_cast<uint16_t>(entry.id)), entry.data.data(),
                               static_cast<uint32_t>(entry.data.size()));
    }
}

}  // namespace

HMODULE LoadLibraryA(const char* path) {
    std::string hostPath;
    if (!path || !Win32MapPath(path, &hostPath)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    void* library = dlopen(hostPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // dlerror clears its message when read, so it is called once and the answer kept.
        const char* message = dlerror();
        Win32Objects().lastLoaderMessage = message ? message : "";
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::unique_ptr<Win32Module>& slot = Win32Objects().libraries[hostPath];
    if (!slot) {
        slot = std::make_unique<Win32Module>();
        slot->hostPath = hostPath;
        Win32Objects().libraryHandles[slot.get()] = slot.get();
    }
    Win32Module* module = slot.get();
    // Each load holds one reference of the system loader's own.
    module->library = library;
    // True for the first load and again for the first one after a full unload, since FreeLibrary
    // removed the resources then.
    if (module->loadCount++ == 0) RegisterCompanionResources(module);
    return module;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
    Win32Module* record = FindLibrary(module);
    // An ordinal is a number in a pointer's place, so it must not reach dlsym as a string.
    if (!record || record->loadCount <= 0 || !name || IsIntResource(name)) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* found = dlsym(record->library, name);
    if (!found) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(found);
}

bool FreeLibrary(HMODULE module) {
    Win32Module* record = FindLibrary(module);
    if (!record || record->loadCount <= 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (--record->loadCount == 0) Win32RemoveModuleResources(record);
    // Each load made its own dlopen call, so each free needs one dlclose. The pointer is cleared
    // only at zero, as the remaining loads still use it.
    dlclose(record->library);
    if (record->loadCount == 0) record->library = nullptr;
    return true;
}

int32_t Win32LibraryLoadCount(HMODULE module) {
    const Win32Module* record = FindLibrary(module);
    return record ? record->loadCount : 0;
}

std::string Win32LastLoaderMessage() { return Win32Objects().lastLoaderMessage; }
