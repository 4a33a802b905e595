/*
 * Holds the shade rows' functions: construction names each row and points it at the empty span,
 * registration fills in bodies, and the selectors read the active one.
 */
#include "render/context/RenderState.h"
#include "render/spans/shade/ShadeSpans.h"
#include "render/spans/shade/ShadedTextureRasterizer.h"

ShadeSpanTables::ShadeSpanTables() {
    for (int32_t i = 0; i < kShadeSpanRows; ++i) {
        const ShadeSpanRowKey& key = ShadeSpanRowKeyOf(i);
        rows_[static_cast<size_t>(i)] = {key.name, &EmptySpanShaded, key.axes, &EmptySpanShaded, nullptr};
    }
}

void ShadeSpanTables::Set(int32_t row, SpanFunction span) {
    SpanEntry& e = rows_[static_cast<size_t>(row)];
    e.span = e.portable = span ? span : &EmptySpanShaded;
}

std::span<const SpanEntry> ShadeSpanTable() { return CurrentRenderState().shadeSpans.Rows(); }

void ShadeSpanTables::Set(int32_t row, SpanFunction portable, SpanFunction simd, bool portableOnly) {
    SpanEntry& e = rows_[static_cast<size_t>(row)];
    e.portable = portable ? portable : &EmptySpanShaded;
    e.simd = simd;
    e.span = simd && !portableOnly ? simd : e.portable;
}

// Switches bodies without registering again, since each entry keeps both; a row with no simd body
// stays on its portable one.
void ShadeSpanTables::ChooseBodies(bool portableOnly) {
    for (SpanEntry& e : rows_) e.span = e.simd && !portableOnly ? e.simd : e.portable;
}
