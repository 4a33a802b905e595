#include "host/EngineBoundary.h"
#include "host/KimbrelCommands.h"
#include "host/ModuleInstance.h"
#include "platform/host/HostExport.h"
#include "platform/host/HostResources.h"

HINSTANCE gVorizModuleInstance = nullptr;

HINSTANCE VorizModuleInstance() { return gVorizModuleInstance; }

extern "C" HOST_EXPORT int32_t DllMain(HINSTANCE instance, uint32_t reason, void*) {
    // Inside the boundary like every entry; the answer is 1 for every reason.
    // Attaching places the module's bitmap among its resources; detaching
    // deletes the bitmap the creation command holds.
    CatchEngineExceptions([&] {
        if (reason == DLL_PROCESS_ATTACH) {
            gVorizModuleInstance = instance;
            Voriz::AddCommandBitmap(instance);
        } else if (reason == DLL_PROCESS_DETACH) {
            Voriz::RemoveCommandBitmap(instance);
        }
    });
    return 1;
}
