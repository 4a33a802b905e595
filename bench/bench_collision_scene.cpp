// The collision manager over a scene: a figure of 60 body parts and two
// props, about 100k triangles in all (tori of 1600 and 2000 triangles laid
// out on a grid so that neighbours interpenetrate), animated by moving
// every actor a little each frame.
// - BM_CollisionPass_Voriz: one frame's CollisionScene::Collide (world
//   vertices rebuilt from the actors, boxes, candidate pairs, tree refits
//   and every contact), in ms. Reference: FCL's dynamic AABB tree manager
//   over the same triangles (BVHModel<AABB> per actor, rigid transforms
//   moved each frame, every contact of every overlapping pair), when FCL is
//   installed. FCL moves rigid models; the manager re-reads deformed world
//   vertices and refits each tree, as actors may bend.
// - BM_ShadowFactor_Voriz: CollisionScene::ShadowFactor queries per second
//   for points on a plane under the figure, toward a spot light above it.
//   Reference: the same query by a loop over every triangle of every
//   object (SegmentTriangleHit). Both count the blocked queries.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/actors/ActorState.h"
#include "engine/actors/BodyPartActor.h"
#include "engine/figures/Figure.h"
#include "engine/figures/Light.h"
#include "engine/figures/Prop.h"
#include "engine/math/CollisionRays.h"
#include "engine/math/Geometry.h"
#include "engine/port/DynArray.h"
#include "engine/scene/CollisionScene.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "engine/scene/TypeCode.h"

#ifdef VORIZ_HAVE_FCL
#include <fcl/broadphase/broadphase_dynamic_AABB_tree.h>
#include <fcl/geometry/bvh/BVH_model.h>
#include <fcl/narrowphase/collision.h>
#include <fcl/narrowphase/collision_object.h>
#endif

namespace {

constexpr int32_t kParts = 60;
constexpr int32_t kColumns = 10;
constexpr float kSpacing = 2.4f;
constexpr int32_t kCountedFrame = 1000;  // tori of outer radius 1.3 overlap their neighbours

// A torus (radii 1 and 0.3) of rings x segments quads centred at c.
Geometry* MakeTorusGeometry(int32_t rings, int32_t segments, Vec3 c) {
    Geometry* g = NewDefaultGeometry();
    DynArray::Free(g->vertices);
    const int32_t n = rings * segments;
    g->vertices = DynArray::CreateOf<Vec3>(n, 0);
    g->vertexCount = n;
    constexpr double kTwoPi = 6.283185307179586;
    for (int32_t i = 0; i < rings; ++i) {
        for (int32_t j = 0; j < segments; ++j) {
            const double u = kTwoPi * i / rings;
            const double v = kTwoPi * j / segments;
            const double r = 1.0 + 0.3 * std::cos(v);
            g->vertices[i * segments + j] =
                Vec3{static_cast<float>(r * std::cos(u)) + c.x, static_cast<float>(r * std::sin(u)) + c.y,
                     static_cast<float>(0.3 * std::sin(v)) + c.z};
        }
    }
    for (int32_t i = 0; i < rings; ++i) {
        for (int32_t j = 0; j < segments; ++j) {
            const int32_t k = (j + 1) % segments;
            const int32_t next = (i + 1) % rings;
            const int32_t corners[4] = {i * segments + j, i * segments + k, next * segments + k, next * segments + j};
            AddGeometryPolygon(g, corners, 4, nullptr, 0, kPolygonFace, nullptr, 0, nullptr, 0);
        }
    }
    return g;
}

Vec3 PartCentre(int32_t i) {
    return Vec3{kSpacing * static_cast<float>(i % kColumns), kSpacing * static_cast<float>(i / kColumns),
                0.15f * static_cast<float>(i % 3)};
}

struct CollisionBenchScene {
    SceneStateScope sceneState;
    ActorStateScope actorState;
    Scene scene{nullptr, nullptr};
    std::vector<Actor*> actors;
    Light* light = nullptr;

    CollisionBenchScene() {
        GetSceneState().CurrentScene = &scene;
        auto* figure = new Figure(&scene, nullptr);
        figure->Init("Figure 1");
        scene.figures->Append(figure);
        for (int32_t i = 0; i < kParts; ++i) {
            auto* part = new BodyPartActor(&scene, nullptr);
            std::snprintf(part->internalName, sizeof part->internalName, "part%d", i);
            figure->AddActor(part);
            part->SetGeometry(MakeTorusGeometry(20, 40, PartCentre(i)), nullptr, true);
            actors.push_back(part);
        }
        for (int32_t i = 0; i < 2; ++i) {
            auto* prop = new Prop(kPropCode, &scene, nullptr);
            std::snprintf(prop->internalName, sizeof prop->internalName, "prop%d", i);
            scene.actors->Append(prop);
            prop->SetGeometry(MakeTorusGeometry(25, 40, Vec3{kSpacing * (4.5f + static_cast<float>(i)), 5.0f, 0.3f}),
                              nullptr, true);
            actors.push_back(prop);
        }
        // A spot above the middle of the figure, hung under an actor that is
        // off (the query brings the light's own transforms up to date).
        auto* rig = new Prop(kPropCode, &scene, nullptr);
        rig->flags |= kActorOff;
        scene.actors->Append(rig);
        MatTranslate(kSpacing * 4.5f, kSpacing * 2.5f, 20.0f, rig->worldMatrix);
        light = new Light(&scene, nullptr);
        light->lightType = kLightSpot;
        scene.actors->Append(light);
        scene.RegisterLight(light);
        light->SetParent(rig, 0, 0, 0, nullptr, 0, 0);
    }
    ~CollisionBenchScene() { GetSceneState().CurrentScene = nullptr; }

    // Frame f: every actor moved by a small bob, its world vertices stale.
    void Animate(int32_t frame) {
        for (size_t i = 0; i < actors.size(); ++i) {
            const auto phase = static_cast<float>(frame) * 0.3f + static_cast<float>(i);
            MatTranslate(0.05f * std::sin(phase), 0.05f * std::cos(phase), 0.1f * std::sin(phase), actors[i]->worldMatrix);
            actors[i]->vertexWorldMatrix = actors[i]->worldMatrix;
            actors[i]->flags |= kActorGeometryChanged;
        }
    }
    int64_t Triangles(const CollisionScene& manager) const {
        int64_t n = 0;
        for (int32_t s = 0; s < manager.slotCapacity; ++s)
            if (const CollisionObject* o = manager.ObjectAt(s); o && o->mesh) n += o->mesh->triangleCount;
        return n;
    }
};

void BM_CollisionPass_Voriz(benchmark::State& state) {
    CollisionBenchScene s;
    CollisionScene manager;
    for (int32_t i = 1; i <= s.scene.figures->Count(); ++i)
        manager.AddFigure(static_cast<Figure*>(s.scene.figures->GetAt(i)), true);
    for (size_t i = kParts; i < s.actors.size(); ++i) manager.AddActor(s.actors[i]);
    int32_t frame = 0;
    s.Animate(frame);
    manager.Collide();  // the trees are built once
    for (auto _ : state) {
        s.Animate(++frame);
        manager.Collide();
    }
    // The contacts of one fixed frame, to compare with the reference.
    s.Animate(kCountedFrame);
    manager.Collide();
    state.counters["contacts"] = manager.report->count;
    state.counters["triangles"] = static_cast<double>(s.Triangles(manager));
}
BENCHMARK(BM_CollisionPass_Voriz)->Unit(benchmark::kMillisecond);

#ifdef VORIZ_HAVE_FCL
using FclModel = fcl::BVHModel<fcl::AABBd>;

struct FclCount {
    int64_t contacts = 0;
};

bool CountAllContacts(fcl::CollisionObjectd* a, fcl::CollisionObjectd* b, void* data) {
    fcl::CollisionRequestd request(size_t{1} << 30, false);
    fcl::CollisionResultd result;
    fcl::collide(a, b, request, result);
    static_cast<FclCount*>(data)->contacts += static_cast<int64_t>(result.numContacts());
    return false;
}

void BM_CollisionPass_Fcl(benchmark::State& state) {
    CollisionBenchScene s;
    std::vector<std::unique_ptr<fcl::CollisionObjectd>> objects;
    std::vector<fcl::CollisionObjectd*> raw;
    for (Actor* actor : s.actors) {
        const Geometry* g = actor->geometry;
        std::vector<fcl::Vector3d> points;
        for (int32_t i = 0; i < g->vertexCount; ++i)
            points.emplace_back(g->vertices[i].x, g->vertices[i].y, g->vertices[i].z);
        std::vector<fcl::Triangle> triangles;
        for (int32_t p = 0; p < g->polygonCount; ++p) {
            const int32_t* c = g->cornerVertexIndices + GeometryPolygonAt(g, p)->firstCorner;
            triangles.emplace_back(static_cast<size_t>(c[0]), static_cast<size_t>(c[1]), static_cast<size_t>(c[2]));
            triangles.emplace_back(static_cast<size_t>(c[0]), static_cast<size_t>(c[2]), static_cast<size_t>(c[3]));
        }
        auto model = std::make_shared<FclModel>();
        model->beginModel();
        model->addSubModel(points, triangles);
        model->endModel();
        objects.push_back(std::make_unique<fcl::CollisionObjectd>(model));
        raw.push_back(objects.back().get());
    }
    fcl::DynamicAABBTreeCollisionManagerd manager;
    manager.registerObjects(raw);
    manager.setup();
    FclCount count;
    // One frame: the objects follow their actors, every contact counted.
    auto pass = [&](int32_t frame) {
        s.Animate(frame);
        for (size_t i = 0; i < raw.size(); ++i) {
            const float* m = s.actors[i]->worldMatrix.m;
            raw[i]->setTranslation(fcl::Vector3d(m[12], m[13], m[14]));
            raw[i]->computeAABB();
        }
        manager.update();
        count.contacts = 0;
        manager.collide(&count, CountAllContacts);
    };
    int32_t frame = 0;
    for (auto _ : state) pass(++frame);
    pass(kCountedFrame);
    state.counters["contacts"] = static_cast<double>(count.contacts);
}
BENCHMARK(BM_CollisionPass_Fcl)->Unit(benchmark::kMillisecond);
#endif

// Query points: a 64 x 64 lattice on the plane z = -2 under the figure.
std::vector<Vec3> QueryPoints() {
    std::vector<Vec3> points;
    for (int32_t j = 0; j < 64; ++j)
        for (int32_t i = 0; i < 64; ++i)
            points.push_back(Vec3{-1.5f + 0.37f * static_cast<float>(i), -1.5f + 0.22f * static_cast<float>(j), -2.0f});
    return points;
}

void BM_ShadowFactor_Voriz(benchmark::State& state) {
    CollisionBenchScene s;
    CollisionScene manager;
    manager.AddSceneActors();
    const std::vector<Vec3> points = QueryPoints();
    size_t next = 0;
    int64_t blocked = 0;
    for (auto _ : state) {
        blocked += manager.ShadowFactor(s.light, points[next]) < kLit ? 1 : 0;
        next = (next + 1) % points.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["blocked"] = static_cast<double>(blocked) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ShadowFactor_Voriz);

// The reference: every triangle of every object, over base vertices in the
// object's frame, until one blocks.
void BM_ShadowFactor_TriangleLoop(benchmark::State& state) {
    CollisionBenchScene s;
    CollisionScene manager;
    manager.AddSceneActors();
    const std::vector<Vec3> points = QueryPoints();
    s.light->UpdateHierarchy();
    s.light->UpdateWorldTransform();
    Vec3 lightAt;
    const Vec3 origin{};
    MatTransformPoints(&origin, &lightAt, 1, s.light->worldMatrix);
    size_t next = 0;
    int64_t blocked = 0;
    for (auto _ : state) {
        const Vec3& p = points[next];
        next = (next + 1) % points.size();
        bool hit = false;
        for (int32_t slot = 0; slot < manager.slotCapacity && !hit; ++slot) {
            const CollisionObject* o = manager.ObjectAt(slot);
            if (!o || !o->mesh) continue;
            o->actor->UpdateInverseWorldMatrix();
            Vec3 from, to;
            MatTransformPoints(&p, &from, 1, o->actor->inverseVertexWorldMatrix);
            MatTransformPoints(&lightAt, &to, 1, o->actor->inverseVertexWorldMatrix);
            const Vec3 d = Vec3Normalized(Vec3Sub(to, from));
            const CollisionMesh& m = *o->mesh;
            for (int32_t t = 0; t < m.triangleCount && !hit; ++t) {
                const CollisionTriangle& tri = m.triangles[t];
                hit = SegmentTriangleHit(from, d, m.baseVertices[tri.a], m.baseVertices[tri.b], m.baseVertices[tri.c]);
            }
        }
        blocked += hit ? 1 : 0;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["blocked"] = static_cast<double>(blocked) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ShadowFactor_TriangleLoop);

}  // namespace
