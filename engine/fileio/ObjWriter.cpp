#include "engine/fileio/ObjWriter.h"

#include <bit>
#include <cstdarg>
#include <cstring>

#include "engine/fileio/FileIoState.h"
#include "engine/fileio/OpenStream.h"
#include "engine/port/CompressedTwin.h"

namespace {

// The end of a line after a name: a backslash directly before the line end
// would continue the line when it is read, so such a name gets a blank
// after it.
const char* LineEndAfter(const char* name, size_t capacity) {
    const size_t n = strnlen(name, capacity);
    return n > 0 && name[n - 1] == '\\' ? " \n" : "\n";
}

// The group number that the reader turns into mask: the lowest set bit n
// (bit 0 as 32, since 0 means no smoothing).
int32_t SmoothingNumber(uint32_t mask) {
    if (mask == 0) return 0;
    const int bit = std::countr_zero(mask);
    return bit == 0 ? 32 : bit;
}

class ObjWriter {
public:
    ObjWriter(FileStream& stream, Geometry* geometry) : s_(stream), g_(geometry) {}

    // False when a write failed or the group scratch cannot be made.
    bool Write() {
        Geometry* g = g_;
        Printf("%s    %d\n", kObjWriterHeader, g->vertexCount);
        if (g->textureData && g->textureData->textureVertexCount == 0) FreeGeometryTextureData(g);
        const GeometryTextureData* t = g->textureData;
        Printf("#\t\tnumbTVerts    %d\n", t ? t->textureVertexCount : 0);
        Printf("#\t\tnumbTSets     %d\n", t ? t->textureCornerCount : 0);
        Printf("#\t\tnumbElems   %d\n", g->polygonCount);
        Printf("#\t\tnumbSets    %d\n", g->cornerCount);

        // Position 0 holds the default normal of every mesh the reader makes;
        // the reader puts it back, so it is written only when it differs.
        const Vec3* normals = g->vertexNormals;
        writeNormals_ = g->vertexNormalCount > 1 && normals;
        const bool defaultAtZero =
            writeNormals_ && normals[0].x == 0.0f && normals[0].y == 0.0f && normals[0].z == 1.0f;
        firstNormal_ = defaultAtZero ? 1 : 0;
        normalOffset_ = defaultAtZero ? 0 : 1;
        if (writeNormals_) Printf("#\t\tnumbVNormals    %d\n", g->vertexNormalCount - firstNormal_);

        for (int32_t i = 0; i < g->vertexCount; ++i) {
            const Vec3& v = g->vertices[i];
            Printf("v %f %f %f\n", double{v.x}, double{v.y}, double{v.z});
        }
        if (t) {
            for (int32_t i = 0; i < t->textureVertexCount; ++i) {
                const TextureVertex& uv = t->textureVertices[i];
                Printf("vt %f %f\n", double{uv.u}, double{uv.v});
            }
        }
        if (writeNormals_) {
            for (int32_t i = firstNormal_; i < g->vertexNormalCount; ++i) {
                const Vec3& n = normals[i];
                Printf("vn %f %f %f\n", double{n.x}, double{n.y}, double{n.z});
            }
        }
        if (!WritePolygons()) return false;
        return ok_;
    }

private:
    __attribute__((format(__printf__, 2, 3))) void Printf(const char* format, ...) {
        va_list arguments;
        va_start(arguments, format);
        if (!s_.VPrintf(format, arguments)) ok_ = false;
        va_end(arguments);
    }

    bool WritePolygons() {
        Geometry* g = g_;
        uint32_t lastSet = kNoGroupSet;
        int32_t lastMaterial = -1;
        uint32_t lastSmoothing = 0;
        for (int32_t i = 0; i < g->polygonCount; ++i) {
            const GeometryPolygon* p = GeometryPolygonAt(g, i);
            if (p->material != lastMaterial) {
                if (p->material < g->materialCount && g->materials) {
                    const char* name = g->materials[p->material].name;
                    Printf("usemtl %.*s%s", kMaterialNameBytes - 1, name, LineEndAfter(name, kMaterialNameBytes - 1));
                }
                lastMaterial = p->material;
            }
            if (p->smoothing != lastSmoothing) {
                Printf("s %d\n", SmoothingNumber(p->smoothing));
                lastSmoothing = p->smoothing;
            }
            // A corner range outside the corner array is treated like a
            // hidden polygon.
            if ((p->flags & kPolygonHidden) || p->firstCorner < 0 || p->cornerCount < 0 ||
                int64_t{p->firstCorner} + p->cornerCount > g->cornerCount)
                continue;
            WriteGroups(p, &lastSet);
            Printf(p->kind == kPolygonLine ? "l" : p->kind == kPolygonPoints ? "p" : "f");
            WriteCorners(i, p);
            Printf("\n");
        }
        return true;
    }

    // A "g" line when the polygon's groups differ from the last polygon's
    // (one group set per distinct membership: the same groups, the same set).
    void WriteGroups(const GeometryPolygon* p, uint32_t* lastSet) {
        if (p->groupSet == *lastSet) return;
        const GroupSetSlots set = GetGeometryGroupSet(g_, p->groupSet);
        const char* last = nullptr;
        for (int32_t k = 0; k < set.count; ++k) {  // slots ascending
            if (set.slots[k] >= g_->groupCapacity) continue;
            const char* name = g_->groupNames[set.slots[k]].name;
            if (name[0] == '\0') continue;
            Printf(last ? " %.*s" : "g %.*s", kGroupNameBytes - 1, name);
            last = name;
        }
        // No group: "g" and a blank. The reader skips a line of one
        // character, so a lone "g" would leave the polygon in the groups
        // before it.
        if (last)
            Printf("%s", LineEndAfter(last, kGroupNameBytes - 1));
        else
            Printf("g \n");
        *lastSet = p->groupSet;
    }

    void WriteCorners(int32_t polygon, const GeometryPolygon* p) {
        const Geometry* g = g_;
        const GeometryTextureData* t = g->textureData;
        // Texture corners pair with corners one to one: a texture polygon
        // with another corner count (the reader keeps "f 1/1 2 3/3" as three
        // corners and two texture corners) cannot say which corner each
        // belongs to, so the polygon is written without them.
        const TexturePolygon* tp =
            t && polygon < t->texturePolygonCount && t->texturePolygons[polygon].cornerCount == p->cornerCount &&
                    p->cornerCount > 0
                ? &t->texturePolygons[polygon]
                : nullptr;
        for (int32_t k = 0; k < p->cornerCount; ++k) {
            const int32_t corner = p->firstCorner + k;
            // Indices are written as stored; 64-bit sums keep any value exact.
            Printf(" %lld", static_cast<long long>(g->cornerVertexIndices[corner]) + 1);
            const int64_t textureCorner = tp ? int64_t{tp->firstCorner} + k : -1;
            const bool hasTexture = tp && k < tp->cornerCount && textureCorner >= 0 &&
                                    textureCorner < t->textureCornerCount;
            const int32_t normal = g->cornerNormalIndices ? g->cornerNormalIndices[corner] : 0;
            const bool hasNormal =
                writeNormals_ && normal >= firstNormal_ && normal < g->vertexNormalCount;
            if (hasTexture) {
                Printf("/%lld", static_cast<long long>(t->textureCornerIndices[textureCorner]) + 1);
                if (hasNormal) Printf("/%d", normal + normalOffset_);
            } else if (hasNormal) {
                Printf("//%d", normal + normalOffset_);
            }
        }
    }

    FileStream& s_;
    Geometry* g_;
    bool ok_ = true;
    bool writeNormals_ = false;
    int32_t firstNormal_ = 0;
    int32_t normalOffset_ = 0;
};

}  // namespace

uint8_t WriteObjGeometry(const char* path, Geometry* geometry) {
    if (!path || !geometry) return 0;
    EnsureGeometryNormalArrays(geometry);
    FileStream* stream = OpenStream(path, kStreamWrite, GetCompressOutput());
    if (!stream) return 0;
    ObjWriter writer(*stream, geometry);
    const bool written = writer.Write();
    if (!written) stream->Abandon();
    const bool closed = stream->Close();
    delete stream;
    if (!written || !closed) return 0;
    // Only once the new file is in place: until then the twin may be the
    // only copy.
    RemoveCompressedTwin(path);
    return 1;
}
