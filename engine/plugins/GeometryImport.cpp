/*
 * Builds a mesh from a plug-in's calls and places it as a prop in the current scene. The import
 * entries share one GeometryImportState, whose state value decides which calls are accepted.
 * BeginGeometryImport makes an empty mesh. Geometry then arrives as indexed triangles or polygons
 * over announced counts, as stored whole-triangle records, or as triangles added directly.
 * FinishGeometryImport builds what is still only stored, applies the import options, hands the
 * mesh to a new prop and clears the state on success and failure alike. The sinks are a separate
 * route, through which a plug-in passes a complete mesh that PrepareImportedGeometry adjusts by
 * the same options.
 */
#include "engine/plugins/GeometryImport.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/LocaleFreeNumbers.h"
#include "engine/actors/Actor.h"
#include "engine/figures/Prop.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/GeometryCache.h"
#include "engine/math/GeometryMaterials.h"
#include "engine/math/GeometryNormals.h"
#include "engine/math/GeometryTransform.h"
#include "engine/math/GeometryWeld.h"
#include "engine/plugins/PluginHost.h"
#include "engine/plugins/PluginHostState.h"
#include "engine/plugins/PluginSuites.h"
#include "engine/plugins/SceneExport.h"
#include "engine/plugins/ThreeDFileFormatSuite.h"
#include "engine/port/DynArray.h"
#include "engine/scene/CheckMemoryAvailable.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "engine/scene/TypeCode.h"
#include "platform/toolbox/ToolboxStringList.h"

namespace {

constexpr int32_t kImportMemoryNeeded = 100000;
// Elements by which the mesh's dynamic arrays grow, set once per import by SetImportGrowSteps.
constexpr int32_t kImportGrowStep = 500;
constexpr int16_t kDocumentNameEntry = 5;
constexpr int16_t kMaterialNameList = 3021;
constexpr int16_t kMaterialNameEntry = 57;
constexpr int16_t kImportProgressEntry = 40;
constexpr size_t kImportProgressStep = 20;
constexpr int16_t kPropNameList = 1026;
constexpr int16_t kPropNameEntry = 11;
constexpr int32_t kImportGeometrySource = 5;
constexpr int32_t kImportedPropKind = 13;
constexpr int32_t kNamesChangedNotice = 1038;
constexpr int32_t kRedrawNotice = 1072;
constexpr char kUniverseActorName[] = "UNIVERSE";
// Length the largest side of an imported mesh gets at 100 percent of standard size; see
// PlaceImportedGeometry.
constexpr float kStandardFigureSize = 0.6975f;
constexpr int32_t kNameFieldBytes = 32;  // 31 characters and the terminator

GeometryImportState& Import() { return GetPluginHostState().geometryImport; }

// Both halves are needed: the state is set last in BeginGeometryImport, and MakeImportedProp takes
// the geometry away while the state still stands. An import marked kImportUnbuilt also counts as
// open.
bool Open(const GeometryImportState& m) { return m.state != kImportNone && m.geometry; }

// A list entry as a zero-terminated text.
void ListText(char (&out)[256], int16_t list, int16_t entry) {
    // The list gives a length byte followed by the characters. The length is at most 255, so the
    // text and its terminator always fit the 256 bytes of out, and the zeroed buffer reads as an
    // empty text if nothing is written to it.
    unsigned char text[256] = {};
    ToolboxGetListString(text, list, entry);
    std::memcpy(out, text + 1, text[0]);
    out[text[0]] = '\0';
}

// The list entry with its first conversion (%d or %s, with any flags and
// width) replaced by number; a text without one is followed by nothing.
// The entry is never handed to a formatter as a format.
void FormatWithNumber(char* out, size_t capacity, const char* pattern, int32_t number) {
    // A doubled percent sign is no conversion, so the search steps over both characters and goes
    // on behind them.
    const char* percent = std::strchr(pattern, '%');
    while (percent && percent[1] == '%') percent = std::strchr(percent + 2, '%');
    if (!percent) {
        FormatText(out, capacity, "%s", pattern);
        return;
    }
    // Finds the end of the conversion: flags and width are passed over up to the type letter, and
    // for "%ld" the l is passed too so that end stops on the d. With the pattern "Part %03d b" and
    // 7 the result is "Part 7 b"; the width is dropped with the conversion.
    const char* end = percent + 1;
    while (*end && !std::strchr("dislu", *end)) ++end;
    while (*end == 'l') ++end;
    // When the pattern ends inside the conversion, end is already on the terminator and must not
    // be moved past it.
    FormatText(out, capacity, "%.*s%d%s", static_cast<int>(percent - pattern), pattern, number, *end ? end + 1 : end);
}

// The list entry with its first conversion replaced by text and its second
// by number (as FormatWithNumber), cut to capacity - 1 characters.
void FormatFileAndNumber(char* out, size_t capacity, const char* pattern, const char* text, int32_t number) {
    const char* percent = std::strchr(pattern, '%');
    // Without a conversion there is no place for the text, so the file name is left out of the
    // result.
    if (!percent) {
        FormatWithNumber(out, capacity, pattern, number);
        return;
    }
    const char* end = percent + 1;
    while (*end && !std::strchr("dislu", *end)) ++end;
    while (*end == 'l') ++end;
    // The part after the first conversion is formatted on its own, before the text is joined to
    // it. A percent sign within the text is therefore never taken for the number's conversion. For
    // "%s %d" with "chair" and 3, rest is " 3" and the result "chair 3".
    char rest[256];
    FormatWithNumber(rest, sizeof rest, *end ? end + 1 : end, number);
    FormatText(out, capacity, "%.*s%s%s", static_cast<int>(percent - pattern), pattern, text, rest);
}

bool InCount(int32_t index, int32_t count) { return index >= 0 && index < count; }

// With a count of 0 this fails for any n above 0, which BuildStoredTriangles relies on to treat
// triangles as untextured when no texture coordinates were stored.
bool IndicesIn(const int32_t* indices, int32_t n, int32_t count) {
    for (int32_t i = 0; i < n; ++i)
        if (!InCount(indices[i], count)) return false;
    return true;
}

// Raises needed to one past the largest of n indices.
void Needs(int32_t& needed, const int32_t* indices, int32_t n) {
    // Indices 4, 9 and 2 raise needed to 10, the array length at which index 9 is still valid. A
    // smaller result never lowers it.
    for (int32_t i = 0; i < n; ++i) needed = std::max(needed, indices[i] + 1);
}

// The 0-based material of a record: its own when given; else that of its
// object's info (which, like the record's own, marks the material as the
// plug-in's); else its object number - 1.
int32_t RecordMaterial(GeometryImportState& m, int16_t material, int16_t object) {
    // Material numbers from the plug-in start at 1 and 0 means none given, so a record with
    // material 4 becomes index 3.
    if (material != 0) {
        m.materialFromPlugIn = true;
        return material - 1;
    }
    // Once SetObjectCount has run, this branch serves every record without a material of its own.
    // An object number outside the infos gives material 0, but the flag is set all the same.
    if (!m.objectInfos.empty()) {
        m.materialFromPlugIn = true;
        int32_t from = 0;
        if (object >= 1 && object <= static_cast<int32_t>(m.objectInfos.size()))
            from = m.objectInfos[static_cast<size_t>(object - 1)].object;
        return from > 0 ? from - 1 : 0;
    }
    // This choice leaves materialFromPlugIn as it was. If no other record sets it,
    // ApplyImportMaterials puts all polygons on material 0 at the finish, whatever index is
    // returned here.
    return object > 0 ? object - 1 : 0;
}

// ---- begin and header entries ---------------------------------------------

void SetImportGrowSteps(Geometry& g) {
    // The texture data must exist before this call, since its arrays are read without a check.
    // Arrays that are still null are skipped by the loop.
    void* arrays[] = {g.vertices, g.cornerVertexIndices, g.polygons, g.cornerNormalIndices, g.vertexNormals,
                      g.polygonNormals, g.textureData->textureVertices, g.textureData->textureCornerIndices,
                      g.textureData->texturePolygons};
    for (void* array : arrays)
        if (array) DynArray::SetGrowStep(array, kImportGrowStep);
}

// Starts an import, dropping one that is still open. The state is set as the very last step, so
// after a failure the other entries find no open import. The name and material flags are settled
// before the mesh is made.
int32_t BeginGeometryImport(ImportBeginBlock* block) {
    return AtPlugInEdge([block]() -> int32_t {
        GeometryImportState& m = Import();
        m.Free();
        char base[256];
        ListText(base, kPlugInDocumentList, kDocumentNameEntry);
        FormatText(m.name, sizeof m.name, "%s-%d", base, m.nameCounter++);
        // Free does not touch this flag, keepWinding or ownMaterials, so without these two lines a
        // new import would inherit the values of the one before it.
        m.materialFromPlugIn = false;
        m.keepWinding = m.ownMaterials = 0;
        // The block goes both ways: words 1 and 2 are read first, then the whole block is
        // overwritten with the reply, which repeats them. Without a block both settings stay 0.
        if (block) {
            m.keepWinding = block->words[1];
            m.ownMaterials = block->words[2];
            *block = ImportBeginBlock{{3, m.keepWinding, m.ownMaterials, 0}};
        }
        if (!CheckMemoryAvailable(kImportMemoryNeeded)) return kPlugInOutOfMemory;
        if (Scene* scene = CurrentScene()) scene->NotifyOwner(kPlugInBeginNotice, 0);
        m.geometry = NewDefaultGeometry();
        if (!m.geometry) return kPlugInOutOfMemory;
        m.geometry->textureData = NewGeometryTextureData();
        if (!m.geometry->textureData) {
            m.Free();
            return kPlugInOutOfMemory;
        }
        SetImportGrowSteps(*m.geometry);
        // Taken once here, so corner normals are collected or left out for the whole import.
        // BuildImportGeometry asks the option again at the finish, and both must be on for the
        // stored normals to be used.
        m.haveNormalIndices = GetPluginHostState().importOptions.consistentNormals != 0;
        m.state = kImportBegun;
        return 0;
    });
}

// Needs no open import, but BeginGeometryImport writes a generated name over this one, so a name
// has to be set after the begin.
int32_t SetImportName(const char* text) {
    return AtPlugInEdge([text]() -> int32_t {
        if (!text) return kPlugInBadParameter;
        FormatText(Import().name, sizeof Import().name, "%s", text);
        return 0;
    });
}

// Sizes the object infos, which also changes how materials are chosen: from here on RecordMaterial
// looks in the infos instead of using the object number. A repeated call keeps the entries that
// still fit.
int32_t SetObjectCount(int16_t count) {
    return AtPlugInEdge([count]() -> int32_t {
        GeometryImportState& m = Import();
        if (count < 1 || count > kImportObjectLimit) return kPlugInBadParameter;
        m.objectCounts.resize(static_cast<size_t>(count), ObjectCounts{});
        m.objectInfos.resize(static_cast<size_t>(count), ObjectInfo{});
        return 0;
    });
}

int32_t SetObjectInfo(int16_t object, const ObjectInfo* info) {
    return AtPlugInEdge([object, info]() -> int32_t {
        GeometryImportState& m = Import();
        // SetObjectCount accepts no count below 1, so empty infos mean that it has not been called
        // for this import.
        if (m.objectInfos.empty()) return kPlugInCannot;
        if (!info || object < 1 || object > static_cast<int32_t>(m.objectInfos.size())) return kPlugInBadParameter;
        ObjectInfo& to = m.objectInfos[static_cast<size_t>(object - 1)];
        to = *info;
        // The name was copied as the plug-in gave it and may fill the field, so its last byte is
        // forced to be the terminator.
        to.name[sizeof to.name - 1] = '\0';
        m.currentObject = object;
        return 0;
    });
}

int32_t SetMaterialCount(int16_t count) {
    return AtPlugInEdge([count]() -> int32_t {
        if (count < 0 || count > kThreeDMaterialLimit) return kPlugInBadParameter;
        // One entry more than count is kept. After a count of 4 there are five entries, and
        // SetMaterial accepts the numbers 1 to 5.
        Import().materials.resize(static_cast<size_t>(count) + 1, ExportMaterial{});
        return 0;
    });
}

// Stores a material under its 1-based number and adds its name to the mesh. Number 0 is accepted
// and ignored, even without an open import; other numbers need SetMaterialCount first.
int32_t SetMaterial(int16_t material, const ExportMaterial* record) {
    return AtPlugInEdge([material, record]() -> int32_t {
        GeometryImportState& m = Import();
        if (material == 0) return 0;
        if (!record || material < 1 || material > static_cast<int32_t>(m.materials.size()))
            return kPlugInBadParameter;
        if (!Open(m)) return kPlugInCannot;
        ExportMaterial& to = m.materials[static_cast<size_t>(material - 1)];
        to = *record;
        to.name[sizeof to.name - 1] = '\0';
        // A nameless material gets the list's text with its number. ApplyImportMaterials forms the
        // same name for entries without one, so the two places must keep to the same list entry
        // and numbering.
        if (!to.name[0]) {
            char pattern[256];
            ListText(pattern, kMaterialNameList, kMaterialNameEntry);
            FormatWithNumber(to.name, sizeof to.name, pattern, material);
        }
        // The name must be in the mesh's own list too: the number of materials there limits which
        // polygon materials survive ApplyImportMaterials.
        if (FindOrAddGeometryMaterial(m.geometry, to.name) == kNoGeometryMaterial) return kPlugInOutOfMemory;
        return 0;
    });
}

// ---- stored records ----------------------------------------------------------

int32_t UnbuiltImport(int32_t) {
    return AtPlugInEdge([]() -> int32_t {
        // The call itself is refused, yet the open import is marked, so that a finish without any
        // further step reports the same code instead of a general failure.
        if (Open(Import())) Import().state = kImportUnbuilt;
        return kPlugInNotImplemented;
    });
}

// The arrays that announced counts may fill, together, fit the read budget.
bool CountsFitReadBudget(int32_t polygons, int32_t vertices, int32_t normals, int32_t texCoords) {
    // The sum is formed in 64 bits, because an int32 count times a record size can pass the int32
    // range. Vertices and normals share one term, as both are Vec3.
    const int64_t bytes = int64_t{polygons} * static_cast<int64_t>(sizeof(TriangleIndexRecord)) +
                          (int64_t{vertices} + normals) * static_cast<int64_t>(sizeof(Vec3)) +
                          int64_t{texCoords} * static_cast<int64_t>(sizeof(TextureVertex));
    return CountFitsReadBudget(bytes, 1);
}

// Announces the totals against which all later indices are checked, so it has to come before the
// vertices, triangles and polygons. A later call replaces the totals instead of adding to them;
// only the largest corner count is kept as a maximum.
int32_t SetImportCounts(int32_t polygons, int32_t vertices, int32_t normals, int32_t texCoords, int32_t largest,
                        int32_t) {
    return AtPlugInEdge([=]() -> int32_t {
        GeometryImportState& m = Import();
        if (!Open(m)) return kPlugInCannot;
        if (polygons < 0 || vertices < 0 || normals < 0 || texCoords < 0 || largest < 0) return kPlugInBadParameter;
        if (!CountsFitReadBudget(polygons, vertices, normals, texCoords)) return kPlugInBadParameter;
        // A largest polygon of 3 corners selects the triangle-index path without a separate begin
        // call. An import already begun as polygons stays one, so polygons may be announced as
        // triangles. With another corner count the state is unchanged, and BeginImportPolygons
        // must select the path.
        if (largest == 3 && m.state != kImportPolygons) m.state = kImportTriangleIndices;
        m.largestCorners = std::max(m.largestCorners, largest);
        const int32_t largestTotal = std::max(m.totals.largestCorners, largest);
        m.totals = ObjectCounts{polygons, vertices, normals, texCoords, largestTotal, nullptr};
        return 0;
    });
}

// Keeps one triangle for the finish; the mesh itself is not changed yet. Its indices are checked
// against the announced totals and not against what has been stored, so triangles may arrive
// before their vertices.
int32_t SetImportTriangle(int32_t index, const TriangleIndexRecord* record) {
    return AtPlugInEdge([index, record]() -> int32_t {
        GeometryImportState& m = Import();
        if (!Open(m) || m.state != kImportTriangleIndices) return kPlugInCannot;
        if (!record || !InCount(index, m.totals.polygons)) return kPlugInBadParameter;
        // Normal and texture indices are checked only when such values were announced; otherwise
        // their fields may hold anything. The finish tests both kinds again against the stored
        // values before using them.
        if (!IndicesIn(record->vertices, 3, m.totals.vertices) ||
            (m.totals.normals > 0 && !IndicesIn(record->normals, 3, m.totals.normals)) ||
            (m.totals.texCoords > 0 && !IndicesIn(record->texCoords, 3, m.totals.texCoords)))
            return kPlugInBadParameter;
        m.triangles.Store(index, *record);
        Needs(m.verticesNeeded, record->vertices, 3);
        // Counts accepted calls and not distinct indices. BuildImportGeometry goes on only when
        // this equals the announced number of polygons, so 12 announced triangles need exactly 12
        // accepted calls.
        ++m.polygonsStored;
        return 0;
    });
}

// Shared body of the three coordinate setters, which pass the array, its counter and its announced
// total as member pointers. The index is 0-based and must lie below the total, so nothing is
// accepted before SetImportCounts has announced some. Values may come in any order.
template <class T>
int32_t StoreCoordinate(ImportStore<T> GeometryImportState::*array, int32_t GeometryImportState::*counter,
                        int32_t ObjectCounts::*total, int32_t index, const T& value) {
    return AtPlugInEdge([=]() -> int32_t {
        GeometryImportState& m = Import();
        if (!Open(m) || (m.state != kImportTriangleIndices && m.state != kImportPolygons)) return kPlugInCannot;
        if (!InCount(index, m.totals.*total)) return kPlugInBadParameter;
        (m.*array).Store(index, value);
        ++(m.*counter);
        return 0;
    });
}

int32_t SetImportVertex(int32_t index, float x, float y, float z) {
    return StoreCoordinate(&GeometryImportState::vertices, &GeometryImportState::verticesStored,
                           &ObjectCounts::vertices, index, Vec3{x, y, z});
}

int32_t SetImportNormal(int32_t index, float x, float y, float z) {
    return StoreCoordinate(&GeometryImportState::normals, &GeometryImportState::normalsStored,
                           &ObjectCounts::normals, index, Vec3{x, y, z});
}

int32_t SetImportTexCoord(int32_t index, float u, float v) {
    return StoreCoordinate(&GeometryImportState::texCoords, &GeometryImportState::texCoordsStored,
                           &ObjectCounts::texCoords, index, TextureVertex{u, v});
}

// Selects the path of whole triangle records. It is open only straight after the begin, so it
// can't follow one of the other paths or be repeated to change the count.
int32_t SetTriangleRecordCount(int32_t count) {
    return AtPlugInEdge([count]() -> int32_t {
        GeometryImportState& m = Import();
        if (!Open(m) || m.state != kImportBegun) return kPlugInCannot;
        if (!CountFitsReadBudget(count, static_cast<int64_t>(sizeof(TriangleRecord)))) return kPlugInBadParameter;
        m.state = kImportStoredTriangles;
        m.records.Clear();
        m.recordCount = count;
        return 0;
    });
}

// The fields are copied one by one, since the two records may name them differently. The assertion
// stops the build when one record changes its size without the other; each copy takes its length
// from the destination.
TriangleRecord AsTriangleRecord(const ExportTriangleRecord& record) {
    static_assert(sizeof(TriangleRecord) == sizeof(ExportTriangleRecord));
    TriangleRecord out;
    out.objectNumber = record.object;
    out.flags = record.flags;
    std::memcpy(out.positions, record.positions, sizeof out.positions);
    std::memcpy(out.normals, record.normals, sizeof out.normals);
    std::memcpy(out.textureCoordinates, record.texCoords, sizeof out.textureCoordinates);
    out.material = record.material;
    return out;
}

// Records are only kept here. Orientation, material choice and the building of polygons wait for
// AddStoredRecords at the finish.
int32_t SetTriangleRecord(int32_t index, const ExportTriangleRecord* record) {
    return AtPlugInEdge([index, record]() -> int32_t {
        GeometryImportState& m = Import();
        if (!Open(m) || m.state != kImportStoredTriangles) return kPlugInCannot;
        if (!record || !InCount(index, m.recordCount)) return kPlugInBadParameter;
        m.records.Store(index, AsTriangleRecord(*record));
        return 0;
    });
}

// ---- direct triangles and polygons --------------------------------------------

int32_t BeginDirectTriangles() {
    return AtPlugInEdge([]() -> int32_t {
        GeometryImportState& m = Import();
        if (!Open(m) || m.state != kImportBegun) return kPlugInCannot;
        // From here AddImportTriangle writes straight into the mesh, so these triangles need no
        // announced counts.
        m.state = kImportDirectTriangles;
        return 0;
    });
}

// With consistent normals on and keep-winding off: a triangle whose face
// points away from its first corner's normal has corners A and C swapped.
void OrientTriangleRecord(const GeometryImportState& m, TriangleRecord& t) {
    if (!GetPluginHostState().importOptions.consistentNormals || m.keepWinding) return;
    const Vec3 a{t.positions[0][0], t.positions[0][1], t.positions[0][2]};
    const Vec3 b{t.positions[1][0], t.positions[1][1], t.positions[1][2]};
    const Vec3 c{t.positions[2][0], t.positions[2][1], t.positions[2][2]};
    const Vec3 ab{b.x - a.x, b.y - a.y, b.z - a.z};
    const Vec3 ac{c.x - a.x, c.y - a.y, c.z - a.z};
    // The cross product of AB and AC. For A (0,0,0), B (1,0,0), C (0,1,0) it is (0,0,1); with a
    // normal of (0,0,-1) at A the dot product is -1, and swapping A and C turns the face to
    // (0,0,-1).
    const Vec3 face{ab.y * ac.z - ab.z * ac.y, ab.z * ac.x - ab.x * ac.z, ab.x * ac.y - ab.y * ac.x};
    const float dot = face.x * t.normals[0][0] + face.y * t.normals[0][1] + face.z * t.normals[0][2];
    // A triangle without area or a zero normal gives 0 and keeps its order, since neither tells
    // which way the face should point.
    if (dot >= 0.0f) return;
    // Position, normal and texture coordinates move together, so each corner keeps its own values
    // and only the winding changes.
    std::swap(t.positions[0], t.positions[2]);
    std::swap(t.normals[0], t.normals[2]);
    std::swap(t.textureCoordinates[0], t.textureCoordinates[2]);
}

// Orients and adds one triangle: 0, 'PARM' or '!MEM'.
int32_t AddTriangle(GeometryImportState& m, TriangleRecord t) {
    // The record was passed by value, so the swap does not reach the caller's stored copy.
    OrientTriangleRecord(m, t);
    const int32_t material = RecordMaterial(m, t.material, t.objectNumber);
    const int32_t added = AddGeometryTriangle(m.geometry, &t, material);
    if (added == kTriangleAdded) return 0;
    return added == kTriangleNoMesh ? kPlugInBadParameter : kPlugInOutOfMemory;
}

int32_t AddImportTriangle(const ExportTriangleRecord* record) {
    return AtPlugInEdge([record]() -> int32_t {
        GeometryImportState& m = Import();
        if (!Open(m) || m.state != kImportDirectTriangles) return kPlugInCannot;
        if (!record) return kPlugInBadParameter;
        const int32_t result = AddTriangle(m, AsTriangleRecord(*record));
        // Only triangles really added are counted. BuildImportGeometry uses the count to refuse an
        // import that later changed to a path with stored vertices.
        if (result == 0) ++m.directTriangles;
        return result;
    });
}

int32_t IsDirectTriangleState() {
    return AtPlugInEdge([]() -> int32_t {
        return Import().state == kImportDirectTriangles ? 0 : kPlugInCannot;
    });
}

// Selects the polygon path from any open state and starts the polygon count again, keeping the
// announced totals. Counts may be announced before or after this call, but before the first
// polygon, whose indices are checked against them.
int32_t BeginImportPolygons() {
    return AtPlugInEdge([]() -> int32_t {
        GeometryImportState& m = Import();
        if (!Open(m)) return kPlugInCannot;
        m.state = kImportPolygons;
        m.polygonsStored = 0;
        return 0;
    });
}

// Adds one polygon to the mesh at once, although the vertices it names are moved there only at the
// finish. All indices are checked first, so a refused record leaves neither a polygon nor a
// material flag behind.
int32_t AddImportPolygon(const ImportPolygonRecord* record) {
    return AtPlugInEdge([record]() -> int32_t {
        GeometryImportState& m = Import();
        if (!record) return kPlugInBadParameter;
        if (!Open(m) || m.state != kImportPolygons) return kPlugInCannot;
        const int32_t n = record->cornerCount;
        if (n < 3 || !record->vertices) return kPlugInBadParameter;
        // A first texture index of -1 marks the polygon as untextured, and the rest of its texture
        // indices are then not read.
        const bool textured = record->texCoords && record->texCoords[0] != -1;
        if (!IndicesIn(record->vertices, n, m.totals.vertices) ||
            (textured && !IndicesIn(record->texCoords, n, m.totals.texCoords)) ||
            (record->normals && !IndicesIn(record->normals, n, m.totals.normals)))
            return kPlugInBadParameter;
        // Remembers how long the arrays must be for these indices, so that MoveStoredCoordinates
        // can pad them if fewer values were stored.
        Needs(m.verticesNeeded, record->vertices, n);
        if (textured) Needs(m.texCoordsNeeded, record->texCoords, n);
        const int32_t material = RecordMaterial(m, record->material, record->object);
        if (!AddGeometryPolygon(m.geometry, record->vertices, n, textured ? record->texCoords : nullptr,
                                textured ? n : 0, kPolygonFace, nullptr, material, nullptr, 0))
            return kPlugInCannot;
        // One index per corner, in the order of the mesh's corners. A polygon without normals adds
        // none, which leaves the list shorter than the corner count and makes NormalIndicesUsable
        // reject it as a whole.
        if (record->normals && m.haveNormalIndices) {
            m.normalIndices.insert(m.normalIndices.end(), record->normals, record->normals + n);
            m.normalsStored += n;
        }
        ++m.polygonsStored;
        return 0;
    });
}

// ---- finish and abort -----------------------------------------------------------

// Copies from into a DynArray of count elements (zeros past from); false
// when the array cannot be resized.
template <class T>
bool FillDynArray(T*& array, const std::vector<T>& from, int32_t count) {
    void* resized = DynArray::Resize(array, count);
    if (!resized || DynArray::Count(resized) != count) return false;
    array = static_cast<T*>(resized);
    // With 3 values and a count of 5, elements 0 to 2 are copied and elements 3 and 4 are set to
    // zero. The limit on the copy matters if a caller asks for fewer elements than from holds.
    std::copy(from.begin(), from.begin() + std::min<ptrdiff_t>(static_cast<ptrdiff_t>(from.size()), count), array);
    std::fill(array + std::min<int32_t>(static_cast<int32_t>(from.size()), count), array + count, T{});
    return true;
}

// The stored vertices and texture coordinates, padded to what the records
// and polygons name, become the mesh's.
bool MoveStoredCoordinates(GeometryImportState& m) {
    Geometry* g = m.geometry;
    const std::vector<Vec3>& stored = m.vertices.Values();
    const std::vector<TextureVertex>& storedTexCoords = m.texCoords.Values();
    // If 8 vertices were stored and a polygon names vertex 9, verticesNeeded is 10 and vertices 8
    // and 9 become zeros. Every index in the mesh then points into the array.
    const int32_t vertices = std::max(static_cast<int32_t>(stored.size()), m.verticesNeeded);
    const int32_t texCoords = std::max(static_cast<int32_t>(storedTexCoords.size()), m.texCoordsNeeded);
    if (!FillDynArray(g->vertices, stored, vertices)) return false;
    g->vertexCount = vertices;
    if (!g->textureData && !(g->textureData = NewGeometryTextureData())) return false;
    if (!FillDynArray(g->textureData->textureVertices, storedTexCoords, texCoords)) return false;
    g->textureData->textureVertexCount = texCoords;
    return true;
}

// One polygon per stored triangle-index record: 0 or '!MEM'.
int32_t BuildStoredTriangles(GeometryImportState& m) {
    const auto texCoords = static_cast<int32_t>(m.texCoords.Values().size());
    for (const TriangleIndexRecord& t : m.triangles.Values()) {
        // Tested against the stored coordinates, since triangle records do not raise
        // texCoordsNeeded. One index outside them makes the whole triangle untextured, where a
        // polygon would get padded coordinates.
        const bool textured = IndicesIn(t.texCoords, 3, texCoords);
        const int32_t material = RecordMaterial(m, t.material, t.object);
        if (!AddGeometryPolygon(m.geometry, t.vertices, 3, textured ? t.texCoords : nullptr, textured ? 3 : 0,
                                kPolygonFace, nullptr, material, nullptr, 0))
            return kPlugInOutOfMemory;
        // Three entries per triangle keep the list in step with the mesh's corners. They are added
        // even if no normals were announced, and NormalIndicesUsable decides about them later.
        if (m.haveNormalIndices) m.normalIndices.insert(m.normalIndices.end(), t.normals, t.normals + 3);
    }
    return 0;
}

// The stored triangle records in order, with the user suite's progress and
// cancel when a plug-in has it: 0, 'STOP', 'PARM' or '!MEM'.
int32_t AddStoredRecords(GeometryImportState& m) {
    const auto* user = static_cast<const UserSuite*>(GetPluginHostState().suites.user);
    // Progress is measured against the announced count, while the loop runs over the records held,
    // which may be fewer.
    const int32_t total = m.recordCount;
    if (user) {
        char text[256];
        ListText(text, kPlugInSuiteTextList, kImportProgressEntry);
        user->SetProgressText(text);
        user->ReportProgress(0, total);
    }
    int32_t result = 0;
    const std::vector<TriangleRecord>& records = m.records.Values();
    for (size_t i = 0; i < records.size() && result == 0; ++i) {
        result = AddTriangle(m, records[i]);
        if (!user) continue;
        // Asked after each record, so a cancel on the last one still stops the import and replaces
        // that record's own result. The triangles added so far are freed with the mesh by
        // FinishGeometryImport.
        if (user->CheckCancel()) {
            result = kPlugInStopped;
        } else if (i % kImportProgressStep == 0) {
            // Reported for records 0, 20, 40 and so on, while the cancel check runs for each
            // record.
            user->ReportProgress(static_cast<int32_t>(i), total);
        }
    }
    if (user && result == 0) user->ReportProgress(total, total);
    // Reached on success, failure and cancel alike, since the loop ends through result and not by
    // returning.
    if (user) user->CloseProgress();
    return result;
}

// The normal indices fit the corners and every one names a stored normal.
bool NormalIndicesUsable(const GeometryImportState& m) {
    // Twelve triangles have 36 corners and need exactly 36 indices. A list of another length can't
    // be matched to the corners, so the stored normals are then left unused and the import goes on
    // without them.
    return m.haveNormalIndices && !m.normals.Values().empty() &&
           static_cast<int64_t>(m.normalIndices.size()) == m.geometry->cornerCount &&
           IndicesIn(m.normalIndices.data(), static_cast<int32_t>(m.normalIndices.size()),
                     static_cast<int32_t>(m.normals.Values().size()));
}

// The stored materials onto the prop's records of their names; polygons
// whose material is not among them get 0, as do all when no polygon's
// material came from the plug-in.
void ApplyImportMaterials(GeometryImportState& m, Actor& prop) {
    Geometry* g = prop.geometry;
    const auto count = static_cast<int32_t>(m.materials.size());
    // A polygon may only name an entry the mesh has, whatever was stored.
    const int32_t entries = g ? std::min(count, g->materialCount) : 0;
    for (int32_t p = 0; g && p < g->polygonCount; ++p) {
        GeometryPolygon* polygon = GeometryPolygonAt(g, p);
        // The flag belongs to the whole import: one record with a material from the plug-in is
        // enough for all polygons to keep their index, as long as it is below entries.
        if (!m.materialFromPlugIn || polygon->material >= entries) polygon->material = 0;
    }
    char pattern[256] = {};
    for (int32_t i = 0; i < count; ++i) {
        const ExportMaterial& from = m.materials[static_cast<size_t>(i)];
        char name[256];
        if (from.name[0]) {
            FormatText(name, sizeof name, "%s", from.name);
        } else {
            // The list text is fetched only when the first nameless material turns up and is kept
            // for the others.
            if (!pattern[0]) ListText(pattern, kMaterialNameList, kMaterialNameEntry);
            FormatWithNumber(name, sizeof name, pattern, i + 1);
        }
        char bounded[kMaterialNameBytes];
        FormatText(bounded, sizeof bounded, "%s", name);
        MaterialRecord* record = nullptr;
        // A material the prop has no record for is passed over and does not fail the import. This
        // also covers the extra entry that SetMaterialCount keeps.
        if (!prop.FindMaterial(bounded, &record) || !record) continue;
        // The colour is packed as red, green and blue from the high byte down. 0xFF8000 gives 1.0,
        // 0.502 and 0.0; with diffuse 0.5 KdColor becomes 0.5, 0.251 and 0.0, and ReflectionColor
        // takes the same values.
        const float rgb[3] = {static_cast<float>((from.colour >> 16) & 0xFF) / 255.0f,
                              static_cast<float>((from.colour >> 8) & 0xFF) / 255.0f,
                              static_cast<float>(from.colour & 0xFF) / 255.0f};
        for (int32_t c = 0; c < 3; ++c) {
            record->TextureColor[c] = rgb[c];
            record->KdColor[c] = from.diffuse * rgb[c];
            record->KsColor[c] = from.specular * rgb[c];
            record->ReflectionColor[c] = record->KdColor[c];
        }
        record->TextureColor[3] = record->KdColor[3] = record->KsColor[3] = record->ReflectionColor[3] = 1.0f;
        record->reflectionStrength = 1.0f;
    }
}

// The finished mesh as a prop of the current scene: 0 or '!MEM'. The mesh
// is the prop's once it is given.
int32_t MakeImportedProp(GeometryImportState& m) {
    Scene* scene = CurrentScene();
    // Up to the point where m.geometry is cleared, an early return leaves the mesh with the
    // import, and FinishGeometryImport frees it.
    if (!scene) return kPlugInCannot;
    auto* prop = static_cast<Prop*>(CreateObjectByType(kPropCode, scene, scene->owner));
    if (!prop) return kPlugInOutOfMemory;
    prop->InitDefaults();
    prop->kindWord = kImportedPropKind;
    prop->SetGeometrySource(kImportGeometrySource);
    const Vec3 zero{};
    Geometry* mesh = m.geometry;
    // Cleared before the mesh is handed over, so the Free that ends the import can't release a
    // mesh the prop now holds. If SetGeometry fails, only the prop is deleted here.
    m.geometry = nullptr;
    if (prop->SetGeometry(mesh, &zero, true) != 0) {
        delete prop;
        return kPlugInOutOfMemory;
    }
    // Must follow SetGeometry, because it reads the polygons and looks up the materials through
    // the prop.
    ApplyImportMaterials(m, *prop);
    char pattern[256];
    ListText(pattern, kPropNameList, kPropNameEntry);
    char file[256];
    // The running plug-in's last file, else the last chosen one.
    const PluginHostState& host = GetPluginHostState();
    const PlugInFileSpec& chosen = host.currentRecord ? host.currentRecord->lastFile : host.lastChosenFile;
    // The file name is stored with a length byte in front, as in ListText, and is copied without
    // it.
    std::memcpy(file, chosen.name + 1, chosen.name[0]);
    file[chosen.name[0]] = '\0';
    char name[kNameFieldBytes];
    // The list text takes the file name first and then the counter, cut to 31 characters. The
    // counter goes up with each prop, so two imports of one file get different numbers, unless the
    // cut removes them.
    FormatFileAndNumber(name, sizeof name, pattern, file, m.propNameCounter++);
    prop->SetDisplayName(name, 0);
    prop->SetInternalName(name, 0);
    prop->CreateTransformChannels("yxz");
    prop->CreateOriginChannels(Vec3{0.0f, 0.0f, 0.0f});
    prop->SetDisplayOrigin(1, false);
    prop->SetChannelRefA(1, 2);
    prop->SetChannelRefB(4, 5);
    prop->SetEndPoint(Vec3{0.3f, 0.3f, 0.0f});
    prop->imported = 1;
    prop->UpdateHierarchy();
    prop->SetParentByName(kUniverseActorName);
    scene->AddActor(prop, 1, false);
    // The notices come after AddActor, so that whoever reacts to them finds the prop in the scene.
    scene->NotifyOwner(kNamesChangedNotice, 0);
    scene->MarkDirtyBit8(0, 0);
    scene->NotifyOwner(kRedrawNotice, 0);
    return 0;
}

// Steps of the finish up to the placed mesh: 0 or the failure.
int32_t BuildImportGeometry(GeometryImportState& m) {
    const ImportOptionValues& o = GetPluginHostState().importOptions;
    // Only indexed triangles and polygons raise polygonsStored. The stored-record and direct paths
    // therefore pass with 0 against 0, as long as no polygon count was announced.
    if (OutOfMemoryFlag() || m.polygonsStored != m.totals.polygons) return kPlugInCannot;
    // Every stored value in place: the arrays reach the largest index
    // stored, within the announced counts.
    m.vertices.Settle();
    m.normals.Settle();
    m.texCoords.Settle();
    m.triangles.Settle();
    m.records.Settle();
    switch (m.state) {
        case kImportBegun:
            return kPlugInCannot;
        case kImportUnbuilt:
            return kPlugInNotImplemented;
        case kImportTriangleIndices:
        case kImportPolygons: {
            // Direct triangles' corners name the mesh's own vertices.
            if (m.directTriangles > 0) return kPlugInCannot;
            if (!MoveStoredCoordinates(m)) return kPlugInOutOfMemory;
            // Polygons are already in the mesh from AddImportPolygon; only triangle-index records
            // still have to be turned into polygons.
            if (m.state == kImportTriangleIndices)
                if (const int32_t built = BuildStoredTriangles(m)) return built;
            break;
        }
        case kImportStoredTriangles:
            if (const int32_t added = AddStoredRecords(m)) return added;
            break;
        // Direct triangles are in the mesh already, so nothing is left to build and only the
        // options below apply.
        default:
            break;
    }
    Geometry* g = m.geometry;
    // The V argument is the inverse of the option here, while PrepareImportedGeometry passes flipV
    // on as it is. The two routes differ on purpose of the argument, so a change to one should not
    // be copied to the other unchecked.
    MirrorTextureCoordinates(g, o.flipU, o.flipV ? 0 : 1);
    int32_t largest = 0;
    GetMaxPolygonCorners(g, &largest);
    // The corner count announced by the plug-in may be above what the mesh holds; the larger one
    // is passed on. Free starts largestCorners at 3, so it is never below a triangle.
    largest = std::max(largest, m.largestCorners);
    // Orientation comes before the reversal: the normal indices are listed in the corner order of
    // the mesh as built, and orienting afterwards could turn back polygons that flipNormals had
    // just reversed.
    if (o.consistentNormals && NormalIndicesUsable(m))
        OrientPolygonsToNormals(g, largest, m.keepWinding, m.normals.Values().data(), m.normalIndices.data());
    if (o.flipNormals) ReverseAllPolygons(g, largest);
    if (o.weldIdentical && WeldGeometryVertices(g) < 0) return kPlugInCannot;
    PlaceImportedGeometry(g);
    return 0;
}

// Ends the import whatever the outcome. After a failure nothing is kept, so the plug-in can't
// correct its data and finish again but has to begin anew.
int32_t FinishGeometryImport() {
    return AtPlugInEdge([]() -> int32_t {
        GeometryImportState& m = Import();
        if (!Open(m)) return kPlugInCannot;
        int32_t result = BuildImportGeometry(m);
        if (result == 0) result = MakeImportedProp(m);
        // On success the mesh is the prop's; the import arrays go either way.
        m.Free();
        return result;
    });
}

// Succeeds without an open import too. The scene interface and the sinks are not touched; they
// have release calls of their own.
int32_t AbortGeometryImport() {
    return AtPlugInEdge([]() -> int32_t {
        Import().Free();
        return 0;
    });
}

// ---- the scene interface and the sinks ------------------------------------------

constexpr int32_t kSceneInterfaceMode = 6;

// An interface has to be destroyed by the factory that made it, so this must run before
// interfaceFactory is replaced. The pointer is cleared, which makes a second call harmless to the
// factory.
void CloseInterface(GeometryImportState& m) {
    if (m.sceneInterface && m.interfaceFactory.destroy) m.interfaceFactory.destroy(m.sceneInterface);
    m.sceneInterface = nullptr;
}

// At most one interface exists at a time: the earlier one is closed before anything is checked, so
// its pointer is invalid after this call even if the call fails. A missing scene or factory is
// reported as out of memory.
int32_t OpenSceneInterface(SceneInterfaceOut* out) {
    return AtPlugInEdge([out]() -> int32_t {
        GeometryImportState& m = Import();
        GetPluginHostState().sceneExport.mode = kSceneInterfaceMode;
        CloseInterface(m);
        if (!out) return kPlugInBadParameter;
        Scene* scene = CurrentScene();
        if (!scene || !m.interfaceFactory.make || !(m.sceneInterface = m.interfaceFactory.make(scene)))
            return kPlugInOutOfMemory;
        const int32_t* words = GetPluginHostState().sceneExport.parameters;
        *out = SceneInterfaceOut{m.sceneInterface, {words[0], words[1]}};
        return 0;
    });
}

int32_t CloseSceneInterface() {
    return AtPlugInEdge([]() -> int32_t {
        CloseInterface(Import());
        return 0;
    });
}

// Takes a complete mesh from a plug-in, independent of an open import. Only the name and the
// geometry are used. Empty meshes, and those whose preparation fails, are passed over with 0, so a
// result of 0 does not prove that a prop was made.
int32_t AddImportedGeometry(GeometrySink*, const char* name, int32_t, int32_t, int32_t, int32_t, void* geometry,
                            int32_t, int32_t) {
    return AtPlugInEdge([name, geometry]() -> int32_t {
        auto* g = static_cast<Geometry*>(geometry);
        Scene* scene = CurrentScene();
        if (!g || !scene || g->polygonCount <= 0 || g->vertexCount <= 0 || g->cornerCount <= 0) return 0;
        // A mesh the geometry cache shares (handed back from the scene) is
        // prepared as a copy; the plug-in's own mesh in place.
        GeometryCache* cache = CurrentGeometryCache();
        if (cache && cache->HoldsGeometry(g)) {
            // Preparation moves, scales and turns the mesh in place, which would also change the
            // other users of a shared mesh. The copy is freed here whether or not a prop came of
            // it; the plug-in's own mesh is never freed here.
            Geometry* copy = CopyGeometryWithMaterials(g);
            if (!copy) return kPlugInOutOfMemory;
            if (PrepareImportedGeometry(copy) == 0) scene->CreatePropFromGeometry(copy, name);
            FreeGeometryWithMaterials(copy);
            return 0;
        }
        if (PrepareImportedGeometry(g) == 0) scene->CreatePropFromGeometry(g, name);
        return 0;
    });
}

int32_t StubOperation(StubSink*, int32_t) { return 0; }

const GeometrySinkOperations kGeometrySinkOperations = {&AddImportedGeometry};

// Every slot holds the same function, so whichever operation a plug-in calls, it gets 0 and
// nothing changes.
const StubSinkOperations kStubSinkOperations = {
    {&StubOperation, &StubOperation, &StubOperation, &StubOperation, &StubOperation, &StubOperation,
     &StubOperation, &StubOperation, &StubOperation, &StubOperation, &StubOperation, &StubOperation,
     &StubOperation, &StubOperation, &StubOperation}};

int32_t CreateImportSinks(ImportSinks* out) {
    return AtPlugInEdge([out]() -> int32_t {
        GeometryImportState& m = Import();
        // The earlier pair is freed before out is checked, so sink pointers from a previous call
        // are invalid afterwards in every case.
        m.FreeSinks();
        if (!out) return kPlugInBadParameter;
        // The nothrow form gives null when memory is short, which the check below turns into a
        // result code. The plug-in gets both sinks or neither.
        m.geometrySink = new (std::nothrow) GeometrySink{&kGeometrySinkOperations, 0, 1};
        m.stubSink = new (std::nothrow) StubSink{&kStubSinkOperations, 0, 1};
        if (!m.geometrySink || !m.stubSink) {
            m.FreeSinks();
            return kPlugInOutOfMemory;
        }
        *out = ImportSinks{m.geometrySink, m.stubSink};
        return 0;
    });
}

int32_t FreeImportSinks() {
    return AtPlugInEdge([]() -> int32_t {
        Import().FreeSinks();
        return 0;
    });
}

}  // namespace

// Applies the import options to a complete mesh, in place, and returns 0 or the code of the step
// that failed. A failure part way leaves the earlier steps' changes in the mesh. Unlike
// BuildImportGeometry, it reverses the polygons before orienting them and has no stored normals to
// orient by.
int32_t PrepareImportedGeometry(Geometry* g) {
    const ImportOptionValues& o = GetPluginHostState().importOptions;
    int32_t largest = 0;
    if (const int32_t result = GetMaxPolygonCorners(g, &largest)) return result;
    if (o.flipNormals)
        if (const int32_t result = ReverseAllPolygons(g, largest)) return result;
    // A mesh without texture data has nothing to mirror, so the result counts as a failure only
    // when texture data exists.
    if (const int32_t result = MirrorTextureCoordinates(g, o.flipU, o.flipV);
        result != kTextureBoundsDone && g->textureData)
        return result;
    int32_t last = 0;
    if (o.consistentNormals) last = OrientPolygonsToNormals(g, largest, 0, nullptr, nullptr);
    if (o.weldIdentical) last = WeldGeometryVertices(g);
    // Only negative values are failures here; a positive result lets the mesh go on to be placed.
    if (last < 0) return last;
    PlaceImportedGeometry(g);
    return 0;
}

void SetSceneInterfaceFactory(const SceneInterfaceFactory* factory) {
    GeometryImportState& m = GetPluginHostState().geometryImport;
    // The open interface still needs the old factory's destroy function, so it is closed before
    // the factory is replaced. With a null factory the stored one is emptied, and
    // OpenSceneInterface fails until another is set.
    CloseInterface(m);
    m.interfaceFactory = factory ? *factory : SceneInterfaceFactory{};
}

// Releases what Free leaves alone, so a full teardown needs both calls.
void GeometryImportState::FreeInterfaceAndSinks() {
    CloseInterface(*this);
    FreeSinks();
}

void GeometryImportState::FreeSinks() {
    delete geometrySink;
    delete stubSink;
    // Cleared so that a repeated call, or the one at the start of CreateImportSinks, deletes
    // nothing twice.
    geometrySink = nullptr;
    stubSink = nullptr;
}

void PlaceImportedGeometry(Geometry* g) {
    const ImportOptionValues& o = GetPluginHostState().importOptions;
    ValidateGeometry(g);
    float lo[3], hi[3], centre[3];
    GetGeometryBounds(g, &lo[0], &lo[1], &lo[2], &hi[0], &hi[1], &hi[2], &centre[0], &centre[1], &centre[2]);
    // The bounds were taken before this move. Centring shifts the mesh without changing its size,
    // so the extents used below remain right.
    if (o.centered) TranslateGeometry(g, -centre[0], -centre[1], -centre[2]);
    if (o.sizeOptionEnabled) {
        // With a largest side of 2.0, scale is 0.34875; at 50 percent the mesh is scaled by
        // 0.174375, and that side becomes 0.34875, half the standard size. A mesh without extent
        // keeps scale 1, which avoids a division by zero.
        const float extent = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
        const float scale = extent != 0.0f ? kStandardFigureSize / extent : 1.0f;
        ScaleGeometry(g, scale * o.percentOfStandardSize * 0.01f);
    }
    // Added after the scaling, so the offset is not scaled with the mesh.
    TranslateGeometry(g, o.offset[0], o.offset[1], o.offset[2]);
    // Comes last, because an offset applied after it would move the mesh off the floor again.
    if (o.placeOnFloor) DropGeometryToFloor(g, 0.0f);
}

// Returns the import to its state before a begin. The name, the name counters, the winding and
// material flags, the scene interface and the sinks are not touched. The null pointer and
// kImportNone each make Open false.
void GeometryImportState::Free() {
    FreeGeometry(geometry);
    geometry = nullptr;
    state = kImportNone;
    // Swapping with an empty vector gives the memory back, where clear would keep the capacity
    // until the next import.
    std::vector<int32_t>().swap(normalIndices);
    vertices.Clear();
    normals.Clear();
    texCoords.Clear();
    triangles.Clear();
    records.Clear();
    std::vector<ObjectCounts>().swap(objectCounts);
    std::vector<ObjectInfo>().swap(objectInfos);
    std::vector<ExportMaterial>().swap(materials);
    haveNormalIndices = false;
    recordCount = currentObject = directTriangles = verticesNeeded = texCoordsNeeded = 0;
    totals = ObjectCounts{};
    polygonsStored = verticesStored = normalsStored = texCoordsStored = 0;
    // Three is the lowest sensible corner count, and BuildImportGeometry takes its maximum with
    // this value.
    largestCorners = 3;
    minU = minV = 0.0f;
    maxU = maxV = 1.0f;
}

// The first prop name formed after this call carries 1, since MakeImportedProp uses the counter
// before raising it.
void SetNameCounterStart() { GetPluginHostState().geometryImport.propNameCounter = 1; }

// The entries are local to this source file, so a plug-in reaches them only through the pointers
// set here. A new entry needs its line in this list as well as its function.
void FillGeometryImportEntries(ThreeDFileFormatSuite& t) {
    t.BeginGeometryImport = &BeginGeometryImport;
    t.SetImportName = &SetImportName;
    t.SetObjectCount = &SetObjectCount;
    t.SetObjectInfo = &SetObjectInfo;
    t.SetMaterialCount = &SetMaterialCount;
    t.SetMaterial = &SetMaterial;
    t.BeginUnbuiltImport = &UnbuiltImport;
    t.SetImportCounts = &SetImportCounts;
    t.SetImportTriangle = &SetImportTriangle;
    t.SetImportVertex = &SetImportVertex;
    t.SetImportNormal = &SetImportNormal;
    t.SetImportTexCoord = &SetImportTexCoord;
    t.SetTriangleRecordCount = &SetTriangleRecordCount;
    t.SetTriangleRecord = &SetTriangleRecord;
    t.BeginDirectTriangles = &BeginDirectTriangles;
    t.AddImportTriangle = &AddImportTriangle;
    t.IsDirectTriangleState = &IsDirectTriangleState;
    t.FinishGeometryImport = &FinishGeometryImport;
    t.AbortGeometryImport = &AbortGeometryImport;
    t.BeginImportPolygons = &BeginImportPolygons;
    t.AddImportPolygon = &AddImportPolygon;
    t.OpenSceneInterface = &OpenSceneInterface;
    t.CloseSceneInterface = &CloseSceneInterface;
    t.CreateImportSinks = &CreateImportSinks;
    t.FreeImportSinks = &FreeImportSinks;
}
