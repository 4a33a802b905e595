/*
 * Takes polygons given as vertex indices through corner checks, culling and shading to the
 * rasteriser that fits the pipeline's kind. Bind chooses the kind and rasterisers, and
 * CopyRenderState copies array pointers and culling state from the context; both must come before
 * drawing. Inside a DrawScope the array limits and the shading helper are taken once and shared by
 * the polygons of the call, while outside one each polygon takes its own limits. Rasterize and
 * ShadeCorners index the arrays unchecked, so the direct entry points run the corner check first.
 */
#include "render/pipeline/DrawPipeline.h"

#include <algorithm>
#include <bit>

#include "render/context/PixelFormat16.h"
#include "render/context/RenderContext.h"
#include "render/pipeline/VertexShading.h"
#include "render/raster/FixedPoint.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Colours are rounded to 1/65536 (16 fraction bits) before they are cut.
constexpr int32_t kMaxUnits = 65535;
// Toon tones: the middle tone stops short of full (192 of 255, 24 of 31).
constexpr uint32_t kToonMiddle32 = 192;
constexpr uint32_t kToonMiddle16 = 24;

// These four views treat flat float arrays as records, which holds only while a record is exactly
// its floats without padding.
const RasterPoint* Points(const float* projected) { return reinterpret_cast<const RasterPoint*>(projected); }
const RasterColor* Colours(const float* colours) { return reinterpret_cast<const RasterColor*>(colours); }
const RasterTexCoord* TexCoords(const float* uv) { return reinterpret_cast<const RasterTexCoord*>(uv); }
const RasterShadeCoord* ShadeCoords(const float* uv) { return reinterpret_cast<const RasterShadeCoord*>(uv); }

}  // namespace

// An 8-bit pixel takes the red channel alone, a 16-bit one the upper five bits of each channel
// (255 becomes 31), and a 32-bit one has alpha 0. Another depth gives 0.
uint32_t PackFlatColor(const float* colour, int32_t bitsPerPixel) {
    const uint32_t r = ChannelByte(colour[0]);
    const uint32_t g = ChannelByte(colour[1]);
    const uint32_t b = ChannelByte(colour[2]);
    switch (bitsPerPixel) {
        case 8: return r;
        case 16: return PackPixel16(r >> 3, g >> 3, b >> 3);
        case 32: return r << 16 | g << 8 | b;
        default: return 0;
    }
}

// Works channel by channel. A full channel gives 127, 192 and 223 at 32 bits, and 15, 24 and 27 in
// five-bit steps at 16 bits. Dark is half the channel before the cap, so the cap on the middle
// tone does not lower it.
ToonTones MakeToonTones(const float* colour, int32_t bitsPerPixel) {
    uint32_t dark[3], middle[3], light[3];
    const bool sixteen = bitsPerPixel == 16;
    for (size_t i = 0; i < 3; ++i) {
        const int32_t units = ColourUnits(colour[i]);
        // Values outside the range are clamped first; a negative one cast to unsigned would
        // otherwise become huge.
        const auto c16 = static_cast<uint32_t>(units < 0 ? 0 : units > kMaxUnits ? kMaxUnits : units);
        if (sixteen) {
            dark[i] = c16 >> 12;
            middle[i] = std::min(c16 >> 11, kToonMiddle16);
            const int32_t m = static_cast<int32_t>(middle[i]);
            // Moves the middle tone 15/32 of the way to 31, rounded down: 24 gives 31 + (-119 >>
            // 5) = 27, and 0 gives 14.
            light[i] = static_cast<uint32_t>(31 + ((m * 17 - 527) >> 5));
        } else {
            dark[i] = c16 >> 9;
            middle[i] = std::min(c16 >> 8, kToonMiddle32);
            light[i] = (middle[i] + 255) >> 1;
        }
    }
    const auto pack = [&](const uint32_t* t) -> uint32_t {
        return sixteen ? PackPixel16(t[0], t[1], t[2]) : t[0] << 16 | t[1] << 8 | t[2];
    };
    return {pack(dark), pack(middle), pack(light)};
}

// A null renderContext keeps the context already held, and with none at all nothing is copied. The
// array members are pointers into the context's data, so a mode that covers them has to be copied
// again after the context binds other arrays.
void DrawPipeline::CopyRenderState(RenderContext* renderContext, int32_t mode) {
    if (renderContext) context = renderContext;
    if (!context) return;
    const RenderContext& c = *context;
    const auto copyVector = [&] {
        for (int32_t i = 0; i < 3; ++i) offsetVector[i] = c.transformState.pipelineVector[i];
    };
    const auto copyReflection = [&] {
        reflectionDepth = c.transformState.reflectionDepth;
        // The flag follows from the depth: a depth of 0 switches the reflection coordinates off.
        reflection = reflectionDepth != 0.0f ? 1 : 0;
    };
    switch (mode) {
        case kCopyAll:
            arrays = c.vertexArrays.boundArrays;
            copyVector();
            cullingOff = c.raster.cullingOff;
            cullOrientation = c.raster.cullOrientation;
            copyReflection();
            // Drops a normal set for an earlier face, which would otherwise light the next flat
            // polygon.
            currentFaceNormal = nullptr;
            break;
        case kCopyCulling:
            cullingOff = c.raster.cullingOff;
            cullOrientation = c.raster.cullOrientation;
            break;
        case kCopyVector:
            currentFaceNormal = nullptr;
            copyVector();
            // Of the arrays only the texture coordinates are refreshed in this mode; the rest stay
            // as the last full copy left them.
            arrays.texCoords = c.vertexArrays.boundArrays.texCoords;
            copyReflection();
            break;
        default: break;
    }
}

void DrawPipeline::SetColor(const float* colour) {
    if (!colour || !polygonRasterizer) return;
    // kind is what tells the rasteriser's real type, so the cast below holds for these two kinds
    // alone.
    if (kind != PipelineKind::ShadeTable && kind != PipelineKind::TexturedShadeTable) return;
    static_cast<ShadedTextureRasterizer*>(polygonRasterizer)->SetColor(Colours(colour));
}

// The fallback reads the context, which must be set when colour is null.
const float* DrawPipeline::ColourOr(const float* colour) const {
    return colour ? colour : context->shading.defaultColor;
}

float DrawPipeline::NearDistance() const { return context->GetDepthUnit(); }

void DrawPipeline::TakeLimits(CornerLimits& out) const {
    // Reset first, so that the early return leaves default limits and not those of an earlier
    // call.
    out = CornerLimits{};
    if (!context || !arrays.projected || !arrays.eyeVertices) return;
    const RenderContext& rc = *context;
    const VertexArrayStore::Arrays& a = rc.vertexArrays.currentStore->arrays;
    // A missing array counts as empty, and so no index into it passes.
    const auto countOf = [](const GrowArray* array) { return array ? array->count : 0u; };
    const uint32_t vertexCount =
        static_cast<uint32_t>(rc.vertexArrays.vertexSource.count > 0 ? rc.vertexArrays.vertexSource.count : 0);
    // The smallest count decides: 90 source vertices, 100 eye and 80 projected entries allow the
    // indices 0 to 79.
    out.vertices = std::min({vertexCount, countOf(a.eye), countOf(a.projected)});
    // A shading index may address colours or intensities, so it has to lie within both, whichever
    // the kind reads; the shade table kinds need their coordinates as well.
    out.points = std::min(countOf(a.colors), countOf(a.floats));
    if (kind == PipelineKind::ShadeTable || kind == PipelineKind::TexturedShadeTable)
        out.points = std::min(out.points, countOf(a.second));
    out.texVertices = countOf(a.uv);
}

namespace {

// Whether every one of the n entries lies below limit: four at a time
// where SSE2 is there (unsigned order through the flipped sign bit).
bool AllCornersBelow(const uint32_t* indices, int32_t n, uint32_t limit) {
    // Triangles skip the vector setup.
    if (n == 3) return indices[0] < limit && indices[1] < limit && indices[2] < limit;
    // Must come before limit - 1 is formed, which would wrap to the largest value and let every
    // index pass.
    if (limit == 0) return n <= 0;
    int32_t k = 0;
    uint32_t beyond = 0;
#if defined(__SSE2__)
    const __m128i sign = _mm_set1_epi32(INT32_MIN);
    // SSE2 compares signed integers only. Flipping the top bit of both sides keeps the unsigned
    // order, and "above limit - 1" means the same as "at or above limit".
    const __m128i last = _mm_xor_si128(_mm_set1_epi32(static_cast<int32_t>(limit - 1)), sign);
    __m128i over = _mm_setzero_si128();
    for (; k + 4 <= n; k += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + k));
        // Results are gathered without leaving early; one mask test after the loop decides.
        over = _mm_or_si128(over, _mm_cmpgt_epi32(_mm_xor_si128(v, sign), last));
    }
    beyond = static_cast<uint32_t>(_mm_movemask_epi8(over));
#endif
    // Takes the one to three entries left over, or the whole list where SSE2 is missing.
    for (; k < n; ++k) beyond |= indices[k] >= limit ? 1u : 0u;
    return beyond == 0;
}

}  // namespace

// Corners may have separate index lists for shading and texturing. These are read from their first
// entry, so the context's pointers must already stand at the corner that indices starts with.
bool DrawPipeline::CornersWithin(const CornerLimits& limits, const uint32_t* indices, int32_t n) const {
    if (!context || !indices || n < 3) return false;
    const uint32_t* shading = context->vertexArrays.cornerIndicesB;
    const uint32_t* texturing = context->vertexArrays.cornerIndicesA;
    const bool textured = kind == PipelineKind::Textured || kind == PipelineKind::TexturedShadeTable;
    // Entries that index by the vertex index are read once.
    uint32_t vertexLimit = limits.vertices;
    // Without its own list the vertex index also addresses the shading points, so the tighter
    // limit holds for both: 80 vertices and 60 points leave 60.
    if (!shading) vertexLimit = std::min(vertexLimit, limits.points);
    if (textured && !texturing) vertexLimit = std::min(vertexLimit, limits.texVertices);
    if (!AllCornersBelow(indices, n, vertexLimit)) return false;
    if (shading && !AllCornersBelow(shading, n, limits.points)) return false;
    return !textured || !texturing || AllCornersBelow(texturing, n, limits.texVertices);
}

// Chooses the cheapest sufficient check: limits taken afresh outside a draw call, the stored
// limits inside one, or no index test at all once the whole list has passed.
bool DrawPipeline::CornersValid(const uint32_t* indices, int32_t n) const {
    if (!inDrawCall_) {
        CornerLimits limits;
        TakeLimits(limits);
        return CornersWithin(limits, indices, n);
    }
    // Holds only for polygons taken from the list that the scope checked; the bounds were tested
    // there, which leaves the pointers and the corner count.
    if (listValid_) return context && indices && n >= 3;
    return CornersWithin(drawLimits_, indices, n);
}

DrawPipeline::DrawScope::DrawScope(DrawPipeline& pipeline, const uint32_t* indices, int32_t checkedCorners)
    : pipeline_(pipeline), outer_(!pipeline.inDrawCall_) {
    // A nested scope changes nothing and leaves the state to the outermost one.
    if (!outer_) return;
    pipeline.inDrawCall_ = true;
    // The limits are not taken again before the scope ends, so the arrays must not shrink while it
    // lives.
    pipeline.TakeLimits(pipeline.drawLimits_);
    // The helper lives inside the scope object and the pipeline merely points to it.
    if (pipeline.context) pipeline.drawShading_ = &shading_.emplace(*pipeline.context);
    // The whole list at once: the corner arrays advance with the list, so
    // entry k of each belongs to list entry k.
    pipeline.listValid_ = checkedCorners >= 3 && pipeline.CornersWithin(pipeline.drawLimits_, indices, checkedCorners);
}

DrawPipeline::DrawScope::~DrawScope() {
    // Only the scope that set the state clears it. The pointer has to go, since the helper it
    // refers to dies with this scope.
    if (!outer_) return;
    pipeline_.inDrawCall_ = false;
    pipeline_.listValid_ = false;
    pipeline_.drawShading_ = nullptr;
}

uint32_t DrawPipeline::PackedFlatColor(const float* colour, int32_t bitsPerPixel) {
    // Polygons in a row mostly share their colour: the last one is kept,
    // compared bit for bit. A 16-bit pixel follows the current layout,
    // which may change between polygons: packed each time.
    if (bitsPerPixel == 16) return PackFlatColor(colour, bitsPerPixel);
    // Comparing bits lets a NaN match itself and keeps 0.0 apart from -0.0. The depth is part of
    // the key, so a change of target depth packs again.
    FlatColourKey key{
        {std::bit_cast<uint32_t>(colour[0]), std::bit_cast<uint32_t>(colour[1]), std::bit_cast<uint32_t>(colour[2])},
        bitsPerPixel};
    if (!lastFlat_.valid || !(lastFlat_.key == key)) {
        lastFlat_.key = key;
        lastFlat_.packed = PackFlatColor(colour, bitsPerPixel);
        lastFlat_.valid = true;
    }
    return lastFlat_.packed;
}

// Compares the two products of the projected x and y differences, which gives the winding of the
// triangle. For (0, 0), (10, 0), (10, 10) it tests 100 > 0, so the polygon faces the viewer when
// orientation is not 0. A triangle without area counts as not positive and passes only for
// orientation 0. The indices must have been checked already.
bool DrawPipeline::FacesViewer(uint32_t a, uint32_t b, uint32_t c, int32_t orientation) const {
    const float* p = arrays.projected;
    const float* pa = p + 3 * static_cast<size_t>(a);
    const float* pb = p + 3 * static_cast<size_t>(b);
    const float* pc = p + 3 * static_cast<size_t>(c);
    const bool positive = (pa[0] - pb[0]) * (pb[1] - pc[1]) > (pb[0] - pc[0]) * (pa[1] - pb[1]);
    return positive == (orientation != 0);
}

// Fills the per-corner colours or intensities that Rasterize reads for the same polygon. Inside a
// draw scope the shared helper does it, otherwise the context's function; when that function is
// null, neither runs and the arrays keep what they held.
void DrawPipeline::ShadeCorners(const uint32_t* indices, int32_t n, const float* colour) {
    const LightingParameters& lp = context->shading.lighting;
    const auto colours = [&] {
        if (!lp.colorFunction) return;
        if (drawShading_)
            drawShading_->Colours(indices, n, colour);
        else
            lp.colorFunction(context, indices, n, colour);
    };
    switch (kind) {
        case PipelineKind::Gouraud:
        case PipelineKind::Outline:
        case PipelineKind::VertexPoints: colours(); break;
        case PipelineKind::Textured:
            // Other display modes draw the texture without vertex colours, so the shading would be
            // wasted.
            if (context->raster.displayMode == kDrawLitTexture) colours();
            break;
        case PipelineKind::Ramp:
        case PipelineKind::Toon:
            if (!lp.intensityFunction) break;
            if (drawShading_)
                drawShading_->Intensities(indices, n, colour);
            else
                lp.intensityFunction(context, indices, n, colour);
            break;
        // Flat polygons are lit once in Rasterize, and the shade table kinds work from coordinates
        // instead of corner colours.
        default: break;
    }
}

// The casts below rely on kind alone, so the bound rasterisers must be of the matching types.
// Triangles go to the plain polygon call and larger polygons to the fan version. The result is
// false when nothing was handed on.
bool DrawPipeline::Rasterize(const uint32_t* vertices, const uint32_t* shadePoints, const uint32_t* texVertices,
                             int32_t n, const float* colour, uint32_t flatVertex, bool smoothEdges) {
    RenderContext& rc = *context;
    const RasterPoint* points = Points(arrays.projected);
    const bool triangle = n == 3;
    // Without a shading list a corner's colour lies at its vertex index.
    const auto shadePoint = [&](int32_t k) { return shadePoints ? shadePoints[k] : vertices[k]; };
    switch (kind) {
        case PipelineKind::Flat:
        case PipelineKind::Recording: {
            uint32_t packed = 0;
            // A recording pipeline skips lighting and packing and passes on a colour of 0.
            if (!recorder) {
                const float* c = ColourOr(colour);
                float lit[3];
                if (const float* normal = FaceNormal()) {
                    // Lighting works on a local copy, because c may point at the caller's colour
                    // or the context's default, which must stay unchanged.
                    lit[0] = c[0], lit[1] = c[1], lit[2] = c[2];
                    rc.ShadeVertex(lit, static_cast<int32_t>(flatVertex), normal, c);
                    c = lit;
                }
                packed = PackedFlatColor(c, rc.buffers.colorTarget.depth);
            }
            polygonRasterizer->DrawPolygon(points, vertices, n, packed);
            return true;
        }
        case PipelineKind::Gouraud: {
            auto* r = static_cast<GouraudSpanRasterizer*>(polygonRasterizer);
            const RasterColor* colours = Colours(arrays.shadedColors);
            if (triangle)
                r->DrawPolygon(points, colours, vertices, shadePoints, n);
            else
                r->DrawPolygonFan(points, colours, vertices, shadePoints, n);
            return true;
        }
        case PipelineKind::Ramp:
        case PipelineKind::Toon: {
            auto* r = static_cast<RampSpanRasterizer*>(polygonRasterizer);
            const float* c = ColourOr(colour);
            if (kind == PipelineKind::Ramp) {
                // For the colour (1, 0.5, 0.25) the key is 4096 + 32 + 0.25 = 4128.25.
                const float key = c[0] * 4096.0f + c[1] * 64.0f + c[2];
                // The key's bits: two colours whose keys differ in a fraction
                // never share an entry.
                const auto askKey = std::bit_cast<uint32_t>(key);
                ColorCacheEntry* entry = rc.shading.colorCache.lastEntry;
                // Polygons that repeat the last colour reuse its entry without a lookup.
                if (!entry || rc.shading.colorCache.lastKey != askKey) entry = rc.LookupColorCache(c, askKey);
                // Without an entry there is no ramp to draw with, so the polygon is skipped.
                if (!entry) return false;
                r->ramp32 = entry->shade();
                r->ramp16 = entry->shade16();
            } else {
                // The tones depend on the target's depth and are made anew for each polygon.
                const ToonTones tones = MakeToonTones(c, rc.buffers.colorTarget.depth);
                auto* toon = static_cast<ToonSpanRasterizer*>(r);
                toon->toneA = tones.dark;
                toon->toneB = tones.middle;
                toon->toneC = tones.light;
            }
            if (triangle)
                r->DrawPolygon(points, rc.vertexArrays.boundFloats, vertices, shadePoints, n);
            else
                r->DrawPolygonFan(points, rc.vertexArrays.boundFloats, vertices, shadePoints, n);
            return true;
        }
        case PipelineKind::Textured:
            if (rc.raster.displayMode == kDrawLitTexture) {
                // Lit textures go through the second rasteriser, so Bind must have been given one
                // for this mode.
                auto* r = static_cast<TrueColorTextureRasterizer*>(secondRasterizer);
                const RasterColor* colours = Colours(arrays.shadedColors);
                const RasterTexCoord* uv = TexCoords(arrays.texCoords);
                if (triangle)
                    r->DrawPolygon(points, colours, uv, vertices, shadePoints, texVertices, n);
                else
                    r->DrawPolygonFan(points, colours, uv, vertices, shadePoints, texVertices, n);
            } else {
                auto* r = static_cast<TextureRasterizer*>(polygonRasterizer);
                const RasterTexCoord* uv = TexCoords(arrays.texCoords);
                if (triangle)
                    r->DrawPolygonTextured(points, uv, vertices, texVertices, n);
                else
                    r->DrawPolygonTexturedFan(points, uv, vertices, texVertices, n);
            }
            return true;
        case PipelineKind::Outline: {
            LineRasterizer& line = *lineRasterizer;
            const float* colours = arrays.shadedColors;
            for (int32_t k = 0; k < n; ++k) {
                // The last corner joins back to the first, which closes the outline.
                const int32_t next = k + 1 == n ? 0 : k + 1;
                if (smoothEdges) {
                    const uint32_t pointPair[2] = {vertices[k], vertices[next]};
                    const uint32_t colourPair[2] = {shadePoint(k), shadePoint(next)};
                    // Each end gets the colour of its own corner; in the other branch the whole
                    // edge takes the colour of the corner it starts from.
                    line.DrawLineColorByIndexPairs(arrays.projected, colours, pointPair, colourPair);
                } else {
                    line.SetColor(colours + 3 * static_cast<size_t>(shadePoint(k)));
                    line.DrawLineByIndex(arrays.projected, vertices[k], vertices[next]);
                }
            }
            return true;
        }
        case PipelineKind::VertexPoints:
            for (int32_t k = 0; k < n; ++k) {
                // The colour is part of the line rasteriser's state, so it is set before each
                // point.
                lineRasterizer->SetColor(arrays.shadedColors + 3 * static_cast<size_t>(shadePoint(k)));
                lineRasterizer->DrawPointByIndex(arrays.projected, vertices[k]);
            }
            return true;
        case PipelineKind::ShadeTable:
        case PipelineKind::TexturedShadeTable: {
            auto* r = static_cast<ShadedTextureRasterizer*>(polygonRasterizer);
            // Otherwise the rasteriser keeps the colour last given through SetColor.
            if (perPrimitiveColor) r->SetColor(Colours(ColourOr(colour)));
            if (reflection) ComputeReflectionCoordinates(context, vertices, shadePoints, n, reflectionDepth);
            const RasterShadeCoord* shade = ShadeCoords(arrays.shadeCoords);
            if (kind == PipelineKind::ShadeTable) {
                if (triangle)
                    r->DrawShadedPolygon(points, shade, vertices, shadePoints, n);
                else
                    r->DrawShadedFan(points, shade, vertices, shadePoints, n);
            } else {
                const RasterTexCoord* uv = TexCoords(arrays.texCoords);
                if (triangle)
                    r->DrawShadedTexturedPolygon(points, shade, uv, vertices, shadePoints, texVertices, n);
                else
                    r->DrawShadedTexturedFan(points, shade, uv, vertices, shadePoints, texVertices, n);
            }
            return true;
        }
    }
    return false;
}

bool DirectPipeline::DrawPolygon(const uint32_t* indices, int32_t n, const float* colour) {
    // The check comes before the culling test, which already reads the projected points through
    // these indices.
    if (!CornersValid(indices, n)) return false;
    // The first three corners decide for the whole polygon, and a culled one returns before any
    // shading is done.
    if (!cullingOff && !FacesViewer(indices[0], indices[1], indices[2], cullOrientation)) return false;
    return RasterizeChecked(indices, n, colour);
}

// For callers that want no culling here: the corners are still checked, but the winding is not
// tested.
bool DirectPipeline::RasterizePolygon(const uint32_t* indices, int32_t n, const float* colour) {
    if (!CornersValid(indices, n)) return false;
    return RasterizeChecked(indices, n, colour);
}

// Expects checked corners. Shading must run first, because Rasterize reads the colours and
// intensities it writes; the first corner stands for the face in flat lighting.
bool DirectPipeline::RasterizeChecked(const uint32_t* indices, int32_t n, const float* colour) {
    ShadeCorners(indices, n, colour);
    return Rasterize(indices, context->vertexArrays.cornerIndicesB, context->vertexArrays.cornerIndicesA, n, colour,
                     indices[0], false);
}

// The pointers are kept as given and not tested. Outline and point kinds draw through line, lit
// textures through second, the others through polygon, so the one that the kind uses must not be
// null.
void DrawPipeline::Bind(PipelineKind pipelineKind, LineRasterizer* line, SpanRasterizer* polygon,
                        SpanRasterizer* second) {
    kind = pipelineKind;
    lineRasterizer = line;
    polygonRasterizer = polygon;
    secondRasterizer = second;
    recorder = pipelineKind == PipelineKind::Recording ? 1 : 0;
}
