#include "platform/host/ContextManager.h"

#include "platform/host/HostState.h"

ContextManager* ContextManager::Get() {
    static ContextManager manager;  // holds nothing: its record is in the host state
    return &manager;
}

void ContextManager::notify(long code, long argument) { TheHostState().contextNotices.emplace_back(code, argument); }

const std::vector<std::pair<long, long>>& HostContextNotices() { return TheHostState().contextNotices; }
