#include "engine/channels/CubicCurve.h"

#include <cstring>

#include "engine/channels/CurveBlock.h"

namespace {

template <typename T>
void ShiftUp(T* block, int32_t from, int32_t used) {
    std::memmove(block + from + 1, block + from, sizeof(T) * static_cast<size_t>(used - from));
}

template <typename T>
void ShiftDown(T* block, int32_t from, int32_t used) {
    std::memmove(block + from, block + from + 1, sizeof(T) * static_cast<size_t>(used - from - 1));
}

}  // namespace

CubicCurve::CubicCurve(float x0, float y0, float x1, float y1, float tol) {
    CubicCurve::Reset();
    InsertFirstPair(x0, y0, x1, y1, tol);
}

CubicCurve::~CubicCurve() { FreeBlocks(); }

void CubicCurve::InsertFirstPair(float x0, float y0, float x1, float y1, float tol) {
    InsertKey(x0, y0, true);
    InsertKey(x1, y1, true);
    tolerance = tol;
}

void CubicCurve::Reset() {
    tangents = lowerCoeffs = upperCoeffs = rightSides = nullptr;
    keyCount = 0;
    currentKey = 0;
    xValues = yValues = nullptr;
    tolerance = 0.0f;
    workCapacity = 0;
}

void CubicCurve::FreeBlocks() {
    CurveBlockFree(xValues);
    CurveBlockFree(yValues);
    CurveBlockFree(tangents);
    CurveBlockFree(lowerCoeffs);
    CurveBlockFree(upperCoeffs);
    CurveBlockFree(rightSides);
    workCapacity = 0;
}

// Storage of the parallel arrays.

void CubicCurve::SetKeyXY(int32_t i, float x, float y) {
    xValues[i] = x;
    yValues[i] = y;
}

bool CubicCurve::StoreFirstKey(float x, float y) {
    xValues = CurveBlockNew<float>(1);
    if (xValues) yValues = CurveBlockNew<float>(1);
    if (yValues) tangents = CurveBlockNew<double>(1);
    if (tangents) lowerCoeffs = CurveBlockNew<double>(kCurveWorkStep);
    if (lowerCoeffs) upperCoeffs = CurveBlockNew<double>(kCurveWorkStep);
    if (upperCoeffs) rightSides = CurveBlockNew<double>(kCurveWorkStep);
    if (!rightSides) {
        FreeBlocks();
        return false;
    }
    xValues[0] = x;
    yValues[0] = y;
    tangents[0] = 0.0;
    workCapacity = kCurveWorkStep;
    return true;
}

bool CubicCurve::StoreKeyAt(int32_t i, float x, float y) {
    // The tangent solve needs one work entry per key: grow the work arrays
    // first, so that a curve whose work arrays cannot grow takes no key.
    if (keyCount + 1 > workCapacity) {
        const int32_t capacity = workCapacity + kCurveWorkStep;
        if (!lowerCoeffs || !upperCoeffs || !rightSides || !CurveBlockResize(lowerCoeffs, capacity) ||
            !CurveBlockResize(upperCoeffs, capacity) || !CurveBlockResize(rightSides, capacity))
            return false;
        workCapacity = static_cast<int16_t>(capacity);
    }
    const int32_t n = keyCount + 1;
    if (!CurveBlockResize(xValues, n) || !CurveBlockResize(yValues, n) || !CurveBlockResize(tangents, n))
        return false;
    ShiftUp(xValues, i, keyCount);
    ShiftUp(yValues, i, keyCount);
    ShiftUp(tangents, i, keyCount);
    xValues[i] = x;
    yValues[i] = y;
    tangents[i] = 0.0;
    return true;
}

bool CubicCurve::RemoveKeyAt(int32_t i) {
    const int32_t used = keyCount + 1;
    ShiftDown(xValues, i, used);
    ShiftDown(yValues, i, used);
    ShiftDown(tangents, i, used);
    if (keyCount == 0) {
        FreeBlocks();
        return true;
    }
    return CurveBlockResize(xValues, keyCount) && CurveBlockResize(yValues, keyCount) &&
           CurveBlockResize(tangents, keyCount);
}

// Editing rules, shared with SplineCurve through the storage hooks.

int16_t CubicCurve::InsertKey(float x, float y, bool recompute) {
    if (keyCount == 0) {
        if (!StoreFirstKey(x, y)) return 0;
        keyCount = 1;
        currentKey = 1;
        return 1;
    }
    float nearX = x, nearY = y;
    const int16_t near = FindKeyNear(&nearX, &nearY, true);
    if (near != 0) {
        currentKey = near;
        return near;
    }
    int32_t at = 0, top = keyCount;  // from 0: the first key at or after x
    while (at < top) {
        const int32_t mid = (at + top) / 2;
        if (KeyX(mid) < x)
            at = mid + 1;
        else
            top = mid;
    }
    if (at < keyCount && KeyX(at) == x) {  // only with a negative tolerance
        SetKeyXY(at, x, y);
        currentKey = static_cast<int16_t>(at + 1);
        return currentKey;
    }
    if (keyCount >= kCurveMaxKeys) return 0;  // counts are 16-bit
    if (!StoreKeyAt(at, x, y)) return 0;
    ++keyCount;
    currentKey = static_cast<int16_t>(at + 1);
    if (recompute) Recompute();
    return static_cast<int16_t>(at + 1);
}

int16_t CubicCurve::FindKeyNear(float* x, float* y, bool xOnly) {
    // Keys rise in x, so the scan in index order can start at the first key
    // whose upper bound reaches x and stop at the first whose lower bound
    // lies past it; *x only moves onto a key already passed.
    int32_t low = 0, high = keyCount;
    while (low < high) {
        const int32_t mid = (low + high) / 2;
        if (KeyX(mid) + tolerance < *x)
            low = mid + 1;
        else
            high = mid;
    }
    for (int32_t k = low; k < keyCount; ++k) {
        const float kx = KeyX(k);
        if (kx - tolerance > *x) break;
        if (!(kx - tolerance <= *x && *x <= kx + tolerance)) continue;
        *x = kx;
        const float ky = KeyY(k);
        if (xOnly || (ky - tolerance <= *y && *y <= ky + tolerance)) {
            *y = ky;
            return static_cast<int16_t>(k + 1);
        }
    }
    return 0;
}

bool CubicCurve::SnapPointToCurve(float* x, float* y) {
    const float offsets[3] = {0.0f, -tolerance, tolerance};
    for (float offset : offsets) {
        const float at = *x + offset;
        const double v = Evaluate(at);
        if (static_cast<double>(*y - tolerance) <= v && v <= static_cast<double>(*y + tolerance)) {
            *x = at;
            *y = static_cast<float>(v);
            return true;
        }
    }
    return false;
}

// Nothing calls this; it keeps the observable rules: the first key whose
// position less the tolerance is at or above x goes to after when it lies
// at or below x; the last key at or below x goes to before when it lies at
// or above x.
int16_t CubicCurve::LocateKey(float x, int16_t* before, int16_t* after) {
    if (before) *before = -1;
    if (after) *after = -1;
    bool exact = false;
    for (int32_t k = 0; k < keyCount; ++k) {
        if (KeyX(k) - tolerance >= x) {
            if (KeyX(k) <= x && after) *after = static_cast<int16_t>(k + 1);
            break;
        }
    }
    for (int32_t k = keyCount - 1; k >= 0; --k) {
        if (KeyX(k) <= x) {
            if (KeyX(k) >= x && before) *before = static_cast<int16_t>(k + 1);
            break;
        }
    }
    for (int32_t k = 0; k < keyCount && !exact; ++k) exact = KeyX(k) == x;
    return exact ? 1 : 0;
}

int16_t CubicCurve::GetKey(int16_t index, float* x, float* y) {
    const bool inside = index >= 1 && index <= keyCount;
    if (x) *x = inside ? KeyX(index - 1) : -1.0f;
    if (y) *y = inside ? KeyY(index - 1) : -1.0f;
    return index;
}

void CubicCurve::DeleteCurrentKey() { DeleteKey(currentKey); }

void CubicCurve::DeleteKey(int16_t index) {
    if (index < 1 || index > keyCount) return;
    --keyCount;
    const bool shrunk = RemoveKeyAt(index - 1);
    if (keyCount > 0 && shrunk) Recompute();
    if (currentKey > index)
        --currentKey;
    else if (currentKey == index && index > 2)
        currentKey = static_cast<int16_t>(index - 1);
}

int32_t CubicCurve::MoveKey(int16_t* index, float x, float y) {
    if (!index || *index < 1 || *index > keyCount) return 0;
    const int16_t old = *index;
    const float lower = old > 1 ? KeyX(old - 2) : x - 1.0f;
    const float upper = old < keyCount ? KeyX(old) : x + 1.0f;
    currentKey = old;
    if (lower < x && x < upper) {
        SetKeyXY(old - 1, x, y);
        Recompute();
        return old;
    }
    float nearX = x, nearY = y;
    const int16_t near = FindKeyNear(&nearX, &nearY, true);
    if (near != 0) return near;
    // Insert at the new place first: a failed insertion loses nothing.
    const int16_t inserted = InsertKey(x, y, false);
    if (inserted == 0) {
        currentKey = old;
        return 0;
    }
    const int16_t stale = inserted <= old ? static_cast<int16_t>(old + 1) : old;
    DeleteKey(stale);
    const int16_t moved = inserted > stale ? static_cast<int16_t>(inserted - 1) : inserted;
    Recompute();
    currentKey = moved;
    *index = moved;
    return moved;
}

// Interpolation.

double CubicCurve::EvaluateAt(double x) const {
    const int32_t n = keyCount;
    if (n == 0) return 0.0;
    const double x1 = KeyX(0), xn = KeyX(n - 1);
    if (n == 1 || x < x1) return KeyY(0);
    if (x > xn) return KeyY(n - 1);
    if (n == 2) {
        const double y1 = KeyY(0), y2 = KeyY(1);
        return y1 + (y2 - y1) * (x - x1) / (xn - x1);
    }
    int32_t i = 1;  // from 0: the first key from the second on at or after x
    while (i < n - 1 && static_cast<double>(KeyX(i)) < x) ++i;
    const double xa = KeyX(i - 1), xb = KeyX(i);
    const double ya = KeyY(i - 1), yb = KeyY(i);
    const double h = xb - xa;
    const double t = (x - xa) / h;
    const double s = (xb - x) / h;
    return ((2.0 - s + t) * ya + h * tangents[i - 1] * t) * s * s + ((2.0 - t + s) * yb - h * tangents[i] * s) * t * t;
}

double CubicCurve::Evaluate(float x) { return EvaluateAt(static_cast<double>(x)); }
double CubicCurve::EvaluateWithTension(float x, float /*tension*/) { return Evaluate(x); }
double CubicCurve::EvaluateDouble(double x) { return EvaluateAt(x); }

// Tangents: weighted chord slopes, parabolic ends; from four keys on, the
// natural cubic spline (second derivative 0 at both ends), a tridiagonal
// system with unit diagonal solved in the work arrays.
void CubicCurve::Recompute() {
    const int32_t n = keyCount;
    if (n < 2 || !tangents) return;
    auto h = [&](int32_t k) { return static_cast<double>(xValues[k + 1]) - static_cast<double>(xValues[k]); };
    auto d = [&](int32_t k) { return (static_cast<double>(yValues[k + 1]) - static_cast<double>(yValues[k])) / h(k); };
    double* m = tangents;
    for (int32_t k = 1; k < n - 1; ++k) m[k] = (h(k - 1) * d(k) + h(k) * d(k - 1)) / (h(k - 1) + h(k));
    m[0] = d(0);
    m[n - 1] = 2.0 * d(n - 2) - m[n - 2];
    m[0] = 2.0 * d(0) - m[1];
    if (n <= 3) return;
    if (workCapacity < n || !lowerCoeffs || !upperCoeffs || !rightSides) return;
    double* a = lowerCoeffs;
    double* b = upperCoeffs;
    double* c = rightSides;
    a[0] = 0.0;
    b[0] = 0.5;
    c[0] = 0.75 * (m[0] + m[1]);
    a[n - 1] = 0.5;
    b[n - 1] = 0.0;
    c[n - 1] = 0.75 * (m[n - 2] + m[n - 1]);
    for (int32_t k = 1; k < n - 1; ++k) {
        const double span = 2.0 * (static_cast<double>(xValues[k + 1]) - static_cast<double>(xValues[k - 1]));
        a[k] = h(k) / span;
        b[k] = h(k - 1) / span;
        c[k] = 1.5 * m[k];
    }
    for (int32_t k = 1; k < n; ++k) {
        const double den = 1.0 - a[k] * b[k - 1];
        if (k < n - 1) b[k] /= den;
        c[k] = (c[k] - a[k] * c[k - 1]) / den;
    }
    m[n - 1] = c[n - 1];
    for (int32_t k = n - 2; k >= 0; --k) m[k] = c[k] - b[k] * m[k + 1];
}
