// Props and meshes built in code for the collision manager tests.
#pragma once

#include <vector>

#include "engine/actors/Actor.h"
#include "engine/figures/Light.h"
#include "engine/figures/Prop.h"
#include "engine/math/Matrix4.h"
#include "engine/scene/Scene.h"
#include "tests/engine/actors/ActorMeshTestSupport.h"
#include "tests/engine/scene/SceneBuilders.h"

// n x n unit-sized quads of the square [x0, x0 + n * size] x [y0, ...] in
// the plane z; quad (i, j) (i along x) is polygon j * n + i, its fan the
// triangles (i, j) (i + 1, j) (i + 1, j + 1) and (i, j) (i + 1, j + 1) (i, j + 1).
inline Geometry* MakeGrid(int32_t n, float x0 = 0.0f, float y0 = 0.0f, float z = 0.0f, float size = 1.0f) {
    std::vector<Vec3> v;
    for (int32_t j = 0; j <= n; ++j)
        for (int32_t i = 0; i <= n; ++i)
            v.push_back(Vec3{x0 + static_cast<float>(i) * size, y0 + static_cast<float>(j) * size, z});
    std::vector<std::vector<int32_t>> polygons;
    for (int32_t j = 0; j < n; ++j)
        for (int32_t i = 0; i < n; ++i) {
            const int32_t c = j * (n + 1) + i;
            polygons.push_back({c, c + 1, c + n + 2, c + n + 1});
        }
    return MakeMesh(v, polygons);
}

// The quad in the plane x = 0.5 that crosses a 2 x 2 grid at the origin:
// (y, z) corners (-1, -1), (3.5, -1), (3.5, 1), (-1, 1). Its first
// triangle meets z = 0 for y in [1.25, 3.5], its second for y in [-1, 1.25].
inline Geometry* MakeCrossingQuad() {
    return MakeMesh({{0.5f, -1.0f, -1.0f}, {0.5f, 3.5f, -1.0f}, {0.5f, 3.5f, 1.0f}, {0.5f, -1.0f, 1.0f}},
                    {{0, 1, 2, 3}});
}

// A universe-level prop with the mesh (and a box around it).
template <class T = Prop>
T* AddMeshProp(Scene& scene, const char* name, Geometry* mesh) {
    T* prop = AddUniverseActor<T>(scene, name);
    prop->SetGeometry(mesh, nullptr, true);
    return prop;
}

// Places the actor at (x, y, z) (its world and vertex matrices) and
// deforms it for drawing, as a frame's drawing pass does.
inline void MoveTo(Actor* actor, float x, float y, float z) {
    MatTranslate(x, y, z, actor->worldMatrix);
    actor->vertexWorldMatrix = actor->worldMatrix;
    actor->DeformForDraw(actor->scene ? &actor->scene->matrices[0] : nullptr);
}

// Sets the light's kind and hangs it under a rig placed at (x, y, z): the
// shadow query brings the light's own transforms up to date, which keep
// it where its parent's world matrix puts it. The rig is an actor of the
// scene that is off, so no collision scene takes it.
inline void PlaceLight(Light* light, int32_t type, float x, float y, float z) {
    light->lightType = type;
    Actor* rig = light->parent;
    if (!rig) {
        rig = AddUniverseActor(*light->scene, "rig");
        rig->flags |= kActorOff;
        light->SetParent(rig, 0, 0, 0, nullptr, 0, 0);
    }
    MatTranslate(x, y, z, rig->worldMatrix);
}
