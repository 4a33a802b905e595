#include "engine/math/GeometryWeld.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/math/GeometryArrays.h"
#include "engine/math/GeometryGroups.h"
#include "engine/math/GeometryScratch.h"
#include "engine/port/DynArray.h"

namespace ga = geometry_arrays;

namespace {

// Unsigned key giving the total order the sorts use on one coordinate:
// numbers by value (-0.0 equal to 0.0), every NaN after them and equal to
// each other. A plain "<" is no strict weak order once NaN appears, and
// sorting with it may read outside the range.
uint32_t SortKey(float v) {
    if (std::isnan(v)) return 0xFFFFFFFFu;
    const uint32_t bits = std::bit_cast<uint32_t>(v == 0.0f ? 0.0f : v);
    return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

bool SamePoint(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Vertices that the mesh's count fields and arrays agree on.
int32_t UsableVertexCount(const Geometry* g) {
    if (!g->vertices || g->vertexCount <= 0) return 0;
    if (g->flags & kGeometryBlockVertices) return g->vertexCount;
    return std::min(g->vertexCount, DynArray::Count(g->vertices));
}

int32_t UsableCornerCount(const Geometry* g) {
    return std::max(0, std::min(g->cornerCount, ga::CountOf(g->cornerVertexIndices)));
}

// --- Near merge -------------------------------------------------------------
//
// The result is defined by this order of work: visit the vertices sorted by
// x; for each vertex i, every later vertex j within the x window
// (x_j - x_i < tolerance) that matches i takes i's target. The last assignment wins, so j ends with
// the target of the last earlier vertex p(j) that matches it, and that
// target was final when p(j) was visited. Comparing every pair in the x
// window costs n^2 on a flat mesh whose vertices share one x, so p(j) is
// found through a grid instead: columns of twice the tolerance in y and z,
// where two matching points always lie in the same or a neighbouring column,
// and each column keeps its visited vertices newest (largest x) first, so a
// walk stops at the first vertex outside the x window.

constexpr double kCellSize = 2.0 * static_cast<double>(kCoincidentTolerance);
// Cell numbers are clamped well inside int64 so that neighbours +-1 cannot
// overflow; NaN gets a cell of its own (NaN never matches anything).
constexpr double kCellLimit = 4611686018427387904.0;  // 2^62
constexpr int64_t kNanCell = (int64_t{1} << 62) + 16;
constexpr int32_t kEmptySlot = -1;

int64_t CellOf(float v) {
    if (std::isnan(v)) return kNanCell;
    const double q = std::clamp(static_cast<double>(v) / kCellSize, -kCellLimit, kCellLimit);
    return static_cast<int64_t>(std::floor(q));
}

struct Column {
    int64_t y = 0, z = 0;
};

uint32_t HashColumn(int64_t y, int64_t z) {
    uint64_t h = static_cast<uint64_t>(y) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(z) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return static_cast<uint32_t>(h >> 32);
}

// Open-addressing table from column to column number.
class ColumnTable {
public:
    explicit ColumnTable(int32_t n) : capacity_(SlotsFor(n)), slots_(capacity_), columns_(n) {}
    bool Ok() const { return slots_.Ok() && columns_.Ok(); }
    void Clear() {
        for (int32_t i = 0; i < capacity_; ++i) slots_[i] = kEmptySlot;
    }
    // The column's number; added when absent.
    int32_t Add(int64_t y, int64_t z) {
        uint32_t at = HashColumn(y, z) & static_cast<uint32_t>(capacity_ - 1);
        for (;; at = (at + 1) & static_cast<uint32_t>(capacity_ - 1)) {
            const int32_t c = slots_[static_cast<int32_t>(at)];
            if (c == kEmptySlot) break;
            if (columns_[c].y == y && columns_[c].z == z) return c;
        }
        columns_[count_] = Column{y, z};
        slots_[static_cast<int32_t>(at)] = count_;
        return count_++;
    }
    // The column's number, or -1.
    int32_t Find(int64_t y, int64_t z) const {
        uint32_t at = HashColumn(y, z) & static_cast<uint32_t>(capacity_ - 1);
        for (;; at = (at + 1) & static_cast<uint32_t>(capacity_ - 1)) {
            const int32_t c = slots_[static_cast<int32_t>(at)];
            if (c == kEmptySlot) return -1;
            if (columns_[c].y == y && columns_[c].z == z) return c;
        }
    }

private:
    // A power of two at least twice n, so probes stay short.
    static int32_t SlotsFor(int32_t n) {
        int32_t slots = 16;
        while (slots < n && slots < (1 << 29)) slots *= 2;
        return slots * 2;
    }

    int32_t capacity_;
    int32_t count_ = 0;
    GeometryScratch<int32_t> slots_;
    GeometryScratch<Column> columns_;
};

bool Within(float a, float b) { return std::fabs(a - b) < kCoincidentTolerance; }
bool WithinOrAt(float a, float b) { return std::fabs(a - b) <= kCoincidentTolerance; }

// i is the earlier vertex in x order, j the later one.
bool Matches(const Vec3* v, const Vec3* attribute, int32_t i, int32_t j) {
    if (!(v[j].x - v[i].x < kCoincidentTolerance)) return false;  // outside the x window
    if (!attribute) return Within(v[i].x, v[j].x) && Within(v[i].y, v[j].y) && Within(v[i].z, v[j].z);
    return WithinOrAt(v[i].x, v[j].x) && WithinOrAt(v[i].y, v[j].y) && WithinOrAt(v[i].z, v[j].z) &&
           WithinOrAt(attribute[i].x, attribute[j].x) && WithinOrAt(attribute[i].y, attribute[j].y) &&
           WithinOrAt(attribute[i].z, attribute[j].z);
}

// Fills target (n entries) for the vertices v. False when scratch fails.
bool FindTargets(const Vec3* v, const Vec3* attribute, int32_t n, int32_t* target) {
    GeometryScratch<uint64_t> order(n);    // x key and vertex, sorted: position -> vertex
    GeometryScratch<int32_t> columnOf(n);  // per position
    GeometryScratch<int32_t> olderInColumn(n);
    GeometryScratch<int32_t> newest(n);  // per column: newest visited position, -1
    ColumnTable table(n);
    if (!order.Ok() || !columnOf.Ok() || !olderInColumn.Ok() || !newest.Ok() || !table.Ok()) return false;

    for (int32_t i = 0; i < n; ++i) order[i] = uint64_t{SortKey(v[i].x)} << 32 | static_cast<uint32_t>(i);
    std::sort(order.get(), order.get() + n);
    auto vertexAt = [&order](int32_t s) { return static_cast<int32_t>(order[s] & 0xFFFFFFFFu); };
    table.Clear();
    for (int32_t s = 0; s < n; ++s) {
        const Vec3& p = v[vertexAt(s)];
        columnOf[s] = table.Add(CellOf(p.y), CellOf(p.z));
        newest[s] = -1;
    }

    for (int32_t s = 0; s < n; ++s) {
        const int32_t j = vertexAt(s);
        const int64_t cy = CellOf(v[j].y), cz = CellOf(v[j].z);
        int32_t best = -1;  // position of the last earlier match
        for (int64_t dy = -1; dy <= 1; ++dy) {
            for (int64_t dz = -1; dz <= 1; ++dz) {
                const int32_t column = dy == 0 && dz == 0 ? columnOf[s] : table.Find(cy + dy, cz + dz);
                if (column < 0) continue;
                for (int32_t t = newest[column]; t > best; t = olderInColumn[t]) {
                    const int32_t i = vertexAt(t);
                    if (!(v[j].x - v[i].x < kCoincidentTolerance)) break;  // older ones are further away
                    if (Matches(v, attribute, i, j)) {
                        best = t;
                        break;
                    }
                }
            }
        }
        target[j] = best >= 0 ? target[vertexAt(best)] : j;
        olderInColumn[s] = newest[columnOf[s]];
        newest[columnOf[s]] = s;
    }
    return true;
}

void RenumberRange(int32_t* corners, int32_t count, const int32_t* map, int32_t n) {
    for (int32_t c = 0; c < count; ++c)
        if (corners[c] >= 0 && corners[c] < n) corners[c] = map[corners[c]];
}

}  // namespace

int32_t SortPointsXYZ(int32_t count, const Vec3* points, Vec3* sortedPoints, IndexedPoint** pairs) {
    if (pairs) *pairs = nullptr;
    if (count < 0 || (count > 0 && !points)) return kSortPointsFailed;
    // Integer keys compare faster than the coordinates with their NaN rule.
    struct Keyed {
        uint32_t x, y, z;
        int32_t index;
    };
    GeometryScratch<Keyed> keyed(count);
    GeometryScratch<IndexedPoint> sorted(count);
    if (!keyed.Ok() || !sorted.Ok()) return kSortPointsFailed;
    for (int32_t i = 0; i < count; ++i)
        keyed[i] = Keyed{SortKey(points[i].x), SortKey(points[i].y), SortKey(points[i].z), i};
    std::sort(keyed.get(), keyed.get() + count, [](const Keyed& a, const Keyed& b) {
        if (a.x != b.x) return a.x < b.x;
        if (a.y != b.y) return a.y < b.y;
        if (a.z != b.z) return a.z < b.z;
        return a.index < b.index;
    });
    for (int32_t i = 0; i < count; ++i) sorted[i] = IndexedPoint{keyed[i].index, points[keyed[i].index]};
    if (sortedPoints)
        for (int32_t i = 0; i < count; ++i) sortedPoints[i] = sorted[i].point;
    if (pairs) *pairs = sorted.Release();
    return kSortPointsDone;
}

int32_t WeldGeometryVertices(Geometry* geometry, GeometryBlockResizeFn resizeBlock) {
    if (!geometry) return kWeldNoMesh;
    Geometry* g = geometry;
    const int32_t n = UsableVertexCount(g);
    if (n == 0) return kWeldDone;

    GeometryScratch<Vec3> unique(n);
    if (!unique.Ok()) return kWeldNoScratch;
    std::memcpy(unique.get(), g->vertices, static_cast<size_t>(n) * sizeof(Vec3));
    IndexedPoint* sortedPairs = nullptr;
    if (SortPointsXYZ(n, unique.get(), unique.get(), &sortedPairs) != kSortPointsDone) return kWeldSortFailed;
    const GeometryScratch<IndexedPoint> pairs(GeometryScratch<IndexedPoint>::Adopt{}, sortedPairs);
    GeometryScratch<int32_t> map(n);
    if (!map.Ok()) return kWeldNoIndexMap;

    // unique holds the sorted points; the unique ones move to its front.
    int32_t count = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (count == 0 || !SamePoint(pairs[i].point, unique[count - 1])) unique[count++] = pairs[i].point;
        map[pairs[i].index] = count - 1;
    }
    // Nothing repeats: the mesh stays as it is (writing the sorted order
    // without renumbering the corners would scramble it).
    if (count == n) return kWeldDone;

    if (g->flags & kGeometryBlockVertices) {
        std::memcpy(g->vertices, unique.get(), static_cast<size_t>(count) * sizeof(Vec3));
        void* resized = g->vertices;
        if (resizeBlock && resizeBlock(g->vertices, count * static_cast<int32_t>(sizeof(Vec3)), &resized) == 0 &&
            resized)
            g->vertices = static_cast<Vec3*>(resized);
    } else {
        void* resized = DynArray::Resize(g->vertices, count);
        if (!resized) return kWeldNotShortened;
        g->vertices = static_cast<Vec3*>(resized);
        std::memcpy(g->vertices, unique.get(), static_cast<size_t>(count) * sizeof(Vec3));
    }
    g->vertexCount = count;
    RenumberRange(g->cornerVertexIndices, UsableCornerCount(g), map.get(), n);
    return kWeldDone;
}

int32_t MergeCoincidentVertices(Geometry* geometry, const Vec3* attribute, const char* groupName, int32_t* map) {
    if (!geometry) return kNearMergeNoMesh;
    Geometry* g = geometry;
    const int32_t n = UsableVertexCount(g);
    GeometryScratch<int32_t> target(n);
    if (!target.Ok() || !FindTargets(g->vertices, attribute, n, target.get())) return kNearMergeNoScratch;

    const int32_t corners = UsableCornerCount(g);
    int32_t word = 0;
    const uint32_t mask = groupName ? FindGeometryGroup(g, groupName, &word) : 0;
    if (!groupName || mask) {
        for (int32_t i = 0; i < g->polygonCount; ++i) {
            const GeometryPolygon* p = GeometryPolygonAt(g, i);
            if (groupName && !(GetPolygonGroupWord(g, p, word) & mask)) continue;
            const int32_t first = p->firstCorner, count = p->cornerCount;
            if (first < 0 || count <= 0 || int64_t{first} + count > corners) continue;
            RenumberRange(g->cornerVertexIndices + first, count, target.get(), n);
        }
    }
    if (!attribute && map)
        for (int32_t v = 0; v < n; ++v) map[v] = target[v];
    return kNearMergeDone;
}

int32_t MergeCoincidentVerticesAll(Geometry* geometry, const Vec3* attribute, int32_t* map) {
    return MergeCoincidentVertices(geometry, attribute, nullptr, map);
}

int32_t MergeCoincidentVerticesInGroup(Geometry* geometry, const Vec3* attribute, const char* groupName) {
    return MergeCoincidentVertices(geometry, attribute, groupName, nullptr);
}
