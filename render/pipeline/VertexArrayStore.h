// VertexArrayStore: the render context's per-vertex work arrays (eye-space
// and projected positions, shaded colours, texture coordinates, a second
// coordinate pair per normal, one float per shading point) and, in a
// snapshot, the vertex state that goes with them.
//
// Every array is a GrowArray of its own, made on first use with grow step 0
// (doubling) and zero-filled storage. The arrays change hands by pointer:
// CopyFrom takes another store's pointers and Reset forgets them, so a
// snapshot moves the arrays out of the render context and back without
// copying a byte. Only Free and the destructor release them.
//
// The state fields are written only into snapshots (RenderContext::
// SaveState); the render context's own store keeps them zero.
#pragma once

#include <cstdint>

#include "engine/port/GrowArray.h"

class VertexArrayStore {
public:
    // Vertex, normal, colour and texture-coordinate indices of the state.
    static constexpr int32_t kVertices = 0;
    static constexpr int32_t kNormals = 1;
    static constexpr int32_t kColors = 2;
    static constexpr int32_t kTexCoords = 3;

    // The vertex state a snapshot keeps.
    struct State {
        int32_t counts[4] = {};
        const float* sources[4] = {};
        float viewDirection[3] = {};
        float pipelineVector[3] = {};
        uint8_t nearClipping = 0;
        int32_t displayMode = 0;
        int32_t strides[4] = {};  // the colour stride is never written
        float texScale[2] = {};
        float texOffset[2] = {};
        // Whether the saved arrays may be drawn (a failed reservation
        // clears it in the render context until the next transform).
        uint8_t arraysReady = 0;
    };

    // The arrays; null until made.
    struct Arrays {
        GrowArray* eye = nullptr;        // 3 floats a vertex
        GrowArray* projected = nullptr;  // 3 floats a vertex: x, y, 1/w
        GrowArray* colors = nullptr;     // 3 floats a shading point
        GrowArray* spare = nullptr;      // never made; freed with the others
        GrowArray* uv = nullptr;         // 2 floats a texture vertex
        GrowArray* second = nullptr;     // 2 floats a normal
        GrowArray* floats = nullptr;     // 1 float a shading point
    };

    VertexArrayStore() = default;
    VertexArrayStore(const VertexArrayStore&) = delete;
    VertexArrayStore& operator=(const VertexArrayStore&) = delete;
    // Frees whatever arrays the store still holds.
    ~VertexArrayStore();

    // A new empty store, or null when memory runs out.
    static VertexArrayStore* Create();

    // Makes the missing arrays and sizes them: eye and projected to n,
    // second to m, colors and floats to max(n, m), uv to k. False when an
    // array cannot be made or grown; the counts are set in the order eye,
    // projected, second, colors, uv, floats and stop at the first failure,
    // so the arrays before it may already have grown (and moved).
    bool Reserve(uint32_t n, uint32_t m, uint32_t k);
    // Each array's capacity to its count (eye, projected, colors, uv,
    // floats, second); false at the first failure.
    bool Trim();
    // Frees all seven arrays, then Reset.
    void Free();
    // Every field zero, the array pointers included, nothing freed.
    void Reset();
    // Takes every field of other, the array pointers included: both then
    // name the same arrays until one of them is Reset.
    void CopyFrom(const VertexArrayStore& other);

    State state;
    Arrays arrays;
};
