// The lit-texture members of the MMX path, instantiated here: a portable
// body and an SSE2 body for each colour member.
#include "render/spans/TexturedRegistration.h"
#include "render/spans/lit/LitTexSpans.h"

namespace {

// FIXME: the colour kernels of the MMX groups (point sampling, bilinear
// affine and perspective) are not built yet; their members stay
// EmptySpanTextured and only the depth-only pairs draw.
template <SpanAxes A>
struct LitTexMmxPixels {
    using Type = PendingPixels;
};
template <SpanAxes A>
struct LitTexMmxSimdPixels {
    using Type = PendingPixels;
};

}  // namespace

void RegisterLitTexSpansMmx() { RegisterTexturedGroups<&IsLitTexMmxGroup, LitTexMmxPixels, LitTexMmxSimdPixels>(); }
