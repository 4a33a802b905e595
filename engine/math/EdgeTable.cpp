#include "engine/math/EdgeTable.h"

namespace {

bool ValidVertex(const EdgeTableArray<int32_t>& heads, int32_t v) { return v >= 0 && v < heads.Count(); }

bool Joins(const EdgeRecord& e, int32_t v) { return e.vertex1 == v || e.vertex2 == v; }

}  // namespace

bool EdgeTable::Init(int32_t count) {
    if (count < 0) count = 0;
    bool ok = vertexHeads.SetCount(count);
    ok = nodes.SetCapacity(count) && ok;
    faceWords.SetGrowStep(count);
    edges.SetGrowStep(count);
    vertexHeads.SetGrowStep(count);
    nodes.SetGrowStep(count);
    halfEdgePairs.SetGrowStep(count);

    halfEdgePairs.SetCount(0);
    edges.SetCount(0);
    for (int32_t v = 0; v < vertexHeads.Count(); ++v) vertexHeads[v] = -1;

    if (faceWords.SetCount(count))
        for (int32_t f = 0; f < count; ++f) faceWords[f] = 0;
    nodes.SetCount(0);
    vertexCount = count;
    faceBound = 0;
    return ok;
}

bool EdgeTable::AppendNode(const EdgeNode& node) { return nodes.Append(node); }

int32_t EdgeTable::FindOpenEdge(const EdgeTableArray<EdgeRecord>& edges, const EdgeTableArray<int32_t>& heads,
                                const EdgeTableArray<EdgeNode>& nodes, int32_t v1, int32_t v2) {
    if (!ValidVertex(heads, v1)) return -1;
    for (int32_t n = heads[v1]; n >= 0 && n < nodes.Count(); n = nodes[n].next) {
        const int32_t e = nodes[n].edge;
        if (e >= 0 && e < edges.Count() && edges[e].otherFace == -1 && Joins(edges[e], v2)) return e;
    }
    return -1;
}

int32_t EdgeTable::FindEdge(int32_t v1, int32_t v2) const {
    if (!ValidVertex(vertexHeads, v1)) return -1;
    for (int32_t n = vertexHeads[v1]; n >= 0 && n < nodes.Count(); n = nodes[n].next) {
        const int32_t e = nodes[n].edge;
        if (e >= 0 && e < edges.Count() && Joins(edges[e], v2)) return e;
    }
    return -1;
}

bool EdgeTable::LinkEdge(EdgeTableArray<int32_t>& heads, EdgeTableArray<EdgeNode>& nodes, int32_t v1, int32_t v2,
                         int32_t edge) {
    if (!ValidVertex(heads, v1) || !ValidVertex(heads, v2)) return false;
    if (!nodes.Append(EdgeNode{edge, heads[v1]})) return false;
    heads[v1] = nodes.Count() - 1;
    if (!nodes.Append(EdgeNode{edge, heads[v2]})) return false;
    heads[v2] = nodes.Count() - 1;
    return true;
}

bool EdgeTable::AppendEdge(EdgeTableArray<EdgeRecord>& edges, EdgeTableArray<int32_t>& heads,
                           EdgeTableArray<EdgeNode>& nodes, int32_t v1, int32_t v2, int32_t face) {
    if (!ValidVertex(heads, v1) || !ValidVertex(heads, v2)) return false;
    if (!edges.Append(EdgeRecord{face, -1, v1, v2, 0})) return false;
    return LinkEdge(heads, nodes, v1, v2, edges.Count() - 1);
}

bool EdgeTable::AddEdgeWithHalfEdge(int32_t a, int32_t b, int32_t face, int32_t h) {
    if (!ValidVertex(vertexHeads, a) || !ValidVertex(vertexHeads, b)) return false;
    if (face + 1 > faceBound) faceBound = face + 1;
    const int32_t open = FindOpenEdge(edges, vertexHeads, nodes, a, b);
    if (open >= 0) {
        edges[open].otherFace = face;
        if (open < halfEdgePairs.Count()) halfEdgePairs[open].second = h;
        return true;
    }
    // Keep the pairs parallel to the edges before the new one goes in.
    while (halfEdgePairs.Count() < edges.Count())
        if (!halfEdgePairs.Append(HalfEdgePair{})) return false;
    if (!AppendEdge(edges, vertexHeads, nodes, a, b, face)) return false;
    return halfEdgePairs.Append(HalfEdgePair{h, -1});
}

bool EdgeTable::AddFaceEdge(int32_t a, int32_t b, int32_t face, int32_t h) {
    return AddEdgeWithHalfEdge(a, b, face, h);
}

bool EdgeTable::AddEdge(int32_t a, int32_t b, int32_t face) { return AddEdgeWithHalfEdge(a, b, face, -1); }

bool EdgeTable::Compact() {
    if (!faceWords.SetCount(faceBound)) return false;
    if (!nodes.SetCapacity(nodes.Count())) return false;
    if (!edges.SetCapacity(edges.Count())) return false;
    if (!vertexHeads.SetCapacity(vertexHeads.Count())) return false;
    if (!faceWords.SetCapacity(faceWords.Count())) return false;
    halfEdgePairs.Release();
    return true;
}
