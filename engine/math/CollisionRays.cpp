/*
 * Intersects rays with boxes, triangles, meshes and trees, tests two triangles against each other,
 * and finds which triangles of a mesh share an edge or a vertex. A tree query prunes with
 * RayHitsBox and hands leaves to the mesh queries, which run a triangle test over their triangles.
 * FindHitTriangle leaves the triangle it hit in a cache slot, which CachedRayHit can then test
 * together with that triangle's neighbours. ResizeHitCache must have made room for the slot, and
 * BuildNeighbours must have run before neighbours can be found.
 */
#include "engine/math/CollisionRays.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "engine/math/BvTree.h"
#include "engine/math/CollisionMesh.h"

namespace {

float Axis(const Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

Vec3 Sub(const Vec3& a, const Vec3& b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(const Vec3& a, const Vec3& b) {
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(const Vec3& a, const Vec3& b) {
    return static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y + static_cast<double>(a.z) * b.z;
}

// Guards the vertex reads of the mesh queries. A vertexCount of 0 or less switches the upper limit
// off, and then only negative indices are rejected.
bool ValidVertexTriangle(const CollisionTriangle& t, int32_t vertexCount) {
    return t.a >= 0 && t.b >= 0 && t.c >= 0 &&
           (vertexCount <= 0 || (t.a < vertexCount && t.b < vertexCount && t.c < vertexCount));
}

// Doubles.
void DSub(const double a[3], const double b[3], double out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = a[i] - b[i];
}
void DCross(const double a[3], const double b[3], double out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}
double DDot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

constexpr double kTriTriEpsilon = 1e-6;

// Where the triangle's edges cross the other plane, along the projection
// axis: the corner alone on its side is v0. False when every distance is 0.
bool Interval(const double vp[3], const double dist[3], double out[2]) {
    const double d01 = dist[0] * dist[1];
    const double d02 = dist[0] * dist[2];
    // Both crossings must lie on edges that leave lone, so the other two corners may not be on its
    // side. Distances {1, 1, -1} give lone = 2; with vp {0, 4, 2} the crossings are 1 and 3. The
    // later cases handle zeros and pick a corner whose distance differs from both others, so no
    // divisor below is 0.
    int lone;
    if (d01 > 0.0) {
        lone = 2;
    } else if (d02 > 0.0) {
        lone = 1;
    } else if (dist[1] * dist[2] > 0.0 || dist[0] != 0.0) {
        lone = 0;
    } else if (dist[1] != 0.0) {
        lone = 1;
    } else if (dist[2] != 0.0) {
        lone = 2;
    } else {
        return false;
    }
    const int o1 = lone == 0 ? 1 : 0;
    const int o2 = lone == 2 ? 1 : 2;
    out[0] = vp[lone] + (vp[o1] - vp[lone]) * dist[lone] / (dist[lone] - dist[o1]);
    out[1] = vp[lone] + (vp[o2] - vp[lone]) * dist[lone] / (dist[lone] - dist[o2]);
    if (out[0] > out[1]) std::swap(out[0], out[1]);
    return true;
}

// Orientation of c against the line a b in the plane (i0, i1).
double Orient(const double a[3], const double b[3], const double c[3], int i0, int i1) {
    return (b[i0] - a[i0]) * (c[i1] - a[i1]) - (b[i1] - a[i1]) * (c[i0] - a[i0]);
}

// Only a bounding-box check, so c must already be known to lie on the line a b; SegmentsCross asks
// only after an orientation of 0.
bool OnSegment(const double a[3], const double b[3], const double c[3], int i0, int i1) {
    return std::min(a[i0], b[i0]) <= c[i0] && c[i0] <= std::max(a[i0], b[i0]) && std::min(a[i1], b[i1]) <= c[i1] &&
           c[i1] <= std::max(a[i1], b[i1]);
}

bool SegmentsCross(const double a[3], const double b[3], const double c[3], const double d[3], int i0, int i1) {
    const double o1 = Orient(a, b, c, i0, i1);
    const double o2 = Orient(a, b, d, i0, i1);
    const double o3 = Orient(c, d, a, i0, i1);
    const double o4 = Orient(c, d, b, i0, i1);
    if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0))) return true;
    return (o1 == 0 && OnSegment(a, b, c, i0, i1)) || (o2 == 0 && OnSegment(a, b, d, i0, i1)) ||
           (o3 == 0 && OnSegment(c, d, a, i0, i1)) || (o4 == 0 && OnSegment(c, d, b, i0, i1));
}

bool PointInTriangle2D(const double p[3], const double a[3], const double b[3], const double c[3], int i0, int i1) {
    const double d1 = Orient(a, b, p, i0, i1);
    const double d2 = Orient(b, c, p, i0, i1);
    const double d3 = Orient(c, a, p, i0, i1);
    // Mixed signs mean that p is outside. Zeros count for neither side, so points on an edge are
    // inside, and the winding of a b c does not matter.
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

// A small open-addressing set of non-negative ints, sized for `expected`
// members.
class IndexSet {
public:
    explicit IndexSet(int32_t expected) {
        // A power of two lets mask_ replace the modulo, and twice the expected members keeps slots
        // free: 100 members give 256. Insert has no check for a full table, so its probe loop
        // relies on meeting v or a free slot.
        int64_t n = 16;
        while (n < 2 * static_cast<int64_t>(expected)) n *= 2;
        slots_ = new (std::nothrow) int32_t[static_cast<size_t>(n)];
        if (slots_) {
            mask_ = n - 1;
            std::fill(slots_, slots_ + n, -1);
        }
    }
    ~IndexSet() { delete[] slots_; }
    IndexSet(const IndexSet&) = delete;
    IndexSet& operator=(const IndexSet&) = delete;
    bool Ok() const { return slots_ != nullptr; }
    // True when v was not yet a member.
    bool Insert(int32_t v) {
        int64_t i = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(v)) * 2654435761u)) & mask_;
        while (slots_[i] >= 0) {
            if (slots_[i] == v) return false;
            i = (i + 1) & mask_;
        }
        slots_[i] = v;
        return true;
    }

private:
    int32_t* slots_ = nullptr;
    int64_t mask_ = 0;
};

}  // namespace

// Primitive tests -------------------------------------------------------------

bool RayHitsBox(const float boxMin[3], const float boxMax[3], const Vec3& o, const Vec3& d) {
    float plane[3] = {};
    bool middle[3] = {};
    bool inside = true;
    for (int axis = 0; axis < 3; ++axis) {
        const float oa = Axis(o, axis);
        middle[axis] = false;
        if (oa < boxMin[axis]) {
            plane[axis] = boxMin[axis];
            inside = false;
        } else if (oa > boxMax[axis]) {
            plane[axis] = boxMax[axis];
            inside = false;
        } else {
            middle[axis] = true;
        }
    }
    if (inside) return true;
    float tmax[3];
    for (int axis = 0; axis < 3; ++axis) {
        const float da = Axis(d, axis);
        // -1 marks an axis that cannot give the entry point: the origin is within its range, or
        // the ray runs parallel to its faces.
        tmax[axis] = !middle[axis] && da != 0.0f ? (plane[axis] - Axis(o, axis)) / da : -1.0f;
    }
    // The ray must have passed the near face on each axis where it starts outside, so the largest
    // parameter is the entry. For a box from 0 to 1 on each axis, o = (-1, -2, 0.5) and d = (1,
    // 2.5, 0) give 1, 0.8 and -1; at 1 the ray is at (0, 0.5, 0.5), a hit.
    int chosen = 0;
    for (int axis = 1; axis < 3; ++axis) {
        if (tmax[axis] > tmax[chosen]) chosen = axis;
    }
    if (!(tmax[chosen] >= 0.0f)) return false;
    for (int axis = 0; axis < 3; ++axis) {
        // The chosen axis is on its face by construction; checking it again could fail by rounding
        // alone.
        if (axis == chosen) continue;
        const float hit = Axis(o, axis) + tmax[chosen] * Axis(d, axis);
        if (hit < boxMin[axis] || hit > boxMax[axis]) return false;
    }
    return true;
}

// The Moller-Trumbore method, which solves o + t d = p0 + u e1 + v e2 without computing the plane.
// t counts in lengths of d, so it is a true distance only for a unit d. Callers need a positive
// lower bound to drop misses and hits behind the origin.
double RayTriangleDistance(const Vec3& o, const Vec3& d, const Vec3& p0, const Vec3& p1, const Vec3& p2) {
    const Vec3 e1 = Sub(p1, p0);
    const Vec3 e2 = Sub(p2, p0);
    const Vec3 p = Cross(d, e2);
    const double det = Dot(e1, p);
    if (det > -1e-5 && det < 1e-5) return -1.0;
    const double inv = 1.0 / det;
    const Vec3 s = Sub(o, p0);
    const double u = Dot(s, p) * inv;
    if (u < 0.0 || u > 1.0) return -1.0;
    const Vec3 q = Cross(s, e1);
    const double v = Dot(d, q) * inv;
    if (v < 0.0 || u + v > 1.0) return -1.0;
    return Dot(e2, q) * inv;
}

// The same solution as in RayTriangleDistance, reduced to yes or no. The lower bound skips
// surfaces at the origin itself; t has no upper bound, so hits beyond o + d count as well.
bool SegmentTriangleHit(const Vec3& o, const Vec3& d, const Vec3& p0, const Vec3& p1, const Vec3& p2) {
    const Vec3 e1 = Sub(p1, p0);
    const Vec3 e2 = Sub(p2, p0);
    const Vec3 p = Cross(d, e2);
    const double det = Dot(e1, p);
    if (det > -1e-5 && det < 1e-5) return false;
    const double inv = 1.0 / det;
    const Vec3 s = Sub(o, p0);
    const double u = Dot(s, p) * inv;
    if (u < 0.0 || u > 1.0) return false;
    const Vec3 q = Cross(s, e1);
    const double v = Dot(d, q) * inv;
    if (v < 0.0 || u + v > 1.0) return false;
    return Dot(e2, q) * inv >= 0.01;
}

bool CoplanarTriTri(const double normal[3], const double p1[3], const double p2[3], const double p3[3],
                    const double q1[3], const double q2[3], const double q3[3]) {
    // Dropping the axis of the largest normal component keeps the projected triangles from
    // collapsing to a line. For the normal (0, -5, 3) y is dropped, and x and z remain.
    const double ax = std::fabs(normal[0]);
    const double ay = std::fabs(normal[1]);
    const double az = std::fabs(normal[2]);
    int i0 = 0;
    int i1 = 1;  // drop z
    if (ax > ay && ax > az) {
        i0 = 1;
        i1 = 2;
    } else if (!(az > ay)) {
        i1 = 2;  // drop y
    }
    const double* p[3] = {p1, p2, p3};
    const double* q[3] = {q1, q2, q3};
    // Without an edge crossing the triangles are either apart or one lies wholly inside the other,
    // so one corner of each is enough for the test after the loops.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (SegmentsCross(p[i], p[(i + 1) % 3], q[j], q[(j + 1) % 3], i0, i1)) return true;
        }
    }
    return PointInTriangle2D(p1, q1, q2, q3, i0, i1) || PointInTriangle2D(q1, p1, p2, p3, i0, i1);
}

namespace {

// The normal n of the plane of a b c and the signed distances of the
// points u v w from it (those within the tolerance set to 0); false when
// all three lie strictly on one side.
bool PlaneStraddled(const double a[3], const double b[3], const double c[3], const double u[3], const double v[3],
                    const double w[3], double n[3], double distance[3]) {
    double e1[3], e2[3];
    DSub(b, a, e1);
    DSub(c, a, e2);
    DCross(e1, e2, n);
    // n is not scaled to length 1, so the distances carry its length as a factor. Interval uses
    // them only in quotients, where it cancels.
    const double d = -DDot(n, a);
    distance[0] = DDot(n, u) + d;
    distance[1] = DDot(n, v) + d;
    distance[2] = DDot(n, w) + d;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(distance[i]) < kTriTriEpsilon) distance[i] = 0.0;
    }
    // A corner on the plane makes its product 0, so touching passes: distances {2, 3, 0} give 6
    // and 0.
    return !(distance[0] * distance[1] > 0.0 && distance[0] * distance[2] > 0.0);
}

}  // namespace

bool TriTriIntersect(const double p1[3], const double p2[3], const double p3[3], const double q1[3],
                     const double q2[3], const double q3[3]) {
    double n1[3], n2[3], du[3], dv[3];
    if (!PlaneStraddled(p1, p2, p3, q1, q2, q3, n1, du)) return false;
    if (!PlaneStraddled(q1, q2, q3, p1, p2, p3, n2, dv)) return false;

    double line[3];
    DCross(n1, n2, line);
    // Each triangle cuts the common line of the planes in an interval. Only the order of points
    // along that line matters, so one coordinate can replace the position, and the largest
    // component of line separates the points best.
    int index = 0;
    double largest = std::fabs(line[0]);
    for (int i = 1; i < 3; ++i) {
        if (std::fabs(line[i]) > largest) {
            largest = std::fabs(line[i]);
            index = i;
        }
    }
    const double vp[3] = {p1[index], p2[index], p3[index]};
    const double up[3] = {q1[index], q2[index], q3[index]};
    double first[2], second[2];
    // Interval fails when a triangle lies entirely in the other's plane; then there is no single
    // common line, and the projected test decides.
    if (!Interval(vp, dv, first) || !Interval(up, du, second)) return CoplanarTriTri(n1, p1, p2, p3, q1, q2, q3);
    return !(first[1] < second[0] || second[1] < first[0]);
}

bool TriTriIntersectFloat(const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& q1, const Vec3& q2,
                          const Vec3& q3) {
    const double a[3] = {p1.x, p1.y, p1.z};
    const double b[3] = {p2.x, p2.y, p2.z};
    const double c[3] = {p3.x, p3.y, p3.z};
    const double d[3] = {q1.x, q1.y, q1.z};
    const double e[3] = {q2.x, q2.y, q2.z};
    const double f[3] = {q3.x, q3.y, q3.z};
    return TriTriIntersect(a, b, c, d, e, f);
}

// Edge hash ------------------------------------------------------------------

TriangleEdgeHash::TriangleEdgeHash(int32_t initialSize) {
    const int32_t n = std::max<int32_t>(initialSize, 1);
    entries = new (std::nothrow) EdgeEntry[static_cast<size_t>(n)];
    size = entries ? n : 0;
}

TriangleEdgeHash::~TriangleEdgeHash() { delete[] entries; }

// Sorting the pair makes (2, 1) and (1, 2) the same edge: with size 100 both give 1560273 mod 100
// = 73. The remainder is taken before abs, because abs of the lowest int32 would overflow. size
// must not be 0.
int32_t TriangleEdgeHash::Hash(int32_t a, int32_t b) const {
    const int32_t lo = std::min(a, b);
    const int32_t hi = std::max(a, b);
    const auto mixed = static_cast<int32_t>(static_cast<uint32_t>(lo) * 1400627u + static_cast<uint32_t>(hi) * 79823u);
    return std::abs(mixed % size);
}

EdgeEntry* TriangleEdgeHash::Find(int32_t a, int32_t b) const {
    if (size <= 0) return nullptr;
    const int32_t lo = std::min(a, b);
    const int32_t hi = std::max(a, b);
    // An empty entry ends the search, because no method removes entries and insertion takes the
    // first free place on the same path. The probe count stops the walk after one full round.
    for (int32_t i = Hash(lo, hi), probes = 0; probes < size; i = (i + 1) % size, ++probes) {
        EdgeEntry& e = entries[i];
        if (e.a == -1 && e.b == -1 && e.triangle1 == -1 && e.triangle2 == -1) return nullptr;
        if (e.a == lo && e.b == hi) return &e;
    }
    return nullptr;
}

bool TriangleEdgeHash::Rehash(int32_t newSize) {
    if (newSize <= count) return false;
    auto* fresh = new (std::nothrow) EdgeEntry[static_cast<size_t>(newSize)];
    if (!fresh) return false;
    EdgeEntry* old = entries;
    const int32_t oldSize = size;
    // Hash divides by size, so the new array and size must be in place before the old entries are
    // hashed again.
    entries = fresh;
    size = newSize;
    for (int32_t k = 0; k < oldSize; ++k) {
        const EdgeEntry& e = old[k];
        if (e.a == -1 && e.b == -1) continue;
        int32_t i = Hash(e.a, e.b);
        while (entries[i].a != -1 || entries[i].b != -1) i = (i + 1) % size;
        entries[i] = e;
    }
    delete[] old;
    return true;
}

EdgeEntry* TriangleEdgeHash::FindOrInsert(int32_t a, int32_t b) {
    if (EdgeEntry* found = Find(a, b)) return found;
    if (size <= 0) return nullptr;
    // Counts the entry about to be added: at size 16 the eighth edge gives 2 x 8 >= 16, and the
    // table grows to 32 first. The 64-bit sum and the limit on size keep both doublings from
    // overflowing.
    if (2 * (static_cast<int64_t>(count) + 1) >= size) {
        if (size > INT32_MAX / 2 || !Rehash(2 * size)) return nullptr;
    }
    ++count;
    const int32_t lo = std::min(a, b);
    const int32_t hi = std::max(a, b);
    // Hashed only now, because a Rehash above changes size and with it the starting place.
    int32_t i = Hash(lo, hi);
    while (entries[i].a != -1 || entries[i].b != -1) i = (i + 1) % size;
    entries[i] = EdgeEntry{lo, hi, -1, -1};
    return &entries[i];
}

int32_t TriangleEdgeHash::SetEdgeTriangle(int32_t t, int32_t a, int32_t b) {
    if (a == b) return -1;
    EdgeEntry* e = FindOrInsert(a, b);
    if (!e) return -1;
    // -1 marks a free place, so t must not be negative. If 4, 7 and 9 are entered on one edge in
    // this order, NeighbourAcross gives 7 for 4, 4 for 7 and also 4 for 9.
    if (e->triangle1 == -1) {
        e->triangle1 = t;
    } else if (e->triangle2 == -1) {
        e->triangle2 = t;
    }
    return 0;
}

VertexTriangleLists::~VertexTriangleLists() {
    for (int32_t i = 0; i < count; ++i) delete[] lists[i].data;
    delete[] lists;
}

// Mesh queries ----------------------------------------------------------------

bool CollisionMesh::ResizeHitCache(int32_t n) {
    CollisionMesh* m = Owner();
    delete[] m->hitCache;
    // Pointer and size are cleared before the allocation, so a failure leaves no cache at all,
    // which the hit queries check for. Old hits are not carried over.
    m->hitCache = nullptr;
    m->hitCacheSize = 0;
    if (n <= 0) return true;
    m->hitCache = new (std::nothrow) int32_t[static_cast<size_t>(n)];
    if (!m->hitCache) return false;
    std::fill(m->hitCache, m->hitCache + n, -1);
    m->hitCacheSize = n;
    return true;
}

bool CollisionMesh::FindHitTriangle(const Vec3& o, const Vec3& d, int32_t slot) {
    const Vec3* v = baseVertices;
    if (!v || !triangles) return false;
    const int32_t limit = Owner()->vertexCount;
    for (int32_t i = 0; i < triangleCount; ++i) {
        const CollisionTriangle& t = triangles[i];
        if (!ValidVertexTriangle(t, limit)) continue;
        if (!SegmentTriangleHit(o, d, v[t.a], v[t.b], v[t.c])) continue;
        CollisionMesh* m = Owner();
        // Stores ownIndex and not i, because CachedRayHit looks the number up in the Owner's
        // triangleCopy. A slot out of range loses the cache entry, not the hit.
        if (slot >= 0 && slot < m->hitCacheSize && m->hitCache) m->hitCache[slot] = t.ownIndex;
        return true;
    }
    return false;
}

// True settles the question, while false says only that the remembered triangle and its neighbours
// gave no hit, so a full search is still needed.
bool CollisionMesh::CachedRayHit(const Vec3& o, const Vec3& d, int32_t slot) const {
    const CollisionMesh* m = Owner();
    if (slot < 0 || slot >= m->hitCacheSize || !m->hitCache || !m->triangleCopy || !baseVertices) return false;
    const int32_t t = m->hitCache[slot];
    if (t < 0 || t >= m->triangleCount) return false;
    int32_t candidates[4] = {t, -1, -1, -1};
    Neighbours(t, candidates[1], candidates[2], candidates[3]);
    for (const int32_t k : candidates) {
        if (k < 0 || k >= m->triangleCount) continue;
        const CollisionTriangle& c = m->triangleCopy[k];
        if (!ValidVertexTriangle(c, m->vertexCount)) continue;
        if (SegmentTriangleHit(o, d, baseVertices[c.a], baseVertices[c.b], baseVertices[c.c])) return true;
    }
    return false;
}

int32_t CollisionMesh::NearestRayHit(const Vec3& o, const Vec3& d, double& t) const {
    int32_t best = -1;
    t = -1.0;
    if (!worldVertices || !triangles) return -1;
    const int32_t limit = Owner()->vertexCount;
    for (int32_t i = 0; i < triangleCount; ++i) {
        const CollisionTriangle& tri = triangles[i];
        if (!ValidVertexTriangle(tri, limit)) continue;
        const double hit = RayTriangleDistance(o, d, worldVertices[tri.a], worldVertices[tri.b], worldVertices[tri.c]);
        // The bound rejects the -1.0 of a miss, hits behind the origin and the surface the ray
        // starts on. With equal t the earlier triangle stays.
        if (hit > 0.0001 && (best < 0 || hit < t)) {
            best = tri.ownIndex;
            t = hit;
        }
    }
    return best;
}

void CollisionMesh::WorldBox(float& minX, float& minY, float& minZ, float& maxX, float& maxY, float& maxZ) const {
    minX = minY = minZ = 1e24f;
    maxX = maxY = maxZ = -1e24f;
    if (!worldVertices) return;
    for (int32_t i = 0; i < vertexCount; ++i) {
        const Vec3& v = worldVertices[i];
        minX = std::min(minX, v.x);
        minY = std::min(minY, v.y);
        minZ = std::min(minZ, v.z);
        maxX = std::max(maxX, v.x);
        maxY = std::max(maxY, v.y);
        maxZ = std::max(maxZ, v.z);
    }
}

// Works in two passes, since a triangle's partner on an edge may come later in the array. Returns
// 0 also when there are no triangles, and -1 when memory runs out, with edgeTable left null.
int32_t CollisionMesh::BuildNeighbours() {
    delete edgeTable;
    edgeTable = nullptr;
    CollisionTriangle* tris = triangleCopy;
    if (!tris || triangleCount <= 0) return 0;
    // A closed mesh has three edges for every two triangles. With 1000 triangles the table starts
    // at 1600 entries and doubles once, at the 800th of 1500 edges. The cap leaves room for one
    // doubling in int32.
    const int64_t initial = 3 * static_cast<int64_t>(triangleCount) / 2 + 100;
    auto* table = new (std::nothrow) TriangleEdgeHash(static_cast<int32_t>(std::min<int64_t>(initial, INT32_MAX / 2)));
    if (!table || table->size == 0) {
        delete table;
        return -1;
    }
    for (int32_t t = 0; t < triangleCount; ++t) {
        const CollisionTriangle& c = tris[t];
        const int32_t edges[3][2] = {{c.a, c.b}, {c.a, c.c}, {c.b, c.c}};
        for (const auto& e : edges) {
            // SetEdgeTriangle answers -1 for equal corners too, so they are skipped here to keep
            // -1 meaning lack of memory.
            if (e[0] != e[1] && table->SetEdgeTriangle(t, e[0], e[1]) != 0) {
                delete table;
                return -1;
            }
        }
    }
    // Must come before the second pass, because NeighbourAcross reads the table through the mesh.
    edgeTable = table;
    for (int32_t t = 0; t < triangleCount; ++t) {
        CollisionTriangle& c = tris[t];
        c.neighbourAB = NeighbourAcross(1, t);
        c.neighbourBC = NeighbourAcross(2, t);
        c.neighbourCA = NeighbourAcross(3, t);
    }
    return 0;
}

int32_t CollisionMesh::NeighbourAcross(int32_t edge, int32_t t) const {
    const CollisionMesh* m = Owner();
    if (!m->edgeTable || !m->triangleCopy || t < 0 || t >= m->triangleCount) return -1;
    const CollisionTriangle& c = m->triangleCopy[t];
    const int32_t a = edge == 1 ? c.a : edge == 2 ? c.b : c.c;
    const int32_t b = edge == 1 ? c.b : edge == 2 ? c.c : c.a;
    if (a == b) return -1;
    const EdgeEntry* e = m->edgeTable->Find(a, b);
    if (!e) return -1;
    return e->triangle1 == t ? e->triangle2 : e->triangle1;
}

void CollisionMesh::Neighbours(int32_t t, int32_t& first, int32_t& second, int32_t& third) const {
    // (a, b), (a, c) and (b, c): the edges 1, 3 and 2 of NeighbourAcross.
    first = NeighbourAcross(1, t);
    second = NeighbourAcross(3, t);
    third = NeighbourAcross(2, t);
}

// Built once: a later call returns at once, so the lists do not follow later changes to the
// triangles. Each list is in ascending triangle order.
int32_t CollisionMesh::BuildVertexTriangleLists() {
    if (vertexTriangleLists) return 0;
    const CollisionTriangle* tris = triangleCopy;
    int32_t highest = 0;
    for (int32_t t = 0; tris && t < triangleCount; ++t) highest = std::max({highest, tris[t].a, tris[t].b, tris[t].c});
    auto* made = new (std::nothrow) VertexTriangleLists;
    if (!made) return -1;
    made->lists = new (std::nothrow) TriangleIndexList[static_cast<size_t>(highest) + 1];
    if (!made->lists) {
        delete made;
        return -1;
    }
    // Set only once lists exists, because the destructor walks this many lists.
    made->count = highest + 1;
    for (int32_t t = 0; tris && t < triangleCount; ++t) {
        for (const int32_t v : {tris[t].a, tris[t].b, tris[t].c}) {
            if (v < 0) continue;
            TriangleIndexList& list = made->lists[v];
            if (list.count >= list.capacity) {
                // Doubling (at least grow step + 1 more), so a vertex shared
                // by many triangles costs O(n) copies in all.
                const int32_t grown = list.capacity == 0 ? 8 : list.capacity + std::max<int32_t>(list.capacity, list.growStep + 1);
                auto* fresh = new (std::nothrow) int32_t[static_cast<size_t>(grown)];
                if (!fresh) {
                    delete[] list.data;
                    list.data = nullptr;
                    list.capacity = list.count = 0;
                    continue;
                }
                std::copy(list.data, list.data + list.count, fresh);
                delete[] list.data;
                list.data = fresh;
                list.capacity = grown;
            }
            list.data[list.count++] = t;
        }
    }
    vertexTriangleLists = made;
    return 0;
}

// A breadth-first search in which list is its own queue: the entries from ringStart to ringEnd are
// the last ring, and what they add is the next. If triangle 5 has the neighbours 3 and 8, the
// first ring gives {5, 3, 8} and the second starts from 3 and 8.
int32_t CollisionMesh::CollectNeighbourRings(int32_t start, int32_t* list, int32_t capacity, int32_t rings,
                                             int32_t limit) const {
    if (!list || capacity <= 0) return 0;
    list[0] = start;
    int32_t count = 1;
    if (rings <= 0) return 1;
    const CollisionMesh* m = Owner();
    if (!m->triangleCopy) return count;
    IndexSet listed(std::min(capacity, std::max(m->triangleCount, 1)));
    if (!listed.Ok()) return count;
    listed.Insert(start);
    int32_t ringStart = 0;
    // limit is checked only between rings, so a ring that has begun may take count past it;
    // capacity is the hard bound.
    for (int32_t ring = 0; ring < rings && count < limit && count < capacity; ++ring) {
        const int32_t ringEnd = count;
        for (int32_t i = ringStart; i < ringEnd && count < capacity; ++i) {
            const int32_t t = list[i];
            if (t < 0 || t >= m->triangleCount) continue;
            const CollisionTriangle& c = m->triangleCopy[t];
            for (const int32_t n : {c.neighbourAB, c.neighbourBC, c.neighbourCA}) {
                // Insert runs last, so a triangle is marked as listed only when there is room to
                // store it.
                if (n < 0 || count >= capacity || !listed.Insert(n)) continue;
                list[count++] = n;
            }
        }
        if (count == ringEnd) break;
        ringStart = ringEnd;
    }
    return count;
}

// Tree queries -----------------------------------------------------------------

bool BvNode::ShadowTest(const Vec3& o, const Vec3& d, int32_t slot) const {
    if (!RayHitsBox(boxMin, boxMax, o, d)) return false;
    bool hit = false;
    // Both children are searched even after a hit, so each leaf mesh that is hit can store its
    // triangle in the cache slot.
    for (const BvNode* child : {left, right}) {
        if (!child) continue;
        if (child->IsLeaf()) {
            if (child->mesh && child->mesh->FindHitTriangle(o, d, slot)) hit = true;
        } else if (child->ShadowTest(o, d, slot)) {
            hit = true;
        }
    }
    return hit;
}

// t is written only on a hit. The index returned is the triangle's ownIndex and does not tell
// which leaf mesh it belongs to.
int32_t BvNode::NearestHit(const Vec3& o, const Vec3& d, double& t) const {
    if (!RayHitsBox(boxMin, boxMax, o, d)) return -1;
    if (!left && !right) return -1;
    int32_t found[2] = {-1, -1};
    double at[2] = {-1.0, -1.0};
    const BvNode* children[2] = {left, right};
    for (int k = 0; k < 2; ++k) {
        const BvNode* child = children[k];
        if (!child) continue;
        at[k] = t;
        found[k] = child->IsLeaf() ? (child->mesh ? child->mesh->NearestRayHit(o, d, at[k]) : -1)
                                   : child->NearestHit(o, d, at[k]);
    }
    // at is a hit distance only where found is not negative, so misses are ruled out before
    // comparing. With equal distances the right child wins.
    if (found[0] >= 0 && (found[1] < 0 || at[0] < at[1])) {
        t = at[0];
        return found[0];
    }
    if (found[1] >= 0) {
        t = at[1];
        return found[1];
    }
    return -1;
}
