// Fixture of the zone channel tests: a figure that allows bending, body
// parts made through the factory with the bend flag, meshes from point
// lists, and the sine table of the rotations.
#pragma once

#include <algorithm>

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/channels/ChannelState.h"
#include "engine/channels/ZoneChannel.h"
#include "engine/figures/Figure.h"
#include "engine/math/Geometry.h"
#include "engine/math/MathStateTesting.h"
#include "engine/math/MatrixRotation.h"
#include "engine/port/DynArray.h"
#include "engine/scene/ObjectFactory.h"
#include "tests/engine/math/MathTestSupport.h"
#include "tests/engine/scene/SceneTestSupport.h"

class ZoneTest : public ModelTest {
protected:
    void TearDown() override {
        // An actor frees the mesh it holds; the others are freed here.
        std::vector<Geometry*> held;
        for (Actor* a : actors_) held.push_back(a->geometry);
        for (Actor* a : actors_) delete a;
        for (Geometry* g : meshes_)
            if (std::find(held.begin(), held.end(), g) == held.end()) FreeGeometry(g);
        ModelTest::TearDown();
    }

    // A body part of the figure with the bend flag; its mesh when points are
    // given; parent when given.
    Actor* Part(Actor* parent = nullptr) {
        auto* a = static_cast<Actor*>(CreateObjectByType(kBodyPartCode, nullptr, nullptr));
        a->flags |= kActorBend;
        a->figure = &figure_;
        if (parent) a->SetParent(parent, 0, 0, 0, nullptr, 0, 0);
        actors_.push_back(a);
        return a;
    }
    Geometry* Mesh(std::initializer_list<Vec3> points) { return Mesh(std::vector<Vec3>(points)); }
    Geometry* Mesh(const std::vector<Vec3>& points) {
        Geometry* g = NewDefaultGeometry();
        const auto n = static_cast<int32_t>(points.size());
        g->vertices = static_cast<Vec3*>(DynArray::Resize(g->vertices, n));
        for (int32_t i = 0; i < n; ++i) g->vertices[i] = points[static_cast<size_t>(i)];
        g->vertexCount = n;
        meshes_.push_back(g);
        return g;
    }
    // A channel of code made through the factory and added to actor.
    template <class T>
    T* Add(Actor* actor, TypeCode code) {
        auto* c = static_cast<T*>(CreateObjectByType(code, nullptr, nullptr));
        actor->AddChannel(c, 0);
        return c;
    }
    // The actor's world and vertex matrices all m (geometry matrix identity).
    static void Place(Actor* a, const Matrix4& m) {
        a->worldMatrix = m;
        a->vertexWorldMatrix = m;
        MatInvert(4, m.m, a->inverseVertexWorldMatrix.m);
    }
    // Turn by degrees about axis through centre.
    static Matrix4 TurnAbout(char axis, double degrees, const Vec3& centre) {
        return TurnAboutPoint(axis, degrees, centre);
    }
    static Vec3 Times(const Vec3& p, const Matrix4& m) {
        Vec3 out;
        MatTransformPoints(&p, &out, 1, m);
        return out;
    }
    // The rotations go through the sine table (a step of 1/36864 turn), so
    // positions that pass through a measured angle agree to about 1e-4.
    static void ExpectNear(const Vec3& got, const Vec3& want, float tolerance = 1e-3f) {
        EXPECT_NEAR(got.x, want.x, tolerance);
        EXPECT_NEAR(got.y, want.y, tolerance);
        EXPECT_NEAR(got.z, want.z, tolerance);
    }

    MathStateScope mathState_;  // the sine table of the rotations
    ChannelStateScope channelState_;
    Figure figure_{nullptr, nullptr};
    std::vector<Actor*> actors_;
    std::vector<Geometry*> meshes_;
};
