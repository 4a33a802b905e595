// The point-sampled texture members with texel transparency, instantiated
// here: affine stepping, or the perspective sub-spans of the point members.
#include <type_traits>

#include "render/spans/TexturedRegistration.h"
#include "render/spans/tex/TexAlphaPixels.h"
#include "render/spans/tex/TexAlphaSpans.h"

namespace {

template <SpanAxes A>
struct TexAlphaPointPixels {
    using Stepping =
        std::conditional_t<A.perspective, PerspectiveTexels<PlainBySumPerspectivePrecision>, AffineTexels<>>;
    using Type = TexAlphaPixels<A, Stepping>;
};

}  // namespace

void RegisterTexSpansAlphaPoint() { RegisterTexturedGroups<&IsTexAlphaPointGroup, TexAlphaPointPixels>(); }
