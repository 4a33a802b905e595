// The one place where a C++ exception becomes a status: an edge that no
// exception may cross (the engine's boundary with the host, the plug-in
// interface) runs its work through CatchAsStatus.
#pragma once

#include <cstdint>

// Runs work (returning an int32_t status); any exception gives status.
template <class Work>
int32_t CatchAsStatus(int32_t status, Work&& work) noexcept {
    try {
        return work();
    } catch (...) {
        return status;
    }
}
