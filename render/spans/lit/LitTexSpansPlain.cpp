// The lit-texture members of the plain path, instantiated here.
#include <type_traits>

#include "render/spans/TexturedRegistration.h"
#include "render/spans/lit/LitTexPointPixels.h"
#include "render/spans/lit/LitTexSpans.h"

namespace {

// FIXME: the colour kernels of the plain bilinear groups (clamp and wrap)
// are not built yet; their members stay EmptySpanTextured and only their
// depth-only pairs draw.
template <SpanAxes A>
struct LitTexPlainPixels {
    using Stepping =
        std::conditional_t<A.perspective, PerspectiveTexels<PlainPerspectivePrecision>, AffineTexels>;
    using Type = std::conditional_t<A.filter == SpanFilter::Point, LitTexPointPixels<A, Stepping>, PendingPixels>;
};

}  // namespace

void RegisterLitTexSpansPlain() { RegisterTexturedGroups<&IsLitTexPlainGroup, LitTexPlainPixels>(); }
