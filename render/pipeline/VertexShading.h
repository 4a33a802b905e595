// VertexShading: the colour and intensity functions of the shading models
// and the reflection coordinates of the shade-table kinds. The draw
// pipelines call them through the render context's lighting parameters
// (SetShadingModel installs the pair of a model):
//
//   model            colour function            intensity function
//   0                ShadeVerticesByColorKey    ShadeIntensitiesOnce
//   1                ShadeVerticesOnce          ShadeIntensitiesOnce
//   2                CopyVertexColors           SetHalfIntensities
//   4                ShadeNothing               ShadeNothing
//   3, every other   ShadeVerticesAlways        ShadeIntensitiesAlways
//
// Corners and shading points are those of DrawPipeline.h (a null index
// list: the corner number is the vertex index). Normals, shaded colours,
// shade coordinates and the per-shading-point floats are all read and
// written at the shading point, where the rasterisers read them, so every
// corner's shading point holds its own lit colour or intensity. The
// per-shading-point float says whether a point is lit: every object
// transform resets it to kUnshadedFloat; the colour-key model keeps the key
// of the colour it lit with there, the intensity models the intensity.
//
// Corners whose vertex or shading point lies past the bound arrays (or
// the bound normals, for the functions that light) are skipped.
#pragma once

#include <cstdint>

class RenderContext;

// Lights a shading point when its float differs from the key of the
// material colour (B * 4096 + G * 64 + R), then stores the key: a point
// shared by corners of one colour is lit once per object transform.
void ShadeVerticesByColorKey(RenderContext* context, const uint32_t* indices, int32_t n, const float* colour);
// Lights a shading point whose float is -88.0 and sets the float to 0.
void ShadeVerticesOnce(RenderContext* context, const uint32_t* indices, int32_t n, const float* colour);
// Lights every corner's shading point at every call.
void ShadeVerticesAlways(RenderContext* context, const uint32_t* indices, int32_t n, const float* colour);
// The material colour, unlit, into each shading point.
void CopyVertexColors(RenderContext* context, const uint32_t* indices, int32_t n, const float* colour);
// A shading point whose float is -88.0 gets ComputeIntensity as its float.
void ShadeIntensitiesOnce(RenderContext* context, const uint32_t* indices, int32_t n, const float* colour);
// Every shading point gets ComputeIntensity as its float.
void ShadeIntensitiesAlways(RenderContext* context, const uint32_t* indices, int32_t n, const float* colour);
// Every shading point's float becomes 0.5.
void SetHalfIntensities(RenderContext* context, const uint32_t* indices, int32_t n, const float* colour);
// Model 4: nothing.
void ShadeNothing(RenderContext* context, const uint32_t* indices, int32_t n, const float* colour);

// What the shading functions read from the render context, derived once:
// the limits of the bound arrays, the square-root table, whether specular
// light is on. It holds while the arrays keep their sizes and places and
// the lighting does not change, as through one draw call.
struct ShadingPass {
    explicit ShadingPass(RenderContext& rc);

    bool CanLight(uint32_t v, uint32_t sp) const { return v < vertexLimit && sp < pointLimit && sp < normalLimit; }
    const float* Normal(uint32_t sp) const;
    // The client colour of v when client colours are bound, else colour,
    // else the default vertex colour.
    const float* Material(uint32_t v, const float* colour) const;
    // The normal corrected for a non-uniform scale: times the axis lengths,
    // normalised through the table. Without the flag, as given.
    const float* Corrected(const float* normal, float* scratch) const;

    void Shade(float* out, uint32_t v, const float* normal, const float* material) const;
    float Intensity(const float* normal) const;
    void DepthCue(float* colour, uint32_t v) const;

    RenderContext& context;
    const uint32_t* mantissas;
    bool specularOn;
    uint32_t vertexLimit = 0;  // positions and projected entries
    uint32_t pointLimit = 0;   // floats and shaded colours
    uint32_t normalLimit = 0;
    uint32_t colourLimit = 0;
    const float* projected = nullptr;
    float* colours = nullptr;
    float* floats = nullptr;
};

// The shading of one draw call: the context's colour or intensity function
// on a polygon's corners, with the pass taken once when the call began.
// The functions above run on that pass; any other function is called as it
// is.
class DrawShading {
public:
    explicit DrawShading(RenderContext& context) : pass_(context) {}
    void Colours(const uint32_t* indices, int32_t n, const float* colour) const;
    void Intensities(const uint32_t* indices, int32_t n, const float* colour) const;

private:
    ShadingPass pass_;
};

// Sphere-map shade coordinates of each corner (vertex indices, null: the
// corner numbers; shading indices, null: the vertex indices) whose
// shading-point float is not 0, which then becomes 0. The normal of the
// shading point is turned by the stored transform (whose columns
// ComputeShadeCoords34 normalised), the eye vector is the vertex's
// eye-space position less (300, 200, 0), scaled by (0.00125, -0.00125,
// depthFactor), and its reflection about the normal is mapped through the
// sphere-map scale table into the second coordinate array. Nothing is
// done without that table.
void ComputeReflectionCoordinates(RenderContext* context, const uint32_t* vertexIndices, const uint32_t* shadingIndices,
                                  int32_t n, float depthFactor);

// Writes each column of the source's 3x3 part (elements (0, 3, 6), (1, 4,
// 7), (2, 5, 8)), divided by its length, into the destination; the
// translation is not touched. source may be destination.
void NormalizeTransformColumns(const float* source, float* destination);
