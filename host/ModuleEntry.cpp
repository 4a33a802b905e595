#include "host/EngineBoundary.h"
#include "host/ModuleInstance.h"
#include "platform/host/HostExport.h"
#include "platform/host/HostResources.h"

HINSTANCE gVorizModuleInstance = nullptr;

HINSTANCE VorizModuleInstance() { return gVorizModuleInstance; }

extern "C" HOST_EXPORT int32_t DllMain(HINSTANCE instance, uint32_t reason, void*) {
    // Inside the boundary like every entry; the answer is 1 for every reason.
    CatchEngineExceptions([&] {
        if (reason == DLL_PROCESS_ATTACH) gVorizModuleInstance = instance;
        return 0;
    });
    return 1;
}
