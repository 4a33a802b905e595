/*
 * Cuts lines to a rectangle for the line rasteriser. Its methods pack each end point with its
 * attributes into a ClipVertex, choose a window, run ClipSegment and copy the values back only
 * when the line is accepted, so a rejected line leaves the caller's values as they were. While
 * pickFlag is set they pass the line to PickLine instead and return false, the same answer as for
 * a line outside.
 */
#include "render/pipeline/LineClipper.h"

#include <algorithm>
#include <utility>

#include "render/context/RenderState.h"
#include "render/raster/LineRasterizer.h"

uint32_t Outcode(const ClipWindow& w, float x, float y) {
    // Written so that a NaN fails every test.
    uint32_t code = 0;
    // y grows downward here, so the bottom edge is the larger value. A NaN x sets both the left
    // and the right bit.
    if (!(x <= w.right)) code |= kOutRight;
    if (!(x >= w.left)) code |= kOutLeft;
    if (!(y <= w.bottom)) code |= kOutBottom;
    if (!(y >= w.top)) code |= kOutTop;
    return code;
}

namespace {

// Moves p onto the line axis = edge, interpolating every other value
// toward q.
void MoveOntoEdge(ClipVertex& p, const ClipVertex& q, int32_t axis, float edge, int32_t count) {
    // With p at x = -10, q at 30 and the edge at 0, t is 10 / 40 = 0.25, so a value running from 0
    // to 8 becomes 2.
    const float span = q.v[axis] - p.v[axis];
    if (span != 0.0f) {
        const float t = (edge - p.v[axis]) / span;
        for (int32_t i = 0; i < count; ++i)
            if (i != axis) p.v[i] += (q.v[i] - p.v[i]) * t;
    }
    // Assigned, not interpolated, so that rounding cannot leave the point just outside the edge it
    // was moved to.
    p.v[axis] = edge;
}

}  // namespace

ClipResult ClipSegment(const ClipWindow& w, ClipVertex& p, ClipVertex& q, int32_t count) {
    // x and y are needed at the least, and ClipVertex has no room beyond the upper limit.
    count = std::clamp(count, 2, kMaxClipValues);
    ClipResult result;
    uint32_t cp = Outcode(w, p.v[0], p.v[1]);
    uint32_t cq = Outcode(w, q.v[0], q.v[1]);
    for (;;) {
        if ((cp | cq) == 0) {
            result.accepted = true;
            return result;
        }
        // A shared bit means that both ends lie beyond the same edge. The pass limit guarantees
        // that the loop ends.
        if ((cp & cq) != 0 || result.passes >= kMaxClipPasses) return result;
        // At least one code is set here, so after the exchange p is the outside end. The exchange
        // is not undone: an accepted segment can come back reversed, with its attributes still at
        // the right ends.
        if (cp == 0) {
            std::swap(p, q);
            std::swap(cp, cq);
        }
        // One edge per pass: a point beyond both the left and the top edge may need two.
        if (cp & kOutLeft)
            MoveOntoEdge(p, q, 0, w.left, count);
        else if (cp & kOutRight)
            MoveOntoEdge(p, q, 0, w.right, count);
        else if (cp & kOutBottom)
            MoveOntoEdge(p, q, 1, w.bottom, count);
        else
            MoveOntoEdge(p, q, 1, w.top, count);
        cp = Outcode(w, p.v[0], p.v[1]);
        ++result.passes;
    }
}

// The line rasteriser's clippers.

namespace {

ClipWindow LineWindowOf(float left, float top, float right, float bottom) { return {left, top, right, bottom}; }

// The inset window of the depth lines: one pixel in from the target's left
// and top, two from its right and bottom, so that the second pixel of a
// smooth depth line stays inside the buffer.
ClipWindow InsetWindow(const LineRasterizer& r) {
    const PortRect d = r.DrawableRect();
    // A 640 x 480 target that is drawable throughout gives 1 to 638 by 1 to 478. Without a target
    // the right edge is at most -2, left of the left edge, so every line is rejected.
    const int32_t width = r.target ? r.target->width : 0, height = r.target ? r.target->height : 0;
    return LineWindowOf(static_cast<float>(std::max(d.left, 1)), static_cast<float>(std::max(d.top, 1)),
                        static_cast<float>(std::min(d.right, width - 2)),
                        static_cast<float>(std::min(d.bottom, height - 2)));
}

ClipWindow ExactWindow(const LineRasterizer& r) {
    const PortRect d = r.DrawableRect();
    return LineWindowOf(static_cast<float>(d.left), static_cast<float>(d.top), static_cast<float>(d.right),
                        static_cast<float>(d.bottom));
}

// Reading clears the flag, so a request for the exact window holds for a single line.
uint8_t TakeExactClipFlag() {
    uint8_t& flag = CurrentRenderState().ExactClipFlag;
    const uint8_t value = flag;
    flag = 0;
    return value;
}

}  // namespace

// Hands over one point of the part inside clipRect. After an exchange in ClipSegment it may belong
// to either end of the line.
void LineRasterizer::PickLine(float x1, float y1, float z1, float x2, float y2, float z2) {
    ClipVertex p{{x1, y1, z1}}, q{{x2, y2, z2}};
    const ClipWindow w = LineWindowOf(static_cast<float>(clipRect.left), static_cast<float>(clipRect.top),
                                      static_cast<float>(clipRect.right), static_cast<float>(clipRect.bottom));
    if (!ClipSegment(w, p, q, 3).accepted) return;
    DrawPointPick(p.v[0], p.v[1], p.v[2]);
}

bool LineRasterizer::ClipLine2D(float* x1, float* y1, float* x2, float* y2) {
    if (pickFlag) {
        PickLine(*x1, *y1, 0.0f, *x2, *y2, 0.0f);
        return false;
    }
    const PortRect d = DrawableRect();
    // One pixel wider on every side, so an accepted end can lie a pixel outside the drawable
    // rectangle.
    const ClipWindow w = LineWindowOf(static_cast<float>(d.left) - 1.0f, static_cast<float>(d.top) - 1.0f,
                                      static_cast<float>(d.right) + 1.0f, static_cast<float>(d.bottom) + 1.0f);
    ClipVertex p{{*x1, *y1}}, q{{*x2, *y2}};
    if (!ClipSegment(w, p, q, 2).accepted) return false;
    *x1 = p.v[0];
    *y1 = p.v[1];
    *x2 = q.v[0];
    *y2 = q.v[1];
    return true;
}

bool LineRasterizer::ClipLine3D(float* p1, float* p2) {
    // The flag is read and cleared, but a depth line always keeps to the
    // inset window: its walkers make no column test.
    TakeExactClipFlag();
    if (pickFlag) {
        PickLine(p1[0], p1[1], p1[2], p2[0], p2[1], p2[2]);
        return false;
    }
    ClipVertex p{{p1[0], p1[1], p1[2]}}, q{{p2[0], p2[1], p2[2]}};
    if (!ClipSegment(InsetWindow(*this), p, q, 3).accepted) return false;
    std::copy_n(p.v, 3, p1);
    std::copy_n(q.v, 3, p2);
    return true;
}

bool LineRasterizer::ClipLineAttr(float* p1, float* p2, float* a1, float* a2, float* b1, float* b2) {
    // Taken before the pick test, so that a picked line uses up the flag too and does not pass it
    // on to the next line.
    const uint8_t exact = TakeExactClipFlag();
    if (pickFlag) {
        PickLine(p1[0], p1[1], p1[2], p2[0], p2[1], p2[2]);
        return false;
    }
    // The second attribute is carried only when both ends supply it. Values 0 to 2 are the
    // position, 3 to 5 the first attribute and 6 to 8 the second.
    const bool carryB = b1 != nullptr && b2 != nullptr;
    ClipVertex p{{p1[0], p1[1], p1[2], a1[0], a1[1], a1[2]}}, q{{p2[0], p2[1], p2[2], a2[0], a2[1], a2[2]}};
    if (carryB) {
        std::copy_n(b1, 3, p.v + 6);
        std::copy_n(b2, 3, q.v + 6);
    }
    const ClipWindow w = exact ? ExactWindow(*this) : InsetWindow(*this);
    if (!ClipSegment(w, p, q, carryB ? 9 : 6).accepted) return false;
    std::copy_n(p.v, 3, p1);
    std::copy_n(q.v, 3, p2);
    std::copy_n(p.v + 3, 3, a1);
    std::copy_n(q.v + 3, 3, a2);
    if (carryB) {
        std::copy_n(p.v + 6, 3, b1);
        std::copy_n(q.v + 6, 3, b2);
    }
    return true;
}
