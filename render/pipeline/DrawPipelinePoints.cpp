// Points and lines of both pipeline families. The clipping family drops
// points nearer than the near distance and cuts line segments there.
#include "render/context/RenderContext.h"
#include "render/pipeline/DrawPipeline.h"
#include "render/pipeline/NearPlaneScratch.h"
#include "render/pipeline/VertexShading.h"

// The pipeline's own clipsNearPlane setting picks the family here; DrawPointsOf serves both.
bool DrawPipeline::DrawPoints(const uint32_t* indices, int32_t n, const float* colour) {
    return DrawPointsOf(indices, n, colour, clipsNearPlane != 0);
}

// As with points, the flag is read once per call and passed down, so DrawLinesOf can be run either
// way.
bool DrawPipeline::DrawLines(const uint32_t* indices, int32_t n, const float* colour, bool strip) {
    return DrawLinesOf(indices, n, colour, strip, clipsNearPlane != 0);
}

// Null indices stand for vertices 0 to n - 1. False means that something needed is absent or n is
// not positive; once the loop has run the result is true, even if every point was skipped.
bool DrawPipeline::DrawPointsOf(const uint32_t* indices, int32_t n, const float* colour, bool clip) {
    if (!context || n <= 0 || !lineRasterizer || !arrays.projected || !arrays.eyeVertices) return false;
    RenderContext& rc = *context;
    // Runs over the whole list before the loop, which reads its colours from arrays.shadedColors.
    if (rc.shading.lighting.colorFunction) rc.shading.lighting.colorFunction(context, indices, n, colour);
    // cornerIndicesB runs parallel to indices, entry k for corner k, so it is used only with an
    // index list; otherwise the vertex number also selects the colour.
    const uint32_t* shading = indices ? rc.vertexArrays.cornerIndicesB : nullptr;
    const float near = NearDistance();
    CornerLimits limits;
    TakeLimits(limits);
    for (int32_t k = 0; k < n; ++k) {
        const uint32_t v = indices ? indices[k] : static_cast<uint32_t>(k);
        const uint32_t sp = shading ? shading[k] : v;
        // The index check stands first, so that no depth is read for a refused vertex. A point
        // exactly at the near distance is kept.
        if (!CornerWithin(limits, {v, sp, v}, false) || (clip && EyeDepth(v) < near)) continue;
        lineRasterizer->SetColor(arrays.shadedColors + 3 * static_cast<size_t>(sp));
        lineRasterizer->DrawPointByIndex(arrays.projected, v);
    }
    return true;
}

// n counts corners, not lines. Five corners give four segments as a strip, but two as separate
// pairs, with the last corner unused.
bool DrawPipeline::DrawLinesOf(const uint32_t* indices, int32_t n, const float* colour, bool strip, bool clip) {
    if (!context || n < 2 || !lineRasterizer || !arrays.projected || !arrays.eyeVertices) return false;
    RenderContext& rc = *context;
    const int32_t mode = rc.raster.displayMode;
    const bool shadeModes = mode == kDrawShadeTable || mode == kDrawShadeTexture || mode == kDrawShadeTint;
    const bool textured = lineRasterizer->texture != nullptr;
    const bool texturedModes = (mode == kDrawTexture || mode == kDrawLitTexture) && textured;
    // The shade table needs no texture, while the other two shade modes count only when one is
    // set. Without it they are coloured per vertex, which matches the last branch of DrawSegment.
    const bool shadeLines = mode == kDrawShadeTable || (shadeModes && textured);
    if (mode == kDrawFlat || shadeLines) {
        lineRasterizer->SetColor(ColourOr(colour));
    } else if (!texturedModes && rc.shading.lighting.colorFunction) {
        rc.shading.lighting.colorFunction(context, indices, n, colour);
    }
    // Texture corners are checked only for the modes in which DrawSegment reads arrays.texCoords;
    // the plain shade table does not.
    const bool checkTexture = texturedModes || (shadeLines && mode != kDrawShadeTable);
    const uint32_t* shading = indices ? rc.vertexArrays.cornerIndicesB : nullptr;
    const uint32_t* texturing = indices ? rc.vertexArrays.cornerIndicesA : nullptr;
    const auto end = [&](int32_t k) {
        const uint32_t v = indices ? indices[k] : static_cast<uint32_t>(k);
        return LineEnd{v, shading ? shading[k] : v, texturing ? texturing[k] : v};
    };
    const float near = NearDistance();
    CornerLimits limits;
    TakeLimits(limits);
    const int32_t step = strip ? 1 : 2;
    for (int32_t k = 0; k + 1 < n; k += step) {
        LineEnd a = end(k);
        LineEnd b = end(k + 1);
        // Must come before the clip, which interpolates these coordinates into the cut end.
        if (shadeLines && reflection) {
            const uint32_t vertices[2] = {a.vertex, b.vertex};
            const uint32_t points[2] = {a.shadePoint, b.shadePoint};
            ComputeReflectionCoordinates(context, vertices, points, 2, reflectionDepth);
        }
        if (!CornerWithin(limits, a, checkTexture) || !CornerWithin(limits, b, checkTexture)) continue;
        // Segments with both ends at or beyond the near distance skip the clip. A cut changes only
        // the local a and b, so the next segment of a strip starts again from the uncut corner.
        if (clip && (EyeDepth(a.vertex) < near || EyeDepth(b.vertex) < near) && !ClipSegment(a, b)) continue;
        DrawSegment(a, b, colour);
    }
    return true;
}

// On success a and b name scratch slots 0 and 1, in the same direction as before, and the source
// vertices are untouched. The next clipped segment reuses both slots, so this one has to be drawn
// first.
bool DrawPipeline::ClipSegment(LineEnd& a, LineEnd& b) {
    const float near = NearDistance();
    const float za = EyeDepth(a.vertex);
    const float zb = EyeDepth(b.vertex);
    // One end nearer and the other strictly beyond; anything else is
    // skipped.
    if (!((za < near && zb > near) || (zb < near && za > near))) return false;
    NearPlaneScratch scratch(*context, offsetVector, NearPlaneScratch::kAll, 0);
    // Both ends are written, the uncut one as a copy, so two spare vertices are needed although
    // only one is new.
    if (scratch.VertexRoom() < 2) return false;
    // The share of the way from a to b at which the near distance lies: near 1, za 0.5 and zb 3
    // give 0.5 / 2.5 = 0.2. The ends lie strictly on opposite sides, so the divisor is not 0.
    const float t = (near - za) / (zb - za);
    const LineEnd first = scratch.Slot(0);
    const LineEnd second = scratch.Slot(1);
    // t is measured from a, so the cut point is written from (a, b) in both branches; a share of 0
    // copies the first corner named.
    if (za < near) {
        scratch.Write(a, b, t, first);
        scratch.Write(b, a, 0.0f, second);
    } else {
        scratch.Write(a, b, 0.0f, first);
        scratch.Write(a, b, t, second);
    }
    a = first;
    b = second;
    return true;
}

// A mode that needs a texture but has none falls through to the last branch, which blends the
// per-vertex colours.
void DrawPipeline::DrawSegment(const LineEnd& a, const LineEnd& b, const float* colour) {
    RenderContext& rc = *context;
    LineRasterizer& line = *lineRasterizer;
    const int32_t mode = rc.raster.displayMode;
    const uint32_t pointPair[2] = {a.vertex, b.vertex};
    const uint32_t shadePair[2] = {a.shadePoint, b.shadePoint};
    const uint32_t texPair[2] = {a.texVertex, b.texVertex};
    const bool textured = line.texture != nullptr;
    if (mode == kDrawFlat) {
        // With a face normal the line is lit once, at its first end, and has one colour
        // throughout. Without one, the colour set by DrawLinesOf stays in force.
        if (const float* normal = FaceNormal()) {
            const float* c = ColourOr(colour);
            float lit[3] = {c[0], c[1], c[2]};
            rc.ShadeVertex(lit, static_cast<int32_t>(a.vertex), normal, c);
            line.SetColor(lit);
        }
        line.DrawLineByIndex(arrays.projected, a.vertex, b.vertex);
    } else if ((mode == kDrawTexture || mode == kDrawLitTexture) && textured) {
        line.DrawLineTextureByIndexPairs(arrays.projected, arrays.texCoords, pointPair, texPair);
    } else if (mode == kDrawShadeTable) {
        line.DrawLineTextureByIndexPairs(arrays.projected, arrays.shadeCoords, pointPair, shadePair);
    } else if ((mode == kDrawShadeTexture || mode == kDrawShadeTint) && textured) {
        // Steps to entry i of an array with width floats per entry: 3 for positions, 2 for shade
        // and texture coordinates.
        const auto at = [](const float* array, uint32_t i, size_t width) { return array + width * i; };
        line.DrawLineColorTexture(at(arrays.projected, a.vertex, 3), at(arrays.shadeCoords, a.shadePoint, 2),
                                  at(arrays.texCoords, a.texVertex, 2), at(arrays.projected, b.vertex, 3),
                                  at(arrays.shadeCoords, b.shadePoint, 2), at(arrays.texCoords, b.texVertex, 2));
    } else {
        line.DrawLineColorByIndexPairs(arrays.projected, arrays.shadedColors, pointPair, shadePair);
    }
}
