// Collision detection on torus meshes of 10k and 100k triangles against FCL
// (when installed) on the same meshes:
// - building the box tree (FCL: BVHModel<AABB>);
// - refitting it after a deformation (FCL: updateSubModel with refit);
// - every contact between two overlapping 10k meshes (FCL: collide asked for
//   every contact), and the adversarial case of two coincident meshes, where
//   every triangle touches its copy and the copy's neighbours.
// The contact counts are reported as counters; BM_ContactSetDifference
// counts the pairs found by one side only and how many of those merely
// touch (no point of one triangle lies strictly inside the other's slab).
//
// The broad phase: CollisionWorld::SweepAndPrune over n scattered boxes,
// against testing every pair with BoxesOverlap (the reference), to show the
// sweep's cost growing with n log n rather than n^2.
//
// Shadow rays on the 100k torus: the tree walk (BvNode::ShadowTest) and the
// per-light hit cache with its neighbours (CollisionMesh::CachedRayHit, the
// fast path of the shadow query), against a loop over every triangle
// (SegmentTriangleHit), in rays per second. Rays start on a plane above the
// torus and point down, spread so that about half of them are blocked;
// successive rays move little, as over a rendered surface.
//
// Removing every object of a world one by one (CollisionWorld::RemoveObject)
// against filling it, both O(n).
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "engine/math/BvTree.h"
#include "engine/math/CollisionMesh.h"
#include "engine/math/CollisionRays.h"
#include "engine/math/CollisionReport.h"
#include "engine/math/CollisionWorld.h"

#ifdef VORIZ_HAVE_FCL
#include <fcl/geometry/bvh/BVH_model.h>
#include <fcl/narrowphase/collision.h>
#include <fcl/narrowphase/collision_object.h>
#endif

namespace {

class BenchOwner : public CollisionReportOwner {
public:
    CollisionReport* OwnerReport() override { return &report; }
    CollisionReport report;
};

struct TorusMesh {
    std::vector<Vec3> vertices;
    std::vector<Vec3> deformed;
    std::vector<std::array<int32_t, 3>> triangles;
};

// A torus (major radius 1, minor 0.3) of 2 x rings x segments triangles,
// moved by offset; deformed holds the same torus with a ripple.
TorusMesh MakeTorus(int32_t rings, int32_t segments, Vec3 offset) {
    TorusMesh t;
    constexpr double kTwoPi = 6.283185307179586;
    for (int32_t i = 0; i < rings; ++i) {
        const double u = kTwoPi * i / rings;
        for (int32_t j = 0; j < segments; ++j) {
            const double v = kTwoPi * j / segments;
            const double r = 1.0 + 0.3 * std::cos(v);
            const Vec3 p{static_cast<float>(r * std::cos(u)) + offset.x, static_cast<float>(r * std::sin(u)) + offset.y,
                         static_cast<float>(0.3 * std::sin(v)) + offset.z};
            t.vertices.push_back(p);
            const auto ripple = static_cast<float>(1.0 + 0.05 * std::sin(7 * u + 3 * v));
            t.deformed.push_back(Vec3{p.x * ripple, p.y * ripple, p.z * ripple});
        }
    }
    for (int32_t i = 0; i < rings; ++i) {
        for (int32_t j = 0; j < segments; ++j) {
            const int32_t a = i * segments + j;
            const int32_t b = i * segments + (j + 1) % segments;
            const int32_t c = ((i + 1) % rings) * segments + j;
            const int32_t d = ((i + 1) % rings) * segments + (j + 1) % segments;
            t.triangles.push_back({a, b, d});
            t.triangles.push_back({a, d, c});
        }
    }
    return t;
}

// rings x segments for a triangle count.
std::pair<int32_t, int32_t> TorusGrid(int64_t triangles) {
    return triangles >= 100000 ? std::pair<int32_t, int32_t>{200, 250} : std::pair<int32_t, int32_t>{50, 100};
}

class VorizMesh {
public:
    VorizMesh(int32_t id, const TorusMesh& t) {
        auto* triangles = new CollisionTriangle[t.triangles.size()];
        for (size_t i = 0; i < t.triangles.size(); ++i) {
            triangles[i].a = t.triangles[i][0];
            triangles[i].b = t.triangles[i][1];
            triangles[i].c = t.triangles[i][2];
            triangles[i].polygon = static_cast<int32_t>(i / 2);
            triangles[i].ownIndex = static_cast<int32_t>(i);
        }
        mesh.Adopt(id, t.vertices.data(), static_cast<int32_t>(t.vertices.size()), triangles,
                   static_cast<int32_t>(t.triangles.size()));
    }
    std::unique_ptr<BvNode> Build(CollisionReportOwner* owner) {
        auto root = std::make_unique<BvNode>(owner, kVerticesWorld);
        root->mesh = &mesh;
        root->Build(0);
        return root;
    }
    CollisionMesh mesh;
};

#ifdef VORIZ_HAVE_FCL
using FclModel = fcl::BVHModel<fcl::AABBd>;

std::vector<fcl::Vector3d> FclPoints(const std::vector<Vec3>& v) {
    std::vector<fcl::Vector3d> points;
    for (const Vec3& p : v) points.emplace_back(p.x, p.y, p.z);
    return points;
}

std::shared_ptr<FclModel> FclBuild(const TorusMesh& t) {
    std::vector<fcl::Triangle> triangles;
    for (const auto& c : t.triangles)
        triangles.emplace_back(static_cast<size_t>(c[0]), static_cast<size_t>(c[1]), static_cast<size_t>(c[2]));
    auto model = std::make_shared<FclModel>();
    model->beginModel();
    model->addSubModel(FclPoints(t.vertices), triangles);
    model->endModel();
    return model;
}

fcl::CollisionRequestd EveryContact() { return fcl::CollisionRequestd(size_t{1} << 30, false); }
#endif

void BM_BuildTree_Voriz(benchmark::State& state) {
    const auto [rings, segments] = TorusGrid(state.range(0));
    const TorusMesh t = MakeTorus(rings, segments, {});
    VorizMesh mesh(1, t);
    BenchOwner owner;
    for (auto _ : state) benchmark::DoNotOptimize(mesh.Build(&owner));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(t.triangles.size()));
}
BENCHMARK(BM_BuildTree_Voriz)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RefitTree_Voriz(benchmark::State& state) {
    const auto [rings, segments] = TorusGrid(state.range(0));
    const TorusMesh t = MakeTorus(rings, segments, {});
    VorizMesh mesh(1, t);
    BenchOwner owner;
    std::unique_ptr<BvNode> root = mesh.Build(&owner);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        root->SetVertices(flip ? t.deformed.data() : t.vertices.data());
        root->Refit();
        benchmark::DoNotOptimize(root->boxMax[0]);
    }
}
BENCHMARK(BM_RefitTree_Voriz)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Two meshes: overlapping (moved by a third of the tube) or coincident.
void CollideVoriz(benchmark::State& state, Vec3 offset) {
    const TorusMesh ta = MakeTorus(50, 100, {});
    const TorusMesh tb = MakeTorus(50, 100, offset);
    VorizMesh a(1, ta);
    VorizMesh b(2, tb);
    BenchOwner owner;
    std::unique_ptr<BvNode> ra = a.Build(&owner);
    std::unique_ptr<BvNode> rb = b.Build(&owner);
    for (auto _ : state) {
        owner.report.BeginPass();
        BvNode::Collide(ra.get(), nullptr, rb.get(), nullptr);
    }
    state.counters["contacts"] = owner.report.count;
}
void BM_CollideOverlapping_Voriz(benchmark::State& state) { CollideVoriz(state, {0.1f, 0.05f, 0.1f}); }
void BM_CollideCoincident_Voriz(benchmark::State& state) { CollideVoriz(state, {}); }
BENCHMARK(BM_CollideOverlapping_Voriz)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollideCoincident_Voriz)->Unit(benchmark::kMillisecond);

#ifdef VORIZ_HAVE_FCL
void BM_BuildTree_Fcl(benchmark::State& state) {
    const auto [rings, segments] = TorusGrid(state.range(0));
    const TorusMesh t = MakeTorus(rings, segments, {});
    for (auto _ : state) benchmark::DoNotOptimize(FclBuild(t));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(t.triangles.size()));
}
BENCHMARK(BM_BuildTree_Fcl)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RefitTree_Fcl(benchmark::State& state) {
    const auto [rings, segments] = TorusGrid(state.range(0));
    const TorusMesh t = MakeTorus(rings, segments, {});
    std::shared_ptr<FclModel> model = FclBuild(t);
    const std::vector<fcl::Vector3d> original = FclPoints(t.vertices);
    const std::vector<fcl::Vector3d> deformed = FclPoints(t.deformed);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        model->beginUpdateModel();
        model->updateSubModel(flip ? deformed : original);
        model->endUpdateModel(true, false);
    }
}
BENCHMARK(BM_RefitTree_Fcl)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void CollideFcl(benchmark::State& state, Vec3 offset) {
    const TorusMesh ta = MakeTorus(50, 100, {});
    const TorusMesh tb = MakeTorus(50, 100, offset);
    fcl::CollisionObjectd oa(FclBuild(ta));
    fcl::CollisionObjectd ob(FclBuild(tb));
    const fcl::CollisionRequestd request = EveryContact();
    size_t contacts = 0;
    for (auto _ : state) {
        fcl::CollisionResultd result;
        fcl::collide(&oa, &ob, request, result);
        contacts = result.numContacts();
    }
    state.counters["contacts"] = static_cast<double>(contacts);
}
void BM_CollideOverlapping_Fcl(benchmark::State& state) { CollideFcl(state, {0.1f, 0.05f, 0.1f}); }
void BM_CollideCoincident_Fcl(benchmark::State& state) { CollideFcl(state, {}); }
BENCHMARK(BM_CollideOverlapping_Fcl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollideCoincident_Fcl)->Unit(benchmark::kMillisecond);

// Pairs found by one side only; "touching" counts those whose triangles
// share a vertex position or lie in one plane, where the two tests may
// legitimately differ.
void ContactSetDifference(benchmark::State& state, Vec3 offset) {
    const TorusMesh ta = MakeTorus(50, 100, {});
    const TorusMesh tb = MakeTorus(50, 100, offset);
    std::set<std::pair<int32_t, int32_t>> ours;
    std::set<std::pair<int32_t, int32_t>> theirs;
    for (auto _ : state) {
        VorizMesh a(1, ta);
        VorizMesh b(2, tb);
        BenchOwner owner;
        std::unique_ptr<BvNode> ra = a.Build(&owner);
        std::unique_ptr<BvNode> rb = b.Build(&owner);
        BvNode::Collide(ra.get(), nullptr, rb.get(), nullptr);
        ours.clear();
        for (int32_t i = 0; i < owner.report.count; ++i)
            ours.insert({owner.report.contacts[i].ownIndex1, owner.report.contacts[i].ownIndex2});
        fcl::CollisionObjectd oa(FclBuild(ta));
        fcl::CollisionObjectd ob(FclBuild(tb));
        fcl::CollisionResultd result;
        fcl::collide(&oa, &ob, EveryContact(), result);
        theirs.clear();
        for (size_t k = 0; k < result.numContacts(); ++k) {
            const auto& c = result.getContact(k);
            theirs.insert({static_cast<int32_t>(c.b1), static_cast<int32_t>(c.b2)});
        }
    }
    // A pair merely touches when the triangles share a vertex position.
    auto touching = [&](const std::pair<int32_t, int32_t>& p) {
        for (int32_t va : ta.triangles[static_cast<size_t>(p.first)]) {
            for (int32_t vb : tb.triangles[static_cast<size_t>(p.second)]) {
                const Vec3& x = ta.vertices[static_cast<size_t>(va)];
                const Vec3& y = tb.vertices[static_cast<size_t>(vb)];
                if (x.x == y.x && x.y == y.y && x.z == y.z) return true;
            }
        }
        return false;
    };
    double onlyOurs = 0, onlyOursTouching = 0, onlyTheirs = 0, onlyTheirsTouching = 0;
    for (const auto& p : ours) {
        if (theirs.count(p)) continue;
        ++onlyOurs;
        onlyOursTouching += touching(p) ? 1 : 0;
    }
    for (const auto& p : theirs) {
        if (ours.count(p)) continue;
        ++onlyTheirs;
        onlyTheirsTouching += touching(p) ? 1 : 0;
    }
    state.counters["ours"] = static_cast<double>(ours.size());
    state.counters["fcl"] = static_cast<double>(theirs.size());
    state.counters["only_ours"] = onlyOurs;
    state.counters["only_ours_touching"] = onlyOursTouching;
    state.counters["only_fcl"] = onlyTheirs;
    state.counters["only_fcl_touching"] = onlyTheirsTouching;
}
void BM_ContactSetDifference_Overlapping(benchmark::State& state) {
    ContactSetDifference(state, {0.1f, 0.05f, 0.1f});
}
void BM_ContactSetDifference_Coincident(benchmark::State& state) { ContactSetDifference(state, {}); }
BENCHMARK(BM_ContactSetDifference_Overlapping)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContactSetDifference_Coincident)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

// Broad phase ----------------------------------------------------------------

void FillWorld(CollisionWorld& world, int32_t n) {
    std::mt19937 random(17);
    // Boxes of side up to 1 in a cube that holds about n / 8 of them per
    // unit of volume: a few neighbours each.
    const float extent = std::cbrt(static_cast<float>(n)) * 2.0f;
    std::uniform_real_distribution<float> place(0.0f, extent);
    std::uniform_real_distribution<float> side(0.1f, 1.0f);
    for (int32_t id = 0; id < n; ++id) {
        CollisionBox* box = NewCollisionBox();
        box->min->x = place(random);
        box->min->y = place(random);
        box->min->z = place(random);
        box->max->x = box->min->x + side(random);
        box->max->y = box->min->y + side(random);
        box->max->z = box->min->z + side(random);
        world.AddObject(id, box);
    }
}

void BM_SweepAndPrune(benchmark::State& state) {
    CollisionWorld world;
    FillWorld(world, static_cast<int32_t>(state.range(0)));
    for (auto _ : state) world.SweepAndPrune();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SweepAndPrune)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_AllPairsBoxTest(benchmark::State& state) {
    CollisionWorld world;
    const auto n = static_cast<int32_t>(state.range(0));
    FillWorld(world, n);
    for (auto _ : state) {
        int64_t pairs = 0;
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j = i + 1; j < n; ++j) pairs += BoxesOverlap(*world.boxTable[i], *world.boxTable[j]);
        benchmark::DoNotOptimize(pairs);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AllPairsBoxTest)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Rays from a grid of points above the torus, straight down, in scan order.
std::vector<Vec3> ShadowRayOrigins() {
    std::vector<Vec3> origins;
    for (int32_t j = 0; j < 64; ++j)
        for (int32_t i = 0; i < 64; ++i)
            origins.push_back(Vec3{-1.4f + 2.8f * static_cast<float>(i) / 63.0f, -1.4f + 2.8f * static_cast<float>(j) / 63.0f, 2.0f});
    return origins;
}

void BM_ShadowRays_Tree(benchmark::State& state) {
    const TorusMesh t = MakeTorus(200, 250, {});
    VorizMesh mesh(1, t);
    BenchOwner owner;
    auto root = mesh.Build(&owner);
    mesh.mesh.ResizeHitCache(1);
    mesh.mesh.BuildNeighbours();
    const std::vector<Vec3> origins = ShadowRayOrigins();
    const Vec3 down{0.0f, 0.0f, -1.0f};
    const bool cached = state.range(0) != 0;
    int64_t blocked = 0;
    for (auto _ : state) {
        for (const Vec3& o : origins) {
            const bool hit = (cached && mesh.mesh.CachedRayHit(o, down, 0)) || root->ShadowTest(o, down, 0);
            blocked += hit;
        }
    }
    state.counters["blocked"] = static_cast<double>(blocked) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(origins.size()));
}
BENCHMARK(BM_ShadowRays_Tree)->Arg(0)->Arg(1)->ArgName("cache")->Unit(benchmark::kMillisecond);

void BM_ShadowRays_BruteForce(benchmark::State& state) {
    const TorusMesh t = MakeTorus(200, 250, {});
    const std::vector<Vec3> origins = ShadowRayOrigins();
    const Vec3 down{0.0f, 0.0f, -1.0f};
    int64_t blocked = 0;
    for (auto _ : state) {
        for (const Vec3& o : origins) {
            for (const auto& c : t.triangles) {
                if (SegmentTriangleHit(o, down, t.vertices[static_cast<size_t>(c[0])], t.vertices[static_cast<size_t>(c[1])],
                                       t.vertices[static_cast<size_t>(c[2])])) {
                    ++blocked;
                    break;
                }
            }
        }
    }
    state.counters["blocked"] = static_cast<double>(blocked) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(origins.size()));
}
BENCHMARK(BM_ShadowRays_BruteForce)->Unit(benchmark::kMillisecond);

// Fills a world of n boxes and sweeps it; with removeAll, then removes
// every object one by one.
void WorldFillAndEmpty(benchmark::State& state, bool removeAll) {
    const auto n = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        CollisionWorld world;
        FillWorld(world, n);
        world.SweepAndPrune();
        if (removeAll) {
            for (int32_t id = 0; id < n; ++id) world.RemoveObject(id);
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void BM_WorldRemoveAll(benchmark::State& state) { WorldFillAndEmpty(state, true); }
void BM_WorldFillOnly(benchmark::State& state) { WorldFillAndEmpty(state, false); }
BENCHMARK(BM_WorldRemoveAll)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorldFillOnly)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
