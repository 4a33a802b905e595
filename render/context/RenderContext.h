// The render context: the state a frame is drawn with. Draw calls come in
// through RenderDevice; the context hands its state on to the pipelines
// and rasterisers and owns the frame, depth and accumulation buffers.
//
// State lives in a record per concern (transform, shading, raster state,
// buffers, presentation, textures, vertex arrays, faces, drawers). Named
// operations (UpdateTargets, ChooseSpans, SyncPipelineState, ...) hand the
// raster state on. Rasterisers and pipelines are value members, built in
// declaration order and destroyed in reverse.
//
// Every setter that can alter a span choice re-chooses the eight polygon
// rasterisers (ChooseSpans), but only once a colour target is valid; before
// that the setters only store.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/math/Matrix4.h"
#include "engine/math/Transform34.h"
#include "engine/math/Vec3.h"
#include "engine/port/GrowArray.h"
#include "engine/port/ImageDescriptor.h"
#include "platform/win32/Win32DirectDraw.h"
#include "render/context/BitSet.h"
#include "render/context/ColorCache.h"
#include "render/context/RenderDevice.h"
#include "render/context/RenderLight.h"
#include "render/context/ScreenBox.h"
#include "render/pipeline/DrawPipeline.h"
#include "render/pipeline/LightTableSet.h"
#include "render/pipeline/VertexArrayStore.h"
#include "render/pipeline/ViewLineDrawer.h"
#include "render/raster/GouraudSpanRasterizer.h"
#include "render/raster/LineRasterizer.h"
#include "render/raster/RampSpanRasterizer.h"
#include "render/raster/SmoothLineRasterizer.h"
#include "render/raster/SpanRasterizer.h"
#include "render/raster/SpanRecorder.h"
#include "render/raster/TextureRasterizer.h"
#include "render/raster/ToonSpanRasterizer.h"
#include "render/raster/TrueColorTextureRasterizer.h"
#include "render/spans/shade/ShadedTextureRasterizer.h"

class MipChain;
class SortedIdTable;

// Flags of SetTexture: rebuild an existing chain from the image; use or
// make a cached mip chain.
inline constexpr uint32_t kTextureRefresh = 1;
inline constexpr uint32_t kTextureCache = 2;
// Texture slots of SetTexture.
inline constexpr int32_t kColorTextureSlot = 0;
inline constexpr int32_t kBumpTextureSlot = 1;
inline constexpr int32_t kShadeTableSlot = 2;

inline constexpr int32_t kPipelinePairCount = 10;
inline constexpr int32_t kPolygonRasterizerCount = 8;

// Bounds of a lit colour channel: 1/256 + 1/64 and 1 - 1/256 - 1/32.
inline constexpr float kShadeChannelLow = 0.01953125f;
inline constexpr float kShadeChannelHigh = 0.96484375f;
inline constexpr float kShadeChannelSpan = kShadeChannelHigh - kShadeChannelLow;
// The largest background and fog channel, 1 - 1/256.
inline constexpr float kColorChannelMax = 0.99609375f;
inline float AtMostChannelMax(float c) { return c > kColorChannelMax ? kColorChannelMax : c; }

// The option keys of SetIntOption and SetFloatOption.
inline constexpr int32_t kOptionExactDepthClear = 1;
inline constexpr int32_t kOptionPerspective = 2;
inline constexpr int32_t kOptionClamp = 3;
inline constexpr int32_t kOptionBilinear = 4;
inline constexpr int32_t kOptionWholePolygon = 5;
inline constexpr int32_t kOptionTextureAlpha = 6;
inline constexpr int32_t kOptionFlatColor = 7;
inline constexpr int32_t kOptionReflectionDepth = 8;
inline constexpr int32_t kOptionDitherShift = 9;
inline constexpr int32_t kOptionLineScale = 10;

// Fills the process-wide ordered-dither table for shift (the base values
// shifted left by shift + 12, or right by its negation); the same shift
// again does nothing.
void SetDitherTable(int32_t shift);

// Colour and intensity functions of a shading model (VertexShading.h):
// they shade the n corners of the index list (null: corners 0 to n - 1),
// whose material colour is the client colour of the vertex when client
// colours are bound, else colour (null: the default vertex colour).
using VertexColorFunction = void (*)(RenderContext* context, const uint32_t* indices, int32_t n, const float* colour);
using VertexIntensityFunction = void (*)(RenderContext* context, const uint32_t* indices, int32_t n,
                                         const float* colour);

struct LightingParameters {
    int32_t shadingModel = 0;
    // Installed by SetShadingModel.
    VertexColorFunction colorFunction = nullptr;
    VertexIntensityFunction intensityFunction = nullptr;
    float ambient[3] = {0.1f, 0.1f, 0.1f};
    float ambientReflectance[3] = {1.0f, 1.0f, 1.0f};
    float emissive[3] = {};
    float effectiveAmbient[3] = {0.1f, 0.1f, 0.1f};  // ambient x reflectance + emissive
    float specular[3] = {1.8f, 1.8f, 1.8f};
    float specularExponent = 10.0f;
    float specularStrength = 1.0f;
    uint8_t twoSided = 0;
    float lineDepthFactor = 0.0f;
    uint8_t fogOn = 0;
    float fogColor[3] = {};
    float fogDensity = 2.0f;
    float fogStart = 0.25f;
    float fogRangeReciprocal = 1.0f / 15.75f;
    int32_t fogMode = 2;  // linear
    float toneTriple[3] = {0.0f, 0.5f, kColorChannelMax};
    uint32_t pickIds[2] = {};
};

struct VertexSource {
    int32_t count = 0;
    int32_t stride = 3;
    const float* data = nullptr;
};

class RenderContext final : public RenderDevice {
public:
    static void* operator new(size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;

    // When the first light cannot be had the context stays unusable
    // (reference count 0).
    RenderContext();
    ~RenderContext() override;

    int32_t AddRef() override;
    int32_t Release() override;
    int32_t Dispose() override { return Release(); }
    int32_t GetRefCount() const override { return refCount; }
    bool IsValid() const override { return true; }
    uint32_t GetKind() const override { return kSoftwareRendererKind; }

    bool LockSurface() override;
    void UnlockSurface() override;
    HDC GetFrameDC() override;
    void ReleaseFrameDC() override;
    bool LockFrame() override { return LockSurface(); }
    void UnlockFrame() override { UnlockSurface(); }

    // Display modes (RenderContextModes.cpp).
    bool ValidateDisplayMode() override;
    int32_t GetDisplayMode() const override { return raster.displayMode; }
    void SetDisplayMode(int32_t mode) override;
    DrawPipeline* GetDirectPipeline(int32_t mode) override;
    DrawPipeline* GetClippingPipeline(int32_t mode) override;
    DrawPipeline* GetActivePipeline(int32_t mode) override;
    bool IsNearClipping() const override { return transformState.nearClipping != 0; }
    void SetNearClipping(uint8_t on) override { transformState.nearClipping = on; }

    float GetDepthScale() const override { return transformState.depthScale; }
    float GetDepthLimit() const override { return transformState.depthLimit; }
    void SetDepthScale(float scale) override;
    void SetDepthLimit(float limit) override { transformState.depthLimit = limit; }
    float GetDepthUnit() const override { return transformState.depthUnit; }
    void ProjectPoint(const float* point, float* out) override;
    void ProjectPointOffset(const float* point, float dx, float dy, float* out) override;
    bool SetObjectTransform(const Matrix4& matrix, const Vec3& scale, const Vec3& offset,
                            bool keepLastEyeOnly) override;
    bool SetObjectTransform34(const Transform34& transform, const Vec3& scale, const Vec3& offset,
                              bool keepLastEyeOnly) override;
    const float* GetEyeVertices() const override { return vertexArrays.boundArrays.eyeVertices; }
    const float* GetScreenVertices() const override { return vertexArrays.boundArrays.projected; }
    bool IsParallelProjection() const override { return transformState.parallelProjection != 0; }
    void SetParallelProjection(uint8_t on) override { transformState.parallelProjection = on; }
    void SetLightTransform(const Matrix4& matrix) override;
    void SetLightTransform34(const Transform34& transform) override;
    void SetViewDirectionFromMatrix(const Matrix4& matrix, bool negate) override;
    void SetViewDirectionFromTransform34(const Transform34& transform, bool negate) override;
    void SetViewportScale(const float* scale) override;
    void SetViewportOffset(const float* offset) override;
    const float* GetViewportScale() const override { return transformState.viewportScale; }
    const float* GetViewportOffset() const override { return transformState.viewportOffset; }
    void SetViewportZoom(float zoom) override;
    float GetViewportZoom() const override { return transformState.viewportZoom; }
    bool LoadTexCoords() override;
    void ComputeShadeCoords(const Matrix4& matrix) override;
    bool ComputeShadeCoords34(const Transform34& transform) override;

    bool BuildShadeTable() override;
    bool HasShadeTable() const override { return textures.shadeImage != nullptr; }
    const ImageDescriptor* GetShadeTableImage() const override;
    void FreeShadeTable() override;

    // Targets and clip rectangle (RenderContextTargets.cpp).
    void SetBackgroundColor(float red, float green, float blue) override;
    void SetDepthBase(int32_t base) override { raster.depthBase = base; }
    const float* GetBackgroundColor() const override { return buffers.background; }
    int32_t GetDepthBase() const override { return raster.depthBase; }
    void ClearColor(const PortRect* rect) override;
    void ClearDepth(const PortRect* rect) override;
    void Clear(const PortRect* rect) override;
    bool SetColorTarget(const ImageDescriptor* descriptor) override;
    bool SetDepthTargetOrNone(const ImageDescriptor* descriptor) override;
    bool SetDepthTarget(const ImageDescriptor* descriptor) override;
    bool SetFrameBuffer(int32_t width, int32_t height, int32_t depth, HWND window, bool useDirectDraw) override;
    bool CreateDepthBuffer() override;
    void ReleaseFrameBuffer() override;
    void ReleaseDepthBuffer() override;
    const ImageDescriptor* GetColorTarget() const override { return &buffers.colorTarget; }
    const ImageDescriptor* GetDepthTarget() const override {
        return buffers.depthPixels ? &buffers.depthTarget : nullptr;
    }
    bool IsDirectDraw() const override { return present.backBuffer != nullptr && present.primarySurface != nullptr; }
    int32_t GetWidth() const override { return buffers.colorTarget.width; }
    int32_t GetHeight() const override { return buffers.colorTarget.height; }
    int32_t GetDepth() const override { return buffers.colorTarget.depth; }
    bool UsesDrawDib() const override;
    bool SetUseDrawDib(bool on) override;
    void SetOutputOrigin(int32_t x, int32_t y) override;
    bool PresentToDC(HDC dc) override;
    bool PresentToWindow(HWND window, bool centre) override;
    void SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void SetClipRectFrom(const PortRect* rect) override;
    void GetClipRect(PortRect* out) const override;

    // Raster state (RenderContextState.cpp).
    void SetLineLoopMode(uint8_t on) override;
    uint8_t GetLineLoopMode() const override { return raster.lineLoopMode; }
    void SetDepthBufferEnabled(uint8_t on) override;
    uint8_t IsDepthBufferEnabled() const override { return raster.depthEnabled; }
    void SetIntOption(int32_t key, int32_t value) override;
    int32_t GetIntOption(int32_t key) const override;
    void SetFloatOption(int32_t key, float value) override;
    float GetFloatOption(int32_t key) const override;
    EmptyPair GetEmptyPair() const override { return {}; }
    EmptyTriple GetEmptyTriple() const override { return {}; }
    void SetRasterFlags(uint32_t flags) override;
    uint32_t GetRasterFlags() const override { return raster.rasterFlags; }
    void ChangeRasterFlag(uint32_t bits, int32_t on) override;
    bool TestRasterFlags(uint32_t bits) const override { return (raster.rasterFlags & bits) != 0; }
    void UpdateStage(int32_t stage) override;
    void SyncPipelines(std::array<float, 3> vector, int32_t mode) override;
    LineRasterizer* GetLineRasterizer() override { return &drawers.lineRasterizer; }
    PreviewLines* GetPreviewLines() override { return &drawers.lineRasterizer; }
    PreviewEdgeDrawer* GetEdgeDrawer() override { return &drawers.edgeDrawer; }
    void SetTextureScale(float su, float sv) override;
    void SetTextureOffset(float ou, float ov) override;
    void SetTextureClamp(uint8_t on) override;
    uint8_t GetTextureClamp() const override { return drawers.textureRasterizer.clamp; }
    void SetBilinearFiltering(uint8_t on) override;
    uint8_t GetBilinearFiltering() const override { return drawers.textureRasterizer.bilinear; }
    void SetPerspectiveCorrection(uint8_t on) override;
    uint8_t GetPerspectiveCorrection() const override { return drawers.textureRasterizer.perspective; }
    void SetOpacity(float value) override;
    float GetOpacity() const override { return raster.opacity; }
    void SetSecondaryColorTarget(const ImageDescriptor* descriptor) override;

    // Lights and lighting parameters (RenderContextLights.cpp).
    bool SetLightCount(int32_t count) override;
    void ResetLight(int32_t light) override;
    void SetLightKind(int32_t light, int32_t type) override;
    void SetLightEnabled(int32_t light, int32_t on) override;
    void SetLightDirection(int32_t light, const float* direction) override;
    void SetLightColor(int32_t light, const float* colour) override;
    void SetLightSpecular(int32_t light, const float* colour) override;
    void SetLightPosition(int32_t light, const float* position) override;
    void SetLightAttenuation(int32_t light, int32_t mode) override;
    void SetLightRange(int32_t light, float start, float end) override;
    void SetLightSpotCone(int32_t light, float outer, float inner) override;
    int32_t GetLightCount() const override { return static_cast<int32_t>(shading.lights.count); }
    void ShadeVertices(const uint32_t* indices, int32_t n, const float* colour) override;
    const float* GetShadedColors() const override { return vertexArrays.boundArrays.shadedColors; }
    bool HasShadingCache() const override { return vertexArrays.boundFloats != nullptr; }
    void SetCullOrientation(uint8_t orientation) override;
    void SetBackfaceCulling(uint8_t on) override;
    void SetLineDepthBias(float factor, int32_t shift) override;
    void SetShadingModel(int32_t model) override;
    void SetTwoSidedLighting(uint8_t on) override { shading.lighting.twoSided = on; }
    void SetAmbientLight(const float* colour) override;
    void SetDefaultVertexColor(const float* colour) override;
    void SetAmbientReflectance(const float* colour) override;
    void SetEmissiveColor(const float* colour) override;
    void SetSpecularColor(const float* colour) override;
    void SetSpecular(float exponent, float strength) override;
    void SetFogMode(int32_t mode) override { shading.lighting.fogMode = mode; }
    void SetFogEnabled(uint8_t on) override { shading.lighting.fogOn = on; }
    void SetFogColor(const float* colour) override;
    void SetToneTriple(const float* values) override;
    void SetFogDensity(float density) override { shading.lighting.fogDensity = density; }
    void SetFogRange(float start, float end) override;
    int32_t GetShadingModel() const override { return shading.lighting.shadingModel; }
    bool IsTwoSidedLighting() const override { return shading.lighting.twoSided != 0; }
    uint8_t GetCullOrientation() const override { return raster.cullOrientation; }
    bool IsBackfaceCulling() const override { return raster.cullingOff == 0; }
    float GetLineDepthFactor() const override { return shading.lighting.lineDepthFactor; }
    void GetSpecular(float* exponent, float* strength) const override;
    bool IsFogEnabled() const override { return shading.lighting.fogOn != 0; }
    const float* GetFogColor() const override { return shading.lighting.fogColor; }
    const float* GetToneTriple() const override { return shading.lighting.toneTriple; }
    float GetFogDensity() const override { return shading.lighting.fogDensity; }
    const float* GetAmbientLight() const override { return shading.lighting.ambient; }
    const float* GetAmbientReflectance() const override { return shading.lighting.ambientReflectance; }
    const float* GetEmissiveColor() const override { return shading.lighting.emissive; }
    const float* GetSpecularColor() const override { return shading.lighting.specular; }
    const float* GetViewDirection() const override { return transformState.viewDirection; }
    uint32_t LightCount() const { return shading.lights.count; }
    // Light i, null at or past the count.
    RenderLight* Light(int32_t i) const;

    // Vertex shading (RenderContextShading.cpp). The lit colour of vertex
    // v with normal N and material colour m: ambient, diffuse and the
    // rational specular term of every light that is on, clamped per
    // channel to [kShadeChannelLow, kShadeChannelHigh], then the depth cue.
    void ShadeVertex(float* out, int32_t vertex, const float* normal, const float* material);
    // The scalar light of a shading point for the ramp and toon kinds,
    // clamped to [1/128, kShadeChannelHigh]; every directional light
    // counts, on or off.
    float ComputeIntensity(int32_t point, const float* normal);

    // Vertex arrays and snapshots (RenderContextVertices.cpp); textures and
    // the texture cache (RenderContextTextures.cpp); picking
    // (RenderContextPicking.cpp), drawing (RenderContextDraw.cpp) and
    // accumulation (RenderContextAccum.cpp).
    bool ReserveVertices(int32_t vertices, int32_t normals, int32_t colours, int32_t texCoords) override;
    void SaveState(VertexArrayStore** slot) override;
    void RestoreState(VertexArrayStore* snapshot) override;
    void FreeState(VertexArrayStore** slot) override;
    int32_t ResetVertexFloats() override;
    void SetVertexSource(const float* data, int32_t stride, int32_t count) override;
    void SetNormalSource(const float* data, int32_t stride, int32_t count) override;
    void SetViewDirection(const float* direction) override;
    void SetColorSource(const float* data, int32_t stride, int32_t count) override;
    void SetTexCoordSource(const float* data, int32_t stride, int32_t count) override;
    const ImageDescriptor* GetTexture() const override { return textures.texture; }
    bool SetTexture(const ImageDescriptor* image, uint32_t id, uint32_t flags, int32_t slot) override;
    uint32_t GetTextureId() const override { return textures.textureId; }
    bool IsTextureCached(uint32_t id) override;
    bool ReleaseCachedTexture(uint32_t id) override;
    bool ReleaseAllCachedTextures() override;
    int32_t GetVertexCount() const override { return vertexArrays.vertexSource.count; }
    uint64_t GetPickIds() const override;
    void SetPickIds(uint32_t first, uint32_t second) override;
    bool ClearHits() override;
    int32_t GetHitCount() const override;
    const HitRecord* SortHits(bool sort) override;
    void SetAllHits(uint8_t on) override;
    void SetFaceIndexBase(int32_t base) override { faces.faceIndexBase = base; }
    int32_t GetFaceIndexBase() const override { return faces.faceIndexBase; }
    bool BeginFaces(int32_t count) override;
    const BitSet* GetFaceCullBits() const override { return &faces.faceCullBits; }
    int32_t ClassifyTriangleFacing(const uint32_t* indices, int32_t count) override;
    int32_t IsRectVisible(const PortRect* rect, float depth, int32_t test, int32_t level) override;
    float ReciprocalScaledDepth(float z) const override;
    bool ProjectBox34(const Transform34& transform, const Vec3& scale, const Vec3& offset, const Vec3& boxMin,
                      const Vec3& boxMax, ScreenBox* out) override;
    bool ProjectBox(const Matrix4& matrix, const Vec3& scale, const Vec3& offset, const Vec3& boxMin,
                    const Vec3& boxMax, ScreenBox* out) override;
    bool CreateAccumBuffer() override;
    bool ClearAccumBuffer() override;
    void FreeAccumBuffer() override;
    bool AccumulateFrame(float weight) override;
    bool ResolveAccumBuffer(float totalWeight) override;
    std::array<float, 3> GetSampleOffset(int32_t sample) const override;
    float GetSampleWeight(int32_t sample) const override;
    const float* GetSampleShift() const override { return buffers.sampleShift; }
    void SetSampleShift(const float* shift) override;
    void SetSampleFilter(int32_t filter) override { buffers.sampleFilter = filter; }
    int32_t GetSampleFilter() const override { return buffers.sampleFilter; }
    bool CreateTwoLayerDepth() override;
    bool ClearTwoLayerDepth() override;
    void FreeTwoLayerDepth() override;
    const ImageDescriptor* GetTwoLayerDepth() const override { return buffers.twoLayerDepthDesc; }

    // Draw operations (RenderContextDraw.cpp).
    bool DrawPolygonIndexed(const uint32_t* indices, const uint32_t* cornersB, const uint32_t* cornersA, int32_t n,
                            const float* colour) override;
    bool DrawPolygon(const uint32_t* indices, int32_t n, const float* colour) override;
    bool DrawTriangleListIndexed(const uint32_t* indices, const uint32_t* cornersB, const uint32_t* cornersA,
                                 int32_t count, const float* colour) override;
    bool DrawTriangleList(const uint32_t* indices, int32_t count, const float* colour) override;
    bool DrawQuadListIndexed(const uint32_t* indices, const uint32_t* cornersB, const uint32_t* cornersA, int32_t count,
                             const float* colour) override;
    bool DrawQuadList(const uint32_t* indices, int32_t count, const float* colour) override;
    bool DrawTriangleStripIndexed(const uint32_t* indices, const uint32_t* cornersB, const uint32_t* cornersA,
                                  int32_t count, const float* colour) override;
    bool DrawTriangleStrip(const uint32_t* indices, int32_t count, const float* colour) override;
    bool DrawQuadStripIndexed(const uint32_t* indices, const uint32_t* cornersB, const uint32_t* cornersA,
                              int32_t count, const float* colour) override;
    bool DrawQuadStrip(const uint32_t* indices, int32_t count, const float* colour) override;
    bool DrawTriangleFanIndexed(const uint32_t* indices, const uint32_t* cornersB, const uint32_t* cornersA,
                                int32_t count, const float* colour) override;
    bool DrawTriangleFan(const uint32_t* indices, int32_t count, const float* colour) override;
    bool DrawPointsIndexed(const uint32_t* indices, const uint32_t* cornersB, const uint32_t* cornersA, int32_t n,
                           const float* colour) override;
    bool DrawPoints(const uint32_t* indices, int32_t n, const float* colour) override;
    bool DrawLineStripIndexed(const uint32_t* indices, const uint32_t* cornersB, const uint32_t* cornersA, int32_t n,
                              const float* colour) override;
    bool DrawLineStrip(const uint32_t* indices, int32_t n, const float* colour) override;
    bool DrawLinesIndexed(const uint32_t* indices, const uint32_t* cornersB, const uint32_t* cornersA, int32_t n,
                          const float* colour) override;
    bool DrawLines(const uint32_t* indices, int32_t n, const float* colour) override;
    void SetFaceNormals(const float* normals) override;
    void SetCornerIndicesA(const uint32_t* indices) override { vertexArrays.cornerIndicesA = indices; }
    void SetCornerIndicesB(const uint32_t* indices) override { vertexArrays.cornerIndicesB = indices; }
    void DrawScreenLine(float x0, float y0, float x1, float y1, uint32_t colour, float level) override;
    void DrawScreenLineRGB(float x0, float y0, float x1, float y1, const float* colour, float level) override;
    void DrawScreenPoint(float x, float y, uint32_t colour, float level) override;
    void DrawScreenPointRGB(float x, float y, const float* colour, float level) override;
    DibImage* GetFrameImage() const override { return buffers.frameImage; }

    // Operations of the context only.
    // The main line rasteriser's pick callback (context: the render
    // context): appends the hit (id, the second pick identifier, the
    // depth's low 32 bits, x, y); dropped when the list cannot grow.
    static void RecordLineHit(uint32_t id, int64_t depth, int32_t x, int32_t y, void* context);
    const float* GetVertexSource() const { return vertexArrays.vertexSource.data; }
    void* GetDepthBufferBlock() const { return buffers.depthBlock; }
    int32_t PurgeTextures(uint32_t age);
    SortedIdTable* GetTextureCache() const { return textures.textureCache; }
    bool SetTextureCache(SortedIdTable* cache);
    void ReleaseTextureCache();

    // Colour cache of the ramp display mode.
    ColorCacheEntry* LookupColorCache(const float* colour, uint32_t key) {
        return shading.colorCache.Lookup(colour, key);
    }
    void ClearColorCache() { shading.colorCache.Clear(); }

    // The eight polygon rasterisers in re-choose order.
    std::array<SpanRasterizer*, kPolygonRasterizerCount> PolygonRasterizers();
    // The three that sample the colour texture.
    std::array<RasterContext*, 3> TexturedRasterizers();
    // Every polygon rasteriser chooses its spans again.
    void RechooseAll();

    // The stages of UpdateStage by name: each brings one part of the
    // rasterisers' state up to date from the context.
    void UpdateTargets();      // 0: the colour target, and the texture rasteriser's second one
    void UpdateDepthBuffer();  // 1: the depth buffer (spans chosen again when it came or went)
    void UpdateClipRect();     // 2: the clip rectangle
    void ChooseSpans();        // 3: RechooseAll once a colour target is valid
    void UpdateLineMode();     // 4: the line loop mode
    void UpdateRasterisers();  // 0 to 3
    // The modes of SyncPipelines by name: the whole copied state, the
    // culling, or the pipeline vector (stored first).
    void SyncPipelineState() { SyncPipelines(PipelineVector(), kCopyAll); }
    void SyncCulling() { SyncPipelines(PipelineVector(), kCopyCulling); }
    void SyncPipelineVector(std::array<float, 3> vector) { SyncPipelines(vector, kCopyVector); }

    int32_t refCount = 0;

    // The context's state, a record per concern. The names inside the
    // records are the context's member names.

    // Transform: viewport, depth mapping, axis normalisation, near
    // clipping, the view direction and the box projection's scratch.
    struct TransformState {
        uint8_t nearClipping = 0;
        float viewportScale[3] = {1.0f, 1.0f, 1.0f};
        float viewportOffset[3] = {};
        float viewportZoom = 1.0f;
        float depthScale = 0.125f;
        float depthScaleInv = 8.0f;
        float depthLimit = 16.0f;
        float depthUnit = 1.0f;
        float axisLengths[3] = {1.0f, 1.0f, 1.0f};
        float axisReciprocals[3] = {1.0f, 1.0f, 1.0f};
        uint8_t nonUniform = 0;
        uint8_t parallelProjection = 0;
        float storedTransform[12] = {};
        uint8_t storedTransformFlag = 0;
        float viewDirection[3] = {};
        float pipelineVector[3] = {};
        float reflectionDepth = 0.0f;
        float boxCorners[8][3] = {};
        float boxOut1[8][3] = {};
        float boxOut2[8][3] = {};
        float boxFloats[8] = {};  // the box projection's float output
    };

    // Lights and material: the lighting parameters, the lights, their
    // response tables, the default vertex colour and the ramp colour cache.
    struct ShadingState {
        LightingParameters lighting;
        GrowArray lights;  // RenderLight elements
        LightTableSet lightTables;
        float defaultColor[3] = {0.5f, 0.5f, 0.5f};
        ColorCache colorCache;
        // ShadeVertex calls since the context was made (statistics).
        uint32_t shadeVertexCalls = 0;
    };

    // Raster state: the master copy the rasterisers and pipelines get.
    struct RasterSettings {
        int32_t displayMode = 0;
        int32_t softwareKind = 0;
        uint32_t rasterFlags = kRasterFlagsDefault;
        uint8_t lineLoopMode = 1;
        uint8_t depthEnabled = 1;
        uint8_t exactDepthClear = 0;
        float opacity = 1.0f;
        uint8_t cullOrientation = 1;
        uint8_t cullingOff = 0;
        int32_t depthBase = 0;
        int32_t lineDepthBias = 0;
        int32_t depthBias = 0;
        int32_t depthStep = 1 << 27;
        int32_t depthWrap = 1 << 30;
        int32_t stageDepth = -1;  // colour-texture depth (-1: none) of the last span choice
        DrawPipeline* activeDirect = nullptr;
        DrawPipeline* activeClipping = nullptr;
    };

    // Buffers: the targets and clip rectangle, the depth block, the
    // accumulation and two-layer depth buffers, the frame image.
    struct Buffers {
        ImageDescriptor colorTarget;
        ImageDescriptor depthTarget;
        ImageDescriptor secondaryTarget;
        int32_t* depthPixels = nullptr;
        PortRect clipRect;
        float background[3] = {0.75f, 0.75f, 0.75f};
        uint32_t frameCounter = 0;
        DibImage* frameImage = nullptr;
        void* depthBlock = nullptr;
        uint32_t depthBlockArea = 0;
        uint32_t depthBlockCapacity = 0;
        GrowArray accumBuffer;  // u16, four channels a pixel
        DibImage* accumImage = nullptr;
        float sampleShift[3] = {};
        float accumWeight = 0.0f;
        int32_t sampleFilter = 0;
        GrowArray twoLayerDepth;  // u32, two a pixel
        ImageDescriptor* twoLayerDepthDesc = nullptr;
    };

    // Presentation: the frame's device context and lock, and DirectDraw
    // (RenderContextDirectDraw.cpp).
    struct Presentation {
        int32_t outputOrigin[2] = {};
        int32_t lockCount = 0;
        HDC frameDC = nullptr;
        int32_t frameDCCount = 0;
        HMODULE directDrawModule = nullptr;
        IDirectDraw* directDraw = nullptr;
        IDirectDrawSurface* primarySurface = nullptr;
        IDirectDrawSurface* backBuffer = nullptr;
        IDirectDrawClipper* clipper = nullptr;
        // The last DirectDraw set-up failed: requests for it get the DIB.
        uint8_t directDrawFailed = 0;
    };

    // Textures: the bound colour texture, bump map and shade table, their
    // chains, the texture cache and the texture scale and offset.
    struct TextureState {
        SortedIdTable* textureCache = nullptr;
        float texScale[2] = {1.0f, 1.0f};
        float texOffset[2] = {};
        ImageDescriptor bumpSource;
        ImageDescriptor bumpSlopes;
        void* textureEntry = nullptr;
        const ImageDescriptor* texture = nullptr;
        int32_t textureLevel = -2;
        const ImageDescriptor* bumpTexture = nullptr;
        DibImage* shadeImage = nullptr;
        uint32_t textureId = 0;
        // The context's own copy of the bound colour texture (texture points
        // here), and the bump chain and shade table it has bound.
        ImageDescriptor ownTexture;
        MipChain* bumpEntry = nullptr;
        ImageDescriptor shadeTable;
        uint8_t shadeTableBound = 0;
    };

    // Vertex arrays: the client sources, the store whose arrays are bound,
    // and the corner index lists.
    struct VertexArrays {
        VertexSource vertexSource;
        VertexSource normalSource;
        VertexSource colorSource;
        VertexSource texCoordSource;
        BoundArrays boundArrays;
        const uint32_t* cornerIndicesA = nullptr;
        const uint32_t* cornerIndicesB = nullptr;
        VertexArrayStore embeddedStore;
        VertexArrayStore* currentStore = &embeddedStore;
        // The store's float array as last bound (boundArrays has the others).
        float* boundFloats = nullptr;
        uint32_t boundFloatCount = 0;
        // Cleared by a failed reservation, whose arrays may be sized for fewer
        // vertices than are bound: the draw operations then draw nothing until
        // the next transform succeeds.
        uint8_t arraysReady = 1;
    };

    // Picking and culling of faces: one cull bit a face, and the face
    // index base that hits carry.
    struct FaceState {
        BitSet faceCullBits;
        int32_t faceIndexBase = 0;
    };

    // Pair p (1 to 10) is pipelines[p - 1].
    struct PipelinePair {
        DirectPipeline direct;
        ClippingPipeline clipping;
    };

    // The rasterisers and pipelines, built in declaration order and
    // destroyed in the reverse order.
    struct Drawers {
        SpanRasterizer flatRasterizer;
        GouraudSpanRasterizer gouraudRasterizer;
        RampSpanRasterizer rampRasterizer;
        ToonSpanRasterizer toonRasterizer;
        TrueColorTextureRasterizer trueColorRasterizer;
        TextureRasterizer textureRasterizer;
        ShadedTextureRasterizer shadedRasterizer;
        SpanRecorder spanRecorder;
        LineRasterizer lineRasterizer;
        SmoothLineRasterizer smoothLineRasterizer;
        // The edge drawer the preview draws through; its renderer is this
        // context.
        ViewLineDrawer edgeDrawer;
        PipelinePair pipelines[kPipelinePairCount];
    };

    TransformState transformState;
    ShadingState shading;
    RasterSettings raster;
    Buffers buffers;
    Presentation present;
    TextureState textures;
    VertexArrays vertexArrays;
    FaceState faces;
    Drawers drawers;

    // Vertex arrays and the vertex transform (RenderContextVertices.cpp,
    // RenderContextTransform.cpp).
    // Transforms points through the coefficients of matrix, scale and
    // offset: eye-space positions ((X, Y, W) in perspective, (X, Y, Z) in
    // parallel projection), projected positions (x, y, 1/depth) and
    // kUnshadedFloat for each of the n points; the source advances by stride
    // floats, the eye output by one entry, or not at all with
    // keepLastEyeOnly. True when every depth is at or beyond the near
    // distance.
    bool TransformVertices(const Matrix4& matrix, const Vec3& scale, const Vec3& offset, const float* source,
                           int32_t stride, float* eye, float* projected, float* floats, int32_t n,
                           bool keepLastEyeOnly) const;
    // The per-shading-point float of a point not yet shaded.
    static constexpr float kUnshadedFloat = -88.0f;

    // DirectDraw presentation (RenderContextDirectDraw.cpp).
    bool OpenDirectDraw(HWND window, bool reopen);
    void CloseDirectDraw();
    bool CreateBackBuffer(int32_t width, int32_t height);
    // Null: no clipper (true).
    bool AttachClipper(HWND window);
    // Detaches the clipper from the primary surface, releases clipper and
    // back buffer; the object and the primary surface stay.
    void ReleaseSurfaces();
    void RestoreLostSurfaces();

    // Vertex shading and shade coordinates (RenderContextShading.cpp,
    // RenderContextLightTransform.cpp, RenderContextShadeCoords.cpp).
    // Axis lengths of matrix's columns 0 to 2 (rows 0 to 2) into
    // axisLengths, their reciprocals and the non-uniform flag; out is the
    // matrix with those columns and translation elements 12, 13, 14 divided
    // by the lengths. out may be matrix.
    void NormalizeMatrixAxes(const Matrix4& matrix, Matrix4& out);
    // The same on the rows of the 3x3 part; the translation is multiplied
    // by the reciprocal lengths. out may be transform.
    void NormalizeTransform34Axes(const Transform34& transform, Transform34& out);

private:
    // The lights' object directions and positions from a normalised
    // world-to-object transform (rows r0, r1, r2 and the translation).
    void TransformLights(const float* r0, const float* r1, const float* r2, const float* translation);
    void StoreViewDirection(float x, float y, float z, bool negate);

    // V (scale) and W (offset) of a transform: the given ones with the
    // viewport bases, the sample shift, the zoom (x and y) and the depth
    // scale folded in. True when m projects without perspective.
    bool ViewportCoefficients(const Matrix4& m, const Vec3& scale, const Vec3& offset, float zoom, Vec3& v,
                              Vec3& w) const;
    // Frees the arrays a snapshot holds. When they are still the bound ones
    // (no reservation since the SaveState that moved them out), the
    // pipelines first take the current store's arrays, and nothing is drawn
    // until a transform succeeds.
    void FreeSnapshotArrays(VertexArrayStore& snapshot);
    // Binds the current store's arrays, and hands them to every pipeline
    // when one of them moved.
    void BindStoreArrays();
    // The pipeline of the current mode that a draw operation uses (the
    // clipping one while nearClipping is set), null while the arrays are
    // not ready.
    DrawPipeline* DrawingPipeline();
    std::array<float, 3> PipelineVector() const {
        return {transformState.pipelineVector[0], transformState.pipelineVector[1], transformState.pipelineVector[2]};
    }
    // Pair number (1 to 10) of a display mode (-1: the current one).
    int32_t PairOfMode(int32_t mode) const;
    // Whether a colour texture is bound (texture-coordinate source and a
    // valid slot-0 texture).
    bool HasColorTexture() const;
    void BindPipelines();
    // The depth offsets into every rasteriser.
    void HandOnDepthOffsets();
    // The construction once the first light is had.
    void FinishConstruction();
    // Effective ambient from its three parts.
    void UpdateEffectiveAmbient();
    // The texture scales and offsets into the textured and line rasterisers.
    void HandOnTextureOffset();

    // Texture binding and the texture cache (RenderContextTextures.cpp).
    void BindColorTexture(const ImageDescriptor* image, uint32_t id, uint32_t flags);
    void BindBumpMap(const ImageDescriptor* image, uint32_t id, uint32_t flags);
    void BindShadeTable(const ImageDescriptor* image);
    // The chain a colour image is drawn through (null: none): cached, or
    // new (held by nobody yet when it could not be cached).
    MipChain* ColorChainFor(const ImageDescriptor& image, uint32_t id, uint32_t flags);
    // The bump chain of a height image, made or refreshed; null when the
    // heights cannot be copied.
    MipChain* BumpChainFor(const ImageDescriptor& image, uint32_t id, uint32_t flags);
    // Clears bumpSlopes, detaches the shade-table rasteriser's bump map and
    // lets the bump chain go (no span choice).
    void ClearBumpMap();
    // The display mode's share of the textures: the Gouraud rasteriser's
    // texture and the line rasteriser's.
    void ApplyModeTextures();
    // Lets go of the chains this context has bound.
    void DropTextureHolds();
    // Releases every record of the texture cache, whatever its age.
    void ReleaseEveryCachedTexture();

    // Frame buffer, clears and presentation (RenderContextFrame.cpp).
    // The background as a 16- or 32-bit pixel of the current target.
    uint32_t BackgroundPixel() const;
    // rect x the zoom (null: the frame), cut to the clip rectangle.
    PortRect ZoomedRectInClip(const PortRect* rect) const;
    void FillDepth(const PortRect& rect);
    void AdvanceDepthBase();
    // Gives the back buffer up for a DIB of the same size and depth; false
    // when that cannot be made.
    bool GiveUpDirectDraw();
    // The 32-, 24- or 16-bit image that accumulation reads and resolves
    // write (RenderContextAccum.cpp): the locked frame, or accumImage;
    // null without one. locked tells whether UnlockFrame is owed.
    const ImageDescriptor* AccumImageFor(bool reading, bool* locked);
};
