// The bilinear texture members with texel transparency, instantiated here:
// coordinates less half a texel, always wrapped, four texels filtered by
// the 8-bit lane filter (its portable body, which gives the bytes of the
// SSE2 one) with the transparency byte filtered alongside the colour.
#include <type_traits>

#include "render/spans/BilinearTexels.h"
#include "render/spans/LaneKernels.h"
#include "render/spans/TexturedRegistration.h"
#include "render/spans/tex/TexAlphaPixels.h"
#include "render/spans/tex/TexAlphaSpans.h"

namespace {

template <SpanAxes A>
struct TexAlphaBilinearPixels {
    using Stepping =
        std::conditional_t<A.perspective, PerspectiveTexels<PlainBySumPerspectivePrecision, TexelBias::HalfTexel>,
                           AffineTexels<TexelBias::HalfTexel>>;
    using Type = TexAlphaPixels<A, Stepping, BilinearTexels<WrapTexels, EightBitFilter>>;
};

}  // namespace

void RegisterTexSpansAlphaBilinear() { RegisterTexturedGroups<&IsTexAlphaBilinearGroup, TexAlphaBilinearPixels>(); }
