#include "engine/math/Triangulate.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/math/GeometryArrays.h"
#include "engine/math/GeometryScratch.h"
#include "engine/port/DynArray.h"

namespace ga = geometry_arrays;

namespace {

constexpr int32_t kMinimumLimit = 3;
constexpr int32_t kVertexGrowStep = 500;
constexpr int32_t kElementGrowStep = 1000;
constexpr int32_t kTriangleCorners = 3;
constexpr int32_t kNoEar = -1;
// Sine of the widest angle at a corner that still counts as a spike: below
// what single-precision positions can resolve.
constexpr double kSpikeSine = 1e-6;

struct DVec3 {
    double x = 0.0, y = 0.0, z = 0.0;
};

DVec3 Sub(const DVec3& a, const DVec3& b) { return DVec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
DVec3 Cross(const DVec3& a, const DVec3& b) {
    return DVec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(const DVec3& a, const DVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
bool Same(const DVec3& a, const DVec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

bool RangeInside(int32_t first, int32_t count, int32_t limit) {
    return first >= 0 && count >= 0 && int64_t{first} + count <= limit;
}

int32_t Usable(int32_t count, const void* array) { return std::max(0, std::min(count, ga::CountOf(array))); }

template <typename T>
void SetGrowStep(T* array, int32_t step) {
    if (array) DynArray::SetGrowStep(array, step);
}

template <typename T>
void Reserve(T*& array, int32_t count, int32_t more) {
    if (!array || more <= 0) return;
    if (void* reserved = DynArray::Reserve(array, count + more)) array = static_cast<T*>(reserved);
}

// How a candidate ear is checked against the other corners.
enum class EarTest {
    kNothingOnTriangle,  // no corner inside the triangle or on its edges
    kNothingInside,      // no corner strictly inside
    kTurnOnly,           // only the turn direction (for polygons without a true ear)
};

// A point in the plane of the polygon: coordinates along two unit axes u and
// v with u x v along the polygon's normal N. For any vectors a and b,
// N . (a x b) = |N| (a_u b_v - a_v b_u), so the turn and side tests below are
// the three-dimensional ones, made on two coordinates.
struct PlanePoint {
    double u = 0.0, v = 0.0;
};

double Cross2(const PlanePoint& a, const PlanePoint& b) { return a.u * b.v - a.v * b.u; }
PlanePoint Sub2(const PlanePoint& a, const PlanePoint& b) { return PlanePoint{a.u - b.u, a.v - b.v}; }

// A set of indices below a fixed bound with a fast search for the next member:
// one bit per index, and above each level of 64-bit words one bit per word
// that is not zero, up to a single word.
class IndexSet {
public:
    explicit IndexSet(int32_t capacity) : words_(WordsFor(capacity)) {}
    bool Ok() const { return words_.Ok(); }

    // Empties the set and sets its bound to count (at most the capacity).
    void Reset(int32_t count) {
        levels_ = 0;
        int32_t at = 0;
        int64_t bits = std::max(count, 1);
        for (;;) {
            const int32_t words = static_cast<int32_t>((bits + 63) / 64);
            levelStart_[levels_] = at;
            levelWords_[levels_] = words;
            ++levels_;
            at += words;
            if (words == 1) break;
            bits = words;
        }
        std::fill(words_.get(), words_.get() + at, uint64_t{0});
    }
    void Insert(int32_t i) { Set(0, i); }
    void Erase(int32_t i) {
        for (int32_t level = 0, at = i; level < levels_; ++level, at /= 64) {
            uint64_t& word = Word(level, at / 64);
            word &= ~(uint64_t{1} << (at % 64));
            if (word != 0) return;
        }
    }
    // The smallest member at or above i, or -1.
    int32_t Next(int32_t i) const { return Next(0, i); }

private:
    static constexpr int32_t kMaxLevels = 8;

    static int32_t WordsFor(int32_t capacity) {
        int64_t total = 0, bits = std::max(capacity, 1);
        for (;;) {
            const int64_t words = (bits + 63) / 64;
            total += words;
            if (words == 1) return static_cast<int32_t>(total);
            bits = words;
        }
    }
    uint64_t& Word(int32_t level, int32_t w) { return words_[levelStart_[level] + w]; }
    uint64_t Word(int32_t level, int32_t w) const { return words_[levelStart_[level] + w]; }

    void Set(int32_t level, int32_t i) {
        for (int32_t at = i; level < levels_; ++level, at /= 64) {
            uint64_t& word = Word(level, at / 64);
            const bool wasEmpty = word == 0;
            word |= uint64_t{1} << (at % 64);
            if (!wasEmpty) return;
        }
    }
    int32_t Next(int32_t level, int32_t i) const {
        const int32_t w = i / 64;
        if (i < 0 || w >= levelWords_[level]) return -1;
        const uint64_t bits = Word(level, w) & (~uint64_t{0} << (i % 64));
        if (bits != 0) return w * 64 + std::countr_zero(bits);
        if (level + 1 >= levels_) return -1;
        const int32_t up = Next(level + 1, w + 1);
        if (up < 0) return -1;
        return up * 64 + std::countr_zero(Word(level, up));
    }

    GeometryScratch<uint64_t> words_;
    int32_t levels_ = 0;
    int32_t levelStart_[kMaxLevels] = {};
    int32_t levelWords_[kMaxLevels] = {};
};

// Ear clipping of one polygon over a circular list of its corners. Only
// corners that do not turn the polygon's way (reflex or flat) can lie in a
// candidate ear of a simple polygon, so only they are tested. Whether one
// blocks an ear depends only on its position, so corners that share a
// position are tested once: the positions holding reflex corners are kept in
// a list, updated as ears are cut, and in a grid over the polygon's bounds,
// so that an ear is checked against the few near it rather than all of them.
// The search for an ear visits only the corners that can be one (spikes and
// corners that turn the polygon's way), kept in an IndexSet.
class EarClipper {
public:
    explicit EarClipper(int32_t capacity)
        : points_(capacity),
          plane_(capacity),
          next_(capacity),
          previous_(capacity),
          reflex_(capacity),
          positionOf_(capacity),
          positionCorner_(capacity),
          positionReflex_(capacity),
          reflexNext_(capacity),
          reflexPrevious_(capacity),
          inGrid_(capacity),
          cellNext_(capacity),
          cellHead_(capacity),
          slots_(SlotsFor(capacity)),
          candidates_(capacity) {}
    bool Ok() const {
        return points_.Ok() && plane_.Ok() && next_.Ok() && previous_.Ok() && reflex_.Ok() && positionOf_.Ok() &&
               positionCorner_.Ok() && positionReflex_.Ok() && reflexNext_.Ok() && reflexPrevious_.Ok() &&
               inGrid_.Ok() && cellNext_.Ok() && cellHead_.Ok() && slots_.Ok() && candidates_.Ok();
    }

    // Starts on the points of one polygon.
    void Start(const Vec3* vertices, const int32_t* corners, int32_t count) {
        remaining_ = count;
        head_ = 0;
        reflexHead_ = -1;
        reflexCount_ = 0;
        for (int32_t i = 0; i < count; ++i) {
            const Vec3& v = vertices[corners[i]];
            points_[i] = DVec3{v.x, v.y, v.z};
            next_[i] = (i + 1) % count;
            previous_[i] = (i + count - 1) % count;
            reflex_[i] = 0;
        }
        // Newell normal.
        DVec3 n;
        for (int32_t i = 0, j = count - 1; i < count; j = i++) {
            const DVec3& p = points_[j];
            const DVec3& c = points_[i];
            n.x += (p.y - c.y) * (p.z + c.z);
            n.y += (p.z - c.z) * (p.x + c.x);
            n.z += (p.x - c.x) * (p.y + c.y);
        }
        // Without a normal (no area, or lobes of opposite turn that cancel)
        // the polygon has no inside to cut towards.
        const double length2 = Dot(n, n);
        hasNormal_ = length2 > 0.0 && std::isfinite(length2);
        if (!hasNormal_) return;
        const double scale = 1.0 / std::sqrt(length2);
        const DVec3 unit{n.x * scale, n.y * scale, n.z * scale};
        // u: perpendicular to the normal and to its smallest axis; v = N x u.
        const double ax = std::fabs(unit.x), ay = std::fabs(unit.y), az = std::fabs(unit.z);
        const DVec3 axis = ax <= ay && ax <= az ? DVec3{1, 0, 0} : (ay <= az ? DVec3{0, 1, 0} : DVec3{0, 0, 1});
        DVec3 u = Cross(unit, axis);
        const double ul = 1.0 / std::sqrt(Dot(u, u));
        u = DVec3{u.x * ul, u.y * ul, u.z * ul};
        const DVec3 v = Cross(unit, u);
        for (int32_t i = 0; i < count; ++i) plane_[i] = PlanePoint{Dot(points_[i], u), Dot(points_[i], v)};
        NumberPositions(count);
        StartGrid(count);
        candidates_.Reset(count);
        for (int32_t i = 0; i < count; ++i) {
            UpdateReflex(i);
            UpdateCandidate(i);
        }
    }

    int32_t Remaining() const { return remaining_; }
    int32_t Head() const { return head_; }
    int32_t Next(int32_t i) const { return next_[i]; }
    int32_t Previous(int32_t i) const { return previous_[i]; }

    // The corner whose ear comes next, searching from the corner after the
    // head round to the head: the first spike or corner whose triangle holds
    // no other corner, else the first whose triangle holds none strictly
    // inside, else the first that turns the polygon's way; kNoEar when there
    // is none. The remaining corners run in index order round the ring, so
    // the search takes the candidates above the head, then those up to it.
    int32_t FindEar() const {
        if (!hasNormal_) return kNoEar;
        for (EarTest test : {EarTest::kNothingOnTriangle, EarTest::kNothingInside, EarTest::kTurnOnly}) {
            for (int32_t b = candidates_.Next(head_ + 1); b >= 0; b = candidates_.Next(b + 1))
                if (IsEar(b, test)) return b;
            for (int32_t b = candidates_.Next(0); b >= 0 && b <= head_; b = candidates_.Next(b + 1))
                if (IsEar(b, test)) return b;
        }
        return kNoEar;
    }

    // Removes corner b; the list now starts at the corner after it.
    void Cut(int32_t b) {
        const int32_t a = previous_[b], c = next_[b];
        next_[a] = c;
        previous_[c] = a;
        if (reflex_[b]) DropReflex(b);
        candidates_.Erase(b);
        --remaining_;
        head_ = c;
        UpdateReflex(a);
        UpdateReflex(c);
        UpdateCandidate(a);
        UpdateCandidate(c);
    }

private:
    // (C - B) x (A - B) along the normal: above 0 when the polygon turns its
    // own way at b.
    double Turn(int32_t b) const {
        const PlanePoint& B = plane_[b];
        return Cross2(Sub2(plane_[next_[b]], B), Sub2(plane_[previous_[b]], B));
    }

    // Side of point p against the edge from a to b.
    static double Side(const PlanePoint& a, const PlanePoint& b, const PlanePoint& p) {
        return Cross2(Sub2(b, a), Sub2(p, a));
    }

    // A corner where the outline runs out and straight back (a spike of no
    // width, or a repeated position): cutting it removes no area, so it is
    // always a safe ear, and leaving it would let a later ear reach past it.
    bool IsSpike(int32_t b) const {
        const DVec3& B = points_[b];
        const DVec3 toC = Sub(points_[next_[b]], B), toA = Sub(points_[previous_[b]], B);
        if (Dot(toC, toC) == 0.0 || Dot(toA, toA) == 0.0) return true;
        const DVec3 e = Cross(toC, toA);
        return Dot(toC, toA) > 0.0 && Dot(e, e) <= kSpikeSine * kSpikeSine * Dot(toC, toC) * Dot(toA, toA);
    }

    // True when a reflex corner at x's position keeps the triangle (a, b, c)
    // from being an ear under test. A corner on one of the triangle's own
    // positions (the corners themselves, or touching copies) never does.
    bool Blocks(int32_t x, int32_t a, int32_t b, int32_t c, EarTest test) const {
        if (x == a || x == b || x == c) return false;
        const DVec3& X = points_[x];
        if (Same(X, points_[a]) || Same(X, points_[b]) || Same(X, points_[c])) return false;  // a touching copy
        const PlanePoint &A = plane_[a], &B = plane_[b], &C = plane_[c], &P = plane_[x];
        const double s0 = Side(A, B, P), s1 = Side(B, C, P), s2 = Side(C, A, P);
        return test == EarTest::kNothingOnTriangle ? (s0 >= 0.0 && s1 >= 0.0 && s2 >= 0.0)
                                                   : (s0 > 0.0 && s1 > 0.0 && s2 > 0.0);
    }

    bool IsEar(int32_t b, EarTest test) const {
        if (IsSpike(b)) return true;
        if (!(Turn(b) > 0.0)) return false;
        if (test == EarTest::kTurnOnly || reflexCount_ == 0) return true;
        const int32_t a = previous_[b], c = next_[b];
        // The grid cells under the triangle's bounds, unless the list of
        // reflex positions is shorter.
        const PlanePoint &A = plane_[a], &B = plane_[b], &C = plane_[c];
        const int32_t u0 = CellU(std::min({A.u, B.u, C.u})), u1 = CellU(std::max({A.u, B.u, C.u}));
        const int32_t v0 = CellV(std::min({A.v, B.v, C.v})), v1 = CellV(std::max({A.v, B.v, C.v}));
        const int64_t boxCells = int64_t{u1 - u0 + 1} * (v1 - v0 + 1);
        // A long thin triangle across the grid covers few of the cells of
        // its bounds: walk it row by row.
        const bool byRows = boxCells > 4 * int64_t{v1 - v0 + 1} && scaleU_ > 0.0 && scaleV_ > 0.0;
        if (!byRows && boxCells >= reflexCount_) return !BlockedByList(a, b, c, test);
        if (byRows && 3 * int64_t{v1 - v0 + 1} >= reflexCount_) return !BlockedByList(a, b, c, test);
        for (int32_t cv = v0; cv <= v1; ++cv) {
            int32_t from = u0, to = u1;
            if (byRows && !RowCells(A, B, C, cv, from, to)) continue;
            for (int32_t cu = from; cu <= to; ++cu)
                for (int32_t p = cellHead_[cv * gridSide_ + cu]; p >= 0; p = cellNext_[p])
                    if (positionReflex_[p] > 0 && Blocks(positionCorner_[p], a, b, c, test)) return false;
        }
        return true;
    }

    bool BlockedByList(int32_t a, int32_t b, int32_t c, EarTest test) const {
        for (int32_t p = reflexHead_; p >= 0; p = reflexNext_[p])
            if (Blocks(positionCorner_[p], a, b, c, test)) return true;
        return false;
    }

    // The cells of row cv that the triangle (A, B, C) can reach: the u range
    // of its edges within the row's band of v. The band is widened by a row
    // on either side and the range by a cell on either side, so that a corner
    // the side tests put on the triangle is never missed by rounding in the
    // cell arithmetic. False when the triangle misses the band.
    bool RowCells(const PlanePoint& A, const PlanePoint& B, const PlanePoint& C, int32_t cv, int32_t& from,
                  int32_t& to) const {
        const double rowHeight = 1.0 / scaleV_;
        const double low = cv <= 1 ? -HUGE_VAL : originV_ + (cv - 1) * rowHeight;
        const double high = cv >= gridSide_ - 2 ? HUGE_VAL : originV_ + (cv + 2) * rowHeight;
        double uMin = HUGE_VAL, uMax = -HUGE_VAL;
        EdgeSpan(A, B, low, high, uMin, uMax);
        EdgeSpan(B, C, low, high, uMin, uMax);
        EdgeSpan(C, A, low, high, uMin, uMax);
        if (!(uMin <= uMax)) return false;
        from = std::max(0, CellU(uMin) - 1);
        to = std::min(gridSide_ - 1, CellU(uMax) + 1);
        return true;
    }

    // Widens [uMin, uMax] by the u values of the edge p-q where its v lies in
    // [low, high].
    static void EdgeSpan(const PlanePoint& p, const PlanePoint& q, double low, double high, double& uMin,
                         double& uMax) {
        if ((p.v < low && q.v < low) || (p.v > high && q.v > high)) return;
        double t0 = 0.0, t1 = 1.0;
        const double dv = q.v - p.v;
        if (dv != 0.0) {
            const double ta = (low - p.v) / dv, tb = (high - p.v) / dv;
            t0 = std::max(0.0, std::min(ta, tb));
            t1 = std::min(1.0, std::max(ta, tb));
            if (!(t0 <= t1)) return;
        }
        const double du = q.u - p.u;
        for (double t : {t0, t1}) {
            const double u = t == 0.0 ? p.u : (t == 1.0 ? q.u : p.u + t * du);
            uMin = std::min(uMin, u);
            uMax = std::max(uMax, u);
        }
    }

    // Room for the position table: a power of two at least twice capacity.
    static int32_t SlotsFor(int32_t capacity) {
        int32_t slots = 16;
        while (slots < capacity && slots < (1 << 29)) slots *= 2;
        return slots * 2;
    }

    // Numbers the distinct positions of the corners (equal as Same compares
    // them; a position with a NaN is equal to nothing, so it stays alone):
    // positionOf_[i] is corner i's number, positionCorner_ the first corner at
    // each number.
    void NumberPositions(int32_t count) {
        int32_t slots = slots_.Count();
        while (slots / 2 >= 2 * count && slots > 32) slots /= 2;  // keep the table near the polygon's size
        const uint32_t mask = static_cast<uint32_t>(slots - 1);
        std::fill(slots_.get(), slots_.get() + slots, -1);
        positions_ = 0;
        for (int32_t i = 0; i < count; ++i) {
            const DVec3& P = points_[i];
            int32_t found = -1;
            if (Same(P, P)) {  // no NaN
                uint32_t at = PositionHash(P) & mask;
                for (; slots_[static_cast<int32_t>(at)] >= 0; at = (at + 1) & mask) {
                    const int32_t q = slots_[static_cast<int32_t>(at)];
                    if (Same(points_[positionCorner_[q]], P)) {
                        found = q;
                        break;
                    }
                }
                if (found < 0) slots_[static_cast<int32_t>(at)] = positions_;
            }
            if (found < 0) {
                found = positions_++;
                positionCorner_[found] = i;
                positionReflex_[found] = 0;
                inGrid_[found] = 0;
            }
            positionOf_[i] = found;
        }
    }

    // Hash of a position; -0.0 counts as 0.0, as Same compares them.
    static uint32_t PositionHash(const DVec3& p) {
        uint64_t h = 0;
        for (double d : {p.x + 0.0, p.y + 0.0, p.z + 0.0}) {
            h ^= std::bit_cast<uint64_t>(d);
            h *= 0x9E3779B97F4A7C15ull;
            h ^= h >> 29;
        }
        return static_cast<uint32_t>(h >> 32);
    }

    // A grid of about count cells over the polygon's bounds in the plane.
    void StartGrid(int32_t count) {
        gridSide_ = std::max(1, static_cast<int32_t>(std::sqrt(static_cast<double>(count))));
        double minU = plane_[0].u, maxU = minU, minV = plane_[0].v, maxV = minV;
        for (int32_t i = 1; i < count; ++i) {
            minU = std::min(minU, plane_[i].u);
            maxU = std::max(maxU, plane_[i].u);
            minV = std::min(minV, plane_[i].v);
            maxV = std::max(maxV, plane_[i].v);
        }
        originU_ = minU;
        originV_ = minV;
        const double sizeU = (maxU - minU) / gridSide_, sizeV = (maxV - minV) / gridSide_;
        scaleU_ = sizeU > 0.0 && std::isfinite(sizeU) ? 1.0 / sizeU : 0.0;
        scaleV_ = sizeV > 0.0 && std::isfinite(sizeV) ? 1.0 / sizeV : 0.0;
        for (int32_t c = 0; c < gridSide_ * gridSide_; ++c) cellHead_[c] = -1;
    }

    int32_t CellOf(double offset, double scale) const {
        const double t = offset * scale;
        if (!(t >= 0.0)) return 0;  // below the grid, or not a number
        return t >= gridSide_ - 1 ? gridSide_ - 1 : static_cast<int32_t>(t);
    }
    int32_t CellU(double u) const { return CellOf(u - originU_, scaleU_); }
    int32_t CellV(double v) const { return CellOf(v - originV_, scaleV_); }

    // A corner can be an ear when it is a spike or turns the polygon's way.
    void UpdateCandidate(int32_t i) {
        if (IsSpike(i) || Turn(i) > 0.0)
            candidates_.Insert(i);
        else
            candidates_.Erase(i);
    }

    void UpdateReflex(int32_t i) {
        const bool reflex = !(Turn(i) > 0.0);
        if (reflex == (reflex_[i] != 0)) return;
        if (!reflex) {
            DropReflex(i);
            return;
        }
        reflex_[i] = 1;
        const int32_t p = positionOf_[i];
        if (positionReflex_[p]++ > 0) return;
        reflexPrevious_[p] = -1;
        reflexNext_[p] = reflexHead_;
        if (reflexHead_ >= 0) reflexPrevious_[reflexHead_] = p;
        reflexHead_ = p;
        ++reflexCount_;
        // A position stays in its grid cell once entered; its count tells
        // whether a reflex corner is still there.
        if (!inGrid_[p]) {
            const int32_t cell = CellV(plane_[i].v) * gridSide_ + CellU(plane_[i].u);
            cellNext_[p] = cellHead_[cell];
            cellHead_[cell] = p;
            inGrid_[p] = 1;
        }
    }

    // Corner i is no longer reflex (or is cut).
    void DropReflex(int32_t i) {
        reflex_[i] = 0;
        const int32_t p = positionOf_[i];
        if (--positionReflex_[p] > 0) return;
        const int32_t before = reflexPrevious_[p], after = reflexNext_[p];
        if (before >= 0)
            reflexNext_[before] = after;
        else
            reflexHead_ = after;
        if (after >= 0) reflexPrevious_[after] = before;
        --reflexCount_;
    }

    GeometryScratch<DVec3> points_;
    GeometryScratch<PlanePoint> plane_;
    GeometryScratch<int32_t> next_, previous_;
    GeometryScratch<uint8_t> reflex_;                 // per corner
    GeometryScratch<int32_t> positionOf_;             // per corner
    GeometryScratch<int32_t> positionCorner_;         // per position
    GeometryScratch<int32_t> positionReflex_;         // per position: reflex corners there
    GeometryScratch<int32_t> reflexNext_, reflexPrevious_;  // list of positions with reflex corners
    GeometryScratch<uint8_t> inGrid_;                 // per position
    GeometryScratch<int32_t> cellNext_;               // per position
    GeometryScratch<int32_t> cellHead_;
    GeometryScratch<int32_t> slots_;                  // position table
    IndexSet candidates_;
    bool hasNormal_ = false;
    int32_t remaining_ = 0;
    int32_t head_ = 0;
    int32_t positions_ = 0;
    int32_t reflexHead_ = -1;
    int32_t reflexCount_ = 0;  // positions with reflex corners
    int32_t gridSide_ = 1;
    double originU_ = 0.0, originV_ = 0.0, scaleU_ = 0.0, scaleV_ = 0.0;
};

// What a piece inherits from its polygon, read before the polygon table can
// move.
struct PieceSource {
    int32_t polygon = 0;
    int32_t first = 0;
    int32_t count = 0;
    uint8_t kind = 0;
    uint16_t material = 0;
    uint32_t smoothing = 0;
    uint32_t groupSet = kNoGroupSet;
    bool normals = false;       // the corner normal indices cover the polygon
    int32_t textureFirst = -1;  // its texture corners, -1: none
};

class Triangulator {
public:
    Triangulator(Geometry* g, int32_t maxCorners, Vec3** perPolygon)
        : g_(g),
          perPolygon_(perPolygon && *perPolygon ? perPolygon : nullptr),
          clipper_(maxCorners),
          vertexIndices_(maxCorners),
          normalIndices_(maxCorners),
          textureIndices_(maxCorners) {}
    bool Ok() const { return clipper_.Ok() && vertexIndices_.Ok() && normalIndices_.Ok() && textureIndices_.Ok(); }

    // Cuts polygon p into pieces of at most limit corners. False when an
    // append failed (the pass stops).
    bool Split(int32_t p, int32_t limit, bool useTexture) {
        const GeometryPolygon* polygon = GeometryPolygonAt(g_, p);
        PieceSource s;
        s.polygon = p;
        s.first = polygon->firstCorner;
        s.count = polygon->cornerCount;
        s.kind = polygon->kind;
        s.material = polygon->material;
        s.smoothing = polygon->smoothing;
        s.groupSet = polygon->groupSet;
        s.normals = int64_t{s.first} + s.count <= ga::CountOf(g_->cornerNormalIndices);
        if (useTexture && p < g_->textureData->texturePolygonCount) {
            const GeometryTextureData* t = g_->textureData;
            const TexturePolygon& tp = t->texturePolygons[p];
            const int32_t textureCorners = Usable(t->textureCornerCount, t->textureCornerIndices);
            if (tp.cornerCount == s.count && RangeInside(tp.firstCorner, tp.cornerCount, textureCorners))
                s.textureFirst = tp.firstCorner;
        }

        clipper_.Start(g_->vertices, g_->cornerVertexIndices + s.first, s.count);
        int32_t pieces = 0;
        while (clipper_.Remaining() > limit) {
            const int32_t b = clipper_.FindEar();
            if (b == kNoEar) break;
            const int32_t triangle[kTriangleCorners] = {clipper_.Previous(b), b, clipper_.Next(b)};
            if (!Append(s, triangle, kTriangleCorners)) return false;
            ++pieces;
            clipper_.Cut(b);
        }
        if (pieces == 0) return true;  // no corner to start from: the polygon stays whole
        // The rest runs from the corner after the last ear round to the one
        // before it.
        int32_t rest = 0;
        for (int32_t i = clipper_.Head(), k = 0; k < clipper_.Remaining(); ++k, i = clipper_.Next(i))
            vertexIndices_[rest++] = i;
        if (!AppendPositions(s, vertexIndices_.get(), rest)) return false;
        HidePolygon(g_, p);
        return true;
    }

private:
    bool Append(const PieceSource& s, const int32_t* positions, int32_t n) {
        int32_t copy[kTriangleCorners];
        std::memcpy(copy, positions, sizeof(int32_t) * static_cast<size_t>(n));
        return AppendPositions(s, copy, n);
    }

    // Appends the piece over the polygon's corner positions (0-based within
    // the polygon); positions is overwritten with the vertex indices.
    bool AppendPositions(const PieceSource& s, int32_t* positions, int32_t n) {
        const GeometryTextureData* t = g_->textureData;
        for (int32_t k = 0; k < n; ++k) {
            const int32_t at = positions[k];
            normalIndices_[k] = s.normals ? g_->cornerNormalIndices[s.first + at] : 0;
            textureIndices_[k] = s.textureFirst >= 0 ? t->textureCornerIndices[s.textureFirst + at] : 0;
            positions[k] = g_->cornerVertexIndices[s.first + at];
        }
        if (!AddGeometryPolygon(g_, positions, n, textureIndices_.get(), s.textureFirst >= 0 ? n : 0, s.kind, nullptr,
                                s.material, normalIndices_.get(), s.smoothing))
            return false;
        GeometryPolygonAt(g_, g_->polygonCount - 1)->groupSet = s.groupSet;  // the same mesh: the same set
        if (perPolygon_) {
            Vec3 value{};
            if (s.polygon < ga::CountOf(*perPolygon_)) value = (*perPolygon_)[s.polygon];
            if (!ga::Append(*perPolygon_, &value, 1)) return false;
        }
        return true;
    }

    Geometry* g_;
    Vec3** perPolygon_;
    EarClipper clipper_;
    GeometryScratch<int32_t> vertexIndices_, normalIndices_, textureIndices_;
};

// A polygon the pass splits: visible, a face, above the limit, and with every
// corner inside the mesh.
bool IsSplittable(const Geometry* g, const GeometryPolygon* p, int32_t limit, int32_t corners, int32_t vertices) {
    if ((p->flags & kPolygonHidden) || (p->kind != kPolygonFaceOutline && p->kind != kPolygonFace)) return false;
    const int32_t first = p->firstCorner, count = p->cornerCount;
    if (count <= limit || !RangeInside(first, count, corners)) return false;
    for (int32_t c = 0; c < count; ++c) {
        const int32_t v = g->cornerVertexIndices[first + c];
        if (v < 0 || v >= vertices) return false;
    }
    return true;
}

}  // namespace

void TriangulateGeometry(Geometry* geometry, int32_t cornerLimit, Vec3** perPolygon) {
    if (!geometry) return;
    Geometry* g = geometry;
    const int32_t limit = std::max(cornerLimit, kMinimumLimit);
    const int32_t polygons = Usable(g->polygonCount, g->polygons);
    const int32_t corners = Usable(g->cornerCount, g->cornerVertexIndices);
    const int32_t vertices =
        (g->flags & kGeometryBlockVertices) ? std::max(g->vertexCount, 0) : Usable(g->vertexCount, g->vertices);

    // Texture polygon i belongs to polygon i: pad the texture polygons so
    // that the pieces appended below pair with their own.
    GeometryTextureData* t = g->textureData;
    if (t && t->texturePolygonCount < g->polygonCount) {
        const TexturePolygon empty{t->textureCornerCount, 0};
        while (t->texturePolygonCount < g->polygonCount && ga::Append(t->texturePolygons, &empty, 1))
            t->texturePolygonCount = DynArray::Count(t->texturePolygons);
    }

    int32_t largest = 0;
    int32_t extraTriangles = 0;
    for (int32_t i = 0; i < polygons; ++i) {
        const GeometryPolygon* p = GeometryPolygonAt(g, i);
        if (!IsSplittable(g, p, limit, corners, vertices)) continue;
        const int32_t count = p->cornerCount;
        largest = std::max(largest, count);
        extraTriangles += count - 2;
    }

    if (largest > 0) {
        if (limit == kMinimumLimit) {
            const int32_t e = extraTriangles;
            Reserve(g->polygons, g->polygonCount, e);
            Reserve(g->polygonNormals, g->polygonCount, e);
            Reserve(g->cornerVertexIndices, g->cornerCount, kTriangleCorners * e);
            Reserve(g->cornerNormalIndices, g->cornerCount, kTriangleCorners * e);
            if (t) {
                Reserve(t->texturePolygons, t->texturePolygonCount, e);
                Reserve(t->textureCornerIndices, t->textureCornerCount, kTriangleCorners * e);
            }
        }
        if (!(g->flags & kGeometryBlockVertices)) SetGrowStep(g->vertices, kVertexGrowStep);
        SetGrowStep(g->cornerVertexIndices, kElementGrowStep);
        SetGrowStep(g->polygons, kElementGrowStep);
        SetGrowStep(g->cornerNormalIndices, kElementGrowStep);
        SetGrowStep(g->polygonNormals, kElementGrowStep);
        if (t) {
            SetGrowStep(t->textureVertices, kVertexGrowStep);
            SetGrowStep(t->textureCornerIndices, kElementGrowStep);
            SetGrowStep(t->texturePolygons, kElementGrowStep);
        }
        if (perPolygon && *perPolygon) SetGrowStep(*perPolygon, kElementGrowStep);

        const bool useTexture =
            t && t->textureVertexCount > 0 && t->textureCornerCount > 0 && t->texturePolygonCount > 0;
        Triangulator triangulator(g, largest, perPolygon);
        if (triangulator.Ok()) {
            // The pieces are final, so only the polygons present at the start
            // are visited.
            for (int32_t i = 0; i < polygons; ++i) {
                if (!IsSplittable(g, GeometryPolygonAt(g, i), limit, corners, vertices)) continue;
                if (!triangulator.Split(i, limit, useTexture)) break;
            }
        }
    }
    ValidateGeometry(g);
    EnsureGeometryNormalArrays(g);
}
