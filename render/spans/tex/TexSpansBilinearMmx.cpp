// The bilinear texture members of the MMX path, instantiated here: the
// 8-bit lane filter (a portable and, where the compiler targets SSE2, an
// SSE2 body), clamped or wrapped by the group's addressing, the
// coordinates with the half-texel bias; perspective members step in single
// precision. The filtered word is the source colour as it is.
#include "render/spans/BilinearTexels.h"
#include "render/spans/LaneKernels.h"
#include "render/spans/TexturedRegistration.h"
#include "render/spans/tex/TexPixels.h"
#include "render/spans/tex/TexSpans.h"

namespace {

template <SpanAxes A, class Filter>
struct TexMmxBody {
    using Axes = TexelAxes<A, SinglePerspectivePrecision>;
    using Type = TexPixels<A, typename Axes::Stepping, BilinearTexels<typename Axes::Addressing, Filter>>;
};

template <SpanAxes A>
struct TexMmxPixels : TexMmxBody<A, EightBitFilter> {};

#if VORIZ_LANE_KERNELS_SSE2
template <SpanAxes A>
struct TexMmxSimdPixels : TexMmxBody<A, lanes_sse2::EightBitFilter> {};
#else
template <SpanAxes A>
using TexMmxSimdPixels = NoSimdPixels<A>;
#endif

}  // namespace

void RegisterTexSpansBilinearMmx() {
    RegisterTexturedGroups<&IsTexBilinearMmxGroup, TexMmxPixels, TexMmxSimdPixels>();
}
