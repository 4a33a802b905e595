#include "engine/figures/CurvePropGeometry.h"

#include <gtest/gtest.h>

#include "engine/port/PortContext.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

class CurvePropGeometryTest : public ModelTest {
protected:
    static void Fill(StepArray<Vec3d>& list, std::initializer_list<Vec3d> points) {
        for (const Vec3d& p : points) ASSERT_TRUE(list.Append(p));
    }
    static void ExpectAt(const CurvePropGeometry& g, int32_t i, const Vec3d& p) {
        EXPECT_EQ(g.controlPoints[i].x, p.x) << i;
        EXPECT_EQ(g.controlPoints[i].y, p.y) << i;
        EXPECT_EQ(g.controlPoints[i].z, p.z) << i;
    }
};

TEST_F(CurvePropGeometryTest, StepArrayGrowsByTheStepPlusOne) {
    StepArray<int32_t> a;
    EXPECT_EQ(a.capacity, 8);
    EXPECT_EQ(a.step, 4);
    for (int32_t i = 0; i < 14; ++i) ASSERT_TRUE(a.Append(i));
    EXPECT_EQ(a.capacity, 18);  // 8, 13, 18
    EXPECT_EQ(a.count, 14);
    for (int32_t i = 0; i < 14; ++i) EXPECT_EQ(a[i], i);
}

TEST_F(CurvePropGeometryTest, SetUpModes) {
    StepArray<Vec3d> source;
    Fill(source, {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}});
    struct Case {
        const char* label;
        CurveEndMode mode;
        std::vector<Vec3d> entries;
    };
    const Case cases[] = {
        {"as given", CurveEndMode::AsGiven, {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}}},
        {"open", CurveEndMode::Open, {{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {1, 4, 0}}},
        {"closed", CurveEndMode::Closed, {{1, 2, 0}, {0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 0, 0}, {1, 0, 0}}},
        {"any other value acts as given", static_cast<CurveEndMode>(7), {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}}},
    };
    for (const Case& k : cases) {
        CurvePropGeometry g(source, k.mode);
        ASSERT_EQ(g.controlPoints.count, static_cast<int32_t>(k.entries.size())) << k.label;
        for (int32_t i = 0; i < g.controlPoints.count; ++i) ExpectAt(g, i, k.entries[static_cast<size_t>(i)]);
    }
    // One source point leaves the list as it was.
    CurvePropGeometry g(source, CurveEndMode::AsGiven);
    StepArray<Vec3d> one;
    Fill(one, {{5, 5, 5}});
    g.SetControlPoints(one, CurveEndMode::Open);
    EXPECT_EQ(g.controlPoints.count, 3);
    EXPECT_EQ(g.SegmentCount(), 0);
}

TEST_F(CurvePropGeometryTest, PointsAndTangents) {
    StepArray<Vec3d> source;
    Fill(source, {{0, -1, 0}, {0, 1, 0}, {1, 2, 0}, {2, 2, 4}, {3, 2, 0}});
    const CurvePropGeometry g(source, CurveEndMode::AsGiven);
    ASSERT_EQ(g.SegmentCount(), 2);
    // Segment 1 runs from entry 2 to entry 3.
    CurveSample s{0, 0, 0, 0.0};
    g.PointAt(1, &s);
    EXPECT_EQ(s.x, 1.0);
    EXPECT_EQ(s.y, 2.0);
    EXPECT_EQ(s.t, 0.0);
    s.t = 1.0;
    g.PointAt(1, &s);
    EXPECT_DOUBLE_EQ(s.x, 2.0);
    EXPECT_DOUBLE_EQ(s.z, 4.0);
    // The polynomial form on segment 0 at 0.5, and its derivative.
    auto cr = [](double q0, double q1, double q2, double q3, double t) {
        return 0.5 * (2 * q1 + (q2 - q0) * t + (2 * q0 - 5 * q1 + 4 * q2 - q3) * t * t +
                      (3 * q1 - q0 - 3 * q2 + q3) * t * t * t);
    };
    auto dcr = [](double q0, double q1, double q2, double q3, double t) {
        return 0.5 * ((q2 - q0) + 2 * (2 * q0 - 5 * q1 + 4 * q2 - q3) * t + 3 * (3 * q1 - q0 - 3 * q2 + q3) * t * t);
    };
    for (double t : {0.0, 0.25, 0.5, 1.0, 1.5}) {
        CurveSample p{0, 0, 0, t}, d{0, 0, 0, t};
        g.PointAt(0, &p);
        g.TangentAt(0, &d);
        EXPECT_NEAR(p.x, cr(0, 0, 1, 2, t), 1e-12) << t;
        EXPECT_NEAR(p.y, cr(-1, 1, 2, 2, t), 1e-12) << t;
        EXPECT_NEAR(p.z, cr(0, 0, 0, 4, t), 1e-12) << t;
        EXPECT_NEAR(d.x, dcr(0, 0, 1, 2, t), 1e-12) << t;
        EXPECT_NEAR(d.y, dcr(-1, 1, 2, 2, t), 1e-12) << t;
        EXPECT_NEAR(d.z, dcr(0, 0, 0, 4, t), 1e-12) << t;
        EXPECT_EQ(d.t, t);
    }
    // A segment outside the list leaves the record alone.
    CurveSample out{7, 8, 9, 0.5};
    g.PointAt(2, &out);
    g.TangentAt(-1, &out);
    EXPECT_EQ(out.x, 7.0);
    EXPECT_EQ(out.z, 9.0);
}

TEST_F(CurvePropGeometryTest, TwoOpenPointsAreAStraightLineAtEvenSpeed) {
    StepArray<Vec3d> source;
    Fill(source, {{0, 0, 0}, {2, 4, 0}});
    const CurvePropGeometry g(source, CurveEndMode::Open);
    ASSERT_EQ(g.SegmentCount(), 1);
    for (double t : {0.0, 0.3, 0.5, 1.0}) {
        CurveSample p{0, 0, 0, t}, d{0, 0, 0, t};
        g.PointAt(0, &p);
        g.TangentAt(0, &d);
        EXPECT_NEAR(p.x, 2 * t, 1e-12);
        EXPECT_NEAR(p.y, 4 * t, 1e-12);
        EXPECT_NEAR(d.x, 2.0, 1e-12);
        EXPECT_NEAR(d.y, 4.0, 1e-12);
    }
}

TEST_F(CurvePropGeometryTest, AFailedAppendEmptiesTheList) {
    StepArray<Vec3d> source;
    Fill(source, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    PortMemoryFunctions table;
    table.NewPointer = [](int32_t, uint8_t) -> void* { return nullptr; };
    table.DisposePointer = [](void*) {};
    table.PointerSize = [](void*) -> int32_t { return 0; };
    table.enabled = 1;
    ASSERT_TRUE(SetPortAllocator(&table));
    {
        const CurvePropGeometry g(source, CurveEndMode::AsGiven);
        EXPECT_EQ(g.controlPoints.capacity, 0);
        EXPECT_EQ(g.controlPoints.count, 0);
        EXPECT_EQ(g.SegmentCount(), 0);
        StepArray<int32_t> a;
        EXPECT_FALSE(a.Append(1));
        EXPECT_EQ(a.count, 0);
    }
    PortContextUnregister();
}

}  // namespace
