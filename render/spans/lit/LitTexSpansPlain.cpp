// The lit-texture members of the plain path, instantiated here.
#include <type_traits>

#include "render/spans/BilinearTexels.h"
#include "render/spans/TexturedRegistration.h"
#include "render/spans/lit/LitTexPixels.h"
#include "render/spans/lit/LitTexSpans.h"

namespace {

// Point members: the texel at the coordinates as stepped. Bilinear
// members: the half-texel bias in the stepping and four texels blended,
// clamped or wrapped by the group's addressing.
template <SpanAxes A>
struct LitTexPlainPixels {
    using Axes = TexelAxes<A, PlainPerspectivePrecision>;
    using Texels = std::conditional_t<Axes::kBilinear, BilinearTexels<typename Axes::Addressing>, PointTexels>;
    using Type = LitTexPixels<A, typename Axes::Stepping, Texels>;
};

}  // namespace

void RegisterLitTexSpansPlain() { RegisterTexturedGroups<&IsLitTexPlainGroup, LitTexPlainPixels>(); }
