/*
 * Keeps one record per loaded module, holding copies of its strings and dialog templates, and
 * looks them up by handle. A handle is the address of its record in the registry, so lookups
 * search the registry for it and never dereference it. LoadModule opens the library, copies the
 * table, registers the record and then calls the entry; UnloadModule goes the other way once the
 * load count reaches zero. The null handle leads to the host's own record, and linked-in modules
 * share the same registry without a library handle.
 */
#include "platform/host/HostModule.h"

#include <dlfcn.h>

#include "platform/host/HostModuleInternal.h"
#include "platform/host/HostResources.h"
#include "platform/host/HostState.h"
#include "platform/host/HostTesting.h"

namespace {

// The host's own string table.
constexpr HostStringResource kHostStrings[] = {
    {kHostTextProgress, "%s#%d"},
    {kHostTextNotInteger, "Please enter an integer."},
    {kHostTextIntegerRange, "Please enter an integer between %ld and %ld."},
    {kHostTextNotNumber, "Please enter a number."},
    {kHostTextNumberRange, "Please enter a number between %g and %g."},
};

std::string& LastError() { return TheHostState().moduleError; }

// Built on first use and kept in the registry, which survives state resets, so the strings are
// filled in once.
ModuleInstance& HostRecord() {
    HostRegistry& registry = TheHostRegistry();
    if (!registry.host) {
        registry.host = std::make_unique<ModuleInstance>();
        for (const HostStringResource& s : kHostStrings) registry.host->strings[s.id] = s.text;
    }
    return *registry.host;
}

// Copies table into module; false for a malformed table.
bool CopyResources(const HostResourceTable& table, ModuleInstance& module) {
    // A false answer can leave module partly filled, since a bad dialog is found only when the
    // loop reaches it. Both callers then drop the record before it is registered.
    if (table.version != kHostResourceVersion) return false;
    if ((table.stringCount && !table.strings) || (table.dialogCount && !table.dialogs)) return false;
    for (uint32_t i = 0; i < table.stringCount; ++i)
        module.strings[table.strings[i].id] = table.strings[i].text ? table.strings[i].text : "";
    for (uint32_t i = 0; i < table.dialogCount; ++i) {
        const HostDialogResource& dialog = table.dialogs[i];
        if (dialog.controlCount && !dialog.controls) return false;
        HostDialogCopy& copy = module.dialogs[dialog.id];
        copy.caption = dialog.caption ? dialog.caption : "";
        // When a table repeats a dialog id, the copy found here already has controls; clearing
        // them lets the later template replace the earlier one instead of adding to it.
        copy.controls.clear();
        for (uint32_t k = 0; k < dialog.controlCount; ++k) {
            const HostControlResource& control = dialog.controls[k];
            copy.controls.push_back({control.kind, control.id, control.text ? control.text : "", control.style});
        }
    }
    return true;
}

HostModuleEntry EntryOf(void* handle) {
    return reinterpret_cast<HostModuleEntry>(dlsym(handle, kHostEntrySymbol));
}

// Common exit of a failed load: gives back the dlopen reference, if there is one, and keeps the
// reason for HostModuleError. A registered record must be erased before this call.
HINSTANCE Fail(void* handle, const std::string& why) {
    if (handle) dlclose(handle);
    LastError() = why;
    return nullptr;
}

}  // namespace

const ModuleInstance* FindModuleInstance(HINSTANCE instance) {
    if (!instance) return &HostRecord();
    const auto& modules = TheHostRegistry().modules;
    const auto it = modules.find(instance);
    return it == modules.end() ? nullptr : it->second.get();
}

HINSTANCE LoadModule(const char* path) {
    LastError().clear();
    if (!path || !*path) return Fail(nullptr, "no path");
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        return Fail(nullptr, why ? why : "cannot open");
    }
    HostRegistry& registry = TheHostRegistry();
    for (auto& [instance, module] : registry.modules) {
        // dlopen gives the same handle for a library that is already open and counts another
        // reference, so equal handles mean a repeated load.
        if (module->handle == handle) {
            dlclose(handle);  // the library stays open for the first load
            ++module->loads;
            return instance;
        }
    }
    auto module = std::make_unique<ModuleInstance>();
    module->path = path;
    module->handle = handle;
    module->loads = 1;
    if (const auto* table = static_cast<const HostResourceTable*>(dlsym(handle, kHostResourceSymbol))) {
        if (!CopyResources(*table, *module)) return Fail(handle, "malformed resource table");
    }
    // The record's address is the handle's value: unique while it is loaded.
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(module.get());
    // Registered before the entry runs, so that the entry can already read its strings and dialogs
    // through the instance it is given.
    registry.modules[instance] = std::move(module);
    if (HostModuleEntry entry = EntryOf(handle)) {
        if (!entry(instance, DLL_PROCESS_ATTACH, nullptr)) {
            registry.modules.erase(instance);
            return Fail(handle, "the module's entry refused to attach");
        }
    }
    return instance;
}

bool UnloadModule(HINSTANCE instance) {
    auto& modules = TheHostRegistry().modules;
    const auto it = modules.find(instance);
    if (!instance || it == modules.end()) return false;
    ModuleInstance& module = *it->second;
    // With two loads, the first call brings the count to 1 and stops here; the second brings it to
    // 0 and goes on to detach.
    if (--module.loads > 0) return true;
    void* handle = module.handle;
    if (!handle) {  // resources of a linked-in module
        modules.erase(instance);
        return true;
    }
    // The entry's code lives in the library and may look up its own resources, so it runs before
    // the record is erased and the library closed. The handle was copied out above because erasing
    // destroys the record.
    if (HostModuleEntry entry = EntryOf(handle)) entry(instance, DLL_PROCESS_DETACH, nullptr);
    modules.erase(instance);
    dlclose(handle);
    return true;
}

std::string HostModuleError() { return LastError(); }

bool HostLoadString(HINSTANCE instance, uint32_t id, std::string* text) {
    if (!text) return false;
    text->clear();
    const ModuleInstance* module = FindModuleInstance(instance);
    if (!module) return false;
    const auto it = module->strings.find(id);
    if (it == module->strings.end()) return false;
    *text = it->second;
    return true;
}

// The result points into the module's record, so it must not be used after that module is
// unloaded.
const HostDialogCopy* FindDialogTemplate(HINSTANCE instance, uint32_t id) {
    const ModuleInstance* module = FindModuleInstance(instance);
    if (!module) return nullptr;
    const auto it = module->dialogs.find(id);
    return it == module->dialogs.end() ? nullptr : &it->second;
}

// --- Linked-in modules (HostTesting.h) ---

HINSTANCE HostAddModuleResourcesForTesting(const HostResourceTable& table) {
    auto module = std::make_unique<ModuleInstance>();
    module->path = "(linked in)";
    module->loads = 1;
    if (!CopyResources(table, *module)) return nullptr;
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(module.get());
    TheHostRegistry().modules[instance] = std::move(module);
    return instance;
}
