/*
 * Folds a mesh's counts, arrays and flags one after another into a single 64-bit state, whose
 * final value is the answer. Each step builds on the state left by the one before, so moving or
 * adding a step in GeometryContentChecksum changes the result for an unchanged mesh. Array
 * contents go in after their element count, which keeps neighbouring arrays from blending into
 * each other.
 */
#include "engine/math/GeometryChecksum.h"

#include <cstring>

#include "engine/math/GeometryArrays.h"
#include "engine/port/DynArray.h"

namespace {

// The mesh flag bits each user of a shared mesh sets for itself.
constexpr uint32_t kPerUserFlags = kGeometryNormalsDirty | kGeometryIncluded;

// 64-bit mixing over words: every byte counts, and a change anywhere moves
// the result.
class Checksum {
public:
    // The multiplier is odd and the shift-xor can be undone, so for a given word different states
    // stay different: a change in one word cannot be cancelled by equal words after it. The shift
    // brings high bits down, since multiplication carries only upwards.
    void Word(uint64_t value) {
        state_ ^= value;
        state_ *= 0x100000001b3ull;
        state_ ^= state_ >> 29;
    }
    void Bytes(const void* data, size_t size) {
        Word(size);
        if (!data) return;
        const auto* bytes = static_cast<const unsigned char*>(data);
        size_t at = 0;
        for (; at + 8 <= size; at += 8) {
            uint64_t word = 0;
            std::memcpy(&word, bytes + at, 8);
            Word(word);
        }
        // Holds the last 0 to 7 bytes, padded with zeros; the size folded in first tells the
        // padding from real zero bytes. With size 20 the loop takes offsets 0 and 8, and the tail
        // the 4 bytes from 16.
        uint64_t tail = 0;
        std::memcpy(&tail, bytes + at, size - at);
        Word(tail);
    }
    // The used elements of a DynArray, and their count.
    template <typename T>
    void Array(const T* array) {
        const int32_t count = ga::CountOf(array);
        Word(static_cast<uint32_t>(count));
        Bytes(array, static_cast<size_t>(count) * sizeof(T));
    }
    uint64_t Result() const { return state_; }

private:
    uint64_t state_ = 0xcbf29ce484222325ull;
};

}  // namespace

uint64_t GeometryContentChecksum(const Geometry* g) {
    if (!g) return 0;
    Checksum sum;
    sum.Word(static_cast<uint32_t>(g->vertexCount));
    // Plug-in vertex blocks are not DynArrays: their vertex count holds.
    if (g->flags & kGeometryBlockVertices)
        sum.Bytes(g->vertices, g->vertices && g->vertexCount > 0 ? sizeof(Vec3) * static_cast<size_t>(g->vertexCount) : 0);
    else
        sum.Array(g->vertices);
    sum.Word(static_cast<uint32_t>(g->cornerCount));
    sum.Array(g->cornerVertexIndices);
    sum.Word(static_cast<uint32_t>(g->polygonCount));
    // Polygon records, without the facing bit each user's draw sets.
    const int32_t polygons = ga::CountOf(g->polygons);
    sum.Word(static_cast<uint32_t>(polygons));
    for (int32_t p = 0; p < polygons; ++p) {
        // A copy, because the facing bit must be cleared before the bytes are folded in and the
        // mesh is const.
        GeometryPolygon polygon = *GeometryPolygonAt(g, p);
        polygon.flags &= ~kPolygonFacesAway;
        sum.Bytes(&polygon, sizeof polygon);
    }
    sum.Word(g->textureData != nullptr);
    if (const GeometryTextureData* t = g->textureData) {
        sum.Word(static_cast<uint32_t>(t->textureVertexCount));
        sum.Array(t->textureVertices);
        sum.Word(static_cast<uint32_t>(t->textureCornerCount));
        sum.Array(t->textureCornerIndices);
        sum.Word(static_cast<uint32_t>(t->texturePolygonCount));
        sum.Array(t->texturePolygons);
    }
    sum.Word(static_cast<uint32_t>(g->materialCount));
    const int32_t materials = ga::CountOf(g->materials);
    sum.Word(static_cast<uint32_t>(materials));
    for (int32_t i = 0; i < materials; ++i) {
        sum.Bytes(g->materials[i].name, sizeof g->materials[i].name);
        sum.Word(g->materials[i].reserved);
    }
    sum.Word(static_cast<uint32_t>(g->groupCapacity));
    sum.Array(g->groupNames);
    sum.Word(g->flags & ~kPerUserFlags);
    sum.Word(static_cast<uint32_t>(g->vertexNormalCount));
    sum.Array(g->vertexNormals);
    sum.Array(g->cornerNormalIndices);
    sum.Word(g->groupSets != nullptr);
    if (const GeometryGroupSets* sets = g->groupSets) {
        sum.Array(sets->slots);
        sum.Array(sets->entries);
        sum.Array(sets->index);
    }
    return sum.Result();
}
