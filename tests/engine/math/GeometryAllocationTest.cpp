// Every rebuilding pass under a failing allocator: the k-th array allocation
// fails, for every k until the pass gets through. The passes must report the
// failure their own way, leave nothing allocated (the sanitizer run checks
// leaks) and keep the mesh usable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/math/GeometryExtract.h"
#include "engine/math/GeometryGroups.h"
#include "engine/math/GeometryMaterials.h"
#include "engine/math/GeometryMerge.h"
#include "engine/math/GeometryWeld.h"
#include "engine/math/Triangulate.h"
#include "engine/math/WorkingCopy.h"
#include "engine/port/DynArray.h"
#include "tests/engine/math/GeometryTestSupport.h"
#include "tests/engine/math/MathTestSupport.h"

namespace {

using GeometryAllocationTest = MathTest;

// Fails the allocation whose number equals failAt (counting from 0).
struct Countdown {
    // Numbers run from 0 upwards, so a failAt of -1 matches none of them and switches the failures
    // off. Both are static because the allocator table holds plain functions without a context.
    static inline int32_t made = 0;
    static inline int32_t failAt = -1;
    // The number is compared before it is raised, so exactly one request fails: with failAt 2 it
    // is the third. Later requests succeed again, which lets a pass run on after the failure.
    static bool Fail() { return made++ == failAt; }
    static void* Alloc(size_t bytes) { return Fail() ? nullptr : std::malloc(bytes); }
    static void* Calloc(size_t count, size_t size) { return Fail() ? nullptr : std::calloc(count, size); }
    // As with the standard realloc, a failure leaves the old block valid and still owned by the
    // caller.
    static void* Realloc(void* block, size_t bytes) { return Fail() ? nullptr : std::realloc(block, bytes); }
    static void Free(void* block) { std::free(block); }
};

// An L-shaped hexagon and a textured, grouped quad over shared positions,
// and one vertex no corner uses.
Geometry* NewSample() {
    // Vertices 6 and 7 repeat the positions of 1 and 2, which gives the merging passes something
    // to join. Of the 11 vertices only the last, at 9, 9, 9, is unused.
    Geometry* g = NewDefaultGeometry();
    AddVertices(g, {{0, 0, 0},
                    {2, 0, 0},
                    {2, 1, 0},
                    {1, 1, 0},
                    {1, 2, 0},
                    {0, 2, 0},
                    {2, 0, 0},
                    {2, 1, 0},
                    {3, 0, 0},
                    {3, 1, 0},
                    {9, 9, 9}});
    AddTextureVertices(g, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    AddTexturedPolygon(g, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 2, 1});
    AddTexturedPolygon(g, {6, 8, 9, 7}, {0, 1, 2, 3});
    AddPolygonToGroup(g, "body", 0);
    AddPolygonToGroup(g, "body", 1);
    FindOrAddGeometryMaterial(g, "skin");
    return g;
}

std::vector<Vec3> VisibleCornerPositions(const Geometry* g) {
    std::vector<Vec3> out;
    for (int32_t p = 0; p < g->polygonCount; ++p) {
        const GeometryPolygon* q = GeometryPolygonAt(g, p);
        if (q->flags & kPolygonHidden) continue;
        // Positions are collected instead of indices, because a weld may renumber the vertices
        // without moving a corner.
        for (int32_t v : Corners(g, p)) out.push_back(g->vertices[v]);
    }
    return out;
}

TEST_F(GeometryAllocationTest, EveryPassSurvivesEveryFailure) {
    struct Pass {
        const char* label;
        // Runs the pass on mesh; true when it reported success.
        std::function<bool(Geometry*)> run;
    } passes[] = {
        {"weld",
         [](Geometry* g) {
             // The corners are compared whether or not the weld succeeded, so a failure halfway
             // must not move any. These vectors do not use the array allocator and leave its count
             // alone.
             const std::vector<Vec3> before = VisibleCornerPositions(g);
             const int32_t result = WeldGeometryVertices(g);
             const std::vector<Vec3> after = VisibleCornerPositions(g);
             EXPECT_EQ(before.size(), after.size());
             for (size_t k = 0; k < before.size() && k < after.size(); ++k)
                 EXPECT_TRUE(VecNear(before[k], after[k], 0.0f));
             return result == 0;
         }},
        {"near merge", [](Geometry* g) { return MergeCoincidentVerticesAll(g, nullptr, nullptr) == 0; }},
        {"extract",
         [](Geometry* g) {
             Geometry* part = ExtractGeometryGroup(g, "body", true);
             FreeGeometry(part);
             return part != nullptr;
         }},
        {"compact",
         [](Geometry* g) {
             CompactGeometry(g, true, true);
             // The pass returns no status, so success is read from the result: 11 vertices less
             // the unused one.
             return g->vertexCount == 10;
         }},
        {"merge",
         [](Geometry* g) {
             Geometry* inputs[2] = {g, g};
             Geometry* merged = nullptr;
             Vec3* perVertex = nullptr;
             Vec3* arrays[2] = {nullptr, nullptr};
             const int32_t result =
                 MergeGeometries(2, inputs, &merged, arrays, &perVertex, nullptr, nullptr, false, false);
             // A negative result and a missing mesh must go together; the caller may not get a
             // half-built one.
             EXPECT_EQ(result < 0, merged == nullptr);
             FreeGeometryWithMaterials(merged);
             if (perVertex) DynArray::Free(perVertex);
             return result == 0;
         }},
        {"triangulate",
         [](Geometry* g) {
             TriangulateGeometry(g, 3, nullptr);
             int32_t visible = 0;
             for (int32_t p = 0; p < g->polygonCount; ++p)
                 visible += !(GeometryPolygonAt(g, p)->flags & kPolygonHidden);
             // The hexagon gives 4 triangles and the quad 2. Hidden polygons are left out of the
             // count.
             return visible == 6;
         }},
        {"working copy",
         [](Geometry* g) {
             GeometryWorkingCopy* w = BuildGeometryWorkingCopy(g);
             FreeGeometryWorkingCopy(w);
             return w != nullptr;
         }},
    };
    const ArrayAllocator countdown{Countdown::Free, Countdown::Alloc, Countdown::Calloc, Countdown::Realloc};
    for (const Pass& pass : passes) {
        // Until the pass makes fewer allocations than the one set to fail.
        bool reached = true;
        for (int32_t failAt = 0; failAt < 500 && reached; ++failAt) {
            SCOPED_TRACE(std::string(pass.label) + ", failing allocation " + std::to_string(failAt));
            // The sample is built before the counting allocator goes in, so numbering starts with
            // the pass itself, and each round gets an undamaged mesh.
            MeshHolder g(NewSample());
            ArrayAllocator previous;
            SetArrayAllocator(&countdown, &previous);
            Countdown::made = 0;
            Countdown::failAt = failAt;
            const bool done = pass.run(g.get());
            // A pass that makes 3 requests uses the numbers 0 to 2. With failAt 3, made stops at
            // 3, nothing has failed, and the loop ends after this round.
            reached = Countdown::made > failAt;
            Countdown::failAt = -1;
            SetArrayAllocator(&previous, nullptr);
            // The flag has to be set exactly when a request was refused, so no failure goes
            // unreported. The pass's own success is only demanded in the round without one.
            EXPECT_EQ(OutOfMemoryFlag() != 0, reached);
            if (!reached) {
                EXPECT_TRUE(done);
            }
            // Left set, the flag would carry over and spoil the next round's check.
            OutOfMemoryFlag() = 0;
            // The mesh stays well-formed enough to validate.
            EXPECT_GE(ValidateGeometry(g.get()), 0);
        }
        // Catches a pass that still reaches the failing request when the limit of 500 rounds ends
        // the loop.
        EXPECT_FALSE(reached) << pass.label;
    }
}

}  // namespace
