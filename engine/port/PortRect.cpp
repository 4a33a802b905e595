/*
 * Does the port's rectangle and point arithmetic, with no state beyond the caller's own records.
 * Differences are taken in 64 bits and brought back to 32 by clamping for edges and by wrapping
 * for moved points. Clipping and subtraction both rest on one intersection helper that lets edges
 * cross when nothing overlaps, which the emptiness test then recognizes. Mapping between frames
 * clips the source first and the destination second, each time letting the other rectangle follow
 * in proportion.
 */
#include "engine/port/PortRect.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kDegreesPerRadian = 57.29577951;
constexpr double kRadiansPerDegree = 0.017453292;
constexpr double kFullTurn = 360.0;
constexpr double kHalfTurn = 180.0;

int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// Truncates toward zero, clamped well inside the 64-bit range.
int64_t TruncateClamped(double value) {
    // Converting a double outside the 64-bit range is undefined. This limit also leaves headroom
    // for the callers, which add a 32-bit coordinate to the result.
    constexpr double kLimit = 4.0e18;
    // std::clamp would pass a NaN through to the cast, so it is caught first.
    if (std::isnan(value)) return 0;
    return static_cast<int64_t>(std::clamp(value, -kLimit, kLimit));
}

int32_t Clamp32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Rectangles apart give crossed edges: spans 0 to 10 and 20 to 30 yield left 20 and right 10,
// which IsEmpty reports as empty.
PortRect Intersect(const PortRect& a, const PortRect& b) {
    return PortRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
}

struct Sizes {
    int64_t width;
    int64_t height;
};

// A width can reach 2^32 - 1, too much for 32 bits, and is negative when the edges are crossed.
Sizes SizeOf(const PortRect& r) { return Sizes{int64_t{r.right} - r.left, int64_t{r.bottom} - r.top}; }

// Moves each edge of follower by the movement of the matching edge from
// before to after, scaled by followerSize / leaderSize (unscaled when the
// sizes are equal).
void Follow(const PortRect& before, const PortRect& after, Sizes leaderSize, Sizes followerSize,
            PortRect* follower) {
    const bool same = leaderSize.width == followerSize.width && leaderSize.height == followerSize.height;
    auto move = [&](int32_t from, int32_t to, int64_t leader, int64_t followerExtent) -> int64_t {
        const int64_t delta = int64_t{to} - from;
        // Equal sizes skip the floating-point path, so an unscaled copy moves by exact whole
        // pixels.
        if (same || delta == 0) return delta;
        // A leader without extent has no ratio; the follower's edge stays put instead of dividing
        // by zero.
        if (leader == 0) return 0;
        // If the leader is 100 wide and the follower 200, an edge moved by 10 moves its
        // counterpart by 20. Fractions are dropped toward zero.
        return TruncateClamped(static_cast<double>(delta) * static_cast<double>(followerExtent) /
                               static_cast<double>(leader));
    };
    follower->left = Clamp32(follower->left + move(before.left, after.left, leaderSize.width, followerSize.width));
    follower->right =
        Clamp32(follower->right + move(before.right, after.right, leaderSize.width, followerSize.width));
    follower->top = Clamp32(follower->top + move(before.top, after.top, leaderSize.height, followerSize.height));
    follower->bottom =
        Clamp32(follower->bottom + move(before.bottom, after.bottom, leaderSize.height, followerSize.height));
}

}  // namespace

bool PortPoint::Equals(const PortPoint* other) const { return other && other->x == x && other->y == y; }

double PortPoint::Distance(const PortPoint* other) const {
    if (!other) return 0.0;
    // Widened before subtracting, since two 32-bit coordinates can lie further apart than 32 bits
    // hold.
    const double dx = static_cast<double>(int64_t{x} - other->x);
    const double dy = static_cast<double>(int64_t{y} - other->y);
    return std::sqrt(dx * dx + dy * dy);
}

double PortPoint::AngleTo(const PortPoint* other) const {
    if (!other) return 0.0;
    const double dx = static_cast<double>(int64_t{x} - other->x);
    const double dy = static_cast<double>(int64_t{y} - other->y);
    // The differences run from other to this point, hence the half turn. For a point to the right,
    // dx is negative and dy 0, atan2 gives a half turn, and 360 - (180 + 180) is about 0. Two
    // equal points give 180.
    return kFullTurn - (std::atan2(dy, dx) * kDegreesPerRadian + kHalfTurn);
}

// The y step is added, so positive angles turn toward larger y, opposite to AngleTo; an angle from
// there has to be negated to head for the same point. Angle 60 with distance 7 moves x by 3 and y
// by 6.
void PortPoint::Offset(float angle, int32_t distance) {
    const double radians = static_cast<double>(angle) * kRadiansPerDegree;
    x = Wrap(int64_t{x} + TruncateClamped(std::cos(radians) * distance));
    y = Wrap(int64_t{y} + TruncateClamped(std::sin(radians) * distance));
}

bool MapRectBetweenFrames(const PortRect* sourceBounds, const PortRect* destinationBounds, PortRect* src,
                          PortRect* dst) {
    if (!sourceBounds || !destinationBounds || !src || !dst) return false;
    // Both sizes are taken before any clipping, so the two passes scale by the same original
    // ratio.
    const Sizes srcSize = SizeOf(*src);
    const Sizes dstSize = SizeOf(*dst);

    const PortRect clippedSrc = Intersect(*src, *sourceBounds);
    if (clippedSrc.IsEmpty()) return false;
    if (clippedSrc != *src) {
        // Example: src 0 to 100 and dst 0 to 200 wide; source bounds starting at 10 move src's
        // left to 10 and dst's left to 20.
        Follow(*src, clippedSrc, srcSize, dstSize, dst);
        *src = clippedSrc;
    }

    const PortRect clippedDst = Intersect(*dst, *destinationBounds);
    if (clippedDst.IsEmpty()) return false;
    if (clippedDst == *dst) return true;
    // The roles are reversed now: if dst's right is then cut from 200 to 150, src's right goes
    // back by 50 * 100 / 200 = 25. *dst must still hold its old edges here, as they are the
    // starting point of the move.
    Follow(*dst, clippedDst, dstSize, srcSize, src);
    // Moving src's edges may leave nothing inside its bounds, so it is tested again before the
    // clipped destination is stored.
    if (Intersect(*src, *sourceBounds).IsEmpty()) return false;
    *dst = clippedDst;
    return true;
}

int32_t PortSubtractRect(const PortRect* a, const PortRect* b, PortRect out[kPortSubtractRectPieces]) {
    if (!a || !out) return 0;
    // An empty a ends here too and is answered as one piece, itself empty.
    if (!b || Intersect(*a, *b).IsEmpty()) {
        out[0] = *a;
        return 1;
    }
    const int32_t innerLeft = std::max(b->left, a->left);
    const int32_t innerRight = std::min(b->right, a->right);
    // The side strips take the full height and the other two only the middle column, so no pieces
    // overlap. For a = {0, 0, 10, 10} and b = {3, 4, 6, 20} they are {0, 0, 3, 10}, {6, 0, 10,
    // 10}, {3, 0, 6, 4} and an empty one below, so 3 are written. Building them locally first lets
    // out share storage with a or b.
    const PortRect pieces[kPortSubtractRectPieces] = {
        {a->left, a->top, innerLeft, a->bottom},
        {innerRight, a->top, a->right, a->bottom},
        {innerLeft, a->top, innerRight, std::max(b->top, a->top)},
        {innerLeft, std::min(b->bottom, a->bottom), innerRight, a->bottom},
    };
    int32_t count = 0;
    for (const PortRect& piece : pieces)
        if (!piece.IsEmpty()) out[count++] = piece;
    return count;
}

PortPoint* PortPoint::Copy(PortPoint* destination, const PortPoint* source) {
    if (!destination || !source) return nullptr;
    *destination = *source;
    return destination;
}

uint64_t PortPoint::Load(const PortPoint* point) {
    if (!point) return 0;
    // The cast to unsigned keeps a negative x from spreading its sign into the half of y: x = -1,
    // y = 2 gives 0x00000002FFFFFFFF.
    return (uint64_t{static_cast<uint32_t>(point->y)} << 32) | static_cast<uint32_t>(point->x);
}

PortRect* PortRect::Set(PortRect* rect, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!rect) return nullptr;
    *rect = PortRect{left, top, right, bottom};
    return rect;
}

PortRect* PortRect::SetFromPoints(PortRect* rect, const PortPoint* a, const PortPoint* b) {
    if (!rect || !a || !b) return nullptr;
    *rect = PortRect{std::min(a->x, b->x), std::min(a->y, b->y), std::max(a->x, b->x), std::max(a->y, b->y)};
    return rect;
}

PortRect* PortRect::Copy(PortRect* destination, const PortRect* source) {
    if (!destination || !source) return nullptr;
    *destination = *source;
    return destination;
}

PortRect* PortRect::Assign(PortRect* destination, const PortRect* source) { return Copy(destination, source); }

bool PortRect::GetCorners(const PortRect* rect, PortPoint* topLeft, PortPoint* bottomRight) {
    if (!rect) return false;
    if (topLeft) *topLeft = PortPoint{rect->left, rect->top};
    // Right and bottom are exclusive, so this corner lies just outside the area covered.
    if (bottomRight) *bottomRight = PortPoint{rect->right, rect->bottom};
    return true;
}

bool PortRect::IntersectRects(const PortRect* a, const PortRect* b, PortRect* out) {
    if (!a || !b) return false;
    // Touching edges do not overlap: a right of 10 against a left of 10 answers false.
    if (!out) return !(a->left >= b->right || b->left >= a->right || a->top >= b->bottom || b->top >= a->bottom);
    *out = Intersect(*a, *b);
    // The result is stored even when it is empty, possibly with crossed edges, so callers should
    // go by the answer before using it.
    return !out->IsEmpty();
}

void PortRect::Normalize() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
}
