/*
 * Changes settings of the current port context in place, looking the context up afresh on each
 * call and answering false when what it needs is missing.
 */
#include "host/PortContextOperations.h"

#include "engine/port/PathSpec.h"

namespace {

// Null stands for both a missing context and a context without environment, so callers need one
// test.
PortEnvironment* CurrentEnvironment() {
    PortContext* context = GetCurrentPortContext();
    return context != nullptr ? context->environment : nullptr;
}

}  // namespace

bool SetPortContextIdleCallback(PortIdleCallback idle) {
    PortContext* context = GetCurrentPortContext();
    if (context == nullptr) return false;
    context->idleCallback = idle;
    return true;
}

bool SetPortEnvironmentEventCallback(PortEventCallback callback) {
    PortEnvironment* environment = CurrentEnvironment();
    if (environment == nullptr) return false;
    environment->eventCallback = callback;
    return true;
}

bool RegisterHostProgramPath(uint32_t owner) {
    if (CurrentEnvironment() == nullptr) return false;
    PathSpec program;
    program.SetInModuleFolder(nullptr);
    return PortEnvironment::AddPath(owner, kPortExecutablePathId, &program);
}
