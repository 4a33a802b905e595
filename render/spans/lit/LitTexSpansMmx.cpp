// The lit-texture members of the MMX path, instantiated here: a portable
// body and an SSE2 body for each colour member (the SSE2 bodies only where
// the compiler targets SSE2).
#include <type_traits>

#include "render/spans/BilinearTexels.h"
#include "render/spans/LaneKernels.h"
#include "render/spans/TexturedRegistration.h"
#include "render/spans/lit/LitTexLanePixels.h"
#include "render/spans/lit/LitTexSpans.h"

namespace {

// Point members: the texel at the coordinates as stepped. Bilinear
// members: the half-texel bias in the stepping and four texels blended by
// the 8-bit filter, clamped or wrapped by the group's addressing.
template <SpanAxes A, class Filter, template <int32_t> class Modulator>
struct LitTexMmxBody {
    static constexpr bool kBilinear = A.filter == SpanFilter::Bilinear;
    static constexpr TexelBias kBias = kBilinear ? TexelBias::HalfTexel : TexelBias::None;
    using Stepping = AffineTexels<kBias>;
    using Addressing = std::conditional_t<A.addressing == SpanAddressing::Clamp, ClampTexels, WrapTexels>;
    using Texels = std::conditional_t<kBilinear, BilinearTexels<Addressing, Filter>, PointTexels>;
    // FIXME: the perspective members wait for the single-precision
    // stepping; they stay EmptySpanTextured.
    using Type =
        std::conditional_t<A.perspective, PendingPixels, LitTexLanePixels<A, Stepping, Texels, Modulator<A.bits>>>;
};

template <SpanAxes A>
struct LitTexMmxPixels : LitTexMmxBody<A, EightBitFilter, PortableLitModulator> {};

#if VORIZ_LANE_KERNELS_SSE2
template <SpanAxes A>
struct LitTexMmxSimdPixels : LitTexMmxBody<A, lanes_sse2::EightBitFilter, Sse2LitModulator> {};
#else
template <SpanAxes A>
using LitTexMmxSimdPixels = NoSimdPixels<A>;
#endif

}  // namespace

void RegisterLitTexSpansMmx() { RegisterTexturedGroups<&IsLitTexMmxGroup, LitTexMmxPixels, LitTexMmxSimdPixels>(); }
