// OBJ read throughput of LoadObjGeometry on generated meshes of 10k, 100k and
// 1M vertices (each with as many texture vertices and normals, and one quad
// per vertex with v/t/n corners), plain and gzip-compressed, against
// tinyobjloader and assimp on the same files when they are installed; and
// the text stream's token reading against zlib's own gzread over the same
// file (the floor: no reader can take text out of zlib faster).
//
// Bytes per second are counted over the uncompressed text, so plain and
// compressed figures compare directly. tinyobjloader and assimp read no gzip
// files; for ".obz" tinyobjloader is given the text inflated with zlib into
// memory (the inflation is timed).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

#include "engine/fileio/GzFileStream.h"
#include "engine/fileio/ObjReader.h"
#include "platform/win32/Win32Path.h"

#ifdef VORIZ_HAVE_TINYOBJLOADER
#include <tiny_obj_loader.h>
#endif
#ifdef VORIZ_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

namespace {

struct BenchFile {
    std::string hostPlain;  // host paths, for the references
    std::string hostPacked;
    std::string winPlain;  // Windows paths, for the engine
    std::string winPacked;
    int64_t textBytes = 0;
};

class BenchFiles {
public:
    ~BenchFiles() {
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }
    // The files of a mesh of about `vertices` vertices, made on first use.
    const BenchFile& Get(int vertices) {
        auto it = files_.find(vertices);
        if (it != files_.end()) return it->second;
        if (folder_.empty()) {
            folder_ = std::filesystem::temp_directory_path() / ("voriz-bench-obj-" + std::to_string(getpid()));
            std::filesystem::create_directories(folder_);
        }
        BenchFile file;
        file.hostPlain = (folder_ / ("grid" + std::to_string(vertices) + ".obj")).string();
        file.hostPacked = (folder_ / ("grid" + std::to_string(vertices) + ".obz")).string();
        const std::string text = MakeGrid(vertices);
        file.textBytes = static_cast<int64_t>(text.size());
        WriteFile(file.hostPlain, text);
        WriteGzip(file.hostPacked, text);
        Win32HostToWinPath(file.hostPlain, &file.winPlain);
        Win32HostToWinPath(file.hostPacked, &file.winPacked);
        return files_.emplace(vertices, file).first->second;
    }

private:
    // A wavy grid: side x side vertices, texture vertices and normals, and
    // (side - 1)^2 quads.
    static std::string MakeGrid(int vertices) {
        int side = 1;
        while (side * side < vertices) ++side;
        std::string text = "# generated grid\nmtllib grid.mtl\no grid\n";
        text.reserve(static_cast<size_t>(side) * side * 180);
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
    static void WriteFile(const std::string& path, const std::string& text) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) std::abort();
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    static void WriteGzip(const std::string& path, const std::string& text) {
        gzFile gz = gzopen(path.c_str(), "wb6");
        if (!gz) std::abort();
        for (size_t at = 0; at < text.size();) {
            const unsigned n = static_cast<unsigned>(std::min<size_t>(text.size() - at, 1u << 20));
            gzwrite(gz, text.data() + at, n);
            at += n;
        }
        gzclose(gz);
    }

    std::filesystem::path folder_;
    std::map<int, BenchFile> files_;
};

BenchFiles& Files() {
    static BenchFiles files;
    return files;
}

void Finish(benchmark::State& state, const BenchFile& file) {
    state.SetBytesProcessed(state.iterations() * file.textBytes);
    state.counters["MB"] = static_cast<double>(file.textBytes) / 1e6;
}

void BM_Voriz_Obj(benchmark::State& state) {
    const BenchFile& file = Files().Get(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Geometry* g = LoadObjGeometry(file.winPlain.c_str());
        if (!g) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(g);
        FreeGeometry(g);
    }
    Finish(state, file);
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

[[maybe_unused]] std::string Inflate(const std::string& hostPath) {
    gzFile gz = gzopen(hostPath.c_str(), "rb");
    std::string text;
    char chunk[1 << 16];
    for (int n; (n = gzread(gz, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(n));
    gzclose(gz);
    return text;
}

#ifdef VORIZ_HAVE_TINYOBJLOADER
void BM_TinyObjLoader_Obj(benchmark::State& state) {
    const BenchFile& file = Files().Get(static_cast<int>(state.range(0)));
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
        gzFile gz = gzopen((packed ? file.hostPacked : file.hostPlain).c_str(), "rb");
        gzbuffer(gz, kGzBufferBytes);
        static char chunk[1 << 16];
        bool inToken = false;
        tokens = 0;
        for (int n; (n = gzread(gz, chunk, sizeof chunk)) > 0;) {
            for (int i = 0; i < n; ++i) {
                const bool blank = IsStreamBlank(static_cast<unsigned char>(chunk[i]));
                tokens += !blank && !inToken;
                inToken = !blank;
            }
        }
        gzclose(gz);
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
BENCHMARK(BM_Stream_Tokens_Obj)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Gzread_Tokens_Obj)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Stream_Tokens_Obz)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Gzread_Tokens_Obz)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
