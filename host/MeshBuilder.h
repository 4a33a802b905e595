// The mesh builder: a posed Voriz scene at one frame becomes one host mesh.
//
// VorizGeometryCollector is the scene's mesh sink during a pass: it keeps the
// chosen objects' posed vertices, normals and texture vertices as the engine
// gives them (single precision), their polygons in flat index arrays, and
// one collected material per Voriz material and owner with its map files
// resolved against the Voriz folder. MeshBuilder writes what was collected
// into an Emulated3DSMesh with its native material and entries, splitting
// each polygon into triangles and widening each point once (Build), or
// rewrites only the vertices and normals of a mesh built before
// (UpdateVertices).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math/Geometry.h"
#include "engine/math/MaterialRecord.h"
#include "engine/scene/MeshSink.h"
#include "host/MapPictures.h"
#include "host/ObjectEnumeration.h"
#include "platform/host/Emulated3DSMesh.h"
#include "platform/host/GString.h"

struct GeometryMaterialEntry;
class VorizSceneInterface;

// What AddPosedMesh collects.
inline constexpr uint32_t kCollectVertices = 1;
inline constexpr uint32_t kCollectNormals = 2;
inline constexpr uint32_t kCollectTextureVertices = 4;
inline constexpr uint32_t kCollectMaterials = 8;
inline constexpr uint32_t kCollectPolygons = 16;
inline constexpr uint32_t kCollectEverything = 0xFFFFFFFFu;

inline constexpr long kCollectedMaterialGrowStep = 32;

// The collected polygons, each of at least three corners, in flat arrays:
// polygon p's corners are at positions end[p - 1] (0 for the first) to
// end[p] - 1 of vertices, textures and normals (a polygon without texture or
// normal indices has kNoCollectedIndex at its positions of that array).
inline constexpr int32_t kNoCollectedIndex = -1;
inline constexpr uint8_t kPolygonTextured = 1;
inline constexpr uint8_t kPolygonWithNormals = 2;

struct CollectedPolygons {
    std::vector<int32_t> vertices;
    std::vector<int32_t> textures;
    std::vector<int32_t> normals;
    std::vector<uint32_t> end;  // one per polygon
    std::vector<uint32_t> smoothing;
    std::vector<int32_t> material;  // index into the collected materials; -1 for none
    std::vector<uint8_t> parts;     // kPolygonTextured, kPolygonWithNormals
    size_t triangleCount = 0;       // a polygon of n corners makes n - 2

    size_t Count() const { return end.size(); }
    // Empties the arrays and gives their storage back.
    void Clear() { *this = CollectedPolygons(); }
    // Calls visit(polygon, a, b, c) with the corner positions of each
    // triangle in order: each polygon a fan from its first corner.
    template <typename Visit>
    void ForEachTriangle(Visit&& visit) const {
        uint32_t start = 0;
        for (size_t p = 0; p < Count(); start = end[p++])
            for (uint32_t i = start + 2; i < end[p]; ++i) visit(p, start, i - 1, i);
    }
};

struct CollectedMaterial {
    CollectedMaterial() = default;
    CollectedMaterial(const CollectedMaterial& other) { *this = other; }
    // The record, the seven texts and the source.
    CollectedMaterial& operator=(const CollectedMaterial& other);

    MaterialRecord material;  // copied from source; its owned texts and chain are not kept
    GString materialName;
    GString owner;       // figure display name, or the actor's internal name
    GString labelOwner;  // figure display name, or the actor's display name
    GString textureFile;
    GString reflectionFile;
    GString transparencyFile;
    GString bumpFile;
    const MaterialRecord* source = nullptr;
};

// The vertex and normal counts one object gave in a pass, with its id.
struct CollectedObject {
    uint32_t id = 0;
    int32_t vertexCount = 0;
    int32_t normalCount = 0;
};

class VorizGeometryCollector : public MeshSink {
public:
    VorizGeometryCollector();
    ~VorizGeometryCollector() override = default;

    // The mesh-sink operation: positions are the vertex normals of the posed
    // mesh (three floats per vertex) or null; the last value is unused.
    // Always 0.
    int32_t AddPosedMesh(const char* internalName, const char* displayName, const char* parentInternalName,
                         const char* parentDisplayName, const char* figureName, Geometry* mesh,
                         const Vec3* vertexNormals, const Vec3* unused) override;
    int32_t Finish() override { return 0; }

    // Moves the scene to frame and collects its posed meshes with flags:
    // 0, or -1024 without a scene interface or for an exception, or the
    // scene's failing status.
    int32_t CollectAtFrame(float frame, uint32_t collectFlags);
    // Empties everything collected, keeping the vertex and normal storage
    // that the updates of every frame fill again; the polygon storage goes.
    void Reset();

    // The index of the collected material of the entry's name (cut to the
    // name field) and the current owner, added when new; -1 for an entry
    // without record.
    int32_t FindOrAddMaterial(const GeometryMaterialEntry& entry);
    // Sets file to the map's file, a full Windows path; leaves it as it is
    // for no map, and for a map whose path cannot be joined (said).
    void MapFileName(int32_t kind, int32_t mapIndex, GString& file);

    std::vector<Vec3> vertices;
    std::vector<Vec3> normals;
    std::vector<TextureVertex> textureVertices;
    std::vector<std::unique_ptr<CollectedMaterial>> materials;
    CollectedPolygons polygons;
    ObjectIdList selection;
    // The objects' ids by their names: an enumeration of the scene fills it,
    // and a posed mesh of names it lacks gets a new id in it.
    ObjectIdTable objectIds;
    VorizSceneInterface* sceneInterface = nullptr;
    uint8_t excludeFlag = 1;
    // Internal, display, parent internal, parent display, figure display;
    // their storage is kept from one mesh to the next.
    std::string currentNames[5];
    uint32_t currentId = 0;
    uint32_t flags = kCollectEverything;
    // The objects collected in the pass, in order.
    std::vector<CollectedObject> objects;

private:
    void AddPolygons(const Geometry& mesh, const std::vector<int32_t>& materialIndex, int32_t vertexBase,
                     int32_t normalBase, int32_t textureBase, bool withNormals, bool withTexture);

    // Each material's position in materials by its name and owner (joined
    // by a zero byte), kept in step with the list.
    std::unordered_map<std::string, int32_t> materialIndex_;
    std::string materialKey_;
    std::vector<int32_t> objectMaterials_;  // the current object's entries' materials
};

// A new entry labelled label, filled from material. Values that do not fit a
// 16-bit field saturate to its range; NaN gives 0.
MatEntry* MakeMaterialEntry(const char* label, const CollectedMaterial& material);

// The mesh-building half of a scene reader.
class MeshBuilder {
public:
    virtual ~MeshBuilder() = default;

    // Poses the scene at frame and fills mesh: true, or false with status
    // and errorText set (nothing written to the mesh).
    bool Build(float frame, Emulated3DSMesh* mesh);
    // Rewrites vertices and normals of a mesh Build made: true, or false
    // with status and errorText set and the mesh unchanged.
    bool UpdateVertices(float frame, Emulated3DSMesh* mesh);

    // The mesh's native material, attached when it has none, its entries
    // emptied when it has one.
    virtual EmulatedMaterial3DS* PrepareNativeMaterial(Emulated3DSMesh* mesh);
    // Adds the entry "<label owner> / <material name>"; its index.
    virtual long AddMaterial(EmulatedMaterial3DS* native, const CollectedMaterial& material);

    VorizGeometryCollector collector;
    double scale = 1.0;
    bool rotateModel = false;
    GString fileName;
    int32_t status = 0;
    GString errorText;
    // The objects of the last build, for the updates.
    std::vector<CollectedObject> builtObjects;
    // The map files looked at so far: each faulty one is told once.
    MapPictureReports mapPictures;

protected:
    // Sets errorText to module string id formatted with the arguments.
    void SetErrorText(uint32_t id, ...);
};

// Module string id formatted with the arguments into text: the loaded
// module's table, or this module's own when it is linked in-process.
void FormatModuleText(GString& text, uint32_t id, va_list arguments);
