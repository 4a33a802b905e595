// The 8-bit mask-texture members, instantiated here: affine stepping, or
// the perspective sub-spans of the point members.
#include "render/spans/TexturedRegistration.h"
#include "render/spans/tex/TexAlphaPixels.h"
#include "render/spans/tex/TexAlphaSpans.h"

namespace {

template <SpanAxes A>
struct TexMaskPixels {
    using Type = MaskPixels<A, PointMemberStepping<A>>;
};

}  // namespace

void RegisterTexSpansMask() { RegisterTexturedGroups<&IsTexMaskGroup, TexMaskPixels>(); }
