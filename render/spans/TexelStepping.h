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
// The precision parameter says in which types the values live and how fix()
// rounds. The row's reciprocal 1/q0 and every product of an end value and
// a reciprocal are double in both.
// - PlainPerspectivePrecision keeps the row's start values q0, uq0, vq0 and
//   the sub-span changes Lq, Luq in single precision, Lvq, the running end
//   values and the reciprocals in double; fix() rounds by ToFixed.
// - PlainBySumPerspectivePrecision keeps the plain types and rounds by the
//   addition (FixTexelBySum), as the texture members do.
// - SinglePerspectivePrecision (the MMX path, which holds nothing in
//   floating-point registers from one sub-span to the next) keeps Lq, Luq,
//   Lvq, q0 and uq0 in single precision, vq0 as formed (in double), and
//   rounds every end value and every reciprocal 1/qn to single when it is
//   formed; fix() rounds by the addition (FixTexelBySum), which agrees
//   with ToFixed while |w| < 2^26.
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
    using StartV = float;     // vq0
    using SubSpanV = double;  // Lvq
    using Running = double;   // the end values and their reciprocals
    static uint32_t Fix(double w, uint32_t level, TexelBias bias) { return FixTexel(w, level, bias); }
};

// The plain types, fix() rounding by the addition (the texture members).
struct PlainBySumPerspectivePrecision : PlainPerspectivePrecision {
    static uint32_t Fix(double w, uint32_t level, TexelBias bias) { return FixTexelBySum(w, level, bias); }
};

struct SinglePerspectivePrecision {
    using StartV = double;
    using SubSpanV = float;
    using Running = float;
    static uint32_t Fix(double w, uint32_t level, TexelBias bias) { return FixTexelBySum(w, level, bias); }
};

template <class Precision, TexelBias Bias = TexelBias::None>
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
        const float q0 = static_cast<float>(q_.At(dx, dy)), uq0 = static_cast<float>(uq_.At(dx, dy));
        const auto vq0 = static_cast<typename Precision::StartV>(vq_.At(dx, dy));
        const double r0 = 1.0 / static_cast<double>(q0);
        t.u = Precision::Fix(static_cast<double>(uq0) * r0, level_, Bias);
        t.v = Precision::Fix(static_cast<double>(vq0) * r0, level_, Bias);
        qn_ = Advanced(q0, lq_);
        uqn_ = Advanced(uq0, luq_);
        vqn_ = Advanced(vq0, lvq_);
        rn_ = Reciprocal(qn_);
    }

    // One sub-span from x: its slope towards the end point, the next end
    // point when the row goes on past it, and its end.
    int32_t Run(int32_t x, int32_t x1) {
        const uint32_t ue = Precision::Fix(static_cast<double>(uqn_) * static_cast<double>(rn_), level_, Bias);
        const uint32_t ve = Precision::Fix(static_cast<double>(vqn_) * static_cast<double>(rn_), level_, Bias);
        t.du = static_cast<uint32_t>(static_cast<int32_t>(ue - t.u) >> shift_);
        t.dv = static_cast<uint32_t>(static_cast<int32_t>(ve - t.v) >> shift_);
        const int32_t n = wholeRow_ ? x1 - x : length_;
        if (x1 - x <= n) return x1;
        qn_ = Advanced(qn_, lq_);
        uqn_ = Advanced(uqn_, luq_);
        vqn_ = Advanced(vqn_, lvq_);
        rn_ = Reciprocal(qn_);
        return x + n;
    }
    void Step() { t.Step(); }

    TexelCoordinates t;

private:
    // A float plane: (dy x stepY + dx x stepX) + origin, in double (the
    // caller rounds it where its precision says).
    struct FloatPlane {
        float origin, stepX, stepY;
        double At(double dx, double dy) const {
            return (dy * static_cast<double>(stepY) + dx * static_cast<double>(stepX)) + static_cast<double>(origin);
        }
    };
    // An end value one sub-span on, and the reciprocal of an end q, in
    // double and stored in the running type.
    template <class From, class By>
    static Running Advanced(From value, By change) {
        return static_cast<Running>(static_cast<double>(value) + static_cast<double>(change));
    }
    static Running Reciprocal(Running q) { return static_cast<Running>(1.0 / static_cast<double>(q)); }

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
