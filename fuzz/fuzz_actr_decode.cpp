// Decodes arbitrary bytes as an 'ACTR' geometry block (memory order), both as
// a whole block and record by record with the material sections.
// Invariants checked: a failed decode gives no mesh and an error status; a
// decoded mesh encodes again into a block that decodes to the same counts.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/fileio/ResourceGeometry.h"
#include "engine/port/DynArray.h"

namespace {

void CheckRoundTrip(const Geometry* g) {
    const Geometry* meshes[] = {g};
    const char* names[] = {"fuzz"};
    const size_t size = EncodeGeometryBlock(meshes, names, 1, kActrWriteFormat, nullptr, 0);
    if (size == 0) std::abort();
    std::vector<uint8_t> block(size);
    if (EncodeGeometryBlock(meshes, names, 1, kActrWriteFormat, block.data(), block.size()) != size) std::abort();
    int32_t status = 0;
    Geometry* again = DecodeGeometryBlock(block.data(), block.size(), &status);
    if (!again || status != kGeometryResourceOk) std::abort();
    if (again->vertexCount != g->vertexCount || again->cornerCount != g->cornerCount ||
        again->polygonCount != g->polygonCount || (again->textureData == nullptr) != (g->textureData == nullptr))
        std::abort();
    FreeGeometry(again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    OutOfMemoryFlag() = 0;
    int32_t status = 0;
    Geometry* g = DecodeGeometryBlock(data, size, &status);
    if ((g == nullptr) == (status == kGeometryResourceOk)) std::abort();
    if (g) {
        CheckRoundTrip(g);
        FreeGeometry(g);
    }

    ActrCursor cursor(data, size);
    int32_t count = 0, format = 0;
    if (!ReadActrHeader(cursor, &count, &format)) return 0;
    std::vector<Geometry*> meshes;
    for (int32_t i = 0; i < count; ++i) {
        char name[kActrNameBytes];
        Geometry* record = DecodeEncodedGeometry(cursor, name, format);
        if (!record) {
            if (cursor.status == kGeometryResourceOk) std::abort();
            break;
        }
        if (name[kActrNameBytes - 1] != 0) std::abort();
        meshes.push_back(record);
    }
    if (format >= 7 && cursor.status == kGeometryResourceOk) {
        for (Geometry* m : meshes) {
            if (!ReadPolygonMaterials(m, cursor)) break;
        }
    }
    if (cursor.bytes.Position() > size) std::abort();
    for (Geometry* m : meshes) FreeGeometry(m);
    return 0;
}
