#include "engine/actors/ActorEdges.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/actors/Actor.h"
#include "engine/math/Geometry.h"
#include "engine/math/WorkingCopy.h"
#include "tests/engine/actors/ActorMeshTestSupport.h"

namespace {

// Two triangles A {0, 1, 2} and B {0, 2, 3} sharing the edge 0-2, a line L
// {4, 5} and a point P {4}, with the copy's half-edges (the point's added
// by hand, as the copy has none for points).
struct EdgeMesh {
    EdgeMesh() {
        geometry = MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}},
                            {{0, 1, 2}, {0, 2, 3}, {4, 5}});
        const int32_t point = 4;
        AddGeometryPolygon(geometry, &point, 1, nullptr, 0, kPolygonPoints, nullptr, 0, nullptr, 0);
        copy = BuildGeometryWorkingCopy(geometry);
        AddHalfEdge(copy, 4, 4, kP);
    }
    ~EdgeMesh() {
        FreeGeometryWorkingCopy(copy);
        FreeGeometry(geometry);
    }
    OutlineEdge* Edge(int32_t from, int32_t to, int32_t polygon) const {
        for (OutlineEdge* e = copy->halfEdges; e; e = e->next)
            if (e->from == from && e->to == to && e->polygon == polygon) return e;
        return nullptr;
    }
    void SetFacing(int32_t polygon, bool away) {
        GeometryPolygon* p = GeometryPolygonAt(geometry, polygon);
        p->flags = away ? p->flags | kPolygonFacesAway : p->flags & ~kPolygonFacesAway;
    }
    static constexpr int32_t kA = 0, kB = 1, kL = 2, kP = 3;
    Geometry* geometry = nullptr;
    GeometryWorkingCopy* copy = nullptr;
};

using EdgeOperation = void (Actor::*)(const Geometry*, GeometryWorkingCopy*);

struct EdgeCase {
    const char* name;
    EdgeOperation operation;
    bool awayA, awayB;     // facing flags of the two triangles
    uint8_t markA, markB;  // their mark bytes
    uint32_t before;       // every edge's flags beforehand
    // Expected mark of A's border edge 0-1, A's shared edge 2-0, B's shared
    // edge 0-2, the line's edge and the point's edge.
    bool border, sharedA, sharedB, line, point;
};

class ActorEdgesTest : public ActorModelTest {};

TEST_F(ActorEdgesTest, EdgeMarksFollowFacingAndMarks) {
    const EdgeCase cases[] = {
        // By facing: a border edge of a front face is marked, a line's is
        // not; a front edge is marked when the opposite faces the viewer.
        {"facing all front", &Actor::FlagEdgesByFacing, false, false, 0, 0, 0, true, true, true, false, false},
        {"facing B away", &Actor::FlagEdgesByFacing, false, true, 0, 0, 0, true, false, true, false, false},
        {"facing A away", &Actor::FlagEdgesByFacing, true, false, 0, 0, 0, true, true, false, false, false},
        // Points keep their mark.
        {"facing keeps point", &Actor::FlagEdgesByFacing, false, false, 0, 0, 0x3, true, true, true, false, true},
        // By neighbour: two unmarked polygons mark; unmarked beside marked
        // does not; a border of an unmarked polygon does not.
        {"neighbour none marked", &Actor::FlagEdgesByNeighbour, false, false, 0, 0, 0, false, true, true, false, false},
        {"neighbour B marked", &Actor::FlagEdgesByNeighbour, false, false, 0, 1, 0x1, false, false, true, false, true},
        {"neighbour A marked", &Actor::FlagEdgesByNeighbour, false, false, 2, 0, 0, true, true, false, false, false},
        // By table.
        {"table", &Actor::FlagEdgesByTable, false, false, 1, 0, 0x1, true, true, false, false, true},
        // Clearing clears points too and keeps the other bits.
        {"clear", &Actor::ClearEdgeFlags, true, true, 1, 1, 0x5, false, false, false, false, false},
    };
    Actor* actor = NewActor("part");
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EdgeMesh mesh;
        ASSERT_NE(mesh.copy, nullptr);
        mesh.SetFacing(EdgeMesh::kA, c.awayA);
        mesh.SetFacing(EdgeMesh::kB, c.awayB);
        mesh.copy->polygonFacing[EdgeMesh::kA] = c.markA;
        mesh.copy->polygonFacing[EdgeMesh::kB] = c.markB;
        for (int32_t i = 0; i < mesh.copy->halfEdgeCount; ++i) mesh.copy->halfEdges[i].flags = c.before;
        (actor->*c.operation)(mesh.geometry, mesh.copy);
        const OutlineEdge* edges[] = {mesh.Edge(0, 1, EdgeMesh::kA), mesh.Edge(2, 0, EdgeMesh::kA),
                                      mesh.Edge(0, 2, EdgeMesh::kB), mesh.Edge(4, 5, EdgeMesh::kL),
                                      mesh.Edge(4, 4, EdgeMesh::kP)};
        const bool expected[] = {c.border, c.sharedA, c.sharedB, c.line, c.point};
        for (int32_t i = 0; i < 5; ++i) {
            ASSERT_NE(edges[i], nullptr);
            EXPECT_EQ((edges[i]->flags & kHalfEdgeOutline) != 0, expected[i]) << "edge " << i;
            EXPECT_EQ(edges[i]->flags & ~kHalfEdgeOutline, c.before & ~kHalfEdgeOutline) << "edge " << i;
        }
    }
}

TEST_F(ActorEdgesTest, EmptyListsAndMissingPartsChangeNothing) {
    Actor* actor = NewActor("part");
    EdgeMesh mesh;
    GeometryWorkingCopy empty;
    for (EdgeOperation op :
         {&Actor::FlagEdgesByTable, &Actor::FlagEdgesByNeighbour, &Actor::FlagEdgesByFacing, &Actor::ClearEdgeFlags}) {
        (actor->*op)(mesh.geometry, &empty);
        (actor->*op)(mesh.geometry, nullptr);
        (actor->*op)(nullptr, mesh.copy);
    }
    for (int32_t i = 0; i < mesh.copy->halfEdgeCount; ++i) EXPECT_EQ(mesh.copy->halfEdges[i].flags, 0u);
    // An edge naming a polygon the mesh lacks keeps its mark.
    mesh.copy->halfEdges[0].polygon = 99;
    mesh.copy->halfEdges[0].flags = kHalfEdgeOutline;
    actor->ClearEdgeFlags(mesh.geometry, mesh.copy);
    EXPECT_EQ(mesh.copy->halfEdges[0].flags, kHalfEdgeOutline);
    const OutlineEdgeList list = OutlineEdgesOf(mesh.copy);
    EXPECT_EQ(list.firstEdge, mesh.copy->halfEdges);
    EXPECT_EQ(list.polygonMarks, mesh.copy->polygonFacing);
    EXPECT_EQ(list.edgeCount, mesh.copy->halfEdgeCount);
    EXPECT_EQ(OutlineEdgesOf(&empty).firstEdge, nullptr);
}

// Two props of one mesh shape share their half-edges; marking the outline
// of one gives it half-edges of its own and leaves the other's unmarked.
TEST_F(ActorEdgesTest, PropsOfOneShapeShareHalfEdgesUntilOneIsMarked) {
    Actor* a = NewActor("a", kPropCode);
    Actor* b = NewActor("b", kPropCode);
    ASSERT_EQ(a->SetGeometry(MakeSquare(0, 0), nullptr, false), 0);
    ASSERT_EQ(b->SetGeometry(MakeSquare(3, 1), nullptr, false), 0);
    ASSERT_EQ(a->MakeWorkingCopies(), 1);
    ASSERT_EQ(b->MakeWorkingCopies(), 1);
    ASSERT_TRUE(a->meshCopy && b->meshCopy);
    const HalfEdge* shared = b->meshCopy->halfEdges;
    EXPECT_EQ(a->meshCopy->halfEdges, shared);
    // The props' tracking boxes may be of the same shape and hold it too.
    const int32_t holders = HalfEdgeHolders(b->meshCopy);
    EXPECT_GE(holders, 2);

    a->FlagEdgesByFacing(a->geometry, a->meshCopy);
    EXPECT_NE(a->meshCopy->halfEdges, shared);
    EXPECT_EQ(b->meshCopy->halfEdges, shared);
    EXPECT_EQ(HalfEdgeHolders(b->meshCopy), holders - 1);
    ASSERT_EQ(a->meshCopy->halfEdgeCount, 4);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(a->meshCopy->halfEdges[i].flags, kHalfEdgeOutline);  // a lone front face: all border
        EXPECT_EQ(b->meshCopy->halfEdges[i].flags, 0u);
        EXPECT_EQ(a->meshCopy->halfEdges[i].next, i < 3 ? &a->meshCopy->halfEdges[i + 1] : nullptr);
    }
}

}  // namespace
