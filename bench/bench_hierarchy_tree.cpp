// The hierarchy dialog's tree on a wide parent: one root with 5,000 and
// 40,000 children, inserted last one by one as the dialog fills its tree,
// then walked as the dialog expands it (first child, then each next
// sibling, each expanded). The reference, measured in the same run on the
// same tree, expands every child through the handle kept at its insertion,
// with no sibling lookups.
//
// Counters (thread CPU time): "ns/item" for the fill and the walk per
// child, "walk ns/item" for the walk alone, "reference ns/item" and
// "x reference" (the walk over the reference). The figures per item stay
// flat across the two sizes when finding a sibling costs the same however
// many siblings there are.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/BenchThreadTime.h"
#include "platform/host/CTreeCtrl.h"
#include "platform/host/HostControl.h"

namespace {

HTREEITEM Insert(HostTreeView& view, HTREEITEM parent, char* text, LPARAM value) {
    TVINSERTSTRUCT insert;
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = text;
    insert.item.lParam = value;
    return reinterpret_cast<HTREEITEM>(TreeViewMessage(view, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert)));
}

HTREEITEM Next(HostTreeView& view, UINT relation, HTREEITEM item) {
    return reinterpret_cast<HTREEITEM>(TreeViewMessage(view, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

void Expand(HostTreeView& view, HTREEITEM item) {
    TreeViewMessage(view, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
}

// The root and its children, with the handles in insertion order.
std::vector<HTREEITEM> Fill(HostTreeView& view, int32_t children) {
    char text[] = "Prop";
    std::vector<HTREEITEM> handles;
    handles.reserve(static_cast<size_t>(children) + 1);
    handles.push_back(Insert(view, TVI_ROOT, text, 0));
    for (int32_t i = 1; i <= children; ++i) handles.push_back(Insert(view, handles.front(), text, i));
    return handles;
}

// The dialog's walk: the root, its first child, then each next sibling.
int32_t WalkSiblings(HostTreeView& view, HTREEITEM root) {
    int32_t expanded = 0;
    Expand(view, root);
    for (HTREEITEM item = Next(view, TVGN_CHILD, root); item; item = Next(view, TVGN_NEXT, item)) {
        Expand(view, item);
        Next(view, TVGN_CHILD, item);
        ++expanded;
    }
    return expanded;
}

void BM_WideParentHierarchy(benchmark::State& state) {
    const auto children = static_cast<int32_t>(state.range(0));
    double fillSeconds = 0.0, walkSeconds = 0.0, referenceSeconds = 0.0;
    for (auto _ : state) {
        HostTreeView view;
        auto start = ThreadSeconds();
        const std::vector<HTREEITEM> handles = Fill(view, children);
        fillSeconds += ThreadSecondsSince(start);
        start = ThreadSeconds();
        const int32_t walked = WalkSiblings(view, handles.front());
        walkSeconds += ThreadSecondsSince(start);
        if (walked != children) state.SkipWithError("the walk missed children");
        start = ThreadSeconds();
        for (HTREEITEM item : handles) Expand(view, item);
        referenceSeconds += ThreadSecondsSince(start);
        benchmark::DoNotOptimize(view.items.data());
    }
    const double items = static_cast<double>(children) * static_cast<double>(state.iterations());
    state.counters["ns/item"] = (fillSeconds + walkSeconds) * 1e9 / items;
    state.counters["walk ns/item"] = walkSeconds * 1e9 / items;
    state.counters["reference ns/item"] = referenceSeconds * 1e9 / items;
    state.counters["x reference"] = walkSeconds / referenceSeconds;
}
BENCHMARK(BM_WideParentHierarchy)->Arg(5000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace
