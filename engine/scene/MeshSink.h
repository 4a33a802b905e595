// The host side of an emitting pass: the mesh sink that actors hand their
// posed meshes to, the host's mesh callback and the counts that size the
// posed-mesh collector.
#pragma once

#include <cstdint>

#include "engine/math/Vec3.h"

struct Geometry;

// What the scene's mesh sink points at. The two option words are read by the
// emitting actor.
class MeshSink {
public:
    virtual ~MeshSink() = default;
    // (internal name, display name, parent internal name, parent display
    // name, figure name or none, mesh, positions, normals) -> status.
    virtual int32_t AddPosedMesh(const char* internalName, const char* displayName, const char* parentInternalName,
                                 const char* parentDisplayName, const char* figureName, Geometry* mesh,
                                 const Vec3* positions, const Vec3* normals) = 0;
    virtual int32_t Finish() = 0;

    int16_t optionA = 0;
    int16_t optionB = 1;
};

// The host's callback: one operation with the eight arguments in this order.
// The mesh and arrays are lent for the call only; -1 means failure.
class HostMeshCallback {
public:
    virtual ~HostMeshCallback() = default;
    virtual int32_t TakeMesh(const char* internalName, const char* displayName, const char* parentInternalName,
                             const char* parentDisplayName, const char* figureName, Geometry* mesh, Vec3* positions,
                             Vec3* normals) = 0;
};

// The two counts the host reports; they size the collector's arrays.
struct HostMeshCounts {
    int32_t figurePartCount = 0;    // parts with meshes, all figures together
    int32_t universePropCount = 0;  // universe-level props with meshes
};
