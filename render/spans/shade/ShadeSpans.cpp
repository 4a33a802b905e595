// The untextured shade spans and the depth-only spans of the shade-table
// rasteriser, instantiated here: each a member of the textured frame
// (TexturedSpanFrame.h), the untextured ones with the shade pixel policy.
#include "render/spans/shade/ShadeSpans.h"

#include <cstddef>
#include <type_traits>

#include "render/context/RenderState.h"
#include "render/spans/ForEachIndex.h"
#include "render/spans/TexturedSpanFrame.h"
#include "render/spans/shade/ShadeFrame.h"

namespace {

// The material colour through the shade table: the dithered entry at s
// and t, each byte through the modulation table on the colour's row. The
// rows, the tables and the dither are read once per call.
template <SpanAxes A>
class ShadePixels {
public:
    explicit ShadePixels(const RasterContext& c) : planes_(c), c_(c) {
        const int32_t* rows = A.bits == 32 ? c.shadeRow32 : c.shadeRow16;
        rows_ = {static_cast<uint32_t>(rows[0]), static_cast<uint32_t>(rows[1]), static_cast<uint32_t>(rows[2])};
    }
    void StartRow(int32_t x, int32_t y) { planes_.StartRow(c_, x, y); }
    uint32_t Source(int32_t x, int32_t y) const {
        const uint32_t entry = planes_.Entry(x, y);
        if constexpr (A.bits == 32) return output_.Pixel32(rows_, entry);
        else return output_.Pixel16(rows_, entry, x, y);
    }
    void Step() { planes_.Step(); }

private:
    ShadePlanes planes_;
    ShadeOutput output_;
    ShadeRows rows_;
    const RasterContext& c_;
};

// The axes a row's function is made from: an untextured row's target, set
// and case alone (its path and filter draw nothing different), so that the
// four names of each share one function; a depth-only or shade-textured
// row's own.
constexpr SpanAxes FunctionAxes(const SpanAxes& row) {
    if (!WritesColor(row.depthCase) || IsShadeTexRow(row)) return row;
    if (IsBumpShadeTexRow(row)) return row;
    SpanAxes a;
    a.family = SpanFamily::Shade;
    a.bits = row.bits;
    a.set = row.set;
    a.depthCase = row.depthCase;
    return a;
}

template <SpanAxes A>
constexpr SpanFunction Member() {
    if constexpr (IsShadeTexRow(A)) return nullptr;  // ShadeTexSpans.cpp
    else if constexpr (IsBumpShadeTexRow(A)) return nullptr;  // BumpShadeTexSpans*.cpp
    else if constexpr (WritesColor(A.depthCase)) return &TexturedSpan<A, ShadePixels<A>>;
    else return &TexturedSpan<A, NoTexturedPixels>;
}

}  // namespace

void RegisterShadeSpans() {
    ShadeSpanTables& tables = CurrentRenderState().shadeSpans;
    ForEachIndex<static_cast<size_t>(kShadeEmptyRow)>([&tables]<size_t I>(std::integral_constant<size_t, I>) {
        tables.Set(static_cast<int32_t>(I), Member<FunctionAxes(ShadeSpanRowKeyOf(static_cast<int32_t>(I)).axes)>());
    });
}
