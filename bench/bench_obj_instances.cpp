// Props that name one OBJ file: the heap's peak during voriz-import's whole
// import (RunImport, one frame) of a scene of 40 props, each naming the same
// generated OBJ file of a 100 x 100 grid (9,801 textured quads with normals,
// 19,602 triangles once split; 784,080 triangles in all), each prop moved
// apart. Counters: "peak MB" over what the process held before, and "B/tri",
// that peak per imported triangle. One instance, alone in its own scene, is
// the reference ("1 prop"): with the file's mesh kept once, the per-triangle
// figure of 40 props lies below one prop's by the share of the mesh.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/BenchImportPeak.h"
#include "bench/BenchSceneText.h"
#include "bench/BenchTextFiles.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSide = 100;  // vertices per side of the grid
constexpr int kTrianglesPerProp = 2 * (kSide - 1) * (kSide - 1);

std::string MakeGrid() {
    std::string text = "# generated grid\n";
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            BenchAppend(text, "v %f %f %f\n", 0.01 * x, 0.01 * y, 0.002 * ((x * 7 + y * 3) % 11));
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) BenchAppend(text, "vt %f %f\n", double(x) / kSide, double(y) / kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) BenchAppend(text, "vn %f %f %f\n", 0.01 * (x % 5), 0.99, -0.01 * (y % 7));
    text += "g grid\nusemtl surface\ns 1\n";
    for (int y = 0; y + 1 < kSide; ++y)
        for (int x = 0; x + 1 < kSide; ++x) {
            const int a = y * kSide + x + 1, b = a + 1, c = a + kSide + 1, d = a + kSide;
            BenchAppend(text, "f %d/%d/%d %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, c, c, c, d, d, d);
        }
    return text;
}

// props props, each naming :<obj> (in the Voriz folder) and moved along x.
std::string MakeScene(int props, const char* obj) {
    std::string text = "{\nversion\n\t{\n\tnumber 4.2\n\t}\nmovieInfo\n\t{\n";
    text += "\tnumFrames 1\n\tcurrentFrame 0\n\tframesPerSec 30\n\t}\n";
    text += "actor UNIVERSE\n\t{\n\ton\n\t}\n";
    for (int k = 0; k < props; ++k)
        BenchAppend(text, "prop grid_%d\n\t{\n\tstorageOffset 0 0 0\n\tobjFileGeom 0 0 :%s\n\t}\n", k, obj);
    for (int k = 0; k < props; ++k) {
        BenchAppend(text, "prop grid_%d\n\t{\n\tname Grid %d\n\ton\n\tbend 1\n\tparent UNIVERSE\n\tchannels\n\t\t{\n",
                    k, k);
        BenchBeginChannel(text, "translateX", "xtran");
        BenchAddKey(text, 0, 1.5 * k);
        BenchEndChannel(text);
        text += "\t\t}\n\tendPoint 0 0 0\n\torigin 0 0 0\n\t}\n";
    }
    text += "doc\n\t{\n\taddActor UNIVERSE\n";
    for (int k = 0; k < props; ++k) BenchAppend(text, "\taddActor grid_%d\n", k);
    text += "\trootActor UNIVERSE\n\t}\n}\n";
    return text;
}

// The scene of props props naming obj, beside a Voriz folder (Voriz/Voriz.exe
// and the grid under the names warm.obj and grid.obj) that the module
// starts its universe on.
const BenchFile& SceneFile(int props, const char* obj) {
    static BenchTextFiles files{"voriz-bench-instances-"};
    const std::string key = std::to_string(props) + obj;
    const BenchFile& file =
        files.Get(key, "Instances" + key + ".pz3", "", [props, obj] { return MakeScene(props, obj); });
    const fs::path voriz = fs::path(file.hostPlain).parent_path() / "Voriz";
    if (!fs::exists(voriz / "grid.obj")) {
        fs::create_directories(voriz);
        std::ofstream(voriz / "Voriz.exe") << "";
        const std::string grid = MakeGrid();
        std::ofstream(voriz / "warm.obj") << grid;
        std::ofstream(voriz / "grid.obj") << grid;
    }
    return file;
}

// The heap's peak during the whole import of the scene of state.range(0)
// props, over what the process held before. One import of the same scene
// naming another copy of the file (warm.obj) runs first, unmeasured, so that
// what the module keeps for the process (its engine universe, and the meshes
// its geometry cache keeps) is held before the measurement, while the
// measured import still reads its file.
void BM_InstancesPeakMemory(benchmark::State& state) {
    const int props = static_cast<int>(state.range(0));
    const std::string out = "out-" + std::to_string(props);
    if (!BenchImport(state, BenchImportOptions(SceneFile(props, "warm.obj").hostPlain, out, 1))) return;
    const int64_t peak = BenchImportPeak(state, BenchImportOptions(SceneFile(props, "grid.obj").hostPlain, out, 1));
    if (peak < 0) return;
    const double triangles = static_cast<double>(props) * kTrianglesPerProp;
    state.counters["props"] = props;
    state.counters["triangles"] = triangles;
    state.counters["peak MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
    state.counters["B/tri"] = static_cast<double>(peak) / triangles;
}

BENCHMARK(BM_InstancesPeakMemory)->Arg(1)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
