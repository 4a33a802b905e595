// The export side of the 3D file format suite: the visible props and
// figures of the current scene gathered into objects, their materials and
// the flat arrays, and the suite entries that hand them out.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/plugins/PluginHost.h"
#include "engine/plugins/PluginInterface.h"

class Actor;
class Figure;

inline constexpr int32_t kPlugInCannot = MakeFourCharCode("CANT");
inline constexpr int32_t kPlugInNoDocument = MakeFourCharCode("DOC?");

// Modes of the export.
inline constexpr int32_t kExportTriangleMode = 1;
inline constexpr int32_t kExportPolygonWalkMode = 2;

// A prop, a figure or (one object per body part) a body-part mesh.
struct ExportObject {
    const Figure* figure = nullptr;  // none for a prop
    std::vector<Actor*> meshes;      // in export order
    ObjectCounts counts{};
    int32_t firstVertex = 0;     // in the export arrays
    int32_t firstTexCoord = 0;
    int32_t firstTriangle = 0;
    int32_t materialBase = 0;    // its triangles are numbered from base + 1
};

// What GetObjectMesh hands out, with the storage only it uses.
struct ObjectMeshStore {
    ObjectMesh mesh{};
    std::vector<PolygonRef> refs;
    std::vector<int32_t> indices;  // nine per triangle: vertex, normal and texture triples
    std::vector<float> texCoords;  // u, v' per texture coordinate of the object
};

struct SceneExportState {
    int32_t mode = 0;  // 0 at load: the polygon walk hands out nothing
    int16_t perActor = 0;
    int16_t setting = 1;
    int32_t keepWinding = 0;
    int32_t ownMaterials = 0;
    int32_t callbackWords[2] = {0, 0};
    int32_t parameters[4] = {0, 0, 0, 0};
    int32_t flag = 0;
    const void* callbackRecord = nullptr;

    // What the last begin found.
    int32_t lights = 0, cameras = 0, props = 0, meshes = 0, figures = 0;
    std::vector<ExportObject> objects;
    std::vector<ObjectInfo> infos;
    std::vector<ExportMaterial> materials;
    bool haveObjects = false;
    ObjectCounts totals{};
    // Every exported mesh's first vertex in the export arrays.
    std::unordered_map<const Actor*, int32_t> vertexBases;
    std::unordered_map<const Actor*, int32_t> texCoordBases;
    // The polygon walk: object, mesh and polygon of the next answer.
    int32_t walkObject = 0, walkMesh = 0, walkPolygon = 0;
    // Meshes handed out and not yet disposed.
    std::unordered_map<const ObjectMesh*, std::unique_ptr<ObjectMeshStore>> objectMeshes;

    // Frees everything the export holds but the modes and switches.
    void Clear();
};

// Host operations outside the table.
void SetExportSetting(int16_t setting);
int32_t GetExportMode();
void SetObjectPerActor(int16_t on);
// Four words (zeros without them); the import hands out the first two.
void SetExportParameters(const int32_t* four);
// One word that nothing else reads.
void SetExportFlag(const int32_t* word);
// out = a x b for three-float vectors; out may be a or b.
void CrossProduct(const float* a, const float* b, float* out);
// Divides the vector by its length when that is above 0; always writes
// the length.
void NormalizeVector(float* vector, float* length);

// The export entries of the table.
void FillSceneExportEntries(ThreeDFileFormatSuite& table);
