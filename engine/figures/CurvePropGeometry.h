// CurvePropGeometry: the three-dimensional path of a curve prop and of a
// curve channel. Every four consecutive control points make one segment of a
// uniform Catmull-Rom spline; segment i (0 <= i <= count - 4) runs from
// control entry i + 1 (t = 0) to entry i + 2 (t = 1). Coordinates are
// doubles.
//
// This form holds the set-up of the control list and the point and tangent
// of a segment; sampling, refinement, arc lengths, insertion and the saved
// copy come with the curve prop.
#pragma once

#include <cstdint>
#include <type_traits>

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
// 8 at the start. An append past the capacity grows it by step + 1; when that
// storage cannot be had the array is emptied (no storage, capacity 0) and the
// append fails.
template <class T>
class StepArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    StepArray() : storage(NewStorage(kInitialCapacity)) { capacity = storage ? kInitialCapacity : 0; }
    ~StepArray() { PortDisposeBlock(storage); }
    StepArray(const StepArray&) = delete;
    StepArray& operator=(const StepArray&) = delete;

    bool Append(const T& element) {
        if (count + 1 > capacity) {
            const int32_t grown = capacity + step + 1;
            T* moved = NewStorage(grown);
            if (!moved) {
                PortDisposeBlock(storage);
                storage = nullptr;
                capacity = 0;
                count = 0;
                return false;
            }
            for (int32_t i = 0; i < count; ++i) moved[i] = storage[i];
            PortDisposeBlock(storage);
            storage = moved;
            capacity = grown;
        }
        storage[count++] = element;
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
    static T* NewStorage(int32_t n) {
        return static_cast<T*>(PortNewBlock(n * static_cast<int32_t>(sizeof(T)), 0));
    }
};

// How a set-up treats the ends of the given points.
enum class CurveEndMode : int32_t {
    Open = 0,     // each end extended by reflecting its neighbour through it
    Closed = 1,   // a loop through every point
    AsGiven = 2,  // the points themselves; the first and last only steer the ends
};

class CurvePropGeometry {
public:
    CurvePropGeometry(const StepArray<Vec3d>& source, CurveEndMode mode);
    CurvePropGeometry(const CurvePropGeometry&) = delete;
    CurvePropGeometry& operator=(const CurvePropGeometry&) = delete;

    // Rebuilds controlPoints from the source; fewer than two source points
    // change nothing. When an append fails the list is left empty.
    void SetControlPoints(const StepArray<Vec3d>& source, CurveEndMode mode);
    // The curve point of segment at record->t into x, y, z. A segment
    // outside 0 to count - 4 leaves the record as it is.
    void PointAt(int32_t segment, CurveSample* record) const;
    // The derivative with respect to t (not normalised) into x, y, z; the
    // same segment rule.
    void TangentAt(int32_t segment, CurveSample* record) const;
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
};
