// The boundary between the host side and the engine: no C++ exception
// crosses it. An exception raised while the host side works in the engine
// becomes the status kEngineExceptionStatus.
#pragma once

#include <cstdint>

inline constexpr int32_t kEngineExceptionStatus = -1024;
// A missing object or a bad argument.
inline constexpr int32_t kHostRefused = -1;

// Runs work (returning an int32_t status); an exception gives
// kEngineExceptionStatus.
template <class Work>
int32_t CatchEngineExceptions(Work&& work) noexcept {
    try {
        return work();
    } catch (...) {
        return kEngineExceptionStatus;
    }
}
