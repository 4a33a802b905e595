// The pipeline stage: transformed primitives are culled, lit, clipped at the
// near plane and handed to the rasterisers.
//
// The render context owns ten pairs of pipelines, a DirectPipeline (every
// vertex at or beyond the near distance) and a ClippingPipeline (some vertex
// nearer), each bound to the rasterisers of its kind. Lists are broken into
// polygons in DrawPipelineLists.cpp, the near clip is NearPlaneClip.cpp.
// The kind changes only the polygon operation and a few steps; lists,
// points and lines are shared.
//
// Corners: a corner is an entry of an index list. Its shading point (where
// shaded colours, intensities and shade coordinates live) is its entry in
// the render context's corner shading-index array when one is set, else
// its vertex index; its texture vertex likewise comes from the corner
// texture-index array. The list operations advance both arrays by the
// corners each primitive consumes and put them back at the end.
#pragma once

#include <cstdint>
#include <optional>

#include "render/pipeline/VertexShading.h"

#include "engine/scene/DrawMode.h"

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

// A corner resolved: its vertex, shading point and texture vertex.
struct CornerIndices {
    uint32_t vertex = 0;
    uint32_t shadePoint = 0;
    uint32_t texVertex = 0;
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

    // The colour a following list shares: the shade-table kinds hand a
    // non-null one to their rasteriser; the others ignore it.
    virtual void SetColor(const float* colour);
    // One polygon (true: drawn, or wholly nearer than the near distance in
    // the clipping family; false: culled, clipped away, no ramp entry).
    virtual bool DrawPolygon(const uint32_t* indices, int32_t n, const float* colour) = 0;
    // The lists (null colour: the default vertex colour). The triangle list
    // keeps the render context's face-culled bits; its answer is whether
    // the bits could be had. The others answer true.
    virtual bool DrawTriangleList(const uint32_t* indices, int32_t count, const float* colour);
    virtual bool DrawQuadList(const uint32_t* indices, int32_t count, const float* colour);
    virtual bool DrawTriangleStrip(const uint32_t* indices, int32_t count, const float* colour);
    virtual bool DrawTriangleFan(const uint32_t* indices, int32_t count, const float* colour);
    virtual bool DrawQuadStrip(const uint32_t* indices, int32_t count, const float* colour);
    // Points and lines (null indices: vertices 0 .. n - 1); with strip the
    // lines join consecutive vertices, else they pair up.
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
    // Set in the clipping family: points and line ends nearer than the
    // near distance are dropped or cut.
    uint8_t clipsNearPlane = 0;
    LineRasterizer* lineRasterizer = nullptr;

    PipelineKind kind = PipelineKind::Gouraud;
    SpanRasterizer* polygonRasterizer = nullptr;
    SpanRasterizer* secondRasterizer = nullptr;

    // The 2-D facing test of the triangle (a, b, c) on projected positions:
    // true when it faces the viewer under orientation.
    bool FacesViewer(uint32_t a, uint32_t b, uint32_t c, int32_t orientation) const;
    // The face normal the flat kind and mode-3 lines light with: the
    // current one, or the first of the array; null without an array.
    const float* FaceNormal() const { return currentFaceNormal ? currentFaceNormal : faceNormals; }

protected:
    // A polygon of a list under the facing orientation (strips alternate
    // it). True when it was not culled.
    virtual bool ListPolygon(const uint32_t* indices, int32_t n, const float* colour, int32_t orientation) = 0;
    // The two triangles of a quad-strip quad.
    virtual void QuadStripPair(const uint32_t* first, const uint32_t* second, const float* colour) = 0;
    // The kind's vertex shading of n corners (nothing for the kinds that do
    // not shade).
    void ShadeCorners(const uint32_t* indices, int32_t n, const float* colour);
    // The kind's rasterisation of a polygon that needs no clipping: corners
    // vertices[k], shading points shadePoints[k] and texture vertices
    // texVertices[k] (null: the vertex indices), already shaded. flatVertex
    // is the vertex the flat kind lights under the face normal. The outline
    // kind joins the corners with interpolated colours when smoothEdges.
    bool Rasterize(const uint32_t* vertices, const uint32_t* shadePoints, const uint32_t* texVertices, int32_t n,
                   const float* colour, uint32_t flatVertex, bool smoothEdges);
    // The bounds a corner must lie within: vertices below vertices (the
    // vertex count and the eye and projected entries), shading points below
    // points, texture vertices below texVertices where they are read. All 0
    // without a context or bound arrays.
    struct CornerLimits {
        uint32_t vertices = 0;
        uint32_t points = 0;
        uint32_t texVertices = 0;
    };
    // Into out: a returned record stalled once a polygon.
    void TakeLimits(CornerLimits& out) const;
    // One resolved corner within limits (the texture vertex is checked when
    // textured is set).
    static bool CornerWithin(const CornerLimits& limits, const CornerIndices& corner, bool textured) {
        return corner.vertex < limits.vertices && corner.shadePoint < limits.points &&
               (!textured || corner.texVertex < limits.texVertices);
    }
    // Whether every corner of the polygon lies within the bound arrays
    // (vertex arrays bound, vertices below the vertex count, shading points
    // and texture vertices within their arrays). A polygon that fails is
    // not drawn. Inside a draw call (a DrawScope) the limits are the ones
    // taken when it began, and a list found valid as a whole checks nothing.
    bool CornersValid(const uint32_t* indices, int32_t n) const;
    // The same against given limits.
    bool CornersWithin(const CornerLimits& limits, const uint32_t* indices, int32_t n) const;

    // One draw call: the corner limits and the shading pass taken once at
    // its start (the arrays keep their sizes and the lighting holds while
    // it draws); with checkedCorners, the corners of that many list entries
    // (the corner arrays alike) checked at once before the loop. Scopes
    // nest: an inner one changes nothing.
    class DrawScope {
    public:
        DrawScope(DrawPipeline& pipeline, const uint32_t* indices, int32_t checkedCorners);
        ~DrawScope();
        DrawScope(const DrawScope&) = delete;
        DrawScope& operator=(const DrawScope&) = delete;

    private:
        DrawPipeline& pipeline_;
        bool outer_;
        std::optional<DrawShading> shading_;
    };
    // A colour argument resolved (null: the default vertex colour).
    const float* ColourOr(const float* colour) const;
    // The eye depth of vertex v; the near distance.
    float EyeDepth(uint32_t v) const { return arrays.eyeVertices[3 * static_cast<size_t>(v) + 2]; }
    float NearDistance() const;
    // PackFlatColor of the flat kind, the last answer kept (not for 16-bit
    // targets).
    uint32_t PackedFlatColor(const float* colour, int32_t bitsPerPixel);
    struct FlatColourKey {
        uint32_t bits[3] = {};
        int32_t bitsPerPixel = 0;
        bool operator==(const FlatColourKey&) const = default;
    };
    struct {
        FlatColourKey key;
        uint32_t packed = 0;
        bool valid = false;
    } lastFlat_;
    // Set by the outermost DrawScope.
    bool inDrawCall_ = false;
    bool listValid_ = false;
    const DrawShading* drawShading_ = nullptr;
    CornerLimits drawLimits_;
    // Draws one segment of a line list between two resolved ends.
    using LineEnd = CornerIndices;
    void DrawSegment(const LineEnd& a, const LineEnd& b, const float* colour);

private:
    // Lines and points shared by both families; clip says whether ends
    // nearer than the near distance are cut or dropped.
    bool DrawPointsOf(const uint32_t* indices, int32_t n, const float* colour, bool clip);
    bool DrawLinesOf(const uint32_t* indices, int32_t n, const float* colour, bool strip, bool clip);
    // The segment from a to b cut at the near distance into scratch slots;
    // false when nothing of it is left.
    bool ClipSegment(LineEnd& a, LineEnd& b);
};

class DirectPipeline : public DrawPipeline {
public:
    // Culls on the first three vertices, then RasterizePolygon.
    bool DrawPolygon(const uint32_t* indices, int32_t n, const float* colour) override;
    // Shades and rasterises one polygon that needs no clipping.
    bool RasterizePolygon(const uint32_t* indices, int32_t n, const float* colour);

private:
    // RasterizePolygon of corners already checked.
    bool RasterizeChecked(const uint32_t* indices, int32_t n, const float* colour);

protected:
    bool ListPolygon(const uint32_t* indices, int32_t n, const float* colour, int32_t orientation) override;
    void QuadStripPair(const uint32_t* first, const uint32_t* second, const float* colour) override;
};

// Its three index lists receive a clipped polygon.
class ClippingPipeline : public DrawPipeline {
public:
    static constexpr int32_t kClipIndexCount = 32;
    // Attribute mask bits of ClipPolygonNearPlane.
    static constexpr uint32_t kClipPosition = 1;
    static constexpr uint32_t kClipColour = 2;
    static constexpr uint32_t kClipIntensity = 4;
    static constexpr uint32_t kClipTexture = 8;
    // Results besides a corner count.
    static constexpr int32_t kClippedAway = -1;
    static constexpr int32_t kClippedBackFacing = -2;

    ClippingPipeline();
    bool DrawPolygon(const uint32_t* indices, int32_t n, const float* colour) override;
    // Cuts the polygon at the near distance into the three index lists,
    // new corners (exactly at the near distance, attributes of mask
    // interpolated) in the spare entries past the render context's counts.
    // Answers the corner count, kClippedAway when fewer than three are
    // left, kClippedBackFacing when culling is on and the result faces
    // away, and 0 when the result would not fit the lists or the spare
    // entries (nothing written then; DrawPolygon then clips the fan of
    // triangles one by one).
    int32_t ClipPolygonNearPlane(const uint32_t* indices, int32_t n, uint32_t mask);
    // The attribute mask of the kind (and display mode).
    uint32_t ClipMask() const;

    uint32_t clipVertices[kClipIndexCount];
    uint32_t clipTexVertices[kClipIndexCount];
    uint32_t clipShadePoints[kClipIndexCount];

protected:
    bool ListPolygon(const uint32_t* indices, int32_t n, const float* colour, int32_t orientation) override;
    void QuadStripPair(const uint32_t* first, const uint32_t* second, const float* colour) override;

private:
    // Shaded already: clips and rasterises, or draws the fan of triangles
    // one by one when the clip does not fit.
    bool ClipAndDraw(const uint32_t* indices, int32_t n, const float* colour);
    bool DrawClipped(int32_t corners, const float* colour, uint32_t flatVertex);
};

// The flat kind's packed colour for a frame of bitsPerPixel (8: the red
// byte; 16: the current 16-bit layout; 32: 0x00RRGGBB; else 0).
uint32_t PackFlatColor(const float* colour, int32_t bitsPerPixel);
// The toon kind's dark, middle and light tones of a colour for a frame of
// bitsPerPixel (16: the current 16-bit layout; else 0x00RRGGBB).
struct ToonTones {
    uint32_t dark = 0;
    uint32_t middle = 0;
    uint32_t light = 0;
};
ToonTones MakeToonTones(const float* colour, int32_t bitsPerPixel);
