#include "engine/scenefile/MatrixVertexBlocks.h"

#include <cstddef>
#include <memory>
#include <string>

#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/GeometryCache.h"
#include "engine/fileio/KeywordReader.h"
#include "engine/fileio/PathLine.h"
#include "engine/math/Geometry.h"
#include "engine/math/Matrix4.h"
#include "engine/math/MatrixRotation.h"
#include "engine/math/Vec3.h"
#include "engine/port/DynArray.h"
#include "engine/scene/Scene.h"
#include "engine/scenefile/FileGroupLookup.h"
#include "engine/scenefile/NestedBlockReader.h"
#include "platform/toolbox/ToolboxResources.h"

namespace {

// --- Matrix lines ----------------------------------------------------------

Matrix4* BlockMatrix(const KeywordReader* reader) { return static_cast<Matrix4*>(reader->currentObject); }

// M = M x step.
void ApplyMatrixStep(KeywordReader* reader, const Matrix4& step) {
    if (Matrix4* m = BlockMatrix(reader)) MatMultiply(*m, step, *m);
}

void* MatrixScale(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    float s[3];
    if (!ReadFloatList(stream, s, 3)) return nullptr;
    Matrix4 step;
    MatScale(s[0], s[1], s[2], step);
    ApplyMatrixStep(reader, step);
    return nullptr;
}

void* MatrixTranslate(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    float t[3];
    if (!ReadFloatList(stream, t, 3)) return nullptr;
    Matrix4 step;
    MatTranslate(t[0], t[1], t[2], step);
    ApplyMatrixStep(reader, step);
    return nullptr;
}

// "rotateX", "rotateY", "rotateZ": the axis is the keyword's last letter.
void* MatrixRotate(FileStream* stream, KeywordReader* reader, const char* keyword, const char*, void*) {
    float degrees = 0.0f;
    if (!stream->ReadFloat(&degrees)) return nullptr;
    const char axis = keyword[6] == 'X' ? 'x' : keyword[6] == 'Y' ? 'y' : 'z';
    Matrix4 step;
    MatRotateAxis(axis, static_cast<double>(degrees) * kDegToRad, step);
    ApplyMatrixStep(reader, step);
    return nullptr;
}

void* MatrixRaw(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    Matrix4 raw;
    if (!ReadFloatList(stream, raw.m, 16)) return nullptr;
    if (Matrix4* m = BlockMatrix(reader)) *m = raw;
    return nullptr;
}

// "identity" takes a number it does not use; without it nothing changes.
void* MatrixIdentity(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    float unused = 0.0f;
    if (!stream->ReadFloat(&unused)) return nullptr;
    if (Matrix4* m = BlockMatrix(reader)) MatIdentity(*m);
    return nullptr;
}

// --- Vertex lines ----------------------------------------------------------

Vec3* BlockVertex(const KeywordReader* reader) { return static_cast<Vec3*>(reader->currentObject); }

// The component a keyword names by its first letter ("x", "yAdd", "zMult").
float& Component(Vec3& v, const char* keyword) { return keyword[0] == 'x' ? v.x : keyword[0] == 'y' ? v.y : v.z; }

void* VertexSet(FileStream* stream, KeywordReader* reader, const char* keyword, const char*, void*) {
    float value = 0.0f;
    if (!stream->ReadFloat(&value)) return nullptr;
    if (Vec3* v = BlockVertex(reader)) Component(*v, keyword) = value;
    return nullptr;
}

void* VertexAdd(FileStream* stream, KeywordReader* reader, const char* keyword, const char*, void*) {
    float value = 0.0f;
    if (!stream->ReadFloat(&value)) return nullptr;
    if (Vec3* v = BlockVertex(reader)) Component(*v, keyword) += value;
    return nullptr;
}

void* VertexMult(FileStream* stream, KeywordReader* reader, const char* keyword, const char*, void*) {
    float value = 0.0f;
    if (!stream->ReadFloat(&value)) return nullptr;
    if (Vec3* v = BlockVertex(reader)) Component(*v, keyword) *= value;
    return nullptr;
}

void* VertexXyz(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    float p[3];
    if (!ReadFloatList(stream, p, 3)) return nullptr;
    if (Vec3* v = BlockVertex(reader)) *v = Vec3{p[0], p[1], p[2]};
    return nullptr;
}

// The point of a mesh corner into the block's vertex; nothing for a missing
// mesh or a corner (or the vertex it names) outside the mesh.
void TakeCornerPoint(KeywordReader* reader, const Geometry* mesh, int32_t corner) {
    Vec3* v = BlockVertex(reader);
    if (!v || !mesh || !mesh->vertices || !mesh->cornerVertexIndices) return;
    if (corner < 0 || corner >= mesh->cornerCount) return;
    const int32_t vertex = mesh->cornerVertexIndices[corner];
    if (vertex < 0 || vertex >= mesh->vertexCount) return;
    *v = mesh->vertices[vertex];
}

// "geomHandlerVert" resource-id geometry-name corner
void* VertexFromCachedResource(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    int32_t resourceId = 0, corner = 0;
    char geometryName[kGeometryNameTokenBytes];
    if (!stream->ReadLong(&resourceId)) return nullptr;
    if (!ReadWordOnLine(stream, geometryName, sizeof geometryName)) return nullptr;
    if (!stream->ReadLong(&corner)) return nullptr;
    GeometryCache* cache = GetFileIoState().geometryCache;
    if (!BlockVertex(reader) || !cache) return nullptr;
    const Geometry* mesh =
        cache->FindOrLoad(geometryName, resourceId, ToolboxCurrentResourceFile(), true, false, nullptr, 0, 0);
    TakeCornerPoint(reader, mesh, corner);
    return nullptr;
}

// "geomVertFromFile" volume folder path, then on the next line corner and
// the name of a group of the file. Only meshes the cache holds under the
// file are used.
void* VertexFromCachedFile(FileStream* stream, KeywordReader* reader, const char*, const char*, void*) {
    int32_t volume = 0, folder = 0, corner = 0;
    if (!stream->ReadLong(&volume) || !stream->ReadLong(&folder)) return nullptr;
    char path[kRestOfLineBytes] = {};
    std::string tooLong;
    ReadPathLine(stream, path, sizeof path, &tooLong);
    if (!stream->ReadLong(&corner)) return nullptr;
    char geometryName[kRestOfLineBytes] = {};
    stream->ReadRestOfLine(geometryName, sizeof geometryName);
    if (ReportPathTooLong(tooLong)) return nullptr;
    GeometryCache* cache = GetFileIoState().geometryCache;
    if (!BlockVertex(reader) || !cache) return nullptr;
    // The group as the geometry lines find it, but only when the cache holds
    // it: a vertex block reads no file.
    GroupLookup found = GroupLookup::Found;
    const Geometry* mesh = FindFileGroup(cache, geometryName, path, volume, folder, GroupUse::Peek, &found);
    TakeCornerPoint(reader, mesh, corner);
    return nullptr;
}

constexpr KeywordRegistration kMatrixLines[] = {
    {"scale", MatrixScale},       {"translate", MatrixTranslate}, {"rotateX", MatrixRotate},
    {"rotateY", MatrixRotate},    {"rotateZ", MatrixRotate},      {"raw", MatrixRaw},
    {"identity", MatrixIdentity},
};

constexpr KeywordRegistration kVertexLines[] = {
    {"x", VertexSet},
    {"y", VertexSet},
    {"z", VertexSet},
    {"xyz", VertexXyz},
    {"xAdd", VertexAdd},
    {"yAdd", VertexAdd},
    {"zAdd", VertexAdd},
    {"xMult", VertexMult},
    {"yMult", VertexMult},
    {"zMult", VertexMult},
    {"geomHandlerVert", VertexFromCachedResource},
    {"geomVertFromFile", VertexFromCachedFile},
};

const char* BlockName(const char* name, const char* fallback) { return name && name[0] ? name : fallback; }

// The array a block made, freed unless the block is read: however the read
// ends, an exception of a handler or a message sink included.
struct MadeArrayFree {
    void operator()(void* array) const { DynArray::Free(array); }
};
template <class T>
using MadeArray = std::unique_ptr<T, MadeArrayFree>;

}  // namespace

void* ReadMatrixBlock(FileStream* stream, KeywordReader* parent, const char*, const char* name, void* cached) {
    auto* matrix = static_cast<Matrix4*>(cached);
    MadeArray<Matrix4> made(matrix ? nullptr : DynArray::CreateOf<Matrix4>(1, 0));
    if (made) matrix = made.get();
    if (!matrix) return nullptr;
    // A block read again under its name starts over.
    MatIdentity(*matrix);
    const char* blockName = BlockName(name, kMatrixWithNoName);
    if (!ReadNestedBlock(stream, parent, matrix, kMatrixLines, NestedBlock::kRead, blockName)) return nullptr;
    made.release();  // handed to the reader with the block
    return matrix;
}

void* ReadVertexBlock(FileStream* stream, KeywordReader* parent, const char*, const char* name, void* cached) {
    auto* vertex = static_cast<Vec3*>(cached);
    // A new vertex starts at the origin (the array is zero-filled); a cached
    // one keeps its point, so a block under the same name adjusts it.
    MadeArray<Vec3> made(vertex ? nullptr : DynArray::CreateOf<Vec3>(1, 0));
    if (made) vertex = made.get();
    if (!vertex) return nullptr;
    const char* blockName = BlockName(name, kVertexWithNoName);
    if (!ReadNestedBlock(stream, parent, vertex, kVertexLines, NestedBlock::kRead, blockName)) return nullptr;
    made.release();  // handed to the reader with the block
    return vertex;
}

bool ReadFloatList(FileStream* stream, float* out, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (!stream->ReadFloat(&out[i])) return false;
    return true;
}

const Matrix4* FindSceneMatrix(const Scene* scene, const char* name) {
    if (!scene || !scene->keywordReader || !name) return nullptr;
    return static_cast<const Matrix4*>(scene->keywordReader->LookupCache(kMatrixKeyword, name));
}

const Vec3* FindSceneVertex(const Scene* scene, const char* name) {
    if (!scene || !scene->keywordReader || !name) return nullptr;
    return static_cast<const Vec3*>(scene->keywordReader->LookupCache(kVertexKeyword, name));
}
