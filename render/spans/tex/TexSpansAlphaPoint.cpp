// The point-sampled texture members with texel transparency, instantiated
// here: affine stepping, or the perspective sub-spans of the point members.
#include "render/spans/TexturedRegistration.h"
#include "render/spans/tex/TexAlphaPixels.h"
#include "render/spans/tex/TexAlphaSpans.h"

namespace {

template <SpanAxes A>
struct TexAlphaPointPixels {
    using Type = TexAlphaPixels<A, PointMemberStepping<A>>;
};

}  // namespace

void RegisterTexSpansAlphaPoint() { RegisterTexturedGroups<&IsTexAlphaPointGroup, TexAlphaPointPixels>(); }
