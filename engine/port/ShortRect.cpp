/*
 * Converts points and rectangles between 32-bit and 16-bit coordinates and does the basic
 * rectangle arithmetic on the 32-bit form. Narrowing clamps, while moving and insetting wrap
 * around. Functions that write through a pointer accept null; most then do nothing, but
 * PointToShort and SectRect still return their answer. No function puts swapped edges in order, so
 * a rectangle may be inverted, and EmptyRect counts that as empty.
 */
#include "engine/port/ShortRect.h"

#include <algorithm>

namespace {

// Storage puts the vertical element first, while SetPoint, SetRect, OffsetRect and InsetRect take
// the horizontal argument first; these indexes keep the two orders apart.
enum { kTop = 0, kLeft = 1, kBottom = 2, kRight = 3 };
enum { kVertical = 0, kHorizontal = 1 };

// 40000 becomes 32767, where a bare cast would wrap to -25536 and throw the edge to the other
// side.
int16_t Clamp16(int32_t value) { return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX)); }

bool Fits16(int32_t value) { return value >= INT16_MIN && value <= INT16_MAX; }

// Additions wrap as the 32-bit toolbox arithmetic did, without overflow.
int32_t Add32(int32_t a, int32_t b) {
    // Signed overflow is undefined in C++, so the sum is made unsigned: INT32_MAX + 1 comes out as
    // INT32_MIN.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace

void ClampRectToShort(const LongRect& rect, ShortRect* out) {
    if (!out) return;
    for (int i = 0; i < 4; ++i) out->v[i] = Clamp16(rect.v[i]);
}

void ShortRectToWide(const ShortRect& rect, LongRect* out) {
    if (!out) return;
    for (int i = 0; i < 4; ++i) out->v[i] = rect.v[i];
}

int16_t PointToShort(const LongPoint& point, ShortPoint* out) {
    ShortPoint clamped;
    for (int i = 0; i < 2; ++i) clamped.v[i] = Clamp16(point.v[i]);
    if (out) *out = clamped;
    return clamped.v[0];
}

void PointFromLong(int32_t value, LongPoint* out) {
    if (!out) return;
    uint32_t bits = static_cast<uint32_t>(value);
    // The int16_t cast restores the sign: 0xFFFF0005 gives 5 and -1.
    out->v[0] = static_cast<int16_t>(bits & 0xFFFFu);
    out->v[1] = static_cast<int16_t>(bits >> 16);
}

bool PointFitsShort(const LongPoint& point) { return Fits16(point.v[0]) && Fits16(point.v[1]); }

bool RectFitsShort(const LongRect& rect) {
    return Fits16(rect.v[0]) && Fits16(rect.v[1]) && Fits16(rect.v[2]) && Fits16(rect.v[3]);
}

void SetPoint(LongPoint* point, int32_t horizontal, int32_t vertical) {
    if (!point) return;
    point->v[kHorizontal] = horizontal;
    point->v[kVertical] = vertical;
}

void AddPoint(const LongPoint& source, LongPoint* destination) {
    if (!destination) return;
    for (int i = 0; i < 2; ++i) destination->v[i] = Add32(destination->v[i], source.v[i]);
}

void SetRect(LongRect* rect, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!rect) return;
    rect->v[kLeft] = left;
    rect->v[kTop] = top;
    rect->v[kRight] = right;
    rect->v[kBottom] = bottom;
}

void OffsetRect(LongRect* rect, int32_t dh, int32_t dv) {
    if (!rect) return;
    rect->v[kLeft] = Add32(rect->v[kLeft], dh);
    rect->v[kRight] = Add32(rect->v[kRight], dh);
    rect->v[kTop] = Add32(rect->v[kTop], dv);
    rect->v[kBottom] = Add32(rect->v[kBottom], dv);
}

void InsetRect(LongRect* rect, int32_t dh, int32_t dv) {
    if (!rect) return;
    rect->v[kLeft] = Add32(rect->v[kLeft], dh);
    // Negated as unsigned because -INT32_MIN does not fit an int32_t. Nothing stops the edges
    // crossing: 0..10 inset by 6 becomes 6..4, which is empty.
    rect->v[kRight] = Add32(rect->v[kRight], static_cast<int32_t>(0u - static_cast<uint32_t>(dh)));
    rect->v[kTop] = Add32(rect->v[kTop], dv);
    rect->v[kBottom] = Add32(rect->v[kBottom], static_cast<int32_t>(0u - static_cast<uint32_t>(dv)));
}

// The result is built in r, so out may be one of the inputs. It is written even when nothing
// overlaps: 0..10 and 20..30 give the inverted span 20..10, and the return value is false.
bool SectRect(const LongRect& a, const LongRect& b, LongRect* out) {
    LongRect r;
    r.v[kTop] = std::max(a.v[kTop], b.v[kTop]);
    r.v[kLeft] = std::max(a.v[kLeft], b.v[kLeft]);
    r.v[kBottom] = std::min(a.v[kBottom], b.v[kBottom]);
    r.v[kRight] = std::min(a.v[kRight], b.v[kRight]);
    if (out) *out = r;
    return !EmptyRect(r);
}

// Empty inputs are not skipped: joining an all-zero rectangle with 10,10,20,20 stretches the
// result to 0,0,20,20.
void UnionRect(const LongRect& a, const LongRect& b, LongRect* out) {
    if (!out) return;
    LongRect r;
    r.v[kTop] = std::min(a.v[kTop], b.v[kTop]);
    r.v[kLeft] = std::min(a.v[kLeft], b.v[kLeft]);
    r.v[kBottom] = std::max(a.v[kBottom], b.v[kBottom]);
    r.v[kRight] = std::max(a.v[kRight], b.v[kRight]);
    *out = r;
}

// Corners may come in either order. Two points sharing a row or column give a rectangle that
// EmptyRect calls empty.
void PointsToRect(const LongPoint& a, const LongPoint& b, LongRect* out) {
    if (!out) return;
    out->v[kTop] = std::min(a.v[kVertical], b.v[kVertical]);
    out->v[kBottom] = std::max(a.v[kVertical], b.v[kVertical]);
    out->v[kLeft] = std::min(a.v[kHorizontal], b.v[kHorizontal]);
    out->v[kRight] = std::max(a.v[kHorizontal], b.v[kHorizontal]);
}

bool EqualRect(const LongRect& a, const LongRect& b) {
    return a.v[0] == b.v[0] && a.v[1] == b.v[1] && a.v[2] == b.v[2] && a.v[3] == b.v[3];
}

bool EmptyRect(const LongRect& rect) { return rect.v[kTop] >= rect.v[kBottom] || rect.v[kLeft] >= rect.v[kRight]; }
