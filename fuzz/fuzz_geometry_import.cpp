// Decodes the input into a sequence of calls to the geometry import entries
// of the 3D file format suite (begin, counts, records, polygons, materials,
// options) with their arguments, then finishes or aborts. Counts and
// indices are mostly small, sometimes any 32-bit value, under a read budget
// of 16 MB, so that counts past the budget and indices far past what was
// stored are reached. Checked: every call answers 0 or one of the suite's
// codes, a finished prop's mesh validates clean, and after a finish or an
// abort no import array is left.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/fileio/ReadBudget.h"
#include "engine/figures/Prop.h"
#include "engine/math/Geometry.h"
#include "engine/plugins/GeometryImport.h"
#include "engine/plugins/PluginHost.h"
#include "engine/plugins/PluginHostState.h"
#include "engine/plugins/PluginSuites.h"
#include "engine/port/ObjList.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "engine/scene/TypeCode.h"
#include "fuzz/FuzzSupport.h"

namespace {

// 16,777,216 bytes. The entry function sets this before its first import call and puts the budget
// back to 0 at the end.
constexpr int64_t kFuzzReadBudget = int64_t{16} << 20;

// Turns the input into typed arguments, one or more bytes per draw. Draws past the end yield 0
// rather than failing, so a call cut off by the end of the input still gets a full set of
// arguments. It borrows the input buffer, which must outlive it.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool More() const { return at_ < size_; }
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    int16_t Small() { return static_cast<int16_t>(static_cast<int8_t>(Byte())); }  // -128..127
    // -4..251, or (first byte 255) any 32-bit value.
    int32_t Count() {
        // Byte 0 gives -4, byte 4 gives 0 and byte 254 gives 250, so slightly negative counts come
        // up as well. Byte 255 is the escape and consumes four more bytes.
        const uint8_t first = Byte();
        return first == 255 ? Word() : static_cast<int32_t>(first) - 4;
    }
    // -128..127, or (first byte 127) any 32-bit value.
    int32_t Index() {
        // Byte 0xFF gives -1, while 0x7F is the escape to a full word. The value 127 itself can
        // therefore come only from that word.
        const int16_t first = Small();
        return first == 127 ? Word() : first;
    }
    // Most significant byte first: 00 00 01 00 gives 256. If the input ends early the low bytes
    // become 0, so a lone last byte 01 gives 0x01000000.
    int32_t Word() {
        uint32_t word = 0;
        for (int k = 0; k < 4; ++k) word = word << 8 | Byte();
        return static_cast<int32_t>(word);
    }
    // Steps of one eighth from -16 to 15.875, so coordinates are finite and exact in a float.
    float Number() { return static_cast<float>(static_cast<int8_t>(Byte())) / 8.0f; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

bool Known(int32_t result) {
    return result == 0 || result == MakeFourCharCode("CANT") || result == kPlugInBadParameter ||
           result == kPlugInOutOfMemory || result == MakeFourCharCode("!IMP") || result == kPlugInStopped;
}

// Looks at sizes, not capacities: a vector that was cleared but keeps its storage counts as empty.
bool NothingLeft() {
    const GeometryImportState& m = GetPluginHostState().geometryImport;
    return !m.geometry && m.vertices.empty() && m.normals.empty() && m.texCoords.empty() && m.triangles.empty() &&
           m.records.empty() && m.normalIndices.empty() && m.materials.empty() && m.objectInfos.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using fuzz_support::CheckAt;
    const auto& t = *static_cast<const ThreeDFileFormatSuite*>(FindSuite("AI 3D File Format Suite", 4));
    Scene scene(nullptr, nullptr);
    auto* universe = new Prop(kPropCode, &scene, nullptr);
    std::strcpy(universe->internalName, "UNIVERSE");
    scene.AddActor(universe, 1, false);
    GetSceneState().CurrentScene = &scene;
    // Taken after UNIVERSE is added, so a successful finish must raise it by exactly one.
    const int32_t before = scene.actors->Count();

    SetReadBudget(kFuzzReadBudget);
    Reader in(data, size);
    ImportOptionValues& options = GetPluginHostState().importOptions;
    const uint8_t switches = in.Byte();
    // The options live in shared plug-in state, so values from an earlier input are cleared before
    // the switch bits are applied.
    options = ImportOptionValues{};
    options.centered = switches & 1;
    options.placeOnFloor = (switches >> 1) & 1;
    options.weldIdentical = (switches >> 2) & 1;
    options.consistentNormals = (switches >> 3) & 1;
    options.flipNormals = (switches >> 4) & 1;
    options.flipU = (switches >> 5) & 1;
    options.flipV = (switches >> 6) & 1;
    // Covers -160 to 158.75 percent, with zero and negatives; byte 80 gives 10.0 and so 100
    // percent.
    options.percentOfStandardSize = in.Number() * 10.0f;

    ImportBeginBlock block{{0, in.Byte() & 1, in.Byte() & 1, 0}};
    // A null block is tried too. A refused begin does not end the run, so the calls below also
    // reach the suite without a successful begin.
    CheckAt(Known(t.BeginGeometryImport(in.Byte() & 1 ? &block : nullptr)), __LINE__);
    bool ended = false;
    for (int32_t steps = 0; in.More() && steps < 4096 && !ended; ++steps) {
        int32_t result = 0;
        // Operations 6 and 7 share a case, which doubles the share of whole triangle records; 15
        // ends the sequence.
        switch (in.Byte() % 16) {
            case 0: {
                // Declared one by one because C++ leaves the order of evaluating call arguments
                // open; here the bytes are drawn left to right with any compiler.
                const int32_t p = in.Count(), v = in.Count(), n = in.Count(), x = in.Count(), l = in.Small();
                result = t.SetImportCounts(p, v, n, x, l, 0);
                break;
            }
            case 1: {
                TriangleIndexRecord r{};
                r.object = in.Small();
                for (int k = 0; k < 3; ++k) {
                    r.vertices[k] = in.Index();
                    r.normals[k] = in.Index();
                    r.texCoords[k] = in.Index();
                }
                r.material = in.Small();
                const int32_t index = in.Index();
                result = t.SetImportTriangle(index, &r);
                break;
            }
            case 2: {
                const int32_t index = in.Index();
                const float x = in.Number(), y = in.Number(), z = in.Number();
                result = t.SetImportVertex(index, x, y, z);
                break;
            }
            case 3: {
                const int32_t index = in.Index();
                const float x = in.Number(), y = in.Number(), z = in.Number();
                result = t.SetImportNormal(index, x, y, z);
                break;
            }
            case 4: {
                const int32_t index = in.Index();
                const float u = in.Number(), v = in.Number();
                result = t.SetImportTexCoord(index, u, v);
                break;
            }
            case 5:
                result = t.SetTriangleRecordCount(in.Count());
                break;
            case 6:
            case 7: {
                ExportTriangleRecord r{};
                r.object = in.Small();
                for (int k = 0; k < 3; ++k) {
                    for (int a = 0; a < 3; ++a) r.positions[k][a] = in.Number();
                    for (int a = 0; a < 3; ++a) r.normals[k][a] = in.Number();
                    for (int a = 0; a < 2; ++a) r.texCoords[k][a] = in.Number();
                }
                r.material = in.Small();
                // The choice byte comes first, and an index is drawn just for the indexed form;
                // the appending form consumes none.
                result = (in.Byte() & 1) ? t.SetTriangleRecord(in.Index(), &r) : t.AddImportTriangle(&r);
                break;
            }
            case 8:
                result = (in.Byte() & 1) ? t.BeginDirectTriangles() : t.BeginImportPolygons();
                break;
            case 9: {
                // Gives 0 to 11 corners, so polygons with fewer than three are tried and the
                // 12-entry arrays below are never overrun. Byte 15 gives a triangle.
                const int16_t corners = static_cast<int16_t>(in.Byte() % 12);
                std::vector<int32_t> vertices(12), normals(12), texCoords(12);
                for (int k = 0; k < corners; ++k) {
                    vertices[static_cast<size_t>(k)] = in.Index();
                    normals[static_cast<size_t>(k)] = in.Index();
                    texCoords[static_cast<size_t>(k)] = in.Index();
                }
                const uint8_t which = in.Byte();
                // Normal and texture indices were drawn even when left out here, so these bits do
                // not shift later bytes. Braced initialisers evaluate left to right, which fixes
                // the order of the two Small draws.
                const ImportPolygonRecord p{in.Small(), corners, vertices.data(), (which & 1) ? normals.data() : nullptr,
                                            (which & 2) ? texCoords.data() : nullptr, in.Small(), 0};
                result = t.AddImportPolygon(&p);
                break;
            }
            case 10:
                result = t.SetObjectCount(in.Small());
                break;
            case 11: {
                ObjectInfo info{};
                info.object = in.Small();
                // Fills the whole field without a terminating zero, so the suite gets a name that
                // runs to its last byte.
                std::memset(info.name, 'o', sizeof info.name);
                result = t.SetObjectInfo(in.Small(), &info);
                break;
            }
            case 12:
                result = t.SetMaterialCount(in.Small());
                break;
            case 13: {
                ExportMaterial material{};
                material.diffuse = in.Number();
                // One byte spreads over three channels: 16 gives 0x102030. Above 85 the products
                // carry into the next channel.
                material.colour = in.Byte() * 0x010203u;
                // Just four letters are used, so different materials often share a name; otherwise
                // the name stays empty.
                if (in.Byte() & 1) std::memset(material.name, 'a' + (in.Byte() % 4), sizeof material.name);
                result = t.SetMaterial(in.Small(), &material);
                break;
            }
            case 14:
                result = t.BeginUnbuiltImport(0);
                break;
            default:
                ended = true;
                break;
        }
        CheckAt(Known(result), __LINE__);
    }
    // Once the input is used up this byte reads as 0 and the import is aborted. A finish needs an
    // odd byte left after the ending operation, such as 15 followed by 1.
    if (in.Byte() & 1) {
        const int32_t result = t.FinishGeometryImport();
        CheckAt(Known(result), __LINE__);
        if (result == 0) {
            CheckAt(scene.actors->Count() == before + 1, __LINE__);
            // The list counts from 1, so the index equal to the count is the newest actor, the
            // imported prop.
            auto* prop = static_cast<Actor*>(scene.actors->GetAt(scene.actors->Count()));
            CheckAt(prop->geometry != nullptr, __LINE__);
            CheckAt(ValidateGeometry(prop->geometry) == kGeometryValid, __LINE__);
        } else {
            // A failed finish must not leave a partly built prop in the scene.
            CheckAt(scene.actors->Count() == before, __LINE__);
        }
        CheckAt(NothingLeft(), __LINE__);
    } else {
        // Abort must answer 0 whatever came before, even a refused begin.
        CheckAt(t.AbortGeometryImport() == 0, __LINE__);
        CheckAt(NothingLeft(), __LINE__);
    }
    // The scene is a local object, so the shared pointer is cleared before it goes out of scope.
    GetSceneState().CurrentScene = nullptr;
    SetReadBudget(0);
    return 0;
}
