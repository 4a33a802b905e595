/*
 * Checks a Catmull-Rom curve built from a list of control points, from the growth of its arrays up
 * to sampling, arc lengths and editing. Control points give segments, Resample or RefineAdaptive
 * turns segments into four tables of equal length, and ComputeArcLengths then replaces the
 * samples' parameters by lengths for EvaluateAtLength to search. Expected values come from closed
 * formulas or small hand-made tables. Two tests swap in a port allocator that fails on demand;
 * arrays made under it are destroyed before it is removed. Adaptive refinement draws random
 * numbers, so a repeatable result needs the same seed.
 */
#include "engine/figures/CurvePropGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/port/PortContext.h"
#include "platform/crt/CrtRandTesting.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

// Port memory blocks from the C heap while it lives; the allocation
// numbered failAt (counted from 0 after installation) and every later one
// fail. Arrays made under it must be freed under it.
class CountdownPortBlocks {
public:
    // The table holds plain function pointers, which the lambdas can become only without captures.
    // The counters are therefore static and shared, and a new object starts them afresh, so one
    // object should live at a time.
    explicit CountdownPortBlocks(int failAt) {
        made_ = 0;
        failAt_ = failAt;
        PortMemoryFunctions table;
        table.NewPointer = [](int32_t bytes, uint8_t clear) -> void* {
            // The count moves only while a limit is set. With failAt 2, requests 0 and 1 succeed
            // and the third gets null; with -1 nothing fails and nothing is counted.
            if (failAt_ >= 0 && made_++ >= failAt_) return nullptr;
            return clear ? std::calloc(1, static_cast<size_t>(bytes)) : std::malloc(static_cast<size_t>(bytes));
        };
        table.DisposePointer = [](void* p) { std::free(p); };
        table.PointerSize = [](void*) -> int32_t { return 0; };
        table.enabled = 1;
        installed_ = SetPortAllocator(&table);
    }
    ~CountdownPortBlocks() {
        // Unregisters only what this object managed to install.
        if (installed_) PortContextUnregister();
    }
    bool Installed() const { return installed_; }
    // Lifts the limit, so requests succeed again until FailFromNow sets a new one.
    static void Allow() { failAt_ = -1; }
    // Puts the limit at the current count, so the very next request already fails, whatever was
    // counted before.
    static void FailFromNow() { failAt_ = made_; }

private:
    static inline int made_ = 0;
    static inline int failAt_ = -1;
    bool installed_ = false;
};

class CurvePropGeometryTest : public ModelTest {
protected:
    static void Fill(StepArray<Vec3d>& list, std::initializer_list<Vec3d> points) {
        // ASSERT_TRUE leaves only this helper: a failed append is reported, but the calling test
        // goes on with a short list.
        for (const Vec3d& p : points) ASSERT_TRUE(list.Append(p));
    }
    static void ExpectAt(const CurvePropGeometry& g, int32_t i, const Vec3d& p) {
        // Compared exactly, since the entries expected here are copies or whole-number reflections
        // of the source points.
        EXPECT_EQ(g.controlPoints[i].x, p.x) << i;
        EXPECT_EQ(g.controlPoints[i].y, p.y) << i;
        EXPECT_EQ(g.controlPoints[i].z, p.z) << i;
    }
    static double Length(const CurveSample& s) { return std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z); }
    // The curve prop's default path.
    static void DefaultPath(StepArray<Vec3d>& list) {
        // Taken as given, the first and last entries only shape the ends. The curve itself runs
        // from (0, 0, 0) to (0, 0, 3) in three segments.
        Fill(list, {{-0.04, 0, -0.2}, {0, 0, 0}, {0.2, 0, 1.0}, {-0.2, 0, 2.0}, {0, 0, 3.0}, {0.04, 0, 3.2}});
    }
    // The four tables are parallel: index k means the same sample in all of them, so their counts
    // must match whatever the sampling did.
    static void ExpectDerivedCounts(const CurvePropGeometry& g, int32_t n, const char* label) {
        EXPECT_EQ(g.samples.count, n) << label;
        EXPECT_EQ(g.tangents.count, n) << label;
        EXPECT_EQ(g.curvatures.count, n) << label;
        EXPECT_EQ(g.sampleSegments.count, n) << label;
    }
    // RefineAdaptive draws on the C runtime's random sequence, so the scope is held for the length
    // of each test.
    CrtRandScope rand_;
};

TEST_F(CurvePropGeometryTest, StepArrayGrowsByTheStepPlusOne) {
    StepArray<int32_t> a;
    EXPECT_EQ(a.capacity, 8);
    EXPECT_EQ(a.step, 4);
    // Growth adds step + 1 = 5 places when the array is full: the ninth append takes 8 to 13 and
    // the fourteenth takes 13 to 18.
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
    // Open adds a reflected point at either end: 2 * (0,0,0) - (1,0,0) = (-1,0,0) and 2 * (1,2,0)
    // - (1,0,0) = (1,4,0). Closed puts the last point in front and the first two behind, so n
    // points become n + 3 entries.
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
    // One point has no neighbour to reflect, so the call is ignored and the three entries from the
    // constructor stay. Three entries still make no segment, because a segment needs four.
    g.SetControlPoints(one, CurveEndMode::Open);
    EXPECT_EQ(g.controlPoints.count, 3);
    EXPECT_EQ(g.SegmentCount(), 0);
}

TEST_F(CurvePropGeometryTest, PointsAndTangents) {
    StepArray<Vec3d> source;
    Fill(source, {{0, -1, 0}, {0, 1, 0}, {1, 2, 0}, {2, 2, 4}, {3, 2, 0}});
    const CurvePropGeometry g(source, CurveEndMode::AsGiven);
    // Segment k uses entries k to k + 3 and runs between the middle two, so five entries make 5 -
    // 3 = 2 segments.
    ASSERT_EQ(g.SegmentCount(), 2);
    // Segment 1 runs from entry 2 to entry 3.
    CurveSample s{0, 0, 0, 0.0};
    // The record is both input and output: t selects the place on the segment, and x, y and z are
    // overwritten.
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
        // At t = 0 the sum reduces to q1 and at t = 1 to q2, so the curve passes through the two
        // middle entries, while q0 and q3 only shape it.
        return 0.5 * (2 * q1 + (q2 - q0) * t + (2 * q0 - 5 * q1 + 4 * q2 - q3) * t * t +
                      (3 * q1 - q0 - 3 * q2 + q3) * t * t * t);
    };
    // The same polynomial differentiated by t. TangentAt has to return this raw derivative, not a
    // unit vector.
    auto dcr = [](double q0, double q1, double q2, double q3, double t) {
        return 0.5 * ((q2 - q0) + 2 * (2 * q0 - 5 * q1 + 4 * q2 - q3) * t + 3 * (3 * q1 - q0 - 3 * q2 + q3) * t * t);
    };
    // The value 1.5 lies past the segment's end: the polynomial is continued there, not clamped to
    // t = 1.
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
    // Valid segments are 0 and 1, so 2 is the first index past the end and -1 the one before the
    // start.
    g.PointAt(2, &out);
    g.TangentAt(-1, &out);
    EXPECT_EQ(out.x, 7.0);
    EXPECT_EQ(out.z, 9.0);
}

TEST_F(CurvePropGeometryTest, TwoOpenPointsAreAStraightLineAtEvenSpeed) {
    StepArray<Vec3d> source;
    Fill(source, {{0, 0, 0}, {2, 4, 0}});
    // The reflected ends are (-2,-4,0) and (4,8,0). With four evenly spaced points the square and
    // cube terms cancel, which leaves x = 2t and y = 4t.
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
    // The source is filled before the failing table goes in, so it has its storage from the
    // allocator in force before.
    Fill(source, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    PortMemoryFunctions table;
    table.NewPointer = [](int32_t, uint8_t) -> void* { return nullptr; };
    // The table hands out no blocks, so there is nothing to release.
    table.DisposePointer = [](void*) {};
    table.PointerSize = [](void*) -> int32_t { return 0; };
    table.enabled = 1;
    ASSERT_TRUE(SetPortAllocator(&table));
    {
        // The constructor has no result to report a failure with; an empty control list of
        // capacity 0 is the sign of it. The inner block ends the curve's life while the table is
        // still installed.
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

TEST_F(CurvePropGeometryTest, ClosedLoopsHaveOneSegmentPerPoint) {
    for (int32_t n : {2, 3, 5}) {
        StepArray<Vec3d> source;
        for (int32_t i = 0; i < n; ++i) {
            // Points on a circle that climbs by 0.5 per step, so no two of them coincide and a
            // wrong neighbour shows up in z.
            const double a = 2.0 * 3.141592653589793 * i / n;
            ASSERT_TRUE(source.Append(Vec3d{std::cos(a), std::sin(a), 0.5 * i}));
        }
        // Even two points close: the list becomes P1, P0, P1, P0, P1, which is five entries and
        // two segments, there and back.
        const CurvePropGeometry g(source, CurveEndMode::Closed);
        ASSERT_EQ(g.SegmentCount(), n) << n;
        // Segment k runs from P[k] to P[k + 1]; the last back to P[0].
        for (int32_t k = 0; k < n; ++k) {
            CurveSample from{0, 0, 0, 0.0}, to{0, 0, 0, 1.0};
            g.PointAt(k, &from);
            g.PointAt(k, &to);
            const Vec3d& a = source[k];
            const Vec3d& b = source[(k + 1) % n];
            EXPECT_NEAR(from.x, a.x, 1e-12) << n << " " << k;
            EXPECT_NEAR(from.z, a.z, 1e-12) << n << " " << k;
            EXPECT_NEAR(to.y, b.y, 1e-12) << n << " " << k;
            EXPECT_NEAR(to.z, b.z, 1e-12) << n << " " << k;
        }
    }
}

TEST_F(CurvePropGeometryTest, CurvatureOfTheDerivative) {
    StepArray<Vec3d> source;
    Fill(source, {{0, -1, 0}, {0, 1, 0}, {1, 2, 0}, {2, 2, 4}, {3, 2, 0}});
    const CurvePropGeometry g(source, CurveEndMode::AsGiven);
    for (double t : {0.0, 0.3, 0.7, 1.0}) {
        // The second derivative from differences of the exact first one.
        const double h = 1e-5;
        // The central difference steps outside the segment at t = 0 and t = 1, which works because
        // TangentAt continues the polynomial there.
        CurveSample d{0, 0, 0, t}, before{0, 0, 0, t - h}, after{0, 0, 0, t + h};
        g.TangentAt(0, &d);
        g.TangentAt(0, &before);
        g.TangentAt(0, &after);
        const double ax = (after.x - before.x) / (2 * h), ay = (after.y - before.y) / (2 * h),
                     az = (after.z - before.z) / (2 * h);
        const double cx = d.y * az - d.z * ay, cy = d.z * ax - d.x * az, cz = d.x * ay - d.y * ax;
        const double speed = Length(d);
        // The usual curvature formula, |c' x c''| / |c'|^3, with the raw derivative as c'.
        const double want = std::sqrt(cx * cx + cy * cy + cz * cz) / (speed * speed * speed);
        // The tolerance grows with the expected value, because the error of the difference
        // quotient does too.
        EXPECT_NEAR(g.CurvatureAt(0, d), want, 1e-6 * (1 + want)) << t;
    }
    // A straight line has none; a zero direction gives 0.
    StepArray<Vec3d> line;
    Fill(line, {{0, 0, 0}, {1, 1, 0}});
    const CurvePropGeometry straight(line, CurveEndMode::Open);
    CurveSample d{0, 0, 0, 0.4};
    straight.TangentAt(0, &d);
    EXPECT_NEAR(straight.CurvatureAt(0, d), 0.0, 1e-12);
    // A direction of length 0 would divide 0 by 0 in the formula; the answer has to be a plain 0.
    EXPECT_EQ(g.CurvatureAt(0, CurveSample{0, 0, 0, 0.5}), 0.0);
}

TEST_F(CurvePropGeometryTest, DistanceFromALine) {
    // The result is the squared distance: a point 3 away from the line gives 9.
    EXPECT_DOUBLE_EQ(PointLineDistanceSq({0, 3, 0}, {-1, 0, 0}, {1, 0, 0}), 9.0);
    // The point lies past the end at x = 1. Off the line it is 3 and 4 away, so 9 + 16 = 25;
    // measured to the nearer end it would be 41.
    EXPECT_DOUBLE_EQ(PointLineDistanceSq({5, 3, 4}, {-1, 0, 0}, {1, 0, 0}), 25.0);  // the line, not the segment
    EXPECT_DOUBLE_EQ(PointLineDistanceSq({1, 2, 2}, {0, 0, 0}, {0, 0, 0}), 9.0);   // coinciding ends: the point
    Vec3d d;
    Vec3dSub({3, 5, 7}, {1, 1, 1}, &d);
    EXPECT_EQ(d.z, 6.0);
    EXPECT_EQ(Vec3dLength({3, 4, 12}), 13.0);
}

TEST_F(CurvePropGeometryTest, ResampleTheDefaultPath) {
    StepArray<Vec3d> source;
    DefaultPath(source);
    CurvePropGeometry g(source, CurveEndMode::AsGiven);
    g.Resample(300);
    ExpectDerivedCounts(g, 300, "default path");
    EXPECT_EQ(g.samples[0].x, 0.0);
    EXPECT_EQ(g.samples[0].z, 0.0);
    EXPECT_EQ(g.samples[0].t, 0.0);
    // Both ends of the curve are sampled, so 300 samples make 299 equal steps.
    EXPECT_NEAR(g.samples[299].x, 0.0, 1e-12);
    EXPECT_NEAR(g.samples[299].z, 3.0, 1e-12);
    EXPECT_NEAR(g.samples[299].t, 1.0, 1e-12);
    EXPECT_EQ(g.sampleSegments[0], 0);
    // The end belongs to the last segment at t = 1, not to a fourth segment at t = 0.
    EXPECT_EQ(g.sampleSegments[299], 2);
    for (int32_t k = 0; k < 300; ++k) {
        EXPECT_NEAR(Length(g.tangents[k]), 1.0, 1e-12) << k;
        EXPECT_EQ(g.tangents[k].t, g.samples[k].t) << k;
        CurveSample unit = g.tangents[k];
        // The stored curvature matches what CurvatureAt answers for the stored unit tangent, not
        // for the raw derivative.
        EXPECT_DOUBLE_EQ(g.curvatures[k], g.CurvatureAt(g.sampleSegments[k], unit)) << k;
        if (k > 0) {
            EXPECT_GE(g.sampleSegments[k], g.sampleSegments[k - 1]) << k;
            // The path rises in z throughout, so samples that are out of order or repeated would
            // fail here.
            EXPECT_GT(g.samples[k].z, g.samples[k - 1].z) << k;
        }
    }
    // Even steps along the polygon of the through-points: each sample's
    // segment and parameter give back its target length.
    const double chords[3] = {std::sqrt(1.04), std::sqrt(1.16), std::sqrt(1.04)};
    const double starts[4] = {0.0, chords[0], chords[0] + chords[1], chords[0] + chords[1] + chords[2]};
    for (int32_t k = 0; k < 300; ++k) {
        const int32_t segment = g.sampleSegments[k];
        // Distances are measured along the chords, about 3.1166 in all, not along the curve.
        // Sample 150 aims at 150 * 3.1166 / 299 = 1.5635, which is segment 1 at t = (1.5635 -
        // 1.0198) / 1.0770, about 0.505.
        EXPECT_NEAR(starts[segment] + g.samples[k].t * chords[segment], k * starts[3] / 299, 1e-12) << k;
    }

    struct Case {
        const char* label;
        int32_t count;
        int32_t made;
    };
    const Case cases[] = {{"none", 0, 0}, {"negative", -4, 0}, {"one: the first through-point", 1, 1}};
    for (const Case& k : cases) {
        // The same curve is sampled again each time, so the 300 earlier samples have to be gone
        // from all four tables, also when the new count is 0 or negative.
        g.Resample(k.count);
        ExpectDerivedCounts(g, k.made, k.label);
    }
    // A single sample has no step to divide the length by; it sits at the start of the first
    // segment.
    EXPECT_EQ(g.samples[0].z, 0.0);
    EXPECT_EQ(g.samples[0].t, 0.0);
    EXPECT_EQ(g.sampleSegments[0], 0);
}

TEST_F(CurvePropGeometryTest, ResampleAtEvenChordSteps) {
    StepArray<Vec3d> source;
    Fill(source, {{0, 0, 0}, {3, 0, 0}});
    CurvePropGeometry g(source, CurveEndMode::Open);
    // Four samples over a length of 3 are 1 apart, at x = 0, 1, 2, 3 and t = 0, 1/3, 2/3, 1.
    g.Resample(4);
    ExpectDerivedCounts(g, 4, "line");
    for (int32_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(g.samples[k].x, k, 1e-12) << k;
        EXPECT_NEAR(g.samples[k].t, k / 3.0, 1e-12) << k;
        EXPECT_NEAR(g.tangents[k].x, 1.0, 1e-12) << k;
        EXPECT_NEAR(g.curvatures[k], 0.0, 1e-12) << k;
    }
    // Fewer than four entries: nothing.
    StepArray<Vec3d> three;
    Fill(three, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    CurvePropGeometry short3(three, CurveEndMode::AsGiven);
    // Three entries make no segment, so both ways of sampling leave the tables empty.
    short3.Resample(300);
    ExpectDerivedCounts(short3, 0, "three as given");
    short3.RefineAdaptive(1e-6);
    ExpectDerivedCounts(short3, 0, "three as given, refined");
    // Coinciding through-points (a zero chord) give u = 0, not a division
    // by zero.
    StepArray<Vec3d> twice;
    // As given, the through-points are 1, 1 and 2, so segment 0 has a chord of length 0 and the
    // whole length lies in segment 1.
    Fill(twice, {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    CurvePropGeometry flat(twice, CurveEndMode::AsGiven);
    flat.Resample(3);
    ExpectDerivedCounts(flat, 3, "zero chord");
    for (int32_t k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(flat.samples[k].t)) << k;
    EXPECT_EQ(flat.samples[0].t, 0.0);
    EXPECT_EQ(flat.samples[0].x, 1.0);
}

TEST_F(CurvePropGeometryTest, RefineAdaptiveAcceptsFlatPieces) {
    StepArray<Vec3d> source;
    DefaultPath(source);
    CurvePropGeometry g(source, CurveEndMode::AsGiven);
    const double tolerance = 1e-6;
    CrtSrand(7);
    g.RefineAdaptive(tolerance);
    EXPECT_EQ(g.tolerance, tolerance);
    const int32_t n = g.samples.count;
    ExpectDerivedCounts(g, n, "refined");
    // Three segments left unsplit would give a start and an end each, 6 samples; more than that
    // shows that some were split.
    ASSERT_GT(n, 6);
    // Per segment: its start, then the ends of its pieces, the last its end.
    int32_t k = 0;
    for (int32_t segment = 0; segment < 3; ++segment) {
        CurveSample start{0, 0, 0, 0.0}, end{0, 0, 0, 1.0};
        g.PointAt(segment, &start);
        g.PointAt(segment, &end);
        ASSERT_EQ(g.sampleSegments[k], segment);
        EXPECT_EQ(g.samples[k].t, 0.0);
        EXPECT_EQ(g.samples[k].z, start.z);
        EXPECT_EQ(g.tangents[k].t, 0.0);
        ++k;
        // A parameter of 0 marks the start of the next segment. A joint is therefore stored twice,
        // as t = 1 of one segment and t = 0 of the next.
        while (k < n && g.samples[k].t != 0.0) {
            ASSERT_EQ(g.sampleSegments[k], segment) << k;
            const CurveSample& a = g.samples[k - 1];
            const CurveSample& b = g.samples[k];
            // The tangent belongs to the split point, which lies between the
            // piece's ends and within the tolerance of its chord.
            const double tm = g.tangents[k].t;
            EXPECT_GT(tm, a.t) << k;
            EXPECT_LT(tm, b.t) << k;
            CurveSample m{0, 0, 0, tm};
            g.PointAt(segment, &m);
            // The tolerance is held against the squared distance, so 1e-6 allows the split point
            // to lie up to 0.001 from the chord.
            EXPECT_LT(PointLineDistanceSq({m.x, m.y, m.z}, {a.x, a.y, a.z}, {b.x, b.y, b.z}), tolerance) << k;
            EXPECT_NEAR(Length(g.tangents[k]), 1.0, 1e-12) << k;
            ++k;
        }
        EXPECT_EQ(g.samples[k - 1].t, 1.0);
        EXPECT_EQ(g.samples[k - 1].z, end.z);
    }
    // The walk must have used up every sample, with none left over after the third segment.
    EXPECT_EQ(k, n);

    // The same seed gives the same samples.
    std::vector<double> first;
    for (int32_t i = 0; i < n; ++i) first.push_back(g.samples[i].t);
    // The split points depend on random numbers, so the generator is seeded again right before the
    // second run; without that the parameters would differ.
    CrtSrand(7);
    g.RefineAdaptive(tolerance);
    ASSERT_EQ(g.samples.count, n);
    for (int32_t i = 0; i < n; ++i) EXPECT_EQ(g.samples[i].t, first[static_cast<size_t>(i)]) << i;
}

TEST_F(CurvePropGeometryTest, RefineAdaptiveEndsWithoutAPositiveTolerance) {
    // A straight segment never gets below a tolerance of 0: every piece is
    // split to the depth bound, and the pieces there are accepted.
    StepArray<Vec3d> line;
    Fill(line, {{0, 0, 0}, {1, 0, 0}});
    CurvePropGeometry g(line, CurveEndMode::Open);
    // A piece is accepted when its distance is strictly below the tolerance, and a distance of 0
    // is not below 0 or -1.
    for (double tolerance : {0.0, -1.0}) {
        g.RefineAdaptive(tolerance);
        // A full split to depth d leaves 2^d pieces. Each gives its end and the segment adds its
        // start: a depth of 3 would make 8 pieces and 9 samples.
        ExpectDerivedCounts(g, 1 + (1 << kMaxSubdivideDepth), "straight");
        // Rising parameters show that even at the deepest level a split still falls strictly
        // between the ends of its piece.
        for (int32_t k = 1; k < g.samples.count; ++k) ASSERT_GT(g.samples[k].t, g.samples[k - 1].t) << k;
        EXPECT_EQ(g.samples[g.samples.count - 1].t, 1.0);
    }
    // Coordinates that are not numbers never flatten either.
    StepArray<Vec3d> broken;
    // A comparison with NaN is false, so the flatness test cannot succeed and the depth bound
    // alone ends the splitting.
    Fill(broken, {{0, 0, 0}, {NAN, 0, 0}});
    CurvePropGeometry h(broken, CurveEndMode::Open);
    h.RefineAdaptive(1e-3);
    ExpectDerivedCounts(h, 1 + (1 << kMaxSubdivideDepth), "not a number");
}

TEST_F(CurvePropGeometryTest, ArcLengthsAndLookups) {
    StepArray<Vec3d> line;
    Fill(line, {{0, 0, 0}, {4, 0, 0}});
    CurvePropGeometry g(line, CurveEndMode::Open);
    g.Resample(5);
    // The curvatures of a straight line are 0, so two values are planted to make the interpolation
    // visible.
    g.curvatures[2] = 1.0;
    g.curvatures[3] = 3.0;
    // Works on samples already made and overwrites their t with the length from the start. After
    // this call a sample's t no longer selects a place on its segment.
    g.ComputeArcLengths();
    EXPECT_NEAR(g.totalLength, 4.0, 1e-12);
    for (int32_t k = 0; k < 5; ++k) {
        EXPECT_NEAR(g.samples[k].t, k, 1e-12) << k;
        EXPECT_NEAR(g.tangents[k].t, k / 4.0, 1e-12) << k;  // tangents keep their parameters
    }
    struct Case {
        const char* label;
        double length;
        double x;
        int32_t cursor;
        double curvature;
    };
    // Values are interpolated linearly between two samples: 2.5 lies halfway between curvatures 1
    // and 3, so 2. Lengths outside the curve extend the end interval: 5 is twice the way from 3 to
    // 4, which gives 3 + 2 * (0 - 3) = -3. A length right on a sample belongs to the interval that
    // ends there, hence cursor 2 for 3.0.
    const Case cases[] = {
        {"inside", 2.5, 2.5, 2, 2.0},
        {"on a sample", 3.0, 3.0, 2, 3.0},
        {"start", 0.0, 0.0, 0, 0.0},
        {"before the start", -1.0, -1.0, 0, 0.0},
        {"beyond the end", 5.0, 5.0, 3, -3.0},
    };
    for (const Case& k : cases) {
        Vec3d point{9, 9, 9}, tangent{9, 9, 9};
        // The cursor starts outside the four intervals, so a lookup must not depend on where an
        // earlier one stopped.
        g.searchCursor = 7;
        EXPECT_NEAR(g.EvaluateAtLength(k.length, &point, &tangent), k.curvature, 1e-12) << k.label;
        EXPECT_NEAR(point.x, k.x, 1e-12) << k.label;
        EXPECT_EQ(point.y, 0.0) << k.label;
        EXPECT_NEAR(tangent.x, 1.0, 1e-12) << k.label;
        EXPECT_EQ(g.searchCursor, k.cursor) << k.label;
    }

    // An interval shorter than 1e-6 gives its first point.
    CurvePropGeometry s(line, CurveEndMode::Open);
    // The tables are filled by hand, as sampling would not give such a short interval. The length
    // 1.0 lies far beyond it, and without the limit the division by 5e-7 would throw the point far
    // out.
    ASSERT_TRUE(s.samples.Append({1, 0, 0, 0.0}) && s.samples.Append({2, 0, 0, 5e-7}));
    ASSERT_TRUE(s.tangents.Append({0, 1, 0, 0}) && s.tangents.Append({0, 0, 0, 0}));
    ASSERT_TRUE(s.curvatures.Append(4.0) && s.curvatures.Append(8.0));
    Vec3d point, tangent;
    EXPECT_EQ(s.EvaluateAtLength(1.0, &point, &tangent), 4.0);
    EXPECT_EQ(point.x, 1.0);
    EXPECT_EQ(tangent.y, 1.0);
    // A tangent that interpolates to nothing is the zero vector.
    s.tangents[1] = {0, -1, 0, 0};
    // Length 1.0 is now halfway: the curvature is (4 + 8) / 2 = 6 and x is 1.5, while the opposite
    // tangents cancel and leave nothing to normalize.
    s.samples[1].t = 2.0;
    EXPECT_EQ(s.EvaluateAtLength(1.0, &point, &tangent), 6.0);
    EXPECT_EQ(point.x, 1.5);
    EXPECT_EQ(tangent.y, 0.0);

    // Fewer than two samples: 0 and nothing written.
    CurvePropGeometry one(line, CurveEndMode::Open);
    one.Resample(1);
    one.ComputeArcLengths();
    // The cursor is reset to 0 even when the lookup gives up early.
    one.searchCursor = 5;
    Vec3d untouched{7, 7, 7};
    EXPECT_EQ(one.EvaluateAtLength(0.5, &untouched, &untouched), 0.0);
    EXPECT_EQ(untouched.x, 7.0);
    EXPECT_EQ(one.searchCursor, 0);
}

TEST_F(CurvePropGeometryTest, FindSegmentNear) {
    StepArray<Vec3d> line;
    Fill(line, {{0, 0, 0}, {1, 0, 0}});
    CurvePropGeometry g(line, CurveEndMode::Open);
    EXPECT_EQ(g.FindSegmentNear(0, 0, 0, 10.0f), -1);  // no samples
    const CurveSample points[] = {{0, 0, 0, 0}, {2, 0, 0, 0}, {4, 0, 0, 0}};
    for (int32_t k = 0; k < 3; ++k) {
        ASSERT_TRUE(g.samples.Append(points[k]));
        // Segment numbers start at 10 here, so the answer can be told apart from the index of the
        // sample that was found.
        ASSERT_TRUE(g.sampleSegments.Append(10 + k));
    }
    struct Case {
        const char* label;
        float x, y, z, radius;
        int32_t segment;
    };
    // The distance must be strictly less than the radius and than the best found so far; hence -1
    // at exactly 0.5, and sample 0 when samples 0 and 1 are both 1 away.
    const Case cases[] = {
        {"nearest", 2.2f, 0.1f, 0, 1.0f, 11},
        {"a tie goes to the earlier sample", 1.0f, 0, 0, 2.0f, 10},
        {"exactly at the radius is outside", 4.0f, 0.5f, 0, 0.5f, -1},
        {"just inside the radius", 4.0f, 0.5f, 0, 0.5001f, 12},
        {"too far", 9.0f, 0, 0, 1.0f, -1},
    };
    for (const Case& k : cases) EXPECT_EQ(g.FindSegmentNear(k.x, k.y, k.z, k.radius), k.segment) << k.label;
}

TEST_F(CurvePropGeometryTest, InsertControlPoint) {
    struct Case {
        const char* label;
        int32_t index;
        int32_t result;
        std::vector<double> xs;  // the control list's x afterwards
    };
    // The index names the entry to insert after, and the answer is index + 1, the new entry's
    // place. Appending answers the new count instead, 5 here. Rejected indexes leave the list
    // alone and answer 0 past the end or index + 1 below -1, so an answer of 0 may also mean an
    // insertion at the front.
    const Case cases[] = {
        {"after the last: appended", 3, 5, {0, 1, 2, 3, 9}},
        {"front", -1, 0, {9, 0, 1, 2, 3}},
        {"middle", 1, 2, {0, 1, 9, 2, 3}},
        {"past the last entry", 4, 0, {0, 1, 2, 3}},
        {"far past", 100, 0, {0, 1, 2, 3}},
        {"below -1", -3, -2, {0, 1, 2, 3}},
    };
    for (const Case& k : cases) {
        StepArray<Vec3d> source;
        Fill(source, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
        CurvePropGeometry g(source, CurveEndMode::AsGiven);
        EXPECT_EQ(g.InsertControlPoint(k.index, 9.0f, 8.0f, 7.0f), k.result) << k.label;
        ASSERT_EQ(g.controlPoints.count, static_cast<int32_t>(k.xs.size())) << k.label;
        for (int32_t i = 0; i < g.controlPoints.count; ++i)
            EXPECT_EQ(g.controlPoints[i].x, k.xs[static_cast<size_t>(i)]) << k.label << " " << i;
    }
    // On an empty list, -1 is the end: an append.
    StepArray<Vec3d> none;
    CurvePropGeometry empty(none, CurveEndMode::AsGiven);
    // Here -1 is also count - 1, and the append case comes first: the answer is the new count 1,
    // not the front position 0.
    EXPECT_EQ(empty.InsertControlPoint(-1, 1, 2, 3), 1);
    EXPECT_EQ(empty.controlPoints[0].z, 3.0);
}

TEST_F(CurvePropGeometryTest, AFailedGrowthKeepsTheElements) {
    CountdownPortBlocks blocks(-1);
    ASSERT_TRUE(blocks.Installed());
    {
        StepArray<int32_t> a;
        // Fills the array to its first capacity exactly, so the next append has to ask for memory.
        for (int32_t i = 0; i < 8; ++i) ASSERT_TRUE(a.Append(i));
        CountdownPortBlocks::FailFromNow();
        EXPECT_FALSE(a.Append(8));
        EXPECT_NE(OutOfMemoryFlag(), 0);
        EXPECT_EQ(a.count, 8);
        EXPECT_EQ(a.capacity, 8);
        for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(a[i], i);
        // An insertion into a full array must fail before it moves the elements up; a[0] is still
        // 0.
        EXPECT_FALSE(a.Insert(0, -1));
        EXPECT_EQ(a[0], 0);
        OutOfMemoryFlag() = 0;
        CountdownPortBlocks::Allow();
        EXPECT_TRUE(a.Append(8));
        // The failed attempts left the growth rule untouched: 8 + 5 = 13.
        EXPECT_EQ(a.capacity, 13);

        // A full control list that cannot grow keeps its points; the
        // insertion answers a value no success gives.
        StepArray<Vec3d> source;
        for (int32_t i = 0; i < 8; ++i) ASSERT_TRUE(source.Append(Vec3d{double(i), 0, 0}));
        CurvePropGeometry g(source, CurveEndMode::AsGiven);
        // Saved while memory can still be had, so that the restore at the end has a copy to bring
        // back.
        g.SaveControlPoints();
        ASSERT_EQ(g.controlPoints.count, 8);
        ASSERT_EQ(g.controlPoints.capacity, 8);
        CountdownPortBlocks::FailFromNow();
        EXPECT_EQ(g.InsertControlPoint(2, 9, 9, 9), kInsertControlPointFailed);
        EXPECT_EQ(g.InsertControlPoint(-1, 9, 9, 9), kInsertControlPointFailed);
        // Index 7 is the last entry, so this takes the append path, which reports failure as 0,
        // where a success would give 9.
        EXPECT_EQ(g.InsertControlPoint(7, 9, 9, 9), 0);  // an append that failed
        ASSERT_EQ(g.controlPoints.count, 8);
        for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(g.controlPoints[i].x, i) << i;

        // Resampling that runs out of room keeps the four tables in step.
        g.Resample(300);
        const int32_t made = g.samples.count;
        // The tables may fill the 8 places an array starts with, but cannot grow beyond them.
        EXPECT_LE(made, 8);
        ExpectDerivedCounts(g, made, "out of room");

        // A restore that cannot get its storage leaves the list alone.
        CountdownPortBlocks::Allow();
        OutOfMemoryFlag() = 0;
        // Makes the list differ from the saved copy, 9 entries against 8, so that a partial
        // restore would show.
        ASSERT_EQ(g.InsertControlPoint(7, 9, 9, 9), 9);
        CountdownPortBlocks::FailFromNow();
        EXPECT_EQ(g.RestoreControlPoints(), -1);
        EXPECT_EQ(g.controlPoints.count, 9);
        EXPECT_EQ(g.controlPoints[8].x, 9.0);
        // Memory is allowed again and the flag cleared, so that the failure does not reach beyond
        // this test.
        CountdownPortBlocks::Allow();
        OutOfMemoryFlag() = 0;
    }
}

TEST_F(CurvePropGeometryTest, SaveAndRestore) {
    StepArray<Vec3d> source;
    Fill(source, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    CurvePropGeometry g(source, CurveEndMode::AsGiven);
    g.SaveControlPoints();
    EXPECT_EQ(g.savedControlPoints.count, 5);
    EXPECT_EQ(g.savedControlPoints.capacity, 5);  // exact size
    // Both changes come after the save, so the restored values prove that the saved list has
    // storage of its own.
    g.InsertControlPoint(0, 7, 7, 7);
    g.controlPoints[0].x = 42;
    // The answer is the number of points restored; the inserted entry and the 42 are gone.
    EXPECT_EQ(g.RestoreControlPoints(), 5);
    ASSERT_EQ(g.controlPoints.count, 5);
    EXPECT_EQ(g.controlPoints.capacity, 5);
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(g.controlPoints[i].x, i) << i;
    // The restored list grows by the step rule from its exact size.
    g.InsertControlPoint(4, 5, 0, 0);
    // Index 4 is the last entry, so this appends to a full list of 5, which grows to 5 + 5 = 10.
    EXPECT_EQ(g.controlPoints.capacity, 10);
    // An empty list saved releases the copy's storage.
    StepArray<Vec3d> none;
    CurvePropGeometry empty(none, CurveEndMode::AsGiven);
    empty.SaveControlPoints();
    EXPECT_EQ(empty.savedControlPoints.storage, nullptr);
    EXPECT_EQ(empty.savedControlPoints.capacity, 0);
    // Restoring an empty copy is a success with 0 points, distinct from the -1 of a failed
    // restore.
    EXPECT_EQ(empty.RestoreControlPoints(), 0);
    EXPECT_EQ(empty.controlPoints.capacity, 0);
    EXPECT_EQ(empty.InsertControlPoint(-1, 1, 1, 1), 1);
    // Growth works from a capacity of 0 as well: 0 + 5 = 5.
    EXPECT_EQ(empty.controlPoints.capacity, 5);
}

}  // namespace
