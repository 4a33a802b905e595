// CubicCurve: a function y = f(x) given by keys (x, y) held in order of x
// and edited one at a time. It owns the key count, the current key and the
// key tolerance, and the key-editing rules (insertion, the near-key test,
// snapping, moving, deleting, the current-key bookkeeping) that SplineCurve
// inherits. By itself it interpolates with a natural cubic spline in Hermite
// form over parallel arrays.
//
// Keys are numbered from 1 in every interface; 0 stands for no key. Counts
// and indices are 16-bit: an insertion beyond kCurveMaxKeys keys is refused.
//
// Storage: every array is a growable block of the engine's array allocator
// (DynArray). A failed allocation shows as a refused insertion; the failure
// paths are reached in tests through the allocator table
// (SetArrayAllocator). The editing rules work on the storage through the
// protected hooks, which SplineCurve replaces with its record block.
#pragma once

#include <cstdint>

inline constexpr int16_t kCurveMaxKeys = 32767;
inline constexpr int16_t kCurveWorkStep = 16;  // work arrays grow by this many entries

class CubicCurve {
public:
    // Inserts (x0, y0) then (x1, y1) with recompute and tolerance 0, then
    // stores the tolerance.
    CubicCurve(float x0, float y0, float x1, float y1, float tolerance);
    virtual ~CubicCurve();
    CubicCurve(const CubicCurve&) = delete;
    CubicCurve& operator=(const CubicCurve&) = delete;

    // Clears the fields without freeing anything (fresh objects only).
    virtual void Reset();
    // Tangents from the keys.
    virtual void Recompute();
    // Inserts (x, y), or matches the key within the tolerance of x (whose
    // value stays). Returns the key's index, 0 when it cannot be stored.
    virtual int16_t InsertKey(float x, float y, bool recompute);
    // Moves (x, y) onto the curve when it lies within the tolerance of it
    // at x, x - tolerance or x + tolerance; false (nothing changed) else.
    virtual bool SnapPointToCurve(float* x, float* y);
    // First key within the tolerance of *x (and of *y unless xOnly); *x, *y
    // are moved onto it. 0 when none.
    virtual int16_t FindKeyNear(float* x, float* y, bool xOnly);
    // before and after are -1, or the index of a key at x (see the .cpp);
    // 1 when a key lies exactly at x.
    virtual int16_t LocateKey(float x, int16_t* before, int16_t* after);
    // The key's position and value, -1.0 for both outside 1..count; the
    // index is returned unchanged.
    virtual int16_t GetKey(int16_t index, float* x, float* y);
    virtual void DeleteCurrentKey();
    virtual void DeleteKey(int16_t index);
    // Moves a key; between its neighbours in place, else by inserting at
    // the new place and then deleting the old key (a failed insertion
    // changes nothing and gives 0). The result and *index are the key's new
    // index, or the index of a key already within the tolerance of x.
    virtual int32_t MoveKey(int16_t* index, float x, float y);
    virtual int16_t GetKeyCount() const { return keyCount; }
    virtual double Evaluate(float x);
    virtual double EvaluateWithTension(float x, float tension);
    virtual double EvaluateDouble(double x);
    virtual void SetTolerance(float value) { tolerance = value; }
    virtual float GetTolerance(int32_t /*unused*/) const { return tolerance; }
    virtual void SetCurrentKey(int16_t index) { currentKey = index; }
    virtual int16_t GetCurrentKey() const { return currentKey; }

    double* tangents = nullptr;
    double* lowerCoeffs = nullptr;
    double* upperCoeffs = nullptr;
    double* rightSides = nullptr;
    int16_t keyCount = 0;
    int16_t currentKey = 0;
    float* xValues = nullptr;
    float* yValues = nullptr;
    float tolerance = 0.0f;
    int16_t workCapacity = 0;

protected:
    // For derived classes: every field cleared, no keys.
    CubicCurve() = default;
    // Both keys with tolerance 0 and recompute, then the tolerance; runs the
    // most derived class's InsertKey.
    void InsertFirstPair(float x0, float y0, float x1, float y1, float tol);

    // Storage hooks, index from 0.
    virtual float KeyX(int32_t i) const { return xValues[i]; }
    virtual float KeyY(int32_t i) const { return yValues[i]; }
    virtual void SetKeyXY(int32_t i, float x, float y);
    // The first key into an empty curve; false leaves it empty.
    virtual bool StoreFirstKey(float x, float y);
    // Room for one more key at position i (shifting the later ones up) and
    // the key stored there; false when the storage cannot grow.
    virtual bool StoreKeyAt(int32_t i, float x, float y);
    // Removes the key at i (keyCount already lowered); frees the storage at
    // 0 keys. False when the storage could not shrink.
    virtual bool RemoveKeyAt(int32_t i);
    void FreeBlocks();
    double EvaluateAt(double x) const;
};
