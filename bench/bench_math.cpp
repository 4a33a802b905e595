// Throughput of the math library's hot paths against references measured in
// the same run:
// - transforming 10^6 points (with the homogeneous divide) and 10^6 normal
//   vectors with Matrix4, against a plain loop written here and, when Eigen
//   is available, Eigen's 4x4 and 3x3 products on the same data;
// - polygon and vertex normals of a 100k-vertex grid mesh.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/math/Geometry.h"
#include "engine/math/GeometryNormals.h"
#include "engine/math/Matrix4.h"
#include "engine/math/MatrixRotation.h"
#include "engine/port/DynArray.h"

#ifdef VORIZ_HAVE_EIGEN
#include <Eigen/Dense>
#endif

namespace {

// Times matrix transforms and mesh normals on data built before each timed loop. MakePoints gives
// the transform benchmarks the same input, and PointMatrix and NormalMatrix the same matrices, so
// the rows differ only in the code doing the product. The Eigen rows view the same arrays through
// maps instead of copying them. MakeGrid builds the mesh for the last benchmark, where polygon
// normals are computed first and then feed the vertex normals.
constexpr int32_t kPointCount = 1000000;
constexpr int32_t kGridSide = 317;  // 317 x 317 = 100,489 vertices

// Fills the array by formula, without random numbers, so each benchmark gets equal data: x and y
// stay within -1 to 1 and z repeats every 1,000 points, i = 1500 giving 0.5. The normal benchmarks
// use these vectors without scaling them to unit length, as the product costs the same.
std::vector<Vec3> MakePoints() {
    std::vector<Vec3> points(kPointCount);
    for (int32_t i = 0; i < kPointCount; ++i) {
        const float x = static_cast<float>(i);
        points[static_cast<size_t>(i)] =
            Vec3{std::sin(x * 0.001f), std::cos(x * 0.0007f), static_cast<float>(i % 1000) * 0.001f};
    }
    return points;
}

// A rotation, scale and translation: the shape of an actor's world matrix.
Matrix4 PointMatrix() {
    Matrix4 r, s, t, rs, m;
    // The axis has unit length: 0.48² + 0.6² + 0.64² = 0.2304 + 0.36 + 0.4096 = 1.
    MatRotateAxisAngleDeg(Vec3{0.48f, 0.6f, 0.64f}, 37.0f, r);
    // The scale is equal on all axes, so its order with the rotation does not change the result
    // beyond rounding.
    MatScale(1.5f, 1.5f, 1.5f, s);
    MatTranslate(0.25f, -1.0f, 3.0f, t);
    MatMultiply(s, r, rs);
    MatMultiply(rs, t, m);
    return m;
}

// The rotation alone, as normals are transformed.
Matrix4 NormalMatrix() {
    Matrix4 r;
    MatRotateAxisAngleDeg(Vec3{0.48f, 0.6f, 0.64f}, 37.0f, r);
    return r;
}

void SetCounters(benchmark::State& state, int64_t items) {
    state.SetItemsProcessed(state.iterations() * items);
    // Counts the input vectors once, not the bytes written as well.
    state.SetBytesProcessed(state.iterations() * items * static_cast<int64_t>(sizeof(Vec3)));
}

void BM_Matrix4TransformPoints(benchmark::State& state) {
    const std::vector<Vec3> src = MakePoints();
    std::vector<Vec3> dst(src.size());
    const Matrix4 m = PointMatrix();
    for (auto _ : state) {
        MatTransformPoints(src.data(), dst.data(), kPointCount, m);
        // Exposes the output pointer, and the clobber after it makes the compiler assume the
        // memory is read; without the pair it could drop the stores.
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, kPointCount);
}
BENCHMARK(BM_Matrix4TransformPoints)->Unit(benchmark::kMillisecond);

// The reference: the same row-vector product and divide, written inline.
void BM_PlainLoopTransformPoints(benchmark::State& state) {
    const std::vector<Vec3> src = MakePoints();
    std::vector<Vec3> dst(src.size());
    const Matrix4 mat = PointMatrix();
    const float* m = mat.m;
    for (auto _ : state) {
        for (size_t i = 0; i < src.size(); ++i) {
            // The copy holds the input steady while dst is written.
            const Vec3 p = src[i];
            // The fourth column gives w. For this matrix, made of scale, rotation and translation,
            // w comes to 1, but the divide stays so that the loop does the full homogeneous work.
            const float w = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
            dst[i].x = (p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12]) / w;
            dst[i].y = (p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13]) / w;
            dst[i].z = (p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]) / w;
        }
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, kPointCount);
}
BENCHMARK(BM_PlainLoopTransformPoints)->Unit(benchmark::kMillisecond);

void BM_Matrix4TransformNormals(benchmark::State& state) {
    const std::vector<Vec3> src = MakePoints();
    std::vector<Vec3> dst(src.size());
    const Matrix4 m = NormalMatrix();
    for (auto _ : state) {
        // Normals take the same call as points; only the matrix differs. A pure rotation has no
        // translation and gives w = 1, so the result is just the turned vector.
        MatTransformPoints(src.data(), dst.data(), kPointCount, m);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, kPointCount);
}
BENCHMARK(BM_Matrix4TransformNormals)->Unit(benchmark::kMillisecond);

void BM_PlainLoopTransformNormals(benchmark::State& state) {
    const std::vector<Vec3> src = MakePoints();
    std::vector<Vec3> dst(src.size());
    const Matrix4 mat = NormalMatrix();
    const float* m = mat.m;
    for (auto _ : state) {
        for (size_t i = 0; i < src.size(); ++i) {
            const Vec3 n = src[i];
            // Only the 3x3 part is used: nine multiplications, with no translation and no divide,
            // which is enough for a pure rotation.
            dst[i].x = n.x * m[0] + n.y * m[4] + n.z * m[8];
            dst[i].y = n.x * m[1] + n.y * m[5] + n.z * m[9];
            dst[i].z = n.x * m[2] + n.y * m[6] + n.z * m[10];
        }
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, kPointCount);
}
BENCHMARK(BM_PlainLoopTransformNormals)->Unit(benchmark::kMillisecond);

#ifdef VORIZ_HAVE_EIGEN
using PointBlock = Eigen::Map<Eigen::Matrix<float, 3, Eigen::Dynamic>>;
using ConstPointBlock = Eigen::Map<const Eigen::Matrix<float, 3, Eigen::Dynamic>>;

// Our row-vector matrix read as a row-major 4x4 is M; Eigen's column vectors
// need its transpose.
Eigen::Matrix4f ToEigen(const Matrix4& m) {
    // The map only views m's floats, but the Matrix4f return type forces a copy, so callers can
    // pass a temporary. The transpose moves m[12], the x translation, from row 3, column 0 to row
    // 0, column 3.
    return Eigen::Map<const Eigen::Matrix<float, 4, 4, Eigen::RowMajor>>(m.m).transpose();
}

void BM_EigenTransformPoints(benchmark::State& state) {
    const std::vector<Vec3> src = MakePoints();
    std::vector<Vec3> dst(src.size());
    const Eigen::Matrix4f e = ToEigen(PointMatrix());
    // Views the Vec3 array as a 3 x N matrix stored by columns, so point i starts at float 3 * i.
    // This relies on Vec3 being exactly three packed floats in x, y, z order.
    ConstPointBlock in(&src[0].x, 3, kPointCount);
    PointBlock out(&dst[0].x, 3, kPointCount);
    for (auto _ : state) {
        // Point by point with fixed-size types: the whole-block homogeneous
        // expression makes Eigen re-evaluate the product per coefficient.
        for (Eigen::Index i = 0; i < kPointCount; ++i) {
            const Eigen::Vector4f r = e * in.col(i).homogeneous();
            // Divides the first three components by the fourth, the counterpart of the division by
            // w in the plain loop.
            out.col(i) = r.hnormalized();
        }
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, kPointCount);
}
BENCHMARK(BM_EigenTransformPoints)->Unit(benchmark::kMillisecond);

void BM_EigenTransformNormals(benchmark::State& state) {
    const std::vector<Vec3> src = MakePoints();
    std::vector<Vec3> dst(src.size());
    const Eigen::Matrix3f e = ToEigen(NormalMatrix()).topLeftCorner<3, 3>();
    ConstPointBlock in(&src[0].x, 3, kPointCount);
    PointBlock out(&dst[0].x, 3, kPointCount);
    for (auto _ : state) {
        // Multiplies the whole block in one expression. noalias() lets Eigen write straight into
        // out without a temporary, which is correct only because in and out view different arrays.
        out.noalias() = e * in;
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, kPointCount);
}
BENCHMARK(BM_EigenTransformNormals)->Unit(benchmark::kMillisecond);
#endif

// A gently curved grid of quads, kGridSide vertices on a side.
Geometry* MakeGrid() {
    Geometry* g = NewDefaultGeometry();
    std::vector<Vec3> vertices;
    vertices.reserve(kGridSide * kGridSide);
    for (int32_t r = 0; r < kGridSide; ++r)
        for (int32_t c = 0; c < kGridSide; ++c) {
            const float x = static_cast<float>(c);
            const float y = static_cast<float>(r);
            vertices.push_back(Vec3{x * 0.01f, y * 0.01f, 0.2f * std::sin(x * 0.05f) * std::cos(y * 0.03f)});
        }
    int16_t failed = 0;
    // The returned pointer replaces g->vertices, and the vertex count is a separate field that has
    // to be set alongside it.
    g->vertices = static_cast<Vec3*>(
        DynArray::Append(g->vertices, vertices.data(), static_cast<int32_t>(vertices.size()), &failed));
    g->vertexCount = static_cast<int32_t>(vertices.size());
    // Stops one short of the last row and column, since each quad reaches to the next: 316 * 316 =
    // 99,856 quads.
    for (int32_t r = 0; r + 1 < kGridSide; ++r) {
        for (int32_t c = 0; c + 1 < kGridSide; ++c) {
            const int32_t v = r * kGridSide + c;
            // Walks around the quad, in the same direction for each one, so the normals all face
            // the same side of the sheet. Row 1, column 2 gives v = 319 and the corners 319, 320,
            // 637, 636.
            const int32_t corners[4] = {v, v + 1, v + kGridSide + 1, v + kGridSide};
            AddGeometryPolygon(g, corners, 4, nullptr, 0, kPolygonFace, nullptr, 0, nullptr, 0);
        }
    }
    return g;
}

void BM_VertexNormalsOfGrid(benchmark::State& state) {
    Geometry* g = MakeGrid();
    std::vector<Vec3> polygonNormals(static_cast<size_t>(g->polygonCount));
    Vec3* vertexNormals = nullptr;
    for (auto _ : state) {
        ComputePolygonNormals(g, polygonNormals.data());
        // Starts from null and passes the previous result back in on later iterations. The
        // returned pointer must be kept, as it is the one freed after the loop.
        vertexNormals = ComputeVertexNormals(g, polygonNormals.data(), vertexNormals);
        benchmark::DoNotOptimize(vertexNormals);
        benchmark::ClobberMemory();
    }
    // The rate is per vertex, though the time also covers the polygon normals.
    state.SetItemsProcessed(state.iterations() * g->vertexCount);
    state.counters["vertices"] = g->vertexCount;
    if (vertexNormals) DynArray::Free(vertexNormals);
    FreeGeometry(g);
}
BENCHMARK(BM_VertexNormalsOfGrid)->Unit(benchmark::kMillisecond);

}  // namespace
