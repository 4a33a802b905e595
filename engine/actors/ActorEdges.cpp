// The outline edge flags: the mark bit of every edge of a working copy's
// outline list, from the facing of the polygons on its two sides or from
// the copy's mark table.
#include "engine/actors/ActorEdges.h"

#include "engine/actors/Actor.h"
#include "engine/math/Geometry.h"
#include "engine/port/DynArray.h"

OutlineEdgeList OutlineEdgesOf(GeometryWorkingCopy* copy) {
    OutlineEdgeList list;
    if (!copy || !copy->halfEdges || copy->halfEdgeCount <= 0) return list;
    // The edges get their marks written: they must be the copy's own.
    if (!MakeHalfEdgesPrivate(copy)) return list;
    list.firstEdge = copy->halfEdges;
    list.edgeCount = copy->halfEdgeCount;
    list.polygonMarks = copy->polygonFacing;
    list.markCount = copy->polygonFacing ? DynArray::Count(copy->polygonFacing) : 0;
    return list;
}

namespace {

enum class EdgeRule { kTable, kNeighbour, kFacing, kClear };

struct EdgeSides {
    const Geometry* geometry;
    const OutlineEdgeList& list;

    bool HasPolygon(int32_t polygon) const { return polygon >= 0 && polygon < geometry->polygonCount; }
    bool Marked(int32_t polygon) const { return polygon < list.markCount && list.polygonMarks[polygon] != 0; }
    bool FacesAway(int32_t polygon) const {
        return (GeometryPolygonAt(geometry, polygon)->flags & kPolygonFacesAway) != 0;
    }
};

// The mark an edge gets under rule.
bool RuleMark(EdgeRule rule, const EdgeSides& sides, const OutlineEdge& edge) {
    const OutlineEdge* opposite = edge.twinPointer;
    // An opposite edge of a polygon the mesh does not have counts as none.
    if (opposite && !sides.HasPolygon(opposite->polygon)) opposite = nullptr;
    switch (rule) {
        case EdgeRule::kClear: return false;
        case EdgeRule::kTable: return sides.Marked(edge.polygon);
        case EdgeRule::kNeighbour: return sides.Marked(edge.polygon) || (opposite && !sides.Marked(opposite->polygon));
        case EdgeRule::kFacing:
            if (sides.FacesAway(edge.polygon)) return true;
            if (!opposite) return GeometryPolygonAt(sides.geometry, edge.polygon)->kind != kPolygonLine;
            return !sides.FacesAway(opposite->polygon);
    }
    return false;
}

// Walks the chain from its first edge, at most as many steps as the copy
// has edges. Edges of points keep their mark except when clearing; edges of
// polygons the mesh does not have keep theirs always.
void ApplyEdgeRule(EdgeRule rule, const Geometry* geometry, GeometryWorkingCopy* copy) {
    const OutlineEdgeList list = OutlineEdgesOf(copy);
    if (!geometry || !list.firstEdge) return;
    const EdgeSides sides{geometry, list};
    int32_t steps = 0;
    for (OutlineEdge* edge = list.firstEdge; edge && steps < list.edgeCount; edge = edge->next, ++steps) {
        if (!sides.HasPolygon(edge->polygon)) continue;
        if (rule != EdgeRule::kClear && GeometryPolygonAt(geometry, edge->polygon)->kind == kPolygonPoints) continue;
        const bool mark = RuleMark(rule, sides, *edge);
        edge->flags = mark ? edge->flags | kHalfEdgeOutline : edge->flags & ~kHalfEdgeOutline;
    }
}

}  // namespace

void Actor::FlagEdgesByTable(const Geometry* drawn, GeometryWorkingCopy* copy) {
    ApplyEdgeRule(EdgeRule::kTable, drawn, copy);
}

void Actor::FlagEdgesByNeighbour(const Geometry* drawn, GeometryWorkingCopy* copy) {
    ApplyEdgeRule(EdgeRule::kNeighbour, drawn, copy);
}

void Actor::FlagEdgesByFacing(const Geometry* drawn, GeometryWorkingCopy* copy) {
    ApplyEdgeRule(EdgeRule::kFacing, drawn, copy);
}

void Actor::ClearEdgeFlags(const Geometry* drawn, GeometryWorkingCopy* copy) {
    ApplyEdgeRule(EdgeRule::kClear, drawn, copy);
}
