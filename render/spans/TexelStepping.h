// How the texel coordinates of a textured span advance along a row: the
// stepping half of a pixel policy (TexturedSpanFrame.h), shared by every
// textured family.
//
// u and v are base-level texels x 2^17 shifted right (arithmetically) by the
// mip level, wrapping at 32 bits; a fetch reads them (PointTexels.h), Step
// adds du and dv after every pixel, drawn or not.
//
// AffineTexels: each row starts from the planes at its first pixel; the
// steps are the x steps shifted by the level (their low bits dropped). A
// row is one run.
//
// PerspectiveTexels: the row is cut into sub-spans of L = 2^k pixels, k
// from the magnitude of the depth's fixed x step (below 32: 6; below 2048:
// 5; below 524288: 4; else 3; the most negative value counts as large). At
// the row start q, uq and vq come from the float planes and u, v = fix(uq /
// q), fix(vq / q) with one reciprocal; the first end point lies L pixels on.
// Each sub-span (one run) aims at its end point, u and v there being fix(uq
// x 1/q), with the slope (end - start) >> k, always over L pixels (also for
// a short last sub-span); when the row goes on past the sub-span, the next
// end point (L further) and its reciprocal are prepared before the run's
// pixels are drawn. u and v are never reset to the end values: each
// sub-span aims from where the previous one stepped to. A depth x step of
// 0 makes the whole row one sub-span, its slope still over L pixels.
//
// fix(w) = ToFixed(w x 2^25) >> level: round to nearest, ties to even, low
// 32 bits (an infinity or a NaN, from a q of 0 or below at an end point
// past the polygon, gives 0), then the arithmetic shift. Coordinates wrap,
// never saturate, so a texture tiled far out keeps repeating.
//
// The bias parameter is the half-texel bias of the bilinear members: 0x10000
// (half a base-level texel) taken off every coordinate formed from the
// planes, after the rounding of fix() and before the shift by the level
// (affine: off the row's start values; the x steps are shifted on their
// own as before). It stays half a base-level texel at every level.
// Point-sampled members take no bias.
//
// The precision parameter says in which types the values live:
// PlainPerspectivePrecision keeps the row's start values q0, uq0, vq0 and
// the sub-span changes Lq, Luq in single precision, Lvq, the running end
// values and the reciprocals in double.
//
// The rounding parameter says how fix() rounds: to nearest (the lit-texture
// members) or by addition of 1.5 x 2^27 in double precision (the texture
// members, FixTexelBySum).
#pragma once

#include <cfloat>
#include <cstdint>
#include <limits>

#include "render/raster/FixedPoint.h"
#include "render/raster/RasterContext.h"
#include "render/raster/SpanContract.h"

// The stepping rounds to single precision exactly where the code converts
// to float: every expression is evaluated in its declared type (SSE on
// x86-64, AArch64), products and sums unfused (-ffp-contract=off).
static_assert(FLT_EVAL_METHOD == 0, "floating-point expressions are evaluated in their declared type");
static_assert(std::numeric_limits<double>::is_iec559, "a reciprocal of 0 is an infinity, which fix() turns into 0");

inline constexpr int32_t kTexelFractionBits = 17;

// What a stepping takes off each coordinate formed from the planes.
enum class TexelBias : uint32_t {
    None = 0,
    HalfTexel = 0x10000,  // half a base-level texel
};

// value >> level, arithmetic, on the 32-bit pattern.
inline uint32_t ShiftToLevel(uint32_t value, uint32_t level) {
    return static_cast<uint32_t>(static_cast<int32_t>(value) >> level);
}

// fix(w): w texels x 2^25 to the nearest integer (low 32 bits), less the
// bias, then shifted by the level.
inline uint32_t FixTexel(double w, uint32_t level, TexelBias bias = TexelBias::None) {
    return ShiftToLevel(static_cast<uint32_t>(ToFixed(w * kChannelOne)) - static_cast<uint32_t>(bias), level);
}
// fix(w) with the rounding by addition (ToFixedBySum).
inline uint32_t FixTexelBySum(double w, uint32_t level, TexelBias bias = TexelBias::None) {
    return ShiftToLevel(static_cast<uint32_t>(ToFixedBySum(w, 25)) - static_cast<uint32_t>(bias), level);
}

// Which of the two fix() rules a stepping rounds with: to nearest
// (FixTexel) or by addition (FixTexelBySum). They agree below 2^26 in the
// float units (every coordinate a texture can have) and differ beyond.
enum class TexelRounding : uint8_t { Nearest, BySum };

template <TexelRounding Rounding>
inline uint32_t FixTexelBy(double w, uint32_t level, TexelBias bias) {
    if constexpr (Rounding == TexelRounding::BySum) return FixTexelBySum(w, level, bias);
    else return FixTexel(w, level, bias);
}

// The sub-span shift k from the depth's fixed x step.
constexpr int32_t SubSpanShift(int32_t depthStepX) {
    const uint32_t magnitude =
        depthStepX < 0 ? 0u - static_cast<uint32_t>(depthStepX) : static_cast<uint32_t>(depthStepX);
    if (magnitude < 32u) return 6;
    if (magnitude < 2048u) return 5;
    if (magnitude < 524288u) return 4;
    return 3;
}

// u, v at the current pixel and their steps.
struct TexelCoordinates {
    uint32_t u = 0, v = 0;
    uint32_t du = 0, dv = 0;
    void Step() {
        u += du;
        v += dv;
    }
};

template <TexelBias Bias = TexelBias::None>
class AffineTexels {
public:
    explicit AffineTexels(const RasterContext& c)
        : originX_(c.originX),
          originY_(c.originY),
          originU_(c.originC[3]),
          originV_(c.originC[4]),
          stepXU_(c.dcdx[3]),
          stepXV_(c.dcdx[4]),
          stepYU_(c.dcdy[3]),
          stepYV_(c.dcdy[4]),
          level_(c.mipLevel) {
        t.du = ShiftToLevel(static_cast<uint32_t>(stepXU_), level_);
        t.dv = ShiftToLevel(static_cast<uint32_t>(stepXV_), level_);
    }
    void StartRow(int32_t x, int32_t y) {
        constexpr uint32_t kBias = static_cast<uint32_t>(Bias);
        t.u = ShiftToLevel(AttributeAt(originU_, stepXU_, stepYU_, x, y, originX_, originY_) - kBias, level_);
        t.v = ShiftToLevel(AttributeAt(originV_, stepXV_, stepYV_, x, y, originX_, originY_) - kBias, level_);
    }
    int32_t Run(int32_t, int32_t x1) const { return x1; }
    void Step() { t.Step(); }

    TexelCoordinates t;

private:
    int32_t originX_, originY_;
    int32_t originU_, originV_;
    int32_t stepXU_, stepXV_, stepYU_, stepYV_;
    uint32_t level_;
};

struct PlainPerspectivePrecision {
    using SubSpanV = double;  // Lvq
    using Running = double;   // the end values and their reciprocals
};

template <class Precision, TexelBias Bias = TexelBias::None, TexelRounding Rounding = TexelRounding::Nearest>
class PerspectiveTexels {
public:
    using Running = typename Precision::Running;

    explicit PerspectiveTexels(const RasterContext& c)
        : originX_(c.originX),
          originY_(c.originY),
          q_{c.originZF, c.dzdxF, c.dzdyF},
          uq_{c.originUF, c.dcdxF[3], c.dcdyF[3]},
          vq_{c.originVF, c.dcdxF[4], c.dcdyF[4]},
          level_(c.mipLevel),
          shift_(SubSpanShift(c.dzdx)),
          length_(1 << shift_),
          wholeRow_(c.dzdx == 0),
          lq_(static_cast<float>(length_) * q_.stepX),
          luq_(static_cast<float>(length_) * uq_.stepX),
          lvq_(static_cast<typename Precision::SubSpanV>(length_) *
               static_cast<typename Precision::SubSpanV>(vq_.stepX)) {}

    void StartRow(int32_t x, int32_t y) {
        // dx and dy as the integer differences (wrapping) converted.
        const double dx = static_cast<int32_t>(static_cast<uint32_t>(x) - static_cast<uint32_t>(originX_));
        const double dy = static_cast<int32_t>(static_cast<uint32_t>(y) - static_cast<uint32_t>(originY_));
        const float q0 = q_.At(dx, dy), uq0 = uq_.At(dx, dy), vq0 = vq_.At(dx, dy);
        const Running r0 = Running{1} / static_cast<Running>(q0);
        t.u = FixTexelBy<Rounding>(static_cast<double>(static_cast<Running>(uq0) * r0), level_, Bias);
        t.v = FixTexelBy<Rounding>(static_cast<double>(static_cast<Running>(vq0) * r0), level_, Bias);
        qn_ = static_cast<Running>(static_cast<Running>(q0) + static_cast<Running>(lq_));
        uqn_ = static_cast<Running>(static_cast<Running>(uq0) + static_cast<Running>(luq_));
        vqn_ = static_cast<Running>(static_cast<Running>(vq0) + static_cast<Running>(lvq_));
        rn_ = Running{1} / qn_;
    }

    // One sub-span from x: its slope towards the end point, the next end
    // point when the row goes on past it, and its end.
    int32_t Run(int32_t x, int32_t x1) {
        const uint32_t ue = FixTexelBy<Rounding>(static_cast<double>(uqn_ * rn_), level_, Bias);
        const uint32_t ve = FixTexelBy<Rounding>(static_cast<double>(vqn_ * rn_), level_, Bias);
        t.du = static_cast<uint32_t>(static_cast<int32_t>(ue - t.u) >> shift_);
        t.dv = static_cast<uint32_t>(static_cast<int32_t>(ve - t.v) >> shift_);
        const int32_t n = wholeRow_ ? x1 - x : length_;
        if (x1 - x <= n) return x1;
        qn_ = static_cast<Running>(qn_ + static_cast<Running>(lq_));
        uqn_ = static_cast<Running>(uqn_ + static_cast<Running>(luq_));
        vqn_ = static_cast<Running>(vqn_ + static_cast<Running>(lvq_));
        rn_ = Running{1} / qn_;
        return x + n;
    }
    void Step() { t.Step(); }

    TexelCoordinates t;

private:
    // A float plane: (dy x stepY + dx x stepX) + origin, in double,
    // rounded to single precision.
    struct FloatPlane {
        float origin, stepX, stepY;
        float At(double dx, double dy) const {
            return static_cast<float>((dy * static_cast<double>(stepY) + dx * static_cast<double>(stepX)) +
                                      static_cast<double>(origin));
        }
    };

    int32_t originX_, originY_;
    FloatPlane q_, uq_, vq_;
    uint32_t level_;
    int32_t shift_;
    int32_t length_;
    bool wholeRow_;
    float lq_, luq_;
    typename Precision::SubSpanV lvq_;
    Running qn_ = 0, uqn_ = 0, vqn_ = 0, rn_ = 0;
};
