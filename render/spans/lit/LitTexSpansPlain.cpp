// The lit-texture members of the plain path, instantiated here.
#include "render/spans/TexturedRegistration.h"
#include "render/spans/lit/LitTexSpans.h"

namespace {

// FIXME: the colour kernels of the plain groups (point sampling,
// perspective stepping, bilinear clamp and wrap) are not built yet; their
// members stay EmptySpanTextured and only the depth-only pairs draw.
template <SpanAxes A>
struct LitTexPlainPixels {
    using Type = PendingPixels;
};

}  // namespace

void RegisterLitTexSpansPlain() { RegisterTexturedGroups<&IsLitTexPlainGroup, LitTexPlainPixels>(); }
