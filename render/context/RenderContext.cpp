/*
 * Builds and tears down the render context, wires its rasterisers into ten pipeline pairs and
 * selects the pair for a display mode. Construction first sets up arrays and pipelines, then
 * applies the default state through the ordinary setters. A display mode maps to a pair number,
 * and near clipping decides between the pair's direct and clipping pipeline. The rasterisers are
 * shared between pipelines, so state handed to one of them shows in every pipeline bound to it.
 * Lifetime follows a reference count that starts at 1 once construction completes.
 */
#include "render/context/RenderContext.h"

#include "engine/port/PortMemory.h"
#include "render/context/SortedIdTable.h"
#include "render/image/DibImage.h"
#include "render/raster/SpanFamilies.h"

namespace {

// Pair (1 to 10) of each draw mode; other values use pair 2.
constexpr int32_t kPairOfMode[kDrawModeCount] = {2, 3, 4, 1, 7, 2, 7, 5, 6, 10, 8, 9, 9, 10};

}  // namespace

// Being noexcept, a null result makes the new expression yield null without running the
// constructor, so creators have to test for it.
void* RenderContext::operator new(size_t bytes) noexcept { return PortNewBlock(static_cast<int32_t>(bytes), 1); }

void RenderContext::operator delete(void* block) noexcept { PortDisposeBlock(block); }

RenderContext::RenderContext() {
    // The rasterisers and pipelines are built by now, in declaration order.
    RegisterSpanFamilies();
    drawers.edgeDrawer.renderContext = this;
    buffers.accumBuffer.Init(static_cast<int32_t>(sizeof(uint16_t)), 0, 0, 0, 1);
    buffers.twoLayerDepth.Init(static_cast<int32_t>(sizeof(uint32_t)), 0, 0, 0, 1);
    shading.lights.Init(static_cast<int32_t>(sizeof(RenderLight)), 0, 0, 0, 1);
    SetDitherTable(0);
    BindPipelines();
    SyncCulling();
    raster.cullOrientation = 1;
    SyncCulling();
    drawers.textureRasterizer.perspective = 1;
    drawers.trueColorRasterizer.perspective = 1;
    drawers.shadedRasterizer.perspective = 1;
    // Without its first light the context stays unusable (count 0).
    if (!shading.lights.SetCount(1)) return;
    Light(0)->Reset();
    FinishConstruction();
}

void RenderContext::FinishConstruction() {
    // Comes before SetShadingModel because the reset also nulls the colour and intensity
    // functions, which that call installs.
    shading.lighting = LightingParameters{};
    SetShadingModel(0);
    SetDisplayMode(kDrawGouraud);
    raster.lineLoopMode = 1;
    UpdateLineMode();
    raster.depthEnabled = 1;
    UpdateDepthBuffer();
    SetBackgroundColor(0.75f, 0.75f, 0.75f);
    vertexArrays.vertexSource.count = vertexArrays.normalSource.count = vertexArrays.colorSource.count =
        vertexArrays.texCoordSource.count = 0;
    transformState.reflectionDepth = 0.0f;
    if (SortedIdTable* cache = new SortedIdTable) SetTextureCache(cache);
    UpdateRasterisers();
    // A construction that stopped early never gets here and keeps count 0; Release then answers 0
    // and deletes nothing.
    refCount = 1;
    HandOnDepthOffsets();
}

RenderContext::~RenderContext() {
    // Textures go first, while the cache and the chains that the context holds still exist.
    PurgeTextures(0);
    ReleaseTextureCache();
    DropTextureHolds();
    while (present.frameDCCount > 0) ReleaseFrameDC();
    vertexArrays.currentStore->Free();
    delete buffers.frameImage;
    buffers.frameImage = nullptr;
    // Lets go of the clipper and back buffer; the DirectDraw object and primary surface remain
    // until CloseDirectDraw below.
    ReleaseSurfaces();
    present.directDrawFailed = 0;
    buffers.colorTarget = ImageDescriptor{};
    // The depth pixels may belong to a target supplied from outside. The target is cleared only
    // when it lies in the context's own block, and the comparison has to be made before that block
    // is disposed of.
    if (buffers.depthBlock && buffers.depthPixels == static_cast<int32_t*>(buffers.depthBlock)) {
        buffers.depthTarget = ImageDescriptor{};
        buffers.depthPixels = nullptr;
    }
    PortDisposeBlock(buffers.depthBlock);
    buffers.depthBlock = nullptr;
    if (buffers.accumBuffer.flags != 0) buffers.accumBuffer.Free();
    delete buffers.accumImage;
    buffers.accumImage = nullptr;
    if (buffers.twoLayerDepth.flags != 0) buffers.twoLayerDepth.Free();
    PortDisposeBlock(buffers.twoLayerDepthDesc);
    buffers.twoLayerDepthDesc = nullptr;
    // The recorder held a pointer to the descriptor just disposed of.
    drawers.spanRecorder.twoLayerDepth = nullptr;
    delete textures.shadeImage;
    textures.shadeImage = nullptr;
    CloseDirectDraw();
    shading.colorCache.Clear();
    if (shading.lights.flags != 0) shading.lights.Free();
    faces.faceCullBits.Free();
}

int32_t RenderContext::AddRef() { return ++refCount; }

int32_t RenderContext::Release() {
    if (refCount == 0) return 0;
    // The count is copied to a local because refCount is gone after delete this.
    const int32_t left = --refCount;
    if (left == 0) delete this;
    return left;
}

bool RenderContext::SetTextureCache(SortedIdTable* cache) {
    // Dropping the table first could delete the one being set again.
    if (cache == textures.textureCache) return true;
    // The old table is let go even when cache is null, so passing null simply unbinds it.
    ReleaseTextureCache();
    if (cache) {
        textures.textureCache = cache;
        cache->AddReference();
    }
    return true;
}

void RenderContext::ReleaseTextureCache() {
    if (!textures.textureCache) return;
    // The last holder's records go with the table: their chains are let go
    // first.
    if (textures.textureCache->refCount <= 1) ReleaseEveryCachedTexture();
    textures.textureCache->DropReference();
    textures.textureCache = nullptr;
}

std::array<SpanRasterizer*, kPolygonRasterizerCount> RenderContext::PolygonRasterizers() {
    return {&drawers.flatRasterizer, &drawers.gouraudRasterizer,  &drawers.rampRasterizer,
            &drawers.toonRasterizer, &drawers.textureRasterizer,  &drawers.shadedRasterizer,
            &drawers.spanRecorder,   &drawers.trueColorRasterizer};
}

std::array<RasterContext*, 3> RenderContext::TexturedRasterizers() {
    return {&drawers.textureRasterizer, &drawers.trueColorRasterizer, &drawers.shadedRasterizer};
}

void RenderContext::RechooseAll() {
    for (SpanRasterizer* r : PolygonRasterizers()) r->ChooseSpans();
    raster.stageDepth = textures.texture ? textures.texture->depth : -1;
}

void RenderContext::BindPipelines() {
    struct Binding {
        PipelineKind kind;
        LineRasterizer* line;
        SpanRasterizer* polygon;
        SpanRasterizer* second;
    };
    // Row p serves pair p + 1, so the order must agree with kPairOfMode: mode 3 maps to pair 1,
    // the flat row, and mode 0 to pair 2, the Gouraud row. Outline and vertex points have no
    // polygon rasteriser. Pairs 8 and 9 share the shaded rasteriser and differ in their kind
    // alone.
    const Binding bindings[kPipelinePairCount] = {
        {PipelineKind::Flat, &drawers.lineRasterizer, &drawers.flatRasterizer, nullptr},
        {PipelineKind::Gouraud, &drawers.lineRasterizer, &drawers.gouraudRasterizer, nullptr},
        {PipelineKind::Ramp, &drawers.lineRasterizer, &drawers.rampRasterizer, nullptr},
        {PipelineKind::Toon, &drawers.lineRasterizer, &drawers.toonRasterizer, nullptr},
        {PipelineKind::Outline, &drawers.lineRasterizer, nullptr, nullptr},
        {PipelineKind::VertexPoints, &drawers.lineRasterizer, nullptr, nullptr},
        {PipelineKind::Textured, &drawers.lineRasterizer, &drawers.textureRasterizer, &drawers.trueColorRasterizer},
        {PipelineKind::ShadeTable, &drawers.smoothLineRasterizer, &drawers.shadedRasterizer, nullptr},
        {PipelineKind::TexturedShadeTable, &drawers.smoothLineRasterizer, &drawers.shadedRasterizer, nullptr},
        {PipelineKind::Recording, &drawers.lineRasterizer, &drawers.spanRecorder, nullptr},
    };
    for (int32_t p = 0; p < kPipelinePairCount; ++p) {
        const Binding& b = bindings[p];
        drawers.pipelines[p].direct.Bind(b.kind, b.line, b.polygon, b.second);
        drawers.pipelines[p].clipping.Bind(b.kind, b.line, b.polygon, b.second);
    }
    drawers.lineRasterizer.PickCallback = RecordLineHit;
    // The callback gets this address back as its context, so the object must stay where it was
    // built.
    drawers.lineRasterizer.pickContext = this;
}

void RenderContext::HandOnDepthOffsets() {
    // Lines get one more term than polygons: with base 1000, bias 20 and line bias 5, polygons are
    // offset by 1020 and lines by 1025. The values are copies, so a change to any of the three
    // needs another call.
    for (SpanRasterizer* r : PolygonRasterizers()) r->depthBias = raster.depthBase + raster.depthBias;
    drawers.lineRasterizer.depthOffset = raster.lineDepthBias + raster.depthBias + raster.depthBase;
    drawers.smoothLineRasterizer.depthOffset = raster.lineDepthBias + raster.depthBias + raster.depthBase;
}

// Display modes.

int32_t RenderContext::PairOfMode(int32_t mode) const {
    // Replaced before the range check, so a stored mode that is itself out of range also falls
    // back to the Gouraud pair.
    if (mode < 0) mode = raster.displayMode;
    return mode >= 0 && mode < kDrawModeCount ? kPairOfMode[mode] : kPairOfMode[kDrawGouraud];
}

// Pair numbers start at 1 and the array at 0. The pointer leads into this context and is not for
// the caller to free.
DrawPipeline* RenderContext::GetDirectPipeline(int32_t mode) { return &drawers.pipelines[PairOfMode(mode) - 1].direct; }

DrawPipeline* RenderContext::GetClippingPipeline(int32_t mode) {
    return &drawers.pipelines[PairOfMode(mode) - 1].clipping;
}

DrawPipeline* RenderContext::GetActivePipeline(int32_t mode) {
    return transformState.nearClipping ? GetClippingPipeline(mode) : GetDirectPipeline(mode);
}

bool RenderContext::HasColorTexture() const {
    return vertexArrays.texCoordSource.data != nullptr && textures.texture != nullptr && textures.texture->valid != 0;
}

void RenderContext::SetDisplayMode(int32_t mode) {
    // One recorder serves both modes, so its own mode has to follow the switch and its spans be
    // chosen again. The test needs the previous display mode and therefore runs before the new one
    // is stored.
    if (mode != raster.displayMode && (mode == kDrawTwoLayerDepth || mode == kDrawPickHits)) {
        drawers.spanRecorder.mode =
            mode == kDrawTwoLayerDepth ? SpanRecorder::kModeTwoLayerDepth : SpanRecorder::kModeHits;
        drawers.spanRecorder.ChooseSpans();
    }
    const uint8_t modulate = mode == kDrawShadeTint ? 1 : 0;
    // Polygons and smooth lines get the same flag, so that edges are tinted like the faces; any
    // other mode clears it in both.
    drawers.shadedRasterizer.tintTexels = modulate;
    drawers.smoothLineRasterizer.modulateFlag = modulate;
    raster.displayMode = mode;
    // The -1 means the current mode, so this relies on displayMode having been stored just above.
    raster.activeDirect = GetDirectPipeline(-1);
    raster.activeClipping = GetClippingPipeline(-1);
    ApplyModeTextures();
}
