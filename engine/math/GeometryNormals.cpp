/*
 * Computes normals, tangents and plane equations from a mesh's corner indices and vertex
 * positions, and reverses corner order so that polygons turn the other way. Polygon normals come
 * first: the vertex passes take them as an input array and sum them at the corners' vertices. The
 * per-polygon passes check a polygon's corner range, gather its points into one scratch array and
 * run the same Newell sum over them. Functions that reverse corners mark the mesh's normals dirty
 * afterwards. Arrays are DynArray blocks, and a reuse array passed in is either handed back or
 * freed.
 */
#include "engine/math/GeometryNormals.h"

#include <algorithm>
#include <cstring>

#include "engine/math/GeometryArrays.h"
#include "engine/math/MathTables.h"
#include "engine/port/DynArray.h"

namespace ga = geometry_arrays;

namespace {

constexpr Vec3 kDefaultNormal{0.0f, 0.0f, 1.0f};
// With kDefaultNormal these form a right-handed frame: u cross v is (1,0,0) x (0,1,0) = (0,0,1).
constexpr Vec3 kDefaultTangentU{1.0f, 0.0f, 0.0f};
constexpr Vec3 kDefaultTangentV{0.0f, 1.0f, 0.0f};
// Height on the z axis of the eye point (0, 0, kEyeZ) from which ComputePolygonNormalsAndFacing
// judges whether a polygon faces away.
constexpr float kEyeZ = 1.1f;
constexpr double kOneThird = 0.3333333333333333;

// Sums run in double and are narrowed to float at the end, so small polygons far from the origin
// lose less to cancellation.
struct DVec3 {
    double x = 0.0, y = 0.0, z = 0.0;
};

DVec3 ToD(const Vec3& v) { return DVec3{v.x, v.y, v.z}; }

Vec3 Normalized(const DVec3& v) {
    const double f = InvSqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return Vec3{static_cast<float>(v.x * f), static_cast<float>(v.y * f), static_cast<float>(v.z * f)};
}

Vec3 Normalized(const Vec3& v) { return Normalized(ToD(v)); }

// Sums over the edges, starting with the closing edge from the last point to the first, so count
// must be at least 1. The length is twice the area of a flat polygon. Counterclockwise order seen
// from +z gives positive z: for (0,0,0), (1,0,0), (0,1,0) only the edge from the second to the
// third point adds to z, (1 - 0) * (0 + 1) = 1.
DVec3 Newell(const Vec3* points, int32_t count) {
    DVec3 n;
    const Vec3* p = &points[count - 1];
    for (int32_t i = 0; i < count; ++i) {
        const Vec3* c = &points[i];
        n.x += (static_cast<double>(p->y) - c->y) * (static_cast<double>(p->z) + c->z);
        n.y += (static_cast<double>(p->z) - c->z) * (static_cast<double>(p->x) + c->x);
        n.z += (static_cast<double>(p->x) - c->x) * (static_cast<double>(p->y) + c->y);
        p = c;
    }
    return n;
}

// The sum is taken in 64 bits because firstCorner + cornerCount could overflow int32_t and wrap to
// a value that passes. An empty polygon is valid here, so callers that need three corners test for
// that themselves.
bool CornerRangeValid(const Geometry* g, const GeometryPolygon* p) {
    return p->firstCorner >= 0 && p->cornerCount >= 0 && int64_t{p->firstCorner} + p->cornerCount <= g->cornerCount;
}

// Takes the largest count over all polygons, including those whose corner range is invalid, so the
// result may exceed what the passes really gather but is never too small.
int32_t MaxCorners(const Geometry* g) {
    int32_t largest = 0;
    for (int32_t i = 0; i < g->polygonCount; ++i) {
        const int32_t count = GeometryPolygonAt(g, i)->cornerCount;  // packed: read by value
        if (count > largest) largest = count;
    }
    return largest;
}

// The scratch point array of the per-polygon passes: room for the largest
// polygon, made once per pass.
class PointScratch {
public:
    // At least one element is requested even when the mesh has no corners, so a null get() means
    // that the allocation failed and not that the mesh is empty.
    explicit PointScratch(const Geometry* g)
        : points_(static_cast<Vec3*>(DynArray::CreateWithGrowStep(std::max(MaxCorners(g), 1), sizeof(Vec3), 0))) {}
    ~PointScratch() {
        if (points_) DynArray::Free(points_);
    }
    // The destructor frees the array, so a copy would free it twice.
    PointScratch(const PointScratch&) = delete;
    PointScratch& operator=(const PointScratch&) = delete;
    Vec3* get() const { return points_; }

private:
    Vec3* points_;
};

// The caller must have checked the corner range, and points must have room for cornerCount
// elements.
void GatherPoints(const Geometry* g, const GeometryPolygon* p, Vec3* points) {
    for (int32_t c = 0; c < p->cornerCount; ++c) points[c] = g->vertices[g->cornerVertexIndices[p->firstCorner + c]];
}

Vec3 Sub(const Vec3& a, const Vec3& b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }

void AddTo(Vec3& sum, const Vec3& v) {
    sum.x += v.x;
    sum.y += v.y;
    sum.z += v.z;
}

// Reverses the polygon's corner vertex indices and, when the mesh has them,
// its corner normal indices.
void ReverseCorners(Geometry* g, const GeometryPolygon* p) {
    std::reverse(g->cornerVertexIndices + p->firstCorner, g->cornerVertexIndices + p->firstCorner + p->cornerCount);
    // Vertex and normal indices are reversed together so that each corner keeps its own normal:
    // vertices 4, 7, 9 with normals 0, 1, 2 become 9, 7, 4 with 2, 1, 0. An array too short for
    // this polygon is left as it is.
    if (g->cornerNormalIndices && ga::CountOf(g->cornerNormalIndices) >= p->firstCorner + p->cornerCount)
        std::reverse(g->cornerNormalIndices + p->firstCorner,
                     g->cornerNormalIndices + p->firstCorner + p->cornerCount);
}

bool HasTextureCorners(const Geometry* g) {
    const GeometryTextureData* t = g->textureData;
    return t && t->textureVertexCount > 0 && t->textureCornerCount > 0 && t->texturePolygonCount > 0;
}

// Texture polygons have their own corner ranges, separate from the mesh polygon's, so the range is
// checked against the texture corner count. A polygon without a usable texture range is skipped.
void ReverseTextureCorners(Geometry* g, int32_t polygon) {
    GeometryTextureData* t = g->textureData;
    if (polygon >= t->texturePolygonCount) return;
    const TexturePolygon& tp = t->texturePolygons[polygon];
    if (tp.firstCorner < 0 || tp.cornerCount <= 0 || int64_t{tp.firstCorner} + tp.cornerCount > t->textureCornerCount)
        return;
    std::reverse(t->textureCornerIndices + tp.firstCorner, t->textureCornerIndices + tp.firstCorner + tp.cornerCount);
}

// The shared vertex-normal pass. result holds vertexCount normals and use
// vertexCount counters; with tangents, vertexTangents receives the sums of
// polygonTangents (may be null: no tangent sums).
void VertexNormalPass(const Geometry* g, const Vec3* polygonNormals, Vec3* result, int32_t* use,
                      const TangentPair* polygonTangents, TangentPair* vertexTangents) {
    const int32_t n = g->vertexCount;
    std::fill(result, result + n, Vec3{});
    // A counter above 0 means that the vertex received a direction; vertices still at 0 get the
    // defaults in the last loop.
    std::fill(use, use + n, 0);
    if (vertexTangents) std::fill(vertexTangents, vertexTangents + n, TangentPair{});

    for (int32_t i = 0; i < g->polygonCount; ++i) {
        const GeometryPolygon* p = GeometryPolygonAt(g, i);
        if (!CornerRangeValid(g, p)) continue;
        const int32_t* corners = g->cornerVertexIndices + p->firstCorner;
        const int32_t count = p->cornerCount;
        if (p->kind == kPolygonFaceOutline || p->kind == kPolygonFace) {
            // Without polygon normals the faces add nothing, so vertices used by faces alone end
            // with the default normal.
            if (count < 3 || !polygonNormals) continue;
            for (int32_t c = 0; c < count; ++c) {
                const int32_t v = corners[c];
                // Polygon normals are added as given, so with unit normals a small face counts as
                // much as a large one.
                AddTo(result[v], polygonNormals[i]);
                use[v] += 1;
                if (vertexTangents && polygonTangents) {
                    AddTo(vertexTangents[v].u, polygonTangents[i].u);
                    AddTo(vertexTangents[v].v, polygonTangents[i].v);
                }
            }
        } else if (p->kind == kPolygonLine) {
            if (count == 1) {
                // Discards what earlier polygons summed at this vertex. With the counter back at 0
                // it ends with the default normal, unless a later polygon uses it.
                result[corners[0]] = kDefaultNormal;
                use[corners[0]] = 0;
                continue;
            }
            if (count < 2) continue;
            // Each corner gets the direction to the next one, the last corner
            // the direction of the last segment; then each inner corner adds
            // the direction its predecessor had.
            Vec3 previous{};
            for (int32_t c = 0; c < count; ++c) {
                const Vec3 direction = c + 1 < count ? Sub(g->vertices[corners[c + 1]], g->vertices[corners[c]])
                                                     : Sub(g->vertices[corners[c]], g->vertices[corners[c - 1]]);
                Vec3 value = direction;
                if (c > 0 && c + 1 < count) AddTo(value, previous);
                // Assigned, not added: a line replaces what earlier polygons left at the vertex,
                // so polygon order matters where lines and faces share vertices. For points
                // (0,0,0), (1,0,0), (1,1,0) the values are (1,0,0), (1,1,0), (0,1,0), and the
                // middle one normalises to about (0.707, 0.707, 0).
                result[corners[c]] = value;
                use[corners[c]] = 1;
                previous = direction;
            }
        }
    }

    // The sums need no division by the counter, since normalising removes the scale.
    for (int32_t v = 0; v < n; ++v) {
        if (use[v] > 0) {
            result[v] = Normalized(result[v]);
            if (vertexTangents) {
                vertexTangents[v].u = Normalized(vertexTangents[v].u);
                vertexTangents[v].v = Normalized(vertexTangents[v].v);
            }
        } else {
            result[v] = kDefaultNormal;
            if (vertexTangents) vertexTangents[v] = TangentPair{kDefaultTangentU, kDefaultTangentV};
        }
    }
}

// The result array for the vertex-normal pass: reuse resized to the vertex
// count, or a new one. Null on failure, with reuse freed.
Vec3* VertexNormalArray(const Geometry* g, Vec3* reuse) {
    const int32_t n = g->vertexCount;
    if (!reuse) return static_cast<Vec3*>(DynArray::CreateWithGrowStep(n, sizeof(Vec3), 0));
    void* resized = DynArray::Resize(reuse, n);
    // An array of the wrong length counts as a failure too. One array is freed: the resized one,
    // or the one passed in when null came back.
    if (!resized || DynArray::Count(resized) != n) {
        DynArray::Free(resized ? resized : reuse);
        return nullptr;
    }
    return static_cast<Vec3*>(resized);
}

// Takes over reuse: on return it has become the result or has been freed, also when the counter
// array can't be made. The caller must go on with the returned pointer and drop its old one.
Vec3* ComputeVertexNormalsWithTangents(const Geometry* g, const Vec3* polygonNormals, Vec3* reuse,
                                       const TangentPair* polygonTangents, TangentPair* vertexTangents) {
    Vec3* result = VertexNormalArray(g, reuse);
    if (!result) return nullptr;
    auto* use = static_cast<int32_t*>(DynArray::CreateWithGrowStep(g->vertexCount, sizeof(int32_t), 0));
    if (!use) {
        DynArray::Free(result);
        return nullptr;
    }
    VertexNormalPass(g, polygonNormals, result, use, polygonTangents, vertexTangents);
    DynArray::Free(use);
    return result;
}

}  // namespace

// points needs room for all corners of the polygon; GetMaxPolygonCorners gives a size that fits
// any of them. On a bad index or corner range, points and count stay untouched, so a caller that
// must notice this should set count beforehand.
void GetPolygonPoints(const Geometry* geometry, int32_t polygon, Vec3* points, int32_t* count) {
    if (!geometry || !points || polygon < 0 || polygon >= geometry->polygonCount) return;
    const GeometryPolygon* p = GeometryPolygonAt(geometry, polygon);
    if (!CornerRangeValid(geometry, p)) return;
    GatherPoints(geometry, p, points);
    if (count) *count = p->cornerCount;
}

// Leaves out unchanged when there are no points. Without normalise the vector keeps its Newell
// length, twice the area of a flat polygon.
void PolygonNormal(const Vec3* points, int32_t count, Vec3& out, bool normalise) {
    if (!points || count <= 0) return;
    const DVec3 n = Newell(points, count);
    out = normalise ? Normalized(n) : Vec3{static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z)};
}

// Writes the plane as n.x*x + n.y*y + n.z*z + out[3] = 0. The offset is averaged over all points,
// so a slightly bent polygon gets a plane through its middle. A counterclockwise square at z = 2
// sums to -8, and -8 / 4 gives (0, 0, 1, -2).
void PolygonPlane(const Vec3* points, int32_t count, float out[4]) {
    if (!points || count <= 0) return;
    const Vec3 n = Normalized(Newell(points, count));
    double offset = 0.0;
    for (int32_t i = 0; i < count; ++i)
        offset -= static_cast<double>(n.x) * points[i].x + static_cast<double>(n.y) * points[i].y +
                  static_cast<double>(n.z) * points[i].z;
    out[0] = n.x;
    out[1] = n.y;
    out[2] = n.z;
    out[3] = static_cast<float>(offset / count);
}

// The sign of z is enough here, so the normal isn't normalised. A polygon seen exactly edge-on has
// z = 0 and gives false, as do bad input and a failed allocation.
bool IsPolygonFacingPositiveZ(const Geometry* geometry, int32_t polygon) {
    if (!geometry || polygon < 0 || polygon >= geometry->polygonCount) return false;
    const GeometryPolygon* p = GeometryPolygonAt(geometry, polygon);
    if (p->cornerCount < 3 || !CornerRangeValid(geometry, p)) return false;
    PointScratch scratch(geometry);
    if (!scratch.get()) return false;
    GatherPoints(geometry, p, scratch.get());
    return Newell(scratch.get(), p->cornerCount).z > 0.0;
}

// out needs one element per polygon. Entries of polygons with fewer than 3 corners or a bad range
// are not written, so the caller should fill them beforehand if it reads them.
int32_t ComputePolygonNormals(const Geometry* geometry, Vec3* out) {
    if (!geometry || !out) return kNormalsFailed;
    PointScratch scratch(geometry);
    if (!scratch.get()) return kNormalsFailed;
    for (int32_t i = 0; i < geometry->polygonCount; ++i) {
        const GeometryPolygon* p = GeometryPolygonAt(geometry, i);
        if (p->kind == kPolygonLine || p->kind == kPolygonPoints) {
            out[i] = kDefaultNormal;
        } else if (p->cornerCount >= 3 && CornerRangeValid(geometry, p)) {
            GatherPoints(geometry, p, scratch.get());
            out[i] = Normalized(Newell(scratch.get(), p->cornerCount));
        }
    }
    return kNormalsDone;
}

int32_t ComputePolygonNormalsAndFacing(Geometry* geometry, Vec3* out) {
    if (!geometry || !out) return kNormalsFailed;
    PointScratch scratch(geometry);
    if (!scratch.get()) return kNormalsFailed;
    for (int32_t i = geometry->polygonCount - 1; i >= 0; --i) {
        GeometryPolygon* p = GeometryPolygonAt(geometry, i);
        // Skipped polygons lose the flag, so no stale value from an earlier call remains, but
        // their entry in out is not written; unlike ComputePolygonNormals, lines get no default
        // normal here.
        if (p->kind == kPolygonLine || p->cornerCount < 3 || !CornerRangeValid(geometry, p)) {
            p->flags &= ~kPolygonFacesAway;
            continue;
        }
        Vec3* points = scratch.get();
        GatherPoints(geometry, p, points);
        const Vec3 n = Normalized(Newell(points, p->cornerCount));
        out[i] = n;
        // Dot product of the normal with the vector from the eye to the first corner. A triangle
        // in the plane z = 0 with normal (0,0,1) gives (0 - 1.1) * 1 = -1.1, so it faces the eye;
        // 0, meaning edge-on, counts as facing away.
        const double facing = static_cast<double>(points[0].x) * n.x + static_cast<double>(points[0].y) * n.y +
                              (static_cast<double>(points[0].z) - kEyeZ) * n.z;
        if (facing >= 0.0)
            p->flags |= kPolygonFacesAway;
        else
            p->flags &= ~kPolygonFacesAway;
    }
    return kNormalsDone;
}

Vec3* ComputeVertexNormals(const Geometry* geometry, const Vec3* polygonNormals, Vec3* reuse) {
    if (!geometry) {
        if (reuse) DynArray::Free(reuse);
        return nullptr;
    }
    return ComputeVertexNormalsWithTangents(geometry, polygonNormals, reuse, nullptr, nullptr);
}

Vec3* ComputeVertexNormalsEx(const Geometry* geometry, const Vec3* polygonNormals, Vec3* reuse,
                             const void* selector) {
    // With a selector, a null geometry hands reuse back unfreed, whereas ComputeVertexNormals
    // would free it and return null. In other cases the selector makes no difference.
    if (selector && !geometry) return reuse;
    return ComputeVertexNormals(geometry, polygonNormals, reuse);
}

TangentPair* ComputePolygonTangents(const Geometry* geometry) {
    if (!geometry || !geometry->textureData) return nullptr;
    const Geometry* g = geometry;
    const GeometryTextureData* t = g->textureData;
    auto* tangents = static_cast<TangentPair*>(DynArray::Create(g->polygonCount, sizeof(TangentPair), 0));
    if (!tangents) return nullptr;

    for (int32_t i = 0; i < g->polygonCount && i < t->texturePolygonCount; ++i) {
        const GeometryPolygon* p = GeometryPolygonAt(g, i);
        const TexturePolygon& tp = t->texturePolygons[i];
        // The first three corners alone define the tangents, so the texture range needs room for 3
        // corners and not for the polygon's full count. Skipped polygons keep the array's initial
        // contents.
        if (p->cornerCount < 3 || tp.cornerCount < 3 || !CornerRangeValid(g, p) || tp.firstCorner < 0 ||
            int64_t{tp.firstCorner} + 3 > t->textureCornerCount)
            continue;
        DVec3 P[3];
        double U[3], V[3];
        for (int k = 0; k < 3; ++k) {
            P[k] = ToD(g->vertices[g->cornerVertexIndices[p->firstCorner + k]]);
            const TextureVertex& uv = t->textureVertices[t->textureCornerIndices[tp.firstCorner + k]];
            U[k] = uv.u;
            V[k] = uv.v;
        }
        const DVec3 centre{(P[0].x + P[1].x + P[2].x) * kOneThird, (P[0].y + P[1].y + P[2].y) * kOneThird,
                           (P[0].z + P[1].z + P[2].z) * kOneThird};
        const double cu = (U[0] + U[1] + U[2]) * kOneThird;
        const double cv = (V[0] + V[1] + V[2]) * kOneThird;
        // Point at fraction s along the edge from corner j to k, relative to the triangle's
        // centre, which makes it a direction from the centre.
        auto pointOnEdge = [&](int j, int k, double s) {
            return DVec3{P[j].x + s * (P[k].x - P[j].x) - centre.x, P[j].y + s * (P[k].y - P[j].y) - centre.y,
                         P[j].z + s * (P[k].z - P[j].z) - centre.z};
        };
        // Walks the three edges to find where the lines of constant V and constant U through the
        // centre leave the triangle on the side of growing U or V. With corners and UVs both at
        // (0,0), (1,0), (0,1), the centre is (1/3, 1/3). Edge 1 to 2 meets V = 1/3 at s = 1/3,
        // where U = 2/3, giving u = (1,0,0), and meets U = 1/3 at s = 2/3, giving v = (0,1,0).
        for (int j = 0; j < 3; ++j) {
            const int k = (j + 1) % 3;
            // The strict comparisons put the two ends on opposite sides, so V[k] - V[j] below
            // can't be 0.
            if ((V[j] < cv && V[k] > cv) || (V[j] > cv && V[k] < cv)) {
                const double s = (cv - V[j]) / (V[k] - V[j]);
                if (U[j] + s * (U[k] - U[j]) > cu) tangents[i].u = Normalized(pointOnEdge(j, k, s));
            }
            if ((U[j] < cu && U[k] > cu) || (U[j] > cu && U[k] < cu)) {
                const double s = (cu - U[j]) / (U[k] - U[j]);
                if (V[j] + s * (V[k] - V[j]) > cv) tangents[i].v = Normalized(pointOnEdge(j, k, s));
            }
        }
    }
    return tangents;
}

// *outNormals goes in as the array to reuse, or null, and comes out as the result. On failure it
// is null, the old array has been freed and 0 is returned.
int16_t ComputeVertexNormalsAndTangents(const Geometry* geometry, const Vec3* polygonNormals, Vec3** outNormals,
                                        const TangentPair* polygonTangents, TangentPair* vertexTangents) {
    if (!outNormals) return 0;
    if (!geometry) {
        if (*outNormals) DynArray::Free(*outNormals);
        *outNormals = nullptr;
        return 0;
    }
    *outNormals = ComputeVertexNormalsWithTangents(geometry, polygonNormals, *outNormals, polygonTangents,
                                                   vertexTangents);
    return *outNormals ? 1 : 0;
}

int32_t GetMaxPolygonCorners(const Geometry* geometry, int32_t* max) {
    if (!max) return kNormalsFailed;
    *max = geometry ? MaxCorners(geometry) : 0;
    return kNormalsDone;
}

// Polygons with a bad corner range keep their order. Texture corners are reversed along with the
// mesh corners so that each corner keeps its texture vertex.
int32_t ReverseAllPolygons(Geometry* geometry, int32_t /*scratchSize*/) {
    if (!geometry) return kNormalsFailed;
    Geometry* g = geometry;
    const bool texture = HasTextureCorners(g);
    for (int32_t i = 0; i < g->polygonCount; ++i) {
        const GeometryPolygon* p = GeometryPolygonAt(g, i);
        if (!CornerRangeValid(g, p)) continue;
        ReverseCorners(g, p);
        if (texture) ReverseTextureCorners(g, i);
    }
    MarkGeometryNormalsDirty(g);
    return kNormalsDone;
}

// Reverses the polygons whose face direction, taken from their first three corners, opposes the
// given vertex normals. cornerNormalIndices is read by corner position, in parallel with the
// mesh's corner vertex indices.
int32_t OrientPolygonsToNormals(Geometry* geometry, int32_t /*scratchSize*/, int32_t cornerOrder,
                                const Vec3* vertexNormals, const int32_t* cornerNormalIndices) {
    if (!vertexNormals || !cornerNormalIndices) return kNormalsNotOriented;
    if (!geometry) return kNormalsNotOriented;
    Geometry* g = geometry;
    const bool texture = HasTextureCorners(g);
    for (int32_t i = 0; i < g->polygonCount; ++i) {
        const GeometryPolygon* p = GeometryPolygonAt(g, i);
        if (p->cornerCount < 3 || !CornerRangeValid(g, p)) continue;
        int32_t at[3] = {p->firstCorner, p->firstCorner + 1, p->firstCorner + 2};
        // Swapping the first and third corner negates the cross product, so a zero cornerOrder
        // turns the test round. The sum of normals below is over the same three corners either
        // way.
        if (!cornerOrder) std::swap(at[0], at[2]);
        const Vec3& A = g->vertices[g->cornerVertexIndices[at[0]]];
        const Vec3& B = g->vertices[g->cornerVertexIndices[at[1]]];
        const Vec3& C = g->vertices[g->cornerVertexIndices[at[2]]];
        Vec3 face;
        Sub(B, C).Cross(face, Sub(A, C));
        Vec3 sum{};
        for (int32_t c : at) AddTo(sum, vertexNormals[cornerNormalIndices[c]]);
        const double d = static_cast<double>(face.x) * sum.x + static_cast<double>(face.y) * sum.y +
                         static_cast<double>(face.z) * sum.z;
        // The sign alone decides, so neither vector is normalised; a polygon with d = 0, such as
        // one with collinear corners, stays as it is.
        if (d < 0.0) {
            ReverseCorners(g, p);
            if (texture) ReverseTextureCorners(g, i);
        }
    }
    MarkGeometryNormalsDirty(g);
    return kNormalsDone;
}
