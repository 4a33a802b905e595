// The object id table of an enumeration on 25,000 and 100,000 objects whose
// short, similar names give clustered checksums: props "prop0" to
// "prop99999" under UNIVERSE (the ids of a scene of many imported props),
// and the worst case, every object of one name. The reference, measured in
// the same run on the same names, is the checksum of each object's names
// and one insertion into a hash set, the cost of an id without collisions.
//
// Counters (thread CPU time): "ns/id", "reference ns/id", "x reference"
// and "probes/id" (held values the table looked at per id). The figures
// per id stay within a small factor across the two sizes when finding a
// free value costs the same however long the runs of held values grow.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/BenchThreadTime.h"
#include "host/ObjectEnumeration.h"

namespace {

std::vector<std::string> Names(int32_t count, bool sameName) {
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) names.push_back(sameName ? std::string("prop") : "prop" + std::to_string(i));
    return names;
}

void RunIds(benchmark::State& state, bool sameName) {
    const auto count = static_cast<int32_t>(state.range(0));
    const std::vector<std::string> names = Names(count, sameName);
    ObjectIdTable table;
    double seconds = 0.0, referenceSeconds = 0.0;
    uint64_t probes = 0;
    for (auto _ : state) {
        table.Clear();
        auto start = ThreadSeconds();
        // Items, as the root and figure items take theirs: every object a
        // new id.
        for (const std::string& name : names) benchmark::DoNotOptimize(table.ItemId(name.c_str(), "UNIVERSE", nullptr));
        seconds += ThreadSecondsSince(start);
        probes += table.Probes();
        start = ThreadSeconds();
        std::unordered_set<uint32_t> plain;
        for (const std::string& name : names) plain.insert(ComputeObjectId(name.c_str(), "UNIVERSE", nullptr));
        benchmark::DoNotOptimize(plain.size());
        referenceSeconds += ThreadSecondsSince(start);
    }
    const double ids = static_cast<double>(count) * static_cast<double>(state.iterations());
    state.counters["ns/id"] = seconds * 1e9 / ids;
    state.counters["reference ns/id"] = referenceSeconds * 1e9 / ids;
    state.counters["x reference"] = seconds / referenceSeconds;
    state.counters["probes/id"] = static_cast<double>(probes) / ids;
}

void BM_ObjectIdsSimilarNames(benchmark::State& state) { RunIds(state, false); }
void BM_ObjectIdsOneName(benchmark::State& state) { RunIds(state, true); }
BENCHMARK(BM_ObjectIdsSimilarNames)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectIdsOneName)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
