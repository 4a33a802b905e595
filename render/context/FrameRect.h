// Rectangle arithmetic of the frame: zoom scaling held to the 32-bit range,
// intersection and moves.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/port/PortRect.h"

// v x factor truncated, held to the 32-bit range (NaN gives 0).
inline int32_t ScaledCoordinate(int32_t v, float factor) {
    const double scaled = static_cast<double>(v) * static_cast<double>(factor);
    if (!(scaled > -2147483648.0)) return scaled < 0.0 ? INT32_MIN : 0;
    return scaled < 2147483647.0 ? static_cast<int32_t>(scaled) : INT32_MAX;
}

inline PortRect ScaledRect(const PortRect& r, float factor) {
    return PortRect{ScaledCoordinate(r.left, factor), ScaledCoordinate(r.top, factor),
                    ScaledCoordinate(r.right, factor), ScaledCoordinate(r.bottom, factor)};
}

inline PortRect Intersection(const PortRect& a, const PortRect& b) {
    return PortRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
}

inline PortRect Moved(const PortRect& r, int32_t dx, int32_t dy) {
    return PortRect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}
