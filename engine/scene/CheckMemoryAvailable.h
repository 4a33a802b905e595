// CheckMemoryAvailable: whether an operation that needs bytes more may start.
#pragma once

#include <cstdint>

inline constexpr int16_t kLowMemoryAlertId = 141;

// True when bytes can still be allocated above the engine's reserve;
// otherwise raises alert 141 (severity 2) through the message sink and
// returns false.
bool CheckMemoryAvailable(int32_t bytes);
