/*
 * Paints a lit sphere into a 32-bit image, mostly in integer arithmetic, and finishes it for use
 * as a shade table. BuildShadeImage fixes the order: DrawLitSphere turns pixel positions into
 * normals and lights them through ShadePixel, a reflection picture is bulged in a separate work
 * image and screened over the result, FinishShadeImage reduces and trims the tones, and the blur
 * comes last. The loops that need square roots share NewtonRoot, whose seed carries over from one
 * sample to the next, so the order in which pixels are visited can affect the result.
 */
#include "render/pipeline/ShadeImage.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "render/image/BlitContext.h"
#include "render/image/DibImage.h"
#include "render/image/ImageAccess.h"
#include "render/image/ToneQuantizer.h"

namespace {

constexpr int64_t kUnitSquared = int64_t{1} << 20;  // 1024^2
constexpr int64_t kSphereZSeed = 1024;
constexpr int64_t kSphereLengthSeed = 1773;
constexpr int32_t kHighlightLast = 2047;
constexpr int32_t kChannelCap = 248;
constexpr uint32_t kShadeOpaque = 0xFF000000u;
constexpr float kBlurPerAmount = 16.0f;

// The bulge: rows and columns around (127, 127) within radius 126.
constexpr int32_t kWarpCentre = 127;
constexpr int64_t kWarpRimSquared = 15876;  // 126^2
constexpr int64_t kWarpFirstQ = 15625;      // 125^2
constexpr int64_t kWarpRootSeed = 125;
// A scale t has 19 fraction bits, so 524288 in Bulge means 1.0, and the shift by 11 in WarpAxis
// leaves 8 fraction bits. The three must change together.
constexpr int32_t kWarpShift = 19;

// steps Newton iterations s <- (n / s + s) >> 1 from seed, which then holds
// the result; n = 0 gives 0 and leaves the seed.
int64_t NewtonRoot(int64_t n, int64_t& seed, int steps) {
    if (n == 0) return 0;
    // With n and s at least 1 the iterate never reaches 0: s = 1 gives (n + 1) >> 1, and a larger
    // s gives at least s >> 1. The division therefore needs no further guard.
    int64_t s = seed > 0 ? seed : 1;
    for (int i = 0; i < steps; ++i) s = (n / s + s) >> 1;
    seed = s;
    return s;
}

// Takes a normal of length about 1024 and sums all lights before any limit applies. The x term of
// the dot product is subtracted, so a light's x axis runs against the image's, while y and z
// agree.
uint32_t ShadePixel(const LightTableSet& settings, int64_t nx, int64_t ny, int64_t nz) {
    int64_t diffuse[3] = {};
    int64_t highlight = 0;
    for (uint32_t i = 0; i < settings.LightCount(); ++i) {
        const LightRecord& light = *settings.Light(i);
        const int64_t lx = light.highlight[0];
        const int64_t ly = light.highlight[1];
        const int64_t lz = light.highlight[2];
        const int64_t d = lz * nz - lx * nx + ly * ny;
        const int64_t a = d < 0 ? (-d) >> 3 : d;  // a back light counts one eighth
        if (a <= 0) continue;
        int64_t h = 0;
        // This is twice the z of the light vector reflected about the normal, used as an index
        // into response. With normal and light both (0, 0, 1024), a is 1048576 and h is 4096 -
        // 2048 = 2048, which the clamp brings to 2047. A back light keeps index 0.
        if (d > 0) h = std::clamp<int64_t>(((a * nz) >> 18) - 2 * lz, 0, kHighlightLast);
        for (int c = 0; c < 3; ++c) diffuse[c] += (light.colour[c] * a) >> 20;
        highlight += light.response[h];
    }
    uint32_t pixel = kShadeOpaque;
    for (int c = 0; c < 3; ++c) {
        // Only the diffuse sum is held to colourLimit; the highlight goes on top, equally in each
        // channel, so it can still brighten a colour already at its limit.
        const int64_t value = std::min<int64_t>(diffuse[c], settings.colourLimit) + highlight;
        pixel |= static_cast<uint32_t>(std::clamp<int64_t>(value, 0, kChannelCap)) << (16 - 8 * c);
    }
    return pixel;
}

// One axis of a bulge sample: the offset from the centre scaled by t / 2^19,
// as the pixel between the centre and the sampled position, its neighbour
// one step further toward that position, and the 8-bit fraction between.
struct WarpTap {
    int32_t at, neighbour;
    uint32_t fraction;
};

// Works on the offset's magnitude so that both sides of the centre round alike. Position 227 with
// t = 300000 gives 30000000, thus whole 57, pixel 184, neighbour 185 and fraction 56 of 256.
WarpTap WarpAxis(int32_t position, int64_t t) {
    const int32_t offset = position - kWarpCentre;
    const int32_t direction = offset < 0 ? -1 : 1;
    const int64_t scaled = int64_t{offset < 0 ? -offset : offset} * t;
    const int64_t whole = scaled >> kWarpShift;
    const auto clampSide = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, 0, kShadeImageSide - 1));
    };
    const int32_t at = clampSide(kWarpCentre + direction * whole);
    return WarpTap{at, clampSide(int64_t{at} + direction), static_cast<uint32_t>((scaled >> 11) & 255)};
}

uint32_t WarpSample(const ImageDescriptor& picture, int32_t x, int32_t y, int64_t t) {
    const WarpTap u = WarpAxis(x, t);
    const WarpTap v = WarpAxis(y, t);
    return BilinearPacked(LoadPixel32(picture, u.at, v.at), LoadPixel32(picture, u.neighbour, v.at),
                          LoadPixel32(picture, u.at, v.neighbour), LoadPixel32(picture, u.neighbour, v.neighbour),
                          u.fraction, v.fraction);
}

// Computes one quadrant and mirrors it into the other three, with t = a + e * b, where e is
// roughly the squared distance from the centre. For k = 0.25, p is 2.5 and a is about 0.4 in
// 19-bit fixed point, so a pixel near the centre samples at 0.4 of its distance; t grows toward
// the rim and the magnification fades. The picture must not share pixels with work, which is
// overwritten during sampling.
void Bulge(const ImageDescriptor& work, const ImageDescriptor& picture, float k) {
    const float p = 3.0f * k + 1.75f;
    const int32_t a = TruncateTowardZero(524288.0f / p);
    const int32_t b = TruncateTowardZero((0.5f * p - 1.0f / p + 1.0f) / (p * p * 15876.0f) * 524288.0f);
    int64_t q = kWarpFirstQ;
    int64_t rootSeed = kWarpRootSeed;
    for (int32_t i = 1; i <= kWarpCentre; ++i) {
        // Stepping by differences keeps q at (126 - i)^2 - 251, for example 15374 at i = 1,
        // without a multiplication per row.
        q += 2 * i - 253;
        const int64_t s = NewtonRoot(kWarpRimSquared - q, rootSeed, 4);
        // Chosen so that the first step below lands on 15876, the squared rim radius, whatever s
        // is: 2s + 15875 + 2(127 - s) - 253.
        int64_t e = 2 * s + 15875;
        for (int64_t c = kWarpCentre - s; c <= kWarpCentre; ++c) {
            e += 2 * c - 253;
            const auto t = static_cast<int32_t>(static_cast<uint32_t>(e * b + a));
            // The skip follows the update of e, because e must also advance over columns left of
            // the image.
            if (c < 0) continue;
            const auto column = static_cast<int32_t>(c);
            const int32_t mirrored = 2 * kWarpCentre - column;
            const int32_t row = i;
            const int32_t mirroredRow = 2 * kWarpCentre - row;
            const int32_t xs[4] = {mirrored, column, mirrored, column};
            const int32_t ys[4] = {mirroredRow, mirroredRow, row, row};
            for (int n = 0; n < 4; ++n)
                StorePixel(RowAddress(work, ys[n]) + int64_t{xs[n]} * 4, WarpSample(picture, xs[n], ys[n], t));
        }
    }
}

void TrimToCircle(const LightTableSet& settings, const ImageDescriptor& image) {
    // The minima cover the whole image and are complete before anything is cleared; zeros written
    // outside the circle would otherwise become the minima.
    uint32_t minimum[3] = {0xFF0000u, 0xFF00u, 0xFFu};
    constexpr uint32_t kChannels[3] = {0xFF0000u, 0xFF00u, 0xFFu};
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* p = RowAddress(image, y);
        for (int32_t x = 0; x < image.width; ++x, p += 4)
            for (int c = 0; c < 3; ++c) minimum[c] = std::min(minimum[c], LoadPixel(p) & kChannels[c]);
    }
    const int32_t w = image.width >> 1;
    const int64_t diameter = settings.sphereDiameter;
    const int64_t quarter = (diameter * diameter) >> 2;
    int64_t seed = 1;
    for (int32_t y = 0; y < image.height; ++y) {
        const int64_t dy = int64_t{w} - y;
        const int64_t s = NewtonRoot(std::llabs(quarter - dy * dy), seed, 3);
        // After a nonzero root seed equals s, so the row keeps columns w - s to w + s - 2: with w
        // = 128 and s = 100, columns 28 to 226.
        const int64_t left = w - s;
        const int64_t right = std::min<int64_t>(w + seed - 1, image.width);
        uint8_t* p = RowAddress(image, y);
        for (int32_t x = 0; x < image.width; ++x, p += 4) {
            if (x < left || x >= right) {
                StorePixel(p, 0);
                continue;
            }
            // Channels are compared in place, each on its own. With minima of red 8, green 0 and
            // blue 0, 0xFF083040 becomes 0x00003040, while a red of 9 would stay.
            uint32_t v = LoadPixel(p) & 0x00FFFFFFu;
            for (int c = 0; c < 3; ++c)
                if ((v & kChannels[c]) == minimum[c]) v &= ~kChannels[c];
            StorePixel(p, v);
        }
    }
}

}  // namespace

uint32_t ScreenBlend(uint32_t s, uint32_t d) {
    if ((s & 0x00FFFFFFu) == 0) return d;
    uint32_t out = s & kShadeOpaque;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t sc = (s >> shift) & 0xFF;
        const uint32_t dc = (d >> shift) & 0xFF;
        // The product term never exceeds dc, so the unsigned subtraction cannot wrap. The cap is
        // needed because the shift rounds down: 255 over 255 gives 255 - 254 + 255 = 256.
        out |= std::min<uint32_t>(dc - ((dc * sc) >> 8) + sc, 255) << shift;
    }
    return out;
}

uint32_t BilinearPacked(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t fx, uint32_t fy) {
    return LerpPixel(LerpPixel(a, b, fx), LerpPixel(c, d, fx), fy);
}

bool ScreenBlitImage(const ImageDescriptor& destination, const ImageDescriptor& source) {
    BlitContext blit;
    blit.blendFunction = ScreenBlend;
    return blit.StretchBlit(destination, nullptr, source, nullptr, 1, 0);
}

void DrawLitSphere(const LightTableSet& settings, const ImageDescriptor& image, int32_t centreX, int32_t centreY) {
    if (settings.sphereDiameter == 0 || centreX == 0 || !Is32(image)) return;
    const int64_t radius = settings.sphereDiameter >> 1;
    const auto clamp32 = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    const PortRect box{clamp32(centreX - radius), clamp32(centreY - radius), clamp32(centreX + radius),
                       clamp32(centreY + radius)};
    const PortRect cut = CutToImage(image, &box);
    if (cut.IsEmpty()) return;
    // The scale comes from centreX, while sphereDiameter only sizes the box. For centreX = 128 the
    // step is 8, so a pixel 64 columns right of the centre on its row has sx = 512 and a normal of
    // about (512, 0, 886).
    const int64_t step = 1024 / centreX;
    // Both seeds live outside the loops, since three Newton steps suffice only when starting near
    // the answer, which the previous pixel usually supplies.
    int64_t zSeed = kSphereZSeed;
    int64_t lengthSeed = kSphereLengthSeed;
    for (int32_t y = cut.top; y < cut.bottom; ++y) {
        uint8_t* p = RowAddress(image, y) + int64_t{cut.left} * 4;
        for (int32_t x = cut.left; x < cut.right; ++x, p += 4) {
            const int64_t sx = (int64_t{x} - centreX) * step;
            const int64_t sy = (int64_t{centreY} - y) * step;
            // Outside the unit disc the same root runs on the magnitude.
            const int64_t z = NewtonRoot(std::llabs(kUnitSquared - sx * sx - sy * sy), zSeed, 3);
            const int64_t length = NewtonRoot(z * z + sx * sx + sy * sy, lengthSeed, 3);
            // Scales the vector back to length 1024, which matters outside the disc, where it
            // comes out longer.
            const int64_t f = length > 0 ? kUnitSquared / length : 0;
            StorePixel(p, ShadePixel(settings, (sx * f) >> 10, (sy * f) >> 10, (z * f) >> 10));
        }
    }
}

bool WarpPictureOntoSphere(const ImageDescriptor& work, const ImageDescriptor& picture, float k) {
    BlitContext blit;
    // Pixels the bulge does not reach keep this plain stretch.
    if (!blit.StretchBlit(work, nullptr, picture, nullptr, 1, 0)) return false;
    // The bulge writes up to column 254 and row 253, hence the minimum side of 255. The negated
    // test also turns away a NaN factor, and the plain stretch then counts as success.
    if (!(k > 0.0f) || !Is32(work) || work.width < kShadeImageSide - 1 || work.height < kShadeImageSide - 1)
        return true;
    if (Is32(picture) && picture.width == kShadeImageSide && picture.height == kShadeImageSide) {
        Bulge(work, picture, k);
        return true;
    }
    // WarpAxis centres on 127 and clamps to 0..255, so its source must have exactly this size.
    DibImage* copy = new DibImage(kShadeImageSide, kShadeImageSide, 32, 1, 0);
    const bool ok = copy && copy->valid && blit.StretchBlit(copy->descriptor, nullptr, picture, nullptr, 1, 0);
    if (ok) Bulge(work, copy->descriptor, k);
    delete copy;
    return ok;
}

void FinishShadeImage(const LightTableSet& settings, const ImageDescriptor& image, int32_t darkCount,
                      int32_t lightCount, uint8_t trim) {
    if (!Is32(image)) return;
    if (darkCount < kQuantizerMaximumColours || lightCount < kQuantizerMaximumColours) {
        auto* work = new (std::nothrow) QuantizerWork;
        if (work) {
            if (darkCount < kQuantizerMaximumColours) QuantizeTones(*work, image, darkCount, kDarkHalf);
            if (lightCount < kQuantizerMaximumColours) QuantizeTones(*work, image, lightCount, kLightHalf);
            delete work;
        }
    }
    // Trimming follows the quantising so that the minima it drops are those of the reduced tones.
    // It runs even when no work area was available.
    if (trim) TrimToCircle(settings, image);
}

bool BuildShadeImage(const LightTableSet& settings, const ImageDescriptor& image, int32_t centreX, int32_t centreY) {
    if (!Is32(image)) return false;
    // May paint nothing, for a zero diameter for instance; the later steps then work on the pixels
    // already in the image.
    DrawLitSphere(settings, image, centreX, centreY);
    if (settings.reflectionPicture) {
        DibImage* work = new DibImage(kShadeImageSide, kShadeImageSide, 32, 1, 0);
        // A failed reflection is left out and the build still returns true. Black reflection
        // pixels leave the sphere unchanged, as ScreenBlend returns d for them.
        if (work && work->valid &&
            WarpPictureOntoSphere(work->descriptor, *settings.reflectionPicture, settings.warpFactor))
            ScreenBlitImage(image, work->descriptor);
        delete work;
    }
    FinishShadeImage(settings, image, settings.darkTones, settings.lightTones, settings.trimToCircle);
    if (settings.blurAmount > 0.0f) {
        BlitContext blit;
        blit.wrapEdges = 1;
        blit.Blur32(image, nullptr, settings.blurAmount * kBlurPerAmount, nullptr);
    }
    return true;
}
