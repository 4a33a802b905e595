/*
 * Collects the edges of a mesh face by face: the first face to name a vertex pair creates an open
 * edge, the next one closes it by filling otherFace. Edges hang on per-vertex lists threaded
 * through nodes, newest first. A second structure, a hash of vertex pairs plus lists for edges
 * from a vertex to itself, answers the same search faster, and is used only while its recorded
 * counts match the arrays. Init comes first, Reserve is optional, and Compact ends the building by
 * dropping the half-edge pairs and the hash.
 */
#include "engine/math/EdgeTable.h"

#include <cstdint>

namespace {

bool ValidVertex(const EdgeTableArray<int32_t>& heads, int32_t v) { return v >= 0 && v < heads.Count(); }

bool Joins(const EdgeRecord& e, int32_t v) { return e.vertex1 == v || e.vertex2 == v; }

constexpr int32_t kFirstIndexSlots = 16;
constexpr int32_t kMaxIndexSlots = 1 << 30;

// The mask works as a remainder only because the slot count is a power of two. Callers order the
// two vertices first, so both directions of an edge land on the same slot.
uint32_t SlotHash(int32_t low, int32_t high, int32_t slots) {
    const uint64_t key = (uint64_t{static_cast<uint32_t>(low)} << 32) | static_cast<uint32_t>(high);
    const uint64_t mixed = key * 0x9E3779B97F4A7C15ull;
    return static_cast<uint32_t>(mixed >> 32) & static_cast<uint32_t>(slots - 1);
}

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

    ReleaseIndex();
    // When there is no room for these heads the index just stays off and searches walk the vertex
    // lists; the returned result does not report it.
    indexed_ = openHeads_.SetCount(count);
    if (indexed_)
        for (int32_t v = 0; v < count; ++v) openHeads_[v] = -1;
    return ok;
}

bool EdgeTable::Reserve(int32_t edgeCount) {
    if (edgeCount <= 0) return true;
    // Each edge takes two nodes, so twice the edge count has to fit in an int32.
    if (edgeCount > INT32_MAX / 2) return false;
    bool ok = edgeCount <= edges.Capacity() || edges.SetCapacity(edgeCount);
    ok = ok && (edgeCount <= halfEdgePairs.Capacity() || halfEdgePairs.SetCapacity(edgeCount));
    ok = ok && (2 * edgeCount <= nodes.Capacity() || nodes.SetCapacity(2 * edgeCount));
    // Only an empty index may be resized here, since its slots are thrown away. For 100 edges the
    // slots go 16, 32, 64, 128.
    if (ok && indexed_ && indexUsed_ == 0) {
        // Slots for edgeCount / 2 pairs (two faces share most edges), so the
        // index is seldom filled again as it grows. Without the room it
        // grows from nothing as before.
        int32_t slots = kFirstIndexSlots;
        while (slots < edgeCount && slots < kMaxIndexSlots) slots *= 2;
        if (slots > indexSlots_.Count()) {
            indexSlots_.Release();
            if (!indexSlots_.SetCount(slots)) indexSlots_.Release();
        }
    }
    return ok;
}

void EdgeTable::ReleaseIndex() {
    indexSlots_.Release();
    indexUsed_ = 0;
    openHeads_.Release();
    openNodes_.Release();
    indexed_ = false;
    indexedEdges_ = 0;
    indexedNodes_ = 0;
}

// AppendEdge and LinkEdge can add to the arrays without telling the index. The counts then differ
// and the caller falls back to the list walk.
bool EdgeTable::IndexCurrent() const {
    return indexed_ && indexedEdges_ == edges.Count() && indexedNodes_ == nodes.Count() &&
           openHeads_.Count() == vertexHeads.Count();
}

int32_t EdgeTable::FindOpenEdgeIndexed(int32_t a, int32_t b) {
    if (a == b) {
        // Every edge at a joins a and a: the newest open one is the first
        // open edge of a's list.
        int32_t& head = openHeads_[a];
        while (head >= 0) {
            const EdgeNode node = openNodes_[head];
            if (edges[node.edge].otherFace == -1) return node.edge;
            head = node.next;
        }
        return kNoEdge;
    }
    // Also guards the hash below, which cannot work with a table of no slots.
    if (indexUsed_ == 0) return kNoEdge;
    const int32_t low = a < b ? a : b, high = a < b ? b : a;
    const int32_t slots = indexSlots_.Count();
    for (uint32_t i = SlotHash(low, high, slots);; i = (i + 1) & static_cast<uint32_t>(slots - 1)) {
        const EdgeIndexSlot& slot = indexSlots_[static_cast<int32_t>(i)];
        if (slot.edgePlusOne == 0) return kNoEdge;
        if (slot.low == low && slot.high == high) {
            const int32_t e = slot.edgePlusOne - 1;
            // Looking at the pair's latest edge is enough: a new one is made only when no open one
            // exists, so the older ones are closed. With three faces on one edge, the third finds
            // the first edge closed and starts a second.
            return edges[e].otherFace == -1 ? e : -1;
        }
    }
}

// Needs at least one free slot or a matching pair, or the probe would not end; IndexEdge makes the
// room beforehand.
bool EdgeTable::InsertIndexSlot(int32_t a, int32_t b, int32_t e) {
    const int32_t low = a < b ? a : b, high = a < b ? b : a;
    const int32_t slots = indexSlots_.Count();
    for (uint32_t i = SlotHash(low, high, slots);; i = (i + 1) & static_cast<uint32_t>(slots - 1)) {
        EdgeIndexSlot& slot = indexSlots_[static_cast<int32_t>(i)];
        if (slot.edgePlusOne == 0) {
            // The edge number is stored plus one so that 0 can mark a free slot; edge 0 is stored
            // as 1.
            slot = EdgeIndexSlot{low, high, e + 1};
            ++indexUsed_;
            return true;
        }
        if (slot.low == low && slot.high == high) {
            slot.edgePlusOne = e + 1;  // the pair's latest edge
            return true;
        }
    }
}

bool EdgeTable::IndexEdge(int32_t a, int32_t b, int32_t e) {
    if (!openNodes_.Append(EdgeNode{e, openHeads_[a]})) return false;
    openHeads_[a] = openNodes_.Count() - 1;
    if (b != a) {
        if (!openNodes_.Append(EdgeNode{e, openHeads_[b]})) return false;
        openHeads_[b] = openNodes_.Count() - 1;
    }
    if (a != b) {
        // Keep the slots at most half full; a larger table is filled again
        // from the edges in order, so each pair keeps its latest edge.
        const int32_t slots = indexSlots_.Count();
        // With 16 slots and 8 in use, 9 * 2 exceeds 16 and the table grows to 32. An empty table
        // starts at 16.
        if (int64_t{indexUsed_ + 1} * 2 > slots) {
            if (slots >= kMaxIndexSlots) return false;
            indexSlots_.Release();
            indexUsed_ = 0;
            if (!indexSlots_.SetCount(slots == 0 ? kFirstIndexSlots : slots * 2)) return false;
            for (int32_t k = 0; k < e; ++k)
                if (edges[k].vertex1 != edges[k].vertex2) InsertIndexSlot(edges[k].vertex1, edges[k].vertex2, k);
        }
        InsertIndexSlot(a, b, e);
    }
    // Recorded last: after any early return above the counts no longer match, so the half-updated
    // index is not used.
    indexedEdges_ = edges.Count();
    indexedNodes_ = nodes.Count();
    return true;
}

bool EdgeTable::AppendNode(const EdgeNode& node) { return nodes.Append(node); }

// Walks the list of v1 from its newest edge and gives the first one still open that also touches
// v2. The result must agree with FindOpenEdgeIndexed, as either may serve the same call.
int32_t EdgeTable::FindOpenEdge(const EdgeTableArray<EdgeRecord>& edges, const EdgeTableArray<int32_t>& heads,
                                const EdgeTableArray<EdgeNode>& nodes, int32_t v1, int32_t v2) {
    if (!ValidVertex(heads, v1)) return kNoEdge;
    for (int32_t n = heads[v1]; n >= 0 && n < nodes.Count(); n = nodes[n].next) {
        const int32_t e = nodes[n].edge;
        if (e >= 0 && e < edges.Count() && edges[e].otherFace == -1 && Joins(edges[e], v2)) return e;
    }
    return kNoEdge;
}

// Unlike FindOpenEdge this also returns closed edges, so a pair with several edges gives the
// newest.
int32_t EdgeTable::FindEdge(int32_t v1, int32_t v2) const {
    if (!ValidVertex(vertexHeads, v1)) return kNoEdge;
    for (int32_t n = vertexHeads[v1]; n >= 0 && n < nodes.Count(); n = nodes[n].next) {
        const int32_t e = nodes[n].edge;
        if (e >= 0 && e < edges.Count() && Joins(edges[e], v2)) return e;
    }
    return kNoEdge;
}

// Puts the edge at the front of both lists. On empty lists, edge 0 from 2 to 5 makes nodes 0 and
// 1, with heads[2] = 0 and heads[5] = 1. Both vertices are checked before anything is added.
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
    // Asked before the append, which changes the counts and would make a current index look stale.
    const bool indexed = IndexCurrent();
    const int32_t open = indexed ? FindOpenEdgeIndexed(a, b) : FindOpenEdge(edges, vertexHeads, nodes, a, b);
    if (open >= 0) {
        // The direction does not matter: face 0 naming 1-2 and face 1 naming 2-1 share one edge.
        // The second half-edge goes into the same pair.
        edges[open].otherFace = face;
        if (open < halfEdgePairs.Count()) halfEdgePairs[open].second = h;
        return true;
    }
    // Keep the pairs parallel to the edges before the new one goes in.
    while (halfEdgePairs.Count() < edges.Count())
        if (!halfEdgePairs.Append(HalfEdgePair{})) return false;
    if (!AppendEdge(edges, vertexHeads, nodes, a, b, face)) return false;
    if (indexed && !IndexEdge(a, b, edges.Count() - 1)) return false;
    return halfEdgePairs.Append(HalfEdgePair{h, -1});
}

bool EdgeTable::AddFaceEdge(int32_t a, int32_t b, int32_t face, int32_t h) {
    return AddEdgeWithHalfEdge(a, b, face, h);
}

bool EdgeTable::AddEdge(int32_t a, int32_t b, int32_t face) { return AddEdgeWithHalfEdge(a, b, face, -1); }

bool EdgeTable::Compact() {
    // Leaves one word per face up to the highest face number seen; with faces up to 6, faceBound
    // is 7.
    if (!faceWords.SetCount(faceBound)) return false;
    if (!nodes.SetCapacity(nodes.Count())) return false;
    if (!edges.SetCapacity(edges.Count())) return false;
    if (!vertexHeads.SetCapacity(vertexHeads.Count())) return false;
    if (!faceWords.SetCapacity(faceWords.Count())) return false;
    halfEdgePairs.Release();
    // FindEdge keeps working afterwards, since it needs only the heads, nodes and edges.
    ReleaseIndex();
    return true;
}
