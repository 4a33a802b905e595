// The bilinear texture members of the plain path without texel alpha,
// instantiated here: the two-bit filter on whole words, clamped or wrapped
// by the group's addressing, the coordinates with the half-texel bias;
// perspective members step at the plain precision rounding by addition,
// as the point members do.
#include "render/spans/BilinearTexels.h"
#include "render/spans/TexturedRegistration.h"
#include "render/spans/tex/TexPixels.h"
#include "render/spans/tex/TexSpans.h"

namespace {

template <SpanAxes A>
struct TexBilinearPixels {
    using Axes = TexelAxes<A, PlainBySumPerspectivePrecision>;
    using Type = TexPixels<A, typename Axes::Stepping, BilinearTexels<typename Axes::Addressing>>;
};

}  // namespace

void RegisterTexSpansBilinear() { RegisterTexturedGroups<&IsTexBilinearPlainGroup, TexBilinearPixels>(); }
