// The figure's preview guide meshes: the guide box, the head guides and the
// hip and shoulder marks, built in the figure's own space as open
// two-vertex polylines.
#include "engine/actors/Actor.h"
#include "engine/figures/Figure.h"
#include "engine/math/Geometry.h"
#include "engine/math/GeometryTransform.h"
#include "engine/math/Matrix4.h"
#include "engine/math/WorkingCopy.h"
#include "engine/names/NameTranslation.h"
#include "engine/port/DynArray.h"

namespace {

constexpr int32_t kPolylineKind = 1;
// Box heights by canonType; any other value uses the default factor.
constexpr float kDefaultHeadFactor = 0.0875f;
// Head rectangles of one guide stack at most; a larger canonType fails the
// build rather than running on.
constexpr int32_t kMaxHeadGuides = 1000;

struct HeightFactor {
    float canonType;
    float factor;
};

// Types above 7 are not listed, so the box can use another factor than the head guides: type 8
// gives 0.0875 here but 0.08495145 in the head table.
constexpr HeightFactor kBoxFactors[] = {
    {4.0f, 0.058333274f}, {5.0f, 0.063194424f}, {6.0f, 0.06805549f}, {7.0f, 0.072916634f}};
constexpr HeightFactor kHeadFactors[] = {{4.0f, 0.058333274f}, {5.0f, 0.063194424f}, {6.0f, 0.06805549f},
                                         {7.0f, 0.072916634f}, {7.5f, 0.08225f},      {8.0f, 0.08495145f}};

// The match is exact, without interpolation, so a type of 6.5 gets the default factor.
template <size_t N>
float FactorFor(const HeightFactor (&table)[N], float canonType) {
    for (const HeightFactor& entry : table)
        if (canonType == entry.canonType) return entry.factor;
    return kDefaultHeadFactor;
}

// The array may move when it grows, so the mesh takes the new pointer and count together. On
// failure both stay as they were.
bool AppendVertices(Geometry* g, const Vec3* points, int32_t count) {
    int16_t failed = 0;
    Vec3* grown = DynArray::AppendOf(g->vertices, points, count, &failed);
    if (failed || !grown) return false;
    g->vertices = grown;
    g->vertexCount += count;
    return true;
}

bool AddEdge(Geometry* g, int32_t from, int32_t to) {
    const int32_t corners[2] = {from, to};
    return AddGeometryPolygon(g, corners, 2, nullptr, 0, kPolylineKind, nullptr, 0, nullptr, 0) != 0;
}

// Four vertices and the four edges of their ring.
bool AddRectangle(Geometry* g, const Vec3 (&corners)[4]) {
    // Taken before the append, so it is the index of the first new corner. In a mesh that already
    // has 4 vertices the edges are 4-5, 5-6, 6-7 and 7-4.
    const int32_t k = g->vertexCount;
    if (!AppendVertices(g, corners, 4)) return false;
    for (int32_t e = 0; e < 4; ++e)
        if (!AddEdge(g, k + e, k + (e + 1) % 4)) return false;
    return true;
}

// Takes the pointer by reference so the figure's field is null afterwards and cannot be freed
// twice.
void Release(Geometry*& mesh) {
    FreeGeometry(mesh);
    mesh = nullptr;
}

void Release(GeometryWorkingCopy*& copy) {
    FreeGeometryWorkingCopy(copy);
    copy = nullptr;
}

// A failed build leaves neither the part-built mesh nor the old working
// copy; 0.
int16_t Failed(Geometry*& mesh, GeometryWorkingCopy*& copy) {
    Release(mesh);
    Release(copy);
    return 0;
}

// The new working copy of a built mesh; 1, or 0 with neither left.
int16_t Finish(Geometry*& mesh, GeometryWorkingCopy*& copy) {
    // The old copy goes first because it belongs to the previous mesh; PlaceGuide refuses a copy
    // whose vertex count differs from the mesh's.
    Release(copy);
    copy = BuildGeometryWorkingCopy(mesh);
    return copy ? 1 : Failed(mesh, copy);
}

// Builds a flat rectangle, 0.2 wide and 0.06 deep, level with the top of the named part's
// geometry. If the figure has no such part, it returns 0 and leaves an existing mark untouched;
// later failures drop both mesh and copy.
int16_t BuildPartMark(const Figure& figure, const char* partName, Geometry*& mesh, GeometryWorkingCopy*& copy) {
    char local[kObjectNameBytes];
    CanonicalToLocalPartName(partName, local, sizeof local);
    const Actor* part = figure.FindActorByDisplayName(local);
    if (!part) return 0;
    Release(mesh);
    mesh = NewDefaultGeometry();
    if (!mesh) return Failed(mesh, copy);
    const Vec3 corners[4] = {{-0.1f, 0.0f, 0.03f}, {0.1f, 0.0f, 0.03f}, {0.1f, 0.0f, -0.03f}, {-0.1f, 0.0f, -0.03f}};
    if (!AddRectangle(mesh, corners)) return Failed(mesh, copy);
    float lo[3], hi[3], c[3];
    GetGeometryBounds(part->geometry, &lo[0], &lo[1], &lo[2], &hi[0], &hi[1], &hi[2], &c[0], &c[1], &c[2]);
    Matrix4 raise;
    // The corners start at y 0, so moving them by the upper y bound puts them at the top: with
    // bounds from 0.1 to 0.4 they all end at 0.4.
    MatTranslate(0.0f, hi[1], 0.0f, raise);
    MatTransformPoints(mesh->vertices, mesh->vertices, mesh->vertexCount, raise);
    return Finish(mesh, copy);
}

}  // namespace

int16_t Figure::BuildGuideBox() {
    Release(guideBoxGeometry);
    guideBoxGeometry = NewDefaultGeometry();
    if (!guideBoxGeometry) return Failed(guideBoxGeometry, guideBoxCopy);
    // The height is the type times its factor: type 8 gives 8 * 0.0875 = 0.7, type 4 about 0.233.
    const float top = canonType * FactorFor(kBoxFactors, canonType);
    // Vertices 0 to 3 are the face at z 0.15, and 4 to 7 repeat it in the same order at z -0.15.
    // The edge list below and the vertex pairs in DrawVanishingAndHorizon depend on this
    // numbering.
    const Vec3 box[8] = {{-0.1f, 0.0f, 0.15f},  {0.1f, 0.0f, 0.15f},  {0.1f, top, 0.15f},  {-0.1f, top, 0.15f},
                         {-0.1f, 0.0f, -0.15f}, {0.1f, 0.0f, -0.15f}, {0.1f, top, -0.15f}, {-0.1f, top, -0.15f}};
    if (!AppendVertices(guideBoxGeometry, box, 8)) return Failed(guideBoxGeometry, guideBoxCopy);
    // The uprights first: the drawing relies on this order.
    static constexpr int32_t kEdges[12][2] = {{0, 3}, {1, 2}, {5, 6}, {4, 7}, {3, 7}, {7, 6},
                                              {6, 2}, {2, 3}, {4, 5}, {5, 1}, {1, 0}, {0, 4}};
    for (const auto& edge : kEdges)
        if (!AddEdge(guideBoxGeometry, edge[0], edge[1])) return Failed(guideBoxGeometry, guideBoxCopy);
    return Finish(guideBoxGeometry, guideBoxCopy);
}

// Stacks level rectangles one head height apart, starting at the ground. Type 8 gives nine, at 0
// to 8 times h.
int16_t Figure::BuildHeadGuides() {
    const float h = FactorFor(kHeadFactors, canonType);
    // Half the width of a rectangle: h for types up to 7.5, 1.3333 h for exactly 9, and 1.16666 h
    // for the rest, such as 8.
    float w = h * 1.16666f;
    if (canonType == 9.0f)
        w = h * 1.3333f;
    else if (canonType <= 7.5f)
        w = h;
    const float d = 0.75f * h;
    // Counts the rectangles still to make, one more than the type because the ground takes one.
    float remaining = canonType + 1.0f;
    Release(headGuideGeometry);
    headGuideGeometry = NewDefaultGeometry();
    if (!headGuideGeometry) return Failed(headGuideGeometry, headGuideCopy);
    float y = 0.0f;
    auto addAt = [&](float height) {
        const Vec3 corners[4] = {{-w, height, d}, {w, height, d}, {w, height, -d}, {-w, height, -d}};
        return AddRectangle(headGuideGeometry, corners);
    };
    if (!addAt(y)) return Failed(headGuideGeometry, headGuideCopy);
    remaining -= 1.0f;
    // Half types put their half step at the bottom. For 7.5 there are rectangles at 0 and 0.5 h,
    // then 7 remain and the last one lands at 7.5 h.
    if (canonType == 7.5f || canonType == 8.5f) {
        y = 0.5f * h;
        if (!addAt(y)) return Failed(headGuideGeometry, headGuideCopy);
        remaining -= 0.5f;
    }
    // A fractional rest still gets a full step: type 6.3 leaves 6.3 after the ground, which makes
    // seven more rectangles, up to 7 h.
    for (int32_t made = 0; remaining > 0.0f; ++made) {
        if (made >= kMaxHeadGuides) return Failed(headGuideGeometry, headGuideCopy);
        y += h;
        if (!addAt(y)) return Failed(headGuideGeometry, headGuideCopy);
        remaining -= 1.0f;
    }
    return Finish(headGuideGeometry, headGuideCopy);
}

int16_t Figure::BuildHipMark() { return BuildPartMark(*this, "hip", hipMarkGeometry, hipMarkCopy); }

// The shoulder mark sits on top of the chest part.
int16_t Figure::BuildShoulderMark() { return BuildPartMark(*this, "chest", shoulderMarkGeometry, shoulderMarkCopy); }
