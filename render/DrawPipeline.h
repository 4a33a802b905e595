// DrawPipeline: the stage between the render context's draw operations and
// the rasterisers. The render context owns twenty of them in ten pairs, a
// DirectPipeline (every vertex at or beyond the near distance) and a
// ClippingPipeline (some vertex nearer) per pair, and binds each to the
// rasterisers of its kind.
//
// This is the pipelines' first form: their state, CopyRenderState and the
// bindings. The drawing operations draw nothing and answer false until the
// polygon decomposition, culling, shading and clipping are built.
#pragma once

#include <cstdint>

class RenderContext;
class LineRasterizer;
class SpanRasterizer;

enum class PipelineKind : uint8_t {
    Flat,
    Gouraud,
    Ramp,
    Toon,
    Outline,
    VertexPoints,
    Textured,
    ShadeTable,
    TexturedShadeTable,
    Recording,
};

// What CopyRenderState copies.
inline constexpr int32_t kCopyAll = 0;
inline constexpr int32_t kCopyCulling = 1;
inline constexpr int32_t kCopyVector = 2;

// The vertex store's arrays as the render context hands them to the
// pipelines (3 floats a vertex or shading point, 2 for coordinates).
struct BoundArrays {
    const float* clientColors = nullptr;
    const float* projected = nullptr;
    float* shadedColors = nullptr;
    const float* eyeVertices = nullptr;
    const float* texCoords = nullptr;
    const float* shadeCoords = nullptr;
};

class DrawPipeline {
public:
    DrawPipeline() = default;
    DrawPipeline(const DrawPipeline&) = delete;
    DrawPipeline& operator=(const DrawPipeline&) = delete;
    virtual ~DrawPipeline() = default;

    // Stores a non-null context first; with none stored, nothing. Mode 0
    // copies every array pointer, the offset vector, the culling flags and
    // the reflection depth factor and resets the current face normal; 1 the
    // culling flags; 2 resets the face normal and copies the offset vector,
    // the texture coordinates and the reflection depth factor. The
    // reflection flag follows the factor whenever it is copied.
    void CopyRenderState(RenderContext* renderContext, int32_t mode);

    // The colour a following list shares (the shade-table kinds).
    virtual void SetColor(const float* colour);
    // FIXME: the drawing operations draw nothing until the pipelines'
    // drawing is built; each answers false.
    virtual bool DrawPolygon(const uint32_t* indices, int32_t n, const float* colour);
    virtual bool DrawTriangleList(const uint32_t* indices, int32_t count, const float* colour);
    virtual bool DrawQuadList(const uint32_t* indices, int32_t count, const float* colour);
    virtual bool DrawTriangleStrip(const uint32_t* indices, int32_t count, const float* colour);
    virtual bool DrawTriangleFan(const uint32_t* indices, int32_t count, const float* colour);
    virtual bool DrawQuadStrip(const uint32_t* indices, int32_t count, const float* colour);
    virtual bool DrawPoints(const uint32_t* indices, int32_t n, const float* colour);
    virtual bool DrawLines(const uint32_t* indices, int32_t n, const float* colour, bool strip);

    // Binds the rasterisers of the kind (second: the lit-texture rasteriser
    // of the textured kind).
    void Bind(PipelineKind pipelineKind, LineRasterizer* line, SpanRasterizer* polygon, SpanRasterizer* second);

    float offsetVector[3] = {};
    BoundArrays arrays;
    const float* faceNormals = nullptr;
    const float* currentFaceNormal = nullptr;
    int32_t cullingOff = 0;
    int32_t cullOrientation = 0;
    RenderContext* context = nullptr;
    uint8_t perPrimitiveColor = 1;
    uint8_t reflection = 0;
    float reflectionDepth = 1.0f;
    uint8_t recorder = 0;
    LineRasterizer* lineRasterizer = nullptr;

    PipelineKind kind = PipelineKind::Gouraud;
    SpanRasterizer* polygonRasterizer = nullptr;
    SpanRasterizer* secondRasterizer = nullptr;
};

class DirectPipeline : public DrawPipeline {};

// Its three index lists receive a clipped polygon.
class ClippingPipeline : public DrawPipeline {
public:
    static constexpr int32_t kClipIndexCount = 32;
    ClippingPipeline();
    uint32_t clipVertices[kClipIndexCount];
    uint32_t clipTexVertices[kClipIndexCount];
    uint32_t clipShadePoints[kClipIndexCount];
};
