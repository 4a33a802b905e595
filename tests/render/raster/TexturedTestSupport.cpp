/*
 * Puts recording functions in the place of the span families, so a test can see which span was
 * reached and with what arguments, and works out by name which span a selector ought to return.
 * RegisterRecordingSpans comes first; a later call of a registered span then appends its row,
 * edges and row range to the one log behind RecordedSpanCalls. The rest deals in names: SpanName
 * turns a function pointer into its table name, and ExpectedSelectedSpan builds the name to hold
 * against it.
 */
#include "tests/render/raster/TexturedTestSupport.h"

#include <array>
#include <cstring>
#include <utility>

#include "render/raster/FlatSpans.h"
#include "render/raster/GouraudSpans.h"
#include "render/raster/SpanGroups.h"
#include "render/raster/SpanSelectors.h"
#include "render/spans/shade/ShadedTextureRasterizer.h"

namespace {

// A SpanFunction is a bare pointer without state, so the row is built into the function itself:
// each Row gives its own instance, which is how the log tells the spans apart.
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

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

void ReplaceFirst(std::string& s, const std::string& from, const std::string& to) {
    const size_t at = s.find(from);
    if (at != std::string::npos) s.replace(at, from.size(), to);
}

}  // namespace

// The index is not checked: row must lie in 0 to kGroupSpanRows - 1.
SpanFunction RecordingSpanOfRow(int32_t row) { return kRecording[static_cast<size_t>(row)]; }

std::vector<RecordedSpanCall>& RecordedSpanCalls() {
    // Nothing here empties the log; a caller does so through the returned reference.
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
        // A group without a depth pair of its own keeps the default depthOnly entries.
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

// The group a selector picks from: its name without "Select", "Spans" made
// "Span", and the set of a set selector dropped.
std::string GroupOfSelector(std::string name) {
    name.erase(0, 6);
    ReplaceFirst(name, "Spans", "Span");
    for (const char* set : {"ScreenDoor", "Blend", "Opaque"})
        if (name.size() > std::strlen(set) && name.ends_with(set)) name.erase(name.size() - std::strlen(set));
    return name;
}

// The span a selector returns, written from the selector rules: the set
// from opacity and flags (or the set selector's own), the case from the
// flags; the depth-only cases from the perspective group (Tex32 point
// groups without TexAlpha: the PerspPointTexAlpha group); the TexAlpha and
// Tex8 groups draw the Opaque set with their Blend spans.
std::string ExpectedSelectedSpan(const SpanSelectorEntry& selector, uint32_t flags, uint32_t opacity, bool depthBuffer) {
    const std::string group = GroupOfSelector(selector.name);
    uint32_t f = flags;
    std::string set;
    if (selector.selectInSet) {
        set = selector.set == SpanSet::ScreenDoor ? "ScreenDoor" : selector.set == SpanSet::Blend ? "Blend" : "Opaque";
    } else {
        // Without a depth buffer 14 falls to 2 and gives NoDepth, while 12 falls to 0 and ends at
        // the empty span.
        if (!depthBuffer) f &= ~12u;
        // Opacity 128 with flags 22 is translucent and has bit 16, so the set is ScreenDoor; once
        // bit 16 is cleared 6 remains, and the name ends in ZTest.
        const bool translucent = opacity < 256 && (f & 2) != 0;
        set = !translucent ? "Opaque" : (f & 16) ? "ScreenDoor" : "Blend";
        f &= ~16u;
    }
    if (set == "Opaque" && (Contains(group, "TexAlpha") || group.starts_with("Tex8"))) set = "Blend";
    switch (f) {
    case 2: return group + set + "NoDepth";
    case 6: return group + set + "ZTest";
    case 10: return group + set + "ZWrite";
    case 14: return group + set + "ZTestWrite";
    case 8:
    case 12: {
        // Depth-only names carry no set, so set is left out of them.
        std::string owner = group;
        ReplaceFirst(owner, "Affine", "Persp");
        // The TexAlpha test keeps a name that already has the part from getting it twice.
        if (owner.starts_with("Tex32") && Contains(owner, "Point") && !Contains(owner, "TexAlpha"))
            ReplaceFirst(owner, "Point", "PointTexAlpha");
        return owner + (f == 8 ? "DepthOnlyWrite" : "DepthOnlyTestWrite");
    }
    default: return "EmptySpanTextured";
    }
}
