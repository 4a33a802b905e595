#include "render/raster/LineWalkers.h"

namespace line_walk {
namespace {

// Screen lines: the line colour. Plain form: a shade level count of 255 or
// more writes the colour, a smaller count n blends with the coverage
// weight n; the plot callback gets ShadeRamp[255] or ShadeRamp[n].
template <LineAxis Axis, int32_t Bits, bool Plot>
struct ScreenPainter {
    const LineRasterizer& r;
    const Surface<Axis, Bits>& f;
    uint32_t colour;
    using S = Surface<Axis, Bits>;

    void Skip(int32_t) {}
    void Step() {}
    void Row() {}
    void Plain(int32_t minor, int32_t major) {
        const uint32_t n = r.shadeLevelCount;
        if constexpr (Plot) {
            r.PlotCallback(S::X(minor, major), S::Y(minor, major), r.ShadeRamp[n >= 255 ? 255 : n], r.plotUserWord);
        } else if (n >= 255) {
            *f.ColourAt(minor, major) = static_cast<PixelOf<Bits>>(colour);
        } else {
            BlendCovered<Bits>(r, f.ColourAt(minor, major), colour, n);
        }
    }
    void Cover(int32_t minor, int32_t major, uint32_t k) {
        if constexpr (Plot) {
            r.PlotCallback(S::X(minor, major), S::Y(minor, major), r.ShadeRamp[k], r.plotUserWord);
        } else {
            BlendCovered<Bits>(r, f.ColourAt(minor, major), colour, k);
        }
    }
};

// Colour mode: the three channels (2^-25) of the row, each kept in [0,
// 2^25 - 1] (a row past the end value can step beyond it); on 16-bit
// targets each pixel adds its ordered-dither threshold.
template <int32_t Bits>
struct ColourSource {
    Interpolated channels;
    const PixelFormat16& format = Current16BitPixelFormat();

    void Skip(int32_t n) { channels.Skip(n); }
    void Step() { channels.Step(); }
    void Row() {}
    uint32_t Colour(int32_t x, int32_t y) const {
        uint32_t c[3];
        for (int32_t i = 0; i < 3; ++i) c[i] = static_cast<uint32_t>(std::clamp(channels.value[i], 0, kChannelMax));
        if constexpr (Bits == 32) {
            return Pixel32FromChannels(c[0], c[1], c[2]);
        } else {
            return DitheredPixel16(format, c[0], c[1], c[2], kScreenDoorThresholds[DitherIndex(x, y)]);
        }
    }
};

// Texture mode: the texel at the row's (u, v) of the current 32-bit texture.
template <int32_t Bits>
struct TextureSource {
    Interpolated coordinates;
    const ImageDescriptor& texture;
    uint32_t uMask, vMask;
    uint32_t rowColour = 0;

    void Skip(int32_t n) { coordinates.Skip(n); }
    void Step() { coordinates.Step(); }
    void Row() {
        rowColour = TargetColour<Bits>(Texel32(texture, coordinates.value[0], coordinates.value[1], uMask, vMask));
    }
    uint32_t Colour(int32_t, int32_t) const { return rowColour; }
};

template <LineAxis Axis, int32_t Bits>
void WalkScreen(LineRasterizer& r, const LineInputs& in, const PortRect& clip) {
    const Surface<Axis, Bits> f(r, clip);
    const uint32_t colour = TargetColour<Bits>(r.colour);
    WithFlags(r.smoothing != 0, r.PlotCallback != nullptr, false, [&](auto smooth, auto plot, auto) {
        ScreenPainter<Axis, Bits, decltype(plot)::value> p{r, f, colour};
        WalkCoverage<Axis, Bits, decltype(smooth)::value>(r, in, f, p);
    });
}

// Lines with depth in one colour. The depth buffer is attached and the
// ends lie in the inset clip window, so no clip test is made; but the walk
// steps whole rows from the start and its slope may come from the quick
// reciprocal, so the last rows can reach a column (row) past the target,
// and only those pixels are dropped. d is the line depth plus the depth
// offset (and the bias on 32-bit targets); a pixel passes where the stored
// depth is at most d and stores d when the depth-write flag is set.
template <LineAxis Axis, int32_t Bits>
struct DepthPixels {
    const LineRasterizer& r;
    const Surface<Axis, Bits>& f;
    uint32_t colour;

    void Put(int32_t minor, int32_t major, int32_t d) const {
        if (!f.MinorInTarget(minor)) return;
        int32_t* z = f.DepthAt(minor, major);
        if (!(*z <= d)) return;
        *f.ColourAt(minor, major) = static_cast<PixelOf<Bits>>(colour);
        if (r.depthWrite) *z = d;
    }
    // weight: a blend weight of 256 (32-bit) or 32 (16-bit) steps.
    void Blend(int32_t minor, int32_t major, int32_t d, uint32_t weight) const {
        if (!f.MinorInTarget(minor)) return;
        int32_t* z = f.DepthAt(minor, major);
        if (!(*z <= d)) return;
        PixelOf<Bits>* p = f.ColourAt(minor, major);
        if constexpr (Bits == 32) {
            *p = Blend32(colour, *p, weight);
        } else {
            *p = static_cast<uint16_t>(Blend16(colour, *p, weight, Current16BitPixelFormat().redBlueMask));
        }
        if (r.depthWrite) *z = d;
    }
};

// The end-row weights of the smooth depth form: coverage of the row along
// the line (c) times the share of the pixel pair (65536 - f or f), 0 to 256
// (>> 20) on 32-bit targets and 0 to 32 (>> 23) on 16-bit ones, as blend
// weights through the ramps.
template <int32_t Bits>
uint32_t EndRowWeight(const LineRasterizer& r, uint32_t share, uint32_t c) {
    const uint32_t k = (share >> 2) * (c >> 2);
    if constexpr (Bits == 32) {
        return r.ShadeRamp[k >> 20];
    } else {
        return r.ShadeRamp5[k >> 23];
    }
}

template <LineAxis Axis, int32_t Bits>
void WalkDepth(LineRasterizer& r, const LineInputs& in, const PortRect& clip) {
    const Surface<Axis, Bits> f(r, clip);
    const DepthPixels<Axis, Bits> pixels{r, f, TargetColour<Bits>(r.colour)};
    const int32_t startMajor = Axis == LineAxis::YMajor ? in.startY : in.startX;
    int32_t x = Axis == LineAxis::YMajor ? in.startX : in.startY;
    int32_t d = Add(Add(in.startDepth, r.depthOffset), Bits == 32 ? LineDepthBias : 0);
    int32_t row = startMajor >> 16;
    const int32_t s = in.slope, ds = in.depthStep;
    if (!r.smoothing) {
        const int32_t rows = (Add(in.end, -startMajor) >> 16) + 1;
        for (int32_t i = 0; i < rows; ++i, ++row) {
            pixels.Put(x >> 16, row, d);
            x = Add(x, s);
            d = Add(d, ds);
        }
        return;
    }
    auto pair = [&](uint32_t left, uint32_t right) {
        pixels.Blend(x >> 16, row, d, left);
        pixels.Blend((x >> 16) + 1, row, d, right);
    };
    const uint32_t firstCover = ToNext(startMajor);
    pair(EndRowWeight<Bits>(r, ToNext(x), firstCover), EndRowWeight<Bits>(r, Frac(x), firstCover));
    x = Add(x, s);
    d = Add(d, ds);
    ++row;
    // Full rows; the stipple counter counts the full rows still to go.
    for (int32_t toGo = (in.end >> 16) - (startMajor >> 16) - 1; toGo >= 1; --toGo, ++row) {
        if ((static_cast<uint32_t>(toGo) & r.stippleMask) == 0) {
            const uint32_t g = Frac(x) >> 8;
            if constexpr (Bits == 32) {
                pair(r.ShadeRamp[255 - g], r.ShadeRamp[g]);
            } else {
                pair(r.ShadeRamp5[(255 - g) >> 3], r.ShadeRamp5[Frac(x) >> 11]);
            }
        }
        x = Add(x, s);
        d = Add(d, ds);
    }
    const uint32_t lastCover = Frac(in.end);
    pair(EndRowWeight<Bits>(r, ToNext(x), lastCover), EndRowWeight<Bits>(r, Frac(x), lastCover));
}

template <LineAxis Axis, int32_t Bits>
void WalkAttr(LineRasterizer& r, const LineInputs& in, const PortRect& clip) {
    const Interpolated record(r.lineRecord);
    if (r.HasTrueColorTexture()) {
        TextureSource<Bits> source{record, *r.texture, r.uMask, r.vMask};
        WalkAttributes<Axis, Bits>(r, in, clip, source, Bits == 32 ? LineDepthBias : 0);
    } else {
        ColourSource<Bits> source{record};
        WalkAttributes<Axis, Bits>(r, in, clip, source, Bits == 32 ? LineDepthBias : 0);
    }
}

}  // namespace
}  // namespace line_walk

template <LineKind Kind, LineAxis Axis, int32_t Bits>
void WalkLine(LineRasterizer& r, const LineInputs& in) {
    if (r.target == nullptr) return;
    const PortRect clip = r.DrawableRect();
    if constexpr (Kind == LineKind::Screen) {
        line_walk::WalkScreen<Axis, Bits>(r, in, clip);
    } else if constexpr (Kind == LineKind::Depth) {
        if (r.depthBuffer != nullptr) line_walk::WalkDepth<Axis, Bits>(r, in, clip);
    } else {
        line_walk::WalkAttr<Axis, Bits>(r, in, clip);
    }
}

#define VORIZ_LINE_WALKER(kind, axis, bits) template void WalkLine<LineKind::kind, LineAxis::axis, bits>(LineRasterizer&, const LineInputs&);
VORIZ_LINE_WALKER(Screen, YMajor, 32)
VORIZ_LINE_WALKER(Screen, XMajor, 32)
VORIZ_LINE_WALKER(Screen, YMajor, 16)
VORIZ_LINE_WALKER(Screen, XMajor, 16)
VORIZ_LINE_WALKER(Depth, YMajor, 32)
VORIZ_LINE_WALKER(Depth, XMajor, 32)
VORIZ_LINE_WALKER(Depth, YMajor, 16)
VORIZ_LINE_WALKER(Depth, XMajor, 16)
VORIZ_LINE_WALKER(Attr, YMajor, 32)
VORIZ_LINE_WALKER(Attr, XMajor, 32)
VORIZ_LINE_WALKER(Attr, YMajor, 16)
VORIZ_LINE_WALKER(Attr, XMajor, 16)
#undef VORIZ_LINE_WALKER

LineWalker ChooseLineWalker(LineKind kind, LineAxis axis, int32_t bits) {
    if (bits != 32 && bits != 16) return nullptr;
    static constexpr LineWalker kTable[3][2][2] = {
        {{Walk2DYMajor32, Walk2DYMajor16}, {Walk2DXMajor32, Walk2DXMajor16}},
        {{WalkDepthYMajor32, WalkDepthYMajor16}, {WalkDepthXMajor32, WalkDepthXMajor16}},
        {{WalkAttrYMajor32, WalkAttrYMajor16}, {WalkAttrXMajor32, WalkAttrXMajor16}},
    };
    return kTable[static_cast<int32_t>(kind)][static_cast<int32_t>(axis)][bits == 32 ? 0 : 1];
}
