// The raster state of the render context and its propagation into the
// rasterisers and pipelines.
#include <cmath>

#include "render/context/RenderContext.h"
#include "render/context/RenderState.h"
#include "render/image/MipChain.h"

// Holds the raster settings and passes them to the rasterisers and pipelines, which draw from
// their own copies or pointers. A setter typically stores the value, hands it on and, where the
// span variant depends on it, calls ChooseSpans. UpdateRasterisers repeats the whole hand-over
// after a change of target. The integer and float options route a key to such a setter or straight
// to a field. The dither table is the exception: it lives in the current render state, not in the
// context, and is rebuilt only when its shift changes.
void SetDitherTable(int32_t shift) {
    DitherTable& table = CurrentRenderState().dither;
    if (shift == table.shift) return;
    table.shift = shift;
    // A shift of -12 leaves the base entries as they are; -10 moves them left by 2 and -14 right
    // by 2. The sum is formed in 64 bits so that an extreme shift cannot overflow.
    const int64_t s = static_cast<int64_t>(shift) + 12;
    for (int32_t i = 0; i < 16; ++i) {
        // The mask keeps the shift count below 32, where a 32-bit shift is defined; a sum of 33
        // therefore shifts by 1.
        table.entries[i] = s > 0 ? kDitherBase[i] << (static_cast<uint32_t>(s) & 31u)
                                 : kDitherBase[i] >> (static_cast<uint32_t>(-s) & 31u);
    }
}

// Lets a caller renew a single part of the state by number; a number outside 0 to 4 does nothing.
void RenderContext::UpdateStage(int32_t stage) {
    switch (stage) {
        case 0: UpdateTargets(); break;
        case 1: UpdateDepthBuffer(); break;
        case 2: UpdateClipRect(); break;
        case 3: ChooseSpans(); break;
        case 4: UpdateLineMode(); break;
        default: break;
    }
}

void RenderContext::UpdateTargets() {
    for (SpanRasterizer* r : PolygonRasterizers()) r->SetTarget(&buffers.colorTarget);
    // The line rasterisers keep the address of the context's descriptor, so the context must
    // outlive their use of it.
    drawers.lineRasterizer.target = &buffers.colorTarget;
    drawers.smoothLineRasterizer.target = &buffers.colorTarget;
    // The texture rasteriser reads its second target at target
    // coordinates: only an image of the target's size and depth is safe.
    const bool secondaryFits = buffers.secondaryTarget.valid != 0 && buffers.colorTarget.valid != 0 &&
                               buffers.secondaryTarget.width == buffers.colorTarget.width &&
                               buffers.secondaryTarget.height == buffers.colorTarget.height &&
                               buffers.secondaryTarget.SameDepth(buffers.colorTarget);
    drawers.textureRasterizer.auxImage = secondaryFits ? buffers.secondaryTarget : buffers.colorTarget;
}

void RenderContext::UpdateDepthBuffer() {
    // Switching depth off hands out null but keeps buffers.depthPixels, so switching it on again
    // needs no new buffer.
    int32_t* depth = raster.depthEnabled ? buffers.depthPixels : nullptr;
    // Spans come in depth and no-depth variants: a buffer made or dropped
    // after the target was set calls for a new choice.
    bool depthChanged = false;
    for (SpanRasterizer* r : PolygonRasterizers()) {
        // Only the change between having a buffer and having none counts. Replacing one buffer by
        // another just copies the pointer, and one differing rasteriser is enough to ask for a new
        // choice.
        depthChanged = depthChanged || ((r->depthBuffer != nullptr) != (depth != nullptr));
        r->depthBuffer = depth;
    }
    // The recorder gets the buffer even while depth is switched off for drawing.
    drawers.spanRecorder.depthBuffer = buffers.depthPixels;
    drawers.lineRasterizer.depthBuffer = depth;
    drawers.smoothLineRasterizer.depthBuffer = depth;
    if (depthChanged) ChooseSpans();
}

void RenderContext::UpdateClipRect() {
    const PortRect& clip = buffers.clipRect;
    for (SpanRasterizer* r : PolygonRasterizers()) r->SetClipRect(clip.left, clip.top, clip.right, clip.bottom);
    drawers.lineRasterizer.clipRect = clip;
    drawers.smoothLineRasterizer.clipRect = clip;
}

void RenderContext::ChooseSpans() {
    // Without a valid colour target there is nothing to choose spans for; SetColorTarget reaches
    // this call again through UpdateRasterisers.
    if (buffers.colorTarget.valid) RechooseAll();
}

void RenderContext::UpdateLineMode() {
    drawers.lineRasterizer.SetModeFlag(raster.lineLoopMode);
    drawers.smoothLineRasterizer.SetModeFlag(raster.lineLoopMode);
}

void RenderContext::UpdateRasterisers() {
    UpdateTargets();
    UpdateDepthBuffer();
    UpdateClipRect();
    // UpdateDepthBuffer chooses only when a buffer appears or vanishes, so this call is needed for
    // a new target that leaves the depth state alone.
    ChooseSpans();
}

void RenderContext::SyncPipelines(std::array<float, 3> vector, int32_t mode) {
    // The vector is stored before the copies below, because both pipelines of each pair take their
    // state from this context.
    for (int32_t i = 0; i < 3; ++i) transformState.pipelineVector[i] = vector[static_cast<size_t>(i)];
    for (PipelinePair& pair : drawers.pipelines) {
        pair.direct.CopyRenderState(this, mode);
        pair.clipping.CopyRenderState(this, mode);
    }
}

void RenderContext::SetRasterFlags(uint32_t flags) {
    raster.rasterFlags = flags;
    for (SpanRasterizer* r : PolygonRasterizers()) r->rasterFlags = flags;
    ChooseSpans();
}

void RenderContext::ChangeRasterFlag(uint32_t bits, int32_t on) {
    // Any nonzero value of on sets the bits. With flags 5 and bits 4, switching off leaves 1.
    SetRasterFlags(on ? raster.rasterFlags | bits : raster.rasterFlags & ~bits);
}

void RenderContext::SetOpacity(float value) {
    // NaN never equals itself, so setting it again passes this test and repeats the update.
    if (value == raster.opacity) return;
    raster.opacity = value;
    // NaN counts as transparent.
    const float clamped = value >= 1.0f ? 1.0f : value > 0.0f ? value : 0.0f;
    // The level runs from 0 to 256, not 255: an opacity of 0.5 gives 128 and 1.0 gives 256.
    // Clamping comes first because converting a negative or too large float to an unsigned integer
    // is undefined.
    const auto level = static_cast<uint32_t>(clamped * 256.0f);
    for (SpanRasterizer* r : {static_cast<SpanRasterizer*>(&drawers.flatRasterizer),
                              static_cast<SpanRasterizer*>(&drawers.gouraudRasterizer),
                              static_cast<SpanRasterizer*>(&drawers.shadedRasterizer),
                              static_cast<SpanRasterizer*>(&drawers.textureRasterizer),
                              static_cast<SpanRasterizer*>(&drawers.trueColorRasterizer)})
        r->opacity = level;
    drawers.lineRasterizer.SetShadeLevels(level);
    drawers.smoothLineRasterizer.SetShadeLevels(level);
    ChooseSpans();
}

void RenderContext::SetPerspectiveCorrection(uint8_t on) {
    for (RasterContext* r : TexturedRasterizers()) r->perspective = on;
}

void RenderContext::SetBilinearFiltering(uint8_t on) {
    for (RasterContext* r : TexturedRasterizers()) r->bilinear = on;
    ChooseSpans();
}

void RenderContext::SetTextureClamp(uint8_t on) {
    for (RasterContext* r : TexturedRasterizers()) r->clamp = on;
    ChooseSpans();
}

// The rasterisers receive the offset divided by the scale: an offset of 0.5 at scale 2 is handed
// on as 0.25. It must therefore be handed on after a change of either value, and the scales must
// be nonzero for a finite result.
void RenderContext::HandOnTextureOffset() {
    const float u = textures.texOffset[0] / textures.texScale[0];
    const float v = textures.texOffset[1] / textures.texScale[1];
    for (RasterContext* r : TexturedRasterizers()) {
        r->uOffset = u;
        r->vOffset = v;
    }
    for (LineRasterizer* l : {&drawers.lineRasterizer, static_cast<LineRasterizer*>(&drawers.smoothLineRasterizer)}) {
        l->uOffset = u;
        l->vOffset = v;
    }
}

void RenderContext::SetTextureScale(float su, float sv) {
    if (su == textures.texScale[0] && sv == textures.texScale[1]) return;
    textures.texScale[0] = su;
    textures.texScale[1] = sv;
    for (RasterContext* r : TexturedRasterizers()) {
        r->uScale = su;
        r->vScale = sv;
        // The new scales must be in place before this call, which works on the same rasteriser.
        TextureRasterizer::UpdateTextureScale(*r);
    }
    for (LineRasterizer* l : {static_cast<LineRasterizer*>(&drawers.smoothLineRasterizer), &drawers.lineRasterizer}) {
        l->uScale = su;
        l->vScale = sv;
        l->UpdateTextureScale();
    }
    // The stored offset is unchanged, but its quotient depends on the scales just set.
    HandOnTextureOffset();
}

void RenderContext::SetTextureOffset(float ou, float ov) {
    if (ou == textures.texOffset[0] && ov == textures.texOffset[1]) return;
    textures.texOffset[0] = ou;
    textures.texOffset[1] = ov;
    HandOnTextureOffset();
}

void RenderContext::SetLineLoopMode(uint8_t on) {
    raster.lineLoopMode = on;
    UpdateLineMode();
}

void RenderContext::SetDepthBufferEnabled(uint8_t on) {
    raster.depthEnabled = on;
    UpdateDepthBuffer();
}

void RenderContext::SetSecondaryColorTarget(const ImageDescriptor* descriptor) {
    // Only the context's copy changes here; the texture rasteriser receives it when UpdateTargets
    // next runs.
    buffers.secondaryTarget = descriptor ? *descriptor : ImageDescriptor{};
}

void RenderContext::SetIntOption(int32_t key, int32_t value) {
    // The switches keep just the low byte, so 256 arrives as 0. The flat colour and the dither
    // shift use the full value instead.
    const auto byte = static_cast<uint8_t>(value);
    switch (key) {
        case kOptionExactDepthClear: raster.exactDepthClear = byte; break;
        case kOptionPerspective: SetPerspectiveCorrection(byte); break;
        case kOptionClamp: SetTextureClamp(byte); break;
        case kOptionBilinear: SetBilinearFiltering(byte); break;
        case kOptionWholePolygon: drawers.textureRasterizer.wholePolygon = byte; break;
        case kOptionTextureAlpha:
            // Comparing first spares a new choice of spans when the option already has this value.
            if (drawers.textureRasterizer.textureAlpha != byte) {
                drawers.textureRasterizer.textureAlpha = byte;
                ChooseSpans();
            }
            break;
        case kOptionFlatColor: drawers.textureRasterizer.flatColor = static_cast<uint32_t>(value); break;
        case kOptionDitherShift: SetDitherTable(value); break;
        default: break;
    }
}

int32_t RenderContext::GetIntOption(int32_t key) const {
    switch (key) {
        case kOptionExactDepthClear: return raster.exactDepthClear;
        case kOptionPerspective: return GetPerspectiveCorrection();
        case kOptionClamp: return GetTextureClamp();
        case kOptionBilinear: return GetBilinearFiltering();
        case kOptionWholePolygon: return drawers.textureRasterizer.wholePolygon;
        case kOptionTextureAlpha: return drawers.textureRasterizer.textureAlpha;
        case kOptionFlatColor: return static_cast<int32_t>(drawers.textureRasterizer.flatColor);
        case kOptionDitherShift: return CurrentRenderState().dither.shift;
        default: return 0;
    }
}

void RenderContext::SetFloatOption(int32_t key, float value) {
    if (key == kOptionReflectionDepth) {
        if (value == transformState.reflectionDepth) return;
        transformState.reflectionDepth = value;
        // The vector is passed back unchanged; the call serves to bring the new reflection depth
        // to the pipelines.
        SyncPipelineVector(
            {transformState.pipelineVector[0], transformState.pipelineVector[1], transformState.pipelineVector[2]});
    } else if (key == kOptionLineScale) {
        auto* chain = static_cast<MipChain*>(textures.textureEntry);
        // This scale belongs to the mip chain of the bound texture, so without a chain the value
        // is dropped and GetFloatOption reports 0.
        if (!textures.texture || !chain) return;
        chain->lineScaleCopy = value;
        // The raw value is kept for reading back, while polygons use the product: 0.5 with a
        // lineScale of 4 gives 2.
        chain->polygonScale = value * chain->lineScale;
    }
}

float RenderContext::GetFloatOption(int32_t key) const {
    if (key == kOptionReflectionDepth) return transformState.reflectionDepth;
    if (key == kOptionLineScale) {
        const auto* chain = static_cast<const MipChain*>(textures.textureEntry);
        return textures.texture && chain ? chain->lineScaleCopy : 0.0f;
    }
    return 0.0f;
}
