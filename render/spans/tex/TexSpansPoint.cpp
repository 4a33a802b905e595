// The point-sampled texture members without texel alpha, instantiated
// here: affine stepping, or the perspective sub-spans at the plain
// precision rounding by addition.
#include <type_traits>

#include "render/spans/TexturedRegistration.h"
#include "render/spans/tex/TexPixels.h"
#include "render/spans/tex/TexSpans.h"

namespace {

template <SpanAxes A>
struct TexPointPixels {
    using Stepping =
        std::conditional_t<A.perspective,
                           PerspectiveTexels<PlainBySumPerspectivePrecision>,
                           AffineTexels<>>;
    using Type = TexPixels<A, Stepping>;
};

}  // namespace

void RegisterTexSpansPoint() { RegisterTexturedGroups<&IsTexPointGroup, TexPointPixels>(); }
