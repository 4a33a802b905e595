// voriz-import's whole import (RunImport) as the benchmarks of its memory
// run it: the options for a scene beside its Voriz folder, and the heap's
// peak during one import. Include it in one source file of a benchmark
// program (it includes BenchPeakHeap.h).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>

#include "bench/BenchPeakHeap.h"
#include "tools/voriz-import/ImportRun.h"

// Quiet options for the host scene file, its Voriz folder beside it
// (Voriz/Voriz.exe), output into the folder out beside it, frames 1 to
// endFrame.
inline vorizimport::ImportOptions BenchImportOptions(const std::string& scene, const std::string& out, long endFrame) {
    namespace fs = std::filesystem;
    vorizimport::ImportOptions options;
    options.scene = scene;
    options.outDir = (fs::path(scene).parent_path() / out).string();
    options.vorizDir = (fs::path(scene).parent_path() / "Voriz").string();
    options.endFrame = endFrame;
    options.quiet = true;
    return options;
}

// Imports once; false (the benchmark told why) when nothing was written.
inline bool BenchImport(benchmark::State& state, const vorizimport::ImportOptions& options) {
    std::ostringstream out;
    std::ostringstream err;
    if (vorizimport::RunImport(options, out, err, false) == vorizimport::kExitWritten) return true;
    state.SkipWithError(("the scene was not imported: " + err.str()).c_str());
    return false;
}

// The most the heap held during one import of each iteration, over what
// the process held before it; -1 when an import failed.
inline int64_t BenchImportPeak(benchmark::State& state, const vorizimport::ImportOptions& options) {
    int64_t peak = 0;
    for (auto _ : state) {
        const int64_t before = g_heapBytes.load();
        BenchHeapResetPeak();
        if (!BenchImport(state, options)) return -1;
        peak = std::max(peak, g_heapPeak.load() - before);
    }
    return peak;
}
