// Name translation, ns per call: a name in no table (the whole chain) and
// names of each table and content group, in both directions, against a
// hash lookup (std::unordered_map) of the same names measured in the same
// run. Localised texts are synthetic: "~" and the canonical form.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/names/LocalizedNames.h"
#include "engine/names/LocalizedNamesTesting.h"
#include "engine/names/NameTables.h"
#include "engine/names/NameTranslation.h"
#include "engine/names/NamesState.h"

namespace {

struct Case {
    const char* label;
    const NameRow* rows;  // null: names of no table
    int count;
    int group;            // content group, or 0 for the whole table
    bool material;        // the material chain
};
const Case kCases[] = {
    {"no table", nullptr, 0, 0, false},
    {"special", kSpecialNameRows, kSpecialNameRowCount, 0, false},
    {"content group 1", kContentNameRows, kContentNameRowCount, 1, false},
    {"content group 2", kContentNameRows, kContentNameRowCount, 2, false},
    {"content group 3", kContentNameRows, kContentNameRowCount, 3, false},
    {"content group 4", kContentNameRows, kContentNameRowCount, 4, false},
    {"content group 5", kContentNameRows, kContentNameRowCount, 5, false},
    {"content group 6", kContentNameRows, kContentNameRowCount, 6, false},
    {"content group 7", kContentNameRows, kContentNameRowCount, 7, false},
    {"library", kLibraryNameRows, kLibraryNameRowCount, 0, false},
    {"part", kPartNameRows, kPartNameRowCount, 0, false},
    {"material (material chain)", kMaterialNameRows, kMaterialNameRowCount, 0, true},
    {"group (material chain)", kGroupNameRows, kGroupNameRowCount, 0, true},
    {"no table (material chain)", nullptr, 0, 0, true},
};
constexpr int kCaseCount = static_cast<int>(sizeof kCases / sizeof kCases[0]);

struct Table {
    const NameRow* rows;
    int count;
    bool material;
};
const Table kTables[] = {
    {kSpecialNameRows, kSpecialNameRowCount, false}, {kContentNameRows, kContentNameRowCount, false},
    {kLibraryNameRows, kLibraryNameRowCount, false}, {kPartNameRows, kPartNameRowCount, false},
    {kMaterialNameRows, kMaterialNameRowCount, true}, {kGroupNameRows, kGroupNameRowCount, true},
};

std::string LocalFor(const NameRow& row) { return "~" + std::string(row.canonical); }

// Installs the synthetic texts once for the whole run.
void InstallTexts() {
    static NamesStateScope* scope = nullptr;
    if (scope) return;
    scope = new NamesStateScope;
    for (const Table& table : kTables)
        for (int i = 0; i < table.count; ++i)
            if (!table.rows[i].alternative)
                SetLocalizedNameForTesting(table.rows[i].list, table.rows[i].index, LocalFor(table.rows[i]).c_str());
}

// Names of a case in the given direction (canonical forms, or their
// localised texts).
std::vector<std::string> Names(const Case& c, bool canonical) {
    std::vector<std::string> names;
    if (!c.rows) {
        for (int i = 0; i < 64; ++i) names.push_back("User prop " + std::to_string(i));
        return names;
    }
    for (int i = 0; i < c.count; ++i) {
        const NameRow& row = c.rows[i];
        if (c.group != 0 && row.group != c.group) continue;
        if (row.alternative) continue;
        names.push_back(canonical ? std::string(row.canonical) : LocalFor(row));
    }
    return names;
}

void Translate(benchmark::State& state, bool canonicalToLocal) {
    InstallTexts();
    const Case& c = kCases[state.range(0)];
    const std::vector<std::string> names = Names(c, canonicalToLocal);
    const NameTranslator translator =
        c.material ? (canonicalToLocal ? NameTranslator::CanonicalToLocalMaterial
                                       : NameTranslator::LocalToCanonicalMaterial)
                   : (canonicalToLocal ? NameTranslator::CanonicalToLocal : NameTranslator::LocalToCanonical);
    char out[kLocalizedNameBytes];
    size_t n = 0;
    for (auto _ : state) {
        TranslateName(translator, names[n].c_str(), out, sizeof out);
        benchmark::DoNotOptimize(out);
        if (++n == names.size()) n = 0;
    }
    state.SetLabel(c.label);
    state.SetItemsProcessed(state.iterations());
}

// The reference: one hash lookup of the same names in a map of every row of
// the chain, and the copy of the result.
void HashLookup(benchmark::State& state, bool canonicalToLocal) {
    InstallTexts();
    const Case& c = kCases[state.range(0)];
    std::unordered_map<std::string, std::string> map;
    for (const Table& table : kTables) {
        if (table.material != c.material) continue;
        for (int i = 0; i < table.count; ++i) {
            const NameRow& row = table.rows[i];
            if (canonicalToLocal) map.emplace(row.canonical, LocalFor(row));
            else if (!row.alternative) map.emplace(LocalFor(row), row.canonical);
        }
    }
    const std::vector<std::string> names = Names(c, canonicalToLocal);
    char out[kLocalizedNameBytes];
    size_t n = 0;
    for (auto _ : state) {
        const std::string& name = names[n];
        const auto it = map.find(name);
        const std::string& result = it == map.end() ? name : it->second;
        std::memcpy(out, result.c_str(), result.size() + 1);
        benchmark::DoNotOptimize(out);
        if (++n == names.size()) n = 0;
    }
    state.SetLabel(c.label);
    state.SetItemsProcessed(state.iterations());
}

void BM_CanonicalToLocal(benchmark::State& state) { Translate(state, true); }
void BM_LocalToCanonical(benchmark::State& state) { Translate(state, false); }
void BM_HashCanonicalToLocal(benchmark::State& state) { HashLookup(state, true); }
void BM_HashLocalToCanonical(benchmark::State& state) { HashLookup(state, false); }

BENCHMARK(BM_CanonicalToLocal)->DenseRange(0, kCaseCount - 1);
BENCHMARK(BM_HashCanonicalToLocal)->DenseRange(0, kCaseCount - 1);
BENCHMARK(BM_LocalToCanonical)->DenseRange(0, kCaseCount - 1);
BENCHMARK(BM_HashLocalToCanonical)->DenseRange(0, kCaseCount - 1);

}  // namespace
