// The shade-textured spans of the plain path, instantiated here: the
// texel at the stepped coordinates (point, or the two-bit bilinear filter
// after the half-texel bias), wrapped, takes the place of the material
// colour. Its top five bits per channel choose the rows of the modulation
// tables (level x 256 on 32 bits, level x 128 on 16); byte 3 is never read.
// Perspective members step in sub-spans at the plain precision, fix()
// rounding by the addition (TexelStepping.h).
#include <cstddef>
#include <type_traits>

#include "render/context/RenderState.h"
#include "render/spans/BilinearTexels.h"
#include "render/spans/ForEachIndex.h"
#include "render/spans/TexturedSpanFrame.h"
#include "render/spans/shade/ShadeFrame.h"
#include "render/spans/shade/ShadeSpans.h"

namespace {

// A class of this unit rather than the shared policy (ShadeTexPixels.h):
// through that one the compiler schedules some of these members up to a
// tenth slower.
template <SpanAxes A>
class ShadeTexPixels {
public:
    using Axes = TexelAxes<A, PlainBySumPerspectivePrecision>;
    using Stepping = typename Axes::Stepping;
    using Texels = std::conditional_t<Axes::kBilinear, BilinearTexels<WrapTexels>, PointTexels>;
    // Entries per level in a row of the target's modulation tables.
    static constexpr uint32_t kRowShift = A.bits == 32 ? 8 : 7;

    explicit ShadeTexPixels(const RasterContext& c) : planes_(c), stepping_(c), texels_(c), c_(c) {}
    void StartRow(int32_t x, int32_t y) {
        planes_.StartRow(c_, x, y);
        stepping_.StartRow(x, y);
    }
    int32_t Run(int32_t x, int32_t x1) { return stepping_.Run(x, x1); }
    uint32_t Source(int32_t x, int32_t y) const {
        const uint32_t texel = texels_.Fetch(stepping_.t.u, stepping_.t.v);
        const ShadeRows rows{((texel >> 19) & 31u) << kRowShift, ((texel >> 11) & 31u) << kRowShift,
                             ((texel >> 3) & 31u) << kRowShift};
        const uint32_t entry = planes_.Entry(x, y);
        if constexpr (A.bits == 32)
            return output_.Pixel32(rows, entry);
        else
            return output_.Pixel16(rows, entry, x, y);
    }
    void Step() {
        planes_.Step();
        stepping_.Step();
    }

private:
    ShadePlanes planes_;
    Stepping stepping_;
    Texels texels_;
    ShadeOutput output_;
    const RasterContext& c_;
};

}  // namespace

void RegisterShadeTexSpans() {
    ShadeSpanTables& tables = CurrentRenderState().shadeSpans;
    ForEachIndex<static_cast<size_t>(kShadeEmptyRow)>([&tables]<size_t K>(std::integral_constant<size_t, K>) {
        constexpr SpanAxes axes = ShadeSpanRowKeyOf(static_cast<int32_t>(K)).axes;
        if constexpr (IsShadeTexRow(axes) && !IsShadeTexMmxRow(axes))
            tables.Set(static_cast<int32_t>(K), &TexturedSpan<axes, ShadeTexPixels<axes>>);
    });
}
