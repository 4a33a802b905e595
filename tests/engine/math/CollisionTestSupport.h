// Shared helpers of the collision tests: a report owner, meshes over plain
// vertex vectors, random triangle soups and the brute-force contact set.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "engine/math/BvTree.h"
#include "engine/math/CollisionMesh.h"
#include "engine/math/CollisionPrimitives.h"
#include "engine/math/CollisionReport.h"
#include "engine/math/Matrix4.h"

class TestReportOwner : public CollisionReportOwner {
public:
    CollisionReport* OwnerReport() override { return hasReport ? &report : nullptr; }
    CollisionReport report;
    bool hasReport = true;
};

// A mesh that owns its vertex vector and triangles, with its tree.
class TestCollisionMesh {
public:
    TestCollisionMesh(int32_t id, std::vector<Vec3> vertices, const std::vector<std::array<int32_t, 3>>& corners)
        : vertices_(std::move(vertices)) {
        auto* triangles = new CollisionTriangle[corners.size()];
        for (size_t i = 0; i < corners.size(); ++i) {
            triangles[i].a = corners[i][0];
            triangles[i].b = corners[i][1];
            triangles[i].c = corners[i][2];
            triangles[i].polygon = static_cast<int32_t>(100 + i);
            triangles[i].ownIndex = static_cast<int32_t>(i);
        }
        EXPECT_TRUE(mesh_.Adopt(id, vertices_.data(), static_cast<int32_t>(vertices_.size()), triangles,
                                static_cast<int32_t>(corners.size())));
    }

    // A new root over the mesh (world vertices), built from depth 0.
    BvNode* BuildTree(CollisionReportOwner* owner) {
        tree_ = std::make_unique<BvNode>(owner, kVerticesWorld);
        tree_->mesh = &mesh_;
        tree_->Build(0);
        return tree_.get();
    }

    CollisionMesh& mesh() { return mesh_; }
    BvNode* tree() { return tree_.get(); }
    std::vector<Vec3>& vertices() { return vertices_; }
    // Corners of the triangle of own index i, from the creation-order copy.
    const CollisionTriangle& Original(int32_t i) const { return mesh_.triangleCopy[i]; }

private:
    std::vector<Vec3> vertices_;
    CollisionMesh mesh_;
    std::unique_ptr<BvNode> tree_;  // destroyed before the mesh
};

// count triangles with corners scattered in a cube of side `extent` around
// the origin, each of size about `size`.
inline std::unique_ptr<TestCollisionMesh> RandomSoup(int32_t id, int32_t count, float extent, float size,
                                                     uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> place(-extent * 0.5f, extent * 0.5f);
    std::uniform_real_distribution<float> jitter(-size, size);
    std::vector<Vec3> vertices;
    std::vector<std::array<int32_t, 3>> corners;
    for (int32_t i = 0; i < count; ++i) {
        const Vec3 centre{place(random), place(random), place(random)};
        const auto base = static_cast<int32_t>(vertices.size());
        for (int k = 0; k < 3; ++k)
            vertices.push_back({centre.x + jitter(random), centre.y + jitter(random), centre.z + jitter(random)});
        corners.push_back({base, base + 1, base + 2});
    }
    return std::make_unique<TestCollisionMesh>(id, std::move(vertices), corners);
}

// A contact reduced to what identifies it: ids and own indices.
using ContactKey = std::tuple<int32_t, int32_t, int32_t, int32_t>;

inline std::set<ContactKey> ContactKeys(const CollisionReport& report) {
    std::set<ContactKey> keys;
    for (int32_t i = 0; i < report.count; ++i) {
        const CollisionContact& c = report.contacts[i];
        keys.insert({c.id1, c.id2, c.ownIndex1, c.ownIndex2});
    }
    return keys;
}

// Every triangle pair of a and b tested, keyed as the narrow phase keys it.
inline std::set<ContactKey> BruteForceContacts(TestCollisionMesh& a, TestCollisionMesh& b) {
    std::set<ContactKey> keys;
    const CollisionMesh& ma = a.mesh();
    const CollisionMesh& mb = b.mesh();
    for (int32_t i = 0; i < ma.triangleCount; ++i) {
        const CollisionTriangle& ta = ma.triangleCopy[i];
        for (int32_t j = 0; j < mb.triangleCount; ++j) {
            const CollisionTriangle& tb = mb.triangleCopy[j];
            const Vec3* pa = ma.worldVertices;
            const Vec3* pb = mb.worldVertices;
            if (!TriangleOverlap(pa[ta.a], pa[ta.b], pa[ta.c], pb[tb.a], pb[tb.b], pb[tb.c])) continue;
            if (ma.id < mb.id)
                keys.insert({ma.id, mb.id, ta.ownIndex, tb.ownIndex});
            else
                keys.insert({mb.id, ma.id, tb.ownIndex, ta.ownIndex});
        }
    }
    return keys;
}
