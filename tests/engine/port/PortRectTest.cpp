/*
 * Checks the port's rectangle and point arithmetic and its screen rectangle, mostly through tables
 * of inputs and expected results. Rectangles are left, top, right, bottom with y growing downward,
 * and the right and bottom edges lie outside the area, so rectangles that merely touch share
 * nothing. Besides ordinary values the tables cover empty results, null arguments and coordinates
 * at the 32-bit limits. The rectangle and point tests need no set-up, while the screen test resets
 * the process state around itself.
 */
#include "engine/port/PortRect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/ProcessState.h"
#include "engine/port/PortScreen.h"
#include "platform/win32/Win32Screen.h"
#include "platform/win32/Win32ScreenTesting.h"

namespace {

// Text makes a failed comparison readable. The order is left, top, right, bottom, unlike the
// toolbox rectangles, which are printed top first elsewhere in these tests.
std::string Text(const PortRect& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

TEST(PortRect, MapRectBetweenFramesClipsBothSides) {
    struct Case {
        const char* label;
        PortRect sourceBounds, destinationBounds, src, dst;
        bool result;
        PortRect srcAfter, dstAfter;
    };
    const PortRect big{-1000, -1000, 1000, 1000};
    // A cut on one side moves the other side's edge by the cut times the ratio of the sizes. With
    // source 0 to 100 on destination 0 to 200, cutting 50 from the source moves the destination by
    // 100. With source 0 to 10 on destination -50 to 50, cutting 50 from the destination moves the
    // source by 5. For the shrinking case, 1 x 2 / 3 truncates to 0, so the destination does not
    // move.
    const Case cases[] = {
        {"nothing to clip", big, big, {0, 0, 10, 10}, {5, 5, 15, 15}, true, {0, 0, 10, 10}, {5, 5, 15, 15}},
        {"source clipped, stretched destination follows", {50, 0, 100, 100}, big, {0, 0, 100, 100},
         {0, 0, 200, 200}, true, {50, 0, 100, 100}, {100, 0, 200, 200}},
        {"source clipped, same size: edges move alike", {10, 20, 100, 100}, big, {0, 0, 50, 50},
         {100, 100, 150, 150}, true, {10, 20, 50, 50}, {110, 120, 150, 150}},
        {"destination clipped, source follows", big, {0, 0, 100, 100}, {0, 0, 10, 10}, {-50, 0, 50, 100}, true,
         {5, 0, 10, 10}, {0, 0, 50, 100}},
        {"shrinking scale truncates toward zero", {1, 0, 3, 3}, big, {0, 0, 3, 3}, {0, 0, 2, 2}, true,
         {1, 0, 3, 3}, {0, 0, 2, 2}},
        {"source outside its bounds", {0, 0, 10, 10}, big, {20, 20, 30, 30}, {0, 0, 10, 10}, false, {}, {}},
        {"destination outside its bounds", big, {0, 0, 10, 10}, {0, 0, 10, 10}, {20, 20, 30, 30}, false, {}, {}},
        {"destination clipped on two sides, stretched source follows", big, {0, 0, 150, 50}, {0, 0, 100, 100},
         {0, 0, 200, 200}, true, {0, 0, 75, 25}, {0, 0, 150, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The function clips both rectangles in place, so it gets copies and the table stays
        // constant.
        PortRect src = c.src, dst = c.dst;
        EXPECT_EQ(MapRectBetweenFrames(&c.sourceBounds, &c.destinationBounds, &src, &dst), c.result);
        // After a false result the contents of the two rectangles are left unchecked, so callers
        // have no tested promise about them.
        if (c.result) {
            EXPECT_EQ(Text(src), Text(c.srcAfter));
            EXPECT_EQ(Text(dst), Text(c.dstAfter));
        }
    }
    PortRect r;
    EXPECT_FALSE(MapRectBetweenFrames(nullptr, &big, &r, &r));
}

TEST(PortRect, IntersectRectsTestsOverlapOrStoresTheCommonPart) {
    struct Case {
        const char* label;
        PortRect a, b;
        bool overlap;    // without an output
        bool nonEmpty;   // with one
        PortRect common;
    };
    // The common part takes the larger left and top and the smaller right and bottom. It is stored
    // even when nothing is shared, so it may come out inverted: the rectangles that lie apart give
    // (5,5,2,2).
    const Case cases[] = {
        {"overlapping", {0, 0, 10, 10}, {5, 2, 20, 8}, true, true, {5, 2, 10, 8}},
        {"b inside a", {0, 0, 10, 10}, {3, 3, 4, 4}, true, true, {3, 3, 4, 4}},
        {"touching edges do not overlap", {0, 0, 10, 10}, {10, 0, 20, 10}, false, false, {10, 0, 10, 10}},
        {"b above a", {0, 5, 10, 10}, {0, 0, 10, 5}, false, false, {0, 5, 10, 5}},
        {"apart", {0, 0, 2, 2}, {5, 5, 9, 9}, false, false, {5, 5, 2, 2}},
        // The overlap test only compares opposite edges: an empty a inside b passes it.
        {"empty a inside b", {5, 5, 5, 5}, {0, 0, 10, 10}, true, false, {5, 5, 5, 5}},
        {"extreme coordinates", {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {-1, -1, 1, 1}, true, true,
         {-1, -1, 1, 1}},
    };
    for (const Case& c : cases) {
        // The same pair runs through both forms, because the result means different things:
        // without an output it is the edge test, with one it tells whether the stored part has an
        // area.
        EXPECT_EQ(PortRect::IntersectRects(&c.a, &c.b, nullptr), c.overlap) << c.label;
        PortRect out{};
        EXPECT_EQ(PortRect::IntersectRects(&c.a, &c.b, &out), c.nonEmpty) << c.label;
        EXPECT_EQ(out, c.common) << c.label << ": " << Text(out);
    }
    const PortRect a{0, 0, 1, 1};
    PortRect out{7, 7, 7, 7};
    EXPECT_FALSE(PortRect::IntersectRects(&a, nullptr, &out));
    EXPECT_FALSE(PortRect::IntersectRects(nullptr, &a, &out));
    EXPECT_EQ(out, (PortRect{7, 7, 7, 7})) << "untouched";
}

TEST(PortRect, SubtractGivesThePiecesOutside) {
    struct Case {
        const char* label;
        PortRect a, b;
        bool nullB;
        std::vector<PortRect> pieces;
    };
    const PortRect a{0, 0, 10, 10};
    // The order of the pieces is fixed: left and right strips over the full height, then the parts
    // above and below, limited to the columns of b. For the hole the areas are 20 + 50 + 9 + 12 =
    // 91, which is 100 less the 3 x 3 hole, so the pieces do not overlap.
    const Case cases[] = {
        {"itself", a, a, false, {}},
        {"no overlap: a copy", a, {20, 20, 30, 30}, false, {a}},
        {"null: a copy", a, {}, true, {a}},
        {"a hole: four pieces", a, {2, 3, 5, 6}, false,
         {{0, 0, 2, 10}, {5, 0, 10, 10}, {2, 0, 5, 3}, {2, 6, 5, 10}}},
        {"left half", a, {-5, -5, 5, 15}, false, {{5, 0, 10, 10}}},
        {"bottom strip", a, {0, 8, 10, 20}, false, {{0, 0, 10, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PortRect out[kPortSubtractRectPieces];
        const int32_t n = PortSubtractRect(&c.a, c.nullB ? nullptr : &c.b, out);
        ASSERT_EQ(n, static_cast<int32_t>(c.pieces.size()));
        for (int32_t i = 0; i < n; ++i) EXPECT_EQ(Text(out[i]), Text(c.pieces[static_cast<size_t>(i)])) << i;
    }
    // With a null first rectangle the result is 0 before the output is needed, so a null output is
    // accepted here.
    EXPECT_EQ(PortSubtractRect(nullptr, &a, nullptr), 0);
}

TEST(PortPoint, Geometry) {
    const PortPoint origin{0, 0};
    struct Case {
        const char* label;
        PortPoint other;
        double distance;
        double angle;
    };
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    // Angles are degrees from 0 up to 360, counter-clockwise as seen on the screen, so a smaller y
    // is 90. For (3, 4) atan2 gives about -126.87; adding 180 makes 53.13, and 360 less that is
    // 306.87, to the right and below.
    const Case cases[] = {
        {"to the right", {10, 0}, 10, 0},
        {"above (smaller y)", {0, -10}, 10, 90},
        {"to the left", {-10, 0}, 10, 180},
        {"below", {0, 10}, 10, 270},
        {"3-4-5", {3, 4}, 5, 360 - (std::atan2(-4.0, -3.0) * 57.29577951 + 180)},
        {"far corner: no overflow", {kMax, kMax}, std::sqrt(2.0) * kMax, 315},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The tolerance grows with the distance, because the far corner lies about 3.04e9 away,
        // where a fixed 1e-6 would be too strict.
        EXPECT_NEAR(origin.Distance(&c.other), c.distance, 1e-6 * (1 + c.distance));
        EXPECT_NEAR(origin.AngleTo(&c.other), c.angle, 1e-6);
    }
    const PortPoint low{kMin, kMin};
    const PortPoint high{kMax, kMax};
    EXPECT_NEAR(low.Distance(&high), std::sqrt(2.0) * (double(kMax) - kMin), 1.0) << "differences beyond 32 bits";
    EXPECT_EQ(origin.Distance(nullptr), 0.0);
    EXPECT_EQ(origin.AngleTo(nullptr), 0.0);
    EXPECT_TRUE(origin.Equals(&origin));
    EXPECT_FALSE(origin.Equals(&high));
    EXPECT_FALSE(origin.Equals(nullptr));

    // Offset turns the other way from AngleTo: a positive angle adds to y and so moves down the
    // screen, while AngleTo calls that direction 270.
    struct Move {
        float angle;
        int32_t distance;
        PortPoint result;
    };
    // The degree factor 0.017453292 is a hair below pi / 180, so quarter
    // turns fall just short and truncate one unit inward.
    const Move moves[] = {{0, 10, {10, 0}}, {90, 10, {0, 9}}, {180, 10, {-9, 0}}, {45, 10, {7, 7}},
                          {-45, 10, {7, -7}}};
    for (const Move& m : moves) {
        SCOPED_TRACE(m.angle);
        PortPoint p{};
        p.Offset(m.angle, m.distance);
        EXPECT_EQ(p.x, m.result.x);
        EXPECT_EQ(p.y, m.result.y);
    }
    PortPoint edge{kMax, 0};
    edge.Offset(0, 1);
    EXPECT_EQ(edge.x, kMin) << "wraps at 32 bits";
}

TEST(PortScreen, ScreenRectangle) {
    // This test has no fixture, so it resets the shared process state itself, first to get the
    // default 1024 x 768 and last so that the 640 x 480 screen does not reach later tests.
    ResetAllProcessState();
    PortRect rect;
    ASSERT_TRUE(GetScreenRect(&rect));
    EXPECT_EQ(Text(rect), "(0,0,1024,768)");
    Win32SetScreenSize(640, 480);
    GetScreenRect(&rect);
    EXPECT_EQ(Text(rect), "(0,0,640,480)");
    EXPECT_FALSE(GetScreenRect(nullptr));
    ResetAllProcessState();
}

TEST(PortRect, SettersCopiesAndCornersAreNullSafe) {
    PortRect r;
    EXPECT_EQ(PortRect::Set(&r, 1, 2, 3, 4), &r);
    EXPECT_EQ(r, (PortRect{1, 2, 3, 4}));
    EXPECT_EQ(PortRect::Set(nullptr, 1, 2, 3, 4), nullptr);

    const PortPoint a{30, -5};
    const PortPoint b{-10, 40};
    EXPECT_EQ(PortRect::SetFromPoints(&r, &a, &b), &r);
    EXPECT_EQ(r, (PortRect{-10, -5, 30, 40})) << "minimum and maximum per axis";
    // A missing point returns null before anything is stored, so the caller's rectangle keeps its
    // old value.
    EXPECT_EQ(PortRect::SetFromPoints(&r, &a, nullptr), nullptr);
    EXPECT_EQ(r, (PortRect{-10, -5, 30, 40})) << "unchanged";

    PortPoint topLeft, bottomRight;
    // Either corner may be left out by passing null, but the rectangle itself is required.
    ASSERT_TRUE(PortRect::GetCorners(&r, &topLeft, nullptr));
    EXPECT_EQ(topLeft.x, -10);
    EXPECT_EQ(topLeft.y, -5);
    ASSERT_TRUE(PortRect::GetCorners(&r, nullptr, &bottomRight));
    EXPECT_EQ(bottomRight.x, 30);
    EXPECT_EQ(bottomRight.y, 40);
    EXPECT_FALSE(PortRect::GetCorners(nullptr, &topLeft, &bottomRight));

    PortRect copy;
    EXPECT_EQ(PortRect::Copy(&copy, &r), &copy);
    EXPECT_EQ(copy, r);
    PortRect assigned;
    EXPECT_EQ(PortRect::Assign(&assigned, &r), &assigned);
    EXPECT_EQ(assigned, r);
    EXPECT_EQ(PortRect::Copy(nullptr, &r), nullptr);
    EXPECT_EQ(PortRect::Assign(&copy, nullptr), nullptr);

    PortPoint point;
    EXPECT_EQ(PortPoint::Copy(&point, &b), &point);
    EXPECT_TRUE(point.Equals(&b));
    EXPECT_EQ(PortPoint::Copy(nullptr, &b), nullptr);
    // x in the low and y in the high 32 bits, each as its two's complement.
    EXPECT_EQ(PortPoint::Load(&b), 0x00000028FFFFFFF6u);
    EXPECT_EQ(PortPoint::Load(nullptr), 0u);
}

}  // namespace
