// The bilinear fetch of the plain path from a 32-bit texture: four texels
// around (u, v), blended with two-bit weights on whole words. Any textured
// family's plain bilinear members use it; the coordinates come with the
// half-texel bias already taken (TexelStepping.h, TexelBias::HalfTexel).
//
// u and v carry the texel index in bits 17 and up and the weight in bits
// 15 and 16: fu = (u >> 15) & 3, fv likewise, taken from the coordinate as
// it is, before the addressing moves the index. The addressing is a policy
// that turns one coordinate into the index of the base tap and of its
// neighbour (right or lower), both within 0 to the level's mask:
// - ClampTexels: the index u >> 17 (arithmetic) is moved to the nearer
//   edge when it has a bit outside the mask (negative: 0, else the mask);
//   the neighbour is the next index below the mask, the index itself at
//   the mask, so the last column (row) is repeated.
// - WrapTexels: the index (u >> 17, logical) masked; the neighbour is the
//   next index below the mask and index 0 at the mask.
// A level one texel wide or high (mask 0) makes both taps the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "render/raster/RasterContext.h"
#include "render/raster/SpanTable.h"
#include "render/spans/PointTexels.h"
#include "render/spans/TexelStepping.h"

inline constexpr int32_t kTexelWeightShift = 15;

// The filter, all four bytes of the words at once. s(t) = (t >> 2) &
// 0x3F3F3F3F cuts every byte to six bits (a truncating divide by 4), so a
// byte of a weighted sum s(a) (4 - w) + s(b) w is at most 63 x 4 = 252 and
// never carries into the next: across first (t00 with t01, t10 with t11 by
// fu), then down by fv, each pass truncating, with no rounding term. With
// fu = fv = 0 the result is t00 with the two low bits of each byte clear.
constexpr uint32_t BilinearBlend(uint32_t t00, uint32_t t01, uint32_t t10, uint32_t t11, uint32_t fu, uint32_t fv) {
    const auto six = [](uint32_t t) { return (t >> 2) & 0x3F3F3F3Fu; };
    const uint32_t top = six(t00) * (4 - fu) + six(t01) * fu;
    const uint32_t bottom = six(t10) * (4 - fu) + six(t11) * fu;
    return six(top) * (4 - fv) + six(bottom) * fv;
}

// The base tap's index and its neighbour's along one axis.
struct TexelTaps {
    uint32_t first = 0, second = 0;
};

struct ClampTexels {
    static TexelTaps Taps(uint32_t coordinate, uint32_t mask) {
        const int32_t index = static_cast<int32_t>(coordinate) >> kTexelFractionBits;
        uint32_t first = static_cast<uint32_t>(index);
        if ((first & ~mask) != 0) first = index < 0 ? 0 : mask;
        return {first, first < mask ? first + 1 : first};
    }
};

struct WrapTexels {
    static TexelTaps Taps(uint32_t coordinate, uint32_t mask) {
        const uint32_t first = (coordinate >> kTexelFractionBits) & mask;
        return {first, first < mask ? first + 1 : 0};
    }
};

// The filters: where a weight sits in the coordinate and how four texels
// blend. TwoBitFilter is the plain path's (above); the MMX path's 8-bit
// filter (bits 9 to 16) comes with its lane kernels (LaneKernels.h).
struct TwoBitFilter {
    static constexpr int32_t kWeightShift = kTexelWeightShift;
    static constexpr uint32_t kWeightMask = 3;
    static uint32_t Blend(uint32_t t00, uint32_t t01, uint32_t t10, uint32_t t11, uint32_t fu, uint32_t fv) {
        return BilinearBlend(t00, t01, t10, t11, fu, fv);
    }
};

template <class Addressing, class Filter = TwoBitFilter>
class BilinearTexels {
public:
    explicit BilinearTexels(const RasterContext& c) : level_(c) {}
    uint32_t Fetch(uint32_t u, uint32_t v) const {
        const TexelTaps column = Addressing::Taps(u, level_.uMask);
        const TexelTaps row = Addressing::Taps(v, level_.vMask);
        const uint32_t* upper = level_.Row(row.first);
        const uint32_t* lower = level_.Row(row.second);
        return Filter::Blend(upper[column.first], upper[column.second], lower[column.first], lower[column.second],
                             (u >> Filter::kWeightShift) & Filter::kWeightMask,
                             (v >> Filter::kWeightShift) & Filter::kWeightMask);
    }

private:
    TexelLevel level_;
};

// The stepping and the addressing of a textured member by its axes:
// bilinear members take the half-texel bias; perspective members step in
// the given precision (TexelStepping.h).
template <SpanAxes A, class Precision>
struct TexelAxes {
    static constexpr bool kBilinear = A.filter == SpanFilter::Bilinear;
    static constexpr TexelBias kBias = kBilinear ? TexelBias::HalfTexel : TexelBias::None;
    using Stepping =
        std::conditional_t<A.perspective, PerspectiveTexels<Precision, kBias>, AffineTexels<kBias>>;
    using Addressing = std::conditional_t<A.addressing == SpanAddressing::Clamp, ClampTexels, WrapTexels>;
};
