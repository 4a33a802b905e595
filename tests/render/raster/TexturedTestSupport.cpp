#include "tests/render/raster/TexturedTestSupport.h"

#include <array>
#include <utility>

#include "render/raster/FlatSpans.h"
#include "render/raster/GouraudSpans.h"
#include "render/raster/SpanGroups.h"
#include "render/spans/shade/ShadedTextureRasterizer.h"

namespace {

template <int32_t Row>
int32_t Recording(RasterContext*, uint32_t edgeA, uint32_t edgeB, int32_t firstRow, int32_t endRow) {
    RecordedSpanCalls().push_back({Row, edgeA, edgeB, firstRow, endRow});
    return endRow;
}

template <int32_t... Rows>
constexpr std::array<SpanFunction, sizeof...(Rows)> MakeRecording(std::integer_sequence<int32_t, Rows...>) {
    return {&Recording<Rows>...};
}
constexpr auto kRecording = MakeRecording(std::make_integer_sequence<int32_t, kGroupSpanRows>());

}  // namespace

SpanFunction RecordingSpanOfRow(int32_t row) { return kRecording[static_cast<size_t>(row)]; }

std::vector<RecordedSpanCall>& RecordedSpanCalls() {
    static std::vector<RecordedSpanCall> calls;
    return calls;
}

void RegisterRecordingSpans() {
    for (int32_t g = 0; g < kSpanGroupCount; ++g) {
        const SpanGroup group = static_cast<SpanGroup>(g);
        SpanGroupSpans spans;
        for (int32_t s = 0; s < kSpanSetCount; ++s)
            for (int32_t c = 0; c < kColorCaseCount; ++c)
                spans.color[s][c] =
                    RecordingSpanOfRow(SpanGroupRow(group, static_cast<SpanSet>(s), static_cast<DepthCase>(c)));
        if (OwnsDepthPair(group)) {
            spans.depthOnly[0] = RecordingSpanOfRow(SpanGroupRow(group, SpanSet::Opaque, DepthCase::DepthOnlyWrite));
            spans.depthOnly[1] = RecordingSpanOfRow(SpanGroupRow(group, SpanSet::Opaque, DepthCase::DepthOnlyTestWrite));
        }
        RegisterSpanGroup(group, spans);
    }
}

std::string SpanName(SpanFunction span) {
    if (!span) return "null";
    if (span == &EmptySpanShaded) return "EmptySpanShaded";
    for (const auto table : {TexturedSpanTable(), GouraudSpanTable(), FlatSpanTable()})
        if (const SpanEntry* e = FindSpanEntry(table, span)) return e->name;
    return "?";
}
