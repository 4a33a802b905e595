// The point-sampled texture members without texel alpha, instantiated
// here: affine stepping, or the perspective sub-spans at the plain
// precision rounding by addition.
#include "render/spans/TexturedRegistration.h"
#include "render/spans/tex/TexPixels.h"
#include "render/spans/tex/TexSpans.h"

namespace {

template <SpanAxes A>
struct TexPointPixels {
    using Type = TexPixels<A, PointMemberStepping<A>>;
};

}  // namespace

void RegisterTexSpansPoint() { RegisterTexturedGroups<&IsTexPointGroup, TexPointPixels>(); }
