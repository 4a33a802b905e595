// EdgeTable: the edges of a mesh, each shared by at most two polygons, with
// the list of edges at every vertex. Built once per working copy; the
// outline and silhouette code walks its edge records.
//
// Edge lists are singly linked through nodes: vertexHeads[v] is the first
// node of v's list (-1: empty), each node names an edge and the next node
// (-1 at the end). A new node goes to the head, so a walk meets the most
// recent edges first; an edge stands in the lists of both its vertices.
//
// While edges are added, a hash index beside the lists finds the open edge
// of a vertex pair in constant time, so that building the table stays linear
// in the corner count when many polygons share one edge (a vertex list then
// holds thousands of closed edges). The index gives the same edge as the walk
// of the lists: at most one edge per vertex pair is open at a time, and it is
// the pair's latest. Compact releases the index; adds after Compact, or after
// edges or nodes were appended through the arrays directly, walk the lists.
#pragma once

#include <cstdint>

#include "engine/math/Vec3.h"
#include "engine/port/GrowArray.h"

// A GrowArray of T with zero fill of new storage, made empty by the
// constructor and released by the destructor.
template <typename T>
class EdgeTableArray {
public:
    EdgeTableArray() { array_.Init(static_cast<int32_t>(sizeof(T)), 0, 0, 0, 1); }
    ~EdgeTableArray() { array_.Free(); }
    EdgeTableArray(const EdgeTableArray&) = delete;
    EdgeTableArray& operator=(const EdgeTableArray&) = delete;

    T* Data() { return static_cast<T*>(array_.data); }
    const T* Data() const { return static_cast<const T*>(array_.data); }
    int32_t Count() const { return static_cast<int32_t>(array_.count); }
    int32_t Capacity() const { return static_cast<int32_t>(array_.capacity); }
    T& operator[](int32_t i) { return Data()[i]; }
    const T& operator[](int32_t i) const { return Data()[i]; }

    bool SetCount(int32_t n) { return n >= 0 && array_.SetCount(static_cast<uint32_t>(n)); }
    bool SetCapacity(int32_t n) { return n >= 0 && array_.SetCapacity(static_cast<uint32_t>(n)); }
    // Growth rounds the capacity up to a multiple of step (0: doubling).
    void SetGrowStep(int32_t step) {
        array_.flags = (array_.flags & ~kGrowArrayStepMask) | (static_cast<uint32_t>(step) & kGrowArrayStepMask);
    }
    bool Append(const T& value) {
        if (!array_.GrowBy(1)) return false;
        Data()[Count() - 1] = value;
        return true;
    }
    // Releases the storage; the array stays usable (empty).
    void Release() { array_.SetCapacity(0); }
    const GrowArray& Raw() const { return array_; }

private:
    GrowArray array_;
};

// One edge: the polygon that created it, the polygon that closed it (-1
// while open), its vertices as the creating polygon ran along it, and a flag
// (0 at creation; the outline test considers only flags 0 and 1).
struct EdgeRecord {
    int32_t face = 0;
    int32_t otherFace = -1;
    int32_t vertex1 = 0;
    int32_t vertex2 = 0;
    int32_t flag = 0;
};

struct EdgeNode {
    int32_t edge = 0;
    int32_t next = -1;
};

// The half-edges that created and that closed an edge (second -1 while open).
struct HalfEdgePair {
    int32_t first = -1;
    int32_t second = -1;
};

// A slot of the edge index: a vertex pair (lower first) and its latest edge
// plus 1 (0: a free slot).
struct EdgeIndexSlot {
    int32_t low = 0;
    int32_t high = 0;
    int32_t edgePlusOne = 0;
};

// Elements of the table's third array, which no operation here fills.
struct EdgeTableExtra {
    uint8_t bytes[36] = {};
};

inline constexpr int32_t kEdgeTableCornerCount = 8;

// No edge (lookups) and no node or half-edge (links).
inline constexpr int32_t kNoEdge = -1;

class EdgeTable {
public:
    EdgeTableArray<int32_t> faceWords;  // sized to the face bound by Compact, zero
    EdgeTableArray<EdgeRecord> edges;
    EdgeTableArray<EdgeTableExtra> extra;  // left empty
    EdgeTableArray<int32_t> vertexHeads;
    EdgeTableArray<EdgeNode> nodes;
    EdgeTableArray<HalfEdgePair> halfEdgePairs;  // parallel to edges; released by Compact
    int32_t vertexCount = 0;
    int32_t faceBound = 0;  // highest face index seen plus 1
    // Fields kept for the outline code with their initial contents.
    int32_t reserved[2] = {0, 0};
    Vec3 scale{1.0f, 1.0f, 1.0f};
    Vec3 offset{0.0f, 0.0f, 0.0f};
    int32_t mode = 2;
    int32_t state = 0;
    Vec3 corners[kEdgeTableCornerCount];
    int32_t cornerOrder[kEdgeTableCornerCount] = {0, 1, 2, 3, 4, 5, 6, 7};

    // Prepares the table for vertexCount vertices: every vertex list empty,
    // no edges, no nodes (room for vertexCount), face words vertexCount
    // zeros, face bound 0; every array grows in steps of vertexCount.
    // False when the vertex heads or the nodes cannot be sized.
    bool Init(int32_t vertexCount);
    // Room for edgeCount edges (and their nodes and half-edge pairs) without
    // growing: the arrays grow in steps of the vertex count, which would move
    // them for every few edges of a mesh with few vertices and many faces.
    // False when the room cannot be had (the table is unchanged but usable).
    bool Reserve(int32_t edgeCount);
    // Adds the edge (a, b) of face, made by half-edge h: the first open edge
    // in a's list that joins a and b (in either direction) is closed by face
    // and h; otherwise a new open edge is appended and linked to both
    // vertices. A third face on a closed edge makes a second edge record.
    // False when an array cannot grow or a vertex is outside the table.
    bool AddFaceEdge(int32_t a, int32_t b, int32_t face, int32_t h);
    // AddFaceEdge without a half-edge (new edges get the pair {-1, -1}, so the
    // pairs stay parallel to the edges).
    bool AddEdge(int32_t a, int32_t b, int32_t face);
    // Index of the first edge in v1's list that joins v1 and v2, or -1.
    int32_t FindEdge(int32_t v1, int32_t v2) const;
    // Appends one node; false when the node array cannot grow.
    bool AppendNode(const EdgeNode& node);
    // Sets the face words to the face bound, shrinks the nodes, edges, vertex
    // heads and face words to their counts and releases the half-edge pairs.
    // False as soon as one step fails.
    bool Compact();

    // The same searches and links over explicit arrays. FindOpenEdge
    // considers only open edges. Vertices outside heads give -1 / false.
    static int32_t FindOpenEdge(const EdgeTableArray<EdgeRecord>& edges, const EdgeTableArray<int32_t>& heads,
                                const EdgeTableArray<EdgeNode>& nodes, int32_t v1, int32_t v2);
    // Pushes a node for edge onto the lists of v1 and v2.
    static bool LinkEdge(EdgeTableArray<int32_t>& heads, EdgeTableArray<EdgeNode>& nodes, int32_t v1, int32_t v2,
                         int32_t edge);
    // Appends the open edge {face, -1, v1, v2, 0} and links it.
    static bool AppendEdge(EdgeTableArray<EdgeRecord>& edges, EdgeTableArray<int32_t>& heads,
                           EdgeTableArray<EdgeNode>& nodes, int32_t v1, int32_t v2, int32_t face);

private:
    bool AddEdgeWithHalfEdge(int32_t a, int32_t b, int32_t face, int32_t h);
    // The index serves a lookup only while it has seen every edge and node.
    bool IndexCurrent() const;
    // The open edge joining a and b through the index, or -1.
    int32_t FindOpenEdgeIndexed(int32_t a, int32_t b);
    // Records new edge e of a and b in the index; false when it cannot grow.
    bool IndexEdge(int32_t a, int32_t b, int32_t e);
    bool InsertIndexSlot(int32_t a, int32_t b, int32_t e);
    void ReleaseIndex();

    // Open addressing over a power-of-two slot count.
    EdgeTableArray<EdgeIndexSlot> indexSlots_;
    int32_t indexUsed_ = 0;
    // Per vertex, the edges at it newest first, closed ones dropped lazily:
    // the open edge of a pair (v, v) is the newest open edge at v.
    EdgeTableArray<int32_t> openHeads_;
    EdgeTableArray<EdgeNode> openNodes_;
    bool indexed_ = false;
    int32_t indexedEdges_ = 0;
    int32_t indexedNodes_ = 0;
};
