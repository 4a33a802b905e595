// The named "matrix" and "vertex" blocks of the top level: a transform built
// from a list of operations, and a point built from numbers, arithmetic or a
// corner of a cached mesh. The top-level reader caches each object under its
// block's name and frees it when the read ends; zone, actor and channel lines
// later in the same file find them by name.
#pragma once

#include <cstdint>

class FileStream;
class KeywordReader;
class Scene;
struct Matrix4;
struct Vec3;

inline constexpr char kMatrixKeyword[] = "matrix";
inline constexpr char kVertexKeyword[] = "vertex";
inline constexpr char kMatrixWithNoName[] = "matrixWithNoName";
inline constexpr char kVertexWithNoName[] = "vertexWithNoName";
inline constexpr int32_t kGeometryNameTokenBytes = 128;  // "geomHandlerVert" names

// Handlers of the top-level table (named). Each returns its object (the
// cached one when given, else a new one-element DynArray), or null when the
// block's reader cannot be made (the block is then left unread).
void* ReadMatrixBlock(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);
void* ReadVertexBlock(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name, void* cached);

// Reads count numbers into out (a line of a block); false, with out partly
// written, when one cannot be read.
bool ReadFloatList(FileStream* stream, float* out, int32_t count);

// The "matrix" and "vertex" objects read so far by the scene's current read,
// by exact name; null without a read or a hit.
const Matrix4* FindSceneMatrix(const Scene* scene, const char* name);
const Vec3* FindSceneVertex(const Scene* scene, const char* name);
