// Helpers of the actor mesh and deformation tests: small meshes built in
// code and a mesh sink that records what actors hand it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/channels/MorphChannel.h"
#include "engine/math/Geometry.h"
#include "engine/math/GeometryMaterials.h"
#include "engine/math/Vec3.h"
#include "engine/port/DynArray.h"
#include "engine/scene/MeshSink.h"
#include "tests/engine/actors/ActorTestSupport.h"
#include "tests/engine/scene/SceneBuilders.h"

// A mesh of the given vertices and polygons (corner lists; kind 0 faces,
// kind 1 for two-corner lists), with material "skin" when asked.
inline Geometry* MakeMesh(const std::vector<Vec3>& vertices, const std::vector<std::vector<int32_t>>& polygons,
                          const char* material = nullptr) {
    Geometry* g = NewDefaultGeometry();
    DynArray::Free(g->vertices);
    g->vertices = DynArray::CreateOf<Vec3>(static_cast<int32_t>(vertices.size()), 0);
    for (size_t i = 0; i < vertices.size(); ++i) g->vertices[i] = vertices[i];
    g->vertexCount = static_cast<int32_t>(vertices.size());
    for (const auto& corners : polygons) {
        const int32_t kind = corners.size() == 2 ? kPolygonLine : kPolygonFaceOutline;
        AddGeometryPolygon(g, corners.data(), static_cast<int32_t>(corners.size()), nullptr, 0, kind, nullptr, 0,
                           nullptr, 0);
    }
    if (material) FindOrAddGeometryMaterial(g, material);
    return g;
}

// Weld slot k of actor: partner, with a map of the given entries (the
// slot's earlier map freed); the weld count covers the slot.
inline void SetWeld(Actor* actor, int32_t k, Actor* partner, const std::vector<int32_t>& map) {
    auto* array = DynArray::CreateOf<int32_t>(static_cast<int32_t>(map.size()), 0);
    for (size_t i = 0; i < map.size(); ++i) array[i] = map[i];
    DynArray::Free(actor->weldMaps[k]);
    actor->weldMaps[k] = array;
    actor->weldPartners[k] = partner;
    actor->weldCount = std::max(actor->weldCount, k + 1);
}

// A morph target that lifts every vertex by its value.
class LiftMorph : public TargetGeomChannel {
public:
    void Deform(Vec3* vertices, int32_t count, void*) override {
        for (int32_t i = 0; i < count; ++i) vertices[i].y += value;
    }
};

// A unit square in the z = 0 plane, facing +z, moved by (x, y, z).
inline Geometry* MakeSquare(float x = 0.0f, float y = 0.0f, float z = 0.0f, const char* material = nullptr) {
    return MakeMesh({{x, y, z}, {x + 1, y, z}, {x + 1, y + 1, z}, {x, y + 1, z}}, {{0, 1, 2, 3}}, material);
}

// Two body parts of a bending figure whose unit squares share an edge:
// the hip at y 0 .. 1, the chest at y 1 .. 2, so the chest's vertices 0 and
// 1 lie on the hip's vertices 3 and 2. The hip turns a quarter about x: its
// vertex 3 (0, 1, 0) goes to (0, 0, 1), vertex 2 (1, 1, 0) to (1, 0, 1), its
// normals to -y. The scene needs the standard names (StandardNames).
struct WeldedParts {
    Figure* figure = nullptr;
    Actor* hip = nullptr;
    Actor* chest = nullptr;
};

inline WeldedParts MakeWeldedParts(Scene& scene) {
    WeldedParts parts;
    parts.figure = AddFigure(scene, "Figure 1");
    parts.hip = AddPart(parts.figure, "hip");
    parts.chest = AddPart(parts.figure, "chest");
    EXPECT_EQ(parts.hip->SetGeometry(MakeSquare(0, 0), nullptr, false), 0);
    EXPECT_EQ(parts.chest->SetGeometry(MakeSquare(0, 1), nullptr, false), 0);
    parts.hip->vertexWorldMatrix = QuarterTurn('x');
    return parts;
}

// Weld maps gone stale for the welded parts' chest (four vertices, the hip
// four): no entry of a chest vertex names a vertex the hip has.
struct StaleWeldMap {
    const char* label;
    std::vector<int32_t> map;
};
inline const StaleWeldMap kStaleWeldMaps[] = {
    {"entries beyond the partner's vertices", {4, 4000, -1, 9}},
    {"negative entries", {-7, -2, -1, -1}},
    {"an empty map", {}},
    {"a map longer than the mesh", {-1, -1, -1, -1, 0, 1, 2, 3, 0}},
};

// Records each posed mesh: names, the mesh's vertices at the call, the
// per-vertex and per-polygon arrays handed beside it.
class RecordingMeshSink : public MeshSink {
public:
    struct Call {
        std::string internal, display, parentInternal, figure;
        bool hasParent = false, hasFigure = false;
        uint32_t meshFlags = 0;
        std::vector<Vec3> vertices, vertexNormals, polygonNormals;
    };
    int32_t AddPosedMesh(const char* internalName, const char* displayName, const char* parentInternalName,
                         const char*, const char* figureName, Geometry* mesh, const Vec3* vertexArray,
                         const Vec3* polygonArray) override {
        Call call;
        call.internal = internalName;
        call.display = displayName;
        call.hasParent = parentInternalName != nullptr;
        call.parentInternal = parentInternalName ? parentInternalName : "";
        call.hasFigure = figureName != nullptr;
        call.figure = figureName ? figureName : "";
        call.meshFlags = mesh->flags;
        call.vertices.assign(mesh->vertices, mesh->vertices + mesh->vertexCount);
        if (vertexArray) call.vertexNormals.assign(vertexArray, vertexArray + mesh->vertexCount);
        if (polygonArray) call.polygonNormals.assign(polygonArray, polygonArray + mesh->polygonCount);
        calls.push_back(call);
        return answer;
    }
    int32_t Finish() override { return 0; }
    std::vector<Call> calls;
    int32_t answer = 0;
};
