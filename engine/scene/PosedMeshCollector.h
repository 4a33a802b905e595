// PosedMeshCollector: the mesh sink the engine offers the host. Without
// grouping every posed mesh goes straight to the host callback; with
// grouping the parts of one figure become one mesh, and each object under
// the scene's root becomes one mesh with its descendants, optionally welded
// and triangulated.
#pragma once

#include <cstdint>

#include "engine/scene/MeshSink.h"
#include "engine/scene/SceneObject.h"

class Scene;

// Option flags.
inline constexpr uint32_t kCollectTriangulate = 0x1;
inline constexpr uint32_t kCollectWeld = 0x2;
inline constexpr uint32_t kCollectGroup = 0x4;

class PosedMeshCollector : public MeshSink {
public:
    // host, scene and callback are kept, not owned. With kCollectGroup the
    // arrays are sized by the host's counts.
    PosedMeshCollector(const HostMeshCounts* host, Scene* scene, HostMeshCallback* callback, uint32_t options,
                       int32_t cornerLimit);
    // Frees every collected mesh and array still held, and the arrays.
    ~PosedMeshCollector() override;
    PosedMeshCollector(const PosedMeshCollector&) = delete;
    PosedMeshCollector& operator=(const PosedMeshCollector&) = delete;

    // 0, or -1 when the mesh cannot be copied, stored (no room) or the
    // previous group cannot be flushed. A mesh whose flag bit 0 is clear is
    // ignored.
    int32_t AddPosedMesh(const char* internalName, const char* displayName, const char* parentInternalName,
                         const char* parentDisplayName, const char* figureName, Geometry* mesh, const Vec3* positions,
                         const Vec3* normals) override;
    // Flushes the pending group: 0; -1 figure merge failed, more universe
    // objects than room, or the group's actor cannot be found; -2 weld
    // failed or work array; -3 callback failed for a figure or work array;
    // -4 work array; -5 universe merge failed; -6 callback failed for a
    // universe object. After a callback failure the group is dropped.
    int32_t Finish() override;

    int32_t CollectedCount() const { return collectedCount_; }
    bool FigureGroupPending() const { return figurePending_ != 0; }
    bool UniverseGroupPending() const { return universePending_ != 0; }

private:
    int32_t FinishUniverseGroup();
    int32_t FinishFigureGroup();
    void FreeFigureParts();
    void FreeUniverseSlots();

    uint32_t options_;
    int32_t cornerLimit_;
    HostMeshCallback* callback_;
    Scene* scene_;
    const HostMeshCounts* host_;
    char currentFigureKey_[kObjectNameBytes] = {};
    uint8_t figurePending_ = 0;
    uint8_t universePending_ = 0;
    int32_t figureCapacity_ = 0;
    int32_t universeCapacity_ = 0;
    Geometry** partMeshes_ = nullptr;  // DynArrays
    Vec3** partPositions_ = nullptr;
    Vec3** partNormals_ = nullptr;
    Geometry** objectMeshes_ = nullptr;
    const Geometry** objectSources_ = nullptr;
    char* objectNames_ = nullptr;  // 32 bytes each
    Vec3** objectPositions_ = nullptr;
    Vec3** objectNormals_ = nullptr;
    int32_t collectedCount_ = 0;
    char groupFigureName_[kObjectNameBytes] = {};
    char groupParentInternal_[kObjectNameBytes] = {};
    char groupParentDisplay_[kObjectNameBytes] = {};
};
