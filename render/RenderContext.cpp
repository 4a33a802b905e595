/*
 * Owns the rasterisers, pipeline pairs and buffers of a drawing context and keeps them in step
 * with its settings. The rasterisers and pipelines hold copies of those settings, so a changed
 * value has to be handed on, for example by SyncPipelines or HandOnDepthOffsets. Construction
 * binds the pipelines before it chooses a display mode, and a mode then selects its pair through
 * PairOfMode. The context is reference counted and deletes itself at the last Release.
 */
#include "render/RenderContext.h"

#include "engine/port/PortMemory.h"
#include "render/DibImage.h"
#include "render/SortedIdTable.h"
#include "render/raster/SpanFamilies.h"

namespace {

// Pair (1 to 10) of each draw mode; other values use pair 2.
constexpr int32_t kPairOfMode[kDrawModeCount] = {2, 3, 4, 1, 7, 2, 7, 5, 6, 10, 8, 9, 9, 10};

}  // namespace

// Being noexcept, a null result makes the new-expression yield null and skip the constructor.
void* RenderContext::operator new(size_t bytes) noexcept { return PortNewBlock(static_cast<int32_t>(bytes), 1); }

void RenderContext::operator delete(void* block) noexcept { PortDisposeBlock(block); }

RenderContext::RenderContext() {
    // The rasterisers and pipelines are built by now, in declaration order.
    RegisterSpanFamilies();
    edgeDrawer.renderContext = this;
    accumBuffer.Init(static_cast<int32_t>(sizeof(uint16_t)), 0, 0, 0, 1);
    twoLayerDepth.Init(static_cast<int32_t>(sizeof(uint32_t)), 0, 0, 0, 1);
    lights.Init(static_cast<int32_t>(sizeof(RenderLight)), 0, 0, 0, 1);
    SetDitherTable(0);
    BindPipelines();
    SyncPipelines({0.0f, 0.0f, 0.0f}, kCopyCulling);
    cullOrientation = 1;
    // The pipelines keep their own copy of the orientation, so changing it above needs a second
    // sync.
    SyncPipelines({0.0f, 0.0f, 0.0f}, kCopyCulling);
    textureRasterizer.perspective = 1;
    trueColorRasterizer.perspective = 1;
    shadedRasterizer.perspective = 1;
    // Without its first light the context stays unusable (count 0).
    if (!lights.SetCount(1)) return;
    Light(0)->Reset();
    FinishConstruction();
}

void RenderContext::FinishConstruction() {
    lighting = LightingParameters{};
    SetShadingModel(0);
    SetDisplayMode(kDrawGouraud);
    lineLoopMode = 1;
    UpdateStage(4);
    depthEnabled = 1;
    UpdateStage(1);
    SetBackgroundColor(0.75f, 0.75f, 0.75f);
    vertexSource.count = normalSource.count = colorSource.count = texCoordSource.count = 0;
    reflectionDepth = 0.0f;
    // The null test covers a failed allocation, which leaves the context without a table;
    // otherwise SetTextureCache takes the context's reference.
    if (SortedIdTable* cache = new SortedIdTable) SetTextureCache(cache);
    for (int32_t stage = 0; stage < 4; ++stage) UpdateStage(stage);
    // Set late on purpose: a context whose construction stopped early keeps count 0, and Release
    // on it returns 0 without deleting.
    refCount = 1;
    HandOnDepthOffsets();
}

RenderContext::~RenderContext() {
    // Textures and the cache go first, while the members declared in the context still exist; the
    // buffers follow.
    PurgeTextures(0);
    ReleaseTextureCache();
    DropTextureHolds();
    while (frameDCCount > 0) ReleaseFrameDC();
    currentStore->Free();
    delete frameImage;
    frameImage = nullptr;
    ReleaseSurfaces();
    directDrawFailed = 0;
    colorTarget = ImageDescriptor{};
    // depthPixels may point into depthBlock or elsewhere. Only when it is the block's start are it
    // and the target cleared, so neither refers to memory disposed below.
    if (depthBlock && depthPixels == static_cast<int32_t*>(depthBlock)) {
        depthTarget = ImageDescriptor{};
        depthPixels = nullptr;
    }
    PortDisposeBlock(depthBlock);
    depthBlock = nullptr;
    if (accumBuffer.flags != 0) accumBuffer.Free();
    delete accumImage;
    accumImage = nullptr;
    if (twoLayerDepth.flags != 0) twoLayerDepth.Free();
    PortDisposeBlock(twoLayerDepthDesc);
    twoLayerDepthDesc = nullptr;
    spanRecorder.twoLayerDepth = nullptr;
    delete shadeImage;
    shadeImage = nullptr;
    // Comes after ReleaseSurfaces, so the surfaces are let go before DirectDraw itself is closed.
    CloseDirectDraw();
    colorCache.Clear();
    if (lights.flags != 0) lights.Free();
    faceCullBits.Free();
    // The members go in the reverse order of their construction.
}

int32_t RenderContext::AddRef() { return ++refCount; }

int32_t RenderContext::Release() {
    if (refCount == 0) return 0;
    // The count is copied to a local because the member can't be read once delete this has run.
    const int32_t left = --refCount;
    if (left == 0) delete this;
    return left;
}

bool RenderContext::SetTextureCache(SortedIdTable* cache) {
    // Dropping the table first could delete the one being set again.
    if (cache == textureCache) return true;
    ReleaseTextureCache();
    // A null table only drops the current one and leaves the context without a cache.
    if (cache) {
        textureCache = cache;
        cache->AddReference();
    }
    return true;
}

void RenderContext::ReleaseTextureCache() {
    if (!textureCache) return;
    // The last holder's records go with the table: their chains are let go
    // first.
    if (textureCache->refCount <= 1) ReleaseEveryCachedTexture();
    textureCache->DropReference();
    textureCache = nullptr;
}

// RechooseAll and HandOnDepthOffsets loop over this list; a polygon rasteriser left out would get
// neither its spans chosen nor its depth bias.
std::array<SpanRasterizer*, kPolygonRasterizerCount> RenderContext::PolygonRasterizers() {
    return {&flatRasterizer,    &gouraudRasterizer, &rampRasterizer, &toonRasterizer,
            &textureRasterizer, &shadedRasterizer,  &spanRecorder,   &trueColorRasterizer};
}

std::array<RasterContext*, 3> RenderContext::TexturedRasterizers() {
    return {&textureRasterizer, &trueColorRasterizer, &shadedRasterizer};
}

void RenderContext::RechooseAll() {
    for (SpanRasterizer* r : PolygonRasterizers()) r->ChooseSpans();
    // -1 stands for no texture.
    stageDepth = texture ? texture->depth : -1;
}

void RenderContext::BindPipelines() {
    struct Binding {
        PipelineKind kind;
        LineRasterizer* line;
        SpanRasterizer* polygon;
        SpanRasterizer* second;
    };
    // The row order must match kPairOfMode, which counts pairs from 1: pair 7 is row 6, the
    // Textured kind. Direct and clipping pipelines of a pair share the same rasterisers.
    const Binding bindings[kPipelinePairCount] = {
        {PipelineKind::Flat, &lineRasterizer, &flatRasterizer, nullptr},
        {PipelineKind::Gouraud, &lineRasterizer, &gouraudRasterizer, nullptr},
        {PipelineKind::Ramp, &lineRasterizer, &rampRasterizer, nullptr},
        {PipelineKind::Toon, &lineRasterizer, &toonRasterizer, nullptr},
        {PipelineKind::Outline, &lineRasterizer, nullptr, nullptr},
        {PipelineKind::VertexPoints, &lineRasterizer, nullptr, nullptr},
        {PipelineKind::Textured, &lineRasterizer, &textureRasterizer, &trueColorRasterizer},
        {PipelineKind::ShadeTable, &smoothLineRasterizer, &shadedRasterizer, nullptr},
        {PipelineKind::TexturedShadeTable, &smoothLineRasterizer, &shadedRasterizer, nullptr},
        {PipelineKind::Recording, &lineRasterizer, &spanRecorder, nullptr},
    };
    for (int32_t p = 0; p < kPipelinePairCount; ++p) {
        const Binding& b = bindings[p];
        pipelines[p].direct.Bind(b.kind, b.line, b.polygon, b.second);
        pipelines[p].clipping.Bind(b.kind, b.line, b.polygon, b.second);
    }
    lineRasterizer.PickCallback = RecordLineHit;
    lineRasterizer.pickContext = this;
}

void RenderContext::HandOnDepthOffsets() {
    for (SpanRasterizer* r : PolygonRasterizers()) r->depthBias = depthBase + depthBias;
    lineRasterizer.depthOffset = lineDepthBias + depthBias + depthBase;
    smoothLineRasterizer.depthOffset = lineDepthBias + depthBias + depthBase;
}

// Display modes.

int32_t RenderContext::PairOfMode(int32_t mode) const {
    // A negative mode means the current one. Mode 4 gives pair 7, which the callers turn into
    // index 6; the fallback for values out of range keeps that index inside pipelines.
    if (mode < 0) mode = displayMode;
    return mode >= 0 && mode < kDrawModeCount ? kPairOfMode[mode] : kPairOfMode[kDrawGouraud];
}

DrawPipeline* RenderContext::GetDirectPipeline(int32_t mode) { return &pipelines[PairOfMode(mode) - 1].direct; }

DrawPipeline* RenderContext::GetClippingPipeline(int32_t mode) {
    return &pipelines[PairOfMode(mode) - 1].clipping;
}

DrawPipeline* RenderContext::GetActivePipeline(int32_t mode) {
    // nearClipping decides at each call, so a pipeline fetched earlier doesn't follow a later
    // change of the flag.
    return nearClipping ? GetClippingPipeline(mode) : GetDirectPipeline(mode);
}

bool RenderContext::HasColorTexture() const {
    // Coordinates alone aren't enough: the texture must be set and marked valid too.
    return texCoordSource.data != nullptr && texture != nullptr && texture->valid != 0;
}

void RenderContext::SetDisplayMode(int32_t mode) {
    // The recorder is set up only on entering one of its two modes; its spans are chosen again
    // because its mode has just changed.
    if (mode != displayMode && (mode == kDrawTwoLayerDepth || mode == kDrawPickHits)) {
        spanRecorder.mode = mode == kDrawTwoLayerDepth ? SpanRecorder::kModeTwoLayerDepth : SpanRecorder::kModeHits;
        spanRecorder.ChooseSpans();
    }
    // Written on each call, so leaving kDrawShadeTint also clears the flag in both rasterisers.
    const uint8_t modulate = mode == kDrawShadeTint ? 1 : 0;
    shadedRasterizer.tintTexels = modulate;
    smoothLineRasterizer.modulateFlag = modulate;
    // Must be stored before the two lookups below, since their -1 resolves through displayMode;
    // otherwise they would return the previous mode's pipelines.
    displayMode = mode;
    activeDirect = GetDirectPipeline(-1);
    activeClipping = GetClippingPipeline(-1);
    ApplyModeTextures();
}
