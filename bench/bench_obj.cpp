// OBJ read throughput of LoadObjGeometry on generated meshes of 10k, 100k and
// 1M vertices (each with as many texture vertices and normals, and one quad
// per vertex with v/t/n corners), plain and gzip-compressed, against
// tinyobjloader and assimp on the same files when they are installed; and
// the text stream's token reading against zlib's own gzread over the same
// file (the floor: no reader can take text out of zlib faster), at 100k and
// at 1M vertices, where the token loop is the reference of the reader's
// throughput on the same bytes.
//
// Name lookups: a file of many "usemtl" names, each with one face, and a file
// whose one "g" line names 1,000,000 groups (only the first kObjMaxGroups
// become groups); both are linear in the names read, so the time per name
// stays flat as the count grows. 150,000 materials are more than a polygon's
// 16-bit material field holds: that read ends in an error status after
// 65,536 names, and is timed to that point.
//
// Many groups: a file of kObjMaxGroups (4,096) groups and 400,000 faces,
// each "g" line naming one group and followed by its share of the faces,
// read by LoadObjGeometry and tinyobjloader. A face costs what its own
// groups need, not a record as wide as the file's group count.
//
// Bytes per second are counted over the uncompressed text, so plain and
// compressed figures compare directly. tinyobjloader and assimp read no gzip
// files; for ".obz" tinyobjloader is given the text inflated with zlib into
// memory (the inflation is timed).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "bench/BenchTextFiles.h"
#include "engine/fileio/GzFileStream.h"
#include "engine/fileio/ObjReader.h"

#ifdef VORIZ_HAVE_TINYOBJLOADER
#include <tiny_obj_loader.h>
#endif
#ifdef VORIZ_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

namespace {

// The grids, plain and compressed, and the name files, plain only.
class BenchFiles {
public:
    const BenchFile& Get(int vertices) {
        const std::string stem = "grid" + std::to_string(vertices);
        return files_.Get(stem, stem + ".obj", stem + ".obz", [vertices] { return MakeGrid(vertices); });
    }
    // A file made once from make(count) under name (host and Windows paths).
    const BenchFile& Named(const std::string& name, std::string (*make)(int), int count) {
        const std::string key = name + std::to_string(count);
        return files_.Get("named " + key, key + ".obj", "", [make, count] { return make(count); });
    }

private:
    // A wavy grid: side x side vertices, texture vertices and normals, and
    // (side - 1)^2 quads.
    static std::string MakeGrid(int vertices) {
        int side = 1;
        while (side * side < vertices) ++side;
        std::string text = "# generated grid\nmtllib grid.mtl\no grid\n";
        text.reserve(static_cast<size_t>(side) * static_cast<size_t>(side) * 180);
        char line[160];
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                std::snprintf(line, sizeof line, "v %f %f %f\n", x * 0.013 - 3.7, 0.25 * ((x * 7 + y * 3) % 11),
                              y * -0.021 + 1.9);
                text += line;
            }
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                std::snprintf(line, sizeof line, "vt %f %f\n", double(x) / side, double(y) / side);
                text += line;
            }
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                std::snprintf(line, sizeof line, "vn %f %f %f\n", 0.1 * (x % 5), 0.97, -0.05 * (y % 7));
                text += line;
            }
        text += "g grid\nusemtl surface\ns 1\n";
        for (int y = 0; y + 1 < side; ++y)
            for (int x = 0; x + 1 < side; ++x) {
                const int a = y * side + x + 1, b = a + 1, c = a + side + 1, d = a + side;
                std::snprintf(line, sizeof line, "f %d/%d/%d %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, c, c, c,
                              d, d, d);
                text += line;
            }
        return text;
    }

    BenchTextFiles files_{"voriz-bench-obj-"};
};

BenchFiles& Files() {
    static BenchFiles files;
    return files;
}

void Finish(benchmark::State& state, const BenchFile& file) {
    state.SetBytesProcessed(state.iterations() * file.textBytes);
    state.counters["MB"] = static_cast<double>(file.textBytes) / 1e6;
}

void VorizObjFile(benchmark::State& state, const BenchFile& file) {
    for (auto _ : state) {
        Geometry* g = LoadObjGeometry(file.winPlain.c_str());
        if (!g) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(g);
        FreeGeometry(g);
    }
    Finish(state, file);
}
void BM_Voriz_Obj(benchmark::State& state) { VorizObjFile(state, Files().Get(static_cast<int>(state.range(0)))); }

// count "usemtl mK" lines, each followed by a face.
std::string ManyMaterials(int count) {
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (int k = 0; k < count; ++k) text += "usemtl m" + std::to_string(k) + "\nf 1 2 3\n";
    return text;
}

// One "g" line of count names, then a face.
std::string ManyGroupNames(int count) {
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\ng";
    for (int k = 0; k < count; ++k) text += " g" + std::to_string(k);
    return text + "\nf 1 2 3\n";
}

// A 64 x 64 grid of vertices and faces triangles over it, in `groups`
// groups taken in turn ("g gK" before each group's share of the faces).
std::string ManyGroupsFile(int faces, int groups) {
    constexpr int kSide = 64;
    std::string text = "# many groups\n";
    text.reserve(static_cast<size_t>(faces) * 24 + static_cast<size_t>(groups) * 12 + kSide * kSide * 24);
    char line[96];
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            std::snprintf(line, sizeof line, "v %d %d %d\n", x, y, (x * y) % 7);
            text += line;
        }
    const int perGroup = (faces + groups - 1) / groups;
    for (int f = 0; f < faces; ++f) {
        if (f % perGroup == 0) text += "g g" + std::to_string(f / perGroup) + "\n";
        const int x = f % (kSide - 1), y = (f / (kSide - 1)) % (kSide - 1);
        const int a = y * kSide + x + 1, b = a + 1, c = a + kSide;
        std::snprintf(line, sizeof line, "f %d %d %d\n", a, b, c);
        text += line;
    }
    return text;
}
std::string ManyGroupsOfFaces(int faces) { return ManyGroupsFile(faces, kObjMaxGroups); }

void BM_Voriz_ManyGroups(benchmark::State& state) {
    state.counters["faces"] = static_cast<double>(state.range(0));
    VorizObjFile(state, Files().Named("manygroups", ManyGroupsOfFaces, static_cast<int>(state.range(0))));
}

// Reads a name-lookup file; the per-name time is the figure to watch.
void NamedFile(benchmark::State& state, const BenchFile& file, bool mayFail) {
    for (auto _ : state) {
        Geometry* g = LoadObjGeometry(file.winPlain.c_str());
        if (!g && !mayFail) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(g);
        FreeGeometry(g);
    }
    state.counters["names"] = static_cast<double>(state.range(0));
    state.counters["per name"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
    Finish(state, file);
}
void BM_Voriz_ManyMaterials(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    NamedFile(state, Files().Named("materials", ManyMaterials, count), count > 65536);
}
void BM_Voriz_ManyGroupNames(benchmark::State& state) {
    NamedFile(state, Files().Named("groups", ManyGroupNames, static_cast<int>(state.range(0))), false);
}

void BM_Voriz_Obz(benchmark::State& state) {
    const BenchFile& file = Files().Get(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Geometry* g = LoadObjGeometry(file.winPacked.c_str());
        if (!g) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(g);
        FreeGeometry(g);
    }
    Finish(state, file);
}

#ifdef VORIZ_HAVE_TINYOBJLOADER
std::string Inflate(const std::string& hostPath) {
    gzFile gz = gzopen(hostPath.c_str(), "rb");
    std::string text;
    char chunk[1 << 16];
    for (int n; (n = gzread(gz, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(n));
    gzclose(gz);
    return text;
}

void TinyObjFile(benchmark::State& state, const BenchFile& file) {
    for (auto _ : state) {
        tinyobj::attrib_t attrib;
        std::vector<tinyobj::shape_t> shapes;
        std::vector<tinyobj::material_t> materials;
        std::string warn, err;
        if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, file.hostPlain.c_str(), nullptr, false))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(attrib.vertices.data());
    }
    Finish(state, file);
}

void BM_TinyObjLoader_Obj(benchmark::State& state) {
    TinyObjFile(state, Files().Get(static_cast<int>(state.range(0))));
}
void BM_TinyObjLoader_ManyGroups(benchmark::State& state) {
    state.counters["faces"] = static_cast<double>(state.range(0));
    TinyObjFile(state, Files().Named("manygroups", ManyGroupsOfFaces, static_cast<int>(state.range(0))));
}

void BM_TinyObjLoader_Obz(benchmark::State& state) {
    const BenchFile& file = Files().Get(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::istringstream in(Inflate(file.hostPacked));
        tinyobj::attrib_t attrib;
        std::vector<tinyobj::shape_t> shapes;
        std::vector<tinyobj::material_t> materials;
        std::string warn, err;
        if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, &in, nullptr, false))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(attrib.vertices.data());
    }
    Finish(state, file);
}
#endif

#ifdef VORIZ_HAVE_ASSIMP
void BM_Assimp_Obj(benchmark::State& state) {
    const BenchFile& file = Files().Get(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(file.hostPlain, 0);
        if (!scene) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(scene);
    }
    Finish(state, file);
}
#endif

// Tokens of the text through the engine's stream, the way the scene reader
// takes them.
void StreamTokens(benchmark::State& state, bool packed) {
    const BenchFile& file = Files().Get(static_cast<int>(state.range(0)));
    int64_t tokens = 0;
    for (auto _ : state) {
        GzFileStream s((packed ? file.winPacked : file.winPlain).c_str(), "rb");
        char token[256];
        tokens = 0;
        while (s.ReadToken(token, sizeof token)) ++tokens;
        benchmark::DoNotOptimize(tokens);
    }
    state.counters["tokens"] = static_cast<double>(tokens);
    Finish(state, file);
}
void BM_Stream_Tokens_Obj(benchmark::State& state) { StreamTokens(state, false); }
void BM_Stream_Tokens_Obz(benchmark::State& state) { StreamTokens(state, true); }

// The floor: zlib's gzread in 64 KB blocks, counting tokens as the stream
// does (runs of non-blank bytes).
void GzreadTokens(benchmark::State& state, bool packed) {
    const BenchFile& file = Files().Get(static_cast<int>(state.range(0)));
    int64_t tokens = 0;
    for (auto _ : state) {
        tokens = GzreadTokenCount(packed ? file.hostPacked : file.hostPlain);
        benchmark::DoNotOptimize(tokens);
    }
    state.counters["tokens"] = static_cast<double>(tokens);
    Finish(state, file);
}
void BM_Gzread_Tokens_Obj(benchmark::State& state) { GzreadTokens(state, false); }
void BM_Gzread_Tokens_Obz(benchmark::State& state) { GzreadTokens(state, true); }

#define OBJ_SIZES ->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()

BENCHMARK(BM_Voriz_Obj) OBJ_SIZES;
#ifdef VORIZ_HAVE_TINYOBJLOADER
BENCHMARK(BM_TinyObjLoader_Obj) OBJ_SIZES;
#endif
#ifdef VORIZ_HAVE_ASSIMP
BENCHMARK(BM_Assimp_Obj) OBJ_SIZES;
#endif
BENCHMARK(BM_Voriz_Obz) OBJ_SIZES;
#ifdef VORIZ_HAVE_TINYOBJLOADER
BENCHMARK(BM_TinyObjLoader_Obz) OBJ_SIZES;
#endif
BENCHMARK(BM_Voriz_ManyMaterials)->Arg(10000)->Arg(70000)->Arg(150000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Voriz_ManyGroupNames)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Voriz_ManyGroups)->Arg(400000)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef VORIZ_HAVE_TINYOBJLOADER
BENCHMARK(BM_TinyObjLoader_ManyGroups)->Arg(400000)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
BENCHMARK(BM_Stream_Tokens_Obj)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Gzread_Tokens_Obj)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Stream_Tokens_Obz)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Gzread_Tokens_Obz)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
