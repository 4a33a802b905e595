// Outcode clipping of a line segment to an inclusive window, with values
// carried along each end point and interpolated linearly.
//
// Outcodes: 1 beyond the right edge, 2 before the left edge, 8 below the
// bottom edge, 4 above the top edge; a coordinate on an edge is inside and
// a NaN coordinate is outside every edge. Each pass: both codes 0 accepts;
// a shared bit, or more than kMaxClipPasses passes, rejects; an inside
// first end point is exchanged with the second (everything carried along);
// the first end point moves onto the edge of its first set bit in the order
// 2, 1, 8, 4 (only the coordinate is set when the line is parallel to that
// edge) and its code is computed again.
#pragma once

#include <cstdint>

inline constexpr uint32_t kOutRight = 1;
inline constexpr uint32_t kOutLeft = 2;
inline constexpr uint32_t kOutTop = 4;
inline constexpr uint32_t kOutBottom = 8;
inline constexpr int32_t kMaxClipPasses = 8;
// x, y, depth and two attributes of three floats.
inline constexpr int32_t kMaxClipValues = 9;

struct ClipWindow {
    float left = 0, top = 0, right = 0, bottom = 0;  // inclusive
};

// An end point: x, y, then the carried values.
struct ClipVertex {
    float v[kMaxClipValues] = {};
};

uint32_t Outcode(const ClipWindow& w, float x, float y);

struct ClipResult {
    bool accepted = false;
    int32_t passes = 0;  // end points moved
};
// Clips p-q in place; count values per end point (2 to 9) are carried.
ClipResult ClipSegment(const ClipWindow& w, ClipVertex& p, ClipVertex& q, int32_t count);
