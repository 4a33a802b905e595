// ContextManager: the host's view context, which the module tells when its
// objects changed so that the host refreshes its views; and GHelpObject, a
// help id that a class keeps.
//
// ContextManager::Get gives the one manager. notify (code, argument) is
// recorded in order for the host program and tests (HostContextNotices);
// the views it would refresh are not drawn here.
#pragma once

#include <utility>
#include <vector>

#include "platform/host/HostExport.h"
#include "platform/host/HostTypes.h"

class HOST_EXPORT ContextManager {
public:
    static ContextManager* Get();
    void notify(long code, long argument);
};

HOST_EXPORT const std::vector<std::pair<long, long>>& HostContextNotices();

class HOST_EXPORT GHelpObject {
public:
    // instance: the address of the module's instance variable (kept, as a
    // metaclass keeps it); helpId: the class's help topic.
    GHelpObject(HINSTANCE* instance, long helpId) : instance_(instance), helpId_(helpId) {}
    long GetHelpID() const { return helpId_; }
    HINSTANCE hinstance() const { return instance_ ? *instance_ : nullptr; }

private:
    HINSTANCE* instance_;
    long helpId_;
};
