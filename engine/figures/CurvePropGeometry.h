// CurvePropGeometry: the three-dimensional path of a curve prop and of a
// curve channel. Every four consecutive control points make one segment of a
// uniform Catmull-Rom spline; segment i (0 <= i <= count - 4) runs from
// control entry i + 1 (t = 0) to entry i + 2 (t = 1). Coordinates are
// doubles.
//
// From the control list it derives four parallel tables (samples, unit
// tangents, curvature values and segment numbers), either at even steps of
// chord length (Resample) or by randomised adaptive subdivision
// (RefineAdaptive); then arc lengths, lookups by length and the nearest
// segment. It also keeps a saved copy of the control list.
#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/port/DynArray.h"
#include "engine/port/PortMemory.h"

struct Vec3d {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// A point (x, y, z) with its parameter t, or a direction with the parameter
// where it was taken.
struct CurveSample {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double t = 0.0;
};

// out = a * (1 - s) + b * s.
void Vec3dLerp(const Vec3d& a, const Vec3d& b, double s, Vec3d* out);

// Growable array of plain values in port memory blocks: step 4, storage for
// 8 at the start. An append past the capacity grows it by step + 1 (8, 13,
// 18, ...), copying entry by entry. Storage that cannot be had sets the
// engine's OutOfMemoryFlag; the array then keeps every element it held and
// the operation reports failure.
template <class T>
class StepArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    StepArray() : storage(NewStorage(kInitialCapacity)) { capacity = storage ? kInitialCapacity : 0; }
    ~StepArray() { PortDisposeBlock(storage); }
    StepArray(const StepArray&) = delete;
    StepArray& operator=(const StepArray&) = delete;

    bool Append(const T& element) {
        if (count + 1 > capacity && !Grow()) return false;
        storage[count++] = element;
        return true;
    }
    // Stores element at position (0 to count), the later entries moving up
    // by one; false (nothing changed) for a position outside that range or
    // when the array cannot grow.
    bool Insert(int32_t position, const T& element) {
        if (position < 0 || position > count) return false;
        if (count + 1 > capacity && !Grow()) return false;
        for (int32_t i = count; i > position; --i) storage[i] = storage[i - 1];
        storage[position] = element;
        ++count;
        return true;
    }
    // Makes this an exact-size copy of source: storage for exactly its count
    // (none for 0, the current storage kept when the capacity already fits),
    // then every element. False, with this array unchanged, when the storage
    // cannot be had.
    bool CopyExact(const StepArray& source) {
        if (&source == this) return true;
        const int32_t n = source.count;
        if (n != capacity) {
            T* fresh = nullptr;
            if (n > 0 && !(fresh = NewStorage(n))) return false;
            PortDisposeBlock(storage);
            storage = fresh;
            capacity = n;
        }
        for (int32_t i = 0; i < n; ++i) storage[i] = source.storage[i];
        count = n;
        return true;
    }
    T& operator[](int32_t i) { return storage[i]; }
    const T& operator[](int32_t i) const { return storage[i]; }

    static constexpr int32_t kInitialCapacity = 8;
    int16_t step = 4;
    int32_t capacity = 0;
    int32_t count = 0;
    T* storage = nullptr;

private:
    // Storage for capacity + step + 1 elements with the old ones copied.
    bool Grow() {
        const int64_t wanted = int64_t{capacity} + step + 1;
        T* moved = wanted > 0 && wanted <= INT32_MAX ? NewStorage(static_cast<int32_t>(wanted)) : nullptr;
        if (!moved) {
            OutOfMemoryFlag() = 1;
            return false;
        }
        for (int32_t i = 0; i < count; ++i) moved[i] = storage[i];
        PortDisposeBlock(storage);
        storage = moved;
        capacity = static_cast<int32_t>(wanted);
        return true;
    }
    static T* NewStorage(int32_t n) {
        if (n <= 0 || n > INT32_MAX / static_cast<int32_t>(sizeof(T))) return nullptr;
        T* block = static_cast<T*>(PortNewBlock(n * static_cast<int32_t>(sizeof(T)), 0));
        if (!block) OutOfMemoryFlag() = 1;
        return block;
    }
};

// How a set-up treats the ends of the given points.
enum class CurveEndMode : int32_t {
    Open = 0,     // each end extended by reflecting its neighbour through it
    Closed = 1,   // a loop through every point
    AsGiven = 2,  // the points themselves; the first and last only steer the ends
};

// Result of InsertControlPoint when the list could not grow: no success
// gives it.
inline constexpr int32_t kInsertControlPointFailed = -1;
// Pieces of one segment nest at most this deep in RefineAdaptive (at most
// 1,024 pieces a segment); a piece at that depth is accepted as it is.
inline constexpr int32_t kMaxSubdivideDepth = 10;

// out = a - b.
void Vec3dSub(const Vec3d& a, const Vec3d& b, Vec3d* out);
double Vec3dLength(const Vec3d& v);
// Squared distance of p from the infinite line through a and b; from a
// itself when a and b coincide.
double PointLineDistanceSq(const Vec3d& p, const Vec3d& a, const Vec3d& b);

class CurvePropGeometry {
public:
    CurvePropGeometry(const StepArray<Vec3d>& source, CurveEndMode mode);
    CurvePropGeometry(const CurvePropGeometry&) = delete;
    CurvePropGeometry& operator=(const CurvePropGeometry&) = delete;

    // Rebuilds controlPoints from the source; fewer than two source points
    // change nothing. When an append fails the list is left empty.
    void SetControlPoints(const StepArray<Vec3d>& source, CurveEndMode mode);
    // Inserts (x, y, z) after index: index count - 1 appends (the new count,
    // 0 when the append failed); index -1 inserts at the front; the result
    // is then index + 1, or kInsertControlPointFailed when the list could
    // not grow (it keeps its points). An index past the last entry changes
    // nothing and gives 0; one below -1 changes nothing and gives index + 1.
    int32_t InsertControlPoint(int32_t index, float x, float y, float z);
    // The curve point of segment at record->t into x, y, z. A segment
    // outside 0 to count - 4 leaves the record as it is.
    void PointAt(int32_t segment, CurveSample* record) const;
    // The derivative with respect to t (not normalised) into x, y, z; the
    // same segment rule.
    void TangentAt(int32_t segment, CurveSample* record) const;
    // |d x a| / |d|^3 with d the record's direction and a the second
    // derivative at the record's t: the curvature when d is the derivative.
    // 0 for a zero direction or a segment outside the list.
    double CurvatureAt(int32_t segment, const CurveSample& direction) const;
    // sampleCount samples at even steps of the chord length of the
    // through-points (control entries 1 to count - 2), with unit tangents,
    // curvature values and segments. One sample is the first through-point.
    void Resample(int32_t sampleCount);
    // Samples by adaptive subdivision: a piece is accepted once its split
    // point lies within squared distance tolerance of its chord.
    void RefineAdaptive(double tolerance);
    // One step of RefineAdaptive on the piece from a to b of segment.
    void SubdivideSpan(int32_t segment, const CurveSample& a, const CurveSample& b);
    // Sample parameters become distances along the sample polyline.
    void ComputeArcLengths();
    // Point, unit tangent and curvature value at a distance along the
    // polyline (after ComputeArcLengths); outside the samples the first or
    // last interval is extended. 0.0 and nothing written with fewer than two
    // samples.
    double EvaluateAtLength(double length, Vec3d* point, Vec3d* tangent);
    // Segment of the nearest sample (the first of equals) when it lies
    // strictly within radius; else -1.
    int32_t FindSegmentNear(float x, float y, float z, float radius) const;
    // savedControlPoints becomes an exact-size copy of controlPoints (kept as
    // it was when the storage cannot be had).
    void SaveControlPoints();
    // controlPoints becomes an exact-size copy of savedControlPoints; the
    // saved count, or -1 (controlPoints unchanged) when the storage cannot
    // be had.
    int32_t RestoreControlPoints();
    int32_t SegmentCount() const { return controlPoints.count >= 4 ? controlPoints.count - 3 : 0; }

    StepArray<Vec3d> controlPoints;
    StepArray<CurveSample> samples;
    StepArray<CurveSample> tangents;
    StepArray<double> curvatures;
    StepArray<int32_t> sampleSegments;
    StepArray<Vec3d> savedControlPoints;
    double tolerance = 0.0;
    double totalLength = 0.0;
    int32_t searchCursor = 0;

private:
    void ClearDerived();
    // Appends one entry to each derived table; on failure the four are cut
    // back to a common count and false is returned.
    bool AppendDerived(const CurveSample& sample, const CurveSample& tangent, double curvature, int32_t segment);
    // The accepted piece's entries: b, and the tangent and curvature value
    // at tm.
    bool AcceptPiece(int32_t segment, const CurveSample& b, double tm);
    bool Subdivide(int32_t segment, const CurveSample& a, const CurveSample& b, int32_t depth);
    // The smallest count of the tables that are read together.
    int32_t DerivedCount() const;
};
