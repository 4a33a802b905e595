#include "engine/channels/SplineCurve.h"

#include <cmath>
#include <cstring>

#include "engine/channels/CurveBlock.h"

SplineCurve::SplineCurve(float x0, float y0, float x1, float y1, float tol) {
    SplineCurve::Reset();
    InsertFirstPair(x0, y0, x1, y1, tol);
}

SplineCurve::~SplineCurve() { CurveBlockFree(keys); }

void SplineCurve::Reset() {
    keys = nullptr;
    negTension = -1.0f;
    cachedInterval = 1;
    lastX = 0.0f;
    CubicCurve::Reset();
}

// Storage: one block of exactly keyCount records.

void SplineCurve::SetKeyXY(int32_t i, float x, float y) {
    keys[i].x = x;
    keys[i].y = y;
}

bool SplineCurve::StoreFirstKey(float x, float y) {
    keys = CurveBlockNew<SplineKey>(1);
    if (!keys) return false;
    keys[0] = SplineKey{x, y, 0.0f, 0.0f};
    return true;
}

bool SplineCurve::StoreKeyAt(int32_t i, float x, float y) {
    if (!CurveBlockResize(keys, keyCount + 1)) return false;
    std::memmove(keys + i + 1, keys + i, sizeof(SplineKey) * static_cast<size_t>(keyCount - i));
    keys[i] = SplineKey{x, y, 0.0f, 0.0f};
    return true;
}

bool SplineCurve::RemoveKeyAt(int32_t i) {
    std::memmove(keys + i, keys + i + 1, sizeof(SplineKey) * static_cast<size_t>(keyCount - i));
    if (keyCount == 0) {
        CurveBlockFree(keys);
        return true;
    }
    return CurveBlockResize(keys, keyCount);
}

// Interpolation.

void SplineCurve::Recompute() {
    if (keyCount == 0) return;
    if (keyCount == 2) {
        keys[0].curv = 0.0f;
        keys[1].curv = 0.0f;
    } else if (keyCount >= 3) {
        SolveTensionSpline(keyCount, keys, 1.0f);
    }
    lastX = 0.0f;
}

double SplineCurve::Evaluate(float x) {
    if (keyCount == 0) return 0.0;
    if (keyCount == 1) return keys[0].y;
    int32_t start = x == lastX + 1.0f ? cachedInterval : 2;
    if (start < 2) start = 2;
    lastX = x;
    const double value = EvaluateTensionSpline(x, keyCount, std::fabs(negTension), &start, keys);
    cachedInterval = start;
    return value;
}

double SplineCurve::EvaluateWithTension(float x, float tension) {
    const float kept = negTension;
    negTension = -(tension > kMinimumTension ? tension : kMinimumTension);
    const double value = Evaluate(x);
    negTension = kept;
    return value;
}

double SplineCurve::EvaluateDouble(double x) {
    if (keyCount == 0) return 0.0;
    if (keyCount == 1) return keys[0].y;
    int32_t start = 2;
    return EvaluateTensionSpline(static_cast<float>(x), keyCount, std::fabs(negTension), &start, keys);
}

void SplineCurve::SetTension(float tension) {
    // A stored 0 would make the evaluation 0/0: the magnitude has a floor.
    if (std::fabs(tension) < kMinimumTension) tension = std::signbit(tension) ? -kMinimumTension : kMinimumTension;
    negTension = -tension;
    Recompute();
}

// Cline's tension spline. Keys are numbered 1..n in the comments, records
// from 0. Each interval k, with width w, chord slope d and delta = sigma' w,
// gives diag = (delta cosh - sinh) / (w sinh) and off = (sinh - delta) / (w
// sinh) to the tridiagonal system of the curvature terms.
void SolveTensionSpline(int32_t n, SplineKey* r, float tension) {
    if (n < 3) return;
    auto x = [&](int32_t k) { return static_cast<double>(r[k - 1].x); };
    auto y = [&](int32_t k) { return static_cast<double>(r[k - 1].y); };
    // End slopes: the parabolas through the three end keys.
    const double d1 = x(2) - x(1), d2 = x(3) - x(2), d12 = x(3) - x(1);
    const double slopeStart =
        -(d12 + d1) / (d12 * d1) * y(1) + d12 / (d1 * d2) * y(2) - d1 / (d12 * d2) * y(3);
    const double dn = x(n) - x(n - 1), dm = x(n - 1) - x(n - 2), dnn = x(n) - x(n - 2);
    const double slopeEnd =
        dn / (dnn * dm) * y(n - 2) - dnn / (dn * dm) * y(n - 1) + (dnn + dn) / (dnn * dn) * y(n);
    const double sigma = static_cast<double>(tension) * static_cast<double>(n - 1) / (x(n) - x(1));

    struct Interval {
        double slope, diag, off;
    };
    auto interval = [&](int32_t k) {  // between keys k and k + 1
        const double w = x(k + 1) - x(k);
        const double delta = sigma * w;
        // (delta cosh - sinh) / (w sinh) and (sinh - delta) / (w sinh),
        // written so that wide intervals do not overflow.
        return Interval{(y(k + 1) - y(k)) / w, (delta / std::tanh(delta) - 1.0) / w,
                        (1.0 - delta / std::sinh(delta)) / w};
    };

    Interval prev = interval(1);
    double p = 1.0 / prev.diag;
    double curv = p * (prev.slope - slopeStart);
    double elim = p * prev.off;
    r[0].curv = static_cast<float>(curv);
    r[0].elim = static_cast<float>(elim);
    for (int32_t k = 2; k <= n - 1; ++k) {
        const Interval here = interval(k);
        p = 1.0 / (prev.diag + here.diag - prev.off * elim);
        curv = p * (here.slope - prev.slope - prev.off * curv);
        elim = p * here.off;
        r[k - 1].curv = static_cast<float>(curv);
        r[k - 1].elim = static_cast<float>(elim);
        prev = here;
    }
    p = 1.0 / (prev.diag - prev.off * elim);
    curv = p * (slopeEnd - prev.slope - prev.off * curv);
    r[n - 1].curv = static_cast<float>(curv);
    for (int32_t k = n - 1; k >= 1; --k)
        r[k - 1].curv = static_cast<float>(static_cast<double>(r[k - 1].curv) -
                                           static_cast<double>(r[k - 1].elim) * static_cast<double>(r[k].curv));
}

double EvaluateTensionSpline(double t, int32_t n, float tension, int32_t* interval, const SplineKey* r) {
    auto x = [&](int32_t k) { return static_cast<double>(r[k - 1].x); };
    const double sigma = std::fabs(static_cast<double>(tension)) * static_cast<double>(n - 1) / (x(n) - x(1));
    auto search = [&](int32_t from) {
        for (int32_t k = from; k <= n; ++k)
            if (x(k) > t) return k;
        return n;
    };
    int32_t i = search(*interval < 2 ? 2 : *interval);
    if (x(i - 1) > t && i > 2) i = search(2);
    const double del1 = t - x(i - 1);
    const double del2 = x(i) - t;
    const double dels = x(i) - x(i - 1);
    // sinh(sigma del1) / sinh(sigma dels) and sinh(sigma del2) / sinh(sigma
    // dels), as exponentials of differences so that a large tension gives
    // the straight line instead of inf / inf.
    const double a = sigma * del1, b = sigma * del2, c = sigma * dels;
    const double denominator = -std::expm1(-2.0 * c);
    const double ci = r[i - 1].curv, cprev = r[i - 2].curv;
    const double yi = r[i - 1].y, yprev = r[i - 2].y;
    const double line = ((yi - ci) * del1 + (yprev - cprev) * del2) / dels;
    *interval = i;
    if (denominator == 0.0) return line + ci * del1 / dels + cprev * del2 / dels;
    const double share1 = std::exp(-b) * -std::expm1(-2.0 * a) / denominator;
    const double share2 = std::exp(-a) * -std::expm1(-2.0 * b) / denominator;
    return ci * share1 + cprev * share2 + line;
}
