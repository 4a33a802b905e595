// Fixture of the deformer and zone tests: a scene with actors made through
// the factory, a deformer double that records what it is asked to deform, a
// zone double with fixed weights, and meshes from point lists.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/actors/ActorKinds.h"
#include "engine/channels/DeformerPropChannels.h"
#include "engine/figures/DeformerProps.h"
#include "engine/figures/StockPropGeometryTesting.h"
#include "engine/math/Geometry.h"
#include "engine/port/DynArray.h"
#include <memory>

#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/channels/ChannelState.h"
#include "engine/math/MathStateTesting.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "tests/engine/actors/ActorTestSupport.h"

// A mesh of the points (no polygons).
inline Geometry* PointMesh(const std::vector<Vec3>& points) {
    Geometry* g = NewDefaultGeometry();
    const auto n = static_cast<int32_t>(points.size());
    g->vertices = static_cast<Vec3*>(DynArray::Resize(g->vertices, n));
    for (int32_t i = 0; i < n; ++i) g->vertices[i] = points[static_cast<size_t>(i)];
    g->vertexCount = n;
    return g;
}

// Stock mesh loaders of the tests: the last path asked for, and a loader
// that finds nothing.
inline std::string loadedStockPath;
inline bool LoadNoStockGeometry(Actor*, const char* path) {
    loadedStockPath = path;
    return false;
}

// A deformer of its own class code that records every Deform call and
// moves each vertex up by value x weight.
class RecordingDeformer : public DeformerProp {
public:
    static constexpr TypeCode kCode = 0x4C00FE;
    explicit RecordingDeformer(Scene* inScene) : DeformerProp(kCode, inScene, nullptr) {}
    struct Call {
        int32_t count;
        float value;
        const Vec3* pivot;
        std::vector<float> weights;
        Actor* target;
        const Vec3* normals;
    };
    void Deform(Vec3* vertices, int32_t count, float value, const Vec3* pivot, const float* weights, Actor* target,
                const Vec3* normals) override {
        calls.push_back({count, value, pivot, std::vector<float>(weights, weights + count), target, normals});
        for (int32_t i = 0; i < count; ++i) vertices[i].y += value * weights[i];
    }
    std::vector<Call> calls;
};

// A zone whose weights are a fixed list (repeated to the vertex count).
class FixedZone : public ZoneProp {
public:
    static constexpr TypeCode kCode = 0x8C00FE;
    explicit FixedZone(Scene* inScene) : ZoneProp(kCode, inScene, nullptr) {}
    void ComputeZoneWeights(const Vec3*, int32_t count, float* out, Actor*) override {
        ++computeCount;
        for (int32_t i = 0; i < count && !weights.empty(); ++i) out[i] = weights[static_cast<size_t>(i) % weights.size()];
    }
    std::vector<float> weights;
    int32_t computeCount = 0;
};

class DeformerTest : public ActorModelTest {
protected:
    void SetUp() override {
        ActorModelTest::SetUp();
        scene_->flags = 0;
    }
    // Puts an object made here into the scene's actor list (which deletes
    // what it still holds at the end).
    template <class T>
    T* Keep(T* actor, const char* name) {
        actor->SetInternalName(name, 0);
        actor->SetDisplayName(name, 0);
        scene_->actors->Append(actor);
        scene_->actorNames.NoteInserted(scene_->actors, scene_->actors->Count());
        return actor;
    }
    RecordingDeformer* NewDeformer(const char* name = "deformer") {
        auto* d = Keep(new RecordingDeformer(scene_.get()), name);
        d->InitDeformer();
        return d;
    }
    FixedZone* NewFixedZone(const char* name, std::vector<float> weights) {
        auto* z = Keep(new FixedZone(scene_.get()), name);
        z->InitZones();
        z->weights = std::move(weights);
        return z;
    }
    template <class T>
    T* NewMade(TypeCode code, const char* name) {
        return static_cast<T*>(NewActor(name, code));
    }
    // Takes the actor out of the scene's list and deletes it.
    void Destroy(Actor* actor) {
        if (const int32_t at = scene_->actors->IndexOf(actor)) {
            scene_->actors->RemoveAt(at);
            scene_->actorNames.NoteRemoved(scene_->actors, actor);
        }
        delete actor;
    }
    // A mesh of the points, owned by the actor it is given to.
    static Geometry* Mesh(std::initializer_list<Vec3> points) { return Mesh(std::vector<Vec3>(points)); }
    static Geometry* Mesh(const std::vector<Vec3>& points) { return PointMesh(points); }
    // A body part with the bend flag and a mesh of the points.
    Actor* Target(const char* name, std::initializer_list<Vec3> points) {
        Actor* a = NewActor(name);
        a->flags |= kActorBend;
        a->geometry = Mesh(points);
        return a;
    }
    // The deformer-prop channels in the actor's channel list.
    static int32_t DeformerChannelsOf(const Actor* actor) {
        int32_t n = 0;
        for (int32_t i = 1; i <= actor->channels->Count(); ++i)
            if (IsExactType(ChannelInList(actor->channels, i), kDeformerPropChannelCode)) ++n;
        return n;
    }

    StockPropGeometryStateScope stockGeometry_;
};
