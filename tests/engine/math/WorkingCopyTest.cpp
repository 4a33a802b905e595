#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/EdgeTable.h"
#include "engine/math/WorkingCopy.h"
#include "engine/port/DynArray.h"
#include "tests/engine/math/GeometryTestSupport.h"
#include "tests/engine/math/MathTestSupport.h"

namespace {

using WorkingCopyTest = MathTest;
using EdgeTableTest = MathTest;

class CopyHolder {
public:
    explicit CopyHolder(GeometryWorkingCopy* w) : w_(w) {}
    ~CopyHolder() { FreeGeometryWorkingCopy(w_); }
    GeometryWorkingCopy* get() const { return w_; }
    GeometryWorkingCopy* operator->() const { return w_; }

private:
    GeometryWorkingCopy* w_;
};

// The structural promises every working copy keeps: one chain in creation
// order, twins that point back at each other across the same edge, and
// edge records that agree with the half-edges.
void ExpectConsistent(const GeometryWorkingCopy* w) {
    const HalfEdge* h = w->halfEdges;
    const int32_t n = w->halfEdgeCount;
    ASSERT_EQ(DynArray::Count(h), n);
    for (int32_t i = 0; i < n; ++i) {
        SCOPED_TRACE("half-edge " + std::to_string(i));
        EXPECT_EQ(h[i].previous, i > 0 ? &h[i - 1] : nullptr);
        EXPECT_EQ(h[i].next, i + 1 < n ? &h[i + 1] : nullptr);
        if (h[i].twin < 0) {
            EXPECT_EQ(h[i].twinPointer, nullptr);
            continue;
        }
        ASSERT_LT(h[i].twin, n);
        EXPECT_EQ(h[i].twinPointer, &h[h[i].twin]);
        const HalfEdge& t = h[h[i].twin];
        EXPECT_EQ(t.twin, i);
        EXPECT_NE(t.polygon, h[i].polygon);
        EXPECT_EQ(std::minmax(t.from, t.to), std::minmax(h[i].from, h[i].to));
    }
    // Every edge record is in the lists of both its vertices.
    const EdgeTable& table = *w->edgeTable;
    for (int32_t e = 0; e < table.edges.Count(); ++e) {
        for (int32_t v : {table.edges[e].vertex1, table.edges[e].vertex2}) {
            bool found = false;
            for (int32_t node = table.vertexHeads[v]; node >= 0; node = table.nodes[node].next)
                found |= table.nodes[node].edge == e;
            EXPECT_TRUE(found) << "edge " << e << " missing at vertex " << v;
        }
    }
}

int32_t ListLength(const EdgeTable& table, int32_t v) {
    int32_t length = 0;
    for (int32_t node = table.vertexHeads[v]; node >= 0; node = table.nodes[node].next) ++length;
    return length;
}

TEST_F(WorkingCopyTest, SmallMeshes) {
    struct Case {
        const char* label;
        std::vector<std::vector<int32_t>> polygons;
        std::vector<uint8_t> kinds;
        int32_t halfEdges, edges, closedEdges;
    } cases[] = {
        {"single triangle", {{0, 1, 2}}, {kPolygonFace}, 3, 3, 0},
        {"two triangles sharing an edge", {{0, 1, 2}, {2, 1, 3}}, {kPolygonFace, kPolygonFace}, 6, 5, 1},
        // The shared edge's first half-edge is the very first of the mesh.
        {"shared first edge", {{0, 1, 2}, {1, 0, 3}}, {kPolygonFace, kPolygonFaceOutline}, 6, 5, 1},
        // Running the same way along an edge still pairs.
        {"same direction", {{0, 1, 2}, {0, 1, 3}}, {kPolygonFace, kPolygonFace}, 6, 5, 1},
        {"line of three corners", {{0, 1, 2}}, {kPolygonLine}, 2, 2, 0},
        {"points", {{0, 1, 2}}, {kPolygonPoints}, 0, 0, 0},
        // A third face on a closed edge opens a second record.
        {"three faces on one edge",
         {{0, 1, 2}, {1, 0, 3}, {0, 1, 3}},
         {kPolygonFace, kPolygonFace, kPolygonFace},
         9,
         6,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MeshHolder g(NewDefaultGeometry());
        AddVertices(g.get(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0.5f}});
        for (size_t p = 0; p < c.polygons.size(); ++p) {
            const std::vector<int32_t>& v = c.polygons[p];
            AddGeometryPolygon(g.get(), v.data(), static_cast<int32_t>(v.size()), nullptr, 0, c.kinds[p], nullptr, 0,
                               nullptr, 0);
        }
        CopyHolder w(BuildGeometryWorkingCopy(g.get()));
        ASSERT_NE(w.get(), nullptr);
        EXPECT_EQ(w->halfEdgeCount, c.halfEdges);
        ASSERT_EQ(w->edgeTable->edges.Count(), c.edges);
        int32_t closed = 0;
        for (int32_t e = 0; e < c.edges; ++e) closed += w->edgeTable->edges[e].otherFace >= 0;
        EXPECT_EQ(closed, c.closedEdges);
        int32_t twins = 0;
        for (int32_t i = 0; i < w->halfEdgeCount; ++i) twins += w->halfEdges[i].twin >= 0;
        EXPECT_EQ(twins, 2 * c.closedEdges);
        ExpectConsistent(w.get());
        // The half-edge pairs are released once the edges are built.
        EXPECT_EQ(w->edgeTable->halfEdgePairs.Count(), 0);
        EXPECT_EQ(w->edgeTable->faceWords.Count(), w->edgeTable->faceBound);
    }
}

TEST_F(WorkingCopyTest, FirstHalfEdgeTwin) {
    MeshHolder g(NewDefaultGeometry());
    AddVertices(g.get(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    AddPolygon(g.get(), {0, 1, 2});
    AddPolygon(g.get(), {1, 0, 3});
    CopyHolder w(BuildGeometryWorkingCopy(g.get()));
    ASSERT_NE(w.get(), nullptr);
    EXPECT_EQ(w->halfEdges[0].twin, 3);
    EXPECT_EQ(w->halfEdges[3].twin, 0);
    EXPECT_EQ(w->halfEdges[0].twinPointer, &w->halfEdges[3]);
    const EdgeRecord& shared = w->edgeTable->edges[0];
    EXPECT_EQ(shared.face, 0);
    EXPECT_EQ(shared.otherFace, 1);
    EXPECT_EQ(shared.vertex1, 0);
    EXPECT_EQ(shared.vertex2, 1);
    EXPECT_EQ(shared.flag, 0);
}

TEST_F(WorkingCopyTest, CubeIsClosed) {
    MeshHolder cube(NewCube());
    CopyHolder w(BuildGeometryWorkingCopy(cube.get()));
    ASSERT_NE(w.get(), nullptr);
    EXPECT_EQ(w->halfEdgeCount, 24);
    EXPECT_EQ(w->vertexCount, 8);
    ASSERT_EQ(w->edgeTable->edges.Count(), 12);
    for (int32_t e = 0; e < 12; ++e) EXPECT_GE(w->edgeTable->edges[e].otherFace, 0) << e;
    for (int32_t i = 0; i < 24; ++i) {
        EXPECT_GE(w->halfEdges[i].twin, 0) << i;
        // Consistently wound neighbours run the shared edge the other way.
        const HalfEdge& t = w->halfEdges[w->halfEdges[i].twin];
        EXPECT_EQ(t.from, w->halfEdges[i].to);
        EXPECT_EQ(t.to, w->halfEdges[i].from);
    }
    for (int32_t v = 0; v < 8; ++v) EXPECT_EQ(ListLength(*w->edgeTable, v), 3) << v;
    ExpectConsistent(w.get());
    // Outward normals; the cube sits in front of the eye at z = 1.1, so only
    // the top (z = 1) face points towards it.
    EXPECT_TRUE(VecNear(w->polygonNormals[1], Vec3{0, 0, 1}, 1e-6f));
    for (int32_t p = 0; p < 6; ++p)
        EXPECT_EQ(GeometryPolygonAt(cube.get(), p)->flags & kPolygonFacesAway, p == 1 ? 0u : kPolygonFacesAway) << p;
    EXPECT_EQ(cube->vertexNormalCount, 1);
    ASSERT_EQ(DynArray::Count(w->vertexNormals), 8);
    const float r3 = 1.0f / std::sqrt(3.0f);
    EXPECT_TRUE(VecNear(w->vertexNormals[6], Vec3{r3, r3, r3}, 1e-6f));
    // Positions, second positions, scratch.
    for (int32_t v = 0; v < 8; ++v) {
        EXPECT_TRUE(VecNear(w->positions[v], cube->vertices[v], 0.0f));
        EXPECT_TRUE(VecNear(w->secondPositions[v], cube->vertices[v], 0.0f));
        EXPECT_EQ(w->vertexWords[v], 0u);
    }
    ASSERT_EQ(DynArray::Count(w->polygonVectors), 6);
    ASSERT_EQ(DynArray::Count(w->polygonFacing), 6);
    ASSERT_EQ(DynArray::Count(w->polygonBytes), 6);
    for (int32_t p = 0; p < 6; ++p) EXPECT_EQ(w->polygonFacing[p] + w->polygonBytes[p], 0);
    EXPECT_EQ(w->reserved, nullptr);
    float low = 0, high = 0;
    GetWorkingCopyZRange(w.get(), &low, &high);
    EXPECT_EQ(low, 0.0f);
    EXPECT_EQ(high, 1.0f);
}

TEST_F(WorkingCopyTest, HighValenceFan) {
    // A cone: a centre joined to every corner of a 200-gon rim, and the rim
    // as one closing face. The centre's list holds 200 edges.
    const int32_t rim = 200;
    MeshHolder g(NewDefaultGeometry());
    AddVertices(g.get(), {{0, 0, 1}});
    for (int32_t i = 0; i < rim; ++i) {
        const double a = 2 * 3.14159265358979 * i / rim;
        AddVertices(g.get(), {Vec3{static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0}});
    }
    for (int32_t i = 0; i < rim; ++i) AddPolygon(g.get(), {0, 1 + i, 1 + (i + 1) % rim});
    std::vector<int32_t> base;
    for (int32_t i = rim; i >= 1; --i) base.push_back(i);
    AddGeometryPolygon(g.get(), base.data(), rim, nullptr, 0, kPolygonFace, nullptr, 0, nullptr, 0);

    CopyHolder w(BuildGeometryWorkingCopy(g.get()));
    ASSERT_NE(w.get(), nullptr);
    EXPECT_EQ(w->halfEdgeCount, 3 * rim + rim);
    const EdgeTable& table = *w->edgeTable;
    ASSERT_EQ(table.edges.Count(), 2 * rim);
    for (int32_t e = 0; e < table.edges.Count(); ++e) EXPECT_GE(table.edges[e].otherFace, 0) << e;
    EXPECT_EQ(ListLength(table, 0), rim);
    for (int32_t v = 1; v <= rim; ++v) EXPECT_EQ(ListLength(table, v), 3) << v;
    // The newest edge comes first in a list.
    EXPECT_EQ(table.nodes[table.vertexHeads[0]].edge, table.FindEdge(0, rim));
    EXPECT_EQ(table.edges[table.FindEdge(0, rim)].face, rim - 2);
    EXPECT_EQ(table.faceBound, rim + 1);
    ExpectConsistent(w.get());
}

TEST_F(WorkingCopyTest, VertexNormalsAreComputedOrCopied) {
    MeshHolder g(NewDefaultGeometry());
    AddVertices(g.get(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    AddPolygon(g.get(), {0, 1, 2});
    {
        CopyHolder w(BuildGeometryWorkingCopy(g.get()));
        ASSERT_EQ(DynArray::Count(w->vertexNormals), 3);
        EXPECT_TRUE(VecNear(w->vertexNormals[1], Vec3{0, 0, 1}, 1e-6f));
    }
    const Vec3 own[2] = {{1, 0, 0}, {0, 1, 0}};
    int16_t failed = 0;
    g->vertexNormals = static_cast<Vec3*>(DynArray::Append(g->vertexNormals, own, 2, &failed));
    g->vertexNormalCount = 3;
    CopyHolder w(BuildGeometryWorkingCopy(g.get()));
    ASSERT_EQ(DynArray::Count(w->vertexNormals), 3);
    EXPECT_TRUE(VecNear(w->vertexNormals[2], Vec3{0, 1, 0}, 0.0f));
    EXPECT_NE(w->vertexNormals, g->vertexNormals);
}

TEST_F(WorkingCopyTest, EmptyBadAndFailingMeshes) {
    MeshHolder empty(NewDefaultGeometry());
    {
        CopyHolder w(BuildGeometryWorkingCopy(empty.get()));
        ASSERT_NE(w.get(), nullptr);
        EXPECT_EQ(w->halfEdgeCount, 0);
        float low = 0, high = 0;
        GetWorkingCopyZRange(w.get(), &low, &high);
        EXPECT_EQ(low, 1000000.0f);
        EXPECT_EQ(high, -1000000.0f);
    }
    EXPECT_EQ(BuildGeometryWorkingCopy(nullptr), nullptr);
    FreeGeometryWorkingCopy(nullptr);

    // Corners outside the mesh give no half-edges instead of reads past the
    // vertex heads. Polygons 2 and 3 reuse the corners of polygon 0, so there
    // are more half-edges (9) than corners (6): the room is counted, and the
    // array does not move under the pointers while it is filled.
    MeshHolder g(NewDefaultGeometry());
    AddVertices(g.get(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    AddPolygon(g.get(), {0, 1, 2});
    AddPolygon(g.get(), {0, 9, 2});
    AddPolygon(g.get(), {0, 1, 2});
    AddPolygon(g.get(), {0, 1, 2});
    GeometryPolygonAt(g.get(), 2)->firstCorner = 0;
    GeometryPolygonAt(g.get(), 3)->firstCorner = 0;
    g->cornerVertexIndices = static_cast<int32_t*>(DynArray::Resize(g->cornerVertexIndices, 6));
    g->cornerNormalIndices = static_cast<int32_t*>(DynArray::Resize(g->cornerNormalIndices, 6));
    g->cornerCount = 6;
    {
        CopyHolder w(BuildGeometryWorkingCopy(g.get()));
        ASSERT_NE(w.get(), nullptr);
        EXPECT_EQ(w->halfEdgeCount, 9);
        EXPECT_EQ(w->edgeTable->edges.Count(), 6);
        ExpectConsistent(w.get());
    }

    OutOfMemoryFlag() = 1;
    EXPECT_EQ(BuildGeometryWorkingCopy(g.get()), nullptr);
    EXPECT_EQ(OutOfMemoryFlag(), 1);
}

TEST_F(WorkingCopyTest, AddHalfEdgeRelinksWhenTheArrayMoves) {
    MeshHolder g(NewDefaultGeometry());
    AddVertices(g.get(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    AddPolygon(g.get(), {0, 1, 2});
    AddPolygon(g.get(), {2, 1, 3});
    CopyHolder w(BuildGeometryWorkingCopy(g.get()));
    ASSERT_NE(w.get(), nullptr);
    for (int32_t i = 0; i < 100; ++i) ASSERT_TRUE(AddHalfEdge(w.get(), 3, 0, 7));
    EXPECT_EQ(w->halfEdgeCount, 106);
    EXPECT_EQ(w->halfEdges[105].from, 3);
    EXPECT_EQ(w->halfEdges[105].twin, -1);
    ExpectConsistent(w.get());
    EXPECT_FALSE(AddHalfEdge(nullptr, 0, 1, 0));
    OutOfMemoryFlag() = 1;
    EXPECT_FALSE(AddHalfEdge(w.get(), 0, 1, 0));
    EXPECT_EQ(w->halfEdgeCount, 106);
    OnGeometryNormalsDirty();
}

// Copies of one shape share one half-edge array whatever their positions;
// a copy about to change its half-edges gets its own, equal to the shared
// one until it changes, and the others keep theirs as they were.
TEST_F(WorkingCopyTest, CopiesOfOneShapeShareTheirHalfEdges) {
    auto strip = [](float lift, std::vector<std::vector<int32_t>> polygons) {
        Geometry* g = NewDefaultGeometry();
        AddVertices(g, {{0, 0, lift}, {1, 0, 0}, {0, 1, 0}, {1, 1, lift}, {2, 1, 0}});
        for (const std::vector<int32_t>& p : polygons)
            AddGeometryPolygon(g, p.data(), static_cast<int32_t>(p.size()), nullptr, 0, kPolygonFace, nullptr, 0,
                               nullptr, 0);
        return g;
    };
    MeshHolder g1(strip(0.0f, {{0, 1, 2}, {2, 1, 3}, {3, 1, 4}}));
    MeshHolder g2(strip(0.5f, {{0, 1, 2}, {2, 1, 3}, {3, 1, 4}}));
    MeshHolder other(strip(0.0f, {{0, 1, 2}, {2, 1, 3}, {3, 4, 1}}));
    CopyHolder a(BuildGeometryWorkingCopy(g1.get()));
    CopyHolder b(BuildGeometryWorkingCopy(g2.get()));
    CopyHolder c(BuildGeometryWorkingCopy(other.get()));
    ASSERT_TRUE(a.get() && b.get() && c.get());
    EXPECT_EQ(a->halfEdges, b->halfEdges);
    EXPECT_EQ(HalfEdgeHolders(a.get()), 2);
    EXPECT_NE(c->halfEdges, a->halfEdges);  // one corner order differs
    EXPECT_EQ(HalfEdgeHolders(c.get()), 1);
    // The positions stay each copy's own.
    EXPECT_EQ(a->positions[0].z, 0.0f);
    EXPECT_EQ(b->positions[0].z, 0.5f);

    const std::vector<HalfEdge> before(a->halfEdges, a->halfEdges + a->halfEdgeCount);
    auto same = [](const HalfEdge& x, const HalfEdge& y) {
        return x.from == y.from && x.to == y.to && x.polygon == y.polygon && x.twin == y.twin && x.flags == y.flags;
    };
    ASSERT_TRUE(MakeHalfEdgesPrivate(b.get()));
    ASSERT_NE(b->halfEdges, a->halfEdges);
    EXPECT_EQ(HalfEdgeHolders(a.get()), 1);
    EXPECT_EQ(HalfEdgeHolders(b.get()), 1);
    ExpectConsistent(b.get());  // pointers name b's own array
    for (int32_t i = 0; i < b->halfEdgeCount; ++i) EXPECT_TRUE(same(b->halfEdges[i], before[static_cast<size_t>(i)]));
    b->halfEdges[2].flags = kHalfEdgeOutline;
    ASSERT_TRUE(AddHalfEdge(b.get(), 4, 0, 2));
    EXPECT_EQ(a->halfEdgeCount, static_cast<int32_t>(before.size()));
    for (int32_t i = 0; i < a->halfEdgeCount; ++i) EXPECT_TRUE(same(a->halfEdges[i], before[static_cast<size_t>(i)]));
    ExpectConsistent(a.get());

    // A new copy takes a's array, never b's changed one; b, now alone,
    // keeps its array when made private again.
    CopyHolder d(BuildGeometryWorkingCopy(g2.get()));
    ASSERT_NE(d.get(), nullptr);
    EXPECT_EQ(d->halfEdges, a->halfEdges);
    EXPECT_EQ(HalfEdgeHolders(a.get()), 2);
    HalfEdge* const own = b->halfEdges;
    ASSERT_TRUE(MakeHalfEdgesPrivate(b.get()));
    EXPECT_EQ(b->halfEdges, own);
}

// Freeing copies in any order leaves the others whole, and a copy changed
// while it held its array alone is never given to a later copy.
TEST_F(WorkingCopyTest, SharedHalfEdgesOutliveTheirFirstHolder) {
    MeshHolder cube(NewCube());
    GeometryWorkingCopy* first = BuildGeometryWorkingCopy(cube.get());
    CopyHolder second(BuildGeometryWorkingCopy(cube.get()));
    ASSERT_TRUE(first && second.get());
    ASSERT_EQ(first->halfEdges, second->halfEdges);
    FreeGeometryWorkingCopy(first);
    EXPECT_EQ(HalfEdgeHolders(second.get()), 1);
    ExpectConsistent(second.get());

    ASSERT_TRUE(MakeHalfEdgesPrivate(second.get()));
    for (int32_t i = 0; i < second->halfEdgeCount; ++i) second->halfEdges[i].flags = kHalfEdgeOutline;
    CopyHolder third(BuildGeometryWorkingCopy(cube.get()));
    ASSERT_NE(third.get(), nullptr);
    EXPECT_NE(third->halfEdges, second->halfEdges);
    for (int32_t i = 0; i < third->halfEdgeCount; ++i) EXPECT_EQ(third->halfEdges[i].flags, 0u);
    ExpectConsistent(third.get());
    EXPECT_TRUE(MakeHalfEdgesPrivate(nullptr));
    EXPECT_EQ(HalfEdgeHolders(nullptr), 0);
}

TEST_F(EdgeTableTest, InitAddFindAndCompact) {
    EdgeTable table;
    ASSERT_TRUE(table.Init(4));
    EXPECT_EQ(table.vertexCount, 4);
    EXPECT_EQ(table.vertexHeads.Count(), 4);
    EXPECT_EQ(table.faceWords.Count(), 4);
    EXPECT_EQ(table.nodes.Capacity(), 4);
    for (int32_t v = 0; v < 4; ++v) EXPECT_EQ(table.vertexHeads[v], -1);
    EXPECT_EQ(table.mode, 2);
    EXPECT_EQ(table.cornerOrder[7], 7);
    EXPECT_EQ(table.scale.y, 1.0f);

    ASSERT_TRUE(table.AddFaceEdge(0, 1, 0, 10));
    ASSERT_TRUE(table.AddFaceEdge(1, 2, 0, 11));
    ASSERT_TRUE(table.AddFaceEdge(2, 1, 5, 12));  // closes (1, 2)
    ASSERT_TRUE(table.AddEdge(2, 3, 1));
    EXPECT_EQ(table.edges.Count(), 3);
    EXPECT_EQ(table.halfEdgePairs.Count(), 3);
    EXPECT_EQ(table.halfEdgePairs[1].first, 11);
    EXPECT_EQ(table.halfEdgePairs[1].second, 12);
    EXPECT_EQ(table.halfEdgePairs[2].first, -1);
    EXPECT_EQ(table.faceBound, 6);

    struct Find {
        int32_t v1, v2, edge, open;
    } finds[] = {{0, 1, 0, 0}, {1, 0, 0, 0},   {2, 1, 1, -1},   {1, 2, 1, -1},
                 {3, 2, 2, 2}, {0, 3, -1, -1}, {-1, 0, -1, -1}, {9, 0, -1, -1}};
    for (const Find& f : finds) {
        SCOPED_TRACE(std::to_string(f.v1) + "-" + std::to_string(f.v2));
        EXPECT_EQ(table.FindEdge(f.v1, f.v2), f.edge);
        EXPECT_EQ(EdgeTable::FindOpenEdge(table.edges, table.vertexHeads, table.nodes, f.v1, f.v2), f.open);
    }
    EXPECT_FALSE(table.AddFaceEdge(0, 4, 0, 13));  // vertex outside the table
    EXPECT_FALSE(table.AddFaceEdge(-1, 0, 0, 13));

    ASSERT_TRUE(table.Compact());
    EXPECT_EQ(table.faceWords.Count(), 6);
    EXPECT_EQ(table.nodes.Capacity(), table.nodes.Count());
    EXPECT_EQ(table.edges.Capacity(), 3);
    EXPECT_EQ(table.halfEdgePairs.Count(), 0);
    EXPECT_EQ(table.halfEdgePairs.Capacity(), 0);
    EXPECT_EQ(table.extra.Count(), 0);
    // Finding still works on the compacted table.
    EXPECT_EQ(table.FindEdge(3, 2), 2);
}

TEST_F(EdgeTableTest, StaticLinkAndAppend) {
    EdgeTable table;
    ASSERT_TRUE(table.Init(3));
    ASSERT_TRUE(EdgeTable::AppendEdge(table.edges, table.vertexHeads, table.nodes, 0, 2, 4));
    ASSERT_TRUE(EdgeTable::LinkEdge(table.vertexHeads, table.nodes, 1, 2, 0));
    EXPECT_EQ(table.nodes.Count(), 4);
    EXPECT_EQ(ListLength(table, 2), 2);
    EXPECT_EQ(table.nodes[table.vertexHeads[2]].edge, 0);
    EXPECT_FALSE(EdgeTable::LinkEdge(table.vertexHeads, table.nodes, 1, 3, 0));
    EXPECT_TRUE(table.AppendNode(EdgeNode{7, -1}));
    EXPECT_EQ(table.nodes[table.nodes.Count() - 1].edge, 7);
}

// The edge lookup as a walk of newest-first vertex lists, kept apart from the
// table: the reference for the table's indexed lookup.
struct ReferenceEdges {
    std::vector<EdgeRecord> edges;
    std::vector<std::vector<int32_t>> lists;  // per vertex, newest edge first

    explicit ReferenceEdges(int32_t vertices) : lists(static_cast<size_t>(vertices)) {}
    void Add(int32_t a, int32_t b, int32_t face) {
        for (int32_t e : lists[static_cast<size_t>(a)]) {
            EdgeRecord& edge = edges[static_cast<size_t>(e)];
            if (edge.otherFace == -1 && (edge.vertex1 == b || edge.vertex2 == b)) {
                edge.otherFace = face;
                return;
            }
        }
        const int32_t e = static_cast<int32_t>(edges.size());
        edges.push_back(EdgeRecord{face, -1, a, b, 0});
        for (int32_t v : {a, b}) {
            auto& list = lists[static_cast<size_t>(v)];
            list.insert(list.begin(), e);
        }
    }
};

TEST_F(EdgeTableTest, IndexedLookupMatchesTheListWalk) {
    // Few vertices and many edges, self-loops included, so that pairs open
    // and close again and again; a fixed linear congruential sequence.
    for (int32_t vertices : {1, 2, 3, 5, 40}) {
        SCOPED_TRACE("vertices " + std::to_string(vertices));
        EdgeTable table;
        ASSERT_TRUE(table.Init(vertices));
        ReferenceEdges reference(vertices);
        uint32_t state = 12345;
        auto next = [&state](int32_t n) {
            state = state * 1103515245u + 12345u;
            return static_cast<int32_t>((state >> 8) % static_cast<uint32_t>(n));
        };
        for (int32_t k = 0; k < 3000; ++k) {
            const int32_t a = next(vertices), b = next(4) == 0 ? a : next(vertices);
            ASSERT_TRUE(table.AddFaceEdge(a, b, k, k));
            reference.Add(a, b, k);
        }
        ASSERT_EQ(table.edges.Count(), static_cast<int32_t>(reference.edges.size()));
        for (int32_t e = 0; e < table.edges.Count(); ++e) {
            const EdgeRecord& got = table.edges[e];
            const EdgeRecord& want = reference.edges[static_cast<size_t>(e)];
            ASSERT_EQ(got.face, want.face) << e;
            ASSERT_EQ(got.otherFace, want.otherFace) << e;
            ASSERT_EQ(got.vertex1, want.vertex1) << e;
            ASSERT_EQ(got.vertex2, want.vertex2) << e;
            EXPECT_EQ(table.halfEdgePairs[e].first, want.face);
            EXPECT_EQ(table.halfEdgePairs[e].second, want.otherFace);
        }
        // Adds after Compact walk the lists and still agree.
        ASSERT_TRUE(table.Compact());
        for (int32_t k = 3000; k < 3100; ++k) {
            const int32_t a = next(vertices), b = next(vertices);
            ASSERT_TRUE(table.AddEdge(a, b, k));
            reference.Add(a, b, k);
        }
        ASSERT_EQ(table.edges.Count(), static_cast<int32_t>(reference.edges.size()));
        for (int32_t e = 0; e < table.edges.Count(); ++e)
            ASSERT_EQ(table.edges[e].otherFace, reference.edges[static_cast<size_t>(e)].otherFace) << e;
    }
}

TEST_F(WorkingCopyTest, DegenerateMeshesOfManySharedEdges) {
    // Many polygons over the same few vertices: every edge is made and
    // closed again and again. Such meshes must build in time linear in their
    // corners (bench_geometry measures it); here the results are checked.
    struct Case {
        const char* label;
        std::vector<int32_t> corners;
        int32_t copies;
        int32_t edges;  // expected edge records
    } cases[] = {
        // Pairs of copies share their three edges.
        {"50,000 copies of one triangle", {0, 1, 2}, 50000, 3 * 25000},
        {"an odd number of copies", {0, 1, 2}, 7, 3 * 4},
        // (0 1 0 2): edges (0 1), (1 0) closes it, (0 2), (2 0) closes it.
        {"a face running back over its edges", {0, 1, 0, 2}, 1000, 2 * 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MeshHolder g(NewDefaultGeometry());
        AddVertices(g.get(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        const int32_t n = static_cast<int32_t>(c.corners.size());
        for (int32_t k = 0; k < c.copies; ++k)
            ASSERT_EQ(AddGeometryPolygon(g.get(), c.corners.data(), n, nullptr, 0, kPolygonFace, nullptr, 0, nullptr, 0),
                      1);
        CopyHolder w(BuildGeometryWorkingCopy(g.get()));
        ASSERT_NE(w.get(), nullptr);
        EXPECT_EQ(w->halfEdgeCount, n * c.copies);
        EXPECT_EQ(w->edgeTable->edges.Count(), c.edges);
        // Twins point back at each other across the same edge (a face that
        // runs back over its own edge is its own neighbour there).
        const HalfEdge* h = w->halfEdges;
        int32_t paired = 0;
        for (int32_t i = 0; i < w->halfEdgeCount; ++i) {
            if (h[i].twin < 0) continue;
            ++paired;
            ASSERT_EQ(h[h[i].twin].twin, i);
            ASSERT_EQ(std::minmax(h[h[i].twin].from, h[h[i].twin].to), std::minmax(h[i].from, h[i].to)) << i;
        }
        EXPECT_EQ(paired, 2 * (w->halfEdgeCount - c.edges));
    }
}

}  // namespace
