#include "engine/math/BvTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/math/Matrix4.h"
#include "tests/engine/math/CollisionTestSupport.h"

namespace {

// Nine (or count) small triangles in a row along x, centroids at x = 3i + 1/3.
std::unique_ptr<TestCollisionMesh> TreeRow(int32_t id, int32_t count) {
    std::vector<Vec3> vertices;
    std::vector<std::array<int32_t, 3>> corners;
    for (int32_t i = 0; i < count; ++i) {
        const float x = 3.0f * static_cast<float>(i);
        const auto base = static_cast<int32_t>(vertices.size());
        vertices.insert(vertices.end(), {{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}});
        corners.push_back({base, base + 1, base + 2});
    }
    return std::make_unique<TestCollisionMesh>(id, std::move(vertices), corners);
}

struct TreeNodeVisit {
    const BvNode* node;
    int32_t depth;
};

// Every node with its depth, in pre-order.
std::vector<TreeNodeVisit> TreeNodes(const BvNode* root) {
    std::vector<TreeNodeVisit> out;
    std::vector<TreeNodeVisit> pending{{root, 0}};
    while (!pending.empty()) {
        TreeNodeVisit v = pending.back();
        pending.pop_back();
        out.push_back(v);
        if (!v.node->IsLeaf()) {
            pending.push_back({v.node->right, v.depth + 1});
            pending.push_back({v.node->left, v.depth + 1});
        }
    }
    return out;
}

// The exact bounds of a node's triangle run over its world vertices.
void ExpectExactBox(const BvNode& node) {
    const CollisionMesh& m = *node.mesh;
    float lo[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                   std::numeric_limits<float>::max()};
    float hi[3] = {-lo[0], -lo[1], -lo[2]};
    for (int32_t i = 0; i < m.triangleCount; ++i) {
        for (int32_t v : {m.triangles[i].a, m.triangles[i].b, m.triangles[i].c}) {
            const Vec3& p = m.worldVertices[v];
            for (int axis = 0; axis < 3; ++axis) {
                lo[axis] = std::min(lo[axis], Vec3Component(p, axis));
                hi[axis] = std::max(hi[axis], Vec3Component(p, axis));
            }
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(node.boxMin[axis], lo[axis]) << "axis " << axis;
        EXPECT_EQ(node.boxMax[axis], hi[axis]) << "axis " << axis;
    }
}

Matrix4 RotateZThenMove(float degrees, float tx, float ty, float tz) {
    const double r = degrees * 3.14159265358979323846 / 180.0;
    const auto c = static_cast<float>(std::cos(r));
    const auto s = static_cast<float>(std::sin(r));
    Matrix4 m;
    MatIdentity(m);
    m[0] = c;
    m[1] = s;
    m[4] = -s;
    m[5] = c;
    m[12] = tx;
    m[13] = ty;
    m[14] = tz;
    return m;
}

}  // namespace

TEST(BvTreeBuild, LeafSizeDecidesTheFirstSplit) {
    TestReportOwner owner;
    auto eight = TreeRow(1, 8);
    EXPECT_TRUE(eight->BuildTree(&owner)->IsLeaf());
    EXPECT_EQ(owner.report.totalBvs, 1);

    auto nine = TreeRow(2, 9);
    BvNode* root = nine->BuildTree(&owner);
    ASSERT_FALSE(root->IsLeaf());
    // Box x 0..25, split at 12.5: centroids 1/3, 3 1/3, ... 12 1/3 go left.
    EXPECT_EQ(root->left->mesh->triangleCount, 5);
    EXPECT_EQ(root->right->mesh->triangleCount, 4);
    EXPECT_TRUE(root->left->IsLeaf());
    EXPECT_TRUE(root->right->IsLeaf());
    EXPECT_EQ(owner.report.totalBvs, 1 + 3);
    // The children are views over the root's (reordered) array.
    EXPECT_EQ(root->left->mesh->triangles, nine->mesh().triangles);
    EXPECT_EQ(root->right->mesh->triangles, nine->mesh().triangles + 5);
    EXPECT_EQ(root->left->mesh->owns, 0);
    EXPECT_EQ(root->left->mesh->triangleCopy, nullptr);
}

TEST(BvTreeBuild, CentroidsAllOnOneSideStayUnsplit) {
    // Nine triangles of growing size h around one centroid at the origin;
    // x is the longest box side.
    struct Case {
        const char* label;
        Vec3 (*corner)(int k, float h);
    };
    const Case cases[] = {
        // Symmetric in x: box middle 0 = every centroid, none below (k = 0).
        {"centroids on the split value",
         [](int k, float h) { return k == 0 ? Vec3{-h, 0, 0} : k == 1 ? Vec3{h, 0, 0} : Vec3{0, 0.5f * h, 0}; }},
        // x from -h to 2h: middle 0.5 h, every centroid below (k = count).
        {"centroids below the split value",
         [](int k, float h) { return k == 0 ? Vec3{-h, -h, 0} : k == 1 ? Vec3{-h, h, 0} : Vec3{2 * h, 0, 0}; }},
    };
    for (const Case& c : cases) {
        std::vector<Vec3> vertices;
        std::vector<std::array<int32_t, 3>> corners;
        for (int i = 0; i < 9; ++i) {
            const auto base = static_cast<int32_t>(vertices.size());
            for (int k = 0; k < 3; ++k) vertices.push_back(c.corner(k, 0.1f * static_cast<float>(i + 1)));
            corners.push_back({base, base + 1, base + 2});
        }
        TestCollisionMesh mesh(1, vertices, corners);
        TestReportOwner owner;
        BvNode* root = mesh.BuildTree(&owner);
        EXPECT_TRUE(root->IsLeaf()) << c.label;
        EXPECT_EQ(owner.report.totalBvs, 1) << c.label;
    }
}

TEST(BvTreeBuild, DepthIsCappedAndEveryNodeHasItsExactBox) {
    struct Case {
        const char* label;
        std::unique_ptr<TestCollisionMesh> mesh;
    };
    // A geometric run along x (each triangle half as far as the last) makes
    // every split peel off one side: the worst case for balance.
    std::vector<Vec3> vertices;
    std::vector<std::array<int32_t, 3>> corners;
    for (int i = 0; i < 60; ++i) {
        const float x = std::ldexp(1.0f, -i);
        const auto base = static_cast<int32_t>(vertices.size());
        vertices.insert(vertices.end(), {{x, 0, 0}, {x * 1.01f, 0.001f, 0}, {x, 0, 0.001f}});
        corners.push_back({base, base + 1, base + 2});
    }
    Case cases[] = {
        {"random soup of 200000 triangles", RandomSoup(1, 200000, 100.0f, 0.5f, 7)},
        {"halving run of 60 triangles", std::make_unique<TestCollisionMesh>(2, vertices, corners)},
    };
    for (Case& c : cases) {
        TestReportOwner owner;
        BvNode* root = c.mesh->BuildTree(&owner);
        const std::vector<TreeNodeVisit> nodes = TreeNodes(root);
        int32_t deepest = 0;
        int32_t leafTriangles = 0;
        for (const TreeNodeVisit& v : nodes) {
            deepest = std::max(deepest, v.depth);
            ExpectExactBox(*v.node);
            if (v.node->IsLeaf()) leafTriangles += v.node->mesh->triangleCount;
        }
        EXPECT_LE(deepest, kBvMaxDepth) << c.label;
        EXPECT_LE(nodes.size(), 127u) << c.label;
        EXPECT_EQ(owner.report.totalBvs, static_cast<int32_t>(nodes.size())) << c.label;
        EXPECT_EQ(leafTriangles, c.mesh->mesh().triangleCount) << c.label;
    }
}

TEST(BvTreeBuild, NoOwnerBuildsNothing) {
    auto mesh = TreeRow(1, 20);
    BvNode root(nullptr, kVerticesWorld);
    root.mesh = &mesh->mesh();
    root.Build(0);
    EXPECT_TRUE(root.IsLeaf());
    EXPECT_EQ(root.boxMax[0], 0.0f);
}

TEST(BvTreeRefit, MatchesTheBoxesOfTheSameLeafSets) {
    auto soup = RandomSoup(1, 5000, 20.0f, 0.5f, 11);
    TestReportOwner owner;
    BvNode* root = soup->BuildTree(&owner);
    const int32_t builtBvs = owner.report.totalBvs;
    std::vector<std::vector<int32_t>> leafRuns;
    for (const TreeNodeVisit& v : TreeNodes(root)) {
        if (!v.node->IsLeaf()) continue;
        std::vector<int32_t> run;
        for (int32_t i = 0; i < v.node->mesh->triangleCount; ++i) run.push_back(v.node->mesh->triangles[i].ownIndex);
        leafRuns.push_back(run);
    }

    // A deformation into a new vertex array: a twist about z and a stretch.
    std::vector<Vec3> moved = soup->vertices();
    for (Vec3& p : moved) {
        const float angle = 0.05f * p.z;
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        p = Vec3{c * p.x - s * p.y, s * p.x + c * p.y, 1.5f * p.z + 3.0f};
    }
    root->SetVertices(moved.data());
    root->Refit();

    size_t leaf = 0;
    for (const TreeNodeVisit& v : TreeNodes(root)) {
        EXPECT_EQ(v.node->mesh->worldVertices, moved.data());
        ExpectExactBox(*v.node);  // the union of the leaf boxes below, exactly
        if (!v.node->IsLeaf()) continue;
        ASSERT_LT(leaf, leafRuns.size());
        for (int32_t i = 0; i < v.node->mesh->triangleCount; ++i)
            EXPECT_EQ(v.node->mesh->triangles[i].ownIndex, leafRuns[leaf][static_cast<size_t>(i)]);
        ++leaf;
    }
    EXPECT_EQ(owner.report.totalBvs, builtBvs);  // refitting counts no nodes
}

// Views reach the hit cache through their owning mesh, so a cache made or
// resized after the build (a light added later) is the one they use.
TEST(BvTreeBuild, ViewsShareTheHitCache) {
    auto soup = RandomSoup(1, 400, 10.0f, 0.3f, 3);
    ASSERT_TRUE(soup->mesh().ResizeHitCache(4));
    TestReportOwner owner;
    BvNode* root = soup->BuildTree(&owner);
    ASSERT_FALSE(root->IsLeaf());
    ASSERT_TRUE(soup->mesh().ResizeHitCache(9));
    for (const TreeNodeVisit& v : TreeNodes(root)) {
        EXPECT_EQ(v.node->mesh->Owner(), &soup->mesh());
        EXPECT_EQ(v.node->mesh->Owner()->hitCache, soup->mesh().hitCache);
        EXPECT_EQ(v.node->mesh->Owner()->hitCacheSize, 9);
    }
}

TEST(BvTreeBuild, SplitRulesPlaceTheCut) {
    // Triangles at x = 0, 3, ..., 27 plus one at 300: the box middle (150.5)
    // puts ten left; the centroid mean (about 40.3) puts ten left as well
    // but the rule "2" splits at 0, which leaves none left.
    auto row = TreeRow(1, 10);
    std::vector<Vec3> vertices = row->vertices();
    std::vector<std::array<int32_t, 3>> corners;
    for (int32_t i = 0; i < 10; ++i) corners.push_back({3 * i, 3 * i + 1, 3 * i + 2});
    vertices.insert(vertices.end(), {{300, 0, 0}, {301, 0, 0}, {300, 1, 0}});
    corners.push_back({30, 31, 32});
    struct Case {
        const char* label;
        int32_t rule;
        bool splits;
        int32_t left;
    };
    for (const Case& c : {Case{"box middle", kSplitBoxMiddle, true, 10}, Case{"centroid mean", kSplitCentroidMean, true, 10},
                          Case{"any other rule splits at 0", 2, false, 0}}) {
        TestCollisionMesh mesh(1, vertices, corners);
        BvNode root(nullptr, kVerticesWorld);
        root.mesh = &mesh.mesh();
        root.splitRule = c.rule;
        root.ComputeBox();
        EXPECT_EQ(root.Split(), c.splits) << c.label;
        if (c.splits) {
            EXPECT_EQ(root.left->mesh->triangleCount, c.left) << c.label;
        }
    }
}

// Narrow phase ---------------------------------------------------------------

TEST(BvTreeCollide, ContactsEqualTheBruteForceSetOnMovedAndRotatedMeshes) {
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        auto a = RandomSoup(3, 1500, 8.0f, 0.6f, seed);
        auto b = RandomSoup(7, 1200, 8.0f, 0.6f, seed + 100);
        const Matrix4 m = RotateZThenMove(25.0f + 10.0f * static_cast<float>(seed), 1.5f, -0.5f, 0.75f);
        TransformPointsAffine(b->vertices().data(), b->vertices().data(), static_cast<int32_t>(b->vertices().size()),
                              m);
        TestReportOwner owner;
        BvNode::Collide(a->BuildTree(&owner), nullptr, b->BuildTree(&owner), nullptr);
        const std::set<ContactKey> expected = BruteForceContacts(*a, *b);
        EXPECT_GT(expected.size(), 10u) << "seed " << seed;
        EXPECT_EQ(ContactKeys(owner.report), expected) << "seed " << seed;
        EXPECT_EQ(static_cast<size_t>(owner.report.count), expected.size()) << "no contact twice, seed " << seed;
        // Every pair tested is a real pair, fewer than all of them.
        EXPECT_LT(owner.report.triangleTests, 1500 * 1200);
    }
}

TEST(BvTreeCollide, TouchingFacesAndSharedEdgesAreContacts) {
    struct Case {
        const char* label;
        std::vector<Vec3> second;  // one triangle
        int32_t contacts;
    };
    // The first mesh is the square z = 0, 0 <= x, y <= 1 in two triangles.
    const std::vector<Vec3> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const Case cases[] = {
        {"a triangle sharing the square's diagonal edge", {{0, 0, 0}, {1, 1, 0}, {1, 1, 1}}, 2},
        {"a triangle lying on the square's face", {{0.2f, 0.2f, 0}, {0.8f, 0.2f, 0}, {0.2f, 0.8f, 0}}, 2},
        {"a triangle touching the square's edge x = 1 from outside", {{1, 0.1f, 0}, {2, 0.1f, 0}, {1.5f, 0.9f, 0}}, 1},
        {"a triangle just above the face", {{0.2f, 0.2f, 0.01f}, {0.8f, 0.2f, 0.01f}, {0.2f, 0.8f, 0.01f}}, 0},
    };
    for (const Case& c : cases) {
        TestCollisionMesh a(1, square, {{0, 1, 2}, {0, 2, 3}});
        TestCollisionMesh b(2, c.second, {{0, 1, 2}});
        TestReportOwner owner;
        BvNode::Collide(a.BuildTree(&owner), nullptr, b.BuildTree(&owner), nullptr);
        EXPECT_EQ(owner.report.count, c.contacts) << c.label;
    }
}

TEST(BvTreeCollide, FindAllZeroRecordsAtMostOneContact) {
    auto a = RandomSoup(1, 2000, 5.0f, 0.5f, 21);
    auto b = RandomSoup(2, 2000, 5.0f, 0.5f, 22);
    TestReportOwner owner;
    owner.report.findAll = 0;
    BvNode::Collide(a->BuildTree(&owner), nullptr, b->BuildTree(&owner), nullptr);
    EXPECT_EQ(owner.report.count, 1);
    ASSERT_GT(BruteForceContacts(*a, *b).size(), 1u);
}

TEST(BvTreeCollide, ContactIdsAreOrderedAndEqualIdsPutTheSecondMeshFirst) {
    // Mesh b's triangle uses vertices 3..5 so that the record shows whose
    // triangle comes first.
    const std::vector<Vec3> va = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::vector<Vec3> vb = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {0.2f, 0.2f, -1}, {0.2f, 0.2f, 1}, {0.5f, 0.5f, 0}};
    struct Case {
        const char* label;
        int32_t idA;
        int32_t idB;
        bool aFirst;
    };
    for (const Case& c : {Case{"a below b", 2, 5, true}, Case{"a above b", 5, 2, false},
                          Case{"equal ids", 4, 4, false}}) {
        TestCollisionMesh a(c.idA, va, {{0, 1, 2}});
        TestCollisionMesh b(c.idB, vb, {{3, 4, 5}});
        TestReportOwner owner;
        BvNode::Collide(a.BuildTree(&owner), nullptr, b.BuildTree(&owner), nullptr);
        ASSERT_EQ(owner.report.count, 1) << c.label;
        const CollisionContact& k = owner.report.contacts[0];
        EXPECT_LE(k.id1, k.id2) << c.label;
        EXPECT_EQ(k.id1, std::min(c.idA, c.idB)) << c.label;
        EXPECT_EQ(k.a1, c.aFirst ? 0 : 3) << c.label;
        EXPECT_EQ(k.a2, c.aFirst ? 3 : 0) << c.label;
        EXPECT_EQ(k.polygon1, 100) << c.label;
    }
}

TEST(BvTreeCollide, CountersAddUpOverTwoPasses) {
    auto a = RandomSoup(1, 800, 6.0f, 0.5f, 31);
    auto b = RandomSoup(2, 800, 6.0f, 0.5f, 32);
    TestReportOwner owner;
    BvNode* ta = a->BuildTree(&owner);
    BvNode* tb = b->BuildTree(&owner);
    const int32_t bvs = owner.report.totalBvs;
    owner.report.BeginPass();
    BvNode::Collide(ta, nullptr, tb, nullptr);
    const int32_t contacts = owner.report.count;
    const int32_t bvTests = owner.report.bvTests;
    const int32_t triangleTests = owner.report.triangleTests;
    ASSERT_GT(contacts, 0);
    owner.report.BeginPass();
    EXPECT_EQ(owner.report.capacity, kContactPassCapacity);
    BvNode::Collide(ta, nullptr, tb, nullptr);
    EXPECT_EQ(owner.report.count, contacts);  // the last pass only
    EXPECT_EQ(owner.report.bvTests, 2 * bvTests);
    EXPECT_EQ(owner.report.triangleTests, 2 * triangleTests);
    EXPECT_EQ(owner.report.totalBvs, bvs);
}

TEST(BvTreeCollide, NoReportOrNoVerticesRecordNothing) {
    auto a = RandomSoup(1, 50, 2.0f, 0.5f, 41);
    auto b = RandomSoup(2, 50, 2.0f, 0.5f, 42);
    TestReportOwner owner;
    BvNode* ta = a->BuildTree(&owner);
    BvNode* tb = b->BuildTree(&owner);
    owner.hasReport = false;
    EXPECT_EQ(BvNode::Collide(ta, nullptr, tb, nullptr), 0);
    EXPECT_EQ(owner.report.bvTests, 0);
    owner.hasReport = true;
    b->mesh().worldVertices = nullptr;
    EXPECT_EQ(BvNode::LeafContacts(&owner.report, &a->mesh(), &b->mesh()), 2);
}

TEST(BvTreeCollide, CoincidentMeshesGrowTheContactsLinearly) {
    // Every triangle of a 30 x 30 grid touches itself and its neighbours in
    // the copy: thousands of contacts, appended with few reallocations.
    std::vector<Vec3> vertices;
    std::vector<std::array<int32_t, 3>> corners;
    const int32_t n = 30;
    for (int32_t y = 0; y <= n; ++y)
        for (int32_t x = 0; x <= n; ++x) vertices.push_back({static_cast<float>(x), static_cast<float>(y), 0});
    for (int32_t y = 0; y < n; ++y) {
        for (int32_t x = 0; x < n; ++x) {
            const int32_t v = y * (n + 1) + x;
            corners.push_back({v, v + 1, v + n + 2});
            corners.push_back({v, v + n + 2, v + n + 1});
        }
    }
    TestCollisionMesh a(1, vertices, corners);
    TestCollisionMesh b(2, vertices, corners);
    TestReportOwner owner;
    owner.report.BeginPass();
    BvNode::Collide(a.BuildTree(&owner), nullptr, b.BuildTree(&owner), nullptr);
    EXPECT_EQ(ContactKeys(owner.report), BruteForceContacts(a, b));
    EXPECT_GT(owner.report.count, 1800 * 4);
    EXPECT_LT(owner.report.capacity, 2 * owner.report.count + kContactPassCapacity);
}

TEST(BvTreeDisjoint, BoxesInTheirObjectFramesUseTheObjectMatrices) {
    // Box a: 4 x 0.2 x 0.2 about its origin; box b the same. Tested at twice
    // their size: half-sizes 4 x 0.2 x 0.2. b sits at (5, y) from a, turned
    // by 60 degrees about z: its long axis (0.5, 0.866) reaches down to
    // (3, y - 3.46). At y = 2.5 that end crosses a's slab near x = 3.55
    // (overlap); at y = 6 it stays above y = 2.5 (separated). Turned by -60
    // degrees instead, the y = 2.5 placement would be separated.
    struct Case {
        const char* label;
        float degrees;
        float y;
        bool disjoint;
    };
    const Case cases[] = {
        {"turned +60, low: crosses a", 60.0f, 2.5f, false},
        {"turned +60, high: above a", 60.0f, 6.0f, true},
        {"turned -60, low: misses a's end", -60.0f, 2.5f, true},
        {"turned 0, on a", 0.0f, 0.3f, false},
    };
    for (const Case& c : cases) {
        BvNode a(nullptr, kVerticesBase);
        BvNode b(nullptr, kVerticesBase);
        for (BvNode* n : {&a, &b}) {
            n->boxMin[0] = -2.0f;
            n->boxMin[1] = n->boxMin[2] = -0.1f;
            n->boxMax[0] = 2.0f;
            n->boxMax[1] = n->boxMax[2] = 0.1f;
        }
        const Matrix4 ma = RotateZThenMove(0.0f, 10.0f, -3.0f, 7.0f);
        const Matrix4 mb = RotateZThenMove(c.degrees, 15.0f, -3.0f + c.y, 7.0f);
        EXPECT_EQ(BvNodesDisjoint(a, ma, b, mb), c.disjoint) << c.label;
    }
}
