// PreviewRenderer, PreviewLines, PreviewEdgeDrawer: the scene model's only
// way to the software renderer. The model draws its interactive preview
// (actors, their ground shadows and edges, figure guides, the depth pass of
// a light's shadow map) through these three interfaces; the renderer
// implements them (RenderDevice, LineRasterizer and ViewLineDrawer), so the
// model never includes a renderer header.
//
// The renderer in use is SceneState::GlobalRenderer, set and cleared
// together with the renderer's own pointer while an offscreen buffer draws;
// null when nothing draws through a renderer.
//
// Colours are three floats from 0 to 1 (red, green, blue); a colour handed
// to a line is limited to 255/256 per channel by the caller. Index lists
// are vertex indices into the arrays bound last.
#pragma once

#include <cstdint>

#include "engine/math/Matrix4.h"
#include "engine/math/Vec3.h"
#include "engine/port/ImageDescriptor.h"
#include "engine/scene/DrawMode.h"

class PreviewRenderer;

// The renderer's line rasteriser: 2-D lines and lines between points of a
// Vec3 array, straight into the frame buffer.
class PreviewLines {
public:
    PreviewLines() = default;
    PreviewLines(const PreviewLines&) = delete;
    PreviewLines& operator=(const PreviewLines&) = delete;
    virtual ~PreviewLines() = default;

    // Line colour 0x00RRGGBB.
    virtual void SetColorPacked(uint32_t packed) = 0;
    // Line colour from three floats: each channel floor(c x 256) clamped to
    // 0..255. Null changes nothing.
    virtual void SetColor(const float* rgb) = 0;
    // A screen line between two points, without depth.
    virtual void DrawLine2D(float x1, float y1, float x2, float y2) = 0;
    // The line between points i and j of an array of (x, y, depth) points.
    virtual void DrawLineByIndex(const float* points, uint32_t i, uint32_t j) = 0;
    // n (at most 256) shade levels for the coverage of smoothed lines.
    virtual uint32_t SetShadeLevels(uint32_t n) = 0;
    // The per-line stipple mask: a major step whose counter shares a bit
    // with it is skipped (0: solid lines).
    virtual void SetStippleMask(uint32_t mask) = 0;
    virtual uint32_t GetStippleMask() const = 0;
};

// The edge drawer of a render context: 3-D segments between vertices of
// the bound (transformed) vertex array, clipped at the near plane and
// projected, in a colour, a style (0 plain lines; 1 to 4 the sketch
// strokes) and a stroke scale.
class PreviewEdgeDrawer {
public:
    PreviewEdgeDrawer() = default;
    PreviewEdgeDrawer(const PreviewEdgeDrawer&) = delete;
    PreviewEdgeDrawer& operator=(const PreviewEdgeDrawer&) = delete;
    virtual ~PreviewEdgeDrawer() = default;

    // The renderer whose bound vertices and line rasteriser the segments
    // use (null: nothing is drawn).
    virtual void SetRenderer(PreviewRenderer* renderer) = 0;
    virtual PreviewRenderer* GetRenderer() const = 0;
    virtual void SetLineColor(const Vec3& colour) = 0;
    virtual Vec3 GetLineColor() const = 0;
    virtual void SetStyle(int32_t style) = 0;
    virtual int32_t GetStyle() const = 0;
    virtual void SetLineScale(const Vec3& scale) = 0;
    virtual Vec3 GetLineScale() const = 0;
    // The segment between vertices i and j of the bound vertices; indices
    // past them draw nothing.
    virtual void DrawSegment(uint32_t i, uint32_t j) = 0;
};

// Raster flag of screen-door transparency.
inline constexpr uint32_t kPreviewScreenDoorFlag = 0x10;
// The colour-map slot of SetTexture.
inline constexpr int32_t kPreviewTextureSlot = 0;

// The immediate-mode renderer as the model uses it.
class PreviewRenderer {
public:
    PreviewRenderer() = default;
    PreviewRenderer(const PreviewRenderer&) = delete;
    PreviewRenderer& operator=(const PreviewRenderer&) = delete;
    virtual ~PreviewRenderer() = default;

    // A DrawMode: chooses the pipeline pair of the following primitives.
    virtual void SetDisplayMode(int32_t mode) = 0;
    virtual int32_t GetDisplayMode() const = 0;
    // Per-vertex shading: 0 again only when the base colour changed, 1 once
    // per transform, 2 no lights (intensity 0.5), 4 none, other every time.
    virtual void SetShadingModel(int32_t model) = 0;

    // Material: specular exponent and strength, specular colour, ambient
    // reflectance and emission (the base of shading is ambient light x
    // reflectance + emission).
    virtual void SetSpecular(float exponent, float strength) = 0;
    virtual void SetSpecularColor(const float* colour) = 0;
    virtual void SetAmbientReflectance(const float* colour) = 0;
    virtual void SetEmissiveColor(const float* colour) = 0;
    virtual const float* GetEmissiveColor() const = 0;
    // Clamped to 0..1; also the shade-level count of the line rasterisers.
    virtual void SetOpacity(float opacity) = 0;

    // Raster state.
    virtual void SetBilinearFiltering(uint8_t on) = 0;
    virtual void SetBackfaceCulling(uint8_t on) = 0;
    virtual void SetDepthBufferEnabled(uint8_t on) = 0;
    // Depth step of lines: (the depth range >> shift) x factor.
    virtual void SetLineDepthBias(float factor, int32_t shift) = 0;
    // The near distance: max(d, 1/32) and its reciprocal.
    virtual void SetDepthScale(float scale) = 0;
    // Lines stepped by their normalised length.
    virtual void SetLineLoopMode(uint8_t on) = 0;
    virtual void SetRasterFlags(uint32_t flags) = 0;
    virtual uint32_t GetRasterFlags() const = 0;

    // Depth cue: on or off, its colour (each channel limited to 255/256),
    // and its range (start and 1 / (end - start) are stored).
    virtual void SetFogEnabled(uint8_t on) = 0;
    virtual void SetFogColor(const float* colour) = 0;
    virtual void SetFogRange(float start, float end) = 0;

    // Vertex arrays of the following primitives: (data, floats per entry,
    // count); a null colour source means none.
    virtual void SetVertexSource(const float* data, int32_t stride, int32_t count) = 0;
    virtual void SetNormalSource(const float* data, int32_t stride, int32_t count) = 0;
    virtual void SetColorSource(const float* data, int32_t stride, int32_t count) = 0;
    virtual void SetTexCoordSource(const float* data, int32_t stride, int32_t count) = 0;
    // Copies the texture-coordinate source into the working array.
    virtual bool LoadTexCoords() = 0;
    virtual void SetTextureScale(float su, float sv) = 0;
    // Texture-coordinate indices of the following primitives (null: the
    // vertex indices).
    virtual void SetCornerIndicesA(const uint32_t* indices) = 0;
    // The flat normal of the following faces (null: vertex normals).
    virtual void SetFaceNormals(const float* normals) = 0;
    // Marks every bound vertex as not yet shaded; the vertex count.
    virtual int32_t ResetVertexFloats() = 0;
    // image in slot (0: the colour map); id and flags 0 for a map that is
    // neither cached nor refreshed.
    virtual bool SetTexture(const ImageDescriptor* image, uint32_t id, uint32_t flags, int32_t slot) = 0;

    // Transforms: the object-to-screen matrix of the following primitives
    // with the axis scale and offset of the screen mapping (the flag keeps
    // only the last eye-space point); the lights into the frame the matrix
    // takes world coordinates into; the view direction from the matrix's
    // third row, negated when asked.
    virtual bool SetObjectTransform(const Matrix4& matrix, const Vec3& scale, const Vec3& offset,
                                    bool keepLastEyeOnly) = 0;
    virtual void SetLightTransform(const Matrix4& matrix) = 0;
    virtual void SetViewDirectionFromMatrix(const Matrix4& matrix, bool negate) = 0;

    // Primitives through the current pipeline: a polygon, points and an
    // open polyline of n vertex indices, in colour (null: the vertex
    // colours or the default colour).
    virtual bool DrawPolygon(const uint32_t* indices, int32_t n, const float* colour) = 0;
    virtual bool DrawPoints(const uint32_t* indices, int32_t n, const float* colour) = 0;
    virtual bool DrawLineStrip(const uint32_t* indices, int32_t n, const float* colour) = 0;

    // The light list: its count, which the preview sets to 0 while it draws
    // unlit lines and then restores (the records stay).
    virtual bool SetLightCount(int32_t count) = 0;
    virtual int32_t GetLightCount() const = 0;
    // The current vertex-shading routine on n vertices (indices null: 0 to
    // n - 1) with colour as their base colour; the results go to the shaded
    // colours, three floats per vertex (null before any transform).
    virtual void ShadeVertices(const uint32_t* indices, int32_t n, const float* colour) = 0;
    virtual const float* GetShadedColors() const = 0;
    // Whether the renderer keeps a per-vertex shading cache (which
    // ResetVertexFloats clears).
    virtual bool HasShadingCache() const = 0;

    // The line rasteriser and the one edge drawer of the renderer.
    virtual PreviewLines* GetPreviewLines() = 0;
    virtual PreviewEdgeDrawer* GetEdgeDrawer() = 0;
};
