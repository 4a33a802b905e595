/*
 * Draws textured polygons tinted by interpolated colour, and computes the depth, colour and
 * texture planes that the spans step along. ChooseSpans stores a perspective and an affine span
 * for the current state. A draw then makes one of them current and runs a callback that ends in
 * SetupPlanes, which writes gradients and origin values into the object before the edges are
 * walked. Gradients are differences against the third vertex, while the origin values start from
 * the first. The mixed float and double steps fix the exact bits of the result, so regrouping a
 * sum or dropping a rounding can change pixels.
 */
#include "render/raster/TrueColorTextureRasterizer.h"

#include "render/raster/CpuFeatures.h"
#include "render/raster/FixedPoint.h"
#include "render/raster/GouraudSpans.h"
#include "render/raster/MipLevel.h"
#include "render/raster/ShadeModulationTables.h"
#include "render/raster/SpanSelectors.h"

namespace {

constexpr int32_t kColorChannels = 3;
// They follow the colour entries 0 to 2 in the same gradient and origin arrays, so a set-up
// without colour can write these two and leave the rest.
constexpr int32_t kU = 3, kV = 4;  // the texture entries of the planes

// Rounds to float precision and widens again: 16777217 comes back as 16777216. The arithmetic
// around it stays in double.
double Single(double value) { return static_cast<float>(value); }

// The plane factors of a triangle with C as base: a = k dyA, b = k dyB,
// c = k dxA rounded to single, d = k dxB, k = 1 / det (0 when det is 0).
struct TexturedPlane {
    double a = 0, b = 0, c = 0, d = 0;

    // Take C = (0, 0), A = (4, 0) and B = (0, 2). Then det = 0 x 0 - 2 x 4 = -8 and k = -0.125,
    // which gives a = 0, b = -0.25, c = -0.5 and d = 0. PerX becomes dA x 0.25, the change along
    // four pixels divided by four.
    TexturedPlane(const RasterPoint& pa, const RasterPoint& pb, const RasterPoint& pc) {
        const double dxA = Single(double{pa.x} - pc.x), dyA = Single(double{pa.y} - pc.y);
        const double dyB = Single(double{pb.y} - pc.y), dxB = double{pb.x} - pc.x;
        const double det = dyA * dxB - dyB * dxA;
        // A triangle without area gets factors of 0, hence flat planes, instead of a division by
        // zero.
        const double k = det == 0.0 ? 0.0 : 1.0 / det;
        a = Single(k * dyA);
        b = Single(k * dyB);
        c = Single(k * dxA);
        d = k * dxB;
    }
    // Gradients from the differences PA - PC and PB - PC.
    double PerX(double dA, double dB) const { return dB * a - dA * b; }
    // In the same triangle this gives dB x 0.5, as B lies two rows from C.
    double PerY(double dA, double dB) const { return dA * d - dB * c; }
};

// The LitTex groups of one path, filter and addressing: perspective and
// affine selectors for 32- and 16-bit targets.
struct LitTexChoice {
    // A null affine32 is allowed and marks the one group whose set ChooseSpans picks itself. The
    // order differs from Tex32Choice: perspective and affine alternate.
    SpanSelector persp32, affine32, persp16, affine16;
};

}  // namespace

void TrueColorTextureRasterizer::ChooseSpans() {
    // Runs ahead of the hook, so the tables are refreshed even when the hook takes over the
    // choice.
    UpdateShadeModulationTables(1);
    if (chooseHook && chooseHook(this) != 0) return;
    if (!texture) {
        currentSpan = ChooseGouraudSpan(*this);
        // Both textured fields get the Gouraud span too, so a later MakeSteppingSpanCurrent keeps
        // it whatever the perspective byte says.
        perspectiveSpan = affineSpan = currentSpan;
        return;
    }
    if (texture->depth != 32) {
        perspectiveSpan = affineSpan = &EmptySpanBadTexture;
    } else if (target.depth != 32 && target.depth != 16) {
        perspectiveSpan = affineSpan = &EmptySpanTextured;
    } else {
        const bool mmx = CpuUsesMmxPath();
        LitTexChoice choice{};
        if (bilinear && clamp) {
            // The clamped MMX choice differs from the plain one only for 32-bit targets; the
            // 16-bit selectors are the same in both.
            choice = mmx ? LitTexChoice{&SelectLitTexSpansTo32MmxPerspBilinearClamp,
                                        &SelectLitTexSpansTo32MmxAffineBilinearClamp,
                                        &SelectLitTexSpansTo16PerspBilinearClamp,
                                        &SelectLitTexSpansTo16AffineBilinearClamp}
                         : LitTexChoice{&SelectLitTexSpansTo32PerspBilinearClamp,
                                        &SelectLitTexSpansTo32AffineBilinearClamp,
                                        &SelectLitTexSpansTo16PerspBilinearClamp,
                                        &SelectLitTexSpansTo16AffineBilinearClamp};
        } else if (bilinear) {
            choice = mmx ? LitTexChoice{&SelectLitTexSpansTo32MmxPerspBilinearWrap,
                                        &SelectLitTexSpansTo32MmxAffineBilinearWrap,
                                        &SelectLitTexSpansTo16MmxPerspBilinearWrap,
                                        &SelectLitTexSpansTo16MmxAffineBilinearWrap}
                         : LitTexChoice{&SelectLitTexSpansTo32PerspBilinearWrap,
                                        &SelectLitTexSpansTo32AffineBilinearWrap,
                                        &SelectLitTexSpansTo16PerspBilinearWrap,
                                        &SelectLitTexSpansTo16AffineBilinearWrap};
        } else {
            // Clamp is not looked at for point sampling. The null entry sends the plain 32-bit
            // affine case to the branch below.
            choice = mmx ? LitTexChoice{&SelectLitTexSpansTo32MmxPerspPoint, &SelectLitTexSpansTo32MmxAffinePoint,
                                        &SelectLitTexSpansTo16MmxPerspPoint, &SelectLitTexSpansTo16MmxAffinePoint}
                         : LitTexChoice{&SelectLitTexSpansTo32PerspPoint, nullptr, &SelectLitTexSpansTo16PerspPoint,
                                        &SelectLitTexSpansTo16AffinePoint};
        }
        if (target.depth == 32) {
            perspectiveSpan = choice.persp32(this);
            if (choice.affine32) {
                affineSpan = choice.affine32(this);
            } else {
                // The plain 32-bit affine point group has one selector per
                // set: the set is chosen here and the flags passed without
                // the screen-door bit.
                uint32_t flags = rasterFlags;
                // Without a depth buffer, no depth test or write may be asked of the selector.
                if (!depthBuffer) flags &= ~(kRasterDepthTest | kRasterDepthWrite);
                // Opacity counts only when colour is written; a depth-only draw takes the opaque
                // set even at low opacity.
                const bool translucent = opacity < kOpacityOpaque && (flags & kRasterColorWrite) != 0;
                // The screen-door bit has an effect only on a translucent draw: at full opacity
                // the opaque set is taken even with the bit set.
                const bool screenDoor = translucent && (flags & kRasterScreenDoor) != 0;
                flags &= ~kRasterScreenDoor;
                affineSpan = screenDoor    ? SelectLitTexSpansTo32AffinePointScreenDoor(this, flags)
                             : translucent ? SelectLitTexSpansTo32AffinePointBlend(this, flags)
                                           : SelectLitTexSpansTo32AffinePointOpaque(this, flags);
            }
        } else {
            perspectiveSpan = choice.persp16(this);
            affineSpan = choice.affine16(this);
        }
    }
    MakeSteppingSpanCurrent();
}

// The vertices arrive as A, B and C in that order. Everything is stored in the object, and with c
// null the colour entries keep what an earlier polygon left.
void TrueColorTextureRasterizer::SetupPlanes(const RasterPoint* const p[3], const RasterColor* const c[3],
                                             const RasterTexCoord* const t[3]) {
    const RasterPoint &pa = *p[0], &pb = *p[1], &pc = *p[2];
    const TexturedPlane plane(pa, pb, pc);

    // Depth: float planes, fixed from the unrounded gradients.
    const double zA = Single(double{pa.z} - pc.z), zB = Single(double{pb.z} - pc.z);
    // These doubles feed the fixed-point depth gradients directly, whereas the colour and texture
    // gradients go through float first.
    const double zdx = plane.PerX(zA, zB), zdy = plane.PerY(zA, zB);
    dzdxF = static_cast<float>(zdx);
    dzdyF = static_cast<float>(zdy);
    dzdx = ToFixed(zdx * kDepthOne);
    dzdy = ToFixed(zdy * kDepthOne);

    // The origin is the pixel chosen by rounding vertex A, with ties going to the even number. For
    // x = 10.3 the origin is 10 and fx is 0.2; for 10.5 it is 10 and fx is 0; for 10.7 it is 11
    // and fx is 0.8.
    const double ox = RoundToNearestEven(pa.x), oy = RoundToNearestEven(pa.y);
    originX = ToFixed(ox);
    originY = ToFixed(oy);
    const double fx = ox + 0.5 - pa.x, fy = oy + 0.5 - pa.y;
    // Moves A's depth to the centre of the origin pixel, with the float gradients and not the
    // wider zdx and zdy.
    const double z0 = fy * double{dzdyF} + fx * double{dzdxF} + pa.z;
    originZF = static_cast<float>(z0);
    originZ = ToFixed(z0 * kDepthOne);

    // Colour: single-precision gradients, fixed from those.
    if (c) {
        const float ca[3][kColorChannels] = {{c[0]->red, c[0]->green, c[0]->blue},
                                             {c[1]->red, c[1]->green, c[1]->blue},
                                             {c[2]->red, c[2]->green, c[2]->blue}};
        for (int32_t i = 0; i < kColorChannels; ++i) {
            const double dA = Single(double{ca[0][i]} - ca[2][i]), dB = Single(double{ca[1][i]} - ca[2][i]);
            dcdxF[i] = static_cast<float>(plane.PerX(dA, dB));
            dcdyF[i] = static_cast<float>(plane.PerY(dA, dB));
            dcdx[i] = ToFixed(double{dcdxF[i]} * kChannelOne);
            dcdy[i] = ToFixed(double{dcdyF[i]} * kChannelOne);
            // The start value is moved to the pixel centre in double and converted once, without a
            // float step between, unlike u and v below.
            originC[i] = ToFixed((fy * double{dcdyF[i]} + fx * double{dcdxF[i]} + ca[0][i]) * kChannelOne);
        }
    }

    // Texture: (u + offset), times z with the perspective byte; C's value
    // rounded to single; the u differences unrounded, the v ones rounded.
    const auto weight = [this](const RasterPoint& q) { return perspective ? double{q.z} : 1.0; };
    // The offset is added before the weighting by z, so that dividing by z gives back u + uOffset.
    // In the affine case the weight is 1.
    const double uA = (double{t[0]->u} + uOffset) * weight(pa), uB = (double{t[1]->u} + uOffset) * weight(pb);
    const double vA = (double{t[0]->v} + vOffset) * weight(pa), vB = (double{t[1]->v} + vOffset) * weight(pb);
    double uC = (double{t[2]->u} + uOffset) * weight(pc), vC = (double{t[2]->v} + vOffset) * weight(pc);
    if (perspective) {
        uC = Single(uC);
        vC = Single(vC);
    }
    const double duA = uA - uC, duB = uB - uC;
    const double dvA = Single(vA - vC), dvB = Single(vB - vC);
    // With 0.25 units, a u that grows by 1 over 64 pixels gives 1/64 x 0.25 = 1/256, which in
    // 2^-25 fixed point is 2^17, one texel a pixel.
    dcdxF[kU] = static_cast<float>(plane.PerX(duA, duB) * uUnits);
    dcdyF[kU] = static_cast<float>(plane.PerY(duA, duB) * uUnits);
    dcdxF[kV] = static_cast<float>(plane.PerX(dvA, dvB) * vUnits);
    dcdyF[kV] = static_cast<float>(plane.PerY(dvA, dvB) * vUnits);
    for (int32_t i = kU; i <= kV; ++i) {
        dcdx[i] = ToFixed(double{dcdxF[i]} * kChannelOne);
        dcdy[i] = ToFixed(double{dcdyF[i]} * kChannelOne);
    }
    // Here u is rounded to single before it joins the sum and is added last; v below goes in
    // unrounded and first. The two forms can differ in their last bits and are not
    // interchangeable.
    const double u0 = Single(uA * uUnits);
    originUF = static_cast<float>(fy * double{dcdyF[kU]} + fx * double{dcdxF[kU]} + u0);
    originVF = static_cast<float>(vA * vUnits + fy * double{dcdyF[kV]} + fx * double{dcdxF[kV]});
    // Taken from the rounded float origins, so the fixed and float planes start from the same
    // value.
    originC[kU] = ToFixed(double{originUF} * kChannelOne);
    originC[kV] = ToFixed(double{originVF} * kChannelOne);

    // Comes last, once all planes of this triangle are stored. Without a chain the level stays at
    // the 0 that DrawTextured set.
    if (textureChain) SelectMipLevel(*this);
}

void TrueColorTextureRasterizer::SetupTexturedGradients(const RasterPoint& p0, const RasterPoint& p1,
                                                        const RasterPoint& p2, const RasterColor& c0,
                                                        const RasterColor& c1, const RasterColor& c2,
                                                        const RasterTexCoord& t0, const RasterTexCoord& t1,
                                                        const RasterTexCoord& t2) {
    const RasterPoint* const p[3] = {&p0, &p1, &p2};
    const RasterColor* const c[3] = {&c0, &c1, &c2};
    const RasterTexCoord* const t[3] = {&t0, &t1, &t2};
    SetupPlanes(p, c, t);
}

void TrueColorTextureRasterizer::DrawPolygon(const RasterPoint* positions, const RasterColor* colors,
                                             const RasterTexCoord* texCoords, const uint32_t* indices,
                                             const uint32_t* colorIndices, const uint32_t* texIndices, int32_t n) {
    // Both attribute arrays are required; without either, nothing is drawn and no state changes.
    if (!colors || !texCoords) return;
    const uint32_t* ci = colorIndices ? colorIndices : indices;
    const uint32_t* ti = texIndices ? texIndices : indices;
    // The first three corners define the planes for the whole polygon. Further corners add only to
    // its outline, and their colours and texture coordinates are not read.
    DrawTextured(positions, indices, n, [&] {
        SetupTexturedGradients(positions[indices[0]], positions[indices[1]], positions[indices[2]], colors[ci[0]],
                               colors[ci[1]], colors[ci[2]], texCoords[ti[0]], texCoords[ti[1]], texCoords[ti[2]]);
    });
}

void TrueColorTextureRasterizer::DrawPolygonFan(const RasterPoint* positions, const RasterColor* colors,
                                                const RasterTexCoord* texCoords, const uint32_t* indices,
                                                const uint32_t* colorIndices, const uint32_t* texIndices,
                                                int32_t n) {
    if (!positions || !indices || n < 3) return;
    // Each triangle is a full DrawPolygon with its own planes, so corners that do not share one
    // plane still get their own colour and texture values. Four corners give two triangles.
    for (int32_t k = 2; k < n; ++k) {
        uint32_t triangle[3], colorTriangle[3], texTriangle[3];
        DrawPolygon(positions, colors, texCoords, FanTriangle(indices, k, triangle),
                    FanTriangle(colorIndices, k, colorTriangle), FanTriangle(texIndices, k, texTriangle), 3);
    }
}

// The result points into out, so it lasts only as long as the caller's array. The list {5, 7, 9,
// 4} with k = 3 gives {5, 9, 4}. Passing null through lets DrawPolygon fall back to the position
// indices.
const uint32_t* TrueColorTextureRasterizer::FanTriangle(const uint32_t* list, int32_t k, uint32_t out[3]) {
    if (!list) return nullptr;
    out[0] = list[0];
    out[1] = list[k - 1];
    out[2] = list[k];
    return out;
}
