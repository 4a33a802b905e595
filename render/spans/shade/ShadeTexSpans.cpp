// The shade-textured spans of the plain path, instantiated here
// (ShadeTexPixels.h): the texel at the stepped coordinates (point, or the
// two-bit bilinear filter after the half-texel bias), wrapped, takes the
// place of the material colour, its top five bits per channel the rows of
// the modulation tables.
#include <cstddef>
#include <type_traits>
#include <utility>

#include "render/RenderState.h"
#include "render/spans/TexturedSpanFrame.h"
#include "render/spans/shade/ShadeSpans.h"
#include "render/spans/shade/ShadeTexPixels.h"

namespace {

// The plain path's policy as a type of this unit: the spans and their
// frames have internal linkage and fold into one function each.
template <SpanAxes A>
class PlainShadeTexPixels : public ShadeTexPixels<A, TwoBitFilter, void, false> {
public:
    using ShadeTexPixels<A, TwoBitFilter, void, false>::ShadeTexPixels;
};

}  // namespace

void RegisterShadeTexSpans() {
    ShadeSpanTables& tables = CurrentRenderState().shadeSpans;
    [&tables]<size_t... I>(std::index_sequence<I...>) {
        const auto one = [&tables]<size_t K>(std::integral_constant<size_t, K>) {
            constexpr SpanAxes axes = ShadeSpanRowKeyOf(static_cast<int32_t>(K)).axes;
            if constexpr (IsShadeTexRow(axes) && !IsShadeTexMmxRow(axes))
                tables.Set(static_cast<int32_t>(K), &TexturedSpan<axes, PlainShadeTexPixels<axes>>);
        };
        (one(std::integral_constant<size_t, I>{}), ...);
    }
    (std::make_index_sequence<static_cast<size_t>(kShadeEmptyRow)>());
}
