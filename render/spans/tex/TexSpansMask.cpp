// The 8-bit mask-texture members, instantiated here: affine stepping, or
// the perspective sub-spans of the point members.
#include <type_traits>

#include "render/spans/TexturedRegistration.h"
#include "render/spans/tex/TexAlphaPixels.h"
#include "render/spans/tex/TexAlphaSpans.h"

namespace {

template <SpanAxes A>
struct TexMaskPixels {
    using Stepping =
        std::conditional_t<A.perspective, PerspectiveTexels<PlainBySumPerspectivePrecision>, AffineTexels<>>;
    using Type = MaskPixels<A, Stepping>;
};

}  // namespace

void RegisterTexSpansMask() { RegisterTexturedGroups<&IsTexMaskGroup, TexMaskPixels>(); }
