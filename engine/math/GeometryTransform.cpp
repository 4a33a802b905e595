/*
 * Moves, scales and measures the vertices of a Geometry, and bounds or mirrors its texture
 * coordinates. Measuring gathers points into a BoundingBox through ExtendBoxByPoints, and
 * PutBounds hands the box out as separate floats. CenterGeometry and MirrorTextureCoordinates
 * measure first and then rewrite the coordinates with the result. The vertex transforms write
 * positions only, in place, and no state is kept between calls.
 */
#include "engine/math/GeometryTransform.h"

namespace {

constexpr float kSizeBoxBound = 100000.0f;
constexpr double kNormalizedSize = 0.75;

struct UnitConversion {
    double factor;
    double dy;
    double dz;
};
constexpr UnitConversion kUnitsA{0.01595507, 4.307405, -0.6555152};
constexpr UnitConversion kUnitsB{0.01631606, 4.791225, -0.5134778};

// Guard for the vertex passes; once it holds, vertices[0] may be read.
bool HasVertices(const Geometry* g) { return g && g->vertices && g->vertexCount > 0; }

// A null output is skipped, so callers can ask for just the values they need.
void Put(float* out, float value) {
    if (out) *out = value;
}

void PutBounds(const BoundingBox& b, float* minX, float* minY, float* minZ, float* maxX, float* maxY, float* maxZ,
               float* centreX, float* centreY, float* centreZ) {
    Put(minX, b.minX);
    Put(minY, b.minY);
    Put(minZ, b.minZ);
    Put(maxX, b.maxX);
    Put(maxY, b.maxY);
    Put(maxZ, b.maxZ);
    // The sum is taken in double, so two large floats of the same sign cannot overflow before the
    // halving.
    Put(centreX, static_cast<float>((static_cast<double>(b.minX) + b.maxX) * 0.5));
    Put(centreY, static_cast<float>((static_cast<double>(b.minY) + b.maxY) * 0.5));
    Put(centreZ, static_cast<float>((static_cast<double>(b.minZ) + b.maxZ) * 0.5));
}

// The offsets are added before scaling, so they are in the units of the input. With kUnitsA a
// vertex at y = 0 ends at 4.307405 * 0.01595507, about 0.0687.
void ConvertUnits(Geometry* g, const UnitConversion& k) {
    if (!HasVertices(g)) return;
    for (int32_t i = 0; i < g->vertexCount; ++i) {
        Vec3& v = g->vertices[i];
        v.x = static_cast<float>(v.x * k.factor);
        v.y = static_cast<float>((v.y + k.dy) * k.factor);
        v.z = static_cast<float>((v.z + k.dz) * k.factor);
    }
}

}  // namespace

void ScaleGeometry(Geometry* geometry, float factor) {
    if (!HasVertices(geometry) || factor == 1.0f) return;
    for (int32_t i = 0; i < geometry->vertexCount; ++i) {
        Vec3& v = geometry->vertices[i];
        v.x *= factor;
        v.y *= factor;
        v.z *= factor;
    }
}

void TranslateGeometry(Geometry* geometry, float dx, float dy, float dz) {
    if (!HasVertices(geometry)) return;
    for (int32_t i = 0; i < geometry->vertexCount; ++i) {
        Vec3& v = geometry->vertices[i];
        v.x += dx;
        v.y += dy;
        v.z += dz;
    }
}

void CenterGeometry(Geometry* geometry) {
    if (!geometry) return;
    float cx = 0.0f, cy = 0.0f, cz = 0.0f;
    // The centre is copied out before any vertex moves. An x range of 2 to 6 gives cx = 4 and ends
    // as -2 to 2.
    GetGeometryBounds(geometry, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &cx, &cy, &cz);
    TranslateGeometry(geometry, -cx, -cy, -cz);
}

void DropGeometryToFloor(Geometry* geometry, float y) {
    if (!HasVertices(geometry)) return;
    // Starting from a real vertex rather than a fixed bound makes the minimum right for
    // coordinates of any size.
    float lowest = geometry->vertices[0].y;
    for (int32_t i = 1; i < geometry->vertexCount; ++i)
        if (geometry->vertices[i].y < lowest) lowest = geometry->vertices[i].y;
    // With y = 0 and a lowest vertex at -1.5 the shift is 1.5; a mesh floating above y gets a
    // negative shift.
    const float shift = y - lowest;
    for (int32_t i = 0; i < geometry->vertexCount; ++i) geometry->vertices[i].y += shift;
}

void NormalizeGeometrySize(Geometry* geometry) {
    if (!HasVertices(geometry)) return;
    BoundingBox box{kSizeBoxBound, kSizeBoxBound, kSizeBoxBound, -kSizeBoxBound, -kSizeBoxBound, -kSizeBoxBound};
    ExtendBoxByPoints(geometry->vertices, geometry->vertexCount, box);
    const double ex = static_cast<double>(box.maxX) - box.minX;
    const double ey = static_cast<double>(box.maxY) - box.minY;
    const double ez = static_cast<double>(box.maxZ) - box.minZ;
    double largest = ex;
    if (ey > largest) largest = ey;
    if (ez > largest) largest = ez;
    // All vertices coincide here, and the division below would be by zero.
    if (largest == 0.0) return;
    // One factor for all three axes keeps the proportions. Extents of 3, 1.5 and 1 give 0.75 / 3 =
    // 0.25, so x running from 2 to 5 (centre 3.5) becomes -0.375 to 0.375.
    const double scale = kNormalizedSize / largest;
    const double cx = (static_cast<double>(box.minX) + box.maxX) * 0.5;
    const double cy = (static_cast<double>(box.minY) + box.maxY) * 0.5;
    const double cz = (static_cast<double>(box.minZ) + box.maxZ) * 0.5;
    for (int32_t i = 0; i < geometry->vertexCount; ++i) {
        Vec3& v = geometry->vertices[i];
        v.x = static_cast<float>((v.x - cx) * scale);
        v.y = static_cast<float>((v.y - cy) * scale);
        v.z = static_cast<float>((v.z - cz) * scale);
    }
}

void ConvertGeometryUnitsA(Geometry* geometry) { ConvertUnits(geometry, kUnitsA); }
void ConvertGeometryUnitsB(Geometry* geometry) { ConvertUnits(geometry, kUnitsB); }

void GetGeometryBounds(const Geometry* geometry, float* minX, float* minY, float* minZ, float* maxX, float* maxY,
                       float* maxZ, float* centreX, float* centreY, float* centreZ) {
    if (!HasVertices(geometry)) {
        // Going through PutBounds keeps the null check on each output in this case too.
        const BoundingBox zero{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        PutBounds(zero, minX, minY, minZ, maxX, maxY, maxZ, centreX, centreY, centreZ);
        return;
    }
    BoundingBox box;
    ExtendBoxByPoints(geometry->vertices, geometry->vertexCount, box);
    PutBounds(box, minX, minY, minZ, maxX, maxY, maxZ, centreX, centreY, centreZ);
}

void GetFaceBounds(const Geometry* geometry, float* minX, float* minY, float* minZ, float* maxX, float* maxY,
                   float* maxZ, float* centreX, float* centreY, float* centreZ) {
    // Unlike GetGeometryBounds this returns without writing, so callers must set their outputs
    // beforehand if they read them afterwards.
    if (!HasVertices(geometry)) return;
    const Geometry* g = geometry;
    BoundingBox box;
    for (int32_t i = 0; i < g->polygonCount; ++i) {
        const GeometryPolygon* p = GeometryPolygonAt(g, i);
        if ((p->flags & kPolygonHidden) || (p->kind != kPolygonFaceOutline && p->kind != kPolygonFace) ||
            p->cornerCount < 3)
            continue;
        // Corners reach vertices through cornerVertexIndices: firstCorner 4 with three corners
        // reads entries 4, 5 and 6. The indices are not range checked. A vertex shared by several
        // faces is added again without changing the box.
        for (int32_t c = 0; c < p->cornerCount; ++c)
            ExtendBoxByPoints(&g->vertices[g->cornerVertexIndices[p->firstCorner + c]], 1, box);
    }
    PutBounds(box, minX, minY, minZ, maxX, maxY, maxZ, centreX, centreY, centreZ);
}

// The box is not reset, so calls for several meshes build up their common bounds.
void ExtendBoxByGeometry(const Geometry* geometry, BoundingBox& box) {
    if (!HasVertices(geometry)) return;
    ExtendBoxByPoints(geometry->vertices, geometry->vertexCount, box);
}

int32_t GetTextureBounds(const Geometry* geometry, float min[2], float max[2]) {
    if (!geometry || !geometry->textureData || !min || !max) return kTextureBoundsNone;
    const GeometryTextureData* t = geometry->textureData;
    // Written only after the checks above, so a kTextureBoundsNone result leaves both arrays as
    // they were.
    min[0] = min[1] = 0.0f;
    max[0] = max[1] = 1.0f;
    for (int32_t i = 0; i < t->textureVertexCount; ++i) {
        const TextureVertex& uv = t->textureVertices[i];
        if (uv.u < min[0]) min[0] = uv.u;
        if (uv.v < min[1]) min[1] = uv.v;
        if (uv.u > max[0]) max[0] = uv.u;
        if (uv.v > max[1]) max[1] = uv.v;
    }
    return kTextureBoundsDone;
}

int32_t MirrorTextureCoordinates(Geometry* geometry, int32_t flipU, int32_t flipV) {
    // Tested before the mesh, so a call without flips succeeds even for a null mesh.
    if (!flipU && !flipV) return kTextureBoundsDone;
    float min[2], max[2];
    // Also stands in for the null and texture checks that the loop needs. The bounds must be taken
    // before the loop, which overwrites the coordinates they come from.
    const int32_t result = GetTextureBounds(geometry, min, max);
    if (result != kTextureBoundsDone) return result;
    GeometryTextureData* t = geometry->textureData;
    for (int32_t i = 0; i < t->textureVertexCount; ++i) {
        TextureVertex& uv = t->textureVertices[i];
        // With u bounds of 0 and 1.5, u = 0.25 becomes 1.25. The bounds swap ends, so results stay
        // within them, apart from rounding.
        if (flipU) uv.u = min[0] + max[0] - uv.u;
        if (flipV) uv.v = min[1] + max[1] - uv.v;
    }
    return kTextureBoundsDone;
}
