/*
 * Checks the clamping and widening between 32-bit and 16-bit rectangles and points, then the
 * rectangle and point arithmetic on the 32-bit forms. Rectangles are stored as top, left, bottom,
 * right and points as vertical, horizontal, while SetRect, OffsetRect, InsetRect and SetPoint take
 * the horizontal value first. The expectations index v directly to pin that stored order.
 */
#include "engine/port/PortStateTesting.h"
#include "engine/port/ShortRect.h"

#include <gtest/gtest.h>

namespace {

TEST(ShortRectTest, ClampingAndWidening) {
    LongRect wide{{40000, -40000, 32767, -32768}};
    ShortRect narrow;
    ClampRectToShort(wide, &narrow);
    EXPECT_EQ(narrow.v[0], 32767);
    EXPECT_EQ(narrow.v[1], -32768);
    EXPECT_EQ(narrow.v[2], 32767);
    EXPECT_EQ(narrow.v[3], -32768);
    LongRect back;
    ShortRectToWide(narrow, &back);
    EXPECT_EQ(back.v[1], -32768);
    EXPECT_FALSE(RectFitsShort(wide));
    EXPECT_TRUE(RectFitsShort(back));

    ShortPoint p;
    EXPECT_EQ(PointToShort(LongPoint{{-70000, 5}}, &p), -32768);
    EXPECT_EQ(p.v[1], 5);
    EXPECT_FALSE(PointFitsShort(LongPoint{{0, 32768}}));
    LongPoint q;
    // The low word 0x0003 becomes v[0]; the high word 0xFFFE is read as signed and gives -2.
    PointFromLong(static_cast<int32_t>(0xFFFE0003u), &q);
    EXPECT_EQ(q.v[0], 3);
    EXPECT_EQ(q.v[1], -2);
}

TEST(ShortRectTest, ToolboxArithmetic) {
    LongRect r;
    SetRect(&r, 10, 20, 110, 220);  // left, top, right, bottom
    EXPECT_EQ(r.v[0], 20);           // top first
    EXPECT_EQ(r.v[1], 10);
    OffsetRect(&r, 5, -5);
    EXPECT_TRUE(EqualRect(r, LongRect{{15, 15, 215, 115}}));
    // 10 is horizontal and 20 vertical: top 15 + 20 = 35, left 15 + 10 = 25, bottom 215 - 20 =
    // 195, right 115 - 10 = 105.
    InsetRect(&r, 10, 20);
    EXPECT_TRUE(EqualRect(r, LongRect{{35, 25, 195, 105}}));

    LongRect a{{0, 0, 100, 100}}, b{{50, 60, 150, 160}}, out;
    EXPECT_TRUE(SectRect(a, b, &out));
    EXPECT_TRUE(EqualRect(out, LongRect{{50, 60, 100, 100}}));
    EXPECT_FALSE(SectRect(a, LongRect{{100, 0, 200, 100}}, &out));  // only touching
    UnionRect(a, b, &out);
    EXPECT_TRUE(EqualRect(out, LongRect{{0, 0, 150, 160}}));
    EXPECT_TRUE(EmptyRect(LongRect{{5, 5, 5, 10}}));
    EXPECT_FALSE(EmptyRect(a));

    LongPoint p, s;
    SetPoint(&p, 7, 3);  // horizontal, vertical
    EXPECT_EQ(p.v[0], 3);
    EXPECT_EQ(p.v[1], 7);
    SetPoint(&s, 1, 1);
    AddPoint(s, &p);
    EXPECT_EQ(p.v[1], 8);
    PointsToRect(LongPoint{{9, 1}}, LongPoint{{2, 6}}, &out);
    EXPECT_TRUE(EqualRect(out, LongRect{{2, 1, 9, 6}}));
}

}  // namespace
