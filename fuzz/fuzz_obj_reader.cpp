// Reads arbitrary bytes as a Wavefront OBJ file, plain and gzip-compressed,
// through LoadObjGeometry (a scratch folder is drive T:).
// The read budget is lowered to 256 MB, below libFuzzer's memory limit, so a
// small input that asks for more ends in the out-of-memory status.
// Invariants checked: a read that fails gives one of the statuses an input
// can cause and leaves OutOfMemoryFlag clear; a mesh that loads is already
// sound (ValidateGeometry
// repairs nothing, every visible polygon names vertices in range, texture
// polygon i belongs to polygon i); the compressed file gives the same mesh
// as the plain one; and writing the mesh and reading it back keeps every
// visible polygon and its corners.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/fileio/FileIoState.h"
#include "engine/fileio/ObjReader.h"
#include "engine/fileio/ObjWriter.h"
#include "engine/port/DynArray.h"
#include "fuzz/FuzzSupport.h"
#include "platform/win32/Win32Path.h"

namespace {

using fuzz_support::Check;
using fuzz_support::Gzip;
using fuzz_support::MapScratchFolder;

void WriteHostFile(const char* winPath, const std::string& bytes) {
    std::string host;
    Check(Win32MapPath(winPath, &host));
    std::ofstream(host, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

bool Visible(const Geometry* g, int32_t i) { return !(GeometryPolygonAt(g, i)->flags & kPolygonHidden); }

void CheckSound(Geometry* g) {
    Check(ValidateGeometry(g) == 0);
    for (int32_t i = 0; i < g->polygonCount; ++i) {
        const GeometryPolygon* p = GeometryPolygonAt(g, i);
        const int32_t first = p->firstCorner, count = p->cornerCount;
        Check(first >= 0 && count >= 0 && int64_t{first} + count <= g->cornerCount);
        if (!Visible(g, i)) continue;
        for (int32_t k = 0; k < count; ++k) {
            const int32_t v = g->cornerVertexIndices[first + k];
            Check(v >= 0 && v < g->vertexCount);
        }
    }
    for (int32_t i = 0; i < g->cornerCount; ++i)
        Check(g->cornerNormalIndices[i] >= 0 && g->cornerNormalIndices[i] < g->vertexNormalCount);
    if (g->textureData) Check(g->textureData->texturePolygonCount == g->polygonCount);
}

// The visible polygons as (kind, smoothing, corner vertex indices).
std::vector<std::vector<int32_t>> VisiblePolygons(const Geometry* g) {
    std::vector<std::vector<int32_t>> out;
    for (int32_t i = 0; i < g->polygonCount; ++i) {
        if (!Visible(g, i)) continue;
        const GeometryPolygon* p = GeometryPolygonAt(g, i);
        // Face outlines are written as faces.
        const int32_t kind = p->kind == kPolygonFaceOutline ? kPolygonFace : p->kind;
        std::vector<int32_t> entry{kind, int32_t(p->smoothing)};
        entry.insert(entry.end(), g->cornerVertexIndices + p->firstCorner,
                     g->cornerVertexIndices + p->firstCorner + p->cornerCount);
        out.push_back(std::move(entry));
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = MapScratchFolder("obj");
    Check(ready);
    OutOfMemoryFlag() = 0;
    SetReadBudget(int64_t{256} << 20);

    const std::string text(reinterpret_cast<const char*>(data), size);
    WriteHostFile("T:\\fuzz.obj", text);
    int32_t status = 1;
    Geometry* plain = LoadObjGeometry("T:\\fuzz.obj", nullptr, &status);
    if (!plain) {
        Check(status == kObjReadNoMemory || status == kObjReadTooManyMaterials);
        Check(OutOfMemoryFlag() == 0);
        return 0;
    }
    Check(status == kObjReadOk);
    CheckSound(plain);

    WriteHostFile("T:\\fuzz.obz", Gzip(data, size));
    Geometry* packed = LoadObjGeometry("T:\\fuzz.obz");
    Check(packed != nullptr);
    Check(packed->vertexCount == plain->vertexCount && packed->polygonCount == plain->polygonCount &&
          packed->cornerCount == plain->cornerCount && packed->vertexNormalCount == plain->vertexNormalCount &&
          packed->materialCount == plain->materialCount);
    Check(VisiblePolygons(packed) == VisiblePolygons(plain));
    FreeGeometry(packed);

    Check(WriteObjGeometry("T:\\written.obj", plain) == 1);
    Geometry* again = LoadObjGeometry("T:\\written.obj");
    Check(again != nullptr);
    CheckSound(again);
    Check(again->vertexCount == plain->vertexCount);
    Check(VisiblePolygons(again) == VisiblePolygons(plain));
    FreeGeometry(again);
    FreeGeometry(plain);
    return 0;
}
