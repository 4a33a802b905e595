// Fixture of the figure tests: the actor fixture with a "UNIVERSE" root,
// figures made as the scene makes them, body parts hung into them, and a
// part whose world joint points are its own points through its vertex
// world matrix.
#pragma once

#include <gtest/gtest.h>

#include "engine/figures/Figure.h"
#include "engine/figures/Props.h"
#include "engine/math/Geometry.h"
#include "engine/port/DynArray.h"
#include "engine/scene/FixedText.h"
#include "tests/engine/actors/ActorTestSupport.h"

// World joint points as origin, end point and up point through
// vertexWorldMatrix.
template <class Base>
class WorldPoints : public Base {
public:
    using Base::Base;
    void GetWorldJointPoints(Vec3* o, Vec3* e, Vec3* u) override {
        MatTransformPoints(&this->origin, o, 1, this->vertexWorldMatrix);
        MatTransformPoints(&this->endPoint, e, 1, this->vertexWorldMatrix);
        MatTransformPoints(&this->upPoint, u, 1, this->vertexWorldMatrix);
    }
};

class JointPart : public WorldPoints<Actor> {
public:
    explicit JointPart(Scene* inScene) : WorldPoints<Actor>(kBodyPartCode, inScene, nullptr) {}
};

class FigureModelTest : public ActorModelTest {
protected:
    void SetUp() override {
        ActorModelTest::SetUp();
        universe_ = new Actor(kBodyPartCode, scene_.get(), nullptr);
        universe_->SetInternalName(kUniverseActorName, 0);
        universe_->SetDisplayName(kUniverseActorName, 0);
        scene_->actors->Append(universe_);
        scene_->rootActor = universe_;
    }

    // A figure of the scene's list, initialised with its name.
    Figure* NewFigure(const char* name, EngineOwner* owner = nullptr) {
        auto* f = static_cast<Figure*>(CreateObjectByType(kFigureCode, scene_.get(), owner));
        scene_->figures->Append(f);
        f->Init(name);
        return f;
    }
    // A body part of the figure (none: of the scene's universe list) hung
    // below parent (none: "UNIVERSE"), with both names set.
    template <class Part = JointPart>
    Part* NewPart(Figure* f, const char* name, Actor* parent, Vec3 origin = {}, Vec3 end = {0.0f, 0.0f, -0.1f}) {
        auto* a = new Part(scene_.get());
        // Both names as given: the same part name may stand in two figures.
        CopyFixedText(a->internalName, name);
        CopyFixedText(a->displayName, name);
        a->SetParent(parent ? parent : universe_, 0, 0, 0, nullptr, 0, 0);
        a->origin = origin;
        a->endPoint = end;
        if (f)
            f->AddActor(a);
        else
            scene_->actors->Append(a);  // owned by the scene
        return a;
    }
    // A figure "BODY" root and a hip below it.
    Actor* NewRoot(Figure* f) {
        Actor* root = NewPart(f, "BODY", nullptr);
        f->rootActor = root;
        return root;
    }

    Actor* universe_ = nullptr;
};

// A figure root under "UNIVERSE", a hip below it and a chest below that,
// each with its transform channels.
class BalanceFixture : public FigureModelTest {
protected:
    void SetUp() override {
        FigureModelTest::SetUp();
        figure_ = NewFigure("Figure 1");
        root_ = NewRoot(figure_);
        hip_ = NewPart(figure_, "hip", root_);
        chest_ = NewPart(figure_, "chest", hip_);
        for (Actor* a : {hip_, chest_}) a->CreateTransformChannels(nullptr);
    }
    float Value(Actor* a, int32_t kind) { return a->FindChannelByKind(kind)->value; }

    Figure* figure_ = nullptr;
    Actor* root_ = nullptr;
    Actor* hip_ = nullptr;
    Actor* chest_ = nullptr;
};

// A mesh of the given vertices (no polygons).
inline Geometry* PointMesh(std::initializer_list<Vec3> points) {
    Geometry* g = NewDefaultGeometry();
    for (const Vec3& p : points) {
        int16_t failed = 0;
        g->vertices = DynArray::AppendOf(g->vertices, &p, 1, &failed);
        ++g->vertexCount;
    }
    return g;
}

inline Vec3 WorldPoint(const Vec3& p, const Matrix4& m) {
    Vec3 out;
    MatTransformPoints(&p, &out, 1, m);
    return out;
}
