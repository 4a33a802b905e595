// Weld maps: building the vertex maps between an actor's mesh and its
// partners' meshes, and the edge-use count along welded seams.
//
// The partner's vertices are sorted by x with SortWithCallbacks; the answer
// for a vertex is the first sorted record within the tolerance on all three
// axes. FindCoincidentVertex finds it by walking the run of records whose x
// is close, which is short for real seams but spans the whole array when
// many vertices share an x (a flat part in the y-z plane): the map builder
// therefore looks the records up in a grid of cells instead (WeldGrid),
// which gives the same record, and falls back on the walk only when the
// grid cannot be allocated.
#include "engine/actors/WeldMaps.h"

#include <cmath>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorKinds.h"
#include "engine/actors/SortWithCallbacks.h"
#include "engine/math/EdgeTable.h"
#include "engine/math/Geometry.h"
#include "engine/math/WorkingCopy.h"
#include "engine/port/DynArray.h"

namespace {

bool Within(double a, double b) { return std::fabs(a - b) < kWeldTolerance; }

bool Coincide(const Vec3& p, const Vec3& v) {
    return Within(p.x, v.x) && Within(p.y, v.y) && Within(p.z, v.z);
}

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Grid of cells kCellSize wide holding the partner's distinct positions in
// sorted order. A vertex within the tolerance of p lies strictly within
// 2 * tolerance of p even after rounding, so its cell is among the cells of
// p - 2 * tolerance .. p + 2 * tolerance on each axis (rounding and floor
// are monotonic): mostly one cell per axis, at most two, as the cells are
// much wider than that range. Positions that occur more than once are
// entered once, for their first record: later ones can never be the first
// match, and a pile of equal vertices stays one entry.
constexpr double kCellSize = 32.0 * kWeldTolerance;
constexpr double kCellClamp = 1152921504606846976.0;  // 2^60: keeps the cell numbers in int64_t
// More cells than this along an axis means the coordinate is so large that
// floats there lie far more than the tolerance apart: only an equal
// position can match, and it lies in p's own cell.
constexpr int64_t kMaxCellSpan = 8;

int64_t CellOf(double v) {
    double q = std::floor(v / kCellSize);
    if (q > kCellClamp) q = kCellClamp;
    if (q < -kCellClamp) q = -kCellClamp;
    return static_cast<int64_t>(q);
}

struct Key3 {
    int64_t a = 0, b = 0, c = 0;
    bool operator==(const Key3&) const = default;
};

// Open-addressing table from Key3 to two int32 values, in a DynArray. A
// slot with first 0 is free; values are stored plus one.
class Key3Table {
public:
    struct Slot {
        Key3 key;
        int32_t first = 0;  // value plus 1; 0: free
        int32_t second = 0;
    };

    ~Key3Table() {
        if (slots_) DynArray::Free(slots_);
    }
    // Room for entries keys at half load at most; false when it cannot be had.
    bool Init(int32_t entries) {
        uint32_t capacity = 16;
        while (capacity < 2u * static_cast<uint32_t>(entries)) {
            if (capacity >= (1u << 28)) return false;
            capacity <<= 1;
        }
        slots_ = DynArray::CreateOf<Slot>(static_cast<int32_t>(capacity), 0);
        mask_ = capacity - 1;
        return slots_ != nullptr;
    }
    // The slot of key: its entry, or the free slot where it goes.
    Slot& Find(const Key3& key) const {
        const uint64_t h = Mix(Mix(Mix(static_cast<uint64_t>(key.a)) ^ static_cast<uint64_t>(key.b)) ^
                               static_cast<uint64_t>(key.c));
        for (uint32_t i = static_cast<uint32_t>(h) & mask_;; i = (i + 1) & mask_) {
            Slot& slot = slots_[i];
            if (slot.first == 0 || slot.key == key) return slot;
        }
    }

private:
    // A 64-bit finaliser: every input bit reaches the low bits of the slot.
    static uint64_t Mix(uint64_t x) {
        x ^= x >> 30;
        x *= 0xBF58476D1CE4E5B9ull;
        x ^= x >> 27;
        x *= 0x94D049BB133111EBull;
        return x ^ (x >> 31);
    }

    Slot* slots_ = nullptr;
    uint32_t mask_ = 0;
};

// Entries of the grid: a sorted position and the next entry of its cell.
struct CellEntry {
    int32_t position = 0;
    int32_t next = -1;
};

class WeldGrid {
public:
    ~WeldGrid() {
        if (entries_) DynArray::Free(entries_);
    }

    // Enters the sorted records; false when memory runs short.
    bool Build(const WeldKey* keys, const Vec3* vertices, int32_t count) {
        keys_ = keys;
        vertices_ = vertices;
        if (!cells_.Init(count)) return false;
        entries_ = DynArray::CreateOf<CellEntry>(count, 0);
        if (!entries_) return false;
        int32_t used = 0;
        for (int32_t q = 0; q < count; ++q) {
            const Vec3& v = vertices[keys[q].index];
            if (!Finite(v)) continue;  // matches nothing
            const Key3 key{CellOf(v.x), CellOf(v.y), CellOf(v.z)};
            Key3Table::Slot& cell = cells_.Find(key);
            if (cell.first == 0) {
                cell.key = key;
                cell.first = used + 1;
            } else {
                if (Holds(cell.first - 1, v)) continue;
                entries_[cell.second].next = used;  // append: the chain stays in sorted order
            }
            entries_[used] = CellEntry{q, -1};
            cell.second = used;
            ++used;
        }
        return true;
    }

    // The vertex index of the first sorted record coinciding with p, or -1.
    int32_t Find(const Vec3& p) const {
        if (!Finite(p)) return -1;
        int64_t lo[3], hi[3];
        const double c[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = CellOf(c[k] - 2.0 * kWeldTolerance);
            hi[k] = CellOf(c[k] + 2.0 * kWeldTolerance);
            if (hi[k] - lo[k] > kMaxCellSpan) lo[k] = hi[k] = CellOf(c[k]);
        }
        int32_t best = -1;
        for (int64_t x = lo[0]; x <= hi[0]; ++x)
            for (int64_t y = lo[1]; y <= hi[1]; ++y)
                for (int64_t z = lo[2]; z <= hi[2]; ++z) {
                    const Key3Table::Slot& cell = cells_.Find(Key3{x, y, z});
                    for (int32_t e = cell.first - 1; e >= 0; e = entries_[e].next) {
                        const int32_t q = entries_[e].position;
                        if (best >= 0 && q >= best) break;
                        if (Coincide(p, vertices_[keys_[q].index])) {
                            best = q;
                            break;
                        }
                    }
                }
        return best >= 0 ? keys_[best].index : -1;
    }

private:
    // The chain from entry e holds a vertex equal to v.
    bool Holds(int32_t e, const Vec3& v) const {
        for (; e >= 0; e = entries_[e].next) {
            const Vec3& w = vertices_[keys_[entries_[e].position].index];
            if (w.x == v.x && w.y == v.y && w.z == v.z) return true;
        }
        return false;
    }

    const WeldKey* keys_ = nullptr;
    const Vec3* vertices_ = nullptr;
    Key3Table cells_;
    CellEntry* entries_ = nullptr;
};

void FillMap(int32_t* map, int32_t count, int32_t value) {
    for (int32_t i = 0; i < count; ++i) map[i] = value;
}

// The map resized (or made) to count entries; null when that fails, with
// any old map freed.
int32_t* SizedMap(int32_t* map, int32_t count) {
    if (!map) return DynArray::CreateWithGrowStepOf<int32_t>(count, 0);
    auto* resized = static_cast<int32_t*>(DynArray::Resize(map, count));
    if (!resized) {
        // Refused under the out-of-memory flag: the old map is still ours.
        DynArray::Free(map);
        return nullptr;
    }
    if (DynArray::Count(resized) != count) {
        // The growth failed and left the old map: a map shorter than the
        // mesh would be written past its end.
        DynArray::Free(resized);
        return nullptr;
    }
    return resized;
}

void FillMapFromPartner(int32_t* map, const Geometry& mine, int32_t n, const Geometry& theirs, int32_t m) {
    auto* keys = DynArray::CreateWithGrowStepOf<WeldKey>(m, 0);
    if (!keys) {
        FillMap(map, n, -1);
        return;
    }
    for (int32_t j = 0; j < m; ++j) keys[j] = WeldKey{theirs.vertices[j].x, j};
    if (m > 1) SortWithCallbacks(static_cast<uint32_t>(m), CompareWeldKeys, SwapWeldKeys, keys);
    WeldGrid grid;
    if (grid.Build(keys, theirs.vertices, m)) {
        for (int32_t i = 0; i < n; ++i) map[i] = grid.Find(mine.vertices[i]);
    } else {
        int32_t start = 0;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t r = FindCoincidentVertex(keys, start, theirs.vertices, mine.vertices[i], m);
            map[i] = r;
            if (r != -1) start = r;
        }
    }
    DynArray::Free(keys);
}

int32_t VertexCountOf(const Geometry* g) { return g && g->vertices && g->vertexCount > 0 ? g->vertexCount : 0; }

int32_t UsedWeldSlots(const Actor& actor) {
    return actor.weldCount < 0 ? 0 : actor.weldCount > kMaxWelds ? kMaxWelds : actor.weldCount;
}

}  // namespace

int32_t CompareWeldKeys(void* keys, uint32_t i, uint32_t j) {
    const auto* k = static_cast<const WeldKey*>(keys);
    if (k[i].x < k[j].x) return -1;
    if (k[i].x > k[j].x) return 1;
    return 0;
}

void SwapWeldKeys(void* keys, uint32_t i, uint32_t j) {
    auto* k = static_cast<WeldKey*>(keys);
    const WeldKey t = k[i];
    k[i] = k[j];
    k[j] = t;
}

int32_t FindCoincidentVertex(const WeldKey* keys, int32_t start, const Vec3* vertices, const Vec3& point,
                             int32_t count) {
    if (!keys || !vertices || count < 1) return -1;
    const double e = kWeldTolerance;
    const double px = point.x;
    int32_t i = start < 0 ? 0 : start >= count ? count - 1 : start;
    // Down past the records beyond the run, then up past those before it.
    while (i >= 0 && keys[i].x - e > px) --i;
    if (i < 0) return -1;
    while (i < count && keys[i].x + e < px) ++i;
    if (i >= count) return -1;
    // Down to the first record of the run.
    while (i >= 0 && Within(px, keys[i].x)) --i;
    ++i;
    for (; i < count; ++i) {
        if (!Within(px, keys[i].x)) return -1;  // past the run
        if (Coincide(point, vertices[keys[i].index])) return keys[i].index;
    }
    return -1;
}

int32_t WeldMapCount(const int32_t* map) { return map ? DynArray::Count(map) : 0; }

int32_t Actor::AddWeldActor(Actor* partner) {
    if (!partner) return -1;
    const int32_t used = UsedWeldSlots(*this);
    for (int32_t k = 0; k < used; ++k)
        if (weldPartners[k] == partner) return k;
    if (used >= kMaxWelds) return -1;
    weldPartners[used] = partner;
    weldCount = used + 1;
    partner->AddDependant(this);
    return used;
}

void Actor::BuildWeldMap(Actor* partner) {
    if (!partner) return;
    const int32_t k = AddWeldActor(partner);
    if (k < 0) return;
    const int32_t n = VertexCountOf(geometry);
    int32_t* map = SizedMap(weldMaps[k], n);
    weldMaps[k] = map;
    if (!map || n == 0) return;
    const int32_t m = VertexCountOf(partner->geometry);
    if (m == 0) {
        FillMap(map, n, -1);
        return;
    }
    FillMapFromPartner(map, *geometry, n, *partner->geometry, m);
}

void Actor::RebuildWeldMaps() {
    // BuildWeldMap never adds a partner already listed, but the count is
    // read afresh at every step all the same.
    for (int32_t k = 0; k < UsedWeldSlots(*this); ++k)
        if (Actor* partner = weldPartners[k]) BuildWeldMap(partner);
}

void Actor::CountEdgeUse(int32_t weldIndex) {
    if (weldIndex < 0 || weldIndex >= UsedWeldSlots(*this)) return;
    Actor* partner = weldPartners[weldIndex];
    const int32_t* map = weldMaps[weldIndex];
    if (!partner || !map || !meshCopy || !meshCopy->edgeTable || !partner->meshCopy ||
        !partner->meshCopy->edgeTable)
        return;
    EdgeTable& mine = *meshCopy->edgeTable;
    EdgeTable& theirs = *partner->meshCopy->edgeTable;
    const int32_t mapped = WeldMapCount(map) < mine.vertexCount ? WeldMapCount(map) : mine.vertexCount;
    const auto welded = [&](int32_t v) {
        if (v < 0 || v >= mapped) return -1;
        const int32_t r = map[v];
        return r >= 0 && r < theirs.vertexCount ? r : -1;
    };
    for (int32_t e = 0; e < mine.edges.Count(); ++e) {
        const int32_t a = welded(mine.edges[e].vertex1);
        const int32_t b = welded(mine.edges[e].vertex2);
        if (a < 0 || b < 0 || a == b) continue;
        const int32_t f = theirs.FindEdge(a, b);
        if (f < 0) continue;
        ++mine.edges[e].flag;
        ++theirs.edges[f].flag;
    }
}

void Actor::DropFromWeldLists() {
    ObjList* dependants = Dependants();
    if (!dependants) return;
    for (int32_t i = 1; i <= dependants->Count(); ++i) {
        auto* link = static_cast<ListOwnerBase*>(dependants->GetAt(i));
        if (!link || !link->IsEngineObject()) continue;
        auto* object = static_cast<SceneObject*>(link);
        if (!object->IsKind(kActorFamily)) continue;
        auto* other = static_cast<Actor*>(object);
        for (int32_t k = 0; k < UsedWeldSlots(*other); ++k)
            if (other->weldPartners[k] == this) other->weldPartners[k] = nullptr;
    }
}
