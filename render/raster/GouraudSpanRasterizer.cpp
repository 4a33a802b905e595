/*
 * Prepares Gouraud-shaded polygons: it solves the planes of depth, red, green and blue over a
 * triangle and stores their steps and origin values in the raster context, which the spans then
 * read. Colours arrive either as floats (DrawPolygon, DrawPolygonFan) or as packed 8-bit channels
 * (DrawPolygonPacked). Both routes pass DrawWithPlanes a callback that does the matching set-up
 * from the polygon's first three corners.
 */
#include "render/raster/GouraudSpanRasterizer.h"

#include "render/raster/FixedPoint.h"
#include "render/raster/GouraudSpans.h"
#include "render/raster/GradientPlane.h"
#include "render/raster/RasterTables.h"

namespace {

constexpr int32_t kColorChannels = 3;
constexpr int32_t kPackedChannelShift = 17;  // an 8-bit channel in 2^-25 units
// Shifts a channel difference of -255 to 255 to a table index of 0 to 510.
constexpr int32_t kFractionOffset = 255;

uint32_t Channel(uint32_t packed, int32_t channel) {
    // Channel 0 is red (bits 16 to 23), 2 blue (bits 0 to 7).
    return (packed >> (16 - 8 * channel)) & 0xFFu;
}


// Keeps each step both as a float and in fixed point; the two must describe the same plane, so set
// them together here.
void SetChannelGradient(RasterContext& c, int32_t channel, double perX, double perY) {
    c.dcdxF[channel] = static_cast<float>(perX);
    c.dcdyF[channel] = static_cast<float>(perY);
    c.dcdx[channel] = ToFixed(perX * kChannelOne);
    c.dcdy[channel] = ToFixed(perY * kChannelOne);
}

}  // namespace

GouraudSpanRasterizer::GouraudSpanRasterizer() { byteTable = IdentityByteTable(); }

void GouraudSpanRasterizer::ChooseSpans() {
    // A hook that returns non-zero has settled the choice. On zero the usual chooser runs and
    // overwrites currentSpan.
    if (chooseHook && chooseHook(this) != 0) return;
    currentSpan = ChooseGouraudSpan(*this);
}

void SetupColorPlanes(RasterContext& c, const RasterPoint& p0, const RasterPoint& p1, const RasterPoint& p2,
                      const RasterColor& c0, const RasterColor& c1, const RasterColor& c2) {
    // Depth and the three channels from one solve: value 0 is the depth.
    const PlaneSolver plane(p0, p1, p2);
    // Must come before the planes are evaluated: the offset it returns is what carries the values
    // from p0 to the origin.
    const OriginOffset o = SetOrigin(c, p0);
    const float v0[4] = {p0.z, c0.red, c0.green, c0.blue};
    const float v1[4] = {p1.z, c1.red, c1.green, c1.blue};
    const float v2[4] = {p2.z, c2.red, c2.green, c2.blue};
    const PlaneValues<4> planes(plane, o, v0, v1, v2);
    SetDepthPlane(c, planes, 0);
    // The i + 1 skips value 0, the depth, which SetDepthPlane has already taken.
    for (size_t i = 0; i < kColorChannels; ++i) {
        SetChannelGradient(c, static_cast<int32_t>(i), planes.perX[i + 1], planes.perY[i + 1]);
        c.originC[i] = ToFixed(planes.atOrigin[i + 1] * kChannelOne);
    }
}

void GouraudSpanRasterizer::SetupGradients(const RasterPoint& p0, const RasterPoint& p1, const RasterPoint& p2,
                                           const RasterColor& c0, const RasterColor& c1, const RasterColor& c2) {
    SetupColorPlanes(*this, p0, p1, p2, c0, c1, c2);
}

void GouraudSpanRasterizer::SetupGradientsPacked(const RasterPoint& p0, const RasterPoint& p1,
                                                 const RasterPoint& p2, uint32_t c0, uint32_t c1, uint32_t c2) {
    const PlaneSolver plane(p0, p1, p2);
    const OriginOffset o = SetOriginAndDepth(*this, plane, p0, p1, p2);
    const int32_t* clampTable = ChannelClampTable();
    const float* fraction = SignedFractionTable();
    for (int32_t i = 0; i < kColorChannels; ++i) {
        const int32_t k0 = clampTable[Channel(c0, i)], k1 = clampTable[Channel(c1, i)], k2 = clampTable[Channel(c2, i)];
        // The solver takes differences against the third corner. With k0 = 10 and k2 = 30 the
        // index is 10 - 30 + 255 = 235.
        const double a0 = fraction[k0 - k2 + kFractionOffset], a1 = fraction[k1 - k2 + kFractionOffset];
        const double perX = plane.PerX(a0, a1), perY = plane.PerY(a0, a1);
        SetChannelGradient(*this, i, perX, perY);
        // The origin value is p0's channel plus the change over the offset from p0. The channel
        // goes in as an exact integer: 128 << 17 is 2^24, half of the 2^25 that stands for one.
        // Adding as unsigned lets an origin far outside the triangle wrap instead of overflowing.
        originC[i] = static_cast<int32_t>(static_cast<uint32_t>(ToFixed((o.fx * perX + o.fy * perY) * kChannelOne)) +
                                          (static_cast<uint32_t>(k0) << kPackedChannelShift));
    }
}

void GouraudSpanRasterizer::DrawPolygonPacked(const RasterPoint* positions, const uint32_t* packed,
                                              const uint32_t* indices, int32_t n) {
    // Without colours nothing is drawn. The callback reads corners 0 to 2 only, so the colours of
    // later corners have no effect on the shading.
    if (!packed) return;
    DrawWithPlanes(positions, indices, n, [&] {
        SetupGradientsPacked(positions[indices[0]], positions[indices[1]], positions[indices[2]],
                             packed[indices[0]], packed[indices[1]], packed[indices[2]]);
    });
}

void GouraudSpanRasterizer::DrawPolygon(const RasterPoint* positions, const RasterColor* colors,
                                        const uint32_t* indices, const uint32_t* colorIndices, int32_t n) {
    if (!colors) return;
    // Without separate colour indices, the position indices pick the colours too.
    const uint32_t* ci = colorIndices ? colorIndices : indices;
    DrawWithPlanes(positions, indices, n, [&] {
        SetupGradients(positions[indices[0]], positions[indices[1]], positions[indices[2]], colors[ci[0]],
                       colors[ci[1]], colors[ci[2]]);
    });
}

void GouraudSpanRasterizer::DrawPolygonFan(const RasterPoint* positions, const RasterColor* colors,
                                           const uint32_t* indices, const uint32_t* colorIndices, int32_t n) {
    // Checked here because the loop reads indices before DrawPolygon is reached.
    if (!positions || !colors || !indices || n < 3) return;
    // Splits the polygon around corner 0: n = 5 gives (0,1,2), (0,2,3) and (0,3,4). Each triangle
    // gets planes of its own, so every corner's colour counts, unlike in a single DrawPolygon
    // call.
    for (int32_t k = 2; k < n; ++k) {
        const uint32_t triangle[3] = {indices[0], indices[k - 1], indices[k]};
        if (colorIndices) {
            const uint32_t colorTriangle[3] = {colorIndices[0], colorIndices[k - 1], colorIndices[k]};
            DrawPolygon(positions, colors, triangle, colorTriangle, 3);
        } else {
            DrawPolygon(positions, colors, triangle, nullptr, 3);
        }
    }
}
