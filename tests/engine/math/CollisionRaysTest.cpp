#include "engine/math/CollisionRays.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/engine/math/CollisionTestSupport.h"

namespace {

// A grid of n x n quads in the plane z = 0, each split into two triangles
// (lower-left, then upper-right), vertex (i, j) at index j * (n + 1) + i.
std::unique_ptr<TestCollisionMesh> Grid(int32_t n) {
    std::vector<Vec3> vertices;
    for (int32_t j = 0; j <= n; ++j)
        for (int32_t i = 0; i <= n; ++i) vertices.push_back({static_cast<float>(i), static_cast<float>(j), 0.0f});
    std::vector<std::array<int32_t, 3>> corners;
    for (int32_t j = 0; j < n; ++j) {
        for (int32_t i = 0; i < n; ++i) {
            const int32_t v = j * (n + 1) + i;
            corners.push_back({v, v + 1, v + n + 2});
            corners.push_back({v, v + n + 2, v + n + 1});
        }
    }
    return std::make_unique<TestCollisionMesh>(1, std::move(vertices), corners);
}

int32_t NeighbourCount(const CollisionTriangle& t) {
    return (t.neighbourAB >= 0) + (t.neighbourBC >= 0) + (t.neighbourCA >= 0);
}

}  // namespace

TEST(CollisionRays, RayHitsBox) {
    const float lo[3] = {0, 0, 0};
    const float hi[3] = {1, 1, 1};
    struct Case {
        const char* label;
        Vec3 o;
        Vec3 d;
        bool hit;
    };
    const Case cases[] = {
        {"starting inside, any direction", {0.5f, 0.5f, 0.5f}, {0, 0, 0}, true},
        {"straight at the front face", {-2, 0.5f, 0.5f}, {1, 0, 0}, true},
        {"pointing away", {-2, 0.5f, 0.5f}, {-1, 0, 0}, false},
        {"parallel to x, outside the y slab", {-2, 1.5f, 0.5f}, {1, 0, 0}, false},
        {"diagonal through a corner", {-1, -1, -1}, {1, 1, 1}, true},
        {"grazing an edge counts", {-1, 1, 0.5f}, {1, 0, 0}, true},
        {"misses beside", {-2, 0.5f, 0.5f}, {1, 2, 0}, false},
        {"zero direction from outside", {-2, 0.5f, 0.5f}, {0, 0, 0}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(RayHitsBox(lo, hi, c.o, c.d), c.hit) << c.label;
}

TEST(CollisionRays, RayTriangleDistanceAndSegmentHit) {
    const Vec3 p0{0, 0, 0}, p1{1, 0, 0}, p2{0, 1, 0};
    struct Case {
        const char* label;
        Vec3 o;
        Vec3 d;
        double t;  // -1: no hit
        bool segment;
    };
    const Case cases[] = {
        {"through the inside from above", {0.25f, 0.25f, 2}, {0, 0, -1}, 2.0, true},
        {"through corner p0 (u = v = 0)", {0, 0, 3}, {0, 0, -1}, 3.0, true},
        {"through the hypotenuse (u + v = 1)", {0.5f, 0.5f, 1}, {0, 0, -1}, 1.0, true},
        {"triangle behind the origin: negative t", {0.25f, 0.25f, 2}, {0, 0, 1}, -2.0, false},
        {"in the triangle's plane", {-1, 0.25f, 0}, {1, 0, 0}, -1.0, false},
        {"beside the triangle", {0.8f, 0.8f, 1}, {0, 0, -1}, -1.0, false},
        {"starting on the triangle (t = 0)", {0.25f, 0.25f, 0}, {0, 0, -1}, 0.0, false},
        {"just short of the 0.01 threshold", {0.25f, 0.25f, 0.005f}, {0, 0, -1}, 0.005, false},
        {"just past it", {0.25f, 0.25f, 0.02f}, {0, 0, -1}, 0.02, true},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(RayTriangleDistance(c.o, c.d, p0, p1, p2), c.t, 1e-6) << c.label;
        EXPECT_EQ(SegmentTriangleHit(c.o, c.d, p0, p1, p2), c.segment) << c.label;
    }
}

// The nearest hit over the world vertices, against a loop over every
// triangle; the tree query agrees with the mesh query.
TEST(CollisionRays, NearestHitMatchesBruteForce) {
    auto soup = RandomSoup(1, 600, 10.0f, 0.8f, 11);
    TestReportOwner owner;
    BvNode* root = soup->BuildTree(&owner);
    ASSERT_FALSE(root->IsLeaf());
    std::mt19937 random(5);
    std::uniform_real_distribution<float> u(-6.0f, 6.0f);
    int32_t hits = 0;
    for (int k = 0; k < 300; ++k) {
        const Vec3 o{u(random), u(random), -8.0f};
        const Vec3 d{u(random) * 0.05f, u(random) * 0.05f, 1.0f};
        int32_t best = -1;
        double bestT = -1.0;
        for (int32_t i = 0; i < soup->mesh().triangleCount; ++i) {
            const CollisionTriangle& t = soup->Original(i);
            const std::vector<Vec3>& v = soup->vertices();
            const double hit = RayTriangleDistance(o, d, v[static_cast<size_t>(t.a)], v[static_cast<size_t>(t.b)],
                                                   v[static_cast<size_t>(t.c)]);
            if (hit > 0.0001 && (best < 0 || hit < bestT)) {
                best = i;
                bestT = hit;
            }
        }
        double t = 123.0;
        const int32_t viaTree = root->NearestHit(o, d, t);
        EXPECT_EQ(viaTree, best) << k;
        if (best >= 0) {
            ++hits;
            EXPECT_EQ(t, bestT) << k;
        } else {
            EXPECT_EQ(t, 123.0) << "a miss leaves t alone";
        }
        double meshT = 0.0;
        EXPECT_EQ(soup->mesh().NearestRayHit(o, d, meshT), best) << k;
    }
    EXPECT_GT(hits, 20);
    double t = 0.0;
    EXPECT_EQ(soup->mesh().NearestRayHit({100, 100, 100}, {0, 0, 1}, t), -1);
    EXPECT_EQ(t, -1.0);
}

// ShadowTest against a loop over the triangles (base = world vertices here),
// and the hit cache: ShadowTest writes it, CachedRayHit reads it, tests the
// neighbours and never changes it, and a slot outside the cache neither
// reads nor writes.
TEST(CollisionRays, ShadowTestAndTheHitCache) {
    auto grid = Grid(20);  // 800 triangles over [0, 20]^2
    TestReportOwner owner;
    BvNode* root = grid->BuildTree(&owner);
    CollisionMesh& mesh = grid->mesh();
    ASSERT_TRUE(mesh.ResizeHitCache(3));
    ASSERT_EQ(mesh.BuildNeighbours(), 0);
    const Vec3 down{0, 0, -1};

    // A miss on every query point beside the grid.
    EXPECT_FALSE(root->ShadowTest({-3, 5, 4}, down, 1));
    EXPECT_EQ(mesh.hitCache[1], -1);
    EXPECT_FALSE(mesh.CachedRayHit({5.3f, 5.6f, 4}, down, 1)) << "empty cache entry";

    // Point above quad (5, 5), upper-right half: triangle 2 * (5 * 20 + 5) + 1.
    ASSERT_TRUE(root->ShadowTest({5.3f, 5.6f, 4}, down, 1));
    EXPECT_EQ(mesh.hitCache[1], 211);
    EXPECT_EQ(mesh.hitCache[0], -1);
    EXPECT_TRUE(mesh.CachedRayHit({5.3f, 5.6f, 4}, down, 1));
    // The lower-left half of the same quad is the neighbour across (a, c).
    EXPECT_TRUE(mesh.CachedRayHit({5.6f, 5.3f, 4}, down, 1));
    // Two quads away: a miss, and the cache keeps its value.
    EXPECT_FALSE(mesh.CachedRayHit({8.5f, 8.4f, 4}, down, 1));
    EXPECT_EQ(mesh.hitCache[1], 211);
    // Slots outside the cache: the tree still answers, nothing is stored.
    EXPECT_TRUE(root->ShadowTest({8.5f, 8.4f, 4}, down, 3));
    EXPECT_TRUE(root->ShadowTest({8.5f, 8.4f, 4}, down, -1));
    EXPECT_FALSE(mesh.CachedRayHit({5.3f, 5.6f, 4}, down, 3));
    EXPECT_FALSE(mesh.CachedRayHit({5.3f, 5.6f, 4}, down, -1));
    EXPECT_EQ(mesh.hitCache[1], 211);
    EXPECT_EQ(mesh.hitCache[2], -1);
    // A cache made after the tree is the one the leaves write.
    ASSERT_TRUE(mesh.ResizeHitCache(8));
    ASSERT_TRUE(root->ShadowTest({5.3f, 5.6f, 4}, down, 7));
    EXPECT_EQ(mesh.hitCache[7], 211);

    // Without an edge table the cached triangle alone is tested.
    auto bare = Grid(3);
    ASSERT_TRUE(bare->mesh().ResizeHitCache(1));
    bare->mesh().hitCache[0] = 9;  // quad (1, 1), upper-right half
    EXPECT_TRUE(bare->mesh().CachedRayHit({1.3f, 1.6f, 1}, down, 0));
    EXPECT_FALSE(bare->mesh().CachedRayHit({1.6f, 1.3f, 1}, down, 0));
    int32_t n1 = 0, n2 = 0, n3 = 0;
    bare->mesh().Neighbours(9, n1, n2, n3);
    EXPECT_EQ(n1, -1);
    EXPECT_EQ(n2, -1);
    EXPECT_EQ(n3, -1);
    // A stale cache entry past the triangles is no hit.
    bare->mesh().hitCache[0] = 1000;
    EXPECT_FALSE(bare->mesh().CachedRayHit({1.3f, 1.6f, 1}, down, 0));

    // Random rays against a brute-force loop.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> u(-4.0f, 24.0f);
    for (int k = 0; k < 200; ++k) {
        const Vec3 o{u(random), u(random), 3.0f};
        const Vec3 d{u(random) * 0.01f, u(random) * 0.01f, -1.0f};
        bool any = false;
        for (int32_t i = 0; i < mesh.triangleCount && !any; ++i) {
            const CollisionTriangle& t = grid->Original(i);
            const auto& v = grid->vertices();
            any = SegmentTriangleHit(o, d, v[static_cast<size_t>(t.a)], v[static_cast<size_t>(t.b)],
                                     v[static_cast<size_t>(t.c)]);
        }
        EXPECT_EQ(root->ShadowTest(o, d, 0), any) << k;
    }
}

TEST(CollisionRays, EdgeHash) {
    TriangleEdgeHash hash(4);
    ASSERT_EQ(hash.size, 4);
    EXPECT_EQ(hash.SetEdgeTriangle(0, 7, 7), -1) << "an edge with equal vertices";
    EXPECT_EQ(hash.count, 0);
    // Growing: 2 x count >= size doubles the table; every pair survives.
    for (int32_t k = 0; k < 500; ++k) ASSERT_EQ(hash.SetEdgeTriangle(k, k + 1, k), 0);
    EXPECT_EQ(hash.count, 500);
    EXPECT_GT(hash.size, 1000);
    for (int32_t k = 0; k < 500; ++k) {
        const EdgeEntry* e = hash.Find(k, k + 1);
        ASSERT_NE(e, nullptr) << k;
        EXPECT_EQ(e->a, k);
        EXPECT_EQ(e->b, k + 1);
        EXPECT_EQ(e->triangle1, k);
        EXPECT_EQ(e->triangle2, -1);
    }
    EXPECT_EQ(hash.Find(3, 5), nullptr);
    // Second and third triangle on one edge.
    hash.SetEdgeTriangle(900, 4, 3);
    hash.SetEdgeTriangle(901, 3, 4);
    EXPECT_EQ(hash.Find(3, 4)->triangle1, 3);
    EXPECT_EQ(hash.Find(3, 4)->triangle2, 900);
    // The hash wraps around in 32 bits and is never negative.
    for (const int32_t a : {0, 1533, 2000000000, INT32_MAX - 1}) {
        const int32_t h = hash.Hash(a, a + 1);
        EXPECT_GE(h, 0);
        EXPECT_LT(h, hash.size);
    }
    // 1533 x 1400627 + 1534 x 79823 = 2,147,161,191 + 122,448,482
    // = 2,269,609,673, which wraps to -2,025,357,623; the remainder keeps
    // the sign, the absolute value is taken: 2,025,357,623 mod 1024 = 311.
    ASSERT_EQ(hash.size, 1024);  // 4 doubled eight times
    EXPECT_EQ(hash.Hash(1533, 1534), 311);
}

TEST(CollisionRays, GridNeighboursAndThirdTriangle) {
    auto grid = Grid(4);
    CollisionMesh& mesh = grid->mesh();
    ASSERT_EQ(mesh.BuildNeighbours(), 0);
    // Corner quads' outer triangles have one or two neighbours; inner ones
    // three. Every neighbour relation is mutual.
    int32_t byCount[4] = {};
    for (int32_t t = 0; t < mesh.triangleCount; ++t) {
        const CollisionTriangle& c = mesh.triangleCopy[t];
        ++byCount[NeighbourCount(c)];
        for (const int32_t n : {c.neighbourAB, c.neighbourBC, c.neighbourCA}) {
            if (n < 0) continue;
            const CollisionTriangle& o = mesh.triangleCopy[n];
            EXPECT_TRUE(o.neighbourAB == t || o.neighbourBC == t || o.neighbourCA == t) << t << " " << n;
        }
    }
    // 32 triangles: the two corner triangles off the diagonal (quad (3, 0)
    // lower half, quad (0, 3) upper half) have one neighbour, the other 12
    // border triangles two, the 18 inner ones three.
    EXPECT_EQ(byCount[0], 0);
    EXPECT_EQ(byCount[1], 2);
    EXPECT_EQ(byCount[2], 12);
    EXPECT_EQ(byCount[3], 18);
    // Triangle 0 = (0, 1, 6): nothing across (0, 1) on the border; across
    // (1, 6) triangle 3 (quad (1, 0), upper half, corners (1, 7, 6)); across
    // (6, 0) triangle 1 (the other half of quad 0).
    EXPECT_EQ(mesh.NeighbourAcross(1, 0), -1);
    EXPECT_EQ(mesh.NeighbourAcross(3, 0), 1);
    EXPECT_EQ(mesh.NeighbourAcross(2, 0), 3);

    // A third triangle on an edge is not recorded, and a degenerate triangle
    // has no neighbour across its collapsed edge.
    TestCollisionMesh fin(2, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}},
                          {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}, {2, 2, 3}});
    ASSERT_EQ(fin.mesh().BuildNeighbours(), 0);
    EXPECT_EQ(fin.mesh().triangleCopy[0].neighbourAB, 1);
    EXPECT_EQ(fin.mesh().triangleCopy[1].neighbourAB, 0);
    EXPECT_EQ(fin.mesh().triangleCopy[2].neighbourAB, 0) << "the third sees the first on the edge";
    EXPECT_EQ(fin.mesh().triangleCopy[3].neighbourAB, -1);
    EXPECT_EQ(fin.mesh().edgeTable->Find(2, 2), nullptr);
}

TEST(CollisionRays, VertexListsAndRings) {
    auto grid = Grid(6);  // 72 triangles
    CollisionMesh& mesh = grid->mesh();
    ASSERT_EQ(mesh.BuildNeighbours(), 0);
    ASSERT_EQ(mesh.BuildVertexTriangleLists(), 0);
    ASSERT_EQ(mesh.vertexTriangleLists->count, 49);
    // Inner vertex (3, 3) = 24 touches six triangles; corner (0, 0) two.
    EXPECT_EQ(mesh.vertexTriangleLists->lists[24].count, 6);
    EXPECT_EQ(mesh.vertexTriangleLists->lists[0].count, 2);
    EXPECT_EQ(mesh.vertexTriangleLists->lists[6].count, 1);
    VertexTriangleLists* first = mesh.vertexTriangleLists;
    EXPECT_EQ(mesh.BuildVertexTriangleLists(), 0);
    EXPECT_EQ(mesh.vertexTriangleLists, first) << "built once";

    // Rings around an inner triangle: 1, then 3 more, then ring 2.
    std::vector<int32_t> list(100, -7);
    const int32_t inner = 2 * (3 * 6 + 3);
    EXPECT_EQ(mesh.CollectNeighbourRings(inner, list.data(), 100, 0, 50), 1);
    EXPECT_EQ(mesh.CollectNeighbourRings(inner, list.data(), 100, 1, 50), 4);
    const int32_t two = mesh.CollectNeighbourRings(inner, list.data(), 100, 2, 50);
    EXPECT_EQ(two, 10);  // each of the three adds two new ones
    // The limit is checked before each ring: limit 2 still allows ring 1.
    EXPECT_EQ(mesh.CollectNeighbourRings(inner, list.data(), 100, 5, 2), 4);
    // A small capacity stops the list there, and nothing is written past it.
    std::vector<int32_t> small(6, -7);
    EXPECT_EQ(mesh.CollectNeighbourRings(inner, small.data(), 3, 5, 1000), 3);
    EXPECT_EQ(small[3], -7);
    EXPECT_EQ(mesh.CollectNeighbourRings(inner, small.data(), 0, 5, 1000), 0);
    // Many rings over the whole grid list every triangle once.
    std::vector<int32_t> all(200, -1);
    const int32_t n = mesh.CollectNeighbourRings(0, all.data(), 200, 1000, 100000);
    EXPECT_EQ(n, 72);
    std::sort(all.begin(), all.begin() + n);
    for (int32_t i = 0; i < n; ++i) EXPECT_EQ(all[static_cast<size_t>(i)], i);
}

// A fan of 300k triangles around vertex 0: its list grows by doubling, and
// a ring walk over a long strip stays linear.
TEST(CollisionRays, HostileSizes) {
    constexpr int32_t kFan = 300000;
    std::vector<Vec3> vertices(kFan + 2);
    for (int32_t i = 0; i < kFan + 2; ++i) {
        const float angle = static_cast<float>(i) * 1e-5f;
        vertices[static_cast<size_t>(i)] = {std::cos(angle), std::sin(angle), 0};
    }
    std::vector<std::array<int32_t, 3>> corners;
    for (int32_t i = 1; i <= kFan; ++i) corners.push_back({0, i, i + 1});
    TestCollisionMesh fan(1, vertices, corners);
    ASSERT_EQ(fan.mesh().BuildVertexTriangleLists(), 0);
    EXPECT_EQ(fan.mesh().vertexTriangleLists->lists[0].count, kFan);
    ASSERT_EQ(fan.mesh().BuildNeighbours(), 0);
    std::vector<int32_t> list(static_cast<size_t>(kFan));
    EXPECT_EQ(fan.mesh().CollectNeighbourRings(kFan / 2, list.data(), kFan, kFan, kFan), kFan);
}

// The exact test agrees with the separating-axis test on random pairs that
// come close enough to intersect about half the time.
TEST(CollisionRays, TriTriIntersectAgreesWithTriangleOverlap) {
    std::mt19937 random(17);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    int32_t both = 0;
    for (int k = 0; k < 20000; ++k) {
        Vec3 p[3], q[3];
        for (Vec3& v : p) v = {u(random), u(random), u(random)};
        const Vec3 shift{u(random), u(random), u(random)};
        for (Vec3& v : q) v = {u(random) + shift.x, u(random) + shift.y, u(random) + shift.z};
        const bool exact = TriTriIntersectFloat(p[0], p[1], p[2], q[0], q[1], q[2]);
        EXPECT_EQ(exact, TriangleOverlap(p[0], p[1], p[2], q[0], q[1], q[2])) << k;
        both += exact;
    }
    EXPECT_GT(both, 2000);
    // Coplanar cases.
    const double a[3] = {0, 0, 0}, b[3] = {2, 0, 0}, c[3] = {0, 2, 0};
    const double inside1[3] = {0.2, 0.2, 0}, inside2[3] = {0.5, 0.2, 0}, inside3[3] = {0.2, 0.5, 0};
    const double far1[3] = {5, 5, 0}, far2[3] = {6, 5, 0}, far3[3] = {5, 6, 0};
    const double cross1[3] = {1, -1, 0}, cross2[3] = {1, 3, 0}, cross3[3] = {3, 1, 0};
    EXPECT_TRUE(TriTriIntersect(a, b, c, inside1, inside2, inside3)) << "one inside the other";
    EXPECT_TRUE(TriTriIntersect(inside1, inside2, inside3, a, b, c));
    EXPECT_FALSE(TriTriIntersect(a, b, c, far1, far2, far3));
    EXPECT_TRUE(TriTriIntersect(a, b, c, cross1, cross2, cross3)) << "edges cross";
}
