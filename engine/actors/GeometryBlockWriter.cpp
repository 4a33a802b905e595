#include "engine/actors/GeometryBlockWriter.h"

#include <cstring>
#include <vector>

#include "engine/fileio/FileStream.h"
#include "engine/math/Geometry.h"
#include "engine/math/GeometryMaterials.h"

namespace {

void WriteGroupLine(FileStream* stream, const Geometry* g, uint32_t groupSet) {
    const GroupSetSlots set = GetGeometryGroupSet(g, groupSet);
    if (set.count == 0) {
        stream->Printf("\t\tg\n");
        return;
    }
    stream->Printf("\t\tg");
    for (int32_t i = 0; i < set.count; ++i) {
        const int32_t slot = set.slots[i];
        if (g->groupNames && slot >= 0 && slot < g->groupCapacity && g->groupNames[slot].name[0] != '\0')
            stream->Printf("\t\t%.*s", static_cast<int>(sizeof g->groupNames[slot].name), g->groupNames[slot].name);
    }
    stream->Printf("\n");
}

const char* PolygonKeyword(uint8_t kind) {
    if (kind == kPolygonLine) return "\t\tl";
    if (kind == kPolygonPoints) return "\t\tp";
    return "\t\tf";
}

}  // namespace

int32_t WriteGeometryBlock(FileStream* stream, const Geometry* g, const Vec3* vertices) {
    if (!stream || !g) return -1;
    // Texture data without texture vertices reads back as none.
    const GeometryTextureData* texture =
        g->textureData && g->textureData->textureVertexCount > 0 ? g->textureData : nullptr;
    // The polygon's texture corners, when it has one for each corner.
    auto texturePolygon = [g, texture](int32_t p) -> const TexturePolygon* {
        const TexturePolygon* tp =
            texture && p < texture->texturePolygonCount ? &texture->texturePolygons[p] : nullptr;
        return tp && tp->cornerCount > 0 && tp->cornerCount == GeometryPolygonAt(g, p)->cornerCount ? tp : nullptr;
    };

    // A hidden polygon is not written (its vertices may not exist), so the
    // counts are those of the written polygons. A read numbers the materials
    // in the order their "usemtl" lines come: a material that no written
    // polygon uses (one of hidden polygons only, or of none) is written as a
    // line of its own where its place falls, so that the list, order and
    // unused entries, reads back as it is.
    const int32_t materialCount = g->materials ? g->materialCount : 0;
    std::vector<bool> used(static_cast<size_t>(materialCount), false);
    long polygons = 0;
    long corners = 0;
    long textureCorners = 0;
    for (int32_t p = 0; g->polygons && p < g->polygonCount; ++p) {
        const GeometryPolygon* polygon = GeometryPolygonAt(g, p);
        if (polygon->flags & kPolygonHidden) continue;
        if (polygon->material < materialCount) used[polygon->material] = true;
        ++polygons;
        corners += polygon->cornerCount;
        if (texturePolygon(p)) textureCorners += polygon->cornerCount;
    }
    // The unused materials below this index are written. A read makes the
    // default material first, whatever the block holds.
    int32_t unusedBefore =
        materialCount > 0 && std::strncmp(g->materials[0].name, kPreviewMaterialName, kMaterialNameBytes) == 0 ? 1 : 0;
    auto writeUnusedBefore = [&](int32_t end) {
        for (; unusedBefore < end; ++unusedBefore)
            if (!used[static_cast<size_t>(unusedBefore)])
                stream->Printf("\t\tusemtl %.*s\n", static_cast<int>(kMaterialNameBytes),
                               g->materials[unusedBefore].name);
    };

    stream->Printf("\t\tnumbVerts    %ld\n", static_cast<long>(g->vertexCount));
    stream->Printf("\t\tnumbTVerts    %ld\n", static_cast<long>(texture ? texture->textureVertexCount : 0));
    stream->Printf("\t\tnumbTSets     %ld\n", textureCorners);
    stream->Printf("\t\tnumbElems   %ld\n", polygons);
    stream->Printf("\t\tnumbSets    %ld\n", corners);
    const Vec3* points = vertices ? vertices : g->vertices;
    for (int32_t i = 0; points && i < g->vertexCount; ++i)
        stream->Printf("\t\tv %f %f %f\n", static_cast<double>(points[i].x), static_cast<double>(points[i].y),
                       static_cast<double>(points[i].z));
    for (int32_t i = 0; texture && i < texture->textureVertexCount; ++i)
        stream->Printf("\t\tvt %f %f\n", static_cast<double>(texture->textureVertices[i].u),
                       static_cast<double>(texture->textureVertices[i].v));

    int32_t material = -1;
    uint32_t groupSet = kNoGroupSet;
    uint32_t smoothing = 0;
    for (int32_t p = 0; g->polygons && p < g->polygonCount; ++p) {
        const GeometryPolygon* polygon = GeometryPolygonAt(g, p);
        // A hidden polygon writes nothing: its vertices may not exist.
        if (polygon->flags & kPolygonHidden) continue;
        if (polygon->material != material) {
            material = polygon->material;
            const bool listed = material < materialCount;
            if (listed) writeUnusedBefore(material);
            const char* name = listed ? g->materials[material].name : "";
            stream->Printf("\t\tusemtl %.*s\n", static_cast<int>(kMaterialNameBytes), name);
        }
        if (polygon->groupSet != groupSet) {
            groupSet = polygon->groupSet;
            WriteGroupLine(stream, g, groupSet);
        }
        // The reader stores what an "s" line gives: without this line every
        // mesh would lose its smoothing groups on a save.
        if (polygon->smoothing != smoothing) {
            smoothing = polygon->smoothing;
            stream->Printf("\t\ts %ld\n", static_cast<long>(smoothing));
        }
        stream->Printf("%s", PolygonKeyword(polygon->kind));
        const TexturePolygon* tp = texturePolygon(p);
        for (int32_t c = 0; c < polygon->cornerCount; ++c) {
            const int32_t corner = polygon->firstCorner + c;
            stream->Printf(" %d", g->cornerVertexIndices[corner] + 1);
            if (tp) stream->Printf("/%d", texture->textureCornerIndices[tp->firstCorner + c] + 1);
        }
        stream->Printf("\n");
    }
    writeUnusedBefore(materialCount);
    return stream->HasWriteError() ? -1 : 0;
}
