// 16-bit rectangles and points and the toolbox's rectangle arithmetic.
//
// A ShortRect keeps four signed 16-bit coordinates in the order of the
// 32-bit rectangle it is converted from or to; a ShortPoint two. The
// arithmetic below reads a rectangle's elements 0 to 3 as top, left, bottom,
// right and a point's elements 0 and 1 as vertical, horizontal (the
// toolbox's order).
#pragma once

#include <cstdint>

struct ShortRect {
    int16_t v[4] = {};
};
struct ShortPoint {
    int16_t v[2] = {};
};
struct LongRect {
    int32_t v[4] = {};
};
struct LongPoint {
    int32_t v[2] = {};
};

// Each coordinate clamped to -32768..32767.
void ClampRectToShort(const LongRect& rect, ShortRect* out);
// Each coordinate sign-extended.
void ShortRectToWide(const ShortRect& rect, LongRect* out);
// Each coordinate clamped; returns the clamped element 0.
int16_t PointToShort(const LongPoint& point, ShortPoint* out);
// Element 0 = the low 16 bits, element 1 = the high 16 bits, sign-extended.
void PointFromLong(int32_t value, LongPoint* out);
bool PointFitsShort(const LongPoint& point);
bool RectFitsShort(const LongRect& rect);

void SetPoint(LongPoint* point, int32_t horizontal, int32_t vertical);
// destination += source, element by element.
void AddPoint(const LongPoint& source, LongPoint* destination);
void SetRect(LongRect* rect, int32_t left, int32_t top, int32_t right, int32_t bottom);
void OffsetRect(LongRect* rect, int32_t dh, int32_t dv);
void InsetRect(LongRect* rect, int32_t dh, int32_t dv);
// out = the intersection; true when it is not empty.
bool SectRect(const LongRect& a, const LongRect& b, LongRect* out);
void UnionRect(const LongRect& a, const LongRect& b, LongRect* out);
// The smallest rectangle holding both points.
void PointsToRect(const LongPoint& a, const LongPoint& b, LongRect* out);
bool EqualRect(const LongRect& a, const LongRect& b);
// top >= bottom or left >= right.
bool EmptyRect(const LongRect& rect);
