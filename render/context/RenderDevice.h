// RenderDevice: the engine's immediate-mode rendering interface. Scene code
// reaches the active device through the renderer pointer of the render
// state (RenderState::renderer) and sets transforms, lights, textures and
// raster state through it, draws primitives into a frame buffer and shows
// the frame in a window. RenderContext (RenderContext.h) is the one
// implementation, the software renderer.
//
// Colours and vectors are three floats; rectangles are (left, top, right,
// bottom) with right and bottom exclusive. Statuses are 0 for success and
// small negative codes.
#pragma once

#include <array>
#include <cstdint>

#include "engine/port/ImageDescriptor.h"
#include "engine/port/PortRect.h"
#include "engine/scene/PreviewRenderer.h"
#include "platform/win32/Win32Types.h"

class DibImage;
class DrawPipeline;
class LineRasterizer;
class VertexArrayStore;
struct HitRecord;
struct BitSet;
struct Matrix4;
struct ScreenBox;
struct Transform34;
struct Vec3;

// The four-character kind code of the software renderer.
inline constexpr uint32_t kSoftwareRendererKind = 0x736F6674;  // 'soft'

struct EmptyPair {
    int32_t words[2] = {};
};
struct EmptyTriple {
    int32_t words[3] = {};
};

class RenderDevice : public PreviewRenderer {
public:
    RenderDevice() = default;
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;
    virtual ~RenderDevice() = default;

    // Reference count.
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    virtual int32_t Dispose() = 0;
    virtual int32_t GetRefCount() const = 0;
    virtual bool IsValid() const = 0;
    virtual uint32_t GetKind() const = 0;

    // Surface locks and the frame's device context.
    virtual bool LockSurface() = 0;
    virtual void UnlockSurface() = 0;
    virtual HDC GetFrameDC() = 0;
    virtual void ReleaseFrameDC() = 0;
    virtual bool LockFrame() = 0;
    virtual void UnlockFrame() = 0;

    // Display modes and pipelines.
    virtual bool ValidateDisplayMode() = 0;
    virtual int32_t GetDisplayMode() const = 0;
    virtual void SetDisplayMode(int32_t mode) = 0;
    virtual DrawPipeline* GetDirectPipeline(int32_t mode) = 0;
    virtual DrawPipeline* GetClippingPipeline(int32_t mode) = 0;
    virtual DrawPipeline* GetActivePipeline(int32_t mode) = 0;

    // Depth scale and projection.
    virtual float GetDepthScale() const = 0;
    virtual float GetDepthLimit() const = 0;
    virtual void SetDepthScale(float scale) = 0;
    virtual void SetDepthLimit(float limit) = 0;
    virtual float GetDepthUnit() const = 0;
    virtual void ProjectPoint(const float* point, float* out) = 0;
    virtual void ProjectPointOffset(const float* point, float dx, float dy, float* out) = 0;
    virtual bool SetObjectTransform(const Matrix4& matrix, const Vec3& scale, const Vec3& offset,
                                    bool keepLastEyeOnly) = 0;
    virtual bool SetObjectTransform34(const Transform34& transform, const Vec3& scale, const Vec3& offset,
                                      bool keepLastEyeOnly) = 0;
    virtual const float* GetEyeVertices() const = 0;
    virtual const float* GetScreenVertices() const = 0;
    virtual bool IsParallelProjection() const = 0;
    virtual void SetParallelProjection(uint8_t on) = 0;
    // The lights into the frame of the object that the matrix takes world
    // coordinates into.
    virtual void SetLightTransform(const Matrix4& matrix) = 0;
    virtual void SetLightTransform34(const Transform34& transform) = 0;
    // The view direction from the matrix's row 2 (the 12 floats: (0, 0, 1)
    // turned by their 3x3 part), normalised, negated when asked.
    virtual void SetViewDirectionFromMatrix(const Matrix4& matrix, bool negate) = 0;
    virtual void SetViewDirectionFromTransform34(const Transform34& transform, bool negate) = 0;
    virtual void SetViewportScale(const float* scale) = 0;
    virtual void SetViewportOffset(const float* offset) = 0;
    virtual const float* GetViewportScale() const = 0;
    virtual const float* GetViewportOffset() const = 0;
    virtual void SetViewportZoom(float zoom) = 0;
    virtual float GetViewportZoom() const = 0;
    virtual bool LoadTexCoords() = 0;
    // Shade coordinates of the bound normals (or, with a reflection depth
    // factor, the set-up of reflection coordinates); the matrix is reduced
    // to 12 floats.
    virtual void ComputeShadeCoords(const Matrix4& matrix) = 0;
    virtual bool ComputeShadeCoords34(const Transform34& transform) = 0;

    // Shade table.
    virtual bool BuildShadeTable() = 0;
    virtual bool HasShadeTable() const = 0;
    virtual const ImageDescriptor* GetShadeTableImage() const = 0;
    virtual void FreeShadeTable() = 0;

    // Frame and depth buffers.
    virtual void SetBackgroundColor(float red, float green, float blue) = 0;
    virtual void SetDepthBase(int32_t base) = 0;
    virtual const float* GetBackgroundColor() const = 0;
    virtual int32_t GetDepthBase() const = 0;
    virtual void ClearColor(const PortRect* rect) = 0;
    virtual void ClearDepth(const PortRect* rect) = 0;
    virtual void Clear(const PortRect* rect) = 0;
    virtual bool SetColorTarget(const ImageDescriptor*) { return false; }
    virtual bool SetDepthTargetOrNone(const ImageDescriptor*) { return false; }
    virtual bool SetDepthTarget(const ImageDescriptor*) { return false; }
    virtual bool SetFrameBuffer(int32_t, int32_t, int32_t, HWND, bool) { return false; }
    virtual bool CreateDepthBuffer() { return false; }
    virtual void ReleaseFrameBuffer() {}
    virtual void ReleaseDepthBuffer() {}
    virtual const ImageDescriptor* GetColorTarget() const { return nullptr; }
    virtual const ImageDescriptor* GetDepthTarget() const { return nullptr; }
    virtual bool IsDirectDraw() const { return false; }
    virtual int32_t GetWidth() const { return 0; }
    virtual int32_t GetHeight() const { return 0; }
    virtual int32_t GetDepth() const { return 0; }
    virtual PortRect GetFrameRect() const { return PortRect{0, 0, GetWidth(), GetHeight()}; }
    virtual bool UsesDrawDib() const = 0;
    virtual bool SetUseDrawDib(bool on) = 0;
    virtual void SetOutputOrigin(int32_t x, int32_t y) = 0;
    virtual bool PresentToDC(HDC dc) = 0;
    virtual bool PresentToWindow(HWND window, bool centre) = 0;

    // Raster state and options.
    virtual void SetLineLoopMode(uint8_t on) = 0;
    virtual uint8_t GetLineLoopMode() const = 0;
    virtual void SetDepthBufferEnabled(uint8_t on) = 0;
    virtual uint8_t IsDepthBufferEnabled() const = 0;
    virtual void SetIntOption(int32_t key, int32_t value) = 0;
    virtual int32_t GetIntOption(int32_t key) const = 0;
    virtual void SetFloatOption(int32_t key, float value) = 0;
    virtual float GetFloatOption(int32_t key) const = 0;
    virtual EmptyPair GetEmptyPair() const = 0;
    virtual EmptyTriple GetEmptyTriple() const = 0;
    virtual void SetRasterFlags(uint32_t flags) = 0;
    virtual uint32_t GetRasterFlags() const = 0;
    virtual void ChangeRasterFlag(uint32_t bits, int32_t on) = 0;
    virtual bool TestRasterFlags(uint32_t bits) const = 0;
    virtual void SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    virtual void SetClipRectFrom(const PortRect* rect) = 0;
    virtual void GetClipRect(PortRect* out) const = 0;
    virtual bool IsNearClipping() const = 0;
    virtual void SetNearClipping(uint8_t on) = 0;

    // Light records.
    virtual bool SetLightCount(int32_t count) = 0;
    virtual void ResetLight(int32_t light) = 0;
    virtual void SetLightKind(int32_t light, int32_t type) = 0;
    virtual void SetLightEnabled(int32_t light, int32_t on) = 0;
    virtual void SetLightDirection(int32_t light, const float* direction) = 0;
    virtual void SetLightColor(int32_t light, const float* colour) = 0;
    virtual void SetLightSpecular(int32_t light, const float* colour) = 0;
    virtual void SetLightPosition(int32_t light, const float* position) = 0;
    virtual void SetLightAttenuation(int32_t light, int32_t mode) = 0;
    virtual void SetLightRange(int32_t light, float start, float end) = 0;
    virtual void SetLightSpotCone(int32_t light, float outer, float inner) = 0;
    virtual int32_t GetLightCount() const = 0;
    // The current shading model's colour function on the corners; the
    // shaded colours, three floats per shading point.
    virtual void ShadeVertices(const uint32_t* indices, int32_t n, const float* colour) = 0;
    virtual const float* GetShadedColors() const = 0;
    // The per-shading-point floats exist.
    virtual bool HasShadingCache() const = 0;

    // Propagation of the raster state: stage 0 the targets, 1 the depth
    // buffer, 2 the clip rectangle, 3 the span choice, 4 the line mode;
    // mode kCopyAll, kCopyCulling or kCopyVector of the pipelines' copy.
    virtual void UpdateStage(int32_t stage) = 0;
    virtual void SyncPipelines(std::array<float, 3> vector, int32_t mode) = 0;
    virtual LineRasterizer* GetLineRasterizer() = 0;
    // The preview's view of the line rasteriser and the context's one edge
    // drawer.
    virtual PreviewLines* GetPreviewLines() = 0;
    virtual PreviewEdgeDrawer* GetEdgeDrawer() = 0;

    // Vertex arrays and state snapshots.
    // A snapshot slot is the address of a store pointer, null the first
    // time; the snapshot belongs to the caller until FreeState.
    virtual bool ReserveVertices(int32_t vertices, int32_t normals, int32_t colours, int32_t texCoords) = 0;
    virtual void SaveState(VertexArrayStore** slot) = 0;
    virtual void RestoreState(VertexArrayStore* snapshot) = 0;
    virtual void FreeState(VertexArrayStore** slot) = 0;
    virtual int32_t ResetVertexFloats() = 0;
    virtual void SetVertexSource(const float* data, int32_t stride, int32_t count) = 0;
    virtual void SetNormalSource(const float* data, int32_t stride, int32_t count) = 0;
    virtual void SetViewDirection(const float* direction) = 0;
    virtual void SetColorSource(const float* data, int32_t stride, int32_t count) = 0;
    virtual void SetTexCoordSource(const float* data, int32_t stride, int32_t count) = 0;

    // Textures and their options.
    virtual void SetTextureScale(float su, float sv) = 0;
    virtual void SetTextureOffset(float ou, float ov) = 0;
    virtual const ImageDescriptor* GetTexture() const = 0;
    virtual bool SetTexture(const ImageDescriptor* image, uint32_t id, uint32_t flags, int32_t slot) = 0;
    virtual uint32_t GetTextureId() const = 0;
    virtual bool IsTextureCached(uint32_t id) = 0;
    virtual bool ReleaseCachedTexture(uint32_t id) = 0;
    virtual bool ReleaseAllCachedTextures() = 0;
    virtual void SetTextureClamp(uint8_t on) = 0;
    virtual uint8_t GetTextureClamp() const = 0;
    virtual void SetBilinearFiltering(uint8_t on) = 0;
    virtual uint8_t GetBilinearFiltering() const = 0;
    virtual void SetPerspectiveCorrection(uint8_t on) = 0;
    virtual uint8_t GetPerspectiveCorrection() const = 0;
    virtual void SetOpacity(float opacity) = 0;
    virtual void SetSecondaryColorTarget(const ImageDescriptor* descriptor) = 0;

    // Culling and lighting parameters.
    virtual void SetCullOrientation(uint8_t orientation) = 0;
    virtual void SetBackfaceCulling(uint8_t on) = 0;
    virtual void SetLineDepthBias(float factor, int32_t shift) = 0;
    virtual void SetShadingModel(int32_t model) = 0;
    virtual void SetTwoSidedLighting(uint8_t on) = 0;
    virtual void SetAmbientLight(const float* colour) = 0;
    virtual void SetDefaultVertexColor(const float* colour) = 0;
    virtual void SetAmbientReflectance(const float* colour) = 0;
    virtual void SetEmissiveColor(const float* colour) = 0;
    virtual void SetSpecularColor(const float* colour) = 0;
    virtual void SetSpecular(float exponent, float strength) = 0;
    virtual void SetFogMode(int32_t mode) = 0;
    virtual void SetFogEnabled(uint8_t on) = 0;
    virtual void SetFogColor(const float* colour) = 0;
    virtual void SetToneTriple(const float* values) = 0;
    virtual void SetFogDensity(float density) = 0;
    virtual void SetFogRange(float start, float end) = 0;
    virtual float GetOpacity() const = 0;
    virtual int32_t GetVertexCount() const = 0;
    virtual int32_t GetShadingModel() const = 0;
    virtual bool IsTwoSidedLighting() const = 0;
    virtual uint8_t GetCullOrientation() const = 0;
    virtual bool IsBackfaceCulling() const = 0;
    virtual float GetLineDepthFactor() const = 0;
    virtual void GetSpecular(float* exponent, float* strength) const = 0;
    virtual bool IsFogEnabled() const = 0;
    virtual const float* GetFogColor() const = 0;
    virtual const float* GetToneTriple() const = 0;
    virtual float GetFogDensity() const = 0;
    virtual const float* GetAmbientLight() const = 0;
    virtual const float* GetAmbientReflectance() const = 0;
    virtual const float* GetEmissiveColor() const = 0;
    virtual const float* GetSpecularColor() const = 0;
    virtual const float* GetViewDirection() const = 0;

    // Picking.
    // The two identifiers as one value, the first in the low half.
    virtual uint64_t GetPickIds() const = 0;
    virtual void SetPickIds(uint32_t first, uint32_t second) = 0;
    virtual bool ClearHits() = 0;
    virtual int32_t GetHitCount() const = 0;
    // The first hit record (null for an empty list), with sort set after
    // ordering the list from the farthest hit to the nearest.
    virtual const HitRecord* SortHits(bool sort) = 0;
    virtual void SetAllHits(uint8_t on) = 0;

    // Face culling.
    virtual void SetFaceIndexBase(int32_t base) = 0;
    virtual int32_t GetFaceIndexBase() const = 0;
    virtual bool BeginFaces(int32_t count) = 0;
    virtual const BitSet* GetFaceCullBits() const = 0;
    virtual int32_t ClassifyTriangleFacing(const uint32_t* indices, int32_t count) = 0;

    // Visibility and box projection.
    virtual int32_t IsRectVisible(const PortRect* rect, float depth, int32_t test, int32_t level) = 0;
    virtual float ReciprocalScaledDepth(float z) const = 0;
    virtual bool ProjectBox34(const Transform34& transform, const Vec3& scale, const Vec3& offset, const Vec3& boxMin,
                              const Vec3& boxMax, ScreenBox* out) = 0;
    virtual bool ProjectBox(const Matrix4& matrix, const Vec3& scale, const Vec3& offset, const Vec3& boxMin,
                            const Vec3& boxMax, ScreenBox* out) = 0;

    // Multi-sample frames.
    virtual bool CreateAccumBuffer() = 0;
    virtual bool ClearAccumBuffer() = 0;
    virtual void FreeAccumBuffer() = 0;
    virtual bool AccumulateFrame(float weight) = 0;
    // totalWeight 0: the sum of the weights accumulated.
    virtual bool ResolveAccumBuffer(float totalWeight) = 0;
    // The sub-pixel offset (x, y, 0) of a sample.
    virtual std::array<float, 3> GetSampleOffset(int32_t sample) const = 0;
    virtual float GetSampleWeight(int32_t sample) const = 0;
    virtual const float* GetSampleShift() const = 0;
    virtual void SetSampleShift(const float* shift) = 0;
    virtual void SetSampleFilter(int32_t filter) = 0;
    virtual int32_t GetSampleFilter() const = 0;

    // Two-layer depth buffer of the span recorder.
    virtual bool CreateTwoLayerDepth() = 0;
    // Makes the buffer when needed and zeroes it; false when it cannot be
    // had.
    virtual bool ClearTwoLayerDepth() = 0;
    virtual void FreeTwoLayerDepth() = 0;
    virtual const ImageDescriptor* GetTwoLayerDepth() const = 0;

    // Draw operations through the active pipeline. An indexed form takes
    // the corner shading indices (B) and corner texture indices (A) for
    // the one call.
    virtual bool DrawPolygonIndexed(const uint32_t* indices, const uint32_t* cornersB, const uint32_t* cornersA,
                                    int32_t n, const float* colour) = 0;
    virtual bool DrawPolygon(const uint32_t* indices, int32_t n, const float* colour) = 0;
    virtual bool DrawTriangleListIndexed(const uint32_t* indices, const uint32_t* cornersB, const uint32_t* cornersA,
                                         int32_t count, const float* colour) = 0;
    virtual bool DrawTriangleList(const uint32_t* indices, int32_t count, const float* colour) = 0;
    virtual bool DrawQuadListIndexed(const uint32_t* indices, const uint32_t* cornersB, const uint32_t* cornersA,
                                     int32_t count, const float* colour) = 0;
    virtual bool DrawQuadList(const uint32_t* indices, int32_t count, const float* colour) = 0;
    virtual bool DrawTriangleStripIndexed(const uint32_t* indices, const uint32_t* cornersB, const uint32_t* cornersA,
                                          int32_t count, const float* colour) = 0;
    virtual bool DrawTriangleStrip(const uint32_t* indices, int32_t count, const float* colour) = 0;
    virtual bool DrawQuadStripIndexed(const uint32_t* indices, const uint32_t* cornersB, const uint32_t* cornersA,
                                      int32_t count, const float* colour) = 0;
    virtual bool DrawQuadStrip(const uint32_t* indices, int32_t count, const float* colour) = 0;
    virtual bool DrawTriangleFanIndexed(const uint32_t* indices, const uint32_t* cornersB, const uint32_t* cornersA,
                                        int32_t count, const float* colour) = 0;
    virtual bool DrawTriangleFan(const uint32_t* indices, int32_t count, const float* colour) = 0;
    virtual bool DrawPointsIndexed(const uint32_t* indices, const uint32_t* cornersB, const uint32_t* cornersA,
                                   int32_t n, const float* colour) = 0;
    virtual bool DrawPoints(const uint32_t* indices, int32_t n, const float* colour) = 0;
    virtual bool DrawLineStripIndexed(const uint32_t* indices, const uint32_t* cornersB, const uint32_t* cornersA,
                                      int32_t n, const float* colour) = 0;
    virtual bool DrawLineStrip(const uint32_t* indices, int32_t n, const float* colour) = 0;
    virtual bool DrawLinesIndexed(const uint32_t* indices, const uint32_t* cornersB, const uint32_t* cornersA,
                                  int32_t n, const float* colour) = 0;
    virtual bool DrawLines(const uint32_t* indices, int32_t n, const float* colour) = 0;
    virtual void SetFaceNormals(const float* normals) = 0;
    virtual void SetCornerIndicesA(const uint32_t* indices) = 0;
    virtual void SetCornerIndicesB(const uint32_t* indices) = 0;

    // Screen lines and points without depth: packed 0x00RRGGBB or three
    // floats, at level shade levels.
    virtual void DrawScreenLine(float x0, float y0, float x1, float y1, uint32_t colour, float level) = 0;
    virtual void DrawScreenLineRGB(float x0, float y0, float x1, float y1, const float* colour, float level) = 0;
    virtual void DrawScreenPoint(float x, float y, uint32_t colour, float level) = 0;
    virtual void DrawScreenPointRGB(float x, float y, const float* colour, float level) = 0;
    virtual DibImage* GetFrameImage() const = 0;
};
