/*
 * Checks the yes/no overlap tests for boxes and triangles against tables of hand-worked cases.
 * Each box row becomes a rotation and a translation of box B in box A's frame, while each triangle
 * row is compared with one fixed triangle. Bare contact counts as overlap throughout, whether
 * between faces, at a shared edge or vertex, or where two projections meet in one point. A failed
 * expectation does not end a loop, so the label printed with it tells which row broke.
 */
#include "engine/math/CollisionPrimitives.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct ObbCase {
    const char* label;
    float degrees;  // turn of box B about z
    float half[3];  // B's half-sizes (A is the cube of half-size 1)
    // Centre of B in A's frame, with A centred on the origin.
    float T[3];
    bool disjoint;
};

}  // namespace

TEST(ObbDisjoint, SeparatedAndOverlappingBoxes) {
    const ObbCase cases[] = {
        {"apart along x", 0, {1, 1, 1}, {3, 0, 0}, true},
        {"faces touching at x = 1", 0, {1, 1, 1}, {2, 0, 0}, false},
        {"apart along -z", 0, {1, 1, 1}, {0, 0, -2.5f}, true},
        {"one inside the other", 0, {0.2f, 0.2f, 0.2f}, {0.1f, -0.3f, 0.4f}, false},
        // Turned 45 degrees, B's corner reaches x = 2.3 - 1.414 = 0.886.
        {"turned, corner inside", 45, {1, 1, 1}, {2.3f, 0, 0}, false},
        {"turned, corner outside", 45, {1, 1, 1}, {2.5f, 0, 0}, true},
        // A long thin box along (0.707, 0.707) through (0, 2.5): only B's
        // second axis separates it from A's corner (-1, 1) (distance 0.35).
        {"separated by B's own axis", 45, {3, 0.1f, 0.1f}, {0, 2.5f, 0}, true},
        {"the same box nearer", 45, {3, 0.1f, 0.1f}, {0, 2.0f, 0}, false},
    };
    for (const ObbCase& c : cases) {
        // At 0 degrees the cosine is exactly 1 and the sine exactly 0, so the touching row
        // compares 2 with 1 + 1 without rounding.
        const double r = c.degrees * 3.14159265358979323846 / 180.0;
        const auto co = static_cast<float>(std::cos(r));
        const auto si = static_cast<float>(std::sin(r));
        // Column j holds B's axis j in A's frame.
        const float R[16] = {co, -si, 0, 0, si, co, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const float a[3] = {1, 1, 1};
        EXPECT_EQ(ObbDisjoint(R, c.T, a, c.half), c.disjoint) << c.label;
    }
}

TEST(TriangleOverlap, Table) {
    struct Case {
        const char* label;
        // For the row beside the hypotenuse, q cuts z = 0 from (0.6, 0.6) to (2, 2); x + y starts
        // at 1.2, past the edge x + y = 1, so there is no overlap.
        Vec3 q[3];
        bool overlap;
    };
    // p is the triangle (0, 0, 0), (1, 0, 0), (0, 1, 0).
    const Case cases[] = {
        {"coplanar, overlapping", {{0.2f, 0.2f, 0}, {2, 0.2f, 0}, {0.2f, 2, 0}}, true},
        {"coplanar, one inside the other", {{0.1f, 0.1f, 0}, {0.3f, 0.1f, 0}, {0.1f, 0.3f, 0}}, true},
        {"coplanar, separated", {{1, 1, 0}, {2, 1, 0}, {1, 2, 0}}, false},
        {"coplanar, sharing an edge", {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, true},
        {"sharing an edge, folded", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, true},
        {"sharing a vertex only", {{0, 0, 0}, {-1, 0, 1}, {0, -1, 1}}, true},
        {"a vertex touching the face", {{0.25f, 0.25f, 0}, {0.25f, 0.25f, 1}, {1, 1, 1}}, true},
        {"piercing the face", {{0.2f, 0.2f, -1}, {0.2f, 0.2f, 1}, {0.5f, 0.5f, 0}}, true},
        {"parallel planes", {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, false},
        {"through the plane beside the hypotenuse", {{0.6f, 0.6f, -1}, {0.6f, 0.6f, 1}, {2, 2, 0}}, false},
        {"crossing the plane outside", {{3, 3, -1}, {3, 4, 1}, {4, 3, 1}}, false},
    };
    const Vec3 p[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(TriangleOverlap(p[0], p[1], p[2], c.q[0], c.q[1], c.q[2]), c.overlap) << c.label;
        // The answer must not depend on which triangle comes first.
        EXPECT_EQ(TriangleOverlap(c.q[0], c.q[1], c.q[2], p[0], p[1], p[2]), c.overlap) << c.label << ", swapped";
    }
}

TEST(TriangleOverlap, ProjectionsThatTouchOverlap) {
    const double axis[3] = {1, 0, 0};
    const double p[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // On the x axis this spans [1, 3] and p spans [0, 1], so they share only x = 1; the offsets of
    // 5 in y and z must not count.
    const double touching[3][3] = {{1, 5, 5}, {2, 5, 5}, {3, 5, 5}};
    // Spans [1.5, 3], leaving a gap of 0.5 after p.
    const double apart[3][3] = {{1.5, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    EXPECT_TRUE(ProjectionsOverlap(axis, p[0], p[1], p[2], touching[0], touching[1], touching[2]));
    EXPECT_FALSE(ProjectionsOverlap(axis, p[0], p[1], p[2], apart[0], apart[1], apart[2]));
}
