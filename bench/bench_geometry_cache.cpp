// The resource geometry cache against the OBJ text it replaces, on one
// generated mesh of 100k vertices (a 316 x 316 grid of textured quads),
// all measured in the same run:
//   - ObjRead: LoadObjGeometry on the OBJ file (the reference);
//   - ActrDecode: DecodeGeometryBlock on the mesh's 'ACTR' block in memory;
//   - ActrCompanion: LoadGeometryViaResourceCache with its companion
//     resource file in place (open the file, load the resource with its
//     byte-order conversion, decode, close).
// Items are vertices.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/fileio/GeometryResourceFile.h"
#include "engine/fileio/ObjReader.h"
#include "engine/fileio/ResourceGeometry.h"
#include "engine/port/ResourceByteOrder.h"
#include "engine/port/WritableRoots.h"
#include "platform/win32/Win32Path.h"

namespace {

constexpr int kGridSide = 316;  // 316 * 316 = 99,856 vertices

class BenchMesh {
public:
    BenchMesh() {
        folder_ = std::filesystem::temp_directory_path() / ("voriz-bench-cache-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        const std::string host = (folder_ / "grid.obj").string();
        // The engine is given Windows paths, as a scene names them.
        std::string winFolder;
        Win32HostToWinPath(host, &obj_);
        Win32HostToWinPath(folder_.string(), &winFolder);
        std::ofstream out(host);
        for (int y = 0; y < kGridSide; ++y)
            for (int x = 0; x < kGridSide; ++x)
                out << "v " << static_cast<float>(x) * 0.01f << ' ' << static_cast<float>(y) * 0.01f << " 0.5\n";
        for (int y = 0; y < kGridSide; ++y)
            for (int x = 0; x < kGridSide; ++x)
                out << "vt " << float(x) / kGridSide << ' ' << float(y) / kGridSide << "\n";
        out << "g grid\nusemtl skin\n";
        for (int y = 0; y + 1 < kGridSide; ++y) {
            for (int x = 0; x + 1 < kGridSide; ++x) {
                const int a = y * kGridSide + x + 1, b = a + 1, c = a + kGridSide + 1, d = a + kGridSide;
                out << "f " << a << '/' << a << ' ' << b << '/' << b << ' ' << c << '/' << c << ' ' << d << '/' << d
                    << "\n";
            }
        }
        out.close();
        Geometry* g = LoadObjGeometry(obj_.c_str());
        if (!g) return;
        vertices_ = g->vertexCount;
        const Geometry* meshes[] = {g};
        const char* names[] = {kResourceGeometryName};
        block_.resize(EncodeGeometryBlock(meshes, names, 1, kActrWriteFormat, nullptr, 0));
        EncodeGeometryBlock(meshes, names, 1, kActrWriteFormat, block_.data(), block_.size());
        FreeGeometry(g);

        InstallResourceByteOrderCallback();
        PortAddWritableRoot(winFolder.c_str());
        FreeGeometry(LoadGeometryViaResourceCache(obj_.c_str(), 0, 0));  // writes the companion
    }
    ~BenchMesh() {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    const std::string& Obj() const { return obj_; }
    const std::vector<uint8_t>& Block() const { return block_; }
    int Vertices() const { return vertices_; }

private:
    std::filesystem::path folder_;
    std::string obj_;
    std::vector<uint8_t> block_;
    int vertices_ = 0;
};

BenchMesh& Mesh() {
    static BenchMesh mesh;
    return mesh;
}

void BM_ObjRead(benchmark::State& state) {
    BenchMesh& mesh = Mesh();
    for (auto _ : state) {
        Geometry* g = LoadObjGeometry(mesh.Obj().c_str());
        if (!g) state.SkipWithError("OBJ read failed");
        benchmark::DoNotOptimize(g);
        FreeGeometry(g);
    }
    state.SetItemsProcessed(state.iterations() * mesh.Vertices());
}
BENCHMARK(BM_ObjRead)->Unit(benchmark::kMillisecond);

void BM_ActrDecode(benchmark::State& state) {
    BenchMesh& mesh = Mesh();
    for (auto _ : state) {
        Geometry* g = DecodeGeometryBlock(mesh.Block().data(), mesh.Block().size(), nullptr);
        if (!g) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(g);
        FreeGeometry(g);
    }
    state.SetItemsProcessed(state.iterations() * mesh.Vertices());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(mesh.Block().size()));
}
BENCHMARK(BM_ActrDecode)->Unit(benchmark::kMillisecond);

void BM_ActrCompanion(benchmark::State& state) {
    BenchMesh& mesh = Mesh();
    for (auto _ : state) {
        int32_t status = 0;
        Geometry* g = LoadGeometryViaResourceCache(mesh.Obj().c_str(), 0, 0, &status);
        if (!g || status != kGeometryResourceOk) state.SkipWithError("companion load failed");
        benchmark::DoNotOptimize(g);
        FreeGeometry(g);
    }
    state.SetItemsProcessed(state.iterations() * mesh.Vertices());
}
BENCHMARK(BM_ActrCompanion)->Unit(benchmark::kMillisecond);

}  // namespace
