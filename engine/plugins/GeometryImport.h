// The import side of the 3D file format suite: a plug-in pushes vertices,
// normals, texture coordinates, triangles or polygons and materials, and the
// host builds one Geometry from them.
//
// States: none (before a begin and after a finish or abort), 0 after the
// begin, 1 triangle-index records, 2 polygons, 3 unbuilt, 4 stored triangle
// records, 5 direct triangles. Every index and every corner's index is
// checked when it is stored or added, so the passes of the finish never read
// outside what was pushed. Announced counts are checked against the read
// budget (ReadBudget.h). The stored arrays grow with what is pushed, up to
// the announced counts; a count alone allocates nothing, and neither does
// one index far past what was stored (ImportStore).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "engine/fileio/ReadBudget.h"
#include "engine/math/Geometry.h"
#include "engine/math/Vec3.h"
#include "engine/plugins/PluginInterface.h"

inline constexpr int16_t kImportNone = -1;
inline constexpr int16_t kImportBegun = 0;
inline constexpr int16_t kImportTriangleIndices = 1;
inline constexpr int16_t kImportPolygons = 2;
inline constexpr int16_t kImportUnbuilt = 3;
inline constexpr int16_t kImportStoredTriangles = 4;
inline constexpr int16_t kImportDirectTriangles = 5;
inline constexpr int32_t kImportObjectLimit = 240;

class Scene;

// Values a plug-in stores by index (checked against its announced count).
// The array grows with what is stored: an index further past its end than
// the values stored so far allow waits in a side table, so one far index
// allocates nothing below it. Settle, at the finish, puts every value in
// place; later stores of an index replace earlier ones.
template <class T>
class ImportStore {
public:
    void Store(int32_t index, const T& value) {
        ++stored_;
        const auto at = static_cast<size_t>(index);
        if (at >= values_.size() && at < Reach()) Grow(at + 1);
        if (at < values_.size()) {
            values_[at] = value;
        } else {
            far_[index] = value;
        }
    }
    // The values up to the largest index stored, zero where none was.
    const std::vector<T>& Settle() {
        if (!far_.empty()) Grow(static_cast<size_t>(far_.rbegin()->first) + 1);
        return values_;
    }
    // What is in place (all of it after Settle).
    const std::vector<T>& Values() const { return values_; }
    bool empty() const { return values_.empty() && far_.empty(); }
    void Clear() {
        std::vector<T>().swap(values_);
        far_.clear();
        stored_ = 0;
    }

private:
    // The array may grow to twice the values stored (at least to the
    // reservation every count may make).
    size_t Reach() const { return std::max(static_cast<size_t>(kCountReservationCeiling), 2 * stored_); }
    // Grows the array to size (zero-filled, at least doubling) and moves in
    // the waiting values it now covers.
    void Grow(size_t size) {
        if (size > values_.capacity()) values_.reserve(std::max(size, values_.capacity() * 2));
        values_.resize(size);
        for (auto it = far_.begin(); it != far_.end() && static_cast<size_t>(it->first) < size; it = far_.erase(it))
            values_[static_cast<size_t>(it->first)] = it->second;
    }

    std::vector<T> values_;
    std::map<int32_t, T> far_;
    size_t stored_ = 0;
};

// Makes and deletes the scene interface that slot 85 hands out; the module
// that owns the interface installs it.
struct SceneInterfaceFactory {
    void* (*make)(Scene* scene) = nullptr;  // null when it cannot be made
    void (*destroy)(void* sceneInterface) = nullptr;
};

struct GeometryImportState {
    int16_t state = kImportNone;
    Geometry* geometry = nullptr;
    // Normal indices of the pushed polygons, while consistent normals are on.
    std::vector<int32_t> normalIndices;
    bool haveNormalIndices = false;
    // What was stored, each settled to the highest index pushed by the
    // finish.
    ImportStore<Vec3> vertices;
    ImportStore<Vec3> normals;
    ImportStore<TextureVertex> texCoords;
    ImportStore<TriangleIndexRecord> triangles;
    ImportStore<TriangleRecord> records;
    int32_t recordCount = 0;  // announced stored TriangleRecords
    // One past the largest vertex and texture index a stored record or an
    // added polygon names: the finish pads the arrays to these.
    int32_t verticesNeeded = 0, texCoordsNeeded = 0;
    std::vector<ObjectCounts> objectCounts;
    std::vector<ObjectInfo> objectInfos;
    std::vector<ExportMaterial> materials;
    int32_t currentObject = 0;
    ObjectCounts totals{};  // as announced
    // Counters of what was stored.
    int32_t directTriangles = 0;
    int32_t polygonsStored = 0, verticesStored = 0, normalsStored = 0, texCoordsStored = 0;
    int32_t largestCorners = 3;
    bool materialFromPlugIn = false;
    int32_t keepWinding = 0;
    int32_t ownMaterials = 0;
    float minU = 0.0f, minV = 0.0f, maxU = 1.0f, maxV = 1.0f;
    char name[256] = {};
    int32_t nameCounter = 0;
    int16_t propNameCounter = 1;

    SceneInterfaceFactory interfaceFactory;
    void* sceneInterface = nullptr;  // open, from the factory
    GeometrySink* geometrySink = nullptr;
    StubSink* stubSink = nullptr;

    // Frees every import array and the import geometry; no import is open.
    void Free();
    // Closes the scene interface and frees the sinks.
    void FreeInterfaceAndSinks();
    void FreeSinks();
    ~GeometryImportState() {
        Free();
        FreeInterfaceAndSinks();
    }
    GeometryImportState() = default;
    GeometryImportState(const GeometryImportState&) = delete;
    GeometryImportState& operator=(const GeometryImportState&) = delete;
};

// The placement the import options give a finished mesh: validated,
// centred, sized, offset and dropped to the floor as the options say.
void PlaceImportedGeometry(Geometry* geometry);

// The placement passes a sink's mesh takes before it becomes a prop: the
// flip, mirror, orient and weld options, then PlaceImportedGeometry. 0, or
// the first failure.
int32_t PrepareImportedGeometry(Geometry* geometry);

// Installs the scene interface factory (null: none).
void SetSceneInterfaceFactory(const SceneInterfaceFactory* factory);

// The prop name counter back to 1.
void SetNameCounterStart();

// The import entries of the table.
void FillGeometryImportEntries(ThreeDFileFormatSuite& table);
