#include "render/RenderState.h"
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

void ShadeSpanTables::Set(int32_t row, SpanFunction portable, SpanFunction simd, bool portableOnly) {
    Set(row, portable);
    SpanEntry& e = rows_[static_cast<size_t>(row)];
    e.simd = simd;
    if (simd && !portableOnly) e.span = simd;
}

std::span<const SpanEntry> ShadeSpanTable() { return CurrentRenderState().shadeSpans.Rows(); }
