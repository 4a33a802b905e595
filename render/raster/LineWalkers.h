// The line walkers: the inner loops that put the pixels of one clipped,
// fixed-point line into the frame buffer. Three kinds (a screen line
// without depth, a line with depth in one colour, a line with interpolated
// colour or texture), each for a y-major and an x-major line on 32- and
// 16-bit targets: twelve walkers, one template. The text is told for a
// y-major line (rows are the major steps, columns the minor axis); the
// x-major walker is the same with the axes exchanged.
//
// Every walker has a plain form (one pixel per major step) and a smooth
// form (two or three pixels across the line with fractional coverage),
// chosen once per line by the smoothing flag; the plot callback and the
// depth buffer are also chosen once per line, never per pixel.
//
// Notation: floor(v) = v >> 16, frac(v) = v & 65535, next(v) = the next
// pixel boundary above v (v + 1 when v is whole), all on 16.16 values.
// Arithmetic wraps at 32 bits.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "render/context/PixelFormat16.h"
#include "render/raster/LineRasterizer.h"
#include "render/raster/SpanContract.h"

enum class LineKind : uint8_t { Screen, Depth, Attr };
enum class LineAxis : uint8_t { YMajor, XMajor };

// What the set-up hands a walker (16.16 unless noted): the slope (minor
// difference / major difference), the start point, the end's major
// coordinate and, for the depth walkers, the depth step and the start
// depth (2^-27, without the depth offset). The attribute walkers read the
// line record and line depth of the rasteriser instead.
struct LineInputs {
    int32_t slope = 0;
    int32_t startX = 0;
    int32_t startY = 0;
    int32_t end = 0;
    int32_t depthStep = 0;
    int32_t startDepth = 0;
};

using LineWalker = void (*)(LineRasterizer& r, const LineInputs& in);

template <LineKind Kind, LineAxis Axis, int32_t Bits>
void WalkLine(LineRasterizer& r, const LineInputs& in);

// The twelve walkers, one row each.
inline constexpr LineWalker Walk2DYMajor32 = &WalkLine<LineKind::Screen, LineAxis::YMajor, 32>;
inline constexpr LineWalker Walk2DXMajor32 = &WalkLine<LineKind::Screen, LineAxis::XMajor, 32>;
inline constexpr LineWalker Walk2DYMajor16 = &WalkLine<LineKind::Screen, LineAxis::YMajor, 16>;
inline constexpr LineWalker Walk2DXMajor16 = &WalkLine<LineKind::Screen, LineAxis::XMajor, 16>;
inline constexpr LineWalker WalkDepthYMajor32 = &WalkLine<LineKind::Depth, LineAxis::YMajor, 32>;
inline constexpr LineWalker WalkDepthXMajor32 = &WalkLine<LineKind::Depth, LineAxis::XMajor, 32>;
inline constexpr LineWalker WalkDepthYMajor16 = &WalkLine<LineKind::Depth, LineAxis::YMajor, 16>;
inline constexpr LineWalker WalkDepthXMajor16 = &WalkLine<LineKind::Depth, LineAxis::XMajor, 16>;
inline constexpr LineWalker WalkAttrYMajor32 = &WalkLine<LineKind::Attr, LineAxis::YMajor, 32>;
inline constexpr LineWalker WalkAttrXMajor32 = &WalkLine<LineKind::Attr, LineAxis::XMajor, 32>;
inline constexpr LineWalker WalkAttrYMajor16 = &WalkLine<LineKind::Attr, LineAxis::YMajor, 16>;
inline constexpr LineWalker WalkAttrXMajor16 = &WalkLine<LineKind::Attr, LineAxis::XMajor, 16>;

// The walker of a kind, axis and target depth; null for a depth other
// than 16 or 32.
LineWalker ChooseLineWalker(LineKind kind, LineAxis axis, int32_t bits);

namespace line_walk {

inline constexpr int32_t kOne = 65536;
inline constexpr uint32_t kFraction = 0xFFFF;
inline constexpr uint32_t kFullCoverage = 256;
inline constexpr int32_t kChannelMax = (1 << 25) - 1;

inline int32_t Add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
// a + b x n, wrapping.
inline int32_t AddTimes(int32_t a, int32_t b, int32_t n) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b) * static_cast<uint32_t>(n));
}
inline uint32_t Frac(int32_t v) { return static_cast<uint32_t>(v) & kFraction; }
// next(v) - v.
inline uint32_t ToNext(int32_t v) { return static_cast<uint32_t>(kOne) - Frac(v); }

template <int32_t Bits>
using PixelOf = std::conditional_t<Bits == 32, uint32_t, uint16_t>;

// The target and depth buffer addressed by (minor, major) of one axis, and
// the drawable rectangle as major and minor ranges [lo, hi).
template <LineAxis Axis, int32_t Bits>
struct Surface {
    const ImageDescriptor& target;
    int32_t* depth;
    int32_t majorLo, majorHi, minorLo, minorHi;

    Surface(const LineRasterizer& r, const PortRect& clip)
        : target(*r.target),
          depth(r.depthBuffer),
          majorLo(Axis == LineAxis::YMajor ? clip.top : clip.left),
          majorHi(Axis == LineAxis::YMajor ? clip.bottom : clip.right),
          minorLo(Axis == LineAxis::YMajor ? clip.left : clip.top),
          minorHi(Axis == LineAxis::YMajor ? clip.right : clip.bottom) {}

    static int32_t X(int32_t minor, int32_t major) { return Axis == LineAxis::YMajor ? minor : major; }
    static int32_t Y(int32_t minor, int32_t major) { return Axis == LineAxis::YMajor ? major : minor; }
    bool MinorInside(int32_t minor) const { return minor >= minorLo && minor < minorHi; }
    // Within the target's columns (y-major) or rows (x-major).
    bool MinorInTarget(int32_t minor) const {
        return static_cast<uint32_t>(minor) <
               static_cast<uint32_t>(Axis == LineAxis::YMajor ? target.width : target.height);
    }
    PixelOf<Bits>* ColourAt(int32_t minor, int32_t major) const {
        return TargetRow<PixelOf<Bits>>(target, Y(minor, major)) + X(minor, major);
    }
    int32_t* DepthAt(int32_t minor, int32_t major) const {
        return depth + static_cast<ptrdiff_t>(Y(minor, major)) * target.width + X(minor, major);
    }
};

// The packed colour 0x00RRGGBB as a pixel of the target.
template <int32_t Bits>
inline uint32_t TargetColour(uint32_t c) {
    if constexpr (Bits == 32) {
        return c;
    } else {
        return Current16BitPixelFormat().Pack((c >> 19) & 31u, (c >> 11) & 31u, (c >> 3) & 31u);
    }
}

// Moves the pixel toward c by a coverage weight k (0 to 256): ShadeRamp[k]
// of 256 on 32-bit targets, ShadeRamp5[k >> 3] of 32 on 16-bit ones.
template <int32_t Bits>
inline void BlendCovered(const LineRasterizer& r, PixelOf<Bits>* p, uint32_t c, uint32_t k) {
    if constexpr (Bits == 32) {
        *p = Blend32(c, *p, r.ShadeRamp[k]);
    } else {
        *p = static_cast<uint16_t>(Blend16(c, *p, r.ShadeRamp5[k >> 3], Current16BitPixelFormat().redBlueMask));
    }
}

// The three pixels of one row of the smooth form. x is the minor
// coordinate at the row's lower boundary; the line's edges are sampled at
// three quarters (L1, R1) and one quarter (L0, R0) of the row. a and b are
// the outer edges, a2 and b2 the inner ones; weights are 7-bit per sample.
struct RowCoverage {
    int32_t left = 0, right = 0, middle = 0;
    uint32_t leftWeight = 0, rightWeight = 0, middleWeight = 0;
};
inline RowCoverage CoverRow(int32_t x, int32_t h, int32_t s) {
    const int32_t quarter = s >> 2, half = s >> 1;
    const int32_t l1 = Add(Add(x, -h), -quarter), r1 = Add(Add(x, h), -quarter);
    const int32_t l0 = Add(l1, -half), r0 = Add(r1, -half);
    const int32_t a = s <= 0 ? l1 : l0, b = s <= 0 ? r0 : r1;
    const int32_t a2 = s <= 0 ? l0 : l1, b2 = s <= 0 ? r1 : r0;
    RowCoverage c;
    c.left = a >> 16;
    c.right = b >> 16;
    c.leftWeight = ToNext(a) >> 9;
    c.rightWeight = Frac(b) >> 9;
    if (c.right == c.left + 1) {
        c.leftWeight += ToNext(a2) >> 9;
        c.rightWeight += Frac(b2) >> 9;
    } else {
        // The width both samples cover, in 1/256 pixel (never negative for
        // a slope of at most 1 and a half width of at least 0.5).
        c.middle = static_cast<int32_t>((static_cast<int64_t>(c.left) + c.right) >> 1);
        const int32_t both = Add(b2, -a2) >> 8;
        c.middleWeight = static_cast<uint32_t>(std::clamp(both, 0, static_cast<int32_t>(kFullCoverage)));
    }
    return c;
}
inline void ScaleCoverage(RowCoverage& c, uint32_t scale) {
    c.leftWeight = (c.leftWeight * scale) >> 8;
    c.rightWeight = (c.rightWeight * scale) >> 8;
    c.middleWeight = (c.middleWeight * scale) >> 8;
}

// The frame of the screen and attribute walkers: rows floor(start) to
// floor(end) cut to the drawable rows (per-row values advance over the cut
// rows), the stipple counter row - floor(start), the column test, and the
// plain or smooth form. The painter draws: Skip(n) and Step() advance its
// per-row values, Row() starts a row that draws, Plain(minor, major) and
// Cover(minor, major, weight) draw one pixel.
template <LineAxis Axis, int32_t Bits, bool Smooth, class Painter>
void WalkCoverage(const LineRasterizer& r, const LineInputs& in, const Surface<Axis, Bits>& f, Painter& p) {
    const int32_t startMajor = Axis == LineAxis::YMajor ? in.startY : in.startX;
    const int32_t startMinor = Axis == LineAxis::YMajor ? in.startX : in.startY;
    const int32_t first = startMajor >> 16, last = in.end >> 16;
    const int32_t from = std::max(first, f.majorLo), to = std::min(last, f.majorHi - 1);
    if (from > to) return;
    p.Skip(from - first);
    const int32_t s = in.slope;
    if constexpr (!Smooth) {
        int32_t x = AddTimes(startMinor, s, from - first);
        for (int32_t row = from; row <= to; ++row) {
            const int32_t column = x >> 16;
            if ((static_cast<uint32_t>(row - first) & r.stippleMask) == 0 && f.MinorInside(column)) {
                p.Row();
                p.Plain(column, row);
            }
            x = Add(x, s);
            p.Step();
        }
    } else {
        int32_t x = AddTimes(r.smoothStart, s, from - first);
        const uint32_t firstScale = ToNext(startMajor) >> 8;
        const uint32_t lastScale = Frac(in.end) >> 8;
        for (int32_t row = from; row <= to; ++row) {
            if ((static_cast<uint32_t>(row - first) & r.stippleMask) == 0) {
                RowCoverage c = CoverRow(x, r.halfWidth, s);
                if (row == first) ScaleCoverage(c, firstScale);
                if (row == last) ScaleCoverage(c, lastScale);
                p.Row();
                if (f.MinorInside(c.left)) p.Cover(c.left, row, c.leftWeight);
                if (f.MinorInside(c.right)) p.Cover(c.right, row, c.rightWeight);
                if (c.middleWeight != 0 && f.MinorInside(c.middle)) p.Cover(c.middle, row, c.middleWeight);
            }
            x = Add(x, s);
            p.Step();
        }
    }
}

// The attribute walkers' pixel rules over a row-colour source: with a
// depth buffer a pixel is drawn only where the stored depth is at most the
// line depth plus the bias; the plain form writes the colour unblended (or
// hands level ShadeRamp[255] to the plot callback) and stores the depth
// when the depth-write flag is set; the smooth form blends by coverage and
// never writes depth, and hands the pixel to the plot callback only
// without a depth buffer.
//
// A source has Skip(n), Step(), Row() and Colour(x, y) (the pixel in the
// target's format).
template <LineAxis Axis, int32_t Bits, bool Plot, bool Depth, class Source>
struct AttrPainter {
    const LineRasterizer& r;
    const Surface<Axis, Bits>& f;
    Source& source;
    int32_t depth;
    int32_t depthStep;
    int32_t bias;

    using S = Surface<Axis, Bits>;
    void Skip(int32_t n) {
        source.Skip(n);
        depth = AddTimes(depth, depthStep, n);
    }
    void Step() {
        source.Step();
        depth = Add(depth, depthStep);
    }
    void Row() { source.Row(); }
    void Plain(int32_t minor, int32_t major) {
        const int32_t d = Add(depth, bias);
        int32_t* z = nullptr;
        if constexpr (Depth) {
            z = f.DepthAt(minor, major);
            if (!(*z <= d)) return;
        }
        if constexpr (Plot) {
            r.PlotCallback(S::X(minor, major), S::Y(minor, major), r.ShadeRamp[255], r.plotUserWord);
        } else {
            *f.ColourAt(minor, major) = static_cast<PixelOf<Bits>>(source.Colour(S::X(minor, major), S::Y(minor, major)));
        }
        if constexpr (Depth) {
            if (r.depthWrite) *z = d;
        }
    }
    void Cover(int32_t minor, int32_t major, uint32_t k) {
        if constexpr (Depth) {
            if (!(*f.DepthAt(minor, major) <= Add(depth, bias))) return;
        } else if constexpr (Plot) {
            r.PlotCallback(S::X(minor, major), S::Y(minor, major), r.ShadeRamp[k], r.plotUserWord);
            return;
        }
        BlendCovered<Bits>(r, f.ColourAt(minor, major), source.Colour(S::X(minor, major), S::Y(minor, major)), k);
    }
};

// Calls f with std::bool_constant of each flag, so that each combination
// is its own instantiation.
template <class F>
void WithFlags(bool a, bool b, bool c, F&& f) {
    auto withC = [&](auto av, auto bv) {
        if (c) f(av, bv, std::true_type{});
        else f(av, bv, std::false_type{});
    };
    auto withB = [&](auto av) {
        if (b) withC(av, std::true_type{});
        else withC(av, std::false_type{});
    };
    if (a) withB(std::true_type{});
    else withB(std::false_type{});
}

// An attribute walker over a source: the frame, the form and the pixel
// rules of the line, with the given depth bias.
template <LineAxis Axis, int32_t Bits, class Source>
void WalkAttributes(LineRasterizer& r, const LineInputs& in, const PortRect& clip, Source& source, int32_t bias) {
    const Surface<Axis, Bits> f(r, clip);
    WithFlags(r.smoothing != 0, r.PlotCallback != nullptr, r.depthBuffer != nullptr,
              [&](auto smooth, auto plot, auto depth) {
                  AttrPainter<Axis, Bits, decltype(plot)::value, decltype(depth)::value, Source> p{
                      r, f, source, r.lineDepth.start, r.lineDepth.step, bias};
                  WalkCoverage<Axis, Bits, decltype(smooth)::value>(r, in, f, p);
              });
}

// Three interpolated values and their steps, advanced per row.
struct Interpolated {
    int32_t value[3];
    int32_t step[3];

    explicit Interpolated(const LineRecord& record) {
        for (int32_t i = 0; i < 3; ++i) {
            value[i] = record.value[i];
            step[i] = record.step[i];
        }
    }
    void Skip(int32_t n) {
        for (int32_t i = 0; i < 3; ++i) value[i] = AddTimes(value[i], step[i], n);
    }
    void Step() {
        for (int32_t i = 0; i < 3; ++i) value[i] = Add(value[i], step[i]);
    }
};

// The texel at ((v >> 17) & v mask, (u >> 17) & u mask) of a 32-bit image.
inline uint32_t Texel32(const ImageDescriptor& image, int32_t u, int32_t v, uint32_t uMask, uint32_t vMask) {
    const int32_t row = static_cast<int32_t>(static_cast<uint32_t>(v >> 17) & vMask);
    const int32_t column = static_cast<int32_t>(static_cast<uint32_t>(u >> 17) & uMask);
    return TargetRow<uint32_t>(image, row)[column];
}

}  // namespace line_walk
