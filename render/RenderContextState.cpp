// The raster state of the render context and its propagation into the
// rasterisers and pipelines.
#include <cmath>

#include "render/MipChain.h"
#include "render/RenderContext.h"
#include "render/RenderState.h"

// The table belongs to CurrentRenderState and not to one context, so a new shift reaches whatever
// draws with that state. An unchanged shift leaves the entries as they are.
void SetDitherTable(int32_t shift) {
    DitherTable& table = CurrentRenderState().dither;
    if (shift == table.shift) return;
    table.shift = shift;
    // Each entry is its base value moved by shift + 12 places: shift 4 gives s = 16, a left shift
    // by 16, and shift -14 gives s = -2, a right shift by 2. The sum is taken in 64 bits so that a
    // shift near the int32 limit cannot overflow, and the masks keep the shift count within 0 to
    // 31.
    const int64_t s = static_cast<int64_t>(shift) + 12;
    for (int32_t i = 0; i < 16; ++i) {
        table.entries[i] = s > 0 ? kDitherBase[i] << (static_cast<uint32_t>(s) & 31u)
                                 : kDitherBase[i] >> (static_cast<uint32_t>(-s) & 31u);
    }
}

// Hands one part of the context's state on to the rasterisers. Setters store their value first and
// then call this with the stage that covers it; an unknown stage does nothing.
void RenderContext::UpdateStage(int32_t stage) {
    switch (stage) {
    case 0: {
        for (SpanRasterizer* r : PolygonRasterizers()) r->SetTarget(&colorTarget);
        lineRasterizer.target = &colorTarget;
        smoothLineRasterizer.target = &colorTarget;
        // The texture rasteriser reads its second target at target
        // coordinates: only an image of the target's size and depth is safe.
        const bool secondaryFits = secondaryTarget.valid != 0 && colorTarget.valid != 0 &&
                                   secondaryTarget.width == colorTarget.width &&
                                   secondaryTarget.height == colorTarget.height &&
                                   secondaryTarget.SameDepth(colorTarget);
        textureRasterizer.auxImage = secondaryFits ? secondaryTarget : colorTarget;
        break;
    }
    case 1: {
        // Disabling depth hands the drawers null but leaves depthPixels alone, so enabling it
        // again brings back the same buffer. The span recorder gets depthPixels either way.
        int32_t* depth = depthEnabled ? depthPixels : nullptr;
        // Spans come in depth and no-depth variants: a buffer made or dropped
        // after the target was set calls for a new choice.
        bool depthChanged = false;
        for (SpanRasterizer* r : PolygonRasterizers()) {
            // The old pointer has to be compared before the next line overwrites it. Only a change
            // between null and non-null counts; swapping one buffer for another keeps the chosen
            // spans.
            depthChanged = depthChanged || ((r->depthBuffer != nullptr) != (depth != nullptr));
            r->depthBuffer = depth;
        }
        spanRecorder.depthBuffer = depthPixels;
        lineRasterizer.depthBuffer = depth;
        smoothLineRasterizer.depthBuffer = depth;
        if (depthChanged && colorTarget.valid) RechooseAll();
        break;
    }
    case 2:
        for (SpanRasterizer* r : PolygonRasterizers())
            r->SetClipRect(clipRect.left, clipRect.top, clipRect.right, clipRect.bottom);
        lineRasterizer.clipRect = clipRect;
        smoothLineRasterizer.clipRect = clipRect;
        break;
    case 3:
        // Without a valid target nothing is chosen here. SetColorTarget runs this stage after
        // storing its target, so settings changed before that still take effect.
        if (colorTarget.valid) RechooseAll();
        break;
    case 4:
        lineRasterizer.SetModeFlag(lineLoopMode);
        smoothLineRasterizer.SetModeFlag(lineLoopMode);
        break;
    default:
        break;
    }
}

// The vector is stored before the loop because CopyRenderState is given this context to copy from.
// Taking the array by value lets SetFloatOption pass the current pipelineVector straight back in.
void RenderContext::SyncPipelines(std::array<float, 3> vector, int32_t mode) {
    for (int32_t i = 0; i < 3; ++i) pipelineVector[i] = vector[static_cast<size_t>(i)];
    for (PipelinePair& pair : pipelines) {
        pair.direct.CopyRenderState(this, mode);
        pair.clipping.CopyRenderState(this, mode);
    }
}

void RenderContext::SetRasterFlags(uint32_t flags) {
    rasterFlags = flags;
    for (SpanRasterizer* r : PolygonRasterizers()) r->rasterFlags = flags;
    // Comes after the loop so that the spans are chosen with the new flags already in place.
    if (colorTarget.valid) RechooseAll();
}

void RenderContext::ChangeRasterFlag(uint32_t bits, int32_t on) {
    // With rasterFlags 5 and bits 4, on = 0 gives 1, while a non-zero on leaves 5. Going through
    // SetRasterFlags keeps the rasterisers' copies in step.
    SetRasterFlags(on ? rasterFlags | bits : rasterFlags & ~bits);
}

void RenderContext::SetOpacity(float value) {
    if (value == opacity) return;
    opacity = value;
    // NaN counts as transparent.
    const float clamped = value >= 1.0f ? 1.0f : value > 0.0f ? value : 0.0f;
    // The level runs from 0 to 256, not 255: 0.5 gives 128, 0.999 truncates to 255 and only 1.0 or
    // more gives 256. The clamp keeps the cast to unsigned in range.
    const auto level = static_cast<uint32_t>(clamped * 256.0f);
    for (SpanRasterizer* r : {static_cast<SpanRasterizer*>(&flatRasterizer), static_cast<SpanRasterizer*>(&gouraudRasterizer),
                              static_cast<SpanRasterizer*>(&shadedRasterizer),
                              static_cast<SpanRasterizer*>(&textureRasterizer),
                              static_cast<SpanRasterizer*>(&trueColorRasterizer)})
        r->opacity = level;
    lineRasterizer.SetShadeLevels(level);
    smoothLineRasterizer.SetShadeLevels(level);
    if (colorTarget.valid) RechooseAll();
}

void RenderContext::SetPerspectiveCorrection(uint8_t on) {
    textureRasterizer.perspective = on;
    trueColorRasterizer.perspective = on;
    shadedRasterizer.perspective = on;
}

void RenderContext::SetBilinearFiltering(uint8_t on) {
    textureRasterizer.bilinear = on;
    trueColorRasterizer.bilinear = on;
    shadedRasterizer.bilinear = on;
    if (colorTarget.valid) RechooseAll();
}

void RenderContext::SetTextureClamp(uint8_t on) {
    textureRasterizer.clamp = on;
    trueColorRasterizer.clamp = on;
    shadedRasterizer.clamp = on;
    if (colorTarget.valid) RechooseAll();
}

// The drawers receive the offset divided by the scale: offset 0.5 at scale 2 becomes 0.25. The
// result depends on both settings, so both setters end here, and texOffset keeps the undivided
// value.
void RenderContext::HandOnTextureOffset() {
    const float u = texOffset[0] / texScale[0];
    const float v = texOffset[1] / texScale[1];
    for (RasterContext* r : TexturedRasterizers()) {
        r->uOffset = u;
        r->vOffset = v;
    }
    for (LineRasterizer* l : {&lineRasterizer, static_cast<LineRasterizer*>(&smoothLineRasterizer)}) {
        l->uOffset = u;
        l->vOffset = v;
    }
}

void RenderContext::SetTextureScale(float su, float sv) {
    if (su == texScale[0] && sv == texScale[1]) return;
    texScale[0] = su;
    texScale[1] = sv;
    for (RasterContext* r : TexturedRasterizers()) {
        r->uScale = su;
        r->vScale = sv;
        TextureRasterizer::UpdateTextureScale(*r);
    }
    for (LineRasterizer* l : {static_cast<LineRasterizer*>(&smoothLineRasterizer), &lineRasterizer}) {
        l->uScale = su;
        l->vScale = sv;
        l->UpdateTextureScale();
    }
    // The offsets handed out earlier were divided by the old scale, so they are worked out again
    // although texOffset has not changed.
    HandOnTextureOffset();
}

void RenderContext::SetTextureOffset(float ou, float ov) {
    if (ou == texOffset[0] && ov == texOffset[1]) return;
    texOffset[0] = ou;
    texOffset[1] = ov;
    HandOnTextureOffset();
}

void RenderContext::SetLineLoopMode(uint8_t on) {
    lineLoopMode = on;
    UpdateStage(4);
}

void RenderContext::SetDepthBufferEnabled(uint8_t on) {
    depthEnabled = on;
    UpdateStage(1);
}

// Only stores the descriptor, null meaning no secondary target. The texture rasteriser takes it up
// when UpdateStage(0) next runs, as it does in SetColorTarget.
void RenderContext::SetSecondaryColorTarget(const ImageDescriptor* descriptor) {
    secondaryTarget = descriptor ? *descriptor : ImageDescriptor{};
}

void RenderContext::SetIntOption(int32_t key, int32_t value) {
    // The on/off options keep just the low 8 bits, so 256 arrives as 0. The flat colour and the
    // dither shift use the whole value.
    const auto byte = static_cast<uint8_t>(value);
    switch (key) {
    case kOptionExactDepthClear: exactDepthClear = byte; break;
    case kOptionPerspective: SetPerspectiveCorrection(byte); break;
    case kOptionClamp: SetTextureClamp(byte); break;
    case kOptionBilinear: SetBilinearFiltering(byte); break;
    case kOptionWholePolygon: textureRasterizer.wholePolygon = byte; break;
    case kOptionTextureAlpha:
        if (textureRasterizer.textureAlpha != byte) {
            textureRasterizer.textureAlpha = byte;
            UpdateStage(3);
        }
        break;
    case kOptionFlatColor: textureRasterizer.flatColor = static_cast<uint32_t>(value); break;
    case kOptionDitherShift: SetDitherTable(value); break;
    default: break;
    }
}

int32_t RenderContext::GetIntOption(int32_t key) const {
    switch (key) {
    case kOptionExactDepthClear: return exactDepthClear;
    case kOptionPerspective: return GetPerspectiveCorrection();
    case kOptionClamp: return GetTextureClamp();
    case kOptionBilinear: return GetBilinearFiltering();
    case kOptionWholePolygon: return textureRasterizer.wholePolygon;
    case kOptionTextureAlpha: return textureRasterizer.textureAlpha;
    case kOptionFlatColor: return static_cast<int32_t>(textureRasterizer.flatColor);
    case kOptionDitherShift: return CurrentRenderState().dither.shift;
    default: return 0;
    }
}

void RenderContext::SetFloatOption(int32_t key, float value) {
    if (key == kOptionReflectionDepth) {
        if (value == reflectionDepth) return;
        reflectionDepth = value;
        // The vector goes back in as it stands; the call serves to make each pipeline copy from
        // the context again, once the new reflectionDepth is stored.
        SyncPipelines({pipelineVector[0], pipelineVector[1], pipelineVector[2]}, kCopyVector);
    } else if (key == kOptionLineScale) {
        auto* chain = static_cast<MipChain*>(textureEntry);
        if (!texture || !chain) return;
        chain->lineScaleCopy = value;
        // The product is formed from lineScale, which stays untouched, so repeated calls do not
        // accumulate: lineScale 0.5 with value 3 gives 1.5, and a later value 2 gives 1.
        chain->polygonScale = value * chain->lineScale;
    }
}

float RenderContext::GetFloatOption(int32_t key) const {
    if (key == kOptionReflectionDepth) return reflectionDepth;
    if (key == kOptionLineScale) {
        const auto* chain = static_cast<const MipChain*>(textureEntry);
        // Answers the value as it was set, not the product in polygonScale, and 0 when no texture
        // is bound.
        return texture && chain ? chain->lineScaleCopy : 0.0f;
    }
    return 0.0f;
}
