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
    static constexpr bool kBilinear = A.filter == SpanFilter::Bilinear;
    static constexpr TexelBias kBias = kBilinear ? TexelBias::HalfTexel : TexelBias::None;
    using Stepping = std::conditional_t<A.perspective, PerspectiveTexels<PlainPerspectivePrecision, kBias>,
                                        AffineTexels<kBias>>;
    using Addressing = std::conditional_t<A.addressing == SpanAddressing::Clamp, ClampTexels, WrapTexels>;
    using Texels = std::conditional_t<kBilinear, BilinearTexels<Addressing>, PointTexels>;
    using Type = LitTexPixels<A, Stepping, Texels>;
};

}  // namespace

void RegisterLitTexSpansPlain() { RegisterTexturedGroups<&IsLitTexPlainGroup, LitTexPlainPixels>(); }
