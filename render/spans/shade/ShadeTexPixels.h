// The pixel policy of the shade-textured spans (TexturedSpanFrame.h) of
// the MMX path (ShadeTexMmxPixels.h) and of the bump-mapped members of both
// paths (BumpShadeTexPixels.h). Per pixel, from u and v as stepped:
// - the texel: point (PointTexels), or bilinear with wrapped taps through
//   the path's filter (the MMX path's 8-bit filter, the plain path's
//   two-bit one; BilinearTexels.h), the bilinear members stepping with the
//   half-texel bias;
// - the dithered shade entry (ShadeFrame.h); in the bump-mapped members
//   the bump step at the same u and v (BumpStep.h) moves its column and
//   row;
// - the colour of texel and entry: on the MMX path at 32 bits the packed
//   shade combine with the colour multiplier (ShadeCombine.h; a portable
//   and an SSE2 body), elsewhere the output stage of the target with the
//   texel's top five bits per channel as the modulation tables' rows
//   (byte 3 is never read).
// Perspective members step in sub-spans, in single precision on the MMX
// path and in the plain precision rounding by the addition on the plain
// path (TexelStepping.h).
#pragma once

#include <cstdint>
#include <type_traits>

#include "render/raster/RasterContext.h"
#include "render/spans/BilinearTexels.h"
#include "render/spans/PointTexels.h"
#include "render/spans/TexelStepping.h"
#include "render/spans/TexturedSpanFrame.h"
#include "render/spans/shade/BumpStep.h"
#include "render/spans/shade/ShadeFrame.h"

// A texel's top five bits per channel as the rows of the target's
// modulation tables (level x 256 at 32 bits, x 128 at 16), then the output
// stage.
template <int32_t Bits>
class TexelRowsColour {
public:
    explicit TexelRowsColour(const RasterContext&) {}
    uint32_t operator()(uint32_t texel, uint32_t entry, int32_t x, int32_t y) const {
        constexpr uint32_t kRowShift = Bits == 32 ? 8 : 7;
        const ShadeRows rows{((texel >> 19) & 31u) << kRowShift, ((texel >> 11) & 31u) << kRowShift,
                             ((texel >> 3) & 31u) << kRowShift};
        if constexpr (Bits == 32)
            return output_.Pixel32(rows, entry);
        else
            return output_.Pixel16(rows, entry, x, y);
    }

private:
    ShadeOutput output_;
};

// The 32-bit colour through a body of the shade combine.
template <class Combine>
class ShadeTexOutput32 {
public:
    explicit ShadeTexOutput32(const RasterContext& c) : combine_(c) {}
    uint32_t operator()(uint32_t texel, uint32_t entry, int32_t, int32_t) const { return combine_(texel, entry); }

private:
    Combine combine_;
};

// The bump step of the members without a bump level: none.
struct NoBumpStep {
    explicit NoBumpStep(const RasterContext&) {}
};

// A member's policy from its axes, the bilinear filter and the 32-bit
// combine of its body (only the MMX path's 32-bit members combine), with
// or without the bump step. The plain path's point members read one bump
// byte, every other bump-mapped member four. The axes give every member a
// policy type of its own: each function has one caller, the span, and is
// inlined into it.
template <SpanAxes A, class Filter, class Combine, bool Bumped>
class ShadeTexPixels {
    using Axes = TexelAxes<A, std::conditional_t<A.mmx, SinglePerspectivePrecision, PlainBySumPerspectivePrecision>>;
    using Texels = std::conditional_t<Axes::kBilinear, BilinearTexels<WrapTexels, Filter>, PointTexels>;
    using Colour = std::conditional_t<A.mmx && A.bits == 32, ShadeTexOutput32<Combine>, TexelRowsColour<A.bits>>;
    using Bump = std::conditional_t<Bumped, BumpStep<A.mmx || Axes::kBilinear>, NoBumpStep>;

public:
    explicit ShadeTexPixels(const RasterContext& c)
        : planes_(c), stepping_(c), texels_(c), bump_(c), colour_(c), c_(c) {}
    void StartRow(int32_t x, int32_t y) {
        planes_.StartRow(c_, x, y);
        stepping_.StartRow(x, y);
    }
    int32_t Run(int32_t x, int32_t x1) { return stepping_.Run(x, x1); }
    uint32_t Source(int32_t x, int32_t y) const {
        if constexpr (Bumped) {
            const uint32_t u = stepping_.t.u, v = stepping_.t.v;
            const BumpShift shift = bump_.At(u, v);
            return colour_(texels_.Fetch(u, v), planes_.Entry(x, y, shift.column, shift.row), x, y);
        } else {
            // u and v read in the call: with this form the compiler keeps
            // the code these members were measured with.
            return colour_(texels_.Fetch(stepping_.t.u, stepping_.t.v), planes_.Entry(x, y), x, y);
        }
    }
    void Step() {
        planes_.Step();
        stepping_.Step();
    }

private:
    ShadePlanes planes_;
    typename Axes::Stepping stepping_;
    Texels texels_;
    [[no_unique_address]] Bump bump_;
    Colour colour_;
    const RasterContext& c_;
};
